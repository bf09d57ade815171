#!/usr/bin/env node
// SPDX-License-Identifier: GPL-3.0-or-later
// The headless runner for a plain `node`: runs the program (glimmerdome_run.js
// beside this file) in a child process and ends as the native runner does.
// The program runs to its end without giving node's event loop a turn, so it
// cannot hear a signal; this process can. It gives the program a private
// temporary folder for its temporary drives, passes on its exit status, and
// when a signal ends the program (passed on to it, or sent to it alone) it
// removes that folder and the screen, attributes and screenshot files the
// run created but never wrote, then ends by the same signal.
'use strict';

const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const program = path.join(__dirname, 'glimmerdome_run.js');
const args = process.argv.slice(2);

// The output files named on the command line (--screen F or --screen=F).
function namedOutputs() {
  const outputs = [];
  for (let i = 0; i < args.length; ++i) {
    const match = /^--(screen|attributes|screenshot)(?:=(.*))?$/.exec(args[i]);
    if (!match) continue;
    if (match[2] !== undefined) outputs.push(match[2]);
    else if (i + 1 < args.length) outputs.push(args[++i]);
  }
  return outputs;
}

function exists(file) {
  try {
    fs.lstatSync(file);
    return true;
  } catch {
    return false;
  }
}

const outputsBefore = namedOutputs().filter((file) => !exists(file));
const base = process.env.TMPDIR || os.tmpdir();
let temporary;
try {
  temporary = fs.mkdtempSync(path.join(base, 'glimmerdome-run-'));
} catch (error) {
  process.stderr.write(`glimmerdome: cannot make temporary drives in ${base}: ${error.message}\n`);
  process.exit(2);
}

function cleanUp() {
  fs.rmSync(temporary, { recursive: true, force: true });
}

const child = childProcess.spawn(process.execPath, [program, ...args], {
  stdio: 'inherit',
  env: { ...process.env, TMPDIR: temporary },
});

// Every signal that would end this process is passed on to the program; its
// end then ends this one (below).
const kEndSignals = ['SIGTERM', 'SIGINT', 'SIGHUP', 'SIGQUIT', 'SIGUSR2', 'SIGALRM', 'SIGVTALRM',
                     'SIGPROF', 'SIGXCPU', 'SIGPWR'];
for (const signal of kEndSignals) {
  process.on(signal, () => {
    try {
      child.kill(signal);
    } catch {
      // already gone
    }
  });
}

child.on('error', (error) => {
  cleanUp();
  process.stderr.write(`glimmerdome: cannot run ${program}: ${error.message}\n`);
  process.exit(2);
});

child.on('exit', (status, signal) => {
  cleanUp();
  if (signal === null) process.exit(status);
  // Ended by a signal: nothing of the run's final screen is left behind.
  for (const file of outputsBefore) fs.rmSync(file, { force: true });
  for (const name of kEndSignals) process.removeAllListeners(name);
  process.kill(process.pid, signal);
  // A signal this process ignores or survives: the status a shell gives it.
  process.exit(128 + (os.constants.signals[signal] || 0));
});
