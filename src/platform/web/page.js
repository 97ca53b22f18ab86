// The browser backend's page half, linked in front of the game's module: the canvas and its scaling, the
// key listener, the bell through Web Audio, the score file kept in the browser's storage and the two
// controls under the canvas. WebBackend.cpp calls the functions of delvaroPage.
'use strict';

performance.mark('delvaro-script-start');
var delvaroPage = (function () {
  var SCREEN_WIDTH = 640;
  var SCREEN_HEIGHT = 480;
  // The folder the game runs in; its files live in the browser's IndexedDB between visits.
  var STORED_FOLDER = '/delvaro';
  var SCORE_FILE = STORED_FOLDER + '/DELVARO.Dat';
  var WASM_FILE = 'delvaro.wasm';
  // A ten-row table is a few hundred bytes; anything this large is not one.
  var LARGEST_LOADED_FILE = 1024 * 1024;
  // The bell: the PC speaker's 800 Hz for a quarter of a second, a square wave at a quarter of full scale.
  var BELL_FREQUENCY = 800;
  var BELL_SECONDS = 0.25;
  var BELL_LEVEL = 8000 / 32768;
  // The modifier bits of BrowserKeys.h.
  var SHIFT_KEY = 1, CONTROL_KEY = 2, ALT_KEY = 4, META_KEY = 8, ALT_GRAPH = 16;
  // What delvaro_key_down answers.
  var KEY_TAKEN = 1, FULLSCREEN_TOGGLE = 2;

  var canvas = document.getElementById('screen');
  var stage = document.getElementById('stage');
  var status = document.getElementById('status');
  var context = canvas.getContext('2d', { alpha: false });
  var lastPixels = 0;

  // Figures for the page's own tests and benchmark: frames put on the canvas and when, whether the game
  // waits for a key, bells rung, and where the stored score file stands.
  var progress = {
    frames: 0, firstFrameAt: 0, lastFrameAt: 0, waiting: false, bells: 0, ended: false, storage: 'loading', syncs: 0,
  };
  window.delvaroProgress = progress;

  function say(text) {
    status.textContent = text;
    showFooter();
  }

  // The line under the canvas, kept from the layout until the first picture is on the screen (index.html).
  function showFooter() {
    document.documentElement.classList.remove('starting');
  }
  // Should the game never draw, the line shows all the same.
  setTimeout(showFooter, 2000);

  // ---- the picture: the canvas keeps its 640 x 480 pixels; CSS scales it by the largest whole factor
  // of device pixels that fits the stage, and the stage's black letterboxes it.
  function layOut() {
    var ratio = window.devicePixelRatio || 1;
    // Hook: on a touch screen, touch.js sizes the picture to the room its key pad leaves.
    if (window.delvaroTouch && window.delvaroTouch.layOutPicture(canvas, stage, ratio)) return;
    var scale = Math.max(1, Math.floor(Math.min(stage.clientWidth * ratio / SCREEN_WIDTH,
                                                stage.clientHeight * ratio / SCREEN_HEIGHT)));
    canvas.style.width = (SCREEN_WIDTH * scale / ratio) + 'px';
    canvas.style.height = (SCREEN_HEIGHT * scale / ratio) + 'px';
  }
  // The stage changes size with the window, with fullscreen, and when the line under it wraps.
  if (window.ResizeObserver) new ResizeObserver(layOut).observe(stage);
  // A zoom changes the device pixel ratio, and with it the fitting scale.
  window.addEventListener('resize', layOut);
  layOut();

  function putPixels(pointer) {
    var bytes = new Uint8ClampedArray(HEAPU8.buffer, pointer, SCREEN_WIDTH * SCREEN_HEIGHT * 4);
    context.putImageData(new ImageData(bytes, SCREEN_WIDTH, SCREEN_HEIGHT), 0, 0);
    // Hook: touch.js copies the frame to its fitted picture, when it shows one.
    if (window.delvaroTouch) window.delvaroTouch.pictureDrawn(canvas);
  }

  function showPixels(pointer) {
    lastPixels = pointer;
    putPixels(pointer);
    var now = performance.now();
    if (progress.frames === 0) {
      progress.firstFrameAt = now;
      // Once the browser has painted the picture: a frame's callbacks run before its paint, a task they
      // start after it.
      requestAnimationFrame(function () { setTimeout(showFooter, 0); });
    }
    progress.lastFrameAt = now;
    progress.frames++;
  }
  // A canvas whose memory the browser took back gets the last frame again, which the game still holds.
  canvas.addEventListener('contextrestored', function () {
    if (lastPixels) putPixels(lastPixels);
  });

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (stage.requestFullscreen) {
      stage.requestFullscreen().catch(function () {});
    }
  }

  // ---- the bell
  var audio = null;
  var bellSound = null;
  var bellsEndAt = 0;

  // Browsers let a page make sound only after a gesture: the first key starts the audio.
  function startAudio() {
    if (!audio) {
      var AudioContextType = window.AudioContext || window.webkitAudioContext;
      if (!AudioContextType) return;
      try {
        audio = new AudioContextType();
      } catch (error) {
        return;
      }
    }
    if (audio.state === 'suspended') audio.resume().catch(function () {});
  }

  // The same samples as the desktop game's: sample i is high in the even half-periods of the tone.
  function makeBellSound() {
    var rate = audio.sampleRate;
    var count = Math.round(rate * BELL_SECONDS);
    var sound = audio.createBuffer(1, count, rate);
    var samples = sound.getChannelData(0);
    for (var index = 0; index < count; index++) {
      samples[index] = Math.floor(index * 2 * BELL_FREQUENCY / rate) % 2 === 0 ? BELL_LEVEL : -BELL_LEVEL;
    }
    return sound;
  }

  // Starts the tone and returns at once; silent until a key has started the audio. Bells rung faster than
  // they sound follow one another, but at most one waits behind the one playing.
  function ringBell() {
    progress.bells++;
    if (!audio || audio.state !== 'running') return;
    if (!bellSound) bellSound = makeBellSound();
    var now = audio.currentTime;
    if (bellsEndAt - now > BELL_SECONDS) return;
    var source = audio.createBufferSource();
    source.buffer = bellSound;
    source.connect(audio.destination);
    var startAt = Math.max(now, bellsEndAt);
    source.start(startAt);
    bellsEndAt = startAt + BELL_SECONDS;
  }

  // ---- keys and waits
  var keyWaiter = null;
  // Room in the module's memory for a key event's code and key, which are short names or one character.
  var keyCode = 0;
  var keyText = 0;
  var KEY_TEXT_BYTES = 64;

  function wakeKeyWaiter() {
    if (keyWaiter) {
      var wake = keyWaiter;
      keyWaiter = null;
      progress.waiting = false;
      wake();
    }
  }

  function nextKeyDown() {
    return new Promise(function (resolve) {
      keyWaiter = resolve;
      progress.waiting = true;
    });
  }

  function sleep(milliseconds) {
    return new Promise(function (resolve) {
      setTimeout(resolve, Math.max(0, milliseconds));
    });
  }

  function modifiersOf(event) {
    var bits = 0;
    if (event.shiftKey) bits |= SHIFT_KEY;
    if (event.ctrlKey) bits |= CONTROL_KEY;
    if (event.altKey) bits |= ALT_KEY;
    if (event.metaKey) bits |= META_KEY;
    if (event.getModifierState && event.getModifierState('AltGraph')) bits |= ALT_GRAPH;
    return bits;
  }

  // Hands a key event to the game's keyboard (delvaro_key_down or delvaro_key_up) and does what it says.
  function passKey(event, take) {
    if (!keyText) {
      keyCode = _malloc(KEY_TEXT_BYTES);
      keyText = _malloc(KEY_TEXT_BYTES);
    }
    stringToUTF8(event.code || '', keyCode, KEY_TEXT_BYTES);
    stringToUTF8(event.key || '', keyText, KEY_TEXT_BYTES);
    var verdict = take(keyCode, keyText, modifiersOf(event));
    if (verdict === FULLSCREEN_TOGGLE) {
      event.preventDefault();
      if (!event.repeat) toggleFullscreen();
    } else if (verdict === KEY_TAKEN) {
      event.preventDefault();
      wakeKeyWaiter();
    }
  }

  function gameTakesKeys() {
    return !progress.ended && runtimeInitialized && typeof _delvaro_key_down === 'function';
  }

  function onKeyDown(event) {
    startAudio();
    if (progress.ended) {
      if (event.key === 'Enter') {
        event.preventDefault();
        location.reload();
      }
      return;
    }
    // Text still being composed by an input method is not a key yet; a dead key waits for the next one,
    // whose key then names the composed character.
    if (event.isComposing || event.keyCode === 229) return;
    if (gameTakesKeys()) passKey(event, _delvaro_key_down);
  }

  // Letting go of Alt ends a character typed by its code on the keypad.
  function onKeyUp(event) {
    if (event.key === 'Alt' && gameTakesKeys()) passKey(event, _delvaro_key_up);
  }
  window.addEventListener('keydown', onKeyDown);
  window.addEventListener('keyup', onKeyUp);

  function hundredthsSinceMidnight() {
    var now = new Date();
    return ((now.getHours() * 60 + now.getMinutes()) * 60 + now.getSeconds()) * 100 +
           Math.floor(now.getMilliseconds() / 10);
  }

  // ---- the score file in the browser's storage
  //
  // IndexedDB (the module's IDBFS) keeps the folder between visits, and what it holds is what counts. Opening
  // it takes tens of milliseconds, on a first visit the longest part of the start, so the page also keeps a
  // copy of the folder in localStorage, which index.html reads at once: the game starts on that copy (an
  // empty folder when there is none) while IndexedDB is read, and nothing is stored until the two have been
  // compared. Should they differ (the copy lost, or left from before a save), the page starts again on what
  // IndexedDB holds, long before a game could have been played. The copy holds every file's bytes, mode and
  // time exactly, and is written after each store to IndexedDB.
  //
  // What index.html began: the module's compilation, the database's opening and the copy as it read it.
  var begun = window.delvaroStart || { compiled: null, database: null, copy: null };
  // The copy's key in localStorage, and a key of this tab's sessionStorage set for the next start when the
  // copy could not be put right: that start waits for IndexedDB.
  var COPY_KEY = begun.copyKey;
  var WAIT_KEY = begun.waitKey;
  var storageWorks = true;
  // Whether what the game started on has been found to be what IndexedDB holds; until then nothing is
  // stored.
  var checked = false;
  // The folder the game started on, when it started on the copy; null when it waited for IndexedDB.
  var startedOn = null;
  var syncedState = '';
  var syncing = false;
  var afterSync = [];
  var askedToPersist = false;

  // Every file of the folder with its time and size: a save changes it, so it tells when to copy.
  function folderState() {
    return FS.readdir(STORED_FOLDER).filter(function (name) {
      return name !== '.' && name !== '..';
    }).map(function (name) {
      var stat = FS.stat(STORED_FOLDER + '/' + name);
      return name + ':' + stat.mtime.getTime() + ':' + stat.size;
    }).sort().join('/');
  }

  // The folder's files and folders below it, each by its path: { time, mode, bytes } (bytes for files
  // only, as a string of one character a byte), the form in which IDBFS keeps them too.
  function folderFiles() {
    var files = {};
    var paths = [STORED_FOLDER];
    while (paths.length) {
      var folder = paths.pop();
      FS.readdir(folder).forEach(function (name) {
        if (name === '.' || name === '..') return;
        var path = folder + '/' + name;
        var stat = FS.stat(path);
        var entry = { time: stat.mtime.getTime(), mode: stat.mode };
        if (FS.isDir(stat.mode)) {
          paths.push(path);
        } else {
          entry.bytes = byteString(FS.readFile(path));
        }
        files[path] = entry;
      });
    }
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
    for (var at = 0; at < text.length; at++) bytes[at] = text.charCodeAt(at);
    return bytes;
  }

  // Puts files of that form into the folder, folders first, with their modes and times.
  function putFiles(files) {
    Object.keys(files).sort().forEach(function (path) {
      var entry = files[path];
      if (FS.isDir(entry.mode)) {
        FS.mkdirTree(path, entry.mode);
      } else {
        FS.writeFile(path, bytesOf(entry.bytes));
      }
      FS.chmod(path, entry.mode);
      FS.utime(path, entry.time, entry.time);
    });
  }

  // Removes everything below a folder, the folder itself staying.
  function clearFolder(folder) {
    FS.readdir(folder).forEach(function (name) {
      if (name === '.' || name === '..') return;
      var path = folder + '/' + name;
      if (FS.isDir(FS.stat(path).mode)) {
        clearFolder(path);
        FS.rmdir(path);
      } else {
        FS.unlink(path);
      }
    });
  }

  function sameFiles(one, other) {
    var paths = Object.keys(one).sort();
    if (paths.join('/') !== Object.keys(other).sort().join('/')) return false;
    return paths.every(function (path) {
      var a = one[path], b = other[path];
      return a.time === b.time && a.mode === b.mode && a.bytes === b.bytes;
    });
  }

  // The copy in localStorage, as index.html read it: its files (none when there was no copy, as on a first
  // visit), or null when this start waits for IndexedDB.
  function readCopy() {
    try {
      var files = begun.copy ? JSON.parse(begun.copy) : null;
      return files && typeof files === 'object' ? files : null;
    } catch (error) {
      return null;
    }
  }

  // True when the copy now holds these files.
  function writeCopy(files) {
    if (!COPY_KEY) return false;
    try {
      localStorage.setItem(COPY_KEY, JSON.stringify(files));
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

  function whenSynced(callback) {
    if (!storageWorks || (checked && !syncing && folderState() === syncedState)) {
      callback();
    } else {
      afterSync.push(callback);
      syncScoresIfChanged();
    }
  }

  // Copies the folder to IndexedDB when a save has changed it since the last copy; one copy at a time, and
  // none before the folder the game started on has been checked.
  function syncScoresIfChanged() {
    if (!storageWorks || !checked || syncing) return;
    var state = folderState();
    if (state === syncedState) {
      runAfterSync();
      return;
    }
    syncing = true;
    FS.syncfs(false, function (error) {
      syncing = false;
      if (error) {
        storageWorks = false;
        progress.storage = 'failed';
        say('This browser did not keep the score file; download it to keep your scores.');
        runAfterSync();
        return;
      }
      syncedState = state;
      progress.storage = 'saved';
      progress.syncs++;
      if (!askedToPersist && navigator.storage && navigator.storage.persist) {
        // Asked once there is something to keep, so the browser does not clear it to make room.
        askedToPersist = true;
        navigator.storage.persist().catch(function () {});
      }
      if (folderState() !== syncedState) {
        syncScoresIfChanged();
      } else {
        // IndexedDB holds the folder as it stands: so does the copy now.
        writeCopy(folderFiles());
        runAfterSync();
      }
    });
  }

  function runAfterSync() {
    var callbacks = afterSync;
    afterSync = [];
    callbacks.forEach(function (callback) { callback(); });
  }

  function storageUnavailable() {
    storageWorks = false;
    progress.storage = 'unavailable';
    say('This browser keeps no files for this page: scores last until you leave it.');
    runAfterSync();
  }

  function loadStoredFolder() {
    performance.mark('delvaro-load-folder');
    FS.mkdir(STORED_FOLDER);
    try {
      FS.mount(IDBFS, {}, STORED_FOLDER);
    } catch (error) {
      storageWorks = false;
    }
    if (!storageWorks) return;
    startedOn = readCopy();
    if (startedOn) {
      try {
        putFiles(startedOn);
        syncedState = folderState();
      } catch (error) {
        // A copy the folder cannot take is no copy: the game waits for IndexedDB, on an empty folder, so
        // that nothing of the copy is taken for what IndexedDB holds.
        clearFolder(STORED_FOLDER);
        startedOn = null;
      }
    }
    if (!startedOn) addRunDependency('delvaro-stored-folder');
    // The page began opening the database before the module came; IDBFS takes it from its cache.
    var early = begun.database;
    if (early && early.readyState !== 'done') {
      early.addEventListener('success', readStoredFolder);
      early.addEventListener('error', readStoredFolder);
    } else {
      readStoredFolder();
    }
  }

  function readStoredFolder() {
    var early = begun.database;
    if (early && early.readyState === 'done' && !early.error) IDBFS.dbs[STORED_FOLDER] = early.result;
    if (startedOn) {
      checkStartingFolder();
      return;
    }
    FS.syncfs(true, function (error) {
      if (error) {
        storageUnavailable();
      } else {
        syncedState = folderState();
        checked = true;
        progress.storage = 'loaded';
        writeCopy(folderFiles());
      }
      performance.mark('delvaro-folder-loaded');
      removeRunDependency('delvaro-stored-folder');
    });
  }

  // Compares the folder the game started on with what IndexedDB holds, read as IDBFS keeps it: one record
  // a path, with its time, mode and (for files) contents.
  function checkStartingFolder() {
    IDBFS.getDB(STORED_FOLDER, function (error, database) {
      if (error) {
        storageUnavailable();
        return;
      }
      var store;
      try {
        store = database.transaction([IDBFS.DB_STORE_NAME], 'readonly').objectStore(IDBFS.DB_STORE_NAME);
      } catch (failure) {
        storageUnavailable();
        return;
      }
      var paths = store.getAllKeys();
      var records = store.getAll();
      records.onerror = storageUnavailable;
      records.onsuccess = function () {
        var stored = {};
        paths.result.forEach(function (path, index) {
          var record = records.result[index];
          var entry = { time: record.timestamp.getTime(), mode: record.mode };
          if (!FS.isDir(record.mode)) entry.bytes = byteString(record.contents);
          stored[path] = entry;
        });
        performance.mark('delvaro-folder-loaded');
        if (sameFiles(stored, startedOn)) {
          checked = true;
          progress.storage = 'loaded';
          syncScoresIfChanged();
          return;
        }
        // IndexedDB holds another folder: the game starts again on it, with nothing of this start kept.
        progress.storage = 'restarting';
        if (!writeCopy(stored)) {
          try {
            sessionStorage.setItem(WAIT_KEY, '1');
          } catch (ignored) {
            // the copy is gone, so the next start begins on an empty folder and compares again
          }
        }
        location.reload();
      };
    });
  }

  function downloadScores() {
    var bytes;
    try {
      bytes = FS.readFile(SCORE_FILE);
    } catch (error) {
      say('No score file yet: it is written after the first game you put your name to.');
      return;
    }
    var link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    link.download = 'DELVARO.Dat';
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function () { URL.revokeObjectURL(link.href); }, 10000);
  }

  // A score file from disk replaces the stored one, and the game starts again to read it.
  function loadScores(file) {
    if (file.size > LARGEST_LOADED_FILE) {
      say(file.name + ' is too large to be a score file.');
      return;
    }
    file.arrayBuffer().then(function (buffer) {
      FS.writeFile(SCORE_FILE, new Uint8Array(buffer));
      say('Score file loaded; the game starts again with it.');
      whenSynced(function () { location.reload(); });
    }, function () {
      say('Could not read ' + file.name + '.');
    });
  }

  var downloadButton = document.getElementById('download');
  var loadButton = document.getElementById('load');
  var fileChooser = document.getElementById('file');
  // The controls never keep the focus, so the game's keys (Enter, the space bar) cannot press them.
  downloadButton.addEventListener('click', function () {
    downloadButton.blur();
    downloadScores();
  });
  loadButton.addEventListener('click', function () {
    loadButton.blur();
    fileChooser.click();
  });
  fileChooser.addEventListener('change', function () {
    if (fileChooser.files.length > 0) loadScores(fileChooser.files[0]);
    fileChooser.value = '';
  });

  // The game has answered the run-again prompt with quit: its last screen stays, the file is stored.
  function gameEnded() {
    whenSynced(function () {
      progress.ended = true;
      say('DELVARO has ended. Press Enter to play again.');
    });
  }

  // The module compiled as it downloaded (index.html), or else here; the game starts once it is ready and
  // the stored folder has been read, whichever comes last.
  Module.instantiateWasm = function (imports, receiveInstance) {
    var compiled = begun.compiled;
    (compiled || Promise.reject(new Error('no early compilation'))).catch(function () {
      return fetch(WASM_FILE, { credentials: 'same-origin' }).then(function (response) {
        if (!response.ok) throw new Error(WASM_FILE + ': ' + response.status + ' ' + response.statusText);
        return response.arrayBuffer();
      }).then(function (bytes) {
        return WebAssembly.compile(bytes);
      });
    }).then(function (module) {
      return WebAssembly.instantiate(module, imports).then(function (instance) {
        performance.mark('delvaro-module-ready');
        receiveInstance(instance, module);
      });
    }).catch(function (error) {
      say('DELVARO could not start in this browser: ' + error.message);
      console.error(error);
    });
    return {};
  };
  // Read from IndexedDB while the module is still being compiled.
  Module.preInit = [loadStoredFolder];
  Module.print = function (text) { console.log(text); };
  Module.printErr = function (text) { console.warn(text); };
  // The game's standard output is no terminal here, so the bell is not written to it as a character.
  var outputLine = [];
  Module.stdout = function (byte) {
    if (byte === null || byte === 10) {
      if (outputLine.length) console.log(String.fromCharCode.apply(null, outputLine));
      outputLine = [];
    } else {
      outputLine.push(byte);
    }
  };

  performance.mark('delvaro-page-ready');
  return {
    showPixels: showPixels,
    ringBell: ringBell,
    hundredthsSinceMidnight: hundredthsSinceMidnight,
    syncScoresIfChanged: syncScoresIfChanged,
    nextKeyDown: nextKeyDown,
    sleep: sleep,
    gameEnded: gameEnded,
  };
})();
