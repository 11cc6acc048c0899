// The page that runs the game: checks that the browser can draw it (WebGL 2) and that no
// other tab of this site plays it, downloads the program and its content with a loading bar,
// turns the page's URL parameters into the game's command line, and starts it.
//
// URL parameters, as the command line's options of the same names:
//   ?scene=N        start in scene N
//   ?input=URL      replay the input timeline at URL (e.g. input/hole_01.txt)
//   ?fixed-dt=S     every frame lasts S seconds of game time
//   ?server=ADDR    the room server for online play (ws://HOST:PORT, wss://HOST/PATH); without
//                   it, the one the site's site.json names
//   ?platform=P     desktop, android or iphone (default: from the device's pointer)
'use strict';

(function () {
  var params = new URLSearchParams(location.search);
  var loadingScreen = document.getElementById('loading');
  var fill = document.getElementById('loading-fill');
  var loadingText = document.getElementById('loading-text');
  var canvas = document.getElementById('canvas');
  var fullscreenButton = document.getElementById('fullscreen');

  // What the page has done, for people and for tests and benchmarks that drive it.
  var status = { phase: 'checking', problem: null, firstFrameAt: null, startedAt: performance.now() };
  window.puttPage = status;

  function showProblem(kind, title, text) {
    status.phase = 'problem';
    status.problem = kind;
    loadingScreen.hidden = true;
    document.getElementById('problem-title').textContent = title;
    document.getElementById('problem-text').textContent = text;
    document.getElementById('problem').hidden = false;
  }

  function hasWebGL2() {
    try {
      return !!document.createElement('canvas').getContext('webgl2');
    } catch (error) {
      return false;
    }
  }

  // Downloads every file of the manifest at once; the bar shows what is left of them all.
  function download(manifest) {
    var total = 0;
    manifest.downloads.forEach(function (entry) { total += entry.bytes; });
    var received = {};
    function progress() {
      var done = 0;
      Object.keys(received).forEach(function (name) { done += received[name]; });
      done = Math.min(done, total);
      fill.style.width = (total ? (100 * done) / total : 100) + '%';
      // Counted in bytes as the game gets them: the server may have sent them compressed, so a
      // share says what is left more truly than a size.
      loadingText.textContent = done >= total ? 'Starting…' : 'Loading… ' + Math.floor((100 * done) / total) + ' %';
    }
    return Promise.all(manifest.downloads.map(function (entry) {
      return fetch(entry.file).then(function (response) {
        if (!response.ok) throw new Error(entry.file + ': ' + response.status + ' ' + response.statusText);
        var reader = response.body.getReader();
        var parts = [];
        received[entry.file] = 0;
        function pump() {
          return reader.read().then(function (chunk) {
            if (chunk.done) return new Blob(parts).arrayBuffer();
            parts.push(chunk.value);
            received[entry.file] += chunk.value.length;
            progress();
            return pump();
          });
        }
        return pump();
      }).then(function (bytes) { return [entry.file, bytes]; });
    })).then(function (files) {
      var byName = {};
      files.forEach(function (pair) { byName[pair[0]] = pair[1]; });
      return byName;
    });
  }

  function fetchTimeline(url) {
    return fetch(url).then(function (response) {
      if (!response.ok) throw new Error('the input timeline ' + url + ': ' + response.status + ' ' + response.statusText);
      return response.text();
    });
  }

  function touchDevice() {
    return window.matchMedia && window.matchMedia('(pointer: coarse)').matches;
  }

  function platform() {
    if (params.has('platform')) return params.get('platform');
    if (!touchDevice()) return 'desktop';
    return /iPhone|iPad|iPod/.test(navigator.userAgent) ? 'iphone' : 'android';
  }

  // The command line the page's parameters make.
  function commandLine(timelinePath, settings) {
    var args = ['--content-dir', '/content', '--data-dir', '/data/putt', '--platform', platform()];
    if (params.has('scene')) args.push('--scene', params.get('scene'));
    if (params.has('fixed-dt')) args.push('--fixed-dt', params.get('fixed-dt'));
    var server = params.has('server') ? params.get('server') : settings.server;
    if (server) args.push('--server', server);
    if (timelinePath) args.push('--input', timelinePath);
    return args;
  }

  function requestFullscreen() {
    var target = document.documentElement;
    var request = target.requestFullscreen || target.webkitRequestFullscreen;
    if (request) request.call(target);
  }

  function start(files, timeline, settings) {
    var timelinePath = timeline !== null ? '/input/timeline.txt' : null;
    status.phase = 'starting';
    window.Module = {
      canvas: canvas,
      arguments: commandLine(timelinePath, settings),
      wasmBinary: files['putt.wasm'],
      getPreloadedPackage: function (name) {
        return files[name.split('/').pop()] || null;
      },
      preRun: [function () {
        if (timelinePath) {
          Module.FS.mkdir('/input');
          Module.FS.writeFile(timelinePath, timeline);
        }
      }],
      print: function (line) { console.log(line); },
      printErr: function (line) { console.error(line); },
      puttFirstFrame: function () {
        status.phase = 'running';
        status.firstFrameAt = performance.now();
        loadingScreen.hidden = true;
        if (document.fullscreenEnabled || document.webkitFullscreenEnabled) fullscreenButton.hidden = false;
        canvas.focus();
      },
      onAbort: function (what) {
        showProblem('crash', 'The game stopped', 'Something went wrong (' + what + '). Reload the page to play again.');
      },
    };
    var script = document.createElement('script');
    script.src = 'putt.js';
    script.onerror = function () {
      showProblem('download', 'The game could not be loaded', 'putt.js did not load. Check the connection and reload the page.');
    };
    document.body.appendChild(script);
  }

  function load() {
    status.phase = 'loading';
    var timeline = params.has('input') ? fetchTimeline(params.get('input')) : Promise.resolve(null);
    Promise.all([
      fetch('manifest.json').then(function (response) {
        if (!response.ok) throw new Error('manifest.json: ' + response.status + ' ' + response.statusText);
        return response.json();
      }).then(download),
      timeline,
      fetch('site.json').then(function (response) {
        return response.ok ? response.json() : {};
      }).catch(function () { return {}; }),
    ]).then(function (results) {
      start(results[0], results[1], results[2] || {});
    }).catch(function (error) {
      console.error('Cannot load the game: ' + error.message);
      showProblem('download', 'The game could not be loaded', error.message + '. Check the connection and reload the page.');
    });
  }

  fullscreenButton.addEventListener('click', requestFullscreen);
  // The canvas follows the window; SDL resizes its drawing buffer at the device's pixel ratio.
  // A rotation is a resize on most browsers; where it is not, pass it on as one.
  window.addEventListener('orientationchange', function () {
    window.dispatchEvent(new Event('resize'));
  });

  if (!hasWebGL2()) {
    showProblem('webgl2', 'This browser cannot show Putt',
      'Putt draws its course with WebGL 2, which this browser has not got or has switched off. ' +
      'A current Chrome, Edge, Firefox or Safari plays it; so does this one once hardware ' +
      'acceleration (or WebGL) is turned on in its settings.');
    return;
  }
  // One tab plays at a time: two would write over each other's saved data.
  if (navigator.locks && navigator.locks.request) {
    navigator.locks.request('putt-saved-data', { ifAvailable: true }, function (lock) {
      if (!lock) {
        showProblem('elsewhere', 'Putt is open in another tab',
          'Play on there, or close that tab: this one then starts by itself. ' +
          'Two tabs would write over each other\'s saved games.');
        navigator.locks.request('putt-saved-data', function () {
          location.reload();
        });
        return undefined;
      }
      load();
      return new Promise(function () {});  // held for as long as this tab lives
    });
  } else {
    load();
  }
})();
