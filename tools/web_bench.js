#!/usr/bin/env node
// SPDX-License-Identifier: GPL-3.0-or-later
// A measured run of the web page in a headless Chromium, printed as a plain
// report (a benchmark, not a test: nothing here passes or fails):
//   - the bundle: each file of the site and the total, raw and gzipped;
//   - the time from the start of the page's load to the first canvas frame
//     equal to the native welcome screenshot, on a first visit and a reload;
//   - CPU over 10 s idle on the welcome screen (before the first key starts
//     the sound), idle on the title screen and while playing, as the tab's
//     main-thread task time (DevTools Performance.getMetrics TaskDuration), the
//     renderer processes' and the whole browser's CPU time (/proc), beside
//     the same figures for the tab on about:blank;
//   - the frame time: a key event to the canvas drawn, at the drive question;
//   - the floor under those figures: a bare page with a canvas of the game's
//     size where one cell changes 20 times a second (the game's pass rate),
//     without and with a running audio output, in the same browser.
//     Whatever draws the game's frames on a canvas in this browser costs at
//     least that much.
// What it cannot measure (the page does not play yet, say) it names.
//
// --font and --aspect go to the page as ?args= (and the font to the native
// screenshots), to compare the page's fonts and shapes.
//
//   node tools/web_bench.js [--site build-web/site] [--native build/src/app/glimmerdome]
//                           [--seconds 10] [--font vga|ega|cga|unifont] [--aspect 4:3|square]
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const root = path.resolve(__dirname, '..');
const { Browser, serveFolder, cpuSeconds, sleep } = require(`${root}/tests/web/cdp`);
const { keyEvent } = require(`${root}/tests/web/keys`);
const { nativeScreenshot, pageDrives } = require(`${root}/tests/web/native`);
const { awaitScreen } = require(`${root}/tests/web/screens`);

const options = { site: `${root}/build-web/site`, native: `${root}/build/src/app/glimmerdome`, seconds: 10,
                  font: null, aspect: null };
for (let i = 2; i < process.argv.length; i += 2) {
  const name = process.argv[i].replace(/^--/, '');
  if (!(name in options) || process.argv[i + 1] === undefined) {
    console.error('usage: node tools/web_bench.js [--site DIR] [--native BIN] [--seconds N] [--font NAME] ' +
                  '[--aspect 4:3|square]');
    process.exit(2);
  }
  options[name] = name === 'seconds' ? Number(process.argv[i + 1]) : process.argv[i + 1];
}

const notMeasured = [];
const lines = [];
const say = (line = '') => { lines.push(line); console.log(line); };

function bundleReport() {
  const files = [];
  const walk = (dir) => {
    for (const entry of fs.readdirSync(dir, { withFileTypes: true }).sort((a, b) => a.name.localeCompare(b.name))) {
      const file = path.join(dir, entry.name);
      if (entry.isDirectory()) walk(file);
      else files.push(file);
    }
  };
  walk(options.site);
  say('Bundle (bytes)                     raw     gzip -9');
  let raw = 0;
  let gzipped = 0;
  for (const file of files) {
    const bytes = fs.readFileSync(file);
    const packed = zlib.gzipSync(bytes, { level: 9 }).length;
    raw += bytes.length;
    gzipped += packed;
    say(`  ${path.relative(options.site, file).padEnd(26)} ${String(bytes.length).padStart(9)} ${String(packed).padStart(11)}`);
  }
  say(`  ${'total'.padEnd(26)} ${String(raw).padStart(9)} ${String(gzipped).padStart(11)}`);
}

// The pixels' hash, the same in node and in the page: FNV-1a over the red,
// green and blue bytes of RGBA data.
const kHashSource = `function pictureHash(rgba) {
  let h = 0x811c9dc5;
  for (let i = 0; i < rgba.length; ++i) {
    if ((i & 3) === 3) continue;
    h = Math.imul(h ^ rgba[i], 0x01000193);
  }
  return h >>> 0;
}`;
const pictureHash = new Function(`${kHashSource}; return pictureHash;`)();

