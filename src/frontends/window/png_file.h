// PNG files of rasterized screens.
#pragma once
#include <string>

#include "frontends/window/rasterizer.h"

namespace gd::window {

// Writes the picture as an 8-bit RGB PNG. Throws std::runtime_error naming the
// file on failure; a file left half written is removed.
void writePng(const Image& image, const std::string& path);

}  // namespace gd::window
