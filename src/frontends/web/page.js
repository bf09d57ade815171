// SPDX-License-Identifier: GPL-3.0-or-later
// The page around the game: the screen fitted to the space the controls
// leave (screen_fit.js), full screen, the status line, and the game module's
// side of the page: the canvas it draws into, the sleep a key ends, keys
// (keyboard and on-screen), Web Audio, and the page controls for the best ten
// and recordings. The keys are mapped to PC keys in the module.
'use strict';

(() => {
  const kLookStore = 'glimmerdome-look';  // the font and shape chosen on the page
  const kScoresSize = 290;  // HISCORE.DAT: ten records of 29 bytes
  const kRecording = '/session.keys';  // the module's recording of this visit
  const kPlayback = '/play.keys';      // a recording to play, given at start
  const kPlaybackStore = 'glimmerdome-play';  // a recording chosen, until the reload plays it
  const kAudioRate = 48000;   // the module's voice renders at this rate
  const kAudioBlock = 1024;

  const root = document.getElementById('page');
  const stage = document.getElementById('stage');
  const canvas = document.getElementById('screen');  // the game's picture, 80x25 cells of its font
  const context = canvas.getContext('2d', { alpha: false });
  const view = document.getElementById('view');      // the picture as shown
  const viewContext = view.getContext('2d', { alpha: false });
  const statusLine = document.getElementById('status');

  // ---- Layout ----

  // The game's picture (its size follows the font: show() keeps it) and the
  // shape it is shown in (the module says which at its start; the menu
  // changes it).
  const pictureSize = { width: canvas.width, height: canvas.height };
  let aspect = '4:3';
  let fit = window.fitScreen(0, 0, 1, pictureSize, aspect);

  // Copies part of the picture to the view, enlarged by the whole multiples
  // without smoothing; the view's style smooths it up to its shown size when
  // the scale is not whole (or 4:3 stretches it).
  function copyToView(x, y, width, height) {
    const k = fit.whole;
    const kr = fit.rowWhole;
    viewContext.imageSmoothingEnabled = false;
    viewContext.drawImage(canvas, x, y, width, height, x * k, y * kr, width * k, height * kr);
  }

  // Fits the screen to the stage, whose size follows the window, full screen
  // and the controls (so it can shrink as well as grow).
  function fitScreen() {
    fit = window.fitScreen(stage.clientWidth, stage.clientHeight, window.devicePixelRatio || 1, pictureSize, aspect);
    view.style.width = `${fit.cssWidth}px`;
    view.style.height = `${fit.cssHeight}px`;
    view.classList.toggle('smooth', fit.sharp);
    const width = pictureSize.width * fit.whole;
    const height = pictureSize.height * fit.rowWhole;
    if (view.width !== width || view.height !== height) {
      view.width = width;
      view.height = height;
      copyToView(0, 0, pictureSize.width, pictureSize.height);
    }
  }

  // The screen takes the keys: a button or a download panel that had the
  // focus would take the next Space or Enter.
  function focusScreen() {
    view.focus({ preventScroll: true });
  }

  // The device pixel ratio changes with the browser's zoom and when the window
  // moves to another screen; a media query on the current ratio says when.
  function watchPixelRatio() {
    const query = window.matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`);
    query.addEventListener('change', () => {
      fitScreen();
      watchPixelRatio();
    }, { once: true });
  }

  // The whole page goes full screen, so the on-screen keys come along.
  function toggleFullScreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (root.requestFullscreen) {
      root.requestFullscreen().catch(() => {});
    }
  }

  let readyShown = false;  // the status line still shows the module's greeting

  function say(text) {
    statusLine.textContent = text;
    readyShown = false;
  }

  function storageRefused() {
    return Module.driveError
      ? ` The browser refused its storage (${Module.driveError.name || Module.driveError}): scores will not be kept.`
      : '';
  }

  // ---- The module's side: picture, sleep, status ----

  let running = false;  // the program runs (keys go to it)
  let stopped = false;  // the module failed: its message stays on the status line
  let ended = false;    // the program has ended: a key starts it again
  let resume = null;    // ends the program's current sleep
  let timer = 0;

  // Ends the program's sleep, so it looks at what the page gave it.
  function wake() {
    if (resume === null) return;
    clearTimeout(timer);
    const go = resume;
    resume = null;
    go();
  }

  const page = {
    // The picture, of which only the rectangles (x, y, width, height) given
    // have changed since the last time.
    show(pixels, width, height, rects) {
      if (width !== pictureSize.width || height !== pictureSize.height) resizePicture(width, height);
      const bytes = new Uint8ClampedArray(pixels.buffer, pixels.byteOffset, pixels.length);
      const picture = new ImageData(bytes, width, height);
      let left = width;
      let top = height;
      let right = 0;
      let bottom = 0;
      for (let i = 0; i + 3 < rects.length; i += 4) {
        context.putImageData(picture, 0, 0, rects[i], rects[i + 1], rects[i + 2], rects[i + 3]);
        left = Math.min(left, rects[i]);
        top = Math.min(top, rects[i + 1]);
        right = Math.max(right, rects[i] + rects[i + 2]);
        bottom = Math.max(bottom, rects[i + 1] + rects[i + 3]);
      }
      // One copy of what changed, after all of it is drawn.
      if (right > left) copyToView(left, top, right - left, bottom - top);
    },
    // Resolves after `ms` milliseconds (below 0: only at a key) or at a key.
    sleep(ms) {
      // Once the program sleeps: whether a recording still plays.
      if (!playbackNotice.hidden) setTimeout(checkPlayback, 0);
      return new Promise((done) => {
        resume = done;
        if (ms >= 0) timer = setTimeout(wake, ms);
      });
    },
    // An entry was laid on the voice while the audio context slept.
    wakeAudio() {
      if (audio) audio.resume().catch(() => {});
    },
    // The font and shape the program started with (its command line).
    look(font, shape) {
      showLook(font, shape);
    },
    status(text) {
      running = true;
      say(text + storageRefused());
      readyShown = true;
    },
    ended(exitStatus) {
      running = false;
      ended = true;
      showPlayback(false);
      say(exitStatus === 0 ? 'The game has ended. Press a key (or a gamepad\'s Start) to play again.'
                           : 'The game ended on an error (see its screen). Press a key to start again.');
    },
    failed(text) {
      running = false;
      stopped = true;
      say(text);
    },
  };

  // ---- The picture's font and shape ----

  const fontMenu = document.getElementById('font');
  const aspectMenu = document.getElementById('aspect');

  // A new font draws a picture of another size: the canvas and the view follow.
  function resizePicture(width, height) {
    pictureSize.width = width;
    pictureSize.height = height;
    canvas.width = width;
    canvas.height = height;
    fitScreen();
  }

  function showLook(font, shape) {
    fontMenu.value = font;
    aspectMenu.value = shape;
    fontMenu.disabled = false;
    aspectMenu.disabled = false;
    if (shape !== aspect) {
      aspect = shape;
      fitScreen();
    }
  }

  // The choice kept for the next visit: { font, aspect }, or {} (none, or
  // the browser refused its storage).
  function keptLook() {
    try {
      const kept = JSON.parse(localStorage.getItem(kLookStore) || '{}');
      return kept && typeof kept === 'object' ? kept : {};
    } catch (error) {
      return {};
    }
  }

  function keepLook() {
    try {
      localStorage.setItem(kLookStore, JSON.stringify({ font: fontMenu.value, aspect: aspectMenu.value }));
    } catch (error) {
      // storage refused: the choice holds for this visit only
    }
  }

  // The kept choice as options, where the address's ?args= does not choose.
  function keptLookArguments(given) {
    const kept = keptLook();
    const names = (option) => given.some((w) => w === option || w.startsWith(`${option}=`));
    const offered = (menu, value) => Array.from(menu.options).some((o) => o.value === value);
    const args = [];
    if (offered(fontMenu, kept.font) && !names('--font')) args.push('--font', kept.font);
    if (offered(aspectMenu, kept.aspect) && !names('--aspect')) args.push('--aspect', kept.aspect);
    return args;
  }

  fontMenu.addEventListener('change', () => {
    keepLook();
    if (Module._gd_page_font && withString(fontMenu.value, (name) => Module._gd_page_font(name))) wake();
    focusScreen();
  });
  aspectMenu.addEventListener('change', () => {
    keepLook();
    aspect = aspectMenu.value;
    fitScreen();
    copyToView(0, 0, pictureSize.width, pictureSize.height);
    focusScreen();
  });

  // ---- Strings into the module ----

  function withString(text, use) {
    const size = Module.lengthBytesUTF8(text) + 1;
    const pointer = Module._malloc(size);
    try {
      Module.stringToUTF8(text, pointer, size);
      return use(pointer);
    } finally {
      Module._free(pointer);
    }
  }

  // ---- Sound: starts at the first key or tap (the browsers' rule) ----

  let audio = null;
  let audioNode = null;  // held here: an audio node nothing refers to may be collected, and fall silent

  function startAudio() {
    if (audio !== null) return;
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) {
      audio = false;
      return;
    }
    try {
      audio = new Context({ sampleRate: kAudioRate });
    } catch (error) {
      audio = false;
      say('This browser cannot play the sound at the rate the game needs; playing in silence.');
      return;
    }
    let started = false;
    const node = audio.createScriptProcessor(kAudioBlock, 0, 1);
    audioNode = node;
    node.onaudioprocess = (event) => {
      const out = event.outputBuffer.getChannelData(0);
      if (!running && !ended) {
        out.fill(0);
        return;
      }
      if (!started) {
        started = true;
        Module._gd_page_audio_started();
      }
      const pointer = Module._gd_page_audio_block(out.length);
      if (pointer === 0) {
        out.fill(0);
        return;
      }
      out.set(Module.HEAPF32.subarray(pointer >> 2, (pointer >> 2) + out.length));
      // Nothing to play for a while: the context sleeps until the next entry
      // is laid (page.wakeAudio). Blocks that still come meanwhile start the
      // clock again, as the first one did.
      if (Module._gd_page_audio_quiet()) {
        started = false;
        Module._gd_page_audio_stopped();
        audio.suspend().catch(() => {});
      }
    };
    node.connect(audio.destination);
    // The greeting says the sound waits for a key; now it has come.
    if (readyShown) say(`Sound ready (@ turns it off and on). F11: full screen.${storageRefused()}`);
    audio.resume().catch(() => {});
  }

  // ---- Keys ----

  const typedField = document.getElementById('typed-text');

  function keyFlags(event) {
    return (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0) |
           (event.metaKey ? 8 : 0) | (event.repeat ? 16 : 0);
  }

  window.addEventListener('keydown', (event) => {
    if (event.key === 'F11' && !event.ctrlKey && !event.altKey && !event.shiftKey) {
      event.preventDefault();
      toggleFullScreen();
      return;
    }
    // The text field and the picture menu keep their keys.
    if (event.target === typedField || event.target === fontMenu || event.target === aspectMenu ||
        event.isComposing) {
      return;
    }
    startAudio();
    if (ended) {
      event.preventDefault();
      location.reload();
      return;
    }
    if (!running) return;
    const handled = withString(event.key, (key) => Module._gd_page_key(key, keyFlags(event)));
    if (handled) {
      event.preventDefault();
      wake();
    }
  });

  // The on-screen keys and the text field: keys by their key-script names.
  function pressNamed(names) {
    startAudio();
    if (ended) {
      location.reload();
      return;
    }
    if (!running) return;
    for (const name of names) withString(name, (pointer) => Module._gd_page_named_key(pointer));
    wake();
  }

  // Gamepads (gamepad.js): the game knows what each button means at the moment.
  // After the program has ended, A or Start plays again as a key does.
  const kPadAgain = [2, 4];
  window.glimmerGamepads((button, down) => {
    if (ended && down && kPadAgain.includes(button)) {
      location.reload();
      return;
    }
    if (!running || ended) return;
    if (down) startAudio();
    Module._gd_page_pad(button, down ? 1 : 0);
    wake();
  });

  for (const button of document.querySelectorAll('#touch-keys button[data-key]')) {
    button.addEventListener('click', () => pressNamed([button.dataset.key]));
  }
  document.getElementById('typed').addEventListener('submit', (event) => {
    event.preventDefault();
    const names = Array.from(typedField.value).map((c) => (c === ' ' ? 'Space' : c));
    names.push('Enter');
    typedField.value = '';
    pressNamed(names);
  });
  // A browser may drop a canvas's pixels (a tab long in the background): the
  // whole screen is drawn again.
  canvas.addEventListener('contextrestored', () => {
    if (!running) return;
    Module._gd_page_repaint();
    wake();
  });
  view.addEventListener('contextrestored', () => copyToView(0, 0, pictureSize.width, pictureSize.height));
  view.addEventListener('pointerdown', () => {
    startAudio();
    focusScreen();
  });

  // ---- The best ten and recordings ----

  // Hands the bytes to the browser as a download, gives the keys back to the
  // screen (the button, or a browser's download panel, would take them) and
  // says so.
  function download(bytes, name) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
    focusScreen();
    say(`Saved ${name} (see the browser's downloads).`);
  }

  // The drive whose best ten changed last (the one the player chose), or A.
  function scoresDrive() {
    let best = null;
    for (const drive of ['/A', '/B']) {
      try {
        const stat = Module.FS.stat(`${drive}/HISCORE.DAT`);
        if (best === null || stat.mtime > best.mtime) best = { drive, mtime: stat.mtime };
      } catch (error) {
        // no table on this drive
      }
    }
    return best === null ? '/A' : best.drive;
  }

  function moduleReady() {
    if (typeof Module.FS === 'undefined' || !Module.calledRun) {
      say('The game is not running yet.');
      return false;
    }
    return true;
  }

  // The table as the game reads it: a file shorter than ten places (the empty
  // file the game makes when it first reads the table) reads as zero bytes
  // after its end, which is how the game writes an empty place. So the table
  // saved is always whole, and "Load best ten" takes it back.
  function bestTenBytes() {
    let stored = new Uint8Array(0);
    try {
      stored = Module.FS.readFile(`${scoresDrive()}/HISCORE.DAT`);
    } catch (error) {
      // no table yet: ten empty places
    }
    if (stored.length >= kScoresSize) return stored;
    const whole = new Uint8Array(kScoresSize);
    whole.set(stored);
    return whole;
  }

  document.getElementById('save-scores').addEventListener('click', () => {
    if (!moduleReady()) return;
    download(bestTenBytes(), 'HISCORE.DAT');
  });

  // The best-ten view: the table on the drive, read by the game's own reader.
  const bestTenView = document.getElementById('best-ten');
  const bestTenTable = document.getElementById('best-ten-table');

  function showBestTen() {
    if (!running && !ended) {
      bestTenTable.textContent = 'The table is read when the game has started.';
      return;
    }
    const drive = scoresDrive();
    let exists = true;
    try {
      Module.FS.stat(`${drive}/HISCORE.DAT`);
    } catch (error) {
      exists = false;
    }
    const heading = `Drive ${drive.slice(1)}${exists ? '' : ' (no table yet: ten empty places)'}\n`;
    if (!exists) {
      bestTenTable.textContent = heading;
      return;
    }
    const text = withString(drive.slice(1), (letter) => Module._gd_page_best_ten(letter));
    bestTenTable.textContent = text === 0 ? `${heading}The table could not be read.`
                                          : heading + Module.UTF8ToString(text);
  }

  bestTenView.addEventListener('toggle', () => {
    if (bestTenView.open) showBestTen();
  });

  document.getElementById('load-scores').addEventListener('change', (event) => {
    const file = event.target.files[0];
    event.target.value = '';
    if (!file || !moduleReady()) return;
    if (file.size !== kScoresSize) {
      say(`${file.name} is not a best-ten table: HISCORE.DAT holds ${kScoresSize} bytes, this file ${file.size}.`);
      return;
    }
    file.arrayBuffer().then((bytes) => {
      Module.FS.writeFile(`${scoresDrive()}/HISCORE.DAT`, new Uint8Array(bytes));
      Module.FS.syncfs(false, (error) => {
        if (error) {
          say(`The browser's storage refused the table (${error.name || error}).`);
          return;
        }
        location.reload();
      });
    }, (error) => say(`${file.name} could not be read (${error.message}).`));
  });

  // The recording of this visit so far, or null (also what world.js sends).
  function recordingBytes() {
    if (typeof Module.FS === 'undefined' || !Module.calledRun) return null;
    return Module._gd_page_flush_recording() ? Module.FS.readFile(kRecording) : null;
  }
  window.glimmerRecording = recordingBytes;

  document.getElementById('save-recording').addEventListener('click', () => {
    if (!moduleReady()) return;
    const bytes = recordingBytes();
    if (bytes === null) {
      say('There is no recording of this game to save.');
      return;
    }
    download(bytes, 'glimmerdome.keys');
  });

  // While a recording plays: what is going on, and the way out of it.
  const playbackNotice = document.getElementById('playback');

  function showPlayback(playing) {
    playbackNotice.hidden = !playing;
  }

  // The recording has ended: the player plays on.
  function checkPlayback() {
    if (!playbackNotice.hidden && running && !Module._gd_page_playing()) showPlayback(false);
  }

  document.getElementById('stop-playback').addEventListener('click', () => {
    location.reload();
  });

  // A recording to play: kept for the reload that plays it from the start.
  function playRecording(file) {
    file.text().then((text) => {
      try {
        sessionStorage.setItem(kPlaybackStore, text);
      } catch (error) {
        say(`The recording could not be kept for the reload (${error.name}).`);
        return;
      }
      location.reload();
    }, (error) => say(`${file.name} could not be read (${error.message}).`));
  }

  document.getElementById('play-recording').addEventListener('change', (event) => {
    const file = event.target.files[0];
    event.target.value = '';
    if (file) playRecording(file);
  });
  window.addEventListener('dragover', (event) => event.preventDefault());
  window.addEventListener('drop', (event) => {
    event.preventDefault();
    const file = event.dataTransfer.files[0];
    if (file) playRecording(file);
  });

  // ---- Starting the module ----

  // The program's command line: a recording of the visit, a recording to play
  // (chosen on the page, or named in the address: #keys=URL), and any options
  // given as ?args=... (for example ?args=--no-flash).
  function commandLine() {
    const args = ['--record', kRecording];
    const extra = new URLSearchParams(location.search).get('args');
    const given = extra ? extra.split(/\s+/).filter((word) => word !== '') : [];
    args.push(...keptLookArguments(given), ...given);
    return args;
  }

  // The recording to play at this start, or null. A recording named in the
  // address plays once: it leaves the address, so a reload (the player's, or
  // the one "Load best ten" makes) starts a game of the player's own.
  function playbackSource() {
    let kept = null;
    try {
      kept = sessionStorage.getItem(kPlaybackStore);
      if (kept !== null) sessionStorage.removeItem(kPlaybackStore);
    } catch (error) {
      // storage refused: no recording was kept for this start
    }
    if (kept !== null) return Promise.resolve(kept);
    const named = new URLSearchParams(location.hash.slice(1)).get('keys');
    if (!named) return null;
    try {
      history.replaceState(null, '', location.pathname + location.search);
    } catch (error) {
      // a frame without an origin of its own may not change its address
    }
    return fetch(named).then((reply) => (reply.ok ? reply.text()
      : Promise.reject(new Error(`${reply.status} ${reply.statusText}`))));
  }

  window.Module = {
    arguments: commandLine(),
    glimmerPage: page,
    preRun: [() => {
      const source = playbackSource();
      if (source === null) return;
      Module.addRunDependency('playback');
      source.then((text) => {
        Module.FS.writeFile(kPlayback, text);
        Module.arguments.push('--keys', kPlayback);
        showPlayback(true);
      }, (error) => {
        say(`The recording could not be loaded (${error.message}); playing without it.`);
      }).finally(() => Module.removeRunDependency('playback'));
    }],
    print: (text) => console.log(text),
    printErr: (text) => {
      console.warn(text);
      if (!stopped) say(text);
    },
    onAbort: (what) => {
      running = false;
      stopped = true;
      const reason = String(what).replace(/ Build with -s ASSERTIONS=1 for more info\.?/, '');
      say(Module.calledRun ? `The game stopped: ${reason}`
                           : `The game module glimmerdome.wasm could not be loaded: ${reason}`);
    },
  };

  // The stage's size changes with the window, full screen (entered or left)
  // and the controls' layout: each change fits the screen again.
  if (window.ResizeObserver) new ResizeObserver(fitScreen).observe(stage);
  window.addEventListener('resize', fitScreen);
  document.addEventListener('fullscreenchange', fitScreen);
  document.getElementById('fullscreen').addEventListener('click', () => {
    toggleFullScreen();
    focusScreen();
  });
  watchPixelRatio();
  fitScreen();
  focusScreen();

  say('Loading the game…');
  const script = document.createElement('script');
  script.src = 'glimmerdome.js';
  script.onerror = () => say('The game module glimmerdome.js could not be loaded.');
  document.body.appendChild(script);
})();
