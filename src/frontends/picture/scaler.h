// SPDX-License-Identifier: GPL-3.0-or-later
// How the picture is enlarged for a window or a page: by whole steps in
// square pixels, or to the 4:3 shape every monitor of the time showed. For
// 4:3 the picture is first enlarged by whole steps with nearest-neighbour
// (across by the scale, down by as many whole steps as fit the final height),
// then stretched down to the final height by linear interpolation between
// neighbouring rows: only the rows where one picture row meets the next are
// blends, so cell edges stay crisp.
#pragma once
#include <optional>
#include <string_view>
#include <vector>

#include "frontends/picture/builtin_fonts.h"
#include "frontends/picture/rasterizer.h"

namespace gd::picture {

enum class Aspect { FourThree, Square };

std::optional<Aspect> aspectNamed(std::string_view name);  // "4:3" or "square"

struct Layout {
  int scale = 1;      // whole-number scale across
  int rowScale = 1;   // whole-number scale down, before the linear stretch
  int width = 0;      // the final size
  int height = 0;
};

// The layout of a picture of width x height at a whole-number scale.
Layout layoutAt(int width, int height, Aspect aspect, int scale);
// The largest scale (at least 1) whose layout fits in areaWidth x areaHeight.
Layout fittingLayout(int width, int height, Aspect aspect, int areaWidth, int areaHeight);

// Where one output row comes from: picture row `upper` blended with the next
// picture row `lower` by lowerWeight/256 (0: a copy of `upper`).
struct RowSource {
  int upper = 0;
  int lower = 0;
  int lowerWeight = 0;
};
// One entry for each of the layout's rows.
std::vector<RowSource> rowPlan(int pictureHeight, const Layout& layout);

// The whole picture enlarged to the layout (for screenshots and tests; the
// window copies straight to its surface with the same row plan).
Image scaled(const Image& picture, const Layout& layout);

// A screenshot's picture: the cells in a built-in font, enlarged by a whole
// scale and, for 4:3, stretched as the window shows them.
Image screenshotImage(const TextScreen::Cells& cells, FontChoice font, int scale, Aspect aspect);

}  // namespace gd::picture
