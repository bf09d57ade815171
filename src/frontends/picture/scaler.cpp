// SPDX-License-Identifier: GPL-3.0-or-later
#include "frontends/picture/scaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gd::picture {

// Only these two exact spellings are recognised; any other name gives nullopt.
std::optional<Aspect> aspectNamed(std::string_view name) {
  if (name == "4:3") return Aspect::FourThree;
  if (name == "square") return Aspect::Square;
  return std::nullopt;
}

Layout layoutAt(int width, int height, Aspect aspect, int scale) {
  Layout l;
  // Scales below 1 are treated as 1, so every layout is at least the picture's own width.
  l.scale = std::max(1, scale);
  l.width = width * l.scale;
  if (aspect == Aspect::Square) {
    l.rowScale = l.scale;
    l.height = height * l.scale;
  } else {
    // For 4:3 the height is three quarters of the final width, rounded: width 720 at scale 1 gives
    // (2160 + 2) / 4 = 540.
    l.height = (l.width * 3 + 2) / 4;
    // This is the number of whole rows that fit. At 540 high over 400 picture rows it is 1; at
    // scale 2 (1080 high) it is 2. The linear stretch in rowPlan makes up the rest of the height.
    l.rowScale = std::max(1, l.height / height);
  }
  return l;
}

Layout fittingLayout(int width, int height, Aspect aspect, int areaWidth, int areaHeight) {
  Layout l = layoutAt(width, height, aspect, 1);
  // Tries larger scales until one overflows the area and keeps the last that fitted, so scale 1
  // comes back even when it does not fit.
  for (int s = 2;; ++s) {
    const Layout next = layoutAt(width, height, aspect, s);
    if (next.width > areaWidth || next.height > areaHeight) return l;
    l = next;
  }
}

std::vector<RowSource> rowPlan(int pictureHeight, const Layout& layout) {
  std::vector<RowSource> plan(static_cast<std::size_t>(layout.height));
  const int tall = pictureHeight * layout.rowScale;  // after the nearest-neighbour step
  for (int y = 0; y < layout.height; ++y) {
    RowSource& r = plan[static_cast<std::size_t>(y)];
    // When the whole enlargement already fills the height, as in square layouts, each row is a
    // plain copy of picture row y / rowScale.
    if (tall == layout.height) {
      r.upper = r.lower = y / layout.rowScale;
      continue;
    }
    // The centre of output row y, in rows of the whole-number enlargement.
    const double v = std::clamp((y + 0.5) * tall / layout.height - 0.5, 0.0, tall - 1.0);
    // Example: 400 rows enlarged to 540, at y = 1, gives v = 1.5 * 400 / 540 - 0.5 ≈ 0.611. So i0
    // = 0, i1 = 1, and the weight is 156 of 256 towards picture row 1.
    const int i0 = static_cast<int>(std::floor(v));
    const int i1 = std::min(i0 + 1, tall - 1);
    r.upper = i0 / layout.rowScale;
    r.lower = i1 / layout.rowScale;
    // Two enlarged rows inside the same picture row need no blend.
    r.lowerWeight = r.upper == r.lower ? 0 : static_cast<int>(std::lround((v - i0) * 256));
    // Weights that round to 0 or 256 become plain copies of the nearer row.
    if (r.lowerWeight == 0) r.lower = r.upper;
    if (r.lowerWeight == 256) {
      r.upper = r.lower;
      r.lowerWeight = 0;
    }
  }
  return plan;
}

Image scaled(const Image& picture, const Layout& layout) {
  Image out;
  out.resize(layout.width, layout.height);
  std::vector<uint8_t> line(static_cast<std::size_t>(picture.pitch()));
  const auto plan = rowPlan(picture.height, layout);
  for (int y = 0; y < layout.height; ++y) {
    const RowSource& r = plan[static_cast<std::size_t>(y)];
    const uint8_t* upper = picture.rgb.data() + static_cast<std::size_t>(r.upper) * static_cast<std::size_t>(picture.pitch());
    const uint8_t* lower = picture.rgb.data() + static_cast<std::size_t>(r.lower) * static_cast<std::size_t>(picture.pitch());
    for (std::size_t i = 0; i < line.size(); ++i) {
      // The two weights sum to 256; adding 128 before the shift rounds to nearest and keeps the
      // result within 0..255.
      line[i] = static_cast<uint8_t>((upper[i] * (256 - r.lowerWeight) + lower[i] * r.lowerWeight + 128) >> 8);
    }
    uint8_t* dst = out.rgb.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(out.pitch());
    for (int x = 0; x < layout.width; ++x) {
      // Nearest-neighbour across: output pixel x copies blended pixel x / scale.
      std::memcpy(dst + static_cast<std::size_t>(x) * 3, line.data() + static_cast<std::size_t>(x / layout.scale) * 3, 3);
    }
  }
  return out;
}

}  // namespace gd::picture

namespace gd::picture {

Image screenshotImage(const TextScreen::Cells& cells, FontChoice font, int scale, Aspect aspect) {
  Image image;
  rasterize(cells, builtinFont(font), true, CursorMark{}, image);
  // At square and scale 1 or below, the rasterized picture is returned unenlarged.
  if (scale > 1 || aspect != Aspect::Square) image = scaled(image, layoutAt(image.width, image.height, aspect, scale));
  return image;
}

}  // namespace gd::picture
