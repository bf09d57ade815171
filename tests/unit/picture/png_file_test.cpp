// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <png.h>

#include <stdexcept>

#include "console/text_screen.h"
#include "frontends/picture/png_file.h"
#include "frontends/picture/builtin_fonts.h"
#include "frontends/picture/rasterizer.h"
#include "support/temp_dir.h"

namespace gd::picture {
namespace {

// Decodes a PNG file with libpng into 8-bit RGB.
bool readPng(const std::string& path, png_uint_32& width, png_uint_32& height,
             std::vector<uint8_t>& rgb) {
  // The simplified libpng API needs the struct zeroed and its version set before reading begins;
  // if the header cannot be read, this returns false and reads no pixels.
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&png, path.c_str()) == 0) return false;
  // The format is set after the header is read, so libpng converts whatever the file holds to
  // three bytes per pixel, the same layout as Image::rgb.
  png.format = PNG_FORMAT_RGB;
  width = png.width;
  height = png.height;
  // PNG_IMAGE_SIZE follows the format just set: a 640x400 RGB picture needs 640 * 3 * 400 = 768000
  // bytes.
  rgb.assign(PNG_IMAGE_SIZE(png), 0);
  // A row stride of 0 lets libpng use tightly packed rows, matching the buffer's size.
  return png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr) != 0;
}

TEST(PngFile, DecodesBackToTheSamePixels) {
  TextScreen screen;
  screen.setColor(16 + 14, 4);
  screen.clear();
  screen.locate(12, 30);
  screen.print("GLIMMERDOME \x01\xC9\xCD\xBB");
  Image image;
  rasterize(screen.cells(), builtinFont(FontChoice::Unifont), true, CursorMark{}, image);

  test::TempDir dir;
  const std::string path = (dir.path / "screen.png").string();
  writePng(image, path);
  png_uint_32 width = 0, height = 0;
  std::vector<uint8_t> decoded;
  ASSERT_TRUE(readPng(path, width, height, decoded));
  EXPECT_EQ(width, 640u);
  EXPECT_EQ(height, 400u);
  // Byte-for-byte equality shows that writing the PNG loses nothing.
  EXPECT_TRUE(decoded == image.rgb);
}

TEST(PngFile, UnwritablePathIsAnErrorNamingIt) {
  Image image;
  test::TempDir dir;
  // The directory is never created, so the write must fail and its error must name both the path
  // and the system's reason.
  const std::string path = (dir.path / "no-such-dir" / "shot.png").string();
  try {
    writePng(image, path);
    FAIL() << "wrote into a missing directory";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("No such file"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace gd::picture
