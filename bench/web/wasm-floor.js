// The browser benchmark's real floor: a page that only fetches, compiles and instantiates delvaro.wasm,
// as DELVARO's page does (compiled while it downloads), and fills the 640 x 480 canvas from the module's
// memory, with the same progress figures as DELVARO's page. Every import of the module is a function that
// does nothing: the game itself never runs. A key fills the canvas with another colour.
'use strict';
// Where the page's own script starts, as DELVARO's page marks it: the in-page interval runs from here to
// the first frame.
performance.mark('delvaro-script-start');

var progress = window.delvaroProgress = { frames: 0, firstFrameAt: 0, lastFrameAt: 0, waiting: false };
var context = document.getElementById('screen').getContext('2d', { alpha: false });
var shade = 0;
var memory = null;

function draw() {
  var pixels = new Uint32Array(memory.buffer, 0, 640 * 480);
  pixels.fill(0xFF000000 | shade);
  context.putImageData(new ImageData(new Uint8ClampedArray(memory.buffer, 0, 640 * 480 * 4), 640, 480), 0, 0);
  var now = performance.now();
  if (progress.frames === 0) progress.firstFrameAt = now;
  progress.lastFrameAt = now;
  progress.frames++;
}

// Imports of every kind the module asks for, none of which does anything.
function emptyImports(module) {
  var imports = {};
  WebAssembly.Module.imports(module).forEach(function (entry) {
    var place = imports[entry.module] = imports[entry.module] || {};
    if (entry.kind === 'function') place[entry.name] = function () { return 0; };
    else if (entry.kind === 'memory') place[entry.name] = new WebAssembly.Memory({ initial: 256, maximum: 256 });
    else if (entry.kind === 'table') place[entry.name] = new WebAssembly.Table({ initial: 4096, element: 'anyfunc' });
    else if (entry.kind === 'global') place[entry.name] = new WebAssembly.Global({ value: 'i32', mutable: true }, 0);
  });
  return imports;
}

WebAssembly.compileStreaming(fetch('delvaro.wasm')).then(function (module) {
  return WebAssembly.instantiate(module, emptyImports(module));
}).then(function (instance) {
  var exported = Object.keys(instance.exports).map(function (name) { return instance.exports[name]; });
  memory = exported.find(function (value) { return value instanceof WebAssembly.Memory; }) ||
           new WebAssembly.Memory({ initial: 256 });
  draw();
  progress.waiting = true;
});

addEventListener('keydown', function (event) {
  event.preventDefault();
  shade = (shade + 0x101010) & 0xFFFFFF;
  if (memory) draw();
});
