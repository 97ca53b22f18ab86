// DELVARO by touch: on a touch screen the page shows a pad of the game's keys beside or below the picture,
// brings up the device's own keyboard for the prompts when the picture is tapped, fits the picture to the
// room the pad leaves, and keeps the screen awake while the player plays. A page used with a mouse and a
// keyboard never sees any of it.
//
// Every key, from the pad or typed on the device's keyboard, reaches the game as a key-down through the
// page's key listener (page.js), which hands it to the game's keyboard: the same path, the same PC form
// and the same code-page-437 rule for typed characters as a physical key. page.js asks layOutPicture how to
// size the picture and tells pictureDrawn when a frame is on the canvas.
'use strict';

var delvaroTouch = (function () {
  var SCREEN_WIDTH = 640;
  var SCREEN_HEIGHT = 480;
  // The whole-number scale is kept while it fills this share of the room; a smaller picture is fitted.
  var WHOLE_SCALE_SHARE = 0.9;
  // A held arrow repeats as the PC's keys do by default: after half a second, about eleven times a second.
  var REPEAT_DELAY = 500;
  var REPEAT_INTERVAL = 91;
  // The screen is kept awake until the player has not touched the game for this long.
  var WAKE_IDLE = 5 * 60 * 1000;
  // What the text field holds between inputs: one character, so that a phone keyboard's Backspace always
  // has something to delete (on an empty field many send nothing at all).
  var FIELD_FILLER = ' ';

  // The pad's keys: each sends the game exactly the key it names, as a keyboard's key-down would (the
  // letters in lower case; ? is Shift with the key of / and ?, as on the PC).
  var PAD_KEYS = [
    { name: 'Up', label: '\u25B2', key: 'ArrowUp', code: 'ArrowUp', place: 'up', repeats: true },
    { name: 'Left', label: '\u25C0', key: 'ArrowLeft', code: 'ArrowLeft', place: 'left', repeats: true },
    { name: 'Enter', label: 'Enter', key: 'Enter', code: 'Enter', place: 'enter' },
    { name: 'Right', label: '\u25B6', key: 'ArrowRight', code: 'ArrowRight', place: 'right', repeats: true },
    { name: 'Down', label: '\u25BC', key: 'ArrowDown', code: 'ArrowDown', place: 'down', repeats: true },
    { name: 'X', key: 'x', code: 'KeyX', place: 'command' },
    { name: '?', key: '?', code: 'Slash', shift: true, place: 'command' },
    { name: 'M', key: 'm', code: 'KeyM', place: 'command' },
    { name: 'F', key: 'f', code: 'KeyF', place: 'command' },
    { name: 'H', key: 'h', code: 'KeyH', place: 'command' },
    { name: 'Q', key: 'q', code: 'KeyQ', place: 'command' },
  ];

  var root = document.documentElement;
  var stage = document.getElementById('stage');
  var canvas = document.getElementById('screen');
  // Shown, the pad is on the page and the page laid out for touch; its style sheet comes with the first use.
  var shown = false;
  var styleLoaded = false;
  var styleRequested = false;
  var pad = null;
  var field = null;
  var fitted = null;
  var fittedContext = null;
  var fittedMode = false;

  // ---- keys to the game

  // One key-down and its key-up, as a keyboard gives them, to the page's key listener.
  function sendKey(key, code, shift, repeat) {
    var init = { key: key, code: code, shiftKey: !!shift, repeat: !!repeat, bubbles: true, cancelable: true };
    document.dispatchEvent(new KeyboardEvent('keydown', init));
    document.dispatchEvent(new KeyboardEvent('keyup', init));
    noteActivity();
    // Enter ends the line being typed, and the device's keyboard goes away so the pad shows again.
    if (key === 'Enter' && field && document.activeElement === field) field.blur();
  }

  // Typed characters, one key-down each: a key with no place on the PC's keyboard, whose text the game's
  // keyboard turns into the code-page-437 character or refuses with the bell. A line break is Enter.
  function typeCharacters(characters) {
    characters.forEach(function (character) {
      if (character === '\n' || character === '\r') {
        sendKey('Enter', 'Enter');
      } else {
        sendKey(character, '');
      }
    });
  }

  // ---- the text field for the device's keyboard
  //
  // Phone keyboards send no usable key-downs (key code 229, key "Unidentified"); what they type shows as
  // changes of the field's text, also while a word is being composed or corrected. The game is given each
  // change as it comes: characters taken back as Backspace, new ones typed. Between changes the field holds
  // its filler again.
  var fieldText = FIELD_FILLER;
  var composing = false;

  function makeField() {
    field = document.createElement('textarea');
    field.className = 'delvaro-text-field';
    field.setAttribute('aria-label', 'Text for the game');
    field.setAttribute('autocomplete', 'off');
    field.setAttribute('autocorrect', 'off');
    field.setAttribute('autocapitalize', 'off');
    field.setAttribute('spellcheck', 'false');
    field.setAttribute('enterkeyhint', 'enter');
    field.setAttribute('rows', '1');
    field.tabIndex = -1;
    resetField();
    field.addEventListener('input', followField);
    field.addEventListener('compositionstart', function () { composing = true; });
    field.addEventListener('compositionend', function () {
      composing = false;
      followField();
    });
    // A keyboard's own Enter (a tablet's, or a phone keyboard that sends it as a key) is the page's key
    // listener's; the device's keyboard goes away after it as after a typed line break.
    field.addEventListener('keydown', function (event) {
      if (event.key === 'Enter' && !event.isComposing && event.keyCode !== 229) {
        setTimeout(function () { field.blur(); }, 0);
      }
    });
    field.addEventListener('blur', function () {
      composing = false;
      resetField();
    });
    document.body.appendChild(field);
  }

  function resetField() {
    field.value = FIELD_FILLER;
    fieldText = FIELD_FILLER;
    field.setSelectionRange(FIELD_FILLER.length, FIELD_FILLER.length);
  }

  function followField() {
    var now = Array.from(field.value.normalize('NFC'));
    var before = Array.from(fieldText);
    var kept = 0;
    while (kept < now.length && kept < before.length && now[kept] === before[kept]) kept++;
    for (var index = kept; index < before.length; index++) sendKey('Backspace', 'Backspace');
    fieldText = now.join('');
    typeCharacters(now.slice(kept));
    // A word still being composed stays in the field, where the keyboard goes on changing it.
    if (!composing && document.activeElement === field) resetField();
  }

  // Brings up the device's keyboard, or puts it away when it is up. Must run inside the tap's handler:
  // browsers show the keyboard only for a focus the player asked for.
  function toggleTyping() {
    if (document.activeElement === field) {
      field.blur();
    } else {
      field.focus({ preventScroll: true });
      resetField();
    }
  }

  // ---- the pad

  function makeButton(label, name, className) {
    var button = document.createElement('button');
    button.type = 'button';
    button.className = className;
    button.textContent = label;
    if (name !== label) button.setAttribute('aria-label', name);
    // Keyboards never press the pad's keys: their keys go to the game.
    button.tabIndex = -1;
    return button;
  }

  // A pad key acts when it is touched, not when the finger lifts; a held arrow repeats. The keyboard and
  // fullscreen switches act on the click instead, the moment browsers allow a page to take the focus or
  // the screen. A press that does not come from a pointer (a screen reader's activation) acts on the
  // click too.
  var ON_TOUCH = 'touch', ON_TOUCH_REPEATING = 'repeating', ON_CLICK = 'click';
  function actOnPress(button, action, when) {
    var repeatTimer = 0;
    var pressedByPointer = false;
    function stop() {
      clearTimeout(repeatTimer);
      repeatTimer = 0;
      button.classList.remove('delvaro-pressed');
    }
    button.addEventListener('pointerdown', function (event) {
      if (event.button !== 0) return;
      // No focus moves to the key and no mouse events follow: the text field keeps the focus it has.
      event.preventDefault();
      stop();
      button.classList.add('delvaro-pressed');
      if (when === ON_CLICK) return;
      pressedByPointer = true;
      action(false);
      if (when === ON_TOUCH_REPEATING) {
        var repeat = function () {
          action(true);
          repeatTimer = setTimeout(repeat, REPEAT_INTERVAL);
        };
        repeatTimer = setTimeout(repeat, REPEAT_DELAY);
      }
    });
    button.addEventListener('pointerup', stop);
    button.addEventListener('pointercancel', stop);
    button.addEventListener('lostpointercapture', stop);
    button.addEventListener('click', function () {
      if (pressedByPointer) {
        pressedByPointer = false;
        return;
      }
      action(false);
    });
  }

  function fullscreenAvailable() {
    return !!(document.fullscreenEnabled || document.webkitFullscreenEnabled);
  }

  // The whole page, pad included, fills the screen.
  function toggleFullscreen() {
    var current = document.fullscreenElement || document.webkitFullscreenElement;
    if (current) {
      (document.exitFullscreen || document.webkitExitFullscreen).call(document);
      return;
    }
    var request = root.requestFullscreen || root.webkitRequestFullscreen;
    var result = request.call(root, { navigationUI: 'hide' });
    if (result && result.catch) result.catch(function () {});
  }

  function makePad() {
    pad = { arrows: document.createElement('div'), commands: document.createElement('div') };
    pad.arrows.className = 'delvaro-pad delvaro-pad-arrows';
    pad.commands.className = 'delvaro-pad delvaro-pad-commands';
    pad.arrows.setAttribute('role', 'group');
    pad.arrows.setAttribute('aria-label', 'Cursor keys');
    pad.commands.setAttribute('role', 'group');
    pad.commands.setAttribute('aria-label', 'Command keys');
    PAD_KEYS.forEach(function (padKey) {
      var button = makeButton(padKey.label || padKey.name, padKey.name, 'delvaro-key delvaro-key-' + padKey.place);
      actOnPress(button, function (repeat) {
        sendKey(padKey.key, padKey.code, padKey.shift, repeat);
      }, padKey.repeats ? ON_TOUCH_REPEATING : ON_TOUCH);
      (padKey.place === 'command' ? pad.commands : pad.arrows).appendChild(button);
    });
    var keyboard = makeButton('Keyboard', 'Keyboard', 'delvaro-key delvaro-key-keyboard');
    keyboard.title = 'Type at the prompts with the device\'s keyboard (or tap the picture)';
    actOnPress(keyboard, toggleTyping, ON_CLICK);
    pad.commands.appendChild(keyboard);
    // Only where the page can have the whole screen: iPhones, for one, cannot.
    if (fullscreenAvailable()) {
      var fullscreen = makeButton('Full screen', 'Full screen', 'delvaro-key delvaro-key-fullscreen');
      pad.commands.classList.add('delvaro-with-fullscreen');
      actOnPress(fullscreen, toggleFullscreen, ON_CLICK);
      pad.commands.appendChild(fullscreen);
    }
    stage.parentNode.insertBefore(pad.arrows, stage.nextSibling);
    stage.parentNode.insertBefore(pad.commands, pad.arrows.nextSibling);

    fitted = document.createElement('canvas');
    fitted.className = 'delvaro-fitted-picture';
    fitted.setAttribute('aria-hidden', 'true');
    fittedContext = fitted.getContext('2d', { alpha: false });
    canvas.parentNode.insertBefore(fitted, canvas.nextSibling);

    // A tap on the picture brings up the device's keyboard for the prompts; the picture itself neither
    // zooms nor scrolls, nor opens a menu when held.
    // A mouse's click on the picture (a laptop with a touch screen) is no tap.
    var tappedByFinger = false;
    stage.addEventListener('pointerdown', function (event) {
      tappedByFinger = event.pointerType !== 'mouse';
      if (shown && tappedByFinger) event.preventDefault();
    });
    stage.addEventListener('click', function () {
      var showingPad = touchShowsPad;
      touchShowsPad = false;
      if (shown && tappedByFinger && !showingPad) toggleTyping();
    });
    [stage, pad.arrows, pad.commands].forEach(function (element) {
      element.addEventListener('contextmenu', function (event) {
        if (shown) event.preventDefault();
      });
      // Safari's own pinch gesture.
      element.addEventListener('gesturestart', function (event) { event.preventDefault(); });
    });
  }

  // ---- showing and hiding the pad

  // The style sheet is fetched only when touch is used, so a desktop page loads nothing more.
  function requestStyle(then) {
    if (styleLoaded) {
      then();
      return;
    }
    if (styleRequested) return;
    styleRequested = true;
    var link = document.createElement('link');
    link.rel = 'stylesheet';
    link.href = 'touch.css';
    link.addEventListener('load', function () {
      styleLoaded = true;
      then();
    });
    document.head.appendChild(link);
  }

  function show() {
    if (shown) return;
    requestStyle(function () {
      if (shown) return;
      if (!pad) {
        makeField();
        makePad();
      }
      shown = true;
      root.classList.add('delvaro-touch');
      layOutAgain();
    });
  }

  // A keyboard attached to a tablet: the page is the desktop's until the screen is touched again.
  function hide() {
    if (!shown) return;
    shown = false;
    if (document.activeElement === field) field.blur();
    root.classList.remove('delvaro-touch', 'delvaro-fitted');
    fittedMode = false;
    layOutAgain();
  }

  // page.js lays the picture out again on every resize of the window.
  function layOutAgain() {
    window.dispatchEvent(new Event('resize'));
  }

  var coarse = window.matchMedia ? window.matchMedia('(pointer: coarse)') : null;
  // start.js fetched this script for a coarse pointer, or for the first touch, which it noted.
  if ((coarse && coarse.matches) || (window.delvaroStart && window.delvaroStart.touched)) show();
  if (coarse && coarse.addEventListener) {
    coarse.addEventListener('change', function () {
      if (coarse.matches) show();
    });
  }
  // Whether the touch under way is the one that brings the pad back: that tap is not also one on the
  // picture.
  var touchShowsPad = false;
  window.addEventListener('pointerdown', function (event) {
    if (event.pointerType !== 'touch') return;
    touchShowsPad = !shown;
    show();
  }, true);
  // Browsers without pointer events.
  if (!window.PointerEvent) window.addEventListener('touchstart', show, { capture: true, passive: true });
  // A key pressed on a keyboard, not typed into the text field by the device's keyboard.
  window.addEventListener('keydown', function (event) {
    if (!event.isTrusted || event.target === field || event.isComposing || event.keyCode === 229) return;
    if (event.key === 'Unidentified' || event.key === 'Process') return;
    hide();
  }, true);

  // ---- the picture's size

  // Called by page.js whenever the picture is laid out, with the room the stage leaves. Returns false on a
  // page without the pad, which keeps the whole-number scale. On a touch screen the whole-number scale is
  // kept when it fills most of the room; otherwise the picture fills the room, drawn at the next whole
  // scale up with square pixels and shown smoothly scaled down, so its edges stay sharp.
  function layOutPicture(screenCanvas, room, ratio) {
    if (!shown) return false;
    var roomWidth = Math.floor(room.clientWidth * ratio);
    var roomHeight = Math.floor(room.clientHeight * ratio);
    var fit = Math.min(roomWidth / SCREEN_WIDTH, roomHeight / SCREEN_HEIGHT);
    if (!(fit > 0)) return true;
    var whole = Math.floor(fit);
    if (whole >= 1 && whole >= fit * WHOLE_SCALE_SHARE) {
      fittedMode = false;
      root.classList.remove('delvaro-fitted');
      screenCanvas.style.width = (SCREEN_WIDTH * whole / ratio) + 'px';
      screenCanvas.style.height = (SCREEN_HEIGHT * whole / ratio) + 'px';
      return true;
    }
    // Whole device pixels, in the picture's 4 : 3.
    var width = Math.min(roomWidth, Math.floor(roomHeight * SCREEN_WIDTH / SCREEN_HEIGHT));
    width -= width % 4;
    var height = width * SCREEN_HEIGHT / SCREEN_WIDTH;
    var drawn = Math.max(1, Math.ceil(width / SCREEN_WIDTH));
    if (fitted.width !== SCREEN_WIDTH * drawn) {
      fitted.width = SCREEN_WIDTH * drawn;
      fitted.height = SCREEN_HEIGHT * drawn;
    }
    fitted.style.width = (width / ratio) + 'px';
    fitted.style.height = (height / ratio) + 'px';
    fittedMode = true;
    root.classList.add('delvaro-fitted');
    pictureDrawn(screenCanvas);
    return true;
  }

  // The game's frame, now on its canvas, copied to the fitted picture with square pixels.
  function pictureDrawn(screenCanvas) {
    if (!fittedMode) return;
    fittedContext.imageSmoothingEnabled = false;
    fittedContext.drawImage(screenCanvas, 0, 0, fitted.width, fitted.height);
  }

  // ---- the screen kept awake while the player plays

  var wakeLock = null;
  var wakeRequested = false;
  var wakeTimer = 0;
  var lastActivity = 0;

  function gameHasEnded() {
    return !!(window.delvaroProgress && window.delvaroProgress.ended);
  }

  function releaseWakeLock() {
    clearTimeout(wakeTimer);
    wakeTimer = 0;
    if (wakeLock) {
      wakeLock.release().catch(function () {});
      wakeLock = null;
    }
  }

  // Looked at a second after each key, since quitting at the run-again prompt ends the game a moment after
  // its last key, and then when the player would have been idle too long.
  function checkWakeLock() {
    wakeTimer = 0;
    var idle = Date.now() - lastActivity;
    if (gameHasEnded() || idle >= WAKE_IDLE) {
      releaseWakeLock();
    } else {
      wakeTimer = setTimeout(checkWakeLock, WAKE_IDLE - idle);
    }
  }

  // A key from the pad or the device's keyboard. The browser lets the lock go by itself while the page is
  // hidden; the next key takes it again.
  function noteActivity() {
    lastActivity = Date.now();
    if (!shown || !navigator.wakeLock || document.visibilityState !== 'visible' || gameHasEnded()) return;
    clearTimeout(wakeTimer);
    wakeTimer = setTimeout(checkWakeLock, 1000);
    if (wakeLock || wakeRequested) return;
    wakeRequested = true;
    navigator.wakeLock.request('screen').then(function (lock) {
      wakeRequested = false;
      wakeLock = lock;
      lock.addEventListener('release', function () {
        if (wakeLock === lock) wakeLock = null;
      });
    }, function () {
      wakeRequested = false;
    });
  }

  return {
    layOutPicture: layOutPicture,
    pictureDrawn: pictureDrawn,
    // For the page's tests: whether the page holds the screen awake now.
    keepsScreenAwake: function () { return wakeLock !== null; },
  };
})();
