// SPDX-License-Identifier: GPL-3.0-or-later
// Plays a key script on the web page in a headless Chromium by real key
// events and, at each `screen NAME` step, waits for the canvas to show exactly
// the pixels of the native game's --screenshot of the script up to that step.
// An idle step waits as long as that many passes of the game's loop. Keys
// after the last screen step must change the canvas. A script that ends on a
// screen step also takes the page's downloads: the recording must replay
// natively to the canvas's picture, and the best ten must be the table
// loaded. Any error in the page's console during the run fails it.
//
//   node browser_test.js --site DIR --native BIN --work DIR --script FILE
//                        [--load-scores HISCORE.DAT] [--timeout SECONDS]
//
// --load-scores: once the first screen step matches, the file is chosen in
// the page's "Load best ten" control, the page is reloaded, and the whole
// script is played again; the native runs have the file on drive A.
// Status 0 passed, 1 failed, 77 skipped (no page built).
'use strict';

const fs = require('fs');
const path = require('path');
const { sleep, withTimeout } = require('./cdp');
const { readKeyScript } = require('./keys');
const { nativeScreenshot, pageDrives } = require('./native');
const { comparePictures } = require('./png');
const { parseArguments, pageBuilt, emptyFolder, inBrowser, runMain, download } = require('./run');
const { awaitScreen } = require('./screens');

const kPassMs = 50;

// The expected picture of each screen step: the native run of the script's
// lines before it (other screen steps left out).
function expectedScreens(options, drives) {
  const lines = fs.readFileSync(options.script, 'utf8').split(/\r?\n/);
  const expected = new Map();
  for (const step of readKeyScript(options.script)) {
    if (step.kind !== 'screen') continue;
    const before = lines.slice(0, step.line - 1).filter((l) => !/^screen /.test(l));
    expected.set(step.line, nativeScreenshot({
      bin: options.native, lines: before, work: options.work, name: step.name, drives,
    }));
  }
  return expected;
}

async function playScript(page, steps, expected, options, until = Infinity) {
  for (const step of steps) {
    if (step.line > until) return;
    if (step.kind === 'key') await page.press(step.event);
    // An idle step is that many empty polls, about one a pass of the game
    // loop in a paced front end (20 a second): here, that much time.
    if (step.kind === 'idle') await sleep(step.count * kPassMs);
    if (step.kind === 'screen') console.log(await awaitScreen(page, step.name, expected.get(step.line), options));
  }
}

// Keys after the last screen step play on where the screens depend on time:
// they cannot be compared, but they must have changed the canvas (a game
// that stopped would not).
async function checkPlayGoesOn(page, steps, expected) {
  const last = steps.filter((s) => s.kind === 'screen').pop();
  if (!steps.some((s) => s.kind === 'key' && s.line > last.line)) return;
  const result = comparePictures(await page.canvas(), expected.get(last.line));
  if (result.same || result.cursorOnly) {
    throw new Error(`the keys after ${last.name} left the canvas as it was: the game does not go on`);
  }
  console.log(`after ${last.name}: the canvas changed as the game went on`);
}

// Chooses the file in "Load best ten", lets the page store it (it may reload
// itself), and reloads it again so what is shown comes from the storage.
async function loadScores(page, file) {
  const loads = page.loads;
  await page.chooseFiles('#load-scores', [file]);
  await withTimeout(page.loadAfter(loads), 10000, '').catch(() => {});
  await sleep(500);
  await page.reload();
  console.log(`loaded ${file} through "Load best ten" and reloaded the page`);
}

// Where the script ends on a screen that waits for a key, the page's two
// downloads are checked as a player would use them: the recording, played by
// the native game, ends on the picture the canvas shows; the best ten is the
// table the page holds, byte for byte.
async function checkDownloads(browser, page, steps, options, drives) {
  if (steps[steps.length - 1].kind !== 'screen') return;
  const shown = await page.canvas();
  const recording = await download(browser, page, '#save-recording', path.join(options.work, 'downloads'));
  const lines = recording.bytes.toString('utf8').split(/\r?\n/).filter((l) => l !== '');
  const replayed = nativeScreenshot({ bin: options.native, lines, work: options.work, name: 'recording', drives });
  const result = comparePictures(shown, replayed);
  if (!result.same && !result.cursorOnly) {
    throw new Error(`the downloaded recording ${recording.name}, played natively, does not end on the canvas's ` +
                    `picture (${result.differing} pixels differ; see ${path.join(options.work, 'recording.keys')})`);
  }
  console.log(`"Save recording" gave ${recording.name}; played natively it ends on the canvas's picture`);
  if (options.loadScores) {
    const table = await download(browser, page, '#save-scores', path.join(options.work, 'downloads'));
    if (!table.bytes.equals(fs.readFileSync(options.loadScores))) {
      throw new Error(`"Save best ten" gave ${table.name}, not the bytes of the table loaded`);
    }
    console.log(`"Save best ten" gave ${table.name}, the loaded table byte for byte`);
  }
}

async function main() {
  const options = parseArguments(process.argv.slice(2), ['site', 'native', 'work', 'script']);
  if (!pageBuilt(options.site)) return 77;
  emptyFolder(options.work);
  const drives = pageDrives(options.site);
  if (options.loadScores) drives.A['HISCORE.DAT'] = options.loadScores;
  const steps = readKeyScript(options.script);
  const expected = expectedScreens(options, drives);
  if (expected.size === 0) throw new Error(`${options.script} has no screen step to compare`);

  return inBrowser(options, async (page, browser, server) => {
    await page.open(server.url);
    if (options.loadScores) {
      const first = steps.find((s) => s.kind === 'screen');
      await playScript(page, steps, expected, options, first.line);
      await loadScores(page, options.loadScores);
    }
    await playScript(page, steps, expected, options);
    await checkPlayGoesOn(page, steps, expected);
    await checkDownloads(browser, page, steps, options, drives);
  });
}

runMain('browser_test', main);