function rgbaOf(picture) {
  const rgba = Buffer.alloc(picture.width * picture.height * 4, 255);
  for (let p = 0; p < picture.width * picture.height; ++p) picture.rgb.copy(rgba, p * 4, p * 3, p * 3 + 3);
  return rgba;
}

// Put into the page before its own scripts run: notes when the canvas first
// shows the welcome screen (checked each animation frame), when each key
// event arrives, and when the page draws on the canvas with a 2D context.
function probeSource(welcomeHash) {
  return `(() => {
  ${kHashSource}
  const probe = window.__glimmerProbe = { welcomeAt: null, watching: true, keys: [], draws: [] };
  for (const name of ['putImageData', 'drawImage']) {
    const original = CanvasRenderingContext2D.prototype[name];
    CanvasRenderingContext2D.prototype[name] = function (...args) {
      const result = original.apply(this, args);
      if (this.canvas && this.canvas.id === 'screen') probe.draws.push(performance.now());
      return result;
    };
  }
  addEventListener('keydown', (event) => probe.keys.push(event.timeStamp), true);
  const copy = document.createElement('canvas');
  function watch() {
    if (!probe.watching) return;
    const canvas = document.getElementById('screen');
    if (canvas && canvas.width > 0) {
      copy.width = canvas.width;
      copy.height = canvas.height;
      const context = copy.getContext('2d', { willReadFrequently: true });
      context.drawImage(canvas, 0, 0);
      if (pictureHash(context.getImageData(0, 0, copy.width, copy.height).data) === ${welcomeHash}) {
        probe.welcomeAt = performance.now();
        return;
      }
    }
    requestAnimationFrame(watch);
  }
  requestAnimationFrame(watch);
})();`;
}

async function loadTime(page, url, what) {
  if (url) await page.open(url);
  else await page.reload();
  const started = Date.now();
  let at = null;
  while (at === null && Date.now() - started < 30000) {
    at = await page.evaluate('window.__glimmerProbe && window.__glimmerProbe.welcomeAt');
    if (at === null) await sleep(50);
  }
  await page.evaluate('window.__glimmerProbe && (window.__glimmerProbe.watching = false)');
  if (at === null) {
    notMeasured.push(`load to the welcome screen (${what}): the canvas never showed it within 30 s`);
    return false;
  }
  say(`Load to the welcome screen, ${what}: ${at.toFixed(0)} ms`);
  return true;
}

async function taskSeconds(page) {
  const { metrics } = await page.send('Performance.getMetrics');
  const task = metrics.find((m) => m.name === 'TaskDuration');
  return task ? task.value : NaN;
}

// CPU over the measuring time, in percent of one core, while `during` runs.
async function cpuReport(browser, page, what, during = async () => sleep(options.seconds * 1000)) {
  const processes = browser.processes();
  const sum = (list) => list.reduce((total, p) => {
    try { return total + cpuSeconds(p.pid); } catch { return total; }
  }, 0);
  const renderers = processes.filter((p) => p.type === 'renderer');
  const before = { task: await taskSeconds(page), renderers: sum(renderers), all: sum(processes), at: Date.now() };
  await during();
  const seconds = (Date.now() - before.at) / 1000;
  const share = (used) => `${((100 * used) / seconds).toFixed(2)}%`;
  say(`CPU ${what}, ${seconds.toFixed(1)} s (percent of one core):`);
  const row = (label, used) => say(`  ${label.padEnd(62)} ${share(used).padStart(7)}`);
  row("the tab's main thread (Performance.getMetrics TaskDuration)", (await taskSeconds(page)) - before.task);
  row(`the renderer processes (/proc utime+stime, ${renderers.length} of them)`, sum(renderers) - before.renderers);
  row(`the whole browser (/proc utime+stime, ${processes.length} processes)`, sum(processes) - before.all);
}

