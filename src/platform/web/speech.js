// The game's words for the player's own screen reader, linked in front of the game's module after page.js.
// WebBackend.cpp hands every utterance to delvaroSpeech.say. The words of one turn of the game (all it
// says between two waits for the player) become one entry of a live region, so that a screen reader reads
// them as one announcement: into the assertive region when the turn cut off what was still being said (a
// cursor move, a key's answer), otherwise into the polite log, after what is being read. Each line of the
// turn is a paragraph of its own in the entry, so that neither the announcement nor the accessibility tree
// runs the end of one line into the start of the next. The canvas is hidden from the accessibility tree:
// everything it shows is in the words.
'use strict';

var delvaroSpeech = (function () {
  // Entries kept in each region; older ones are removed, which a screen reader does not announce.
  var KEPT_ENTRIES = 50;

  var canvas = document.getElementById('screen');
  var stage = document.getElementById('stage');
  canvas.setAttribute('aria-hidden', 'true');
  // The game's place on the page, named: an application, whose keys a screen reader in focus mode passes
  // through.
  stage.setAttribute('role', 'application');
  stage.setAttribute('aria-label', 'DELVARO');
  // The stage takes the keyboard focus when the page starts, so that a screen reader meets the application
  // and moves into focus mode by itself. Not on a touch screen, whose pad and text field (touch.js) want the
  // focus left on the body; and no focus ring over the picture, which stays as the game draws it.
  stage.tabIndex = 0;
  stage.style.outline = 'none';
  var coarse = window.matchMedia ? window.matchMedia('(pointer: coarse)') : null;
  if (!(coarse && coarse.matches) && !(window.delvaroStart && window.delvaroStart.touched)) {
    stage.focus({ preventScroll: true });
  }
  // The status line under the canvas gets a line a topic (page.js): a screen reader says the line that
  // changed, not the whole status again.
  var status = document.getElementById('status');
  if (status) {
    status.setAttribute('aria-atomic', 'false');
    status.setAttribute('aria-relevant', 'additions text');
  }

  // Off the screen but in the accessibility tree: the usual visually hidden box, set through the
  // element's style object (no inline style in the markup).
  function visuallyHidden(element) {
    var style = element.style;
    style.position = 'absolute';
    style.width = '1px';
    style.height = '1px';
    style.margin = '-1px';
    style.padding = '0';
    style.border = '0';
    style.overflow = 'hidden';
    style.clip = 'rect(0 0 0 0)';
    style.clipPath = 'inset(50%)';
    style.whiteSpace = 'nowrap';
  }

  function region(id, live) {
    var element = document.createElement('div');
    element.id = id;
    element.setAttribute('aria-live', live);
    element.setAttribute('aria-relevant', 'additions');
    element.setAttribute('aria-atomic', 'false');
    visuallyHidden(element);
    document.body.appendChild(element);
    return element;
  }
  var queued = region('speech-log', 'polite');
  queued.setAttribute('role', 'log');
  var interrupting = region('speech-now', 'assertive');

  // This turn's lines, and whether one of them cut off what was being said.
  var turn = [];
  var turnInterrupts = false;
  var flushScheduled = false;
  var written = 0;
  // Everything said, in order, for the page's own tests.
  var history = [];

  function flush() {
    flushScheduled = false;
    if (turn.length === 0) return;
    var target = turnInterrupts ? interrupting : queued;
    var entry = document.createElement('div');
    turn.forEach(function (words) {
      var line = document.createElement('p');
      line.textContent = words;
      entry.appendChild(line);
    });
    // The entries' order across the two regions, for the page's own tests.
    entry.dataset.order = String(written++);
    target.appendChild(entry);
    while (target.childNodes.length > KEPT_ENTRIES) target.removeChild(target.firstChild);
    turn = [];
    turnInterrupts = false;
  }

  function say(words, interrupts) {
    history.push({ words: words, interrupts: interrupts });
    // Words that interrupt cut off the turn's earlier ones too: they would never have been heard.
    if (interrupts) {
      turn = [];
      turnInterrupts = true;
    }
    turn.push(words);
    // The game runs without a break until it waits; the turn is written once it does.
    if (!flushScheduled) {
      flushScheduled = true;
      setTimeout(flush, 0);
    }
  }

  return { say: say, history: history, visuallyHidden: visuallyHidden };
})();
