// DELVARO by touch: on a touch screen the page shows a pad of the game's keys beside or below the picture,
// with the keys the screen asks for (the cursor and command keys in play, 1, 2 and 3 at the skill prompt,
// R and Q at the run-again prompt, Enter and X in the review); a tap on a cell of the board moves the cursor
// there; the device's own keyboard comes up for the prompts that take a typed line; the picture is fitted
// to the room the pad leaves, and the screen is kept awake while the player plays. A page used with a mouse
// and a keyboard never sees any of it.
//
// Every key, from the pad or typed on the device's keyboard, reaches the game as a key-down through the
// page's key listener (page.js), which hands it to the game's keyboard: the same path, the same PC form
// and the same code-page-437 rule for typed characters as a physical key. page.js asks layOutPicture how to
// size the picture and tells pictureDrawn when a frame is on the canvas. What the game waits for and where
// its board and cursor are, the pad learns from the game (window.delvaroPlay, page.js), never from pixels.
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

  // The Q key sends q only when tapped again within this time: one stray tap never abandons a game.
  var QUIT_CONFIRM_TIME = 3000;

  // The keys a keyboard would send, as the page's key listener takes them (the letters in lower case; ? is
  // Shift with the key of / and ?, as on the PC).
  var KEYS = {
    up: { key: 'ArrowUp', code: 'ArrowUp' },
    down: { key: 'ArrowDown', code: 'ArrowDown' },
    left: { key: 'ArrowLeft', code: 'ArrowLeft' },
    right: { key: 'ArrowRight', code: 'ArrowRight' },
    enter: { key: 'Enter', code: 'Enter' },
    escape: { key: 'Escape', code: 'Escape' },
  };
  function letter(character, code, shift) { return { key: character, code: code, shift: !!shift }; }

  // The prompts (delvaroPlay.state.prompt) that take a typed line, and those at which the device's keyboard
  // comes up at once, since a name can only be typed.
  var TYPED_LINE = { 'skill-level': true, 'player-name': true, 'deletion': true, 'run-again': true };
  var TYPED_AT_ONCE = { 'player-name': true, 'deletion': true };

  // The pad's keys: each sends the game exactly the keys it names, as a keyboard's key-downs would, and is
  // shown at the prompts it lists ('ended': the game has ended, and Enter starts it again). The play keys
  // keep their places; the keys of the other prompts stand in the cursor keys' place, across its three
  // columns, in the rows given. A line answered by a key (1, 2, 3, R, Q) is first cleared with Esc, as a
  // player would, so the answer is that key alone.
  var PLAY = ['play'];
  var PAD_KEYS = [
    { name: 'Up', label: '\u25B2', keys: [KEYS.up], place: 'up', repeats: true, at: PLAY },
    { name: 'Left', label: '\u25C0', keys: [KEYS.left], place: 'left', repeats: true, at: PLAY },
    { name: 'Enter', keys: [KEYS.enter], place: 'enter', at: PLAY },
    { name: 'Right', label: '\u25B6', keys: [KEYS.right], place: 'right', repeats: true, at: PLAY },
    { name: 'Down', label: '\u25BC', keys: [KEYS.down], place: 'down', repeats: true, at: PLAY },
    { name: 'X', keys: [letter('x', 'KeyX')], place: 'command', area: 'x', at: ['play', 'review-views'] },
    { name: '?', keys: [letter('?', 'Slash', true)], place: 'command', area: 'query', at: PLAY },
    { name: 'M', keys: [letter('m', 'KeyM')], place: 'command', area: 'm', at: PLAY },
    { name: 'F', keys: [letter('f', 'KeyF')], place: 'command', area: 'f', at: PLAY },
    { name: 'H', keys: [letter('h', 'KeyH')], place: 'command', area: 'h', at: PLAY },
    // Apart from the others, in the corner of the switches, and only on a second tap.
    { name: 'Q', keys: [letter('q', 'KeyQ')], place: 'command', area: 'quit', confirm: true, at: PLAY },
    { name: '1 Beginner', keys: [KEYS.escape, letter('1', 'Digit1'), KEYS.enter], place: 'prompt',
      at: ['skill-level'], rows: { 'skill-level': '1' } },
    { name: '2 Novice', keys: [KEYS.escape, letter('2', 'Digit2'), KEYS.enter], place: 'prompt',
      at: ['skill-level'], rows: { 'skill-level': '2' } },
    { name: '3 Expert', keys: [KEYS.escape, letter('3', 'Digit3'), KEYS.enter], place: 'prompt',
      at: ['skill-level'], rows: { 'skill-level': '3' } },
    { name: 'Enter', keys: [KEYS.enter], place: 'prompt',
      at: ['press-enter', 'review-views', 'player-name', 'deletion', 'ended'],
      rows: { 'press-enter': '1 / 4', 'review-views': '1 / 4', 'player-name': '1 / 4', 'deletion': '1 / 4',
        'ended': '1 / 4' } },
    { name: 'R Run again', keys: [KEYS.escape, letter('r', 'KeyR'), KEYS.enter], place: 'prompt',
      at: ['run-again'], rows: { 'run-again': '1 / 3' } },
    { name: 'Q Quit', keys: [KEYS.escape, letter('q', 'KeyQ'), KEYS.enter], place: 'prompt',
      at: ['run-again'], rows: { 'run-again': '3' } },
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

  // A pad key's keys, one after another. A key of the pad also ends a move to a tapped cell.
  function sendPadKeys(keys, repeat) {
    target = null;
    keys.forEach(function (padKey) { sendKey(padKey.key, padKey.code, padKey.shift, repeat); });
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

  // Brings up the device's keyboard, or puts it away when it is up. Must run inside the tap's handler (or
  // while the tap's activation lasts): browsers show the keyboard only for a focus the player asked for.
  function toggleTyping() {
    if (document.activeElement === field) {
      field.blur();
    } else {
      startTyping();
    }
  }

  function startTyping() {
    if (document.activeElement === field) return;
    field.focus({ preventScroll: true });
    resetField();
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
    // The click after a touch is no second press, also when it lands on another key: the keys change
    // with the prompt, and the key under the finger when it lifts may be the next prompt's.
    button.addEventListener('click', function (event) {
      var fromPointer = pressedByPointer || event.detail > 0;
      pressedByPointer = false;
      if (when !== ON_CLICK && fromPointer) return;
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
    pad.keys = [];
    PAD_KEYS.forEach(function (padKey) {
      var className = 'delvaro-key delvaro-key-' + padKey.place + (padKey.area ? ' delvaro-key-' + padKey.area : '');
      var button = makeButton(padKey.label || padKey.name, padKey.name, className);
      if (padKey.confirm) {
        actOnPress(button, function () { confirmQuit(button, padKey.keys); }, ON_TOUCH);
      } else {
        actOnPress(button, function (repeat) {
          disarmQuit();
          sendPadKeys(padKey.keys, repeat);
        }, padKey.repeats ? ON_TOUCH_REPEATING : ON_TOUCH);
      }
      pad.keys.push({ spec: padKey, button: button });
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
    makeMenu();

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
    stage.addEventListener('click', function (event) {
      var showingPad = touchShowsPad;
      touchShowsPad = false;
      if (shown && tappedByFinger && !showingPad) pictureTapped(event.clientX, event.clientY);
    });
    [stage, pad.arrows, pad.commands].forEach(function (element) {
      element.addEventListener('contextmenu', function (event) {
        if (shown) event.preventDefault();
      });
      // Safari's own pinch gesture.
      element.addEventListener('gesturestart', function (event) { event.preventDefault(); });
    });
  }

  // ---- the controls under the picture, behind one button
  //
  // On a touch screen the footer is one row of fixed height: the status line, and a Menu button that opens
  // the score file's and the replays' controls as keys of touch size above it. A slip of a thumb off the
  // pad opens at most the menu, never a file picker, and a new status line never moves the pad.
  function makeMenu() {
    var footer = document.querySelector('footer');
    var panel = document.createElement('div');
    panel.className = 'delvaro-menu';
    panel.id = 'delvaro-menu';
    panel.setAttribute('role', 'group');
    panel.setAttribute('aria-label', 'Scores and replays');
    ['controls', 'replay-controls'].forEach(function (id) {
      var controls = document.getElementById(id);
      if (controls) panel.appendChild(controls);
    });
    var menu = makeButton('Menu', 'Menu', 'delvaro-menu-button');
    menu.setAttribute('aria-expanded', 'false');
    menu.setAttribute('aria-controls', panel.id);
    var setOpen = function (open) {
      root.classList.toggle('delvaro-menu-open', open);
      menu.setAttribute('aria-expanded', open ? 'true' : 'false');
    };
    menu.addEventListener('pointerdown', function (event) { event.preventDefault(); });
    menu.addEventListener('click', function () { setOpen(!root.classList.contains('delvaro-menu-open')); });
    // A control used, or a touch anywhere else, closes the menu.
    panel.addEventListener('click', function (event) {
      if (event.target.closest('button')) setOpen(false);
    });
    window.addEventListener('pointerdown', function (event) {
      if (!panel.contains(event.target) && event.target !== menu) setOpen(false);
    }, true);
    footer.appendChild(panel);
    footer.appendChild(menu);
  }

  // ---- Q, which asks for a second tap

  var quitButton = null;
  var quitTimer = 0;

  function confirmQuit(button, keys) {
    if (quitButton === button) {
      disarmQuit();
      sendPadKeys(keys, false);
      return;
    }
    disarmQuit();
    quitButton = button;
    button.classList.add('delvaro-confirming');
    button.textContent = 'Quit?';
    button.setAttribute('aria-label', 'Q: tap again to abandon the game');
    quitTimer = setTimeout(disarmQuit, QUIT_CONFIRM_TIME);
  }

  // Any other key, a new prompt or the time running out puts Q back as it was.
  function disarmQuit() {
    clearTimeout(quitTimer);
    quitTimer = 0;
    if (!quitButton) return;
    quitButton.classList.remove('delvaro-confirming');
    quitButton.textContent = 'Q';
    quitButton.removeAttribute('aria-label');
    quitButton = null;
  }

  // ---- the pad follows what the game waits for

  // The prompt the pad shows keys for: between two prompts (while the game works, 'none') it keeps the
  // last one's, so the keys do not flicker. Until the game first says, the play keys.
  var padPrompt = 'play';

  function playState() {
    return window.delvaroPlay ? window.delvaroPlay.state : null;
  }

  function currentPrompt() {
    if (window.delvaroProgress && window.delvaroProgress.ended) return 'ended';
    var state = playState();
    return state ? state.prompt : 'none';
  }

  function showPadFor(prompt) {
    if (prompt === 'none' || prompt === padPrompt) return;
    padPrompt = prompt;
    disarmQuit();
    if (!pad) return;
    root.setAttribute('data-delvaro-prompt', prompt);
    pad.keys.forEach(function (entry) {
      var at = entry.spec.at.indexOf(prompt) >= 0;
      entry.button.hidden = !at;
      if (at && entry.spec.rows) {
        entry.button.style.gridRow = entry.spec.rows[prompt];
        entry.button.style.gridColumn = '1 / -1';
      }
    });
  }

  function promptChanged(prompt) {
    showPadFor(prompt);
    if (!shown || prompt === 'none') return;
    // A name is typed at once: the device's keyboard comes up (the tap that led here is still the
    // player's). Where the game takes no typed line, the keyboard goes away and the pad shows again.
    if (TYPED_AT_ONCE[prompt]) {
      startTyping();
    } else if (!TYPED_LINE[prompt] && document.activeElement === field) {
      field.blur();
    }
    if (prompt === 'play') stepTowardTarget();
    else target = null;
  }

  function connectToGame() {
    if (!window.delvaroPlay) return;
    // In play the game shows the board before each key it waits for, and says the prompt only when it
    // changes: a move to a tapped cell goes on at each board.
    window.delvaroPlay.listen(function (state, changed) {
      if (changed === 'prompt') promptChanged(currentPrompt());
      else if (currentPrompt() === 'play') stepTowardTarget();
    });
    showPadFor(currentPrompt());
  }

  // ---- a tap on the picture

  // The cell under a point of the page, from the board the game last showed (its cells' rectangle on the
  // 640 x 480 screen) and the box the picture is shown in; null off the board or out of play.
  function cellAt(clientX, clientY) {
    var state = playState();
    var board = state && state.board;
    if (!board || !(board.cellWidth > 0) || !(board.cellHeight > 0)) return null;
    var shownPicture = fittedMode ? fitted : canvas;
    var box = shownPicture.getBoundingClientRect();
    if (!(box.width > 0) || !(box.height > 0)) return null;
    var x = (clientX - box.left) * SCREEN_WIDTH / box.width;
    var y = (clientY - box.top) * SCREEN_HEIGHT / box.height;
    var column = Math.floor((x - board.left) / board.cellWidth) + 1;
    var row = Math.floor((y - board.top) / board.cellHeight) + 1;
    if (row < 1 || row > board.rows || column < 1 || column > board.columns) return null;
    return { row: row, column: column };
  }

  // In play, a tap on a cell moves the cursor there and does nothing more; off the board it does nothing.
  // At a prompt that takes a typed line it brings up the device's keyboard.
  function pictureTapped(clientX, clientY) {
    var prompt = currentPrompt();
    if (prompt === 'play') {
      var cell = cellAt(clientX, clientY);
      if (cell) moveCursorTo(cell);
      return;
    }
    if (TYPED_LINE[prompt]) startTyping();
  }

  // The cell the cursor is on its way to. The arrow keys go one at a time, each when the game waits for
  // the next key of play (and has shown the board moved by the last), as a player pressing them would:
  // a burst of them would overflow the game's key buffer on a large board.
  var target = null;
  var stepTimer = 0;

  function moveCursorTo(cell) {
    disarmQuit();
    var state = playState();
    var board = state.board;
    target = { row: cell.row, column: cell.column, steps: board.rows + board.columns };
    stepTowardTarget();
  }

  function stepTowardTarget() {
    if (!target || stepTimer) return;
    // After the game's call that said it waits: the key then finds the game waiting for it.
    stepTimer = setTimeout(function () {
      stepTimer = 0;
      var state = playState();
      var board = state && state.board;
      if (!target || !board || currentPrompt() !== 'play' || !state.board) return;
      var key = null;
      if (board.cursorRow > target.row) key = KEYS.up;
      else if (board.cursorRow < target.row) key = KEYS.down;
      else if (board.cursorColumn > target.column) key = KEYS.left;
      else if (board.cursorColumn < target.column) key = KEYS.right;
      if (!key || target.steps-- <= 0) {
        target = null;
        return;
      }
      sendKey(key.key, key.code);
    }, 0);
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
        var prompt = padPrompt;
        padPrompt = '';
        showPadFor(prompt);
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

  // The page's own script (delvaro.js, deferred) has run by the time the document is parsed.
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', connectToGame);
  else connectToGame();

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
