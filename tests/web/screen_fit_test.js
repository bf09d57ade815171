// SPDX-License-Identifier: GPL-3.0-or-later
// The screen's size and scaling for a table of spaces and pixel densities
// (page.js applies them; the browser tests check the page follows them).
//   node screen_fit_test.js SCREEN_FIT_JS
'use strict';

const { fitScreen } = require(require('path').resolve(process.argv[2]));

const unifont = { width: 640, height: 400 };
const vga = { width: 720, height: 400 };
const ega = { width: 640, height: 350 };
const cga = { width: 640, height: 200 };
// [picture, aspect, space width, height (CSS px), ratio, whole, rowWhole, sharp,
//  shown width, height (CSS px)]
const cases = [
  [unifont, 'square', 1280, 800, 1, 2, 2, false, 1280, 800],   // two whole steps fill it
  [unifont, 'square', 1366, 668, 1, 1, 1, true, 1068.8, 668],  // a laptop: one whole step would leave 64% unused
  [unifont, 'square', 1366, 768, 1, 1, 1, true, 1228.8, 768],  // the same laptop in full screen
  [unifont, 'square', 1920, 1000, 1, 2, 2, true, 1600, 1000],  // 2 of 2.5 leaves 36% unused
  [unifont, 'square', 1400, 860, 1, 2, 2, false, 1280, 800],   // 2 of 2.15 leaves 13% unused: whole
  [unifont, 'square', 844, 330, 3, 2, 2, true, 528, 330],      // a phone on its side, 3 dppx: 2 of 2.47
  [unifont, 'square', 640, 400, 1, 1, 1, false, 640, 400],
  [unifont, 'square', 500, 400, 1, 1, 1, true, 500, 312.5],    // less than one step: shrunk smoothly
  [unifont, 'square', 0, 0, 1, 1, 1, false, 640, 400],         // no space yet (laid out later)
  [vga, 'square', 1440, 800, 1, 2, 2, false, 1440, 800],
  // 4:3: whole steps across and as many whole rows as fit, then stretched down.
  [vga, '4:3', 1920, 1080, 1, 2, 2, true, 1440, 1080],         // 800 rows stretched to 1080
  [vga, '4:3', 1366, 668, 1, 1, 1, true, 890.667, 668],        // the laptop: 1.24 of one step
  [vga, '4:3', 720, 540, 1, 1, 1, true, 720, 540],
  [vga, '4:3', 844, 330, 3, 1, 2, true, 440, 330],             // the phone: 1.83 of one step, 800 rows to 990
  [ega, '4:3', 1280, 960, 1, 2, 2, true, 1280, 960],           // 700 rows stretched to 960
  [cga, '4:3', 640, 480, 1, 1, 2, true, 640, 480],             // 400 rows stretched to 480
  [cga, '4:3', 2560, 1920, 1, 4, 9, true, 2560, 1920],         // 1800 rows stretched to 1920
  [unifont, '4:3', 1280, 960, 1, 2, 2, true, 1280, 960],
  [vga, '4:3', 0, 0, 1, 1, 1, true, 720, 540],                 // no space yet
];
const rounded = (fit) => ({ ...fit, cssWidth: Math.round(fit.cssWidth * 1000) / 1000,
                            cssHeight: Math.round(fit.cssHeight * 1000) / 1000 });
let failed = 0;
for (const [picture, aspect, w, h, ratio, whole, rowWhole, sharp, cssWidth, cssHeight] of cases) {
  const got = rounded(fitScreen(w, h, ratio, picture, aspect));
  const want = { whole, rowWhole, sharp, cssWidth, cssHeight };
  if (JSON.stringify(got) !== JSON.stringify(want)) {
    console.error(`${picture.width}x${picture.height} ${aspect} in ${w}x${h} at ${ratio} dppx: ` +
                  `${JSON.stringify(got)}, not ${JSON.stringify(want)}`);
    failed = 1;
  }
}
if (!failed) console.log(`${cases.length} spaces fitted`);
process.exit(failed);
