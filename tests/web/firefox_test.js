// SPDX-License-Identifier: GPL-3.0-or-later
// The page in a headless Firefox (Debian's firefox-esr), driven over
// WebDriver BiDi: it loads and draws the native game's first screens, "Save
// best ten" downloads the empty table and leaves the keys with the game,
// real key events move it as the native keys do, a best ten on its drive is
// kept across a reload, and its console shows no error.
//
//   node --experimental-websocket firefox_test.js --site DIR --native BIN --work DIR
// Status 0 passed, 1 failed, 77 skipped (no page built, or no Firefox).
'use strict';

const fs = require('fs');
const path = require('path');
const { serveFolder, sleep } = require('./cdp');
const { Firefox, findFirefox } = require('./bidi');
const { nativeScreenshot, pageDrives } = require('./native');
const { parseArguments, pageBuilt, emptyFolder, runMain } = require('./run');
const { awaitScreen } = require('./screens');

async function main() {
  const options = parseArguments(process.argv.slice(2), ['site', 'native', 'work', 'scores']);
  if (!pageBuilt(options.site)) return 77;
  if (!findFirefox()) {
    console.log('skipped: no firefox-esr (apt-get install firefox-esr)');
    return 77;
  }
  emptyFolder(options.work);
  const drives = pageDrives(options.site);
  const native = (name, lines) => nativeScreenshot({ bin: options.native, lines, work: options.work, name, drives });
  const server = await serveFolder(options.site);
  const downloads = path.join(options.work, 'downloads');
  fs.mkdirSync(downloads);
  const browser = await Firefox.launch({ profileIn: options.work, downloads });
  try {
    const page = await browser.page();
    await page.open(server.url);
    console.log(await awaitScreen(page, 'welcome', native('welcome', []), options));
    // "Save best ten" before any score: the empty table, and the keys that
    // follow go to the game, not to the button or a download panel.
    await page.click('#save-scores');
    const saved = path.join(downloads, 'HISCORE.DAT');
    for (let waited = 0; waited < 10000 && !fs.existsSync(saved); waited += 100) await sleep(100);
    await sleep(200);
    if (!fs.existsSync(saved) || !fs.readFileSync(saved).equals(Buffer.alloc(290))) {
      throw new Error('"Save best ten" before any score did not download the empty table');
    }
    console.log('"Save best ten" before any score downloaded the empty table');
    const steps = [
      ['drive_question', ['key Space'], ['Space']],
      ['title', ['key Space', 'type b', 'key Enter'], ['b', 'Enter']],
    ];
    for (const [name, lines, keys] of steps) {
      await page.press(...keys);
      console.log(await awaitScreen(page, name, native(name, lines), options));
    }
    // A best ten stored on the drive is there again after a reload.
    const table = [...fs.readFileSync(options.scores)];
    const stored = await page.evaluate(`new Promise((done) => {
      Module.FS.writeFile('/A/HISCORE.DAT', new Uint8Array(${JSON.stringify(table)}));
      Module.FS.syncfs(false, (error) => done(error ? String(error) : 'stored'));
    })`);
    if (stored !== 'stored') throw new Error(`the table could not be stored: ${stored}`);
    await page.reload();
    console.log(await awaitScreen(page, 'welcome after the reload', native('welcome', []), options));
    const kept = await page.evaluate("Array.from(Module.FS.readFile('/A/HISCORE.DAT'))");
    if (JSON.stringify(kept) !== JSON.stringify(table)) throw new Error('the best ten was not kept across the reload');
    console.log('the best ten was kept across a reload');
    await sleep(200);  // errors from the last frames still reach the log
    if (browser.errors.length > 0) throw new Error(`errors in the page's console:\n  ${browser.errors.join('\n  ')}`);
    return 0;
  } finally {
    await browser.shutdown();
    server.close();
  }
}

runMain('firefox_test', main);
