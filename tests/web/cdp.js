// SPDX-License-Identifier: GPL-3.0-or-later
// A small driver of a headless Chromium over its DevTools protocol, spoken as
// NUL-terminated JSON on file descriptors 3 (to the browser) and 4 (from it),
// and a static file server for the page. Everything it starts is ended and
// removed on success, failure, timeout or signal.
'use strict';

const childProcess = require('child_process');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const { decodePng } = require('./png');

// ---------------------------------------------------------------------------
// Clean-up of everything started here, however the run ends.

const cleanups = new Set();

function atExit(fn) {
  cleanups.add(fn);
  return () => cleanups.delete(fn);
}

function runCleanups() {
  for (const fn of [...cleanups].reverse()) {
    cleanups.delete(fn);
    try { fn(); } catch { /* the rest still run */ }
  }
}

process.on('exit', runCleanups);
for (const [signal, status] of [['SIGINT', 130], ['SIGTERM', 143], ['SIGHUP', 129]]) {
  process.on(signal, () => {
    process.stderr.write(`ended by ${signal}\n`);
    runCleanups();
    process.exit(status);
  });
}

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// Resolves with the promise, or rejects with `what` after ms milliseconds.
function withTimeout(promise, ms, what) {
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`timed out after ${ms / 1000} s ${what}`)), ms);
  });
  return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

// ---------------------------------------------------------------------------
// The static server: the folder's files on 127.0.0.1 at a free port.

const kTypes = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript',
  '.css': 'text/css', '.wasm': 'application/wasm', '.json': 'application/json',
  '.png': 'image/png', '.svg': 'image/svg+xml', '.ico': 'image/x-icon',
};

async function serveFolder(root) {
  const base = path.resolve(root);
  if (!fs.existsSync(path.join(base, 'index.html'))) throw new Error(`no page at ${base}/index.html`);
  const server = http.createServer((request, reply) => {
    let file;
    try {
      const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
      file = path.resolve(base, `.${name.endsWith('/') ? `${name}index.html` : name}`);
    } catch {
      file = null;
    }
    if (!file || (file !== base && !file.startsWith(base + path.sep)) || !fs.existsSync(file) ||
        !fs.statSync(file).isFile()) {
      reply.writeHead(404, { 'Content-Type': 'text/plain' });
      reply.end('not found\n');
      return;
    }
    const type = kTypes[path.extname(file).toLowerCase()] || 'application/octet-stream';
    // Any origin may fetch the files: a page in a sandboxed frame has none of its own.
    reply.writeHead(200, { 'Content-Type': type, 'Cache-Control': 'no-store', 'Access-Control-Allow-Origin': '*' });
    fs.createReadStream(file).pipe(reply);
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', resolve);
  });
  const forget = atExit(() => server.close());
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    close() { forget(); server.closeAllConnections(); server.close(); },
  };
}

// ---------------------------------------------------------------------------
// The browser.

// The program named by the environment variable, else the first of the
// names found on the PATH; null when none is.
function findProgram(variable, names) {
  const candidates = process.env[variable] ? [process.env[variable]] : names;
  for (const name of candidates) {
    if (name.includes('/')) {
      if (fs.existsSync(name)) return name;
      continue;
    }
    for (const dir of (process.env.PATH || '').split(':')) {
      const file = path.join(dir || '.', name);
      try {
        fs.accessSync(file, fs.constants.X_OK);
        return file;
      } catch { /* next */ }
    }
  }
  return null;
}

function findChromium() {
  const program = findProgram('CHROMIUM', ['chromium', 'chromium-browser']);
  if (!program) throw new Error('chromium not found (apt-get install chromium, or set CHROMIUM to its path)');
  return program;
}

