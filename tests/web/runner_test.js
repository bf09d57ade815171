// SPDX-License-Identifier: GPL-3.0-or-later
// The headless runner built for node against the native one, where the
// key-script tests do not reach: runs without --drive (temporary drives seeded
// with the shipped instruction file), a key script read from a FIFO (played,
// and a bad line in it ending the run with status 2), signals that end a run
// (temporary drives and unwritten outputs removed, the runner ended by that
// signal), and --screenshot.
//
//   node runner_test.js --runner glimmerdome.js --native BIN --work DIR
// Status 0 passed, 1 failed, 77 skipped (no runner built).
'use strict';

const childProcess = require('child_process');
const fs = require('fs');
const path = require('path');
const { readPng, comparePictures } = require('./png');
const { parseArguments, emptyFolder, runMain } = require('./run');

// The first screens, the instructions (read from drive B) and the table.
const kScript = ['key Space', 'type b', 'key Enter', 'key G', 'idle 1', 'key Y', 'key Space'];

function run(command, args, options = {}) {
  const result = childProcess.spawnSync(command, args, { encoding: 'utf8', timeout: 120000, ...options });
  if (result.error) throw new Error(`${command} could not be run: ${result.error.message}`);
  return result;
}

function writeScript(file, lines) {
  fs.writeFileSync(file, lines.map((l) => `${l}\n`).join(''));
  return file;
}

// Both runners without --drive: the same final screen, and no drives left.
function checkTemporaryDrives(options, node, native) {
  const script = writeScript(path.join(options.work, 'hints.keys'), kScript);
  const tmp = path.join(options.work, 'tmp');
  emptyFolder(tmp);
  const env = { ...process.env, TMPDIR: tmp };
  const want = run(native, ['--headless', '--keys', script], { env });
  const got = run(node[0], [...node.slice(1), '--headless', '--keys', script], { env });
  if (got.status !== want.status || got.stdout !== want.stdout) {
    throw new Error(`without --drive the node runner ends with status ${got.status} on:\n${got.stdout}${got.stderr}\n` +
                    `where the native one ends with status ${want.status} on:\n${want.stdout}`);
  }
  if (fs.readdirSync(tmp).length !== 0) throw new Error(`temporary files left behind: ${fs.readdirSync(tmp)}`);
  console.log('without --drive: the same final screen as natively (the instructions found), nothing left behind');
  return want.stdout;
}

// Runs the runner on a FIFO fed with `lines`; resolves with { status, signal, stdout, stderr }.
// `whileRunning(child)` is called once the runner is waiting on the FIFO's
// open end, before anything is written.
function runOnFifo(options, command, args, lines, { env = process.env, hold = false, whileRunning } = {}) {
  const fifo = path.join(options.work, 'keys.fifo');
  fs.rmSync(fifo, { force: true });
  run('mkfifo', [fifo]);
  const child = childProcess.spawn(command, [...args, '--headless', '--keys', fifo], { env });
  let stdout = '';
  let stderr = '';
  child.stdout.on('data', (d) => { stdout += d; });
  child.stderr.on('data', (d) => { stderr += d; });
  const ended = new Promise((resolve) => child.on('exit', (status, signal) => resolve({ status, signal })));
  return new Promise((resolve, reject) => {
    fs.open(fifo, 'w', (error, fd) => {
      if (error) return reject(error);
      fs.writeSync(fd, lines.map((l) => `${l}\n`).join(''));
      if (!hold) fs.closeSync(fd);
      Promise.resolve(whileRunning && whileRunning(child)).then(() => ended).then((end) => {
        if (hold) fs.closeSync(fd);
        // Output the child wrote may still be in its pipes.
        setTimeout(() => resolve({ ...end, stdout, stderr }), 100);
      }, reject);
    });
  });
}

