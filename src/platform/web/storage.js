// The game's folder in the browser, linked in front of the module with page.js: the folder is in memory
// (the module's MEMFS), and this file keeps it in the browser's lasting storage and brings it up to date.
//
// Where it is kept:
// - IndexedDB holds the folder between visits, one record a path (its time, mode and, for files, bytes)
//   and one record of the folder's sequence number, which every stored save raises by one, with the names
//   of the last saves it holds. What it holds is what counts.
// - localStorage holds a copy of the folder with its sequence number. It is read at once when the page
//   starts (start.js), so the game starts on it while IndexedDB opens. A tab writes it only when it stores
//   a save, under the lock, so no two tabs write one number. At the next start a copy newer than IndexedDB
//   is put into IndexedDB; one that is older or differs is put right and the game starts again on what
//   IndexedDB holds. Nothing is stored before the two have been compared.
// - Every save is first written down as the score step's changes (what the desktop's save does again to a
//   file another game saved meanwhile), synchronously, in the task of the key that saves and before any
//   wait: in localStorage under a name of its own, and in IndexedDB as soon as the browser takes it. A save
//   stored takes its note away in the same transaction. A note left by a tab that is gone (closed, crashed,
//   reloaded, discarded) is done again by the next start, on the stored folder, under the lock: a result
//   is never lost once its Enter is pressed, and never counted twice.
// - Tabs of one browser share all of it. A save holds the browser's lock on the folder (navigator.locks)
//   from the moment the game reads the file to the moment IndexedDB has the new one, brings the folder up
//   to date with the stored one first (a file another tab saved is a new file here, so the game sees that
//   it changed), and tells the other tabs when it is stored (BroadcastChannel), which then bring their
//   folders up to date. A lock held far longer than a save takes (a tab frozen in the background) is taken
//   over, as the desktop's save goes on without a lock held too long; the stored sequence number is checked
//   in the transaction that writes, so a save overtaken that way does its changes again on what was stored.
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
  // A save's note: in localStorage under SAVE_KEY and its name, in IndexedDB under SAVE_RECORD and its name
  // (no path, so never a file).
  var SAVE_KEY = 'delvaro-save:' + FOLDER + ':';
  var SAVE_RECORD = '#save:';
  // The names of the last saves the stored folder holds, so that a note left behind is never done twice.
  var KEPT_SAVES = 64;
  // Each tab holds a lock of its own name for as long as it lives: a note whose tab's lock can be taken is
  // one its tab will never store.
  var TAB_LOCK = 'delvaro-tab:' + FOLDER + ':';
  // A save holds the folder's lock for milliseconds; one held this long is held by a tab that does not run.
  var LOCK_TAKEN_OVER_AFTER = 3000;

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
  // This tab's name, its saves' count, and the note of the save about to begin (describeSave).
  var tabName = randomName();
  var savesNoted = 0;
  var nextNote = null;
  // The names of the saves the folder holds (as stored with it), and whether the notes other tabs left
  // have been looked at since this start.
  var folderKept = [];
  var notesLookedAt = false;
  // The database once open, for the notes written in the task of their key.
  var openedDatabase = null;
  // The last store to IndexedDB, so that what follows it (a reload, the end of the game) waits for it.
  var lastStore = Promise.resolve();
  // Set when the page is being closed or left: nothing may wait any more.
  var closing = false;
  var channel = null;

  function randomName() {
    var bytes = new Uint8Array(8);
    try {
      crypto.getRandomValues(bytes);
    } catch (error) {
      for (var at = 0; at < bytes.length; at++) bytes[at] = Math.floor(Math.random() * 256);
    }
    return Array.prototype.map.call(bytes, function (byte) { return (byte + 256).toString(16).slice(1); }).join('');
  }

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

  // ---- the copy in localStorage: { sequence, files, kept }

  // A sequence number the counter can go on from: a whole number that one more save still raises.
  function soundSequence(value) {
    return Number.isSafeInteger(value) && value >= 0 && value < Number.MAX_SAFE_INTEGER;
  }

  function keptNames(value) {
    return Array.isArray(value) ? value.filter(function (name) { return typeof name === 'string'; }) : [];
  }

  // The copy from its text; a copy of the form without a sequence number (earlier versions of the page)
  // is sequence 0. Null for anything that is not a whole copy.
  function parseCopy(text) {
    if (typeof text !== 'string') return null;
    try {
      var value = JSON.parse(text);
      if (!value || typeof value !== 'object') return null;
      var copy = Object.prototype.hasOwnProperty.call(value, 'files')
        ? { sequence: value.sequence, files: value.files, kept: keptNames(value.kept) }
        : { sequence: 0, files: value, kept: [] };
      if (!soundSequence(copy.sequence) || !validFiles(copy.files)) return null;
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
      localStorage.setItem(COPY_KEY, JSON.stringify({ sequence: state.sequence, files: state.files,
                                                      kept: state.kept || [] }));
      page.progress.copies = (page.progress.copies || 0) + 1;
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

  // ---- the notes of saves: { name, tab, time, changes }

  function soundNote(note) {
    return !!note && typeof note === 'object' && typeof note.name === 'string' && typeof note.tab === 'string' &&
           typeof note.time === 'number' && typeof note.changes === 'string';
  }

  // The notes in localStorage, each by its name.
  function notesInCopy() {
    var notes = {};
    try {
      for (var index = 0; index < localStorage.length; index++) {
        var key = localStorage.key(index);
        if (typeof key !== 'string' || key.indexOf(SAVE_KEY) !== 0) continue;
        try {
          var note = JSON.parse(localStorage.getItem(key));
          if (soundNote(note) && SAVE_KEY + note.name === key) notes[note.name] = note;
        } catch (ignored) {
          // not a note: left alone
        }
      }
    } catch (error) {
      // no localStorage
    }
    return notes;
  }

  function forgetNoteInCopy(name) {
    try {
      localStorage.removeItem(SAVE_KEY + name);
    } catch (ignored) {
      // it is found stored at the next start, and taken away then
    }
  }

  // ---- IndexedDB

  var databasePromise = null;
  // Set while an older page's tab keeps the database from opening at this version.
  var blocked = false;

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
        if (request.error || !request.result) {
          reject(request.error || new Error('no database'));
          return;
        }
        openedDatabase = request.result;
        // A newer page in another tab asks to upgrade: this one lets go at once rather than hold it up.
        openedDatabase.onversionchange = function () {
          openedDatabase.close();
          page.say('A newer version of DELVARO was opened in another tab: reload this one to keep playing ' +
                   'with your scores kept.', 'storage');
        };
        if (blocked) {
          blocked = false;
          page.say('', 'storage');
        }
        resolve(openedDatabase);
      };
      // A tab of an earlier version of the page has the database open and does not let go: the player is
      // told, and the game plays on from the copy until that tab is closed.
      var onBlocked = function () {
        if (blocked) return;
        blocked = true;
        page.progress.storage = 'blocked';
        page.say('Another tab holds an older DELVARO open: close it so that this tab can keep your scores. ' +
                 'Until then they are kept in this browser\'s copy.', 'storage');
        startWithoutDatabase();
      };
      // The request is done already while its upgrade (start.js) is still running, and a database
      // takes no other transaction until that has ended: it is ready at 'success'.
      if (request.readyState === 'done' && !request.transaction) {
        settle();
      } else {
        request.addEventListener('success', settle);
        request.addEventListener('error', settle);
        request.addEventListener('blocked', onBlocked);
        if (begun.blocked) onBlocked();
      }
    });
    return databasePromise;
  }

  function transactionDone(transaction) {
    return new Promise(function (resolve, reject) {
      transaction.oncomplete = function () { resolve(); };
      transaction.onerror = function () { reject(transaction.error || new Error('storage failed')); };
      transaction.onabort = function () {
        reject(transaction.conflict ? { conflict: true } : transaction.error || new Error('storage write aborted'));
      };
    });
  }

  // A stored record as a folder's entry; null for one that reads wrong.
  function entryOfRecord(record) {
    // (A Date, by its kind: the page's Date may be another constructor than the one that read it.)
    if (!record || typeof record !== 'object' || Object.prototype.toString.call(record.timestamp) !== '[object Date]' ||
        !isFinite(record.timestamp.getTime()) || typeof record.mode !== 'number') {
      return null;
    }
    var entry = { time: record.timestamp.getTime(), mode: record.mode };
    if (FS.isDir(record.mode)) return entry;
    if (!FS.isFile(record.mode)) return null;
    var contents = record.contents;
    if (contents instanceof ArrayBuffer) contents = new Uint8Array(contents);
    else if (ArrayBuffer.isView(contents)) contents = new Uint8Array(contents.buffer, contents.byteOffset, contents.byteLength);
    else return null;
    entry.bytes = byteString(contents);
    return entry;
  }

  // What IndexedDB holds, read in one transaction: { sequence, files, kept, notes, damaged }, damaged the
  // paths of records that read wrong, left out of files.
  function readStored() {
    return openDatabase().then(function (database) {
      var transaction = database.transaction([STORE], 'readonly');
      var store = transaction.objectStore(STORE);
      var keys = store.getAllKeys();
      var records = store.getAll();
      return transactionDone(transaction).then(function () {
        var state = { sequence: 0, files: {}, kept: [], notes: {}, damaged: [] };
        keys.result.forEach(function (key, index) {
          var record = records.result[index];
          if (key === SEQUENCE_RECORD) {
            if (record && soundSequence(record.sequence)) state.sequence = record.sequence;
            else state.damaged.push(key);
            state.kept = keptNames(record && record.kept);
            return;
          }
          if (typeof key === 'string' && key.indexOf(SAVE_RECORD) === 0) {
            if (soundNote(record) && SAVE_RECORD + record.name === key) state.notes[record.name] = record;
            return;
          }
          if (typeof key !== 'string' || key.indexOf(FOLDER + '/') !== 0) return;
          var entry = entryOfRecord(record);
          var one = {};
          one[key] = entry;
          if (entry && validFiles(one)) state.files[key] = entry;
          else state.damaged.push(key);
        });
        // A folder's entries without the folders that hold them cannot be put in the folder.
        Object.keys(state.files).forEach(function (path) {
          var parent = path.slice(0, path.lastIndexOf('/'));
          if (parent !== FOLDER && !(state.files[parent] && FS.isDir(state.files[parent].mode))) {
            delete state.files[path];
            state.damaged.push(path);
          }
        });
        return state;
      });
    });
  }

  // Replaces what IndexedDB holds with this state, in one transaction: all of it or none. The transaction
  // first reads the stored sequence number and ends without a change (rejecting with { conflict: true })
  // unless it is the one expected, so that a save whose lock was taken over never writes over another
  // tab's. The notes of the saves it holds are taken away, and their names kept.
  function writeStored(state, expected, notes) {
    return openDatabase().then(function (database) {
      var transaction = database.transaction([STORE], 'readwrite');
      var store = transaction.objectStore(STORE);
      var sequenceRecord = store.get(SEQUENCE_RECORD);
      var keys = store.getAllKeys();
      keys.onsuccess = function () {
        var record = sequenceRecord.result;
        var sequence = record && soundSequence(record.sequence) ? record.sequence : 0;
        if (sequence !== expected) {
          transaction.conflict = true;
          transaction.abort();
          return;
        }
        var kept = keptNames(record && record.kept).concat(state.kept || []);
        notes.forEach(function (note) {
          kept.push(note.name);
          store.delete(SAVE_RECORD + note.name);
        });
        kept = kept.filter(function (name, index) { return kept.indexOf(name) === index; }).slice(-KEPT_SAVES);
        keys.result.forEach(function (key) {
          if (typeof key === 'string' && key.indexOf(FOLDER + '/') === 0 && !state.files[key]) store.delete(key);
        });
        Object.keys(state.files).forEach(function (path) {
          var entry = state.files[path];
          var put = { timestamp: new Date(entry.time), mode: entry.mode };
          if (!FS.isDir(entry.mode)) put.contents = bytesOf(entry.bytes);
          store.put(put, path);
        });
        store.put({ sequence: state.sequence, kept: kept }, SEQUENCE_RECORD);
        state.kept = kept;
      };
      return transactionDone(transaction);
    });
  }

  // ---- the lock

  // Runs work(release, held) under the browser's lock on the folder, which is held until release() is
  // called; held.stolen turns true should another tab take it over. A lock another tab has held for far
  // longer than a save takes is taken over, and the page says so. Without locks (older browsers) work runs
  // at once.
  function holdLock(work) {
    var held = { granted: false, stolen: false };
    if (!navigator.locks || !navigator.locks.request) {
      held.granted = true;
      work(function () {}, held);
      return;
    }
    var takeOver = null;
    var request = function (options) {
      navigator.locks.request(LOCK_NAME, options, function () {
        // The lock came by the other request already (or came back after being taken over).
        if (held.granted) return null;
        held.granted = true;
        clearTimeout(takeOver);
        return new Promise(function (release) { work(release, held); });
      }).catch(function (error) {
        if (error && error.name === 'AbortError') held.stolen = true;
      });
    };
    request({});
    takeOver = setTimeout(function () {
      if (held.granted || closing) return;
      page.progress.locksTakenOver = (page.progress.locksTakenOver || 0) + 1;
      page.say('Another tab of DELVARO held the scores far longer than a save takes (it may be frozen in the ' +
               'background): this tab went on without waiting for it, and that tab adds its own when it wakes.',
               'storage');
      request({ steal: true });
    }, LOCK_TAKEN_OVER_AFTER);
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
    lookAtNotesOnce();
  }

  // The database cannot be opened yet (an older tab holds it): the game plays on the copy, saves are kept
  // in it and in their notes, and once the database opens the copy is compared with it as at a start.
  var startedWithoutDatabase = false;
  // This tab's saves made meanwhile, in the folder and the copy but not stored, and the stored sequence
  // number they were made on.
  var unstoredNotes = [];
  var unstoredBase = 0;
  function startWithoutDatabase() {
    if (startedWithoutDatabase || checked) return;
    startedWithoutDatabase = true;
    if (waitsForDatabase) {
      waitsForDatabase = false;
      var copy = currentCopy() || { sequence: 0, files: {}, kept: [] };
      takeFolder(copy);
      removeRunDependency('delvaro-stored-folder');
    }
    unstoredBase = folderSequence;
  }
  var waitsForDatabase = false;

  function takeFolder(state) {
    makeFolderHold(state.files);
    folderSequence = state.sequence;
    folderKept = state.kept || [];
    storedState = folderState();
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
    if (begun.copy !== null && !startedOn) {
      page.say('The copy of the scores in this browser read wrong and was left aside: the game starts on ' +
               'what its storage holds.', 'storage');
    }
    if (startedOn) {
      try {
        takeFolder(startedOn);
      } catch (error) {
        // A copy the folder cannot take is no copy: the game waits for IndexedDB, on an empty folder, so
        // that nothing of the copy is taken for what IndexedDB holds.
        makeFolderHold({});
        startedOn = null;
      }
    }
    if (!startedOn) {
      waitsForDatabase = true;
      addRunDependency('delvaro-stored-folder');
    }
    readStored().then(function (stored) {
      performance.mark('delvaro-folder-loaded');
      if (startedWithoutDatabase && unstoredNotes.length) {
        // The game saved on the copy while an older tab held the database: those saves are stored now, on
        // what the database holds (done again on it, should it hold another folder than they were made on).
        page.progress.storage = 'storing';
        markChecked();
        var notes = unstoredNotes;
        unstoredNotes = [];
        storeState({ sequence: unstoredBase + 1, files: folderFiles() }, null, { base: unstoredBase, notes: notes });
        return;
      }
      sayDamaged(stored, startedOn);
      if (!startedOn) {
        takeFolder(stored);
        writeCopy(stored);
        page.progress.storage = 'loaded';
        markChecked();
        waitsForDatabase = false;
        removeRunDependency('delvaro-stored-folder');
        return;
      }
      compareWithCopy(stored, startedOn);
    }, function () {
      performance.mark('delvaro-folder-loaded');
      if (startedWithoutDatabase) return;
      startMemoryFolder('This browser did not open its storage for this page: the scores last only until ' +
                        'you leave it.');
      if (waitsForDatabase) {
        waitsForDatabase = false;
        removeRunDependency('delvaro-stored-folder');
      }
    });
  }

  // Records that read wrong are left out, and the page says so. Where the copy holds the same save, its
  // entries stand in for them, so nothing good is lost to a bad record.
  function sayDamaged(stored, copy) {
    if (!stored.damaged.length) return;
    page.progress.damagedRecords = stored.damaged.length;
    var sameSave = !!copy && copy.sequence === stored.sequence;
    var leftOut = stored.damaged.filter(function (path) {
      if (!sameSave || !copy.files[path]) return true;
      stored.files[path] = copy.files[path];
      return false;
    });
    if (!leftOut.length) {
      page.say('This browser\'s storage held records for this page that read wrong: they were put right from ' +
               'the copy kept beside it.', 'storage');
    } else {
      page.say('This browser\'s storage held records for this page that read wrong (' + leftOut.join(', ') +
               '): they were left out.', 'storage');
    }
    // The next store writes the folder whole again.
    stored.repair = true;
  }

  function compareWithCopy(stored, startedOn) {
    // A page closing has no wait left for what follows; what its last save put in the copy is compared at
    // the next start.
    if (closing) return;
    if (stored.sequence === startedOn.sequence && sameFiles(stored.files, startedOn.files)) {
      folderKept = stored.kept;
      page.progress.storage = 'loaded';
      markChecked();
      // Records that read wrong are replaced by the copy's good ones.
      if (stored.repair) storeState({ sequence: stored.sequence + 1, files: stored.files, kept: [] }, null, { base: stored.sequence });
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

  // The game's changes done again to the score file in the folder (the module's delvaro_redo_save).
  function redoSave(note) {
    if (typeof _delvaro_redo_save !== 'function') return false;
    var size = note.changes.length + 1;
    var text = _malloc(size);
    stringToUTF8(note.changes, text, size);
    var saved = _delvaro_redo_save(text) === 1;
    _free(text);
    page.progress.savesRedone = (page.progress.savesRedone || 0) + 1;
    return saved;
  }

  // Stores a state of the folder in IndexedDB under the lock (held already, when release is given), then
  // in the copy. options.base is the stored sequence number the state was made on, options.notes the saves
  // it holds. Where IndexedDB holds a newer save than the base (a tab whose lock was taken over, a page
  // without locks, a change outside a save), the saves' changes are done again on top of it; a change
  // outside a save goes on top with the next number. With unlessStoredSince, it gives way instead, and the
  // folder takes the stored one (a copy found newer at the start, which a tab that saved since has already
  // merged).
  function storeState(state, release, options) {
    var unlessStoredSince = !!(options && options.unlessStoredSince);
    var notes = (options && options.notes) || [];
    var base = options && typeof options.base === 'number' ? options.base : state.sequence - 1;
    folderSequence = state.sequence;
    storedState = folderState();
    page.filesChanged();
    if (closing) {
      // No wait is left: the saves' notes are done again at the next start, on what is stored then.
      if (release) release();
      return;
    }
    var stored = new Promise(function (resolve, reject) {
      var write = function (unlock, held) {
        var attempt = function () {
          return readStored().then(function (current) {
            if (current.sequence >= state.sequence && unlessStoredSince) {
              if (!openSave && folderState() === storedState) {
                takeFolder(current);
                writeCopy(current);
                page.filesChanged();
              }
              state = current;
              return null;
            }
            var unkept = notes.filter(function (note) { return current.kept.indexOf(note.name) < 0; });
            if (notes.length && !unkept.length) {
              // Another tab did this save's changes again already (this one was taken for gone).
              takeFolder(current);
              writeCopy(current);
              page.filesChanged();
              state = current;
              return null;
            }
            if (current.sequence !== base) {
              if (unkept.length) {
                takeFolder(current);
                unkept.forEach(redoSave);
                state = { sequence: current.sequence + 1, files: folderFiles() };
              } else {
                state = { sequence: current.sequence + 1, files: state.files, kept: state.kept };
              }
              base = current.sequence;
            }
            return writeStored(state, current.sequence, unkept).then(function () {
              folderSequence = state.sequence;
              folderKept = state.kept;
              storedState = folderState();
              writeCopy(state);
              unkept.forEach(function (note) { forgetNoteInCopy(note.name); });
              page.filesChanged();
              return null;
            }, function (error) {
              // Another tab stored between the read and the write: once more on what it stored.
              if (error && error.conflict) return attempt();
              throw error;
            });
          });
        };
        var pause = window.delvaroTestPause;
        (pause ? Promise.resolve(pause('store', held)) : Promise.resolve()).then(attempt).then(function () {
          unlock();
          resolve(state);
        }, function (error) {
          unlock();
          reject(error);
        });
      };
      if (release) write(release, openSaveHeld);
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
  var openSaveHeld = null;

  // Told by the game, in the task of the key that saves and before anything waits, what the save will do:
  // the note is written at once where the next start finds it.
  function describeSave(changes) {
    nextNote = null;
    if (mode === 'memory' || typeof changes !== 'string' || !changes) return;
    var note = { name: tabName + '.' + (++savesNoted), tab: tabName, time: Date.now(), changes: changes };
    nextNote = note;
    try {
      localStorage.setItem(SAVE_KEY + note.name, JSON.stringify(note));
    } catch (ignored) {
      // a full or absent localStorage: IndexedDB's note is the one
    }
    if (openedDatabase) {
      try {
        var transaction = openedDatabase.transaction([STORE], 'readwrite');
        transaction.objectStore(STORE).put(note, SAVE_RECORD + note.name);
        transaction.oncomplete = function () { page.progress.notesStored = (page.progress.notesStored || 0) + 1; };
        if (transaction.commit) transaction.commit();
      } catch (ignored) {
        // the database is closing: localStorage's note is the one
      }
    }
    page.progress.notes = (page.progress.notes || 0) + 1;
  }

  // A note whose save changed nothing (refused, or failed before the file was replaced) is taken away.
  function forgetNote(note) {
    forgetNoteInCopy(note.name);
    if (!openedDatabase) return;
    try {
      openedDatabase.transaction([STORE], 'readwrite').objectStore(STORE).delete(SAVE_RECORD + note.name);
    } catch (ignored) {
      // left for the next start, which finds nothing to do again
    }
  }

  // The bracket around a save of the score file: resolves once this tab holds the lock and the folder is
  // the stored one (a file another tab saved put in as a new file). The game reads, merges and writes,
  // then calls endSave.
  function beginSave() {
    var save = { base: null, release: null, held: null, settled: false, settle: null, note: nextNote };
    nextNote = null;
    openSave = save;
    return new Promise(function (resolve) {
      save.settle = function (newest) {
        if (save.settled) return;
        save.settled = true;
        if (newest && newest.sequence >= folderSequence && !sameFiles(newest.files, folderFiles())) {
          makeFolderHold(newest.files);
        }
        if (newest && newest.sequence >= folderSequence) {
          folderSequence = newest.sequence;
          folderKept = newest.kept || folderKept;
        }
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
        if (closing || blocked) {
          save.settle(currentCopy());
          return;
        }
        holdLock(function (release, held) {
          if (save.settled) {
            // The page began closing while this tab waited for the lock: the save went on without it.
            release();
            return;
          }
          save.release = release;
          save.held = held;
          readStored().then(function (stored) {
            var pause = window.delvaroTestPause;
            return (pause ? Promise.resolve(pause('read', held)) : Promise.resolve()).then(function () {
              save.settle(stored);
            });
          }, function () {
            save.settle(currentCopy());
          });
        });
      };
      // A page closing before IndexedDB has been compared with the copy (a slow first start, or another tab
      // keeping the database busy) cannot wait for that either: the save goes on from the copy, and the
      // next start compares.
      if (checked || closing || blocked) lockAndRead();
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
      if (save.note) forgetNote(save.note);
      if (save.release) save.release();
      return;
    }
    var notes = save.note ? [save.note] : [];
    if (blocked) {
      // No database to hand (an older tab holds it): the copy keeps the save, and its note stays until the
      // save is stored, once the database opens.
      if (save.note) unstoredNotes.push(save.note);
      folderSequence = save.base.sequence + 1;
      storedState = folderState();
      if (!closing) writeCopy({ sequence: folderSequence, files: files, kept: folderKept });
      page.filesChanged();
      return;
    }
    if (!save.release) {
      // Settled without the lock (the page began closing): the note is done again at the next start.
      storeState({ sequence: save.base.sequence + 1, files: files }, null, { base: save.base.sequence, notes: notes });
      return;
    }
    openSaveHeld = save.held;
    storeState({ sequence: save.base.sequence + 1, files: files }, save.release,
               { base: save.base.sequence, notes: notes });
    openSaveHeld = null;
  }

  // At every wait: a change of the folder outside a bracketed save is stored now; and once a start, the
  // saves other tabs began and never stored are done again.
  function storeIfChanged() {
    gameWaited = true;
    if (openSave || !checked) return;
    lookAtNotesOnce();
    if (folderState() === storedState) return;
    if (mode !== 'lasting') {
      storedState = folderState();
      page.filesChanged();
      return;
    }
    if (blocked) return;
    storeState({ sequence: folderSequence + 1, files: folderFiles(), kept: folderKept }, null, { base: folderSequence });
  }

  // Once the game runs (it has waited once: its module can do a save again) and the folder has been
  // checked.
  var gameWaited = false;
  function lookAtNotesOnce() {
    if (notesLookedAt || !gameWaited || !checked || mode !== 'lasting' || closing) return;
    notesLookedAt = true;
    lookAtNotes();
  }

  // The notes other tabs left: each one whose tab is gone is done again on the stored folder. A tab still
  // open stores its own; this one waits for its tab's lock, which comes when that tab is gone.
  function lookAtNotes() {
    readStored().then(function (stored) {
      var notes = notesInCopy();
      Object.keys(stored.notes).forEach(function (name) { notes[name] = stored.notes[name]; });
      var byTab = {};
      Object.keys(notes).forEach(function (name) {
        var note = notes[name];
        if (stored.kept.indexOf(name) >= 0) {
          forgetNoteInCopy(name);
          return;
        }
        if (note.tab === tabName) return;
        (byTab[note.tab] = byTab[note.tab] || []).push(note);
      });
      page.progress.notesWaiting = 0;
      Object.keys(byTab).forEach(function (tab) {
        page.progress.notesWaiting += byTab[tab].length;
        var redo = function () {
          return takeOverNotes(byTab[tab]).then(function () { page.progress.notesWaiting -= byTab[tab].length; });
        };
        if (navigator.locks && navigator.locks.request) navigator.locks.request(TAB_LOCK + tab, redo).catch(function () {});
        else redo();
      });
    }, function () {});
  }

  // Another tab's saves, done again in the order they were made, and stored as one. Resolves once stored.
  function takeOverNotes(notes) {
    return new Promise(function (done) {
      holdLock(function (release) {
        readStored().then(function (stored) {
          var unkept = notes.filter(function (note) { return stored.kept.indexOf(note.name) < 0; });
          notes.forEach(function (note) {
            if (stored.kept.indexOf(note.name) >= 0) forgetNoteInCopy(note.name);
          });
          if (!unkept.length || closing) {
            release();
            done();
            return;
          }
          unkept.sort(function (one, other) { return one.time - other.time; });
          takeFolder(stored);
          unkept.forEach(redoSave);
          page.progress.savesTakenOver = (page.progress.savesTakenOver || 0) + unkept.length;
          storeState({ sequence: stored.sequence + 1, files: folderFiles() }, release,
                     { base: stored.sequence, notes: unkept });
          lastStore.then(done, done);
        }, function () {
          release();
          done();
        });
      });
    });
  }

  // Another tab stored a save: this folder takes it, unless this tab is saving itself (its own save
  // brings the folder up to date first) or holds a change not stored yet.
  function takeOtherTabsSave(message) {
    if (mode !== 'lasting' || !checked || closing || !message || !(message.sequence > folderSequence)) return;
    readStored().then(function (stored) {
      if (openSave || closing || stored.sequence <= folderSequence || folderState() !== storedState) return;
      takeFolder(stored);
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
    nextNote = null;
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
    // Held for as long as this tab lives: its notes are its own to store until then.
    if (navigator.locks && navigator.locks.request) {
      navigator.locks.request(TAB_LOCK + tabName, function () { return new Promise(function () {}); })
        .catch(function () {});
    }
  }

  return {
    FOLDER: FOLDER,
    start: start,
    mountFolder: mountFolder,
    describeSave: describeSave,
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
