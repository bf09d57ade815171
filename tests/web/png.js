// SPDX-License-Identifier: GPL-3.0-or-later
// PNG pictures as plain RGB arrays, read and written with node's zlib, and the
// pixel comparison of the canvas with the native screenshot.
'use strict';

const fs = require('fs');
const zlib = require('zlib');

const kSignature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

// { width, height, rgb: Buffer of width*height*3 } from an 8-bit RGB or RGBA,
// non-interlaced PNG (what the native screenshot and this file write).
function decodePng(bytes, name = 'picture') {
  if (bytes.length < 8 || !bytes.subarray(0, 8).equals(kSignature)) {
    throw new Error(`${name}: not a PNG file`);
  }
  let at = 8;
  let header = null;
  const data = [];
  while (at + 8 <= bytes.length) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (body.length !== length) throw new Error(`${name}: cut short in its ${type} chunk`);
    if (type === 'IHDR') {
      header = {
        width: body.readUInt32BE(0), height: body.readUInt32BE(4),
        depth: body[8], colour: body[9], interlace: body[12],
      };
    } else if (type === 'IDAT') {
      data.push(body);
    } else if (type === 'IEND') {
      break;
    }
    at += 12 + length;
  }
  if (!header) throw new Error(`${name}: no IHDR chunk`);
  const channels = { 2: 3, 6: 4 }[header.colour];
  if (header.depth !== 8 || !channels || header.interlace !== 0) {
    throw new Error(`${name}: only 8-bit RGB or RGBA without interlacing is read ` +
                    `(depth ${header.depth}, colour type ${header.colour}, interlace ${header.interlace})`);
  }
  const { width, height } = header;
  const stride = width * channels;
  const raw = zlib.inflateSync(Buffer.concat(data));
  if (raw.length < (stride + 1) * height) throw new Error(`${name}: too little image data`);
  const rows = Buffer.alloc(stride * height);
  const none = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const out = rows.subarray(y * stride, (y + 1) * stride);
    const up = y > 0 ? rows.subarray((y - 1) * stride, y * stride) : none;
    unfilterRow(filter, line, up, out, channels, `${name}: row ${y}`);
  }
  return { width, height, rgb: channels === 3 ? rows : rgbaToRgb(rows) };
}

// Undoes one row's filter (0 none, 1 sub, 2 up, 3 average, 4 Paeth): a the
// byte to the left, b the byte above, c the byte above and to the left.
function unfilterRow(filter, line, up, out, channels, where) {
  const n = line.length;
  switch (filter) {
    case 0:
      line.copy(out);
      break;
    case 1:
      for (let i = 0; i < n; ++i) out[i] = line[i] + (i >= channels ? out[i - channels] : 0);
      break;
    case 2:
      for (let i = 0; i < n; ++i) out[i] = line[i] + up[i];
      break;
    case 3:
      for (let i = 0; i < n; ++i) out[i] = line[i] + (((i >= channels ? out[i - channels] : 0) + up[i]) >> 1);
      break;
    case 4:
      for (let i = 0; i < n; ++i) {
        const a = i >= channels ? out[i - channels] : 0;
        const b = up[i];
        const c = i >= channels ? up[i - channels] : 0;
        const p = a + b - c;
        const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        out[i] = line[i] + (pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
      }
      break;
    default:
      throw new Error(`${where}: unknown row filter ${filter}`);
  }
}

function readPng(file) {
  return decodePng(fs.readFileSync(file), file);
}

function rgbaToRgb(rgba) {
  const rgb = Buffer.alloc((rgba.length / 4) * 3);
  for (let i = 0, j = 0; i < rgba.length; i += 4, j += 3) {
    rgb[j] = rgba[i];
    rgb[j + 1] = rgba[i + 1];
    rgb[j + 2] = rgba[i + 2];
  }
  return rgb;
}

const kCrcTable = (() => {
  const table = new Int32Array(256);
  for (let n = 0; n < 256; ++n) {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c;
  }
  return table;
})();

function crc32(bytes) {
  let c = -1;
  for (const b of bytes) c = kCrcTable[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ -1) >>> 0;
}

function chunk(type, body) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(body.length, 0);
  head.write(type, 4, 'latin1');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), body])), 0);
  return Buffer.concat([head, body, crc]);
}

function encodePng({ width, height, rgb }) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;  // bits per sample
  header[9] = 2;  // RGB
  const stride = width * 3;
  const raw = Buffer.alloc((stride + 1) * height);
  for (let y = 0; y < height; ++y) rgb.copy(raw, y * (stride + 1) + 1, y * stride, (y + 1) * stride);
  return Buffer.concat([kSignature, chunk('IHDR', header), chunk('IDAT', zlib.deflateSync(raw)),
                        chunk('IEND', Buffer.alloc(0))]);
}

function writePng(file, picture) {
  fs.writeFileSync(file, encodePng(picture));
}

// The text cursor the paced front ends draw and the screenshot leaves out:
// the two-line underline near the bottom of one cell (a picture is 80x25
// cells of its font: 8x16, 9x16, 8x14 or 8x8 pixels).
function cellOf(picture) {
  const height = picture.height / 25;
  return { width: picture.width / 80, height, cursorRows: [height - 3, height - 2] };
}

// Compares two pictures. Returns { same, differing, size, cursorOnly, cell }:
// differing counts the pixels that differ; cursorOnly says every difference
// lies in the underline rows of one cell (cell: { row, col } from 1), that is,
// the pictures differ by the text cursor alone.
function comparePictures(actual, expected) {
  if (actual.width !== expected.width || actual.height !== expected.height) {
    return { same: false, size: false, differing: expected.width * expected.height, cursorOnly: false };
  }
  const cell = cellOf(expected);
  let differing = 0;
  const cells = new Set();
  let outsideCursor = false;
  for (let p = 0, i = 0; p < expected.width * expected.height; ++p, i += 3) {
    if (actual.rgb[i] === expected.rgb[i] && actual.rgb[i + 1] === expected.rgb[i + 1] &&
        actual.rgb[i + 2] === expected.rgb[i + 2]) {
      continue;
    }
    ++differing;
    const x = p % expected.width;
    const y = Math.floor(p / expected.width);
    cells.add(`${Math.floor(y / cell.height) + 1},${Math.floor(x / cell.width) + 1}`);
    if (!cell.cursorRows.includes(y % cell.height)) outsideCursor = true;
  }
  const cursorOnly = differing > 0 && !outsideCursor && cells.size === 1;
  const result = { same: differing === 0, size: true, differing, cursorOnly };
  if (cursorOnly) {
    const [row, col] = [...cells][0].split(',').map(Number);
    result.cell = { row, col };
  }
  return result;
}

// A picture of where two pictures of one size differ: the expected picture
// dimmed, with the differing pixels in bright magenta.
function diffPicture(actual, expected) {
  const rgb = Buffer.alloc(expected.rgb.length);
  for (let i = 0; i < rgb.length; i += 3) {
    const same = actual.rgb[i] === expected.rgb[i] && actual.rgb[i + 1] === expected.rgb[i + 1] &&
                 actual.rgb[i + 2] === expected.rgb[i + 2];
    if (same) {
      for (let k = 0; k < 3; ++k) rgb[i + k] = expected.rgb[i + k] >> 2;
    } else {
      rgb[i] = 255; rgb[i + 1] = 0; rgb[i + 2] = 255;
    }
  }
  return { width: expected.width, height: expected.height, rgb };
}

module.exports = { decodePng, readPng, encodePng, writePng, rgbaToRgb, comparePictures, diffPicture };
