// The headless runner built for node: what it adds to the headless runner.
#pragma once
#include <string>

namespace gd {

class TextScreen;

// The screen as the bytes of a PNG picture (8x16 glyphs, PC colours), as the
// native --screenshot writes it; encoded with node's zlib.
std::string screenshotPng(const TextScreen& screen);

}  // namespace gd
