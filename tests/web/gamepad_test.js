// SPDX-License-Identifier: GPL-3.0-or-later
// A gamepad on the web page: navigator.getGamepads stubbed with one pad in
// the standard mapping, its buttons pressed and let go as a player would.
// Start goes on from the welcome screen (Space), A at the title screen is G,
// B at the hints question is N: the canvas must equal the native game's
// --screenshot of the same keys at each step. Any error in the page's
// console fails it.
//
//   node gamepad_test.js --site DIR --native BIN --work DIR
// Status 0 passed, 1 failed, 77 skipped (no page built).
'use strict';

const { sleep } = require('./cdp');
const { pageNative } = require('./native');
const { startPageTest, inBrowser, runMain } = require('./run');
const { awaitScreen } = require('./screens');

// Before the page's own scripts: one pad, nothing pressed.
const kStub = `
  window.stubPad = {
    index: 0, id: 'stub pad', connected: true, mapping: 'standard', timestamp: 0,
    axes: [0, 0, 0, 0],
    buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })),
  };
  navigator.getGamepads = () => [window.stubPad, null, null, null];
`;
// The standard mapping's button numbers.
const kButton = { A: 0, B: 1, Back: 8, Start: 9, Left: 14, Right: 15 };

async function main() {
  const options = startPageTest(['site', 'native', 'work']);
  if (!options) return 77;
  const native = pageNative(options);

  return inBrowser(options, async (page, browser, server) => {
    await page.send('Page.addScriptToEvaluateOnNewDocument', { source: kStub });
    await page.open(server.url);
    await page.evaluate("window.dispatchEvent(new Event('gamepadconnected'))");
    // A press held over a few of the page's looks (frames), then let go.
    const tap = async (name) => {
      await page.evaluate(`stubPad.buttons[${kButton[name]}].pressed = true`);
      await sleep(150);
      await page.evaluate(`stubPad.buttons[${kButton[name]}].pressed = false`);
      await sleep(150);
    };
    console.log(await awaitScreen(page, 'welcome', native('welcome', []), options));
    await tap('Start');
    console.log(await awaitScreen(page, 'drive_question', native('drive_question', ['key Space']), options));
    // The drive is typed: a gamepad has no letters.
    await page.press({ key: 'b', code: 'KeyB', vk: 66, text: 'b' });
    await page.press({ key: 'Enter', code: 'Enter', vk: 13, text: '\r' });
    const title = ['key Space', 'type b', 'key Enter'];
    console.log(await awaitScreen(page, 'title', native('title', title), options));
    await tap('A');
    const hints = [...title, 'key G', 'idle 1'];
    console.log(await awaitScreen(page, 'hints_question', native('hints_question', hints), options));
    await tap('B');
    console.log(await awaitScreen(page, 'no_hints', native('no_hints', [...hints, 'key N']), options));
  });
}

runMain('gamepad_test', main);
