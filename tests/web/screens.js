// SPDX-License-Identifier: GPL-3.0-or-later
// Waiting for the page's canvas to show a picture the native game drew.
'use strict';

const path = require('path');
const { sleep } = require('./cdp');
const { comparePictures, diffPicture, writePng } = require('./png');

// Polls the canvas until it equals the picture (or differs from it by the
// text cursor alone, which the screenshot never draws); options.timeout in
// seconds, options.work the folder. On a timeout, writes the canvas and a
// diff picture there and throws. Returns a line saying how it matched.
async function awaitScreen(page, name, expected, options) {
  const started = Date.now();
  let last = null;
  let result = null;
  while (Date.now() - started < options.timeout * 1000) {
    last = await page.canvas();
    result = comparePictures(last, expected);
    if (result.same || result.cursorOnly) {
      const cursor = result.cursorOnly ? ` (apart from the text cursor at row ${result.cell.row}, ` +
                                         `column ${result.cell.col})` : '';
      return `${name}: the canvas matches the native screenshot${cursor} after ${Date.now() - started} ms`;
    }
    await sleep(100);
  }
  const canvasFile = path.join(options.work, `${name}.canvas.png`);
  writePng(canvasFile, last);
  let detail = `${last.width}x${last.height}, not ${expected.width}x${expected.height}`;
  if (result.size) {
    const diffFile = path.join(options.work, `${name}.diff.png`);
    writePng(diffFile, diffPicture(last, expected));
    detail = `${result.differing} of ${expected.width * expected.height} pixels differ; see ${diffFile}`;
  }
  throw new Error(`${name}: after ${options.timeout} s the canvas still differs from the native ` +
                  `screenshot: ${detail}, the canvas in ${canvasFile}, the screenshot in ` +
                  `${path.join(options.work, `${name}.expected.png`)}`);
}

module.exports = { awaitScreen };
