// SPDX-License-Identifier: GPL-3.0-or-later
// The world best ten, where the page is served by glimmerdome-server: once a
// game of this visit has placed a name in a best ten, "Send to the world best
// ten" posts the visit's recording (the bytes "Save recording" downloads) and
// shows the ranks the server verified, or its reason; the "World best ten"
// view lists the server's table, and each row's Watch plays that game's
// recording on the page. A plain static host has no api/best: one probe at
// load finds that out, and the page stays as it is without these.
'use strict';

(() => {
  const kBest = 'api/best';
  const kGames = 'api/games';
  const kTableSize = 290;  // HISCORE.DAT: ten records of 29 bytes

  const world = document.getElementById('world');
  const sendButton = document.getElementById('world-send');
  const result = document.getElementById('world-result');
  const view = document.getElementById('world-best');
  const rows = document.getElementById('world-rows');
  const note = document.getElementById('world-note');

  // ---- Has a game of this visit placed a name? ----

  // The game writes a best ten (HISCORE.DAT on the drive chosen, or on the
  // scratch copies a recording played on the page plays on) when a name is
  // placed: whole, under another name, then renamed over the table; or in
  // place. Every file the module writes goes through FS, so its rename, and
  // the close of a table that existed before it was opened for writing, are
  // seen here. The table reading differently afterwards means a name was
  // placed (the empty table the game makes when it first reads one, and the
  // copies of the drives, which make new files, do not count).
  let placed = false;
  let available = false;  // the server answered the probe

  function isTable(path) {
    return typeof path === 'string' && /\/HISCORE\.DAT$/i.test(path);
  }

  // A table as the game reads it: short reads as empty places; null: none.
  function tableText(FS, path) {
    const whole = new Uint8Array(kTableSize);
    try {
      whole.set(FS.readFile(path).subarray(0, kTableSize));
    } catch (error) {
      return null;
    }
    return whole.join(',');
  }

  function changed(FS, path, was) {
    if (tableText(FS, path) === was) return;
    placed = true;
    if (available) sendButton.hidden = false;
  }

  function watchTables() {
    const FS = window.Module.FS;
    const { open, close, rename } = FS;
    const before = new Map();  // stream -> the table before it was opened for writing
    FS.open = function (path, flags, ...rest) {
      const writing = typeof flags === 'number' ? (flags & 3) !== 0 : /[wa+]/.test(String(flags));
      const was = writing && isTable(path) ? tableText(FS, path) : null;
      const stream = open.call(this, path, flags, ...rest);
      if (was !== null) before.set(stream, was);
      return stream;
    };
    FS.close = function (stream, ...rest) {
      const result = close.call(this, stream, ...rest);
      if (before.has(stream)) {
        const was = before.get(stream);
        before.delete(stream);
        changed(FS, stream.path, was);
      }
      return result;
    };
    FS.rename = function (from, to, ...rest) {
      const was = isTable(to) ? tableText(FS, to) : null;
      const result = rename.call(this, from, to, ...rest);
      if (was !== null) changed(FS, to, was);
      return result;
    };
  }

  // ---- Sending ----

  function ordinal(n) {
    const tens = n % 100;
    const suffix = tens >= 11 && tens <= 13 ? 'th' : ['th', 'st', 'nd', 'rd'][n % 10] || 'th';
    return `${n}${suffix}`;
  }

  function say(text) {
    result.textContent = text;
  }

  // The server's one-line reason from an error reply, or its status.
  async function reason(reply) {
    try {
      const body = await reply.json();
      if (body && typeof body.error === 'string') return body.error;
    } catch (error) {
      // not JSON
    }
    return `${reply.status} ${reply.statusText}`.trim();
  }

  async function send() {
    const bytes = window.glimmerRecording && window.glimmerRecording();
    if (!bytes) {
      say('There is no recording of this visit to send.');
      return;
    }
    sendButton.disabled = true;
    say('Sending the recording; the server plays it through…');
    try {
      const reply = await fetch(kGames, {
        method: 'POST', body: bytes, headers: { 'Content-Type': 'text/plain' },
      });
      if (!reply.ok) {
        say(`Not sent: ${await reason(reply)}`);
        return;
      }
      const body = await reply.json();
      const games = Array.isArray(body.games) ? body.games : [];
      say(games.length === 0 ? 'Sent, but the server kept no game.'
        : games.map((g) => `${g.name} ${g.score}: ${ordinal(g.rank)} in the world`).join('; '));
      // What is sent stays sent: the button waits for the next game placed.
      placed = false;
      sendButton.hidden = true;
      if (view.open) showTable();
    } catch (error) {
      say(`The world best ten could not be reached (${error.message}).`);
    } finally {
      sendButton.disabled = false;
    }
  }

  // ---- The table ----

  function cell(row, text) {
    const td = document.createElement('td');
    td.textContent = text;
    row.appendChild(td);
  }

  // Plays a game's recording from the start: the page reads #keys=URL when
  // it starts.
  function watch(id) {
    location.hash = `keys=${encodeURIComponent(`${kGames}/${id}/keys`)}`;
    location.reload();
  }

  function fill(entries) {
    rows.replaceChildren();
    for (const entry of entries) {
      const row = document.createElement('tr');
      cell(row, String(entry.rank));
      cell(row, String(entry.score));
      cell(row, entry.name);
      cell(row, String(entry.date || '').replace('T', ' ').replace('Z', ''));
      const td = document.createElement('td');
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = 'Watch';
      button.addEventListener('click', () => watch(entry.game));
      td.appendChild(button);
      row.appendChild(td);
      rows.appendChild(row);
    }
    note.textContent = entries.length === 0 ? 'No game has been sent yet.' : '';
  }

  async function fetchBest() {
    const reply = await fetch(kBest, { cache: 'no-store' });
    if (!reply.ok) throw new Error(`${reply.status} ${reply.statusText}`);
    const body = await reply.json();
    if (!body || !Array.isArray(body.entries)) throw new Error('not a best-ten table');
    return body.entries;
  }

  function showTable() {
    fetchBest().then(fill, (error) => {
      note.textContent = `The world best ten could not be read (${error.message}).`;
    });
  }

  // ---- Start: only where a server answers ----

  // The game module's script loads after this one is asked for, but may run
  // before it: then its files are there already.
  if (window.Module.FS) {
    watchTables();
  } else {
    window.Module.preRun.push(watchTables);
  }

  fetchBest().then((entries) => {
    fill(entries);
    available = true;
    world.hidden = false;
    sendButton.hidden = !placed;
    sendButton.addEventListener('click', send);
    view.addEventListener('toggle', () => {
      if (view.open) showTable();
    });
  }, () => {
    // a plain static host: no world best ten
  });
})();
