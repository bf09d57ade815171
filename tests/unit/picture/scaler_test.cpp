// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>

#include "frontends/picture/builtin_fonts.h"
#include "frontends/picture/scaler.h"

namespace gd::picture {
namespace {

// A picture whose neighbouring rows differ in every pixel (red alternates,
// green rises) and whose
// neighbouring columns differ too, so that a copied row or column is known.
Image stripes(int width, int height) {
  Image image;
  image.resize(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = image.rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3;
      p[0] = (y % 2 == 0) ? 20 : 230;
      p[1] = static_cast<uint8_t>(y * 255 / (height - 1));  // rising, never wrapping
      p[2] = static_cast<uint8_t>(x % 2 == 0 ? 40 : 200);
    }
  }
  return image;
}

// Whether output row `y` is picture row `k` enlarged across by `scale`.
bool copiesRow(const Image& out, int y, const Image& in, int k, int scale) {
  for (int x = 0; x < out.width; ++x) {
    if (out.at(x, y) != in.at(x / scale, k)) return false;
  }
  return true;
}

// Whether output row `y` lies between picture rows k and k + 1, channel by
// channel, and is the same mixture all along the row.
bool blendsRows(const Image& out, int y, const Image& in, int k, int scale) {
  if (k + 1 >= in.height) return false;
  for (int x = 0; x < out.width; ++x) {
    const Rgb a = in.at(x / scale, k), b = in.at(x / scale, k + 1), got = out.at(x, y);
    const auto between = [](int v, int p, int q) { return v >= std::min(p, q) && v <= std::max(p, q); };
    if (!between(got.r, a.r, b.r) || !between(got.g, a.g, b.g) || !between(got.b, a.b, b.b)) return false;
    if (x > 0 && got != out.at(x - 1, y) && in.at(x / scale, k) == in.at((x - 1) / scale, k)) return false;
  }
  return true;
}

TEST(Scaler, SizeAndSharpnessAtEveryScale) {
  for (const FontEntry& f : kFonts) {
    const GlyphFont& font = builtinFont(f.choice);
    const Image picture = stripes(screenWidth(font), screenHeight(font));
    for (Aspect aspect : {Aspect::FourThree, Aspect::Square}) {
      for (int scale = 1; scale <= 4; ++scale) {
        SCOPED_TRACE(std::string(f.name) + (aspect == Aspect::Square ? " square" : " 4:3") + " scale " +
                     std::to_string(scale));
        const Layout layout = layoutAt(picture.width, picture.height, aspect, scale);
        const Image out = scaled(picture, layout);
        ASSERT_EQ(out.width, picture.width * scale);
        ASSERT_EQ(out.height, aspect == Aspect::Square ? picture.height * scale : picture.width * scale * 3 / 4);
        std::vector<bool> shownWhole(static_cast<std::size_t>(picture.height));
        int previous = 0;  // rows come in order, each from the row before or after the last one's
        for (int y = 0; y < out.height; ++y) {
          bool found = false;
          const int from = std::max(0, previous - 1);
          const int to = std::min(picture.height - 1, previous + 3);
          for (int k = from; k <= to && !found; ++k) {
            if (copiesRow(out, y, picture, k, scale)) {
              shownWhole[static_cast<std::size_t>(k)] = true;
              previous = k;
              found = true;
            }
          }
          for (int k = previous; k <= to && !found; ++k) {
            if (blendsRows(out, y, picture, k, scale)) {
              previous = k;
              found = true;
            }
          }
          ASSERT_TRUE(found) << "output row " << y << " is neither a picture row nor a mix of two neighbours";
        }
        ASSERT_EQ(previous >= picture.height - 2, true);
        // Square pixels, and from scale 2 on the 4:3 picture too: every
        // picture row keeps at least one output row of its own, unblended.
        if (aspect == Aspect::Square || scale >= 2) {
          EXPECT_EQ(std::count(shownWhole.begin(), shownWhole.end(), false), 0);
        }
      }
    }
  }
}

TEST(Scaler, LargestLayoutThatFits) {
  // The 720x400 VGA picture at 4:3 is 720x540 a step.
  EXPECT_EQ(fittingLayout(720, 400, Aspect::FourThree, 1920, 1080).scale, 2);
  EXPECT_EQ(fittingLayout(720, 400, Aspect::FourThree, 1439, 1080).scale, 1);
  EXPECT_EQ(fittingLayout(720, 400, Aspect::Square, 1920, 1200).scale, 2);
  EXPECT_EQ(fittingLayout(720, 400, Aspect::FourThree, 100, 100).scale, 1);  // never below 1
  const Layout cga = layoutAt(640, 200, Aspect::FourThree, 1);
  EXPECT_EQ(cga.height, 480);
  EXPECT_EQ(cga.rowScale, 2);  // doubled by nearest neighbour before the stretch
}

}  // namespace
}  // namespace gd::picture
