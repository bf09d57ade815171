// SPDX-License-Identifier: GPL-3.0-or-later
// The page's drives keep what the program commits: the program syncs a file it
// has finished writing, and that sync writes the drive through to the
// browser's storage before the program goes on. A storage that refuses comes
// back as the disk error the program reports (full: "Disk full").
mergeInto(LibraryManager.library, {
  fd_sync__deps: ['$SYSCALLS'],
  fd_sync__sig: 'ii',
  fd_sync: function(fd) {
    var stream;
    try {
      stream = SYSCALLS.getStreamFromFD(fd);
    } catch (e) {
      if (typeof FS == 'undefined' || !(e instanceof FS.ErrnoError)) throw e;
      return e.errno;
    }
    return Asyncify.handleSleep(function(wakeUp) {
      var mount = stream.node.mount;
      if (!mount.type.syncfs) {
        wakeUp(0);
        return;
      }
      mount.type.syncfs(mount, false, function(error) {
        if (!error) {
          wakeUp(0);
          return;
        }
        var full = error.name === 'QuotaExceededError' ||
                   (error.target && error.target.error && error.target.error.name === 'QuotaExceededError');
        wakeUp(full ? {{{ cDefine('ENOSPC') }}} : {{{ cDefine('EIO') }}});
      });
    });
  },
});
