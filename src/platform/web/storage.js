// The game's folder in the browser, linked in front of the module with page.js: the folder is in memory
// (the module's MEMFS), and this file keeps it in the browser's lasting storage and brings it up to date.
//
// Where it is kept:
// - IndexedDB holds the folder between visits, one record a path (its time, mode and, for files, bytes)
//   and one record of the folder's sequence number, which every stored save raises by one. What it holds
//   is what counts.
// - localStorage holds a copy of the folder with its sequence number. It is read at once when the page
//   starts (start.js), so the game starts on it while IndexedDB opens, and it is written synchronously as
//   part of every save, so a save is kept even when the tab closes before IndexedDB has taken it. At the
//   next start a copy newer than IndexedDB is put into IndexedDB; one that is older or differs is put right
//   and the game starts again on what IndexedDB holds. Nothing is stored before the two have been compared.
// - Tabs of one browser share both. A save holds the browser's lock on the folder (navigator.locks) from
//   the moment the game reads the file to the moment IndexedDB has the new one, brings the folder up to
//   date with the stored one first (a file another tab saved is a new file here, so the game sees that it
//   changed), and tells the other tabs when it is stored (BroadcastChannel), which then bring their
//   folders up to date.
// - Without IndexedDB (some private modes and embedded browsers) the folder stays in memory and the page
//   says that the scores last only until it is left.
'use strict';

