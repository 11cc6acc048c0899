// The data folder /data in the browser's storage (IndexedDB), for the store (see
// browser_storage.h). Given to the program with --pre-js: it runs inside the module, before
// the game starts, where FS is the module's file system.
//
// Every file under /data is one record of the object store "files" in the database
// "putt-data", keyed by its path. Before the game starts the records are written into /data;
// after a change the page writes the folder's files back at once, in one transaction that is
// committed right away: a tab closed a moment after the game saved still has the save, since
// the write was handed to the browser in the same task as the change.
(function () {
  'use strict';
  var DATA = '/data';
  var DATABASE = 'putt-data';
  var FILES = 'files';

  function filesUnder(dir, out) {
    FS.readdir(dir).forEach(function (name) {
      if (name === '.' || name === '..') return;
      var path = dir + '/' + name;
      var mode = FS.stat(path).mode;
      if (FS.isDir(mode)) filesUnder(path, out);
      else if (FS.isFile(mode)) out.push(path);
    });
    return out;
  }

  function parentOf(path) {
    return path.substring(0, path.lastIndexOf('/'));
  }

  var storage = {
    db: null,
    known: [],  // the paths the database holds
    saves: 0,  // transactions handed to the browser, for tests and benchmarks
    // Writes every file under /data into the database and drops records of files now gone.
    save: function () {
      var db = storage.db;
      if (!db) return;
      var transaction;
      try {
        transaction = db.transaction(FILES, 'readwrite', { durability: 'strict' });
      } catch (error) {
        console.error('Cannot keep the saved data in the browser\'s storage: ' + error);
        return;
      }
      var files = transaction.objectStore(FILES);
      var present = filesUnder(DATA, []);
      present.forEach(function (path) {
        files.put(FS.readFile(path), path);
      });
      storage.known.forEach(function (path) {
        if (present.indexOf(path) < 0) files.delete(path);
      });
      storage.known = present;
      transaction.onerror = function () {
        console.error('Cannot keep the saved data in the browser\'s storage: ' + transaction.error);
      };
      // Sent now rather than when this task ends: nothing else goes into this transaction.
      if (transaction.commit) transaction.commit();
      storage.saves++;
    },
  };
  Module.puttStorage = storage;

  function load(db) {
    var read = db.transaction(FILES, 'readonly').objectStore(FILES);
    var request = read.getAllKeys();
    request.onsuccess = function () {
      var paths = request.result;
      var values = read.getAll();
      values.onsuccess = function () {
        paths.forEach(function (path, index) {
          FS.mkdirTree(parentOf(path));
          FS.writeFile(path, values.result[index]);
        });
        storage.known = paths.slice();
        storage.db = db;
        removeRunDependency('putt-storage');
      };
    };
    request.onerror = function () {
      console.error('Cannot read the saved data from the browser\'s storage: ' + request.error);
      removeRunDependency('putt-storage');
    };
  }

  if (!Module.preRun) Module.preRun = [];
  else if (typeof Module.preRun === 'function') Module.preRun = [Module.preRun];
  Module.preRun.push(function () {
    FS.mkdirTree(DATA);
    if (typeof indexedDB === 'undefined') {
      console.error('This browser keeps no saved data (no IndexedDB): progress lasts until the page closes');
      return;
    }
    addRunDependency('putt-storage');
    var open = indexedDB.open(DATABASE, 1);
    open.onupgradeneeded = function () {
      open.result.createObjectStore(FILES);
    };
    open.onsuccess = function () {
      load(open.result);
    };
    open.onerror = function () {
      console.error('Cannot open the browser\'s storage for the saved data: ' + open.error);
      removeRunDependency('putt-storage');
    };
  });
})();
