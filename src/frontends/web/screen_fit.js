// SPDX-License-Identifier: GPL-3.0-or-later
// The size the screen is shown at, and how its pixels are scaled to it, for a
// space of the page. One function decides both, so a new shape of screen or a
// new way of scaling changes it alone:
//   - the shape shown: the picture's own (square pixels) or 4:3 at the
//     picture's width, as a monitor of the time showed every text mode;
//   - the largest whole multiple of the picture, in device pixels, that fits:
//     every pixel the same square of device pixels (crisp);
//   - where that leaves more than a quarter of the space the picture could
//     fill unused, or where 4:3 needs a stretch down, the sharp scale: the
//     picture is first enlarged by whole multiples without smoothing (across
//     by `whole`, down by `rowWhole`, as many whole steps as fit the height
//     shown), then smoothed (linear) up to the size shown, so edges stay
//     sharp but blur by at most one device pixel;
//   - where not even one whole multiple fits, the picture is shrunk smoothly.
// Also loaded by node for its tests (module.exports).
'use strict';

// width, height: the space in CSS pixels; ratio: device pixels per CSS pixel;
// picture: { width, height } of the picture in its own pixels; aspect: '4:3'
// or 'square' (the default). Returns
//   whole: the whole multiple the first step enlarges by across (1 when shrunk),
//   rowWhole: the whole multiple it enlarges by down,
//   sharp: whether a second, smoothing step fills the space,
//   cssWidth, cssHeight: the size it is shown at, in CSS pixels.
function fitScreen(width, height, ratio, picture, aspect = 'square') {
  const fourThree = aspect === '4:3';
  const shownHeight = fourThree ? (picture.width * 3) / 4 : picture.height;
  const across = (width * ratio) / picture.width;
  const down = (height * ratio) / shownHeight;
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
  const across1 = Math.max(1, whole);
  const rowWhole = fourThree ? Math.max(1, Math.floor((shownHeight * scale) / picture.height)) : across1;
  // 4:3 is never a whole multiple of the picture's rows: the stretch smooths.
  if (fourThree && shownHeight * scale !== picture.height * rowWhole) sharp = true;
  return {
    whole: across1,
    rowWhole,
    sharp,
    cssWidth: (picture.width * scale) / ratio,
    cssHeight: (shownHeight * scale) / ratio,
  };
}

if (typeof module !== 'undefined') module.exports = { fitScreen };
