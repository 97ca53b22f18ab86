// The first of the page's scripts, run while the page is parsed: it begins what takes longer than the rest
// of the start, before the module's script has arrived. The WebAssembly is compiled while it downloads, the
// database that keeps the game's folder is opened, and the page's copy of that folder is read from
// localStorage (storage.js says why). page.js and storage.js take them over.
'use strict';

document.documentElement.className = 'starting';
var delvaroStart = {
  copyKey: 'delvaro-folder:/delvaro',
  waitKey: 'delvaro-wait-for-store:/delvaro',
  // Some private modes and embedded browsers have no IndexedDB at all.
  hasIndexedDB: (function () {
    try {
      return typeof indexedDB === 'object' && indexedDB !== null && typeof indexedDB.open === 'function';
    } catch (error) {
      return false;
    }
  })(),
  // The database's one store, one record a path, with an index of the records' times.
  upgrade: function (request) {
    var store = request.result.objectStoreNames.contains('FILE_DATA')
      ? request.transaction.objectStore('FILE_DATA') : request.result.createObjectStore('FILE_DATA');
    if (!store.indexNames.contains('timestamp')) store.createIndex('timestamp', 'timestamp', { unique: false });
  },
  compiled: (function () {
    // Pages opened from a file load no WebAssembly: page.js says how to open the game instead.
    if (location.protocol === 'file:') return null;
    try {
      var compiling = WebAssembly.compileStreaming(fetch('delvaro.wasm', { credentials: 'same-origin' }));
      // A failure here is page.js's to handle, which compiles the module itself then.
      compiling.catch(function () {});
      return compiling;
    } catch (error) {
      return null;
    }
  })(),
  database: null,
  blocked: false,
};
if (delvaroStart.hasIndexedDB) {
  delvaroStart.database = (function () {
    try {
      var request = indexedDB.open('/delvaro', 21);
      request.onupgradeneeded = function () { delvaroStart.upgrade(request); };
      // A tab of an earlier version keeps the database open at its version: storage.js tells the player.
      request.onblocked = function () { delvaroStart.blocked = true; };
      return request;
    } catch (error) {
      return null;
    }
  })();
}
// The copy as text, '{}' for an empty folder; null when this start must wait for IndexedDB: no
// localStorage, one that takes no writes (and so could not be put right), or the last start said so.
delvaroStart.copy = (function () {
  if (!delvaroStart.hasIndexedDB) return null;
  try {
    if (sessionStorage.getItem(delvaroStart.waitKey) !== null) {
      sessionStorage.removeItem(delvaroStart.waitKey);
      return null;
    }
    var text = localStorage.getItem(delvaroStart.copyKey);
    if (text === null) {
      text = '{"sequence":0,"files":{}}';
      localStorage.setItem(delvaroStart.copyKey, text);
    }
    return text;
  } catch (error) {
    return null;
  }
})();

// The touch pad and the device's keyboard (touch.js, which brings touch.css) are fetched only for a page
// used by touch: a coarse pointer, or the first touch. A page used with a mouse and a keyboard loads
// neither. The script is added once the page is parsed, as it needs the stage.
delvaroStart.touched = false;
(function () {
  var coarse = window.matchMedia ? window.matchMedia('(pointer: coarse)') : null;
  var requested = false;
  function addScript() {
    if (requested) return;
    requested = true;
    var script = document.createElement('script');
    script.src = 'touch.js';
    document.head.appendChild(script);
  }
  function loadPad() {
    if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', addScript);
    else addScript();
  }
  function touched() {
    delvaroStart.touched = true;
    loadPad();
  }
  if (coarse && coarse.matches) loadPad();
  if (coarse && coarse.addEventListener) {
    coarse.addEventListener('change', function () {
      if (coarse.matches) loadPad();
    });
  }
  window.addEventListener('pointerdown', function (event) {
    if (event.pointerType === 'touch') touched();
  }, true);
  // Browsers without pointer events.
  if (!window.PointerEvent) window.addEventListener('touchstart', touched, { capture: true, passive: true });
})();
