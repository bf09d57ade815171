// SPDX-License-Identifier: GPL-3.0-or-later
// A small driver of a headless Firefox over WebDriver BiDi (a WebSocket on a
// loopback port the browser picks; node's own WebSocket, so node runs with
// --experimental-websocket on Node 20), with the few calls the page's tests
// use. What it starts is ended and removed however the run ends.
'use strict';

const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { atExit, findProgram, kReadCanvas, withTimeout } = require('./cdp');
const { decodePng } = require('./png');

function findFirefox() {
  return findProgram('FIREFOX', ['firefox-esr', 'firefox']);
}

// Preferences of the fresh profile: no first-run pages, updates or reports.
const kPrefs = {
  'browser.shell.checkDefaultBrowser': false,
  'browser.startup.homepage_override.mstone': 'ignore',
  'datareporting.policy.dataSubmissionEnabled': false,
  'toolkit.telemetry.reportingpolicy.firstRun': false,
  'app.update.disabledForTesting': true,
  'browser.tabs.warnOnClose': false,
  'media.autoplay.default': 0,
};

class Firefox {
  // Starts a headless Firefox with a fresh profile in a new folder under
  // profileIn and opens a BiDi session on it.
  // downloads: the folder downloads go to, without asking.
  static async launch({ profileIn = os.tmpdir(), downloads = profileIn, timeoutMs = 60000 } = {}) {
    if (typeof WebSocket === 'undefined') throw new Error('this node has no WebSocket (run it with --experimental-websocket)');
    const program = findFirefox();
    if (!program) throw new Error('firefox-esr not found (apt-get install firefox-esr, or set FIREFOX to its path)');
    const profile = fs.mkdtempSync(path.join(profileIn, 'firefox-profile-'));
    const prefs = { ...kPrefs, 'browser.download.dir': path.resolve(downloads), 'browser.download.folderList': 2,
                    'browser.download.useDownloadDir': true,
                    'browser.download.always_ask_before_handling_new_types': false };
    fs.writeFileSync(path.join(profile, 'user.js'),
                     Object.entries(prefs).map(([k, v]) => `user_pref(${JSON.stringify(k)}, ${JSON.stringify(v)});\n`).join(''));
    const child = childProcess.spawn(program, ['--headless', '--no-remote', '--profile', profile,
                                               '--remote-debugging-port', '0', 'about:blank'], {
      stdio: ['ignore', 'ignore', 'pipe'],
      detached: true,  // its own process group: its helpers end with it
      env: { ...process.env, MOZ_CRASHREPORTER_DISABLE: '1' },
    });
    const browser = new Firefox(child, profile);
    const url = await withTimeout(new Promise((resolve, reject) => {
      let seen = '';
      child.stderr.on('data', (data) => {
        seen += data;
        const match = /WebDriver BiDi listening on (ws:\/\/\S+)/.exec(seen);
        if (match) resolve(match[1]);
      });
      child.on('exit', (code, signal) => reject(new Error(`firefox ended (${signal || `status ${code}`}): ${seen.slice(-500)}`)));
    }), timeoutMs, 'waiting for firefox to start').catch((error) => {
      browser.close();
      throw error;
    });
    await browser.connect(`${url.replace(/\/$/, '')}/session`);
    await browser.send('session.new', { capabilities: {} });
    return browser;
  }

  constructor(child, profile) {
    // The console's errors are collected here (one tab is all the tests use).
    Object.assign(this, { child, profile, nextId: 1, pending: new Map(), errors: [], closed: false });
    this.forget = atExit(() => this.close());
  }

  connect(url) {
    return new Promise((resolve, reject) => {
      this.socket = new WebSocket(url);
      this.socket.onopen = () => resolve();
      this.socket.onerror = () => reject(new Error(`cannot talk to firefox at ${url}`));
      this.socket.onmessage = (event) => this.dispatch(JSON.parse(event.data));
    });
  }

