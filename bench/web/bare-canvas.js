// The browser benchmark's floor: a 640 x 480 canvas filled from a few lines of JS, and filled again with
// another colour for every key, with the same progress figures as DELVARO's page.
'use strict';
// Where the page's own script starts, as DELVARO's page marks it: the in-page interval runs from here to
// the first frame.
performance.mark('delvaro-script-start');
var progress = window.delvaroProgress = { frames: 0, firstFrameAt: 0, lastFrameAt: 0, waiting: true };
var context = document.getElementById('screen').getContext('2d', { alpha: false });
var picture = new ImageData(640, 480);
var shade = 0;
function draw() {
  new Uint32Array(picture.data.buffer).fill(0xFF000000 | shade);
  context.putImageData(picture, 0, 0);
  var now = performance.now();
  if (progress.frames === 0) progress.firstFrameAt = now;
  progress.lastFrameAt = now;
  progress.frames++;
}
draw();
addEventListener('keydown', function (event) {
  event.preventDefault();
  shade = (shade + 0x101010) & 0xFFFFFF;
  draw();
});
