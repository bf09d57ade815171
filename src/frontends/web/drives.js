// SPDX-License-Identifier: GPL-3.0-or-later
// Drives A and B of the page live in the browser's storage (IndexedDB, through
// Emscripten's IDBFS), mounted at /A and /B before the program starts. A drive
// found empty (the first visit) is given the shipped instruction file. With
// Asyncify, the program's own fsync of a file it commits writes the drive
// through to the storage; if the storage is refused, the drives still work
// for this visit and the program's writes end in its disk messages.
Module['preRun'] = Module['preRun'] || [];

// A write to the storage that the browser refuses (its storage full) aborts
// the storage's transaction, which IDBFS's own write-through never hears of:
// the program would wait for ever for its sync, or be told it succeeded. Each
// transaction of a sync is watched here, and its first failure ends the sync
// with that error (the program then says "Disk full", as it does natively).
function reportRefusedWrites() {
  const reconcile = IDBFS.reconcile;
  IDBFS.reconcile = (src, dst, callback) => {
    let called = false;
    const once = (error) => {
      if (called) return;
      called = true;
      callback(error);
    };
    const db = src.type === 'remote' ? src.db : dst.db;
    const open = db.transaction;
    db.transaction = function (...args) {
      const transaction = open.apply(this, args);
      const refused = (fallback) => once(transaction.error || fallback);
      transaction.addEventListener('abort', () => refused(new DOMException('The storage refused the write.', 'AbortError')));
      transaction.addEventListener('error', (event) => refused(event.target.error));
      return transaction;
    };
    try {
      reconcile(src, dst, once);
    } finally {
      db.transaction = open;
    }
  };
}

Module['preRun'].push(() => {
  reportRefusedWrites();
  const drives = ['/A', '/B'];
  addRunDependency('drives');
  for (const dir of drives) {
    FS.mkdir(dir);
    FS.mount(IDBFS, {}, dir);
  }
  FS.syncfs(true, (loadError) => {
    // Storage refused (a private window, a blocked site): the drives work in
    // memory for this visit, and what the program commits ends in its disk
    // messages.
    Module['driveError'] = loadError || null;
    const empty = drives.filter((dir) => FS.readdir(dir).length === 2);  // only . and ..
    if (empty.length === 0) {
      removeRunDependency('drives');
      return;
    }
    fetch('INSTRUC.TXT')
      .then((reply) => (reply.ok ? reply.arrayBuffer() : Promise.reject(new Error(reply.statusText))))
      .then((text) => {
        for (const dir of empty) FS.writeFile(`${dir}/INSTRUC.TXT`, new Uint8Array(text));
        if (loadError) return undefined;
        return new Promise((done) => FS.syncfs(false, done));
      })
      .catch(() => {})  // no instruction file: the drives start empty, as a fresh disk would
      .finally(() => removeRunDependency('drives'));
  });
});