// A bare page: the game's canvas size and scaling, one 8x16 cell changed at
// the game's pass rate; ?sound=1 also runs an oscillator to the speakers.
const kFloorPage = `<!doctype html><meta charset="utf-8"><title>floor</title><link rel="icon" href="data:,">
<body style="margin:0;background:#000">
<canvas id="screen" style="display:block;image-rendering:pixelated"></canvas>
<script>
const query = new URLSearchParams(location.search);
const canvas = document.getElementById('screen');
canvas.width = Number(query.get('w'));
canvas.height = Number(query.get('h'));
canvas.style.width = query.get('cssw');
canvas.style.height = query.get('cssh');
const context = canvas.getContext('2d', { alpha: false });
context.fillRect(0, 0, canvas.width, canvas.height);
const cell = context.createImageData(8, 16);
let n = 0;
setInterval(() => {
  ++n;
  for (let i = 0; i < cell.data.length; i += 4) cell.data.set([(n * 37) & 255, i & 255, 0, 255], i);
  context.putImageData(cell, (n % 80) * 8, (Math.floor(n / 80) % 25) * 16);
}, 50);
window.startSound = () => {
  const audio = new AudioContext();
  const tone = audio.createOscillator();
  const level = audio.createGain();
  level.gain.value = 0.1;
  tone.connect(level).connect(audio.destination);
  tone.start();
  return audio.state;
};
</script>`;

async function floorReport(browser, page, work) {
  const size = await page.evaluate(`(() => {
    // The game's canvas, at the size the page shows it (#view, where it has one).
    const c = document.getElementById('screen');
    const shown = document.getElementById('view') || c;
    return c ? { w: c.width, h: c.height, cssw: shown.style.width, cssh: shown.style.height } : null;
  })()`);
  if (!size || !size.w) {
    notMeasured.push('the floor: the game page had no canvas size to copy');
    return;
  }
  const folder = path.join(work, 'floor');
  fs.mkdirSync(folder, { recursive: true });
  fs.writeFileSync(path.join(folder, 'index.html'), kFloorPage);
  const server = await serveFolder(folder);
  try {
    await page.open(`${server.url}index.html?${new URLSearchParams(size)}`);
    await sleep(2000);
    await cpuReport(browser, page, `the floor: a bare ${size.w}x${size.h} canvas (shown ${size.cssw} by ${size.cssh}), ` +
                    'one cell changed 20 times a second');
    await page.press(keyEvent('Space'));  // the gesture that lets sound start
    const state = await page.evaluate('startSound()');
    await sleep(1000);
    await cpuReport(browser, page, `the floor with sound: the same, and an oscillator playing (audio ${state})`);
  } finally {
    server.close();
  }
}

function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.max(0, Math.ceil((p / 100) * sorted.length) - 1))];
}

// Alternately types a letter and takes it back at the drive question: each
// key changes the screen, and the first draw after the key is its frame.
async function frameTimeReport(page) {
  const samples = [];
  for (let i = 0; i < 40; ++i) {
    const keys = await page.evaluate('window.__glimmerProbe.keys.length');
    await page.press(keyEvent(i % 2 === 0 ? 'a' : 'Backspace'));
    await sleep(150);
    const latency = await page.evaluate(`(() => {
      const probe = window.__glimmerProbe;
      const key = probe.keys[${keys}];
      if (key === undefined) return null;
      const draw = probe.draws.find((t) => t >= key);
      return draw === undefined ? null : draw - key;
    })()`);
    if (latency !== null) samples.push(latency);
  }
  if (samples.length === 0) {
    notMeasured.push('frame time: no 2D draw on the canvas followed a key (drawn some other way, or not at all)');
    return;
  }
  samples.sort((a, b) => a - b);
  say(`Frame time, a key event to the canvas drawn (${samples.length} of 40 keys at the drive question):`);
  say(`  median ${percentile(samples, 50).toFixed(1)} ms, 95th percentile ${percentile(samples, 95).toFixed(1)} ms, ` +
      `longest ${samples[samples.length - 1].toFixed(1)} ms`);
}

async function press(page, ...names) {
  for (const name of names) {
    await page.press(keyEvent(name));
    await sleep(100);
  }
}

