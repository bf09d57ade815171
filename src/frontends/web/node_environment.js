// SPDX-License-Identifier: GPL-3.0-or-later
// The runner under node reads the real environment (HOME, XDG_DATA_HOME, ...)
// as the native program does, instead of the stand-in one a WebAssembly
// program gets by default, since it also works on the real file system.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(() => {
  Object.assign(ENV, process.env);
});