class Browser {
  // Starts a headless Chromium with a fresh profile in a new folder under
  // profileIn; rejects if it does not answer within timeoutMs. (A run killed
  // outright takes the browser with it, as its pipe closes, but leaves the
  // profile: a folder the caller clears anyway is the place for it.)
  static async launch({ timeoutMs = 30000, profileIn = os.tmpdir() } = {}) {
    const program = findChromium();
    const profile = fs.mkdtempSync(path.join(profileIn, 'chromium-profile-'));
    const args = [
      '--headless=new', '--remote-debugging-pipe', `--user-data-dir=${profile}`,
      '--no-first-run', '--no-default-browser-check', '--disable-extensions',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--disable-gpu', '--mute-audio', '--window-size=1280,900', 'about:blank',
    ];
    // A root user (a container, CI) cannot use Chromium's sandbox.
    if (process.getuid && process.getuid() === 0) args.unshift('--no-sandbox');
    const child = childProcess.spawn(program, args, {
      stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'],
      detached: true,  // its own process group: its helpers end with it
    });
    const browser = new Browser(child, profile);
    try {
      await withTimeout(Promise.race([browser.send('Browser.getVersion'), browser.exited]),
                        timeoutMs, 'waiting for chromium to start');
    } catch (error) {
      browser.close();
      throw new Error(`${error.message}${browser.stderrTail()}`);
    }
    return browser;
  }

  constructor(child, profile) {
    this.child = child;
    this.profile = profile;
    this.nextId = 1;
    this.pending = new Map();
    this.listeners = new Set();
    this.stderr = '';
    this.closed = false;
    this.forget = atExit(() => this.close());
    child.stderr.on('data', (data) => { this.stderr = (this.stderr + data).slice(-4000); });
    this.exited = new Promise((_, reject) => {
      child.on('error', (error) => reject(new Error(`chromium did not start: ${error.message}`)));
      child.on('exit', (code, signal) => {
        this.closed = true;
        const error = new Error(`chromium ended (${signal || `status ${code}`})${this.stderrTail()}`);
        for (const { reject: fail } of this.pending.values()) fail(error);
        this.pending.clear();
        reject(error);
      });
    });
    this.exited.catch(() => {});
    const input = child.stdio[4];
    let buffered = Buffer.alloc(0);
    input.on('data', (data) => {
      buffered = Buffer.concat([buffered, data]);
      let end;
      while ((end = buffered.indexOf(0)) >= 0) {
        const text = buffered.subarray(0, end).toString('utf8');
        buffered = buffered.subarray(end + 1);
        this.dispatch(JSON.parse(text));
      }
    });
    child.stdio[3].on('error', () => {});
  }

  stderrTail() {
    const tail = this.stderr.trim().split('\n').slice(-5).join('\n');
    return tail ? `; chromium said:\n${tail}` : '';
  }

  dispatch(message) {
    if (message.id !== undefined) {
      const call = this.pending.get(message.id);
      if (!call) return;
      this.pending.delete(message.id);
      if (message.error) call.reject(new Error(`${call.method}: ${message.error.message}`));
      else call.resolve(message.result);
      return;
    }
    for (const listener of [...this.listeners]) listener(message);
  }

  // Sends one command (to the page of sessionId, if given) and resolves with
  // its result.
  send(method, params = {}, sessionId = undefined, timeoutMs = 30000) {
    if (this.closed) return Promise.reject(new Error(`${method}: chromium has ended`));
    const id = this.nextId++;
    const message = { id, method, params };
    if (sessionId) message.sessionId = sessionId;
    const reply = new Promise((resolve, reject) => this.pending.set(id, { resolve, reject, method }));
    this.child.stdio[3].write(`${JSON.stringify(message)}\0`);
    return withTimeout(reply, timeoutMs, `waiting for ${method}`).finally(() => this.pending.delete(id));
  }

