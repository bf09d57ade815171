// SPDX-License-Identifier: GPL-3.0-or-later
// The page around the screen, as players meet it: the screen fitted to
// windows and phones of many sizes (also after the window shrinks and after
// full screen ends), the on-screen keys inside full screen, the browser's own
// keys left to it, the focus back on the screen after a download, the best
// ten saved whole and shown, a recording named in the address played once
// and said to be playing, a write the full storage refuses reported, and a
// start with the browser's storage refused (also in a sandboxed frame).
// Any error in the page's console fails it.
//
//   node page_test.js --site DIR --native BIN --work DIR [--timeout SECONDS]
// Status 0 passed, 1 failed, 77 skipped (no page built).
'use strict';

const fs = require('fs');
const path = require('path');
const { kReadCanvas, serveFolder, sleep } = require('./cdp');
const { comparePictures, decodePng } = require('./png');
const { nativeScreenshot, pageDrives } = require('./native');
const { parseArguments, pageBuilt, emptyFolder, inBrowser, runMain, download } = require('./run');
const { awaitScreen } = require('./screens');

// Where the screen and every visible control are, in the viewport's CSS
// pixels, and whether the page is taller or wider than the viewport.
const kLayout = `(() => {
  const box = (e) => { const r = e.getBoundingClientRect(); return { left: r.left, top: r.top, right: r.right, bottom: r.bottom }; };
  const shown = (e) => e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden';
  const view = document.getElementById('view');
  return {
    width: innerWidth, height: innerHeight,
    overflowX: document.documentElement.scrollWidth - innerWidth,
    overflowY: document.documentElement.scrollHeight - innerHeight,
    view: box(view), backing: [view.width, view.height], smooth: view.classList.contains('smooth'),
    keys: [...document.querySelectorAll('#touch-keys button')].filter(shown).map((b) => ({ name: b.textContent, ...box(b) })),
    controls: [...document.querySelectorAll('#controls > *')].filter(shown).map((b) => ({ name: b.textContent.trim(), ...box(b) })),
  };
})()`;

const inside = (b, l) => b.left >= -0.5 && b.top >= -0.5 && b.right <= l.width + 0.5 && b.bottom <= l.height + 0.5;

// Fails unless the screen (at least `least` CSS pixels wide), the on-screen
// keys (when `keys`) and the page controls (when `controls`) all lie in the
// viewport, and the page does not overflow it.
function checkFits(what, l, { keys, controls = true, least = 300 }) {
  const problems = [];
  if (l.overflowX > 0 || l.overflowY > 0) problems.push(`the page overflows by ${l.overflowX} x ${l.overflowY} px`);
  if (!inside(l.view, l)) problems.push(`the screen ${JSON.stringify(l.view)} is not all in view`);
  if (l.view.right - l.view.left < least) problems.push(`the screen is only ${l.view.right - l.view.left} px wide`);
  if (keys && l.keys.length < 10) problems.push(`only ${l.keys.length} on-screen keys are shown`);
  for (const k of keys ? l.keys : []) if (!inside(k, l)) problems.push(`the key "${k.name}" is out of view`);
  for (const c of controls ? l.controls : []) if (!inside(c, l)) problems.push(`"${c.name}" is out of view`);
  if (problems.length > 0) throw new Error(`${what} (${l.width}x${l.height}): ${problems.join('; ')}`);
  console.log(`${what}: the screen is ${Math.round(l.view.right - l.view.left)}x${Math.round(l.view.bottom - l.view.top)}` +
              `${l.smooth ? ' (sharp scale)' : ''}, all in view`);
}

async function viewport(page, width, height, scale, touch) {
  await page.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: scale, mobile: touch });
  await page.send('Emulation.setTouchEmulationEnabled', touch ? { enabled: true, maxTouchPoints: 5 } : { enabled: false });
  await sleep(300);  // laid out again
  return page.evaluate(kLayout);
}

// Runs a page function as a click would (a user gesture), for full screen.
function asGesture(page, expression) {
  return page.send('Runtime.evaluate', { expression, userGesture: true, awaitPromise: true, returnByValue: true });
}

