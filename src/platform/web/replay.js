// The page's replays, linked in front of the game's module after page.js: every visit's session is
// recorded by the game into its file system, "Download replay" saves it, and "Play replay…" plays a replay
// file back in the canvas. A replay to play is kept in this tab's sessionStorage across the reload that
// starts the game again, and put into the module's file system before the game starts (WebMain.cpp).
'use strict';

var delvaroReplay = (function () {
  // Where the game writes this visit's session, and where it looks for a replay to play (WebBackend.h).
  var SESSION_FILE = '/replays/session.replay';
  var TO_PLAY_FILE = '/replays/to-play.replay';
  var TO_PLAY_NAME = '/replays/to-play.name';
  var PENDING_KEY = 'delvaro-replay-to-play';
  // A replay is a few kilobytes; the game reads the one it plays whole into its fixed memory (16 MB), and
  // sessionStorage holds about 5 MB a site.
  var LARGEST_PLAYED_FILE = 1024 * 1024;

  // For the page's tests: whether this visit records or plays back, and what the playback last said.
  var progress = { mode: 'recording', title: '', line: '' };
  window.delvaroReplayProgress = progress;

  // The replays' line of the status line under the canvas (page.js).
  function say(text) {
    delvaroPage.say(text, 'replay');
  }

  // Files' bytes as strings of one character a byte, the form sessionStorage keeps them in (storage.js).
  var byteString = delvaroStorage.byteString;
  var bytesOf = delvaroStorage.bytesOf;

  // The replay this start was asked to play, taken out of sessionStorage so that the next start plays
  // the player's own game again.
  var pending = null;
  try {
    var stored = sessionStorage.getItem(PENDING_KEY);
    if (stored !== null) {
      sessionStorage.removeItem(PENDING_KEY);
      pending = JSON.parse(stored);
    }
  } catch (error) {
    pending = null;
  }

  function putPendingReplay() {
    FS.mkdirTree('/replays');
    if (!pending || typeof pending.bytes !== 'string' || typeof pending.name !== 'string') return;
    progress.mode = 'playing';
    FS.writeFile(TO_PLAY_FILE, bytesOf(pending.bytes));
    FS.writeFile(TO_PLAY_NAME, pending.name);
  }
  Module.preRun = [].concat(Module.preRun || [], [putPendingReplay]);

  // ---- what the game calls (WebBackend.cpp)

  function showState(title, line) {
    document.title = title;
    progress.title = title;
    progress.line = line;
    say(line);
  }

  function playbackEnded() {
    progress.mode = 'ended';
    location.reload();
  }

  // ---- the two controls

  function downloadReplay() {
    var bytes;
    try {
      bytes = FS.readFile(SESSION_FILE);
    } catch (error) {
      say('No replay yet: the game records once it has started.');
      return;
    }
    var now = new Date();
    var stamp = now.getFullYear() + '-' + String(now.getMonth() + 1).padStart(2, '0') + '-' +
                String(now.getDate()).padStart(2, '0') + '-' + String(now.getHours()).padStart(2, '0') +
                String(now.getMinutes()).padStart(2, '0');
    var link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type: 'text/plain' }));
    link.download = 'delvaro-' + stamp + '.replay';
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function () { URL.revokeObjectURL(link.href); }, 10000);
  }

  // A replay from disk is played from the start of a fresh page.
  function playReplay(file) {
    if (file.size > LARGEST_PLAYED_FILE) {
      say(file.name + ' is too large for this page to play; the desktop game plays it.');
      return;
    }
    file.arrayBuffer().then(function (buffer) {
      try {
        sessionStorage.setItem(PENDING_KEY,
                               JSON.stringify({ name: file.name, bytes: byteString(new Uint8Array(buffer)) }));
      } catch (error) {
        say('This browser cannot keep ' + file.name + ' for the page to play.');
        return;
      }
      location.reload();
    }, function () {
      say('Could not read ' + file.name + '.');
    });
  }

  var downloadButton = document.getElementById('download-replay');
  var playButton = document.getElementById('play-replay');
  var chooser = document.getElementById('replay-file');
  // As the page's other controls: they never keep the focus, so the game's keys cannot press them.
  if (downloadButton) {
    downloadButton.addEventListener('click', function () {
      downloadButton.blur();
      downloadReplay();
    });
  }
  if (playButton && chooser) {
    playButton.addEventListener('click', function () {
      playButton.blur();
      chooser.click();
    });
    chooser.addEventListener('change', function () {
      if (chooser.files.length > 0) playReplay(chooser.files[0]);
      chooser.value = '';
    });
  }

  return { showState: showState, playbackEnded: playbackEnded };
})();
