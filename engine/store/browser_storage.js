// The data folder /data in the browser's storage (IndexedDB), for the store (see
// browser_storage.h). Given to the program with --pre-js: it runs inside the module before the
// game, where FS and IDBFS are the module's file system and its IndexedDB back end.
(function () {
  'use strict';
  var DATA = '/data';
  var storage = {
    ready: false,
    copying: false,
    again: false,
    // Copies the folder into IndexedDB; a request during a copy runs once it has finished.
    save: function () {
      if (!storage.ready) return;
      if (storage.copying) {
        storage.again = true;
        return;
      }
      storage.copying = true;
      FS.syncfs(false, function (error) {
        storage.copying = false;
        if (error) console.error('Cannot keep the saved data in the browser\'s storage: ' + error);
        if (storage.again) {
          storage.again = false;
          storage.save();
        }
      });
    },
  };
  Module.puttStorage = storage;

  if (!Module.preRun) Module.preRun = [];
  else if (typeof Module.preRun === 'function') Module.preRun = [Module.preRun];
  Module.preRun.push(function () {
    FS.mkdir(DATA);
    FS.mount(IDBFS, {}, DATA);
    addRunDependency('putt-storage');
    FS.syncfs(true, function (error) {
      if (error) console.error('Cannot read the saved data from the browser\'s storage: ' + error);
      storage.ready = true;
      removeRunDependency('putt-storage');
    });
  });
  // A tab being hidden or closed is the last moment a copy can start.
  addEventListener('pagehide', storage.save);
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') storage.save();
  });
})();