async function checkLayouts(page, server) {
  await page.open(server.url);
  // A desktop window that shrinks: the screen and the controls shrink with it.
  checkFits('a 1920x1080 window', await viewport(page, 1920, 1080, 1, false), {});
  const laptop = await viewport(page, 1366, 768, 1, false);
  checkFits('the window shrunk to 1366x768', laptop, {});
  // One whole step would leave most of that space unused: the sharp scale
  // (of the default 720x400 picture, at 4:3: the height is what limits it).
  if (!laptop.smooth || laptop.backing[0] !== 720 || laptop.view.bottom - laptop.view.top < 600) {
    throw new Error(`at 1366x768 the screen is not shown at the sharp scale: ${JSON.stringify(laptop)}`);
  }
  // Phones held sideways, the keys beside the screen.
  for (const [width, height, scale] of [[844, 390, 3], [640, 360, 2], [915, 412, 2.625]]) {
    await page.open(server.url);
    checkFits(`a phone held sideways, ${width}x${height} at ${scale} dppx`,
              await viewport(page, width, height, scale, true), { keys: true, controls: false, least: 280 });
  }
  // Full screen on a touch screen keeps the keys; leaving it fits again.
  const reply = await asGesture(page, `document.getElementById('fullscreen').click(),
    new Promise((done) => setTimeout(done, 500)).then(() => !!document.fullscreenElement &&
      document.fullscreenElement.contains(document.getElementById('touch-keys')))`);
  if (reply.result.value !== true) throw new Error('in full screen on a touch screen the on-screen keys are left out');
  checkFits('full screen on a phone', await page.evaluate(kLayout), { keys: true, controls: false, least: 280 });
  await asGesture(page, 'document.exitFullscreen()');
  await sleep(300);
  checkFits('full screen left', await page.evaluate(kLayout), { keys: true, controls: false, least: 280 });
  await viewport(page, 1280, 900, 1, false);
}

// The browser's own keys pass; the game's keys (Ctrl+C is Ctrl+Break) do not.
async function checkBrowserKeys(page) {
  const cases = [
    ['F5', false, true], ['r', true, true], ['l', true, true], ['f', true, true],
    ['t', true, true], ['w', true, true], ['c', true, false], ['L', false, false], ['F1', false, false],
  ];
  for (const [key, ctrlKey, passes] of cases) {
    const prevented = await page.evaluate(`(() => {
      const event = new KeyboardEvent('keydown', { key: ${JSON.stringify(key)}, ctrlKey: ${ctrlKey}, cancelable: true, bubbles: true });
      document.getElementById('view').dispatchEvent(event);
      return event.defaultPrevented;
    })()`);
    if (prevented === passes) {
      throw new Error(`${ctrlKey ? 'Ctrl+' : ''}${key} is ${passes ? 'kept from the browser' : 'left to the browser'}`);
    }
  }
  console.log(`the browser's keys pass and the game's are kept (${cases.length} keys)`);
}

async function checkBestTen(browser, page, options) {
  // Before any score there is no table on the drive: the table saved is ten
  // empty places, which "Load best ten" takes back.
  const saved = await download(browser, page, '#save-scores', path.join(options.work, 'downloads'));
  if (!saved.bytes.equals(Buffer.alloc(290))) throw new Error(`"Save best ten" before any score gave ${saved.bytes.length} bytes, not the empty table`);
  const after = await page.evaluate(`[document.activeElement && document.activeElement.id,
                                      document.getElementById('status').textContent]`);
  if (after[0] !== 'view' || !/^Saved HISCORE\.DAT/.test(after[1])) {
    throw new Error(`after "Save best ten" the focus is on #${after[0]} and the status says "${after[1]}"`);
  }
  console.log('"Save best ten" before any score gave the empty table; the screen has the keys; the page says saved');
  // The view shows a table put on the drive.
  const table = fs.readFileSync(options.scores);
  await page.evaluate(`Module.FS.writeFile('/A/HISCORE.DAT', new Uint8Array(${JSON.stringify([...table])}))`);
  await page.evaluate(`(() => { const d = document.getElementById('best-ten'); d.open = false; d.open = true; })()`);
  await sleep(200);
  const shown = await page.evaluate("document.getElementById('best-ten-table').textContent");
  const firstName = table.subarray(0, 25).toString('latin1').replace(/[\0 ]+$/, '');
  const lines = shown.split('\n');
  if (lines[0] !== 'Drive A' || !lines[1].startsWith(' 1 ') || !lines[1].endsWith(firstName) || !lines[10].startsWith('10 ')) {
    throw new Error(`the best-ten view shows:\n${shown}`);
  }
  console.log(`the best-ten view shows the table: "${lines[1]}" …`);
}

