// SPDX-License-Identifier: GPL-3.0-or-later
// PNG files of rasterized screens.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "frontends/picture/rasterizer.h"

namespace gd::picture {

// Writes the picture as an 8-bit RGB PNG. Throws std::runtime_error naming the
// file on failure; a file left half written is removed.
void writePng(const picture::Image& image, const std::string& path);
// The same picture as the bytes of a PNG file; throws std::runtime_error if
// it cannot be encoded.
std::string encodePng(const picture::Image& image);

// A PNG file's picture as 8-bit RGBA rows, top first; false when it cannot be
// read.
bool readPngRgba(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgba);

}  // namespace gd::picture
