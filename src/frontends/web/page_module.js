// SPDX-License-Identifier: GPL-3.0-or-later
// Before the page's game module runs: the glyph atlas, fetched from beside the
// page into the module's files. Without it there is no picture, so the
// program does not start and the page says why.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(() => {
  addRunDependency('glyphs');
  fetch('glyphs.hex')
    .then((reply) => (reply.ok ? reply.arrayBuffer() : Promise.reject(new Error(`${reply.status} ${reply.statusText}`))))
    .then((atlas) => {
      FS.mkdirTree('/page');
      FS.writeFile('/page/glyphs.hex', new Uint8Array(atlas));
      removeRunDependency('glyphs');
    })
    .catch((error) => {
      Module['glimmerPage'].failed(`The glyph atlas glyphs.hex could not be loaded (${error.message}).`);
    });
});