async function checkPlaybackOnce(page, server, options, welcome) {
  // Whether the notice was shown and hidden again, as the page changed it.
  const { identifier } = await page.send('Page.addScriptToEvaluateOnNewDocument', { source: `
    document.addEventListener('DOMContentLoaded', () => {
      const notice = document.getElementById('playback');
      window.noticeShown = [];
      new MutationObserver(() => window.noticeShown.push(!notice.hidden)).observe(notice, { attributes: true });
    });` });
  const recording = 'data:text/plain,key%20Space%0A';
  await page.open(`${server.url}?with-recording#keys=${recording}`);
  console.log(await awaitScreen(page, 'the drive question the recording went to',
                                nativeScreenshot({ bin: options.native, lines: ['key Space'], work: options.work, name: 'drive' }),
                                options));
  const seen = await page.evaluate(`new Promise((done) => setTimeout(() => done([window.noticeShown,
    document.getElementById('playback').hidden, location.hash]), 500))`);
  if (JSON.stringify(seen) !== '[[true,false],true,""]') {
    throw new Error(`with #keys= the notice was shown and hidden as ${JSON.stringify(seen[0])}, is hidden: ${seen[1]}, ` +
                    `the address keeps "${seen[2]}"`);
  }
  await page.reload();
  console.log(await awaitScreen(page, 'welcome after the reload', welcome, options));
  const after = await page.evaluate('window.noticeShown');
  await page.send('Page.removeScriptToEvaluateOnNewDocument', { identifier });
  if (after.length !== 0) throw new Error('the reload plays the recording again');
  console.log('a recording in the address played once; "Playing a recording" was shown while it played');
}

// The browser's storage full: it aborts the storage's transaction with a
// QuotaExceededError (stood in for here: a headless browser's quota cannot be
// filled in a test's time). A write to the drive must end in that error
// (the program's "Disk full") instead of a wait that never ends.
async function checkStorageFull(page) {
  const result = await page.evaluate(`new Promise((done) => {
    const put = IDBObjectStore.prototype.put;
    IDBObjectStore.prototype.put = function (...args) {
      const request = put.apply(this, args);
      const transaction = this.transaction;
      if (!Object.getOwnPropertyDescriptor(transaction, 'error')) {
        Object.defineProperty(transaction, 'error', { value: new DOMException('The quota has been exceeded.', 'QuotaExceededError') });
        queueMicrotask(() => transaction.abort());  // after the writes are asked for, as the storage does
      }
      return request;
    };
    Module.FS.writeFile('/A/BIG.DAT', new Uint8Array(1000));
    Module.FS.syncfs(false, (error) => {
      IDBObjectStore.prototype.put = put;
      Module.FS.unlink('/A/BIG.DAT');
      done(error ? String(error.name || error) : 'stored');
    });
    setTimeout(() => done('no answer after 20 s'), 20000);
  })`);
  if (result !== 'QuotaExceededError') throw new Error(`a write the full storage refused ended in: ${result}`);
  console.log(`a write the full storage refused ends in ${result}`);
}

