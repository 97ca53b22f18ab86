// The browser backend's page half, linked in front of the game's module after storage.js: the canvas and
// its place on the screen, the key listener, the bell through Web Audio, the controls and the status line
// under the canvas, the service worker. WebBackend.cpp calls the functions of delvaroPage.
'use strict';

performance.mark('delvaro-script-start');
var delvaroPage = (function () {
  var SCREEN_WIDTH = 640;
  var SCREEN_HEIGHT = 480;
  // The folder the game runs in (storage.js keeps it) and its files the controls offer.
  var SCORE_FILE_NAME = 'DELVARO.Dat';
  var SCORE_FILE = delvaroStorage.FOLDER + '/' + SCORE_FILE_NAME;
  var BACKUP_FILE_NAME = SCORE_FILE_NAME + '.bak';
  // A message for the start after a reload the page made itself (the Load control's).
  var NOTICE_KEY = 'delvaro-notice';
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
    copies: 0, serviceWorker: 'none',
  };
  window.delvaroProgress = progress;

  // The status line under the canvas: one line a topic ('storage', 'game', 'control' ...), each said again
  // in place, in the order the topics first spoke; an empty text takes a topic's line away.
  function say(text, topic) {
    var name = topic || 'page';
    var line = null;
    for (var child = status.firstElementChild; child; child = child.nextElementSibling) {
      if (child.getAttribute('data-topic') === name) line = child;
    }
    if (!text) {
      if (line) line.remove();
      return;
    }
    if (!line) {
      line = document.createElement('span');
      line.setAttribute('data-topic', name);
      status.appendChild(line);
    }
    line.textContent = text;
    showFooter();
    showBarAWhile(BAR_SHOWN_FOR_MESSAGE);
  }

  // In a window too low for the picture and the line under it, the line is a bar over the picture's foot,
  // out of sight until the mouse comes to it (page.css); it shows itself for a while after the first frame
  // and with each new message.
  var BAR_SHOWN_FOR_MESSAGE = 8000;
  var BAR_SHOWN_AT_START = 4000;
  var barTimer = 0;
  var lowWindow = window.matchMedia ? window.matchMedia('(max-height: 659.98px)') : null;
  function showBarAWhile(milliseconds) {
    if (!lowWindow || !lowWindow.matches) return;
    document.documentElement.classList.add('footer-shown');
    clearTimeout(barTimer);
    barTimer = setTimeout(function () { document.documentElement.classList.remove('footer-shown'); }, milliseconds);
  }

  // The line under the canvas, kept from the layout until the first picture is on the screen (index.html).
  function showFooter() {
    document.documentElement.classList.remove('starting');
  }
  // Should the game never draw, the line shows all the same.
  setTimeout(showFooter, 2000);

  // ---- the picture: the canvas keeps its 640 x 480 pixels and is shown on the stage, letterboxed in black.

  // Layout works in 1/64 of a CSS pixel: an offset of whole device pixels that is also a whole number of
  // those lands exactly where it is meant to.
  var LAYOUT_STEPS_PER_PIXEL = 64;

  // The whole device pixel at or below this one, as near as may be, whose place in CSS pixels layout can
  // hold exactly at this ratio (at 1.5 every third, at 1.25 every fifth); the pixel itself when none of
  // the 64 below it is.
  function exactDevicePixel(devicePixel, ratio) {
    for (var candidate = devicePixel; candidate >= 0 && candidate > devicePixel - 64; candidate--) {
      var steps = candidate / ratio * LAYOUT_STEPS_PER_PIXEL;
      if (Math.abs(steps - Math.round(steps)) < 1e-6) return candidate;
    }
    return devicePixel;
  }

  // Where the canvas goes on a stage of this size (CSS pixels) at this device pixel ratio. Its box lands
  // on whole device pixels, centred as near as that allows. The picture is scaled by the largest whole
  // number of device pixels a screen pixel that fits (floored: rounded up it would not fit); a stage
  // smaller than the picture shows all of it, scaled down to the largest box of its shape that fits.
  // Returns the box in CSS pixels, and the scale (below 1 when scaled down).
  function canvasPlacement(stageWidth, stageHeight, ratio) {
    var deviceWidth = Math.floor(stageWidth * ratio + 1e-6);
    var deviceHeight = Math.floor(stageHeight * ratio + 1e-6);
    var scale = Math.floor(Math.min(deviceWidth / SCREEN_WIDTH, deviceHeight / SCREEN_HEIGHT));
    var width, height;
    if (scale >= 1) {
      width = SCREEN_WIDTH * scale;
      height = SCREEN_HEIGHT * scale;
    } else {
      width = Math.max(1, Math.min(deviceWidth, Math.floor(deviceHeight * SCREEN_WIDTH / SCREEN_HEIGHT)));
      height = Math.max(1, Math.min(deviceHeight, Math.round(width * SCREEN_HEIGHT / SCREEN_WIDTH)));
      scale = width / SCREEN_WIDTH;
    }
    var left = exactDevicePixel(Math.max(0, Math.floor((deviceWidth - width) / 2)), ratio);
    var top = exactDevicePixel(Math.max(0, Math.floor((deviceHeight - height) / 2)), ratio);
    return { left: left / ratio, top: top / ratio, width: width / ratio, height: height / ratio, scale: scale };
  }

  // Places the canvas on the stage as it now is. Anything that changes the stage's size calls it.
  function layOutCanvas() {
    var ratio = window.devicePixelRatio || 1;
    // Hook: on a touch screen, touch.js sizes the picture to the room its key pad leaves, and the stage
    // centres it (page.css).
    if (window.delvaroTouch && window.delvaroTouch.layOutPicture(canvas, stage, ratio)) return;
    var box = stage.getBoundingClientRect();
    var place = canvasPlacement(box.width, box.height, ratio);
    canvas.style.left = place.left + 'px';
    canvas.style.top = place.top + 'px';
    canvas.style.width = place.width + 'px';
    canvas.style.height = place.height + 'px';
    // Scaled down, whole rows and columns would be dropped: the browser's smoothing keeps the text legible.
    canvas.classList.toggle('smaller', place.scale < 1);
  }
  // The stage changes size with the window, with fullscreen, and when the line under it wraps. The
  // observer's first call comes once the page is laid out, before its first paint; placing the canvas now
  // would lay the page out once more, while the game's start waits.
  if (window.ResizeObserver) new ResizeObserver(layOutCanvas).observe(stage);
  else layOutCanvas();
  // A zoom changes the device pixel ratio, and with it the fitting scale.
  window.addEventListener('resize', layOutCanvas);
  // So does a window moved to a screen of another density, with no resize and the stage's size unchanged:
  // a query for the ratio as it now is tells of the change, and is asked again for the new one.
  function watchRatio() {
    if (!window.matchMedia) return;
    var query = window.matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)');
    if (!query.addEventListener) return;
    query.addEventListener('change', function () {
      layOutCanvas();
      watchRatio();
    }, { once: true });
  }
  watchRatio();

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
      // start after it. What the first frame need not wait for comes then.
      requestAnimationFrame(function () { setTimeout(afterFirstFrame, 0); });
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
  var audioPending = false;
  var bellsPending = 0;

  // Browsers let a page make sound only after a gesture: the first key starts the audio. Making the audio
  // context takes tens of milliseconds, which the key's own frame does not wait for: it is made in a task
  // after that frame, while the key's user activation still holds. A bell the key rang meanwhile sounds as
  // soon as the context is there.
  function startAudio() {
    if (audio) {
      if (audio.state === 'suspended') audio.resume().catch(function () {});
      return;
    }
    if (audioPending) return;
    audioPending = true;
    requestAnimationFrame(function () { setTimeout(makeAudio, 0); });
  }

  function makeAudio() {
    audioPending = false;
    var AudioContextType = window.AudioContext || window.webkitAudioContext;
    if (!AudioContextType || audio) return;
    try {
      audio = new AudioContextType();
    } catch (error) {
      bellsPending = 0;
      return;
    }
    if (audio.state === 'suspended') audio.resume().catch(function () {});
    var pending = bellsPending;
    bellsPending = 0;
    for (var bell = 0; bell < pending; bell++) playBell();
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
    // The first key's context comes after its frame; at most the two bells that would sound wait for it.
    if (!audio) {
      if (audioPending) bellsPending = Math.min(2, bellsPending + 1);
      return;
    }
    playBell();
  }

  function playBell() {
    // A context the first key has just made may still be starting: the tone begins as soon as it runs.
    if (audio.state === 'closed') return;
    if (!bellSound) bellSound = makeBellSound();
    var now = audio.currentTime;
    // (Within a microsecond: the end of the one playing less its start is a quarter second only to
    // rounding.)
    if (bellsEndAt - now > BELL_SECONDS + 1e-6) return;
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

  var sleepers = [];

  function sleep(milliseconds) {
    return new Promise(function (resolve) {
      var sleeper = function () {
        sleepers = sleepers.filter(function (other) { return other !== sleeper; });
        resolve();
      };
      sleepers.push(sleeper);
      setTimeout(sleeper, Math.max(0, milliseconds));
    });
  }

  // ---- the page closed or left: the game ends there, as the desktop game does when its window is closed
  // (at the deletion prompt it keeps the table as shown first). storage.js lets nothing wait any more, and
  // every wait of the game returns at once; the game sees delvaroPage.isClosing() and ends.
  function pageClosing() {
    if (delvaroStorage.isClosing()) return;
    delvaroStorage.pageClosing();
    wakeKeyWaiter();
    sleepers.slice().forEach(function (sleeper) { sleeper(); });
  }
  window.addEventListener('pagehide', pageClosing);
  // A hidden page may be discarded without another word: what the game has written is stored now, and
  // work the game shows unsaved (the table at the deletion prompt) is asked for: its wait ends without a
  // key, and the game saves it as closing the page would, and waits on.
  var holdsUnsavedWork = false;
  var keepRequested = false;
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState !== 'hidden') return;
    delvaroStorage.storeIfChanged();
    if (holdsUnsavedWork && !delvaroStorage.isClosing()) {
      keepRequested = true;
      wakeKeyWaiter();
    }
  });
  function holdUnsavedWork(holds) {
    holdsUnsavedWork = holds;
    if (!holds) keepRequested = false;
  }
  function takeKeepRequest() {
    var asked = keepRequested;
    keepRequested = false;
    return asked;
  }
  // ---- what the game waits for and the board it shows (WebBackend::showPrompt, showBoard), for the touch
  // pad and the screen reader's grid. The prompts are numbered in the order of Prompt (Backend.h). Each
  // listener is called with the play state, and with which half of it changed, whenever one does.
  // Once the game has ended (quit at the run-again prompt), the prompt is 'ended': the page waits for Enter.
  var PROMPT_NAMES = ['none', 'skill-level', 'play', 'press-enter', 'review-views', 'player-name', 'deletion',
    'run-again'];
  var playState = { prompt: 'none', board: null };
  var playStateListeners = [];
  function tellPlayState(changed) {
    playStateListeners.slice().forEach(function (listener) { listener(playState, changed); });
  }
  function showPrompt(number) {
    playState.prompt = PROMPT_NAMES[number] || 'none';
    tellPlayState('prompt');
  }
  function showBoard(board) {
    playState.board = board;
    tellPlayState('board');
  }
  // For touch.js, the grid mirror and the tests: window.delvaroPlay.state is the play state (kept as one
  // object, changed in place), and delvaroPlay.listen(listener) adds a listener.
  window.delvaroPlay = {
    state: playState,
    listen: function (listener) { playStateListeners.push(listener); },
  };

  // A page kept in the browser's back-forward cache and shown again has a game that ended: it starts anew.
  window.addEventListener('pageshow', function (event) {
    if (event.persisted) location.reload();
  });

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

  // Saves a file of the game's folder to the player's disk under its own name; false when there is none.
  function downloadFile(name) {
    var bytes;
    try {
      bytes = FS.readFile(delvaroStorage.FOLDER + '/' + name);
    } catch (error) {
      return false;
    }
    var link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function () { URL.revokeObjectURL(link.href); }, 10000);
    return true;
  }

  function downloadScores() {
    if (!downloadFile(SCORE_FILE_NAME)) {
      say('No score file yet: it is written after the first game you put your name to.', 'control');
    }
  }

  // A score file from disk replaces the one in the folder, the table it replaces kept as the backup; with
  // lasting storage the game starts again to read it, without it the game reads it when it next starts.
  // While a loaded file is stored the page does not ask to keep the storage: it starts again at once, and
  // asks then.
  var loadingScores = false;
  function loadScores(file) {
    if (file.size > LARGEST_LOADED_FILE) {
      say(file.name + ' is too large to be a score file.', 'control');
      return;
    }
    loadingScores = true;
    file.arrayBuffer().then(function (buffer) {
      return delvaroStorage.replaceFile(SCORE_FILE_NAME, new Uint8Array(buffer));
    }).then(function (outcome) {
      if (outcome.busy) {
        loadingScores = false;
        say(file.name + ' was not loaded: the game was saving its table just then. Load it again.', 'control');
        return;
      }
      var kept = outcome.backedUp ? ' The table it replaced is kept as ' + BACKUP_FILE_NAME + '.' : '';
      if (!outcome.lasting) {
        loadingScores = false;
        say(file.name + ' is the score file now; the game reads it when it next starts (R at the run-again ' +
            'prompt), and it lasts only until you leave this page.' + kept, 'control');
        return;
      }
      say(file.name + ' is the score file now; the game starts again with it.' + kept, 'control');
      delvaroStorage.whenStored(function () {
        try {
          sessionStorage.setItem(NOTICE_KEY, file.name + ' is the score file now.' + kept);
        } catch (ignored) {
          // the notice is only lost
        }
        location.reload();
      });
    }, function () {
      loadingScores = false;
      say('Could not read ' + file.name + '; the score file is as it was.', 'control');
    });
  }

  var downloadButton = document.getElementById('download');
  var backupButton = document.getElementById('download-backup');
  var loadButton = document.getElementById('load');
  var fileChooser = document.getElementById('file');
  downloadButton.addEventListener('click', downloadScores);
  backupButton.addEventListener('click', function () { downloadFile(BACKUP_FILE_NAME); });
  loadButton.addEventListener('click', function () { fileChooser.click(); });
  fileChooser.addEventListener('change', function () {
    if (fileChooser.files.length > 0) loadScores(fileChooser.files[0]);
    fileChooser.value = '';
  });
  // The controls never take the focus, not even from a press that ends elsewhere, so the game's keys
  // (Enter, the space bar) cannot press them.
  Array.prototype.forEach.call(document.querySelectorAll('button.control'), function (control) {
    control.addEventListener('mousedown', function (event) { event.preventDefault(); });
    control.addEventListener('focus', function () { control.blur(); });
  });

  // The backup's control is there while the folder holds one. Once there are scores to lose, the page asks
  // the browser to keep them.
  function filesChanged() {
    backupButton.hidden = !delvaroStorage.exists(SCORE_FILE + '.bak');
    if (firstFrameShown && !loadingScores && delvaroStorage.exists(SCORE_FILE)) askToKeepStorage();
  }

  // What the first frame need not wait for: the line under the canvas, the service worker that keeps the
  // site for visits without a network, and the browser's promise to keep the storage.
  var firstFrameShown = false;
  function afterFirstFrame() {
    firstFrameShown = true;
    showFooter();
    showBarAWhile(BAR_SHOWN_AT_START);
    filesChanged();
    try {
      var notice = sessionStorage.getItem(NOTICE_KEY);
      if (notice !== null) {
        sessionStorage.removeItem(NOTICE_KEY);
        say(notice, 'control');
      }
    } catch (ignored) {
      // no notice then
    }
    if (navigator.serviceWorker && location.protocol !== 'file:') {
      progress.serviceWorker = 'registering';
      navigator.serviceWorker.register('sw.js').then(function () {
        progress.serviceWorker = 'registered';
      }, function () {
        progress.serviceWorker = 'refused';
      });
    }
  }

  // Browsers may clear a site's storage to make room, and some after days without a visit: once the folder
  // holds a score file, the page asks to be spared (once a visit), and where the browser does not promise
  // it, says what to do: once per browser, in a line the player can dismiss.
  var PERSIST_WARNED_KEY = 'delvaro-persist-warned';
  var keepAsked = false;
  function askToKeepStorage() {
    if (keepAsked || !delvaroStorage.isLasting()) return;
    keepAsked = true;
    var storage = navigator.storage;
    var warn = function () {
      try {
        if (localStorage.getItem(PERSIST_WARNED_KEY) !== null) return;
        localStorage.setItem(PERSIST_WARNED_KEY, '1');
      } catch (ignored) {
        // said at every visit then
      }
      say('This browser may clear the scores (for example after some days without a visit): Download scores ' +
          'keeps them.', 'persist');
      var line = status.querySelector('[data-topic="persist"]');
      var dismiss = document.createElement('button');
      dismiss.type = 'button';
      dismiss.className = 'control dismiss';
      dismiss.tabIndex = -1;
      dismiss.textContent = 'Dismiss';
      dismiss.addEventListener('mousedown', function (event) { event.preventDefault(); });
      dismiss.addEventListener('click', function () { say('', 'persist'); });
      line.appendChild(document.createTextNode(' '));
      line.appendChild(dismiss);
    };
    if (!storage || !storage.persist || !storage.persisted) {
      warn();
      return;
    }
    storage.persisted().then(function (kept) {
      return kept || storage.persist();
    }).then(function (kept) {
      progress.persisted = kept;
      if (!kept) warn();
    }, warn);
  }

  // The game has answered the run-again prompt with quit: its last screen stays, the file is stored.
  function gameEnded() {
    delvaroStorage.whenStored(function () {
      progress.ended = true;
      // What the game waits for now is the page's: Enter starts it again.
      playState.prompt = 'ended';
      tellPlayState('prompt');
      say('DELVARO has ended. Press Enter to play again.');
    });
  }

  // The module compiled as it downloaded (index.html), or else here; the game starts once it is ready and
  // the stored folder has been read, whichever comes last.
  Module.instantiateWasm = function (imports, receiveInstance) {
    if (location.protocol === 'file:') {
      say('DELVARO must be opened over http or https, not as a file: serve its folder with a web server ' +
          '(scripts/web.sh --serve in its source serves it on http://127.0.0.1:8080/) and open that address.',
          'page');
      return {};
    }
    var compiled = (window.delvaroStart || {}).compiled;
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
  // The folder is read while the module is still being compiled.
  delvaroStorage.start({ say: say, progress: progress, filesChanged: filesChanged });
  Module.preInit = [delvaroStorage.mountFolder];
  Module.print = function (text) { console.log(text); };
  // What the desktop game writes to standard error (a damaged score file, a refused save and why) the
  // player sees in the status line, without the program's and the step's names.
  Module.printErr = function (text) {
    console.warn(text);
    say(String(text).replace(/^delvaro: [A-Za-z]+: /, ''), 'game');
  };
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
    storeIfChanged: delvaroStorage.storeIfChanged,
    describeScoreSave: delvaroStorage.describeSave,
    beginScoreSave: delvaroStorage.beginSave,
    endScoreSave: delvaroStorage.endSave,
    isClosing: delvaroStorage.isClosing,
    nextKeyDown: nextKeyDown,
    holdUnsavedWork: holdUnsavedWork,
    asksToKeep: function () { return keepRequested; },
    takeKeepRequest: takeKeepRequest,
    sleep: sleep,
    gameEnded: gameEnded,
    layOutCanvas: layOutCanvas,
    showPrompt: showPrompt,
    showBoard: showBoard,

    say: say,
  };
})();
