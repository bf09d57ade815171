// SPDX-License-Identifier: GPL-3.0-or-later
// The browser tests' own picture handling checked against the native game's
// screenshots and an independent PNG reader (ImageMagick's `stream`): PNG
// reading, PNG writing, and the pixel comparison with its text-cursor rule.
//
//   node pictures_test.js --native BIN --work DIR
'use strict';

const assert = require('assert');
const childProcess = require('child_process');
const fs = require('fs');
const path = require('path');
const { nativeScreenshot } = require('./native');
const { readPng, writePng, comparePictures, diffPicture } = require('./png');

const args = process.argv.slice(2);
const option = (name) => {
  const at = args.indexOf(`--${name}`);
  if (at < 0 || at + 1 >= args.length) throw new Error(`--${name} is needed`);
  return args[at + 1];
};
const native = option('native');
const work = option('work');
const scores = path.join(__dirname, '..', 'scripts', 'end_of_game_tally.A', 'HISCORE.DAT');
fs.rmSync(work, { recursive: true, force: true });
fs.mkdirSync(work, { recursive: true });

// Raw RGB of a PNG as ImageMagick reads it.
function referenceRgb(file) {
  return childProcess.execFileSync('stream', ['-map', 'rgb', '-storage-type', 'char', file, '-'],
                                   { maxBuffer: 1 << 24 });
}

// ImageMagick's count of the pixels that differ between two PNG files.
function referenceDifference(a, b) {
  const run = childProcess.spawnSync('compare', ['-metric', 'AE', a, b, 'null:'], { encoding: 'utf8' });
  return Number(run.stderr.trim());
}

const failures = [];
function check(name, fn) {
  try {
    fn();
    console.log(`ok   ${name}`);
  } catch (error) {
    failures.push(name);
    console.log(`FAIL ${name}: ${error.message}`);
  }
}

const screens = {
  welcome: [],
  drive_answer: ['key Space', 'type b'],
  title: ['key Space', 'type b', 'key Enter'],
  best_ten: ['key Space', 'type a', 'key Enter', 'key G', 'idle 1', 'key N'],
};
const pictures = {};
for (const [name, lines] of Object.entries(screens)) {
  pictures[name] = nativeScreenshot({ bin: native, lines, work, name, font: 'unifont',
                                     drives: { A: { 'HISCORE.DAT': scores } } });
}
const file = (name) => path.join(work, `${name}.expected.png`);

check('native screenshots read as ImageMagick reads them', () => {
  for (const name of Object.keys(screens)) {
    const picture = pictures[name];
    assert.deepStrictEqual([picture.width, picture.height], [640, 400], name);
    assert.ok(picture.rgb.equals(referenceRgb(file(name))), `${name}: the pixels differ`);
  }
});

check('a written picture reads back the same', () => {
  const out = path.join(work, 'written.png');
  writePng(out, pictures.best_ten);
  assert.ok(referenceRgb(out).equals(pictures.best_ten.rgb));
});

check('the count of differing pixels is ImageMagick\'s', () => {
  for (const [a, b] of [['welcome', 'title'], ['title', 'best_ten'], ['drive_answer', 'welcome']]) {
    const result = comparePictures(pictures[a], pictures[b]);
    assert.strictEqual(result.same, false, `${a} / ${b}`);
    assert.strictEqual(result.differing, referenceDifference(file(a), file(b)), `${a} / ${b}`);
  }
  assert.strictEqual(comparePictures(pictures.title, pictures.title).same, true);
});

check('the diff picture marks exactly the differing pixels', () => {
  const diff = diffPicture(pictures.welcome, pictures.title);
  let marked = 0;
  for (let i = 0; i < diff.rgb.length; i += 3) {
    if (diff.rgb[i] === 255 && diff.rgb[i + 1] === 0 && diff.rgb[i + 2] === 255) ++marked;
  }
  assert.strictEqual(marked, comparePictures(pictures.welcome, pictures.title).differing);
});

// The drive question's answer field with a cursor drawn the way the paced
// front ends draw it: pixel rows 13 and 14 of one cell (8 pixels wide, or
// `cell` wide in another font).
function withMarks(picture, marks, cell = 8) {
  const copy = { ...picture, rgb: Buffer.from(picture.rgb) };
  for (const { row, col, y, width = cell } of marks) {
    for (let x = 0; x < width; ++x) {
      const i = (((row - 1) * 16 + y) * picture.width + (col - 1) * cell + x) * 3;
      copy.rgb.fill(0xaa, i, i + 3);
    }
  }
  return copy;
}
check('differences are the text cursor only when they are its two rows of one cell', () => {
  const base = pictures.drive_answer;
  const cases = [
    { marks: [{ row: 2, col: 15, y: 13 }, { row: 2, col: 15, y: 14 }], cursor: { row: 2, col: 15 } },
    { marks: [{ row: 25, col: 80, y: 14, width: 3 }], cursor: { row: 25, col: 80 } },
    { marks: [{ row: 2, col: 15, y: 13 }, { row: 2, col: 15, y: 12 }], cursor: null },
    { marks: [{ row: 2, col: 15, y: 13 }, { row: 2, col: 16, y: 13 }], cursor: null },
    { marks: [{ row: 2, col: 15, y: 15 }], cursor: null },
  ];
  for (const { marks, cursor } of cases) {
    const result = comparePictures(withMarks(base, marks), base);
    const what = JSON.stringify(marks);
    assert.strictEqual(result.same, false, what);
    assert.strictEqual(result.cursorOnly, cursor !== null, what);
    if (cursor) assert.deepStrictEqual(result.cell, cursor, what);
  }
  // In the 9-pixel cells of the default font the cursor is found in its own cell.
  const vga = nativeScreenshot({ bin: native, lines: screens.drive_answer, work, name: 'drive_answer_vga' });
  const vgaCursor = [{ row: 2, col: 15, y: 13 }, { row: 2, col: 15, y: 14 }];
  const inVga = comparePictures(withMarks(vga, vgaCursor, 9), vga);
  assert.deepStrictEqual([inVga.cursorOnly, inVga.cell], [true, { row: 2, col: 15 }], 'a 9-pixel cell');
  const small = { width: 320, height: 200, rgb: Buffer.alloc(320 * 200 * 3) };
  assert.deepStrictEqual([comparePictures(small, base).size, comparePictures(small, base).same], [false, false]);
});

if (failures.length > 0) {
  console.log(`${failures.length} failed`);
  process.exit(1);
}