// Storage refused as a browser blocking site data refuses it: the page
// starts, plays, and says scores will not be kept.
async function checkStorageRefused(page, server, options, welcome) {
  await page.send('Page.addScriptToEvaluateOnNewDocument', { source: `(() => {
    const refuse = () => { throw new DOMException('The operation is insecure.', 'SecurityError'); };
    Object.defineProperty(window, 'sessionStorage', { get: refuse });
    Object.defineProperty(window, 'localStorage', { get: refuse });
    IDBFactory.prototype.open = refuse;
  })()` });
  await page.open(server.url);
  console.log(await awaitScreen(page, 'welcome without storage', welcome, options));
  const status = await page.evaluate("document.getElementById('status').textContent");
  if (!/scores will not be kept/.test(status)) throw new Error(`without storage the page says "${status}"`);
  console.log(`without storage: "${status}"`);
}

// The page in a frame sandboxed without an origin of its own (no storage at
// all) starts, draws the game and says scores will not be kept.
async function checkSandboxedFrame(page, server, options, welcome) {
  // The frame's page may run in a process of its own (a target to attach to).
  const contexts = [];
  const forget = page.browser.on((message) => {
    if (message.method === 'Target.attachedToTarget' && message.sessionId === page.sessionId) {
      const { sessionId } = message.params;
      page.browser.send('Runtime.enable', {}, sessionId).catch(() => {});
      page.browser.send('Runtime.runIfWaitingForDebugger', {}, sessionId).catch(() => {});
    } else if (message.method === 'Runtime.executionContextCreated') {
      contexts.push({ sessionId: message.sessionId, context: message.params.context });
    }
  });
  await page.send('Target.setAutoAttach', { autoAttach: true, waitForDebuggerOnStart: false, flatten: true });
  const folder = path.join(options.work, 'framing');
  emptyFolder(folder);
  fs.writeFileSync(path.join(folder, 'index.html'),
                   `<!DOCTYPE html><link rel="icon" href="data:,"><iframe sandbox="allow-scripts" src="${server.url}" width="1000" height="700"></iframe>`);
  const framing = await serveFolder(folder);
  try {
    await page.send('Page.navigate', { url: framing.url });
    const { frameTree } = await page.send('Page.getFrameTree');
    let shown = null;
    for (let waited = 0; waited < options.timeout * 1000; waited += 200) {
      await sleep(200);
      const inner = contexts.filter(({ context: c }) => c.auxData && c.auxData.isDefault &&
                                    c.auxData.frameId !== frameTree.frame.id).pop();
      if (!inner) continue;
      const reply = await page.browser.send('Runtime.evaluate', {
        contextId: inner.context.id, returnByValue: true,
        expression: `[document.getElementById('status').textContent, ${kReadCanvas}]`,
      }, inner.sessionId || page.sessionId).catch(() => null);
      if (!reply || !reply.result.value) continue;
      const [status, url] = reply.result.value;
      const canvas = decodePng(Buffer.from(url.slice(url.indexOf(',') + 1), 'base64'), 'the canvas');
      const result = comparePictures(canvas, welcome);
      shown = status;
      if ((result.same || result.cursorOnly) && /scores will not be kept/.test(status)) {
        console.log(`in a sandboxed frame the page shows the welcome screen and says: "${status}"`);
        return;
      }
    }
    throw new Error(`in a sandboxed frame the page did not start as it should; its status: "${shown}"`);
  } finally {
    forget();
    framing.close();
    await page.send('Target.setAutoAttach', { autoAttach: false, waitForDebuggerOnStart: false });
  }
}

async function main() {
  const options = parseArguments(process.argv.slice(2), ['site', 'native', 'work', 'scores']);
  if (!pageBuilt(options.site)) return 77;
  emptyFolder(options.work);
  const welcome = nativeScreenshot({ bin: options.native, lines: [], work: options.work, name: 'welcome', drives: pageDrives(options.site) });
  return inBrowser(options, async (page, browser, server) => {
    await checkLayouts(page, server);
    await page.open(server.url);
    console.log(await awaitScreen(page, 'welcome', welcome, options));
    await checkBrowserKeys(page);
    await checkBestTen(browser, page, options);
    await checkStorageFull(page);
    await checkPlaybackOnce(page, server, options, welcome);
    await checkSandboxedFrame(page, server, options, welcome);
    await checkStorageRefused(page, server, options, welcome);
  });
}

runMain('page_test', main);
