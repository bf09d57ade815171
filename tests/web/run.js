// SPDX-License-Identifier: GPL-3.0-or-later
// What every browser test does around its own steps: reads its options,
// skips when no page is built (status 77), starts from an empty work folder, serves the
// site to a fresh headless Chromium, fails on any error in the page's console,
// and bounds the whole run so it always ends by cleaning up.
'use strict';

const fs = require('fs');
const path = require('path');
const { Browser, serveFolder, sleep } = require('./cdp');

// --name value pairs into { name: value } (dashes to camel case); `needed`
// must all be there. --timeout (seconds, default 20) is a number above 0.
function parseArguments(argv, needed) {
  const options = { timeout: 20 };
  for (let i = 0; i < argv.length; i += 2) {
    const name = argv[i].replace(/^--/, '');
    const value = argv[i + 1];
    if (value === undefined) throw new Error(`${argv[i]} needs a value`);
    options[name.replace(/-(.)/g, (_, c) => c.toUpperCase())] = value;
  }
  for (const name of needed) {
    if (!options[name]) throw new Error(`--${name} is needed`);
  }
  options.timeout = Number(options.timeout);
  if (!(options.timeout > 0)) throw new Error('--timeout takes a number of seconds above 0');
  return options;
}

// Whether the page is built; says the test is skipped when not.
function pageBuilt(site) {
  if (fs.existsSync(path.join(site, 'index.html'))) return true;
  console.log(`skipped: no page at ${site} (bash tools/web.sh builds it)`);
  return false;
}

// A fresh, empty work folder.
function emptyFolder(folder) {
  fs.rmSync(folder, { recursive: true, force: true });
  fs.mkdirSync(folder, { recursive: true });
}

// The start of a test of the built page: its options from the command line
// (`needed` must all be there), the work folder emptied. null when no page is
// built: the test is skipped.
function startPageTest(needed) {
  const options = parseArguments(process.argv.slice(2), needed);
  if (!pageBuilt(options.site)) return null;
  emptyFolder(options.work);
  return options;
}

// Runs body(page, browser, server) on a new page of a fresh browser serving
// options.site (by serve(site), which gives { url, close() }; a plain static
// host unless told); the page's console errors fail the run. Returns the
// status: 0 passed, 1 failed.
async function inBrowser(options, body, serve = serveFolder) {
  const server = await serve(options.site);
  const browser = await Browser.launch({ profileIn: options.work });
  let page = null;
  try {
    page = await browser.newPage();
    await body(page, browser, server);
    await sleep(200);  // errors from the last frames still reach the log
  } finally {
    const errors = page ? page.errors : [];
    await browser.shutdown();
    server.close();
    if (errors.length > 0) {
      console.error(`errors in the page's console:\n  ${errors.join('\n  ')}`);
      process.exitCode = 1;
    }
  }
  return process.exitCode || 0;
}

// Clicks a page control that downloads a file and returns the file's bytes.
async function download(browser, page, selector, folder) {
  fs.rmSync(folder, { recursive: true, force: true });
  fs.mkdirSync(folder, { recursive: true });
  await browser.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: folder });
  await page.click(selector);
  for (let waited = 0; waited < 10000; waited += 100) {
    const done = fs.readdirSync(folder).filter((f) => !f.endsWith('.crdownload'));
    if (done.length > 0) {
      await sleep(100);  // written whole before it is renamed, but be sure
      return { name: done[0], bytes: fs.readFileSync(path.join(folder, done[0])) };
    }
    await sleep(100);
  }
  throw new Error(`${selector} downloaded nothing within 10 s`);
}

// Runs main() as the program: its status is the exit status, an error is
// status 1, and a run over 150 s (below the tests' own bound) is stopped.
function runMain(name, main) {
  const watchdog = setTimeout(() => {
    console.error(`${name}: the run took over 150 s; stopped`);
    process.exit(1);
  }, 150000);
  main().then((status) => {
    clearTimeout(watchdog);
    process.exit(status);
  }, (error) => {
    clearTimeout(watchdog);
    console.error(`${name}: ${error.message}`);
    process.exit(1);
  });
}

module.exports = { parseArguments, pageBuilt, emptyFolder, startPageTest, inBrowser, runMain, download };