  on(listener) {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  // Opens a new tab on about:blank and returns its Page.
  async newPage() {
    const { targetId } = await this.send('Target.createTarget', { url: 'about:blank' });
    const { sessionId } = await this.send('Target.attachToTarget', { targetId, flatten: true });
    const page = new Page(this, targetId, sessionId);
    await page.start();
    return page;
  }

  // The browser's processes: [{ pid, type }] with type 'browser', 'renderer',
  // 'gpu-process', 'utility', ... read from /proc (the process group).
  processes() {
    const list = [];
    for (const entry of fs.readdirSync('/proc')) {
      if (!/^[0-9]+$/.test(entry)) continue;
      try {
        const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
        const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
        if (Number(fields[2]) !== this.child.pid) continue;  // the process group
        // Chromium rewrites its helpers' command lines into one string.
        const cmdline = fs.readFileSync(`/proc/${entry}/cmdline`, 'utf8');
        const type = /--type=([^\s\0]+)/.exec(cmdline);
        list.push({ pid: Number(entry), type: type ? type[1] : 'browser' });
      } catch { /* gone meanwhile */ }
    }
    return list;
  }

  // Asks the browser to close (it ends its helpers in order), then makes sure.
  async shutdown() {
    if (!this.closed) {
      this.send('Browser.close', {}, undefined, 3000).catch(() => {});
      await withTimeout(this.exited, 3000, 'waiting for chromium to close').catch(() => {});
    }
    this.close();
  }

  close() {
    this.forget();
    if (!this.closed) {
      this.closed = true;
      try { process.kill(-this.child.pid, 'SIGKILL'); } catch { /* already gone */ }
    }
    fs.rmSync(this.profile, { recursive: true, force: true });
  }
}

// CPU time (user + system, in seconds) a process has used, from /proc.
function cpuSeconds(pid) {
  const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  const ticks = Number(fields[11]) + Number(fields[12]);  // utime, stime
  return ticks / clockTicks();
}

let ticksPerSecond = null;
function clockTicks() {
  if (ticksPerSecond === null) {
    try {
      ticksPerSecond = Number(childProcess.execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' })) || 100;
    } catch {
      ticksPerSecond = 100;
    }
  }
  return ticksPerSecond;
}

// ---------------------------------------------------------------------------
// One tab.

// Reads the canvas #screen through a copy (so the page's own choice of
// context stays free), as a PNG data URL: the browser's encoder is far faster
// than building the pixels up in script, and PNG keeps every pixel exact.
const kReadCanvas = `(() => {
  const canvas = document.getElementById('screen');
  if (!canvas) return null;
  const copy = document.createElement('canvas');
  copy.width = canvas.width;
  copy.height = canvas.height;
  copy.getContext('2d').drawImage(canvas, 0, 0);
  return copy.toDataURL('image/png');
})()`;

class Page {
  constructor(browser, targetId, sessionId) {
    this.browser = browser;
    this.targetId = targetId;
    this.sessionId = sessionId;
    this.errors = [];
    this.loads = 0;
    this.loadWaiters = new Set();
    browser.on((message) => {
      if (message.sessionId !== sessionId) return;
      this.event(message.method, message.params || {});
    });
  }

  async start() {
    for (const domain of ['Page', 'Runtime', 'Log']) await this.send(`${domain}.enable`);
    await this.send('Emulation.setFocusEmulationEnabled', { enabled: true });
  }

  send(method, params = {}, timeoutMs = undefined) {
    return this.browser.send(method, params, this.sessionId, timeoutMs);
  }

  event(method, params) {
    if (method === 'Runtime.consoleAPICalled' && (params.type === 'error' || params.type === 'assert')) {
      const text = (params.args || []).map((a) => (a.value !== undefined ? String(a.value) : a.description || a.type)).join(' ');
      this.errors.push(`console.${params.type}: ${text}`);
    } else if (method === 'Runtime.exceptionThrown') {
      const d = params.exceptionDetails || {};
      const what = (d.exception && d.exception.description) || d.text || 'exception';
      this.errors.push(`uncaught: ${what}${d.url ? ` (${d.url}:${d.lineNumber + 1})` : ''}`);
    } else if (method === 'Log.entryAdded' && params.entry && params.entry.level === 'error') {
      const e = params.entry;
      // The page asks every host once for the world best ten; a plain static
      // host has none (404), and the page then goes without it.
      if (e.source === 'network' && e.url && new URL(e.url).pathname === '/api/best') return;
      this.errors.push(`${e.source}: ${e.text}${e.url ? ` (${e.url})` : ''}`);
    } else if (method === 'Page.loadEventFired') {
      ++this.loads;
      for (const waiter of [...this.loadWaiters]) waiter();
    }
  }

  // Resolves at the next load event after the call (or the count given).
  loadAfter(count = this.loads) {
    return new Promise((resolve) => {
      const check = () => {
        if (this.loads > count) {
          this.loadWaiters.delete(check);
          resolve();
        }
      };
      this.loadWaiters.add(check);
      check();
    });
  }

  async open(url, timeoutMs = 30000) {
    const before = this.loads;
    const reply = await this.send('Page.navigate', { url });
    if (reply.errorText) throw new Error(`the page at ${url} failed to load: ${reply.errorText}`);
    await withTimeout(this.loadAfter(before), timeoutMs, `waiting for ${url} to load`);
    await this.checkCanvas(url);
  }

  async reload(timeoutMs = 30000) {
    const before = this.loads;
    await this.send('Page.reload', { ignoreCache: true });
    await withTimeout(this.loadAfter(before), timeoutMs, 'waiting for the page to load again');
    await this.checkCanvas('the reloaded page');
  }

  async checkCanvas(what) {
    if (!(await this.evaluate("!!document.getElementById('screen')"))) {
      throw new Error(`${what} has no canvas #screen`);
    }
    // The keys go to the screen as shown (#view), where the page has one.
    await this.evaluate("(document.getElementById('view') || document.getElementById('screen')).focus()");
  }

  // The value of a JavaScript expression in the page (promises awaited).
  async evaluate(expression, timeoutMs = undefined) {
    const reply = await this.send('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true },
                                  timeoutMs);
    if (reply.exceptionDetails) {
      const d = reply.exceptionDetails;
      throw new Error(`in the page: ${(d.exception && d.exception.description) || d.text}`);
    }
    return reply.result.value;
  }

  // The canvas as { width, height, rgb: Buffer }.
  async canvas() {
    const url = await this.evaluate(kReadCanvas);
    if (!url) throw new Error('the page has no canvas #screen');
    return decodePng(Buffer.from(url.slice(url.indexOf(',') + 1), 'base64'), 'the canvas');
  }

  // One key press and release, as a keyboard sends it (see keys.js).
  async press(event) {
    const common = {
      key: event.key, code: event.code, windowsVirtualKeyCode: event.vk,
      modifiers: event.modifiers || 0,
    };
    const down = { type: event.text ? 'keyDown' : 'rawKeyDown', ...common };
    if (event.text && !(event.modifiers & 2)) Object.assign(down, { text: event.text, unmodifiedText: event.text });
    await this.send('Input.dispatchKeyEvent', down);
    await this.send('Input.dispatchKeyEvent', { type: 'keyUp', ...common });
  }

  // The middle of the element the selector names, in the page's CSS pixels.
  async centre(selector) {
    const box = await this.evaluate(`(() => {
      const e = document.querySelector(${JSON.stringify(selector)});
      if (!e) return null;
      const r = e.getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
    })()`);
    if (!box) throw new Error(`the page has no ${selector}`);
    return box;
  }

  // A mouse click in the middle of the element, as a player's click (a user
  // gesture to the page).
  async click(selector) {
    const { x, y } = await this.centre(selector);
    for (const type of ['mousePressed', 'mouseReleased']) {
      await this.send('Input.dispatchMouseEvent', { type, x, y, button: 'left', clickCount: 1 });
    }
  }

  // A finger's tap in the middle of the element (touch emulation must be on).
  async tap(selector) {
    const { x, y } = await this.centre(selector);
    await this.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y }] });
    await this.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  }

  // Chooses files in the file input the selector names (its change event fires).
  async chooseFiles(selector, files) {
    const { root } = await this.send('DOM.getDocument', { depth: 0 });
    const { nodeId } = await this.send('DOM.querySelector', { nodeId: root.nodeId, selector });
    if (!nodeId) throw new Error(`the page has no ${selector}`);
    await this.send('DOM.setFileInputFiles', { nodeId, files: files.map((f) => path.resolve(f)) });
  }
}

module.exports = { Browser, Page, serveFolder, findChromium, findProgram, kReadCanvas, cpuSeconds, sleep, withTimeout, atExit };
