// The look of the picture on the command line (window, screenshots, page):
// --font and --aspect.
#pragma once
#include <CLI/CLI.hpp>

#include "frontends/picture/builtin_fonts.h"
#include "frontends/picture/scaler.h"

namespace gd {

struct PictureSettings {
  picture::FontChoice font = picture::kDefaultFont;     // --font
  picture::Aspect aspect = picture::Aspect::FourThree;  // --aspect
};

void addPictureOptions(CLI::App& app, PictureSettings& settings);

}  // namespace gd
