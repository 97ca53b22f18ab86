/**
 * @fileoverview The names the page's scripts share with what the optimiser does not see: start.js and
 * touch.js (loaded beside delvaro.js), the page's tests, the module's runtime settings, and the shapes kept
 * in the browser's storage and sent to other tabs. The optimiser renames every property it finds nowhere
 * else, so each of these is named here once, and kept as it is. Not loaded by the page.
 * @externs
 */

// Property names only: a record type no code makes.
/** @record */
function DelvaroShared() {}

// ---- start.js: what it began while the page was parsed (the first of the page's scripts)

/** @type {!Object} */
var delvaroStart;
DelvaroShared.prototype.copyKey;
DelvaroShared.prototype.waitKey;
DelvaroShared.prototype.hasIndexedDB;
DelvaroShared.prototype.upgrade;
DelvaroShared.prototype.compiled;
DelvaroShared.prototype.database;
DelvaroShared.prototype.copy;
DelvaroShared.prototype.touched;

// ---- touch.js: the touch pad, loaded only for a page used by touch

/** @type {!Object} */
var delvaroTouch;
DelvaroShared.prototype.layOutPicture;
DelvaroShared.prototype.pictureDrawn;
DelvaroShared.prototype.keepsScreenAwake;

// ---- what the game waits for and its board, which touch.js and the tests read (delvaroPlay.state:
// {prompt, board: {rows, columns, cursorRow, cursorColumn, left, top, cellWidth, cellHeight, states,
// magnetic}}), and how they listen (delvaroPlay.listen(listener), called with the state and 'prompt' or
// 'board')

/** @type {!Object} */
var delvaroPlay;
DelvaroShared.prototype.state;
DelvaroShared.prototype.listen;
DelvaroShared.prototype.prompt;
DelvaroShared.prototype.board;
DelvaroShared.prototype.rows;
DelvaroShared.prototype.columns;
DelvaroShared.prototype.cursorRow;
DelvaroShared.prototype.cursorColumn;
DelvaroShared.prototype.left;
DelvaroShared.prototype.top;
DelvaroShared.prototype.cellWidth;
DelvaroShared.prototype.cellHeight;
DelvaroShared.prototype.states;
DelvaroShared.prototype.magnetic;

// ---- the figures the page's tests and benchmark read (delvaroProgress, delvaroReplayProgress)

/** @type {!Object} */
var delvaroProgress;
/** @type {!Object} */
var delvaroReplayProgress;
DelvaroShared.prototype.frames;
DelvaroShared.prototype.firstFrameAt;
DelvaroShared.prototype.lastFrameAt;
DelvaroShared.prototype.waiting;
DelvaroShared.prototype.bells;
DelvaroShared.prototype.ended;
DelvaroShared.prototype.storage;
DelvaroShared.prototype.syncs;
DelvaroShared.prototype.copies;
DelvaroShared.prototype.serviceWorker;
DelvaroShared.prototype.persisted;
DelvaroShared.prototype.takenFromOtherTabs;
DelvaroShared.prototype.notes;
DelvaroShared.prototype.notesStored;
DelvaroShared.prototype.savesRedone;
DelvaroShared.prototype.savesTakenOver;
DelvaroShared.prototype.notesWaiting;
DelvaroShared.prototype.locksTakenOver;
DelvaroShared.prototype.damagedRecords;
DelvaroShared.prototype.title;
DelvaroShared.prototype.mode;
DelvaroShared.prototype.line;

// ---- what the storage keeps and the tabs send one another: the folder's copy in localStorage
// ({sequence, files: {path: {time, mode, bytes}}, kept}), its records in IndexedDB ({timestamp, mode,
// contents}, and {sequence, kept}), the notes of saves ({name, tab, time, changes}), the word to other tabs
// ({sequence}), and a replay kept for the next start ({name, bytes})

DelvaroShared.prototype.sequence;
DelvaroShared.prototype.files;
DelvaroShared.prototype.time;
DelvaroShared.prototype.bytes;
DelvaroShared.prototype.timestamp;
DelvaroShared.prototype.contents;
DelvaroShared.prototype.name;
DelvaroShared.prototype.kept;
DelvaroShared.prototype.tab;
DelvaroShared.prototype.changes;

// ---- the module's settings the page gives its runtime

DelvaroShared.prototype.instantiateWasm;
DelvaroShared.prototype.preInit;
DelvaroShared.prototype.preRun;
DelvaroShared.prototype.print;
DelvaroShared.prototype.printErr;
DelvaroShared.prototype.stdout;

// ---- browser features newer than the optimiser's own list of them

/** @type {!Object} */
Navigator.prototype.locks;
DelvaroShared.prototype.request;
DelvaroShared.prototype.ifAvailable;
DelvaroShared.prototype.steal;
DelvaroShared.prototype.commit;
DelvaroShared.prototype.blocked;

// ---- the page's tests: a pause they may put into a save, between its reads and its writes

/** @type {?function(string, !Object): *} */
var delvaroTestPause;

/** @type {!Storage} */
var localStorage;
/** @type {!Storage} */
var sessionStorage;
