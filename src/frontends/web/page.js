// The page around the game's screen: whole-number scaling of the canvas in
// device pixels (crisp on high-DPI screens) and full screen. The game itself
// draws into the canvas and takes the keys; this script only lays it out.
'use strict';

(() => {
  const kWidth = 640;   // 80 cells of 8 pixels
  const kHeight = 400;  // 25 cells of 16 pixels

  const stage = document.getElementById('stage');
  const canvas = document.getElementById('screen');

  // The largest whole multiple of 640x400 device pixels that fits the stage.
  function fitScreen() {
    const ratio = window.devicePixelRatio || 1;
    const across = Math.floor((stage.clientWidth * ratio) / kWidth);
    const down = Math.floor((stage.clientHeight * ratio) / kHeight);
    const scale = Math.max(1, Math.min(across, down));
    canvas.style.width = `${(kWidth * scale) / ratio}px`;
    canvas.style.height = `${(kHeight * scale) / ratio}px`;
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

  function toggleFullScreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (stage.requestFullscreen) {
      stage.requestFullscreen().catch(() => {});
    }
  }

  window.addEventListener('resize', fitScreen);
  document.addEventListener('fullscreenchange', fitScreen);
  document.getElementById('fullscreen').addEventListener('click', toggleFullScreen);
  window.addEventListener('keydown', (event) => {
    if (event.key === 'F11') {
      event.preventDefault();
      toggleFullScreen();
    }
  });
  watchPixelRatio();
  fitScreen();
  canvas.focus();

  // Stand-in until the game's module is part of the page: say so plainly.
  if (typeof window.GlimmerGame === 'undefined') {
    document.getElementById('status').textContent =
      'This build holds the page only; the game module is not part of it yet.';
  }
})();
