// SPDX-License-Identifier: GPL-3.0-or-later
// The runner under node reads the real environment (HOME, XDG_DATA_HOME, ...)
// as the native program does, instead of the stand-in one a WebAssembly
// program gets by default, since it also works on the real file system.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(() => {
  Object.assign(ENV, process.env);
});
// Files on the real file system are all opened as seekable, so every read
// names its position; a pipe, FIFO or device refuses a read at a position
// (ESPIPE), and a key script read from one would end at once. Such a file is
// read where it stands instead.
Module['preRun'].push(() => {
  const nodeFs = require('fs');
  const open = FS.open;
  FS.open = function (...args) {
    const stream = open.apply(this, args);
    if (stream && typeof stream.nfd === 'number') {
      const stat = nodeFs.fstatSync(stream.nfd);
      if (stat.isFIFO() || stat.isCharacterDevice() || stat.isSocket()) stream.seekable = false;
    }
    return stream;
  };
});
