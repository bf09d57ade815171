// SPDX-License-Identifier: GPL-3.0-or-later
// Key scripts (the format the headless runner plays) read for a browser: each
// key becomes the keyboard events a real keyboard would send the page.
'use strict';

const fs = require('fs');

// Named keys as the page sees them: KeyboardEvent key and code, the Windows
// virtual key code, the text typed, and modifiers (2 = Ctrl).
const kNamed = {
  Enter: { key: 'Enter', code: 'Enter', vk: 13, text: '\r' },
  Space: { key: ' ', code: 'Space', vk: 32, text: ' ' },
  Esc: { key: 'Escape', code: 'Escape', vk: 27 },
  Tab: { key: 'Tab', code: 'Tab', vk: 9 },
  Backspace: { key: 'Backspace', code: 'Backspace', vk: 8 },
  'Ctrl+C': { key: 'c', code: 'KeyC', vk: 67, modifiers: 2 },
  Break: { key: 'c', code: 'KeyC', vk: 67, modifiers: 2 },  // the page's Ctrl+Break
  Up: { key: 'ArrowUp', code: 'ArrowUp', vk: 38 },
  Down: { key: 'ArrowDown', code: 'ArrowDown', vk: 40 },
  Left: { key: 'ArrowLeft', code: 'ArrowLeft', vk: 37 },
  Right: { key: 'ArrowRight', code: 'ArrowRight', vk: 39 },
  Home: { key: 'Home', code: 'Home', vk: 36 },
  End: { key: 'End', code: 'End', vk: 35 },
  PgUp: { key: 'PageUp', code: 'PageUp', vk: 33 },
  PgDn: { key: 'PageDown', code: 'PageDown', vk: 34 },
  Ins: { key: 'Insert', code: 'Insert', vk: 45 },
  Del: { key: 'Delete', code: 'Delete', vk: 46 },
  'Ctrl+End': { key: 'End', code: 'End', vk: 35, modifiers: 2 },
  'Ctrl+PgDn': { key: 'PageDown', code: 'PageDown', vk: 34, modifiers: 2 },
  'Ctrl+Home': { key: 'Home', code: 'Home', vk: 36, modifiers: 2 },
  'Ctrl+Left': { key: 'ArrowLeft', code: 'ArrowLeft', vk: 37, modifiers: 2 },
  'Ctrl+Right': { key: 'ArrowRight', code: 'ArrowRight', vk: 39, modifiers: 2 },
};

// US-layout codes of the punctuation keys, and the characters typed with Shift.
const kPunctuation = {
  '-': ['Minus', 189], '=': ['Equal', 187], '[': ['BracketLeft', 219], ']': ['BracketRight', 221],
  '\\': ['Backslash', 220], ';': ['Semicolon', 186], "'": ['Quote', 222], ',': ['Comma', 188],
  '.': ['Period', 190], '/': ['Slash', 191], '`': ['Backquote', 192],
};
const kShifted = {
  '!': '1', '@': '2', '#': '3', $: '4', '%': '5', '^': '6', '&': '7', '*': '8', '(': '9', ')': '0',
  _: '-', '+': '=', '{': '[', '}': ']', '|': '\\', ':': ';', '"': "'", '<': ',', '>': '.', '?': '/',
  '~': '`',
};

function printable(ch) {
  const shift = 8;
  if (/[a-z]/.test(ch)) return { key: ch, code: `Key${ch.toUpperCase()}`, vk: ch.toUpperCase().charCodeAt(0), text: ch };
  if (/[A-Z]/.test(ch)) return { key: ch, code: `Key${ch}`, vk: ch.charCodeAt(0), text: ch, modifiers: shift };
  if (/[0-9]/.test(ch)) return { key: ch, code: `Digit${ch}`, vk: ch.charCodeAt(0), text: ch };
  if (kPunctuation[ch]) return { key: ch, code: kPunctuation[ch][0], vk: kPunctuation[ch][1], text: ch };
  const base = kShifted[ch];
  if (base === undefined) return null;
  const plain = printable(base);
  return { key: ch, code: plain.code, vk: plain.vk, text: ch, modifiers: shift };
}

// The events for a key as a key script names it, or null for a key no
// keyboard on a web page can send (Code N, Scan N).
function keyEvent(name) {
  if (name.length === 1 && name > ' ' && name < '\x7f') return printable(name);
  if (kNamed[name]) return kNamed[name];
  const f = /^F([1-9]|10)$/.exec(name);
  if (f) return { key: name, code: name, vk: 111 + Number(f[1]) };
  return null;
}

// The steps of a key script: { kind: 'key', name, event, line } for each key
// press, { kind: 'screen', name, line } for a screen step (a point where the
// page must show what the native run shows at that step), and
// { kind: 'idle', count, line }. Throws naming the line it cannot use.
function parseKeyScript(text, file = 'key script') {
  const steps = [];
  text.split(/\r?\n/).forEach((raw, index) => {
    const line = index + 1;
    if (raw.trim() === '' || raw.startsWith('#')) return;
    const m = /^(\S+)(?: (.*))?$/.exec(raw);
    const [word, rest = ''] = m ? [m[1], m[2]] : [raw, ''];
    const fail = (why) => { throw new Error(`${file}:${line}: ${why}`); };
    const press = (name) => {
      const event = keyEvent(name);
      if (!event) fail(`key '${name}' cannot be sent to a web page`);
      steps.push({ kind: 'key', name, event, line });
    };
    switch (word) {
      case 'key': press(rest); break;
      case 'type': [...rest].forEach((ch) => press(ch === ' ' ? 'Space' : ch)); break;
      case 'idle':
        if (!/^[0-9]+$/.test(rest)) fail(`'idle' needs a count, not '${rest}'`);
        steps.push({ kind: 'idle', count: Number(rest), line });
        break;
      case 'screen':
        if (rest === '') fail("'screen' needs a name");
        steps.push({ kind: 'screen', name: rest, line });
        break;
      default: fail(`unknown step '${word}'`);
    }
  });
  return steps;
}

function readKeyScript(file) {
  return parseKeyScript(fs.readFileSync(file, 'utf8'), file);
}

module.exports = { keyEvent, parseKeyScript, readKeyScript };
