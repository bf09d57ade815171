// SPDX-License-Identifier: GPL-3.0-or-later
// The look of the picture on the command line (window, screenshots):
// --font and --aspect.
#pragma once
#include <string>

#include <CLI/CLI.hpp>

#include "frontends/picture/builtin_fonts.h"
#include "frontends/picture/scaler.h"

namespace gd {

struct PictureSettings {
  std::string font = "vga";    // --font, one of picture::kFonts
  std::string aspect = "4:3";  // --aspect

  picture::FontChoice fontChoice() const { return picture::fontNamed(font).value_or(picture::kDefaultFont); }
  picture::Aspect aspectChoice() const { return picture::aspectNamed(aspect).value_or(picture::Aspect::FourThree); }
};

void addPictureOptions(CLI::App& app, PictureSettings& settings);

}  // namespace gd
