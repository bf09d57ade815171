// SPDX-License-Identifier: GPL-3.0-or-later
// Plays the first screens on the web page as a phone held sideways would: a
// small high-density touch screen, no keyboard. The on-screen keys must be
// shown, and taps on them and answers sent from the text field must move the
// game exactly as the native game's keys do (the canvas equal to its
// --screenshot at each step); held upright, the page asks to turn it. Any
// error in the page's console fails it.
//
//   node touch_test.js --site DIR --native BIN --work DIR
// Status 0 passed, 1 failed, 77 skipped (no page built).
'use strict';

const { sleep } = require('./cdp');
const { pageNative } = require('./native');
const { startPageTest, inBrowser, runMain } = require('./run');
const { awaitScreen } = require('./screens');

async function main() {
  const options = startPageTest(['site', 'native', 'work']);
  if (!options) return 77;
  const native = pageNative(options);

  return inBrowser(options, async (page, browser, server) => {
    await page.send('Emulation.setDeviceMetricsOverride',
                    { width: 915, height: 412, deviceScaleFactor: 2.625, mobile: true });
    await page.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
    await page.open(server.url);
    const shown = (id) => page.evaluate(`getComputedStyle(document.getElementById('${id}')).display !== 'none'`);
    if (!(await shown('touch-keys'))) throw new Error('a touch screen without a keyboard is not shown the on-screen keys');
    if (await shown('turn-hint')) throw new Error('a phone held sideways is still asked to turn');

    const steps = [
      ['welcome', [], null],
      ['drive_question', ['key Space'], async () => page.tap('#touch-keys button[data-key="Space"]')],
      // An answer typed in the field is sent with Enter after it.
      ['title', ['key Space', 'type b', 'key Enter'], async () => {
        await page.tap('#typed-text');
        await page.send('Input.insertText', { text: 'b' });
        await page.tap('#typed button[type="submit"]');
      }],
      // The title asks for G alone: an answer from the field would bring an
      // Enter that the next question takes.
      ['hints_question', ['key Space', 'type b', 'key Enter', 'key G', 'idle 1'],
       async () => page.tap('#touch-keys button[data-key="G"]')],
      ['instructions', ['key Space', 'type b', 'key Enter', 'key G', 'idle 1', 'key Y'],
       async () => page.tap('#touch-keys button[data-key="Y"]')],
    ];
    for (const [name, lines, act] of steps) {
      if (act) await act();
      console.log(await awaitScreen(page, name, native(name, lines), options));
    }
    // Held upright, the screen is small: the page says to turn it.
    await page.send('Emulation.setDeviceMetricsOverride',
                    { width: 412, height: 915, deviceScaleFactor: 2.625, mobile: true });
    await sleep(200);
    if (!(await shown('turn-hint'))) throw new Error('a phone held upright is not told to turn sideways');
  });
}

runMain('touch_test', main);