  dispatch(message) {
    if (message.type === 'event') {
      if (message.method === 'log.entryAdded' && message.params.level === 'error') {
        this.errors.push(`${message.params.type}: ${message.params.text}`);
      }
      return;
    }
    const call = this.pending.get(message.id);
    if (!call) return;
    this.pending.delete(message.id);
    if (message.type === 'error') call.reject(new Error(`${call.method}: ${message.error}: ${message.message}`));
    else call.resolve(message.result);
  }

  send(method, params = {}, timeoutMs = 30000) {
    if (this.closed) return Promise.reject(new Error(`${method}: firefox has ended`));
    const id = this.nextId++;
    const reply = new Promise((resolve, reject) => this.pending.set(id, { resolve, reject, method }));
    this.socket.send(JSON.stringify({ id, method, params }));
    return withTimeout(reply, timeoutMs, `waiting for ${method}`).finally(() => this.pending.delete(id));
  }

  // The first tab, with the console's errors collected.
  async page() {
    await this.send('session.subscribe', { events: ['log.entryAdded'] });
    const { contexts } = await this.send('browsingContext.getTree', {});
    return new FirefoxPage(this, contexts[0].context);
  }

  async shutdown() {
    if (!this.closed) await this.send('browser.close', {}, 5000).catch(() => {});
    this.close();
  }

  close() {
    this.forget();
    if (this.socket) try { this.socket.close(); } catch { /* closed */ }
    if (!this.closed) {
      this.closed = true;
      try { process.kill(-this.child.pid, 'SIGKILL'); } catch { /* already gone */ }
    }
    fs.rmSync(this.profile, { recursive: true, force: true });
  }
}

// WebDriver's codes of the keys the tests press that are not characters.
const kKeyCodes = { Enter: '\uE007', Space: ' ', Left: '\uE012', Right: '\uE014', Up: '\uE013', Esc: '\uE00C' };

class FirefoxPage {
  constructor(browser, context) {
    this.browser = browser;
    this.context = context;
  }

  get errors() { return this.browser.errors; }

  async open(url) {
    await this.browser.send('browsingContext.navigate', { context: this.context, url, wait: 'complete' });
  }

  async reload() {
    await this.browser.send('browsingContext.reload', { context: this.context, wait: 'complete' });
  }

  // The value of an expression in the page (promises awaited), through JSON.
  async evaluate(expression) {
    const reply = await this.browser.send('script.evaluate', {
      expression: `Promise.resolve(${expression}).then((v) => JSON.stringify(v === undefined ? null : v))`,
      target: { context: this.context }, awaitPromise: true, resultOwnership: 'none',
    });
    if (reply.type === 'exception') throw new Error(`in the page: ${reply.exceptionDetails.text}`);
    return JSON.parse(reply.result.value);
  }

  // The canvas #screen as { width, height, rgb }.
  async canvas() {
    const url = await this.evaluate(kReadCanvas);
    return decodePng(Buffer.from(url.slice(url.indexOf(',') + 1), 'base64'), 'the canvas');
  }

  // A mouse click in the middle of the element, as a player's click.
  async click(selector) {
    const box = await this.evaluate(`(() => {
      const r = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect();
      return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };
    })()`);
    await this.browser.send('input.performActions', {
      context: this.context,
      actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [
        { type: 'pointerMove', x: box.x, y: box.y }, { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 },
      ] }],
    });
  }

  // Key presses by key-script names (a character, or Enter, Space, ...), as
  // real key events of the browser.
  async press(...names) {
    const actions = [];
    for (const name of names) {
      const value = kKeyCodes[name] || name;
      actions.push({ type: 'keyDown', value }, { type: 'keyUp', value });
    }
    await this.browser.send('input.performActions', {
      context: this.context, actions: [{ type: 'key', id: 'keyboard', actions }],
    });
  }
}

module.exports = { Firefox, findFirefox };
