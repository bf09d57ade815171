// SPDX-License-Identifier: GPL-3.0-or-later
// A gamepad on the web page: navigator.getGamepads stubbed with one pad in
// the standard mapping, its buttons pressed and let go as a player would.
// Start goes on from the welcome screen (Space), the drive letter is typed
// with the d-pad (up twice: B) and A (Enter), A at the title screen is G, B at
// the hints question is N: the canvas must equal the native game's
// --screenshot of the same keys at each step. Once the program has ended
// (Ctrl+Break at the drive question), Start plays again: the welcome screen
// comes back. Any error in the page's console fails it.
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
const kButton = { A: 0, B: 1, Back: 8, Start: 9, Up: 12, Down: 13, Left: 14, Right: 15 };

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
    const welcome = native('welcome', []), driveQuestion = native('drive_question', ['key Space']);
    console.log(await awaitScreen(page, 'welcome', welcome, options));
    await tap('Start');
    console.log(await awaitScreen(page, 'drive_question', driveQuestion, options));
    // Ctrl+Break at the line ends the program; then the pad's Start plays again.
    await page.press({ key: 'c', code: 'KeyC', vk: 67, modifiers: 2 });
    const ended = "document.getElementById('status').textContent.includes('ended')";
    for (let i = 0; i < 100 && !(await page.evaluate(ended)); ++i) await sleep(100);
    if (!(await page.evaluate(ended))) throw new Error('the program did not end at Ctrl+Break');
    await tap('Start');
    console.log(await awaitScreen(page, 'welcome again', welcome, options));
    await page.evaluate("window.dispatchEvent(new Event('gamepadconnected'))");
    await tap('Start');
    console.log(await awaitScreen(page, 'drive_question again', driveQuestion, options));
    // The drive letter: up twice steps the letter under the cursor to B.
    await tap('Up');
    await tap('Up');
    await tap('A');
    const title = ['key Space', 'type B', 'key Enter'];
    console.log(await awaitScreen(page, 'title', native('title', title), options));
    await tap('A');
    const hints = [...title, 'key G', 'idle 1'];
    console.log(await awaitScreen(page, 'hints_question', native('hints_question', hints), options));
    await tap('B');
    console.log(await awaitScreen(page, 'no_hints', native('no_hints', [...hints, 'key N']), options));
  });
}

runMain('gamepad_test', main);