async function main() {
  if (!fs.existsSync(path.join(options.site, 'index.html'))) {
    console.error(`web_bench: no page at ${options.site} (bash tools/web.sh builds it)`);
    return 2;
  }
  if (!fs.existsSync(options.native)) {
    console.error(`web_bench: no native program at ${options.native} (it draws the screens to wait for)`);
    return 2;
  }
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'glimmer-web-bench-'));
  const drives = pageDrives(options.site);
  const screen = (name, script) => nativeScreenshot({ bin: options.native, lines: script, work, name, drives,
                                                     font: options.font });
  const look = [...(options.font ? ['--font', options.font] : []), ...(options.aspect ? ['--aspect', options.aspect] : [])];
  const query = look.length > 0 ? `?${new URLSearchParams({ args: look.join(' ') })}` : '';
  const screens = {
    welcome: screen('welcome', []),
    drive_question: screen('drive_question', ['key Space']),
    title: screen('title', ['key Space', 'type b', 'key Enter']),
    good_luck: screen('good_luck', ['key Space', 'type b', 'key Enter', 'key G', 'idle 1', 'key N',
                                    'key Space', 'key N', 'idle 1']),
  };
  const wait = (page, name) => awaitScreen(page, name, screens[name], { timeout: 20, work });

  say(`Web page benchmark: ${options.site}${query}, on ${os.cpus().length} cores (${os.cpus()[0].model.trim()})`);
  say();
  bundleReport();
  say();

  const server = await serveFolder(options.site);
  const browser = await Browser.launch();
  try {
    const { product } = await browser.send('Browser.getVersion');
    say(`Browser: ${product}, headless`);
    const page = await browser.newPage();
    await page.send('Performance.enable');
    await sleep(3000);  // the browser's own start-up work settles
    await cpuReport(browser, page, 'of the same tab on about:blank, for comparison');
    const probe = await page.send('Page.addScriptToEvaluateOnNewDocument',
                                  { source: probeSource(pictureHash(rgbaOf(screens.welcome))) });
    const plays = await loadTime(page, server.url + query, 'first visit (empty storage)');
    if (plays) await loadTime(page, null, 'reload');
    if (!plays) {
      notMeasured.push('CPU idle on the title screen, CPU while playing and frame time: the page never ' +
                       'showed the welcome screen');
      await sleep(1000);
      await cpuReport(browser, page, 'on the page as it stands (no game shown)');
    } else {
      await sleep(1000);
      await cpuReport(browser, page, 'idle on the welcome screen, before any key (so before the sound starts)');
      await press(page, 'Space');
      await wait(page, 'drive_question');
      await frameTimeReport(page);
      await press(page, 'b', 'Enter');
      await wait(page, 'title');
      await sleep(2000);
      await cpuReport(browser, page, 'idle on the title screen');
      await press(page, 'G');
      await sleep(500);
      await press(page, 'N');
      await sleep(500);
      await press(page, 'Space');
      await sleep(500);
      await press(page, 'N');
      await wait(page, 'good_luck');
      await press(page, 'Space');
      await cpuReport(browser, page, 'playing (a key every 400 ms: left, fire, right, fire)', async () => {
        const cycle = ['L', 'F', 'R', 'F'];
        for (let i = 0; i < options.seconds * 2.5; ++i) {
          await page.press(keyEvent(cycle[i % cycle.length]));
          await sleep(400);
        }
      });
      // The floor page runs without the probe (which watches the canvas).
      await page.send('Page.removeScriptToEvaluateOnNewDocument', { identifier: probe.identifier });
      await floorReport(browser, page, work);
    }
    if (page.errors.length > 0) say(`Errors in the page's console: ${page.errors.length} (first: ${page.errors[0]})`);
  } catch (error) {
    notMeasured.push(`the rest: ${error.message}`);
  } finally {
    await browser.shutdown();
    server.close();
    if (notMeasured.length === 0) fs.rmSync(work, { recursive: true, force: true });
  }
  say('Goal: under 3% of a core while idle and while playing.');
  if (notMeasured.length > 0) {
    say();
    say('Not measured:');
    for (const what of notMeasured) say(`  - ${what}`);
    say(`(the native screenshots and any canvas pictures are in ${work})`);
  }
  return 0;
}

main().then((status) => process.exit(status), (error) => {
  console.error(`web_bench: ${error.message}`);
  process.exit(1);
});
