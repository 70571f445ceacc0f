// The save folder in the browser: /save in emscripten's memory file system,
// kept in the browser's storage (IndexedDB database "laptap", object store
// "files": one record a file, its name the key, its bytes the value).
//
// Before the game starts, every record is written back into /save. Each sync
// of /save (the engine syncs a folder after every durable write) puts the
// whole folder, as it is at that instant, into one transaction with strict
// durability: the browser applies transactions whole and in order, so its
// storage holds the folder as it was at one sync or the next, never a mix.
// The sync is done when the transaction completes; the game hears it (traced
// as "storage_synced" {ok}). A storage that cannot be opened or written
// leaves the game playing on what it has in memory, with one warning.
//
// A record that cannot be a save file (a name that is not one, a value that
// is not bytes or is over 1 MB) is left out and said once; the files' own
// damage is the game's to judge, as with any file.
var LaptapStorageLibrary = {
  $LaptapStorage__deps: ['$FS'],
  $LaptapStorage__postset: 'if (!ENVIRONMENT_IS_PTHREAD) LaptapStorage.install();',
  $LaptapStorage: {
    dir: '/save',
    dbName: 'laptap',
    storeName: 'files',
    maxBytes: 1 << 20,
    maxFiles: 256,
    db: null,
    openFault: '',
    warnings: [],
    pending: 0,
    serial: 0,

    validName: function(name) {
      return typeof name === 'string' && /^[A-Za-z0-9_][A-Za-z0-9_.-]{0,127}$/.test(name) &&
          name.indexOf('.tmp-') < 0;
    },

    install: function() {
      Module['laptapStorage'] = LaptapStorage;
      Module['preRun'] = [].concat(Module['preRun'] || [], [LaptapStorage.load]);
    },

    // Opens the database and fills /save from it; the game starts after.
    load: function() {
      FS.mkdirTree(LaptapStorage.dir);
      if (typeof indexedDB === 'undefined') {
        LaptapStorage.openFault = 'this browser has no IndexedDB';
        return;
      }
      addRunDependency('laptap-storage');
      var finish = function(fault) {
        if (fault) LaptapStorage.openFault = fault;
        removeRunDependency('laptap-storage');
      };
      var request;
      try {
        request = indexedDB.open(LaptapStorage.dbName, 1);
      } catch (e) {
        finish(String(e));
        return;
      }
      request.onupgradeneeded = function() {
        var db = request.result;
        if (!db.objectStoreNames.contains(LaptapStorage.storeName)) db.createObjectStore(LaptapStorage.storeName);
      };
      request.onerror = function() { finish(String(request.error)); };
      request.onblocked = function() { finish('another tab holds an older version of the save database'); };
      request.onsuccess = function() {
        var db = request.result;
        var tx;
        try {
          tx = db.transaction(LaptapStorage.storeName, 'readonly');
        } catch (e) {
          db.close();
          finish(String(e));
          return;
        }
        var store = tx.objectStore(LaptapStorage.storeName);
        var keys = store.getAllKeys(), values = store.getAll();
        tx.oncomplete = function() {
          LaptapStorage.db = db;
          // Another tab may open a newer version: this one lets go.
          db.onversionchange = function() { db.close(); LaptapStorage.db = null; };
          LaptapStorage.restore(keys.result, values.result);
          finish('');
        };
        tx.onerror = tx.onabort = function() { db.close(); finish(String(tx.error)); };
      };
    },

    restore: function(keys, values) {
      var skipped = [];
      for (var i = 0; i < keys.length; ++i) {
        var name = keys[i], value = values[i];
        if (value instanceof ArrayBuffer) value = new Uint8Array(value);
        var why = !LaptapStorage.validName(name) ? 'not a save file\'s name'
            : !(value instanceof Uint8Array) ? 'not bytes'
            : value.length > LaptapStorage.maxBytes ? 'larger than ' + LaptapStorage.maxBytes + ' bytes'
            : i >= LaptapStorage.maxFiles ? 'more than ' + LaptapStorage.maxFiles + ' records'
            : '';
        if (why) {
          skipped.push(JSON.stringify(String(name).slice(0, 64)) + ' (' + why + ')');
          continue;
        }
        FS.writeFile(LaptapStorage.dir + '/' + name, value);
      }
      if (skipped.length) {
        LaptapStorage.warnings.push('STORAGE: ' + skipped.length + ' record(s) of the browser\'s storage left out: ' +
                                    skipped.slice(0, 4).join(', ') + (skipped.length > 4 ? ', ...' : ''));
      }
    },

    // Everything /save holds now, by name.
    snapshot: function() {
      var files = [];
      FS.readdir(LaptapStorage.dir).forEach(function(name) {
        if (!LaptapStorage.validName(name)) return;
        var path = LaptapStorage.dir + '/' + name;
        if (!FS.isFile(FS.lstat(path).mode)) return;
        files.push([name, FS.readFile(path)]);
      });
      return files;
    },

    sync: function(dir) {
      if (dir.replace(/\/+$/, '') !== LaptapStorage.dir) return;
      var serial = ++LaptapStorage.serial;
      var files = LaptapStorage.snapshot();
      var db = LaptapStorage.db;
      if (!db) {
        LaptapStorage.done(serial, false, LaptapStorage.openFault || 'the storage was closed by another tab');
        return;
      }
      var tx;
      try {
        tx = db.transaction(LaptapStorage.storeName, 'readwrite', {durability: 'strict'});
        var store = tx.objectStore(LaptapStorage.storeName);
        store.clear();
        files.forEach(function(f) { store.put(f[1], f[0]); });
        // Committed now, not once this task ends: a page being closed (a
        // phone's background) may have no task after this one.
        if (tx.commit) tx.commit();
      } catch (e) {
        LaptapStorage.done(serial, false, String(e));
        return;
      }
      ++LaptapStorage.pending;
      tx.oncomplete = function() { --LaptapStorage.pending; LaptapStorage.done(serial, true, ''); };
      tx.onabort = function() { --LaptapStorage.pending; LaptapStorage.done(serial, false, String(tx.error)); };
    },

    done: function(serial, ok, fault) {
      var fault8 = allocateUTF8(fault);
      Module['_laptap_storage_synced'](serial, ok ? 1 : 0, fault8);
      _free(fault8);
    },

    // The warnings of the load, once the game can say them.
    takeWarnings: function() {
      var all = LaptapStorage.warnings;
      if (LaptapStorage.openFault) {
        all.push('STORAGE: the browser\'s storage cannot be opened (' + LaptapStorage.openFault +
                 '); the saves last until the page closes');
      }
      LaptapStorage.warnings = [];
      return all;
    },
  },

  // The engine's side (engine/src/files.cpp).
  laptap_storage_sync__deps: ['$LaptapStorage'],
  laptap_storage_sync__proxy: 'sync',
  laptap_storage_sync__sig: 'vi',
  laptap_storage_sync: function(dir) { LaptapStorage.sync(UTF8ToString(dir)); },
  laptap_storage_take_warnings__deps: ['$LaptapStorage'],
  laptap_storage_take_warnings__proxy: 'sync',
  laptap_storage_take_warnings__sig: 'i',
  laptap_storage_take_warnings: function() {
    var text = LaptapStorage.takeWarnings().join('\n');
    return text ? allocateUTF8(text) : 0;
  },
};

mergeInto(LibraryManager.library, LaptapStorageLibrary);
