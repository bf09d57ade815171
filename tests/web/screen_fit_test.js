// SPDX-License-Identifier: GPL-3.0-or-later
// The screen's size and scaling for a table of spaces and pixel densities
// (page.js applies them; the browser tests check the page follows them).
//   node screen_fit_test.js SCREEN_FIT_JS
'use strict';

const { fitScreen } = require(require('path').resolve(process.argv[2]));

const picture = { width: 640, height: 400 };
// [space width, height (CSS px), ratio, whole, sharp, shown width, height (CSS px)]
const cases = [
  [1280, 800, 1, 2, false, 1280, 800],   // two whole steps fill it
  [1366, 668, 1, 1, true, 1068.8, 668],  // a laptop: one whole step would leave 64% unused
  [1366, 768, 1, 1, true, 1228.8, 768],  // the same laptop in full screen
  [1920, 1000, 1, 2, true, 1600, 1000],  // 2 of 2.5 leaves 36% unused
  [1400, 860, 1, 2, false, 1280, 800],   // 2 of 2.15 leaves 13% unused: whole
  [844, 330, 3, 2, true, 528, 330],      // a phone on its side, 3 dppx: 2 of 2.47
  [640, 400, 1, 1, false, 640, 400],
  [500, 400, 1, 1, true, 500, 312.5],    // less than one step: shrunk smoothly
  [0, 0, 1, 1, false, 640, 400],         // no space yet (laid out later)
];
let failed = 0;
for (const [w, h, ratio, whole, sharp, cssWidth, cssHeight] of cases) {
  const got = fitScreen(w, h, ratio, picture);
  const want = { whole, sharp, cssWidth, cssHeight };
  if (JSON.stringify(got) !== JSON.stringify(want)) {
    console.error(`${w}x${h} at ${ratio} dppx: ${JSON.stringify(got)}, not ${JSON.stringify(want)}`);
    failed = 1;
  }
}
if (!failed) console.log(`${cases.length} spaces fitted`);
process.exit(failed);
