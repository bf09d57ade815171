// SPDX-License-Identifier: GPL-3.0-or-later
// The size the screen is shown at, and how its pixels are scaled to it, for a
// space of the page. One function decides both, so a new shape of screen or a
// new way of scaling changes it alone:
//   - the largest whole multiple of the picture, in device pixels, that fits:
//     every pixel the same square of device pixels (crisp);
//   - where that leaves more than a quarter of the space the picture could
//     fill unused, the sharp scale: the picture is first enlarged by that
//     whole multiple without smoothing, then smoothed (linear) up to fill the
//     space, so edges stay sharp but blur by at most one device pixel;
//   - where not even one whole multiple fits, the picture is shrunk smoothly.
// Also loaded by node for its tests (module.exports).
'use strict';

// width, height: the space in CSS pixels; ratio: device pixels per CSS pixel;
// picture: { width, height } of the picture in its own pixels. Returns
//   whole: the whole multiple the first step enlarges by (1 when shrunk),
//   sharp: whether a second, smoothing step fills the space,
//   cssWidth, cssHeight: the size it is shown at, in CSS pixels.
function fitScreen(width, height, ratio, picture) {
  const across = (width * ratio) / picture.width;
  const down = (height * ratio) / picture.height;
  const fill = Math.max(0, Math.min(across, down));  // the largest scale that fits
  const whole = Math.floor(fill);
  let scale = whole;
  let sharp = false;
  if (whole < 1) {
    scale = fill > 0 ? fill : 1;
    sharp = fill > 0;
  } else if ((whole * whole) / (fill * fill) < 0.75) {
    scale = fill;
    sharp = true;
  }
  return {
    whole: Math.max(1, whole),
    sharp,
    cssWidth: (picture.width * scale) / ratio,
    cssHeight: (picture.height * scale) / ratio,
  };
}

if (typeof module !== 'undefined') module.exports = { fitScreen };
