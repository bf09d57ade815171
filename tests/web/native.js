// SPDX-License-Identifier: GPL-3.0-or-later
// What the native game shows: its headless run of a key script, written as
// the --screenshot picture, with drives seeded as the page seeds its own.
'use strict';

const childProcess = require('child_process');
const fs = require('fs');
const path = require('path');
const { readPng } = require('./png');

// Runs `bin --headless` on the key-script lines given and returns the final
// screen as a picture, in the font named (the program's default, as the
// page's, unless given). drives: { A: { NAME: sourceFile }, B: ... }; the
// run's files stay in work/NAME.* for a look after a failure.
function nativeScreenshot({ bin, lines, work, name, drives = {}, font = null }) {
  const dir = path.join(work, `native-${name}`);
  fs.rmSync(dir, { recursive: true, force: true });
  for (const letter of ['A', 'B']) {
    fs.mkdirSync(path.join(dir, letter), { recursive: true });
    for (const [file, source] of Object.entries(drives[letter] || {})) {
      fs.copyFileSync(source, path.join(dir, letter, file));
    }
  }
  const keys = path.join(work, `${name}.keys`);
  const picture = path.join(work, `${name}.expected.png`);
  fs.writeFileSync(keys, lines.map((l) => `${l}\n`).join(''));
  const run = childProcess.spawnSync(bin, [
    '--headless', '--keys', keys, '--screen', path.join(work, `${name}.expected.screen`),
    '--screenshot', picture, ...(font ? ['--font', font] : []),
    '--drive', `A=${path.join(dir, 'A')}`, '--drive', `B=${path.join(dir, 'B')}`,
  ], { encoding: 'utf8', timeout: 60000 });
  if (run.error) throw new Error(`the native program ${bin} could not be run: ${run.error.code || run.error.message}`);
  if (run.status !== 0) {
    throw new Error(`${bin} ended with status ${run.status} on ${keys}: ${run.stderr.trim()}`);
  }
  return readPng(picture);
}

// The drives as the page seeds its own: the site's INSTRUC.TXT on A and B.
function pageDrives(site) {
  const instructions = path.join(site, 'INSTRUC.TXT');
  const seeded = fs.existsSync(instructions) ? { 'INSTRUC.TXT': instructions } : {};
  return { A: { ...seeded }, B: { ...seeded } };
}

// native(name, lines, font): the native game's screenshot of the key-script
// lines (in the font named, or the default), on drives seeded as the page at
// options.site seeds its own.
function pageNative(options) {
  const drives = pageDrives(options.site);
  return (name, lines, font = null) => nativeScreenshot({ bin: options.native, lines, work: options.work, name, drives, font });
}

module.exports = { nativeScreenshot, pageDrives, pageNative };