async function checkFifo(options, node, native, screen) {
  const played = await runOnFifo(options, node[0], node.slice(1), kScript);
  if (played.status !== 0 || played.stdout !== screen) {
    throw new Error(`a FIFO key script: status ${played.status}, screen:\n${played.stdout}${played.stderr}`);
  }
  const bad = [...kScript.slice(0, 3), 'key Nonsense', 'key G'];
  const wanted = await runOnFifo(options, native, [], bad);
  const got = await runOnFifo(options, node[0], node.slice(1), bad);
  if (got.status !== wanted.status || got.status !== 2 || got.stderr !== wanted.stderr) {
    throw new Error(`a bad line in a FIFO: status ${got.status} "${got.stderr.trim()}", natively ` +
                    `${wanted.status} "${wanted.stderr.trim()}"`);
  }
  console.log(`a FIFO key script plays; a bad line in it ends the run with status 2: ${got.stderr.trim()}`);
}

function waitFor(test, what) {
  return new Promise((resolve, reject) => {
    let tries = 0;
    const look = () => {
      if (test()) return resolve();
      if (++tries > 300) return reject(new Error(`${what} did not happen within 30 s`));
      setTimeout(look, 100);
    };
    look();
  });
}

// A run waiting on its FIFO, ended by each signal: it ends by that signal and
// leaves neither its temporary drives nor the screen file it made.
async function checkSignals(options, node) {
  for (const signal of ['SIGTERM', 'SIGINT', 'SIGHUP', 'SIGQUIT']) {
    const tmp = path.join(options.work, 'tmp');
    emptyFolder(tmp);
    const screen = path.join(options.work, 'signalled.screen');
    fs.rmSync(screen, { force: true });
    // Anything in the temporary folder two levels down: the drives exist.
    const drivesMade = () => fs.readdirSync(tmp).some((d) => {
      try { return fs.readdirSync(path.join(tmp, d)).length > 0; } catch { return false; }
    });
    const end = await runOnFifo(options, node[0], [...node.slice(1), '--screen', screen], ['key Space'], {
      env: { ...process.env, TMPDIR: tmp },
      hold: true,
      whileRunning: async (child) => {
        await waitFor(() => drivesMade() && fs.existsSync(screen), 'the run making its drives');
        child.kill(signal);
      },
    });
    const left = fs.readdirSync(tmp);
    if (end.signal !== signal || left.length !== 0 || fs.existsSync(screen)) {
      throw new Error(`ended by ${signal}: the runner ended by ${end.signal || `status ${end.status}`}, ` +
                      `left ${JSON.stringify(left)} in its temporary folder, screen file left: ${fs.existsSync(screen)}`);
    }
  }
  console.log('SIGTERM, SIGINT, SIGHUP and SIGQUIT end the run by that signal, leaving nothing behind');
}

function checkScreenshot(options, node, native) {
  const script = path.join(options.work, 'hints.keys');
  const pictures = ['native', 'node'].map((who) => path.join(options.work, `${who}.png`));
  const tmp = path.join(options.work, 'tmp');
  const env = { ...process.env, TMPDIR: tmp };
  const a = run(native, ['--headless', '--keys', script, '--screen', '/dev/null', '--screenshot', pictures[0]], { env });
  const b = run(node[0], [...node.slice(1), '--headless', '--keys', script, '--screen', '/dev/null',
                          '--screenshot', pictures[1]], { env });
  if (a.status !== 0 || b.status !== 0) throw new Error(`--screenshot: status ${a.status} natively, ${b.status} under node: ${b.stderr}`);
  const result = comparePictures(readPng(pictures[1]), readPng(pictures[0]));
  if (!result.same) throw new Error(`--screenshot under node differs from the native picture (${result.differing} pixels)`);
  console.log('--screenshot under node draws the native picture, pixel for pixel');
}

async function main() {
  const options = parseArguments(process.argv.slice(2), ['runner', 'native', 'work']);
  if (!fs.existsSync(options.runner)) {
    console.log(`skipped: no runner at ${options.runner} (bash tools/web.sh builds it)`);
    return 77;
  }
  emptyFolder(options.work);
  const node = [process.execPath, options.runner];
  const screen = checkTemporaryDrives(options, node, options.native);
  await checkFifo(options, node, options.native, screen);
  await checkSignals(options, node);
  checkScreenshot(options, node, options.native);
  return 0;
}

runMain('runner_test', main);