var delvaroStorage = (function () {
  var FOLDER = '/delvaro';
  // IndexedDB's database and store, laid out as earlier versions of the page kept them, so that their
  // files are read as they are.
  var STORE = 'FILE_DATA';
  // The record of the folder's sequence number: no path, so never a file.
  var SEQUENCE_RECORD = '#sequence';
  var LOCK_NAME = 'delvaro-folder:' + FOLDER;
  var CHANNEL_NAME = 'delvaro-folder:' + FOLDER;

  // What start.js began: the database's opening and the copy as it read it.
  var begun = window.delvaroStart || { database: null, copy: null, hasIndexedDB: false };
  var COPY_KEY = begun.copyKey || 'delvaro-folder:' + FOLDER;
  var WAIT_KEY = begun.waitKey || 'delvaro-wait-for-store:' + FOLDER;

  // The page's side (page.js): say(text, topic), progress (figures for the tests), filesChanged().
  var page = { say: function () {}, progress: {}, filesChanged: function () {} };

  // 'loading', then 'lasting' (IndexedDB keeps the folder) or 'memory' (nothing outlives the page).
  var mode = 'loading';
  // Whether the folder the game started on has been found to be what is stored; until then nothing is.
  var checked = false;
  var whenChecked = [];
  // The stored state the folder holds: its sequence number, and the folder's files and times as they were
  // then (folderState), by which a save that was not bracketed is noticed at the next wait.
  var folderSequence = 0;
  var storedState = '';
  // The save under way between beginSave and endSave, with the lock it holds.
  var openSave = null;
  // The last store to IndexedDB, so that what follows it (a reload, the end of the game) waits for it.
  var lastStore = Promise.resolve();
  // Set when the page is being closed or left: nothing may wait any more.
  var closing = false;
  var channel = null;

  // ---- the folder in memory

  // Calls visit(path, stat) for every file and folder below the folder, each folder before what it holds.
  function walkFolder(visit) {
    var paths = [FOLDER];
    while (paths.length) {
      var folder = paths.pop();
      FS.readdir(folder).forEach(function (name) {
        if (name === '.' || name === '..') return;
        var path = folder + '/' + name;
        var stat = FS.stat(path);
        visit(path, stat);
        if (FS.isDir(stat.mode)) paths.push(path);
      });
    }
  }

  // Every file of the folder with its place on disk (a new file is a new node), time, size and mode.
  function folderState() {
    var parts = [];
    walkFolder(function (path, stat) {
      parts.push(path + ':' + stat.ino + ':' + stat.mtime.getTime() + ':' + stat.size + ':' + stat.mode);
    });
    return parts.sort().join('/');
  }

  // The folder's files and folders below it, each by its path: { time, mode, bytes } (bytes for files
  // only, as a string of one character a byte).
  function folderFiles() {
    var files = {};
    walkFolder(function (path, stat) {
      var entry = { time: stat.mtime.getTime(), mode: stat.mode };
      if (!FS.isDir(stat.mode)) entry.bytes = byteString(FS.readFile(path));
      files[path] = entry;
    });
    return files;
  }

  function byteString(bytes) {
    var text = '';
    for (var at = 0; at < bytes.length; at += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(at, at + 0x8000));
    }
    return text;
  }

  function bytesOf(text) {
    var bytes = new Uint8Array(text.length);
    for (var at = 0; at < text.length; at++) bytes[at] = text.charCodeAt(at) & 0xFF;
    return bytes;
  }

  function sameEntry(a, b) {
    return !!a && !!b && a.time === b.time && a.mode === b.mode && a.bytes === b.bytes;
  }

  // Same paths, and each with the same time, mode and bytes.
  function sameFiles(one, other) {
    var paths = Object.keys(one).sort();
    if (paths.join('/') !== Object.keys(other).sort().join('/')) return false;
    return paths.every(function (path) { return sameEntry(one[path], other[path]); });
  }

  function exists(path) {
    try {
      FS.lstat(path);
      return true;
    } catch (error) {
      return false;
    }
  }

  function removeTree(path) {
    if (FS.isDir(FS.lstat(path).mode)) {
      FS.readdir(path).forEach(function (name) {
        if (name !== '.' && name !== '..') removeTree(path + '/' + name);
      });
      FS.rmdir(path);
    } else {
      FS.unlink(path);
    }
  }

  // Makes the folder hold exactly these files. A file that differs is written as a new file, never over
  // the old one, so that the game sees a file another tab saved as another file.
  function makeFolderHold(files) {
    var current = folderFiles();
    Object.keys(current).sort().reverse().forEach(function (path) {
      if (!files[path] && exists(path)) removeTree(path);
    });
    Object.keys(files).sort().forEach(function (path) {
      var entry = files[path];
      if (sameEntry(entry, current[path])) return;
      if (FS.isDir(entry.mode)) {
        if (!exists(path)) FS.mkdirTree(path, entry.mode);
      } else {
        if (exists(path)) removeTree(path);
        FS.writeFile(path, bytesOf(entry.bytes));
      }
      FS.chmod(path, entry.mode);
      FS.utime(path, entry.time, entry.time);
    });
  }

  // A folder's files as stored or copied are taken only when every entry is one.
  function validFiles(files) {
    if (!files || typeof files !== 'object' || Array.isArray(files)) return false;
    return Object.keys(files).every(function (path) {
      var entry = files[path];
      if (path.indexOf(FOLDER + '/') !== 0 || path.indexOf('/../') >= 0 || /\/\.\.?$/.test(path)) return false;
      if (!entry || typeof entry.time !== 'number' || typeof entry.mode !== 'number') return false;
      return FS.isDir(entry.mode) || (FS.isFile(entry.mode) && typeof entry.bytes === 'string');
    });
  }

  // ---- the copy in localStorage: { sequence, files }

  // The copy from its text; a copy of the form without a sequence number (earlier versions of the page)
  // is sequence 0. Null for anything that is not a whole copy.
  function parseCopy(text) {
    if (typeof text !== 'string') return null;
    try {
      var value = JSON.parse(text);
      if (!value || typeof value !== 'object') return null;
      var copy = Object.prototype.hasOwnProperty.call(value, 'files')
        ? { sequence: value.sequence, files: value.files } : { sequence: 0, files: value };
      if (!Number.isInteger(copy.sequence) || copy.sequence < 0 || !validFiles(copy.files)) return null;
      return copy;
    } catch (error) {
      return null;
    }
  }

  // The copy as it is now (another tab may have written it since the start).
  function currentCopy() {
    try {
      return parseCopy(localStorage.getItem(COPY_KEY));
    } catch (error) {
      return null;
    }
  }

  // True when the copy now holds this state.
  function writeCopy(state) {
    try {
      localStorage.setItem(COPY_KEY, JSON.stringify({ sequence: state.sequence, files: state.files }));
      return true;
    } catch (error) {
      try {
        localStorage.removeItem(COPY_KEY);
      } catch (ignored) {
        // nothing more to do: the next start compares and puts it right
      }
      return false;
    }
  }

  // ---- IndexedDB

  var databasePromise = null;

  function openDatabase() {
    if (databasePromise) return databasePromise;
    databasePromise = new Promise(function (resolve, reject) {
      var request = begun.database;
      if (!request) {
        try {
          request = indexedDB.open(FOLDER, 21);
          request.onupgradeneeded = function () { begun.upgrade(request); };
        } catch (error) {
          reject(error);
          return;
        }
      }
      var settle = function () {
        if (request.error || !request.result) reject(request.error || new Error('no database'));
        else resolve(request.result);
      };
      // The request is done already while its upgrade (start.js) is still running, and a database
      // takes no other transaction until that has ended: it is ready at 'success'.
      if (request.readyState === 'done' && !request.transaction) {
        settle();
      } else {
        request.addEventListener('success', settle);
        request.addEventListener('error', settle);
      }
    });
    return databasePromise;
  }

  function transactionDone(transaction) {
    return new Promise(function (resolve, reject) {
      transaction.oncomplete = function () { resolve(); };
      transaction.onerror = function () { reject(transaction.error || new Error('storage failed')); };
      transaction.onabort = function () { reject(transaction.error || new Error('storage write aborted')); };
    });
  }

  // What IndexedDB holds, read in one transaction: { sequence, files }.
  function readStored() {
    return openDatabase().then(function (database) {
      var transaction = database.transaction([STORE], 'readonly');
      var store = transaction.objectStore(STORE);
      var keys = store.getAllKeys();
      var records = store.getAll();
      return transactionDone(transaction).then(function () {
        var state = { sequence: 0, files: {} };
        keys.result.forEach(function (key, index) {
          var record = records.result[index];
          if (key === SEQUENCE_RECORD) {
            if (Number.isInteger(record.sequence)) state.sequence = record.sequence;
            return;
          }
          if (typeof key !== 'string' || key.indexOf(FOLDER + '/') !== 0) return;
          var entry = { time: record.timestamp.getTime(), mode: record.mode };
          if (!FS.isDir(record.mode)) entry.bytes = byteString(new Uint8Array(record.contents));
          state.files[key] = entry;
        });
        if (!validFiles(state.files)) throw new Error('the stored folder is damaged');
        return state;
      });
    });
  }

  // Replaces what IndexedDB holds with this state, in one transaction: all of it or none.
  function writeStored(state) {
    return openDatabase().then(function (database) {
      var transaction = database.transaction([STORE], 'readwrite');
      var store = transaction.objectStore(STORE);
      var keys = store.getAllKeys();
      keys.onsuccess = function () {
        keys.result.forEach(function (key) {
          if (key !== SEQUENCE_RECORD && !state.files[key]) store.delete(key);
        });
        Object.keys(state.files).forEach(function (path) {
          var entry = state.files[path];
          var record = { timestamp: new Date(entry.time), mode: entry.mode };
          if (!FS.isDir(entry.mode)) record.contents = bytesOf(entry.bytes);
          store.put(record, path);
        });
        store.put({ sequence: state.sequence }, SEQUENCE_RECORD);
      };
      return transactionDone(transaction);
    });
  }

  // The newer of what IndexedDB holds and the copy: the copy only when its sequence number is higher,
  // a save that a closed tab did not finish storing.
  function newerOf(stored, copy) {
    return copy && copy.sequence > stored.sequence ? copy : stored;
  }

  // ---- the lock

  // Runs work(release) under the browser's lock on the folder, which is held until release() is called;
  // resolves once work has the lock. Without locks (older browsers) work runs at once.
  function holdLock(work) {
    if (!navigator.locks || !navigator.locks.request) {
      work(function () {});
      return;
    }
    navigator.locks.request(LOCK_NAME, function () {
      return new Promise(function (release) { work(release); });
    }).catch(function () {});
  }

  // ---- the start

  function startMemoryFolder(text) {
    mode = 'memory';
    page.progress.storage = 'memory';
    page.say(text, 'storage');
    markChecked();
  }

  function markChecked() {
    checked = true;
    var waiting = whenChecked;
    whenChecked = [];
    waiting.forEach(function (callback) { callback(); });
  }

  // Module.preInit: the folder is made, and filled from the copy when there is one; the game waits for
  // IndexedDB only when there is none.
  function mountFolder() {
    performance.mark('delvaro-load-folder');
    FS.mkdir(FOLDER);
    if (!begun.hasIndexedDB) {
      startMemoryFolder('This browser keeps no files for this page: the scores last only until you leave it.');
      return;
    }
    mode = 'lasting';
    var startedOn = begun.copy === null ? null : parseCopy(begun.copy);
    if (startedOn) {
      try {
        makeFolderHold(startedOn.files);
        folderSequence = startedOn.sequence;
        storedState = folderState();
      } catch (error) {
        // A copy the folder cannot take is no copy: the game waits for IndexedDB, on an empty folder, so
        // that nothing of the copy is taken for what IndexedDB holds.
        makeFolderHold({});
        startedOn = null;
      }
    }
    if (!startedOn) addRunDependency('delvaro-stored-folder');
    readStored().then(function (stored) {
      performance.mark('delvaro-folder-loaded');
      if (!startedOn) {
        makeFolderHold(stored.files);
        folderSequence = stored.sequence;
        storedState = folderState();
        writeCopy(stored);
        page.progress.storage = 'loaded';
        markChecked();
        removeRunDependency('delvaro-stored-folder');
        return;
      }
      compareWithCopy(stored, startedOn);
    }, function () {
      performance.mark('delvaro-folder-loaded');
      startMemoryFolder('This browser did not open its storage for this page: the scores last only until ' +
                        'you leave it.');
      if (!startedOn) removeRunDependency('delvaro-stored-folder');
    });
  }

  function compareWithCopy(stored, startedOn) {
    // A page closing has no wait left for what follows; what its last save put in the copy is compared at
    // the next start.
    if (closing) return;
    if (stored.sequence === startedOn.sequence && sameFiles(stored.files, startedOn.files)) {
      page.progress.storage = 'loaded';
      markChecked();
      return;
    }
    if (startedOn.sequence > stored.sequence) {
      // A save the last visit kept in the copy, which IndexedDB never took: it is stored now.
      page.progress.storage = 'storing';
      markChecked();
      storeState(startedOn, null, { unlessStoredSince: true });
      return;
    }
    // IndexedDB holds another folder: the game starts again on it, with nothing of this start kept.
    page.progress.storage = 'restarting';
    if (!writeCopy(stored)) {
      try {
        sessionStorage.setItem(WAIT_KEY, '1');
      } catch (ignored) {
        // the copy is gone, so the next start begins on an empty folder and compares again
      }
    }
    location.reload();
  }

  // ---- saves

  // Stores a state of the folder: in the copy at once, then in IndexedDB under the lock (held already,
  // when release is given). A state IndexedDB has a newer sequence number than (another tab stored a save
  // that this one did not see) goes on top of it with the next number; with unlessStoredSince, it gives
  // way instead, and the folder takes the stored one (a copy found newer at the start, which a tab that
  // saved since has already merged).
  function storeState(state, release, options) {
    var unlessStoredSince = !!(options && options.unlessStoredSince);
    folderSequence = state.sequence;
    storedState = folderState();
    writeCopy(state);
    page.progress.copies = (page.progress.copies || 0) + 1;
    page.filesChanged();
    if (closing) {
      // No wait is left: IndexedDB takes the copy at the next start.
      if (release) release();
      return;
    }
    var stored = new Promise(function (resolve, reject) {
      var write = function (unlock) {
        readStored().then(function (current) {
          if (current.sequence >= state.sequence && unlessStoredSince) {
            if (!openSave && folderState() === storedState) {
              makeFolderHold(current.files);
              folderSequence = current.sequence;
              storedState = folderState();
              writeCopy(current);
              page.filesChanged();
            }
            state = current;
            return null;
          }
          if (current.sequence >= state.sequence) {
            state = { sequence: current.sequence + 1, files: state.files };
            folderSequence = state.sequence;
            writeCopy(state);
          }
          return writeStored(state);
        }).then(function () {
          unlock();
          resolve(state);
        }, function (error) {
          unlock();
          reject(error);
        });
      };
      if (release) write(release);
      else holdLock(write);
    });
    lastStore = stored.then(function (kept) {
      page.progress.storage = 'saved';
      page.progress.syncs = (page.progress.syncs || 0) + 1;
      if (channel) channel.postMessage({ sequence: kept.sequence });
    }, function () {
      page.progress.storage = 'failed';
      page.say('This browser did not keep the score file in its storage; the page keeps a copy until its ' +
               'data is cleared: download it to be sure of your scores.', 'storage');
    });
  }

  // The bracket around a save of the score file: resolves once this tab holds the lock and the folder is
  // the stored one (a file another tab saved put in as a new file). The game reads, merges and writes,
  // then calls endSave.
  function beginSave() {
    var save = { base: null, release: null, settled: false, settle: null };
    openSave = save;
    return new Promise(function (resolve) {
      save.settle = function (newest) {
        if (save.settled) return;
        save.settled = true;
        if (newest && newest.sequence >= folderSequence && !sameFiles(newest.files, folderFiles())) {
          makeFolderHold(newest.files);
        }
        if (newest && newest.sequence >= folderSequence) folderSequence = newest.sequence;
        storedState = folderState();
        save.base = { sequence: folderSequence, files: folderFiles() };
        resolve();
      };
      if (mode !== 'lasting') {
        save.settle(null);
        return;
      }
      var lockAndRead = function () {
        if (mode !== 'lasting') {
          save.settle(null);
          return;
        }
        if (closing) {
          save.settle(currentCopy());
          return;
        }
        holdLock(function (release) {
          if (save.settled) {
            // The page began closing while this tab waited for the lock: the save went on without it.
            release();
            return;
          }
          save.release = release;
          readStored().then(function (stored) {
            save.settle(newerOf(stored, currentCopy()));
          }, function () {
            save.settle(currentCopy());
          });
        });
      };
      // A page closing before IndexedDB has been compared with the copy (a slow first start, or another tab
      // keeping the database busy) cannot wait for that either: the save goes on from the copy, and the
      // next start compares.
      if (checked || closing) lockAndRead();
      else whenChecked.push(lockAndRead);
    });
  }

  function endSave() {
    var save = openSave;
    openSave = null;
    if (!save || !save.settled) {
      storeIfChanged();
      return;
    }
    var files = folderFiles();
    if (mode !== 'lasting') {
      storedState = folderState();
      page.filesChanged();
      if (save.release) save.release();
      return;
    }
    if (sameFiles(files, save.base.files)) {
      // The save changed nothing (it was refused, or failed before the file was replaced).
      if (save.release) save.release();
      return;
    }
    storeState({ sequence: save.base.sequence + 1, files: files }, save.release);
  }

  // At every wait: a change of the folder outside a bracketed save is stored now.
  function storeIfChanged() {
    if (openSave || !checked) return;
    if (folderState() === storedState) return;
    if (mode !== 'lasting') {
      storedState = folderState();
      page.filesChanged();
      return;
    }
    storeState({ sequence: folderSequence + 1, files: folderFiles() }, null);
  }

  // Another tab stored a save: this folder takes it, unless this tab is saving itself (its own save
  // brings the folder up to date first) or holds a change not stored yet.
  function takeOtherTabsSave(message) {
    if (mode !== 'lasting' || !checked || closing || !message || !(message.sequence > folderSequence)) return;
    readStored().then(function (stored) {
      if (openSave || closing || stored.sequence <= folderSequence || folderState() !== storedState) return;
      makeFolderHold(stored.files);
      folderSequence = stored.sequence;
      storedState = folderState();
      writeCopy(stored);
      page.progress.takenFromOtherTabs = (page.progress.takenFromOtherTabs || 0) + 1;
      page.filesChanged();
    }, function () {});
  }

  // The page is being closed or left: a save waiting for the lock goes on at once from the copy, and
  // nothing waits any more.
  function pageClosing() {
    closing = true;
    if (openSave && !openSave.settled) openSave.settle(mode === 'lasting' ? currentCopy() : null);
    storeIfChanged();
  }

  // Calls back once every store begun has ended (kept or failed).
  function whenStored(callback) {
    var wait = function () { lastStore.then(callback, callback); };
    if (checked) wait();
    else whenChecked.push(wait);
  }

  // A file from the player's disk as the new score file: the table it replaces is kept as the backup,
  // both stored as a save is. Resolves to true when the browser keeps them beyond the page.
  function replaceFile(name, bytes) {
    // The game's own save is under way (a matter of milliseconds): the file is not touched in its middle.
    if (openSave) return Promise.resolve({ busy: true });
    return beginSave().then(function () {
      var file = FOLDER + '/' + name;
      var backup = file + '.bak';
      var replaced = exists(file);
      if (replaced) {
        var old = FS.readFile(file);
        if (exists(backup)) FS.unlink(backup);
        FS.writeFile(backup, old);
        FS.unlink(file);
      }
      FS.writeFile(file, bytes);
      endSave();
      return { lasting: mode === 'lasting', backedUp: replaced };
    });
  }

  function start(pageSide) {
    page = pageSide;
    if (window.BroadcastChannel) {
      try {
        channel = new BroadcastChannel(CHANNEL_NAME);
        channel.onmessage = function (event) { takeOtherTabsSave(event.data); };
      } catch (error) {
        channel = null;
      }
    }
  }

  return {
    FOLDER: FOLDER,
    start: start,
    mountFolder: mountFolder,
    beginSave: beginSave,
    endSave: endSave,
    storeIfChanged: storeIfChanged,
    pageClosing: pageClosing,
    whenStored: whenStored,
    replaceFile: replaceFile,
    exists: exists,
    isLasting: function () { return mode === 'lasting'; },
    isClosing: function () { return closing; },
    byteString: byteString,
    bytesOf: bytesOf,
  };
})();
