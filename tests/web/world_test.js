// SPDX-License-Identifier: GPL-3.0-or-later
// The page's world best ten against the real glimmerdome-server in a headless
// Chromium. Served by a plain static host the page shows none of it. Served
// by the server (on a loopback port it picks, with a fresh SQLite table): a
// recorded game that places a name is played through "Play recording"; once
// it has placed, "Send to the world best ten" shows the rank the server
// verified, the server's table holds the game, and the row's Watch plays the
// game's recording from the server through to its placing again.
//
//   node world_test.js --site DIR --server BIN --work DIR --recording FILE
//                      --name NAME --score N
//
// Status 0 passed, 1 failed, 77 skipped (no page or no server built).
'use strict';

const childProcess = require('child_process');
const fs = require('fs');
const http = require('http');
const path = require('path');
const { atExit, serveFolder, sleep } = require('./cdp');
const { parseArguments, pageBuilt, emptyFolder, inBrowser, runMain } = require('./run');

const kWaitMs = 60000;  // a recorded game at the pace of play takes some 20 s

// Starts the server on a port it picks; resolves to { url, close() } once it
// says where it listens.
// Started as root, the server runs as nobody (it refuses root), which must
// be able to write the table's folder.
function startServer(bin, site, work) {
  const log = fs.openSync(path.join(work, 'server.log'), 'w');
  const db = path.join(work, 'db');
  fs.mkdirSync(db);
  const args = ['--db', path.join(db, 'world.db'), '--listen', '127.0.0.1:0', '--site', site];
  if (process.getuid && process.getuid() === 0) {
    const id = (flag) => Number(childProcess.execFileSync('id', [flag, 'nobody'], { encoding: 'utf8' }));
    fs.chownSync(db, id('-u'), id('-g'));
    args.push('--user', 'nobody');
  }
  const child = childProcess.spawn(bin, args, { stdio: ['ignore', 'pipe', log] });
  const forget = atExit(() => child.kill());
  const close = () => {
    forget();
    child.kill();
  };
  return new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const found = /listening on 127\.0\.0\.1:(\d+)/.exec(out);
      if (found) resolve({ url: `http://127.0.0.1:${found[1]}/`, close });
    });
    child.on('exit', (code) => reject(new Error(`the server ended (${code}) before it listened; see server.log`)));
  });
}

function getJson(url) {
  return new Promise((resolve, reject) => {
    http.get(url, (reply) => {
      let body = '';
      reply.on('data', (chunk) => { body += chunk; });
      reply.on('end', () => {
        try {
          resolve(JSON.parse(body));
        } catch (error) {
          reject(new Error(`${url}: ${reply.statusCode} ${body.slice(0, 200)}`));
        }
      });
    }).on('error', reject);
  });
}

// Waits until the expression is true in the page.
async function waitFor(page, expression, what, timeoutMs = kWaitMs) {
  for (let waited = 0; waited < timeoutMs; waited += 250) {
    if (await page.evaluate(expression)) return;
    await sleep(250);
  }
  const status = await page.evaluate("document.getElementById('status').textContent + ' / world: ' + document.getElementById('world-result').textContent");
  throw new Error(`${what}: not within ${timeoutMs / 1000} s (status line: ${status})`);
}

const shown = (id) => `!document.getElementById('${id}').hidden`;
const text = (id) => `document.getElementById('${id}').textContent`;

async function main() {
  const options = parseArguments(process.argv.slice(2), ['site', 'server', 'work', 'recording', 'name', 'score']);
  if (!pageBuilt(options.site)) return 77;
  if (!fs.existsSync(options.server)) {
    console.log(`skipped: no server at ${options.server}`);
    return 77;
  }
  emptyFolder(options.work);

  // A static host: the page asks once and shows nothing of the world.
  let status = await inBrowser(options, async (page, browser, host) => {
    await page.open(host.url);
    await waitFor(page, "document.getElementById('status').textContent.startsWith('Ready')", 'the game started');
    await sleep(500);
    if (await page.evaluate(shown('world'))) throw new Error('a static host shows the world best ten');
    console.log('served statically, the page shows no world best ten');
  });
  if (status !== 0) return status;

  emptyFolder(options.work);
  const expected = `${options.name} ${options.score}: 1st in the world`;
  status = await inBrowser(options, async (page, browser, server) => {
    await page.open(server.url);
    await waitFor(page, shown('world'), 'the world best ten shown with the server');
    if (await page.evaluate(shown('world-send'))) throw new Error('Send is offered before any game has ended');

    const loads = page.loads;
    await page.chooseFiles('#play-recording', [options.recording]);
    await page.loadAfter(loads);
    await waitFor(page, shown('world-send'), 'Send offered once the recorded game placed its name');
    await page.click('#world-send');
    await waitFor(page, `${text('world-result')}.includes('in the world') || ${text('world-result')}.startsWith('Not')`,
                  'the answer to Send', 20000);
    const answer = await page.evaluate(text('world-result'));
    if (answer !== expected) throw new Error(`Send answered "${answer}", not "${expected}"`);
    console.log(`Send answered: ${answer}`);

    const best = await getJson(`${server.url}api/best`);
    const entry = best.entries[0];
    if (best.entries.length !== 1 || entry.name !== options.name || entry.score !== Number(options.score)) {
      throw new Error(`the server's table after Send: ${JSON.stringify(best)}`);
    }

    await page.click('#world-best > summary');
    await waitFor(page, "document.querySelectorAll('#world-rows tr').length === 1", 'the world best ten listed', 10000);
    const row = await page.evaluate("document.querySelector('#world-rows tr').textContent");
    if (!row.includes(options.name) || !row.includes(String(options.score))) throw new Error(`the row reads "${row}"`);
    console.log(`World best ten lists: ${row}`);

    const before = page.loads;
    await page.click('#world-rows button');
    await page.loadAfter(before);
    await waitFor(page, shown('playback'), 'Watch plays the recording', 10000);
    await waitFor(page, shown('world-send'), 'the watched game placing its name');
    console.log('Watch played the game from the server to its placing');
  }, () => startServer(options.server, options.site, options.work));
  return status;
}

runMain('world_test', main);
