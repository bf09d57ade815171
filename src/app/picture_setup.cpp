// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/picture_setup.h"

#include <string>
#include <vector>

namespace gd {

void addPictureOptions(CLI::App& app, PictureSettings& settings) {
  std::vector<std::string> fonts;
  std::string names;
  // Both the accepted --font values and the "a|b|c" type name come from picture::kFonts, in its
  // order; the first name gets no leading bar.
  for (const picture::FontEntry& f : picture::kFonts) {
    fonts.emplace_back(f.name);
    names += names.empty() ? f.name : std::string("|") + f.name;
  }
  app.add_option("--font", settings.font,
                 "The PC font the window, the screenshot and the web page draw with: vga (9x16, the default), ega (8x14), cga (8x8) "
                 "or unifont (8x16)")
      ->check(CLI::IsMember(fonts).description(""))
      ->type_name(names);
  // Only "4:3" and "square" pass; the empty description keeps the check's list out of --help,
  // where the type name shows the choices.
  app.add_option("--aspect", settings.aspect,
                 "The window's and the web page's shape: 4:3 as a monitor of the time showed it (the default), or "
                 "square pixels")
      ->check(CLI::IsMember({"4:3", "square"}).description(""))
      ->type_name("4:3|square");
}

}  // namespace gd
