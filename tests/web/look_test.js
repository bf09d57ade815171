// SPDX-License-Identifier: GPL-3.0-or-later
// The page's font and shape: in each font given by ?args= the canvas equals
// the native game's --screenshot in that font pixel for pixel (the welcome
// and the title screen, whose frame uses the line-drawing characters); by
// default the page draws in the native default font at 4:3, the view
// enlarged by whole steps and stretched smoothly to 4:3; the menu changes
// font and shape while the game runs and the choice is kept over a reload,
// where an address's ?args= still wins. Any error in the page's console
// fails it.
//
//   node look_test.js --site DIR --native BIN --work DIR
// Status 0 passed, 1 failed, 77 skipped (no page built).
'use strict';

const { sleep } = require('./cdp');
const { keyEvent } = require('./keys');
const { pageNative } = require('./native');
const { startPageTest, inBrowser, runMain } = require('./run');
const { awaitScreen } = require('./screens');

const kTitle = ['key Space', 'type b', 'key Enter'];

// The view as shown: its backing store, its CSS box, whether it is smoothed,
// and what the menu says.
const kView = `(() => {
  const view = document.getElementById('view');
  const box = view.getBoundingClientRect();
  return { backing: [view.width, view.height], css: [box.width, box.height],
           smooth: view.classList.contains('smooth'), ratio: devicePixelRatio,
           font: document.getElementById('font').value, aspect: document.getElementById('aspect').value,
           enabled: !document.getElementById('font').disabled };
})()`;

// The view's shape for a picture of width x height: 4:3, or the picture's own.
function checkShape(what, v, picture, aspect) {
  const [cssWidth, cssHeight] = v.css;
  const want = aspect === '4:3' ? 3 / 4 : picture.height / picture.width;
  const problems = [];
  if (Math.abs(cssHeight - cssWidth * want) > 1) problems.push(`shown ${cssWidth}x${cssHeight}, not in the shape ${aspect}`);
  const across = v.backing[0] / picture.width;
  const down = v.backing[1] / picture.height;
  if (!Number.isInteger(across) || !Number.isInteger(down) || across < 1 || down < 1) {
    problems.push(`the view's ${v.backing} is not whole steps of ${picture.width}x${picture.height}`);
  }
  if (aspect === '4:3') {
    // Whole steps down as far as they fit, then the smoothing stretch the rest.
    if (v.backing[1] > cssHeight * v.ratio + 0.5 || v.backing[1] + picture.height <= cssHeight * v.ratio) {
      problems.push(`${down} whole steps down for ${cssHeight * v.ratio} device pixels`);
    }
    if (!v.smooth) problems.push('the stretch to 4:3 is not smoothed');
  } else if (across !== down) {
    problems.push(`square pixels enlarged ${across} across but ${down} down`);
  }
  if (problems.length > 0) throw new Error(`${what}: ${problems.join('; ')} (${JSON.stringify(v)})`);
  console.log(`${what}: the view is ${v.backing} shown at ${v.css.map(Math.round).join('x')} (${aspect})`);
}

async function typeKeys(page, lines) {
  for (const line of lines) {
    const [kind, what] = line.split(' ');
    const names = kind === 'type' ? Array.from(what) : [what];
    for (const name of names) await page.press(keyEvent(name));
  }
}

// Chooses in the menu as a player does: the choice, then its change event.
async function choose(page, menu, value) {
  await page.evaluate(`(() => { const m = document.getElementById('${menu}'); m.value = '${value}';
    m.dispatchEvent(new Event('change')); })()`);
  await sleep(300);
}

async function main() {
  const options = startPageTest(['site', 'native', 'work']);
  if (!options) return 77;
  const native = pageNative(options);

  return inBrowser(options, async (page, browser, server) => {
    await page.send('Emulation.setDeviceMetricsOverride', { width: 1600, height: 1000, deviceScaleFactor: 1, mobile: false });
    // Each font through the address, square pixels: pixel-exact.
    const sizes = { vga: [720, 400], ega: [640, 350], cga: [640, 200], unifont: [640, 400] };
    for (const [font, [width, height]] of Object.entries(sizes)) {
      await page.open(`${server.url}?args=--font%20${font}%20--aspect%20square`);
      const welcome = native(`welcome_${font}`, [], font);
      if (welcome.width !== width || welcome.height !== height) {
        throw new Error(`the native ${font} screenshot is ${welcome.width}x${welcome.height}, not ${width}x${height}`);
      }
      console.log(await awaitScreen(page, `welcome_${font}`, welcome, options));
      await typeKeys(page, kTitle);
      console.log(await awaitScreen(page, `title_${font}`, native(`title_${font}`, kTitle, font), options));
      const v = await page.evaluate(kView);
      if (v.font !== font || v.aspect !== 'square' || !v.enabled) throw new Error(`the menu shows ${JSON.stringify(v)}`);
      checkShape(`${font}, square`, v, { width, height }, 'square');
    }

    // The default: the native default font, at 4:3.
    await page.open(server.url);
    console.log(await awaitScreen(page, 'welcome', native('welcome', []), options));
    const first = await page.evaluate(kView);
    if (first.font !== 'vga' || first.aspect !== '4:3') throw new Error(`the menu shows ${JSON.stringify(first)} by default`);
    checkShape('the default', first, { width: 720, height: 400 }, '4:3');
    for (const [width, height] of [[1920, 1080], [1366, 768], [900, 700]]) {
      await page.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: 1, mobile: false });
      await sleep(300);
      checkShape(`the default in ${width}x${height}`, await page.evaluate(kView), { width: 720, height: 400 }, '4:3');
    }

    // The menu while the game runs: the new font at once, then square pixels.
    await typeKeys(page, kTitle);
    console.log(await awaitScreen(page, 'title', native('title', kTitle), options));
    await choose(page, 'font', 'cga');
    console.log(await awaitScreen(page, 'title in CGA from the menu', native('title_cga', kTitle, 'cga'), options));
    checkShape('CGA from the menu', await page.evaluate(kView), { width: 640, height: 200 }, '4:3');
    await choose(page, 'aspect', 'square');
    checkShape('square from the menu', await page.evaluate(kView), { width: 640, height: 200 }, 'square');
    await typeKeys(page, ['key G']);  // the keys still go to the game
    await awaitScreen(page, 'after the menu, G', native('title_g', [...kTitle, 'key G', 'idle 1'], 'cga'), options);

    // Kept over a reload; a font in the address wins over the kept one.
    await page.reload();
    console.log(await awaitScreen(page, 'welcome kept in CGA', native('welcome_cga', [], 'cga'), options));
    const kept = await page.evaluate(kView);
    if (kept.font !== 'cga' || kept.aspect !== 'square') throw new Error(`after a reload the menu shows ${JSON.stringify(kept)}`);
    checkShape('kept over a reload', kept, { width: 640, height: 200 }, 'square');
    await page.open(`${server.url}?args=--font%20ega`);
    console.log(await awaitScreen(page, 'welcome in EGA by the address', native('welcome_ega', [], 'ega'), options));
    const given = await page.evaluate(kView);
    if (given.font !== 'ega' || given.aspect !== 'square') throw new Error(`with ?args=--font ega the menu shows ${JSON.stringify(given)}`);
  });
}

runMain('look_test', main);
