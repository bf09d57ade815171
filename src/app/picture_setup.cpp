#include "app/picture_setup.h"

#include <map>
#include <string>

namespace gd {

void addPictureOptions(CLI::App& app, PictureSettings& settings) {
  std::map<std::string, picture::FontChoice> fonts;
  std::string names;
  for (const picture::FontEntry& f : picture::kFonts) {
    fonts[f.name] = f.choice;
    names += names.empty() ? f.name : std::string("|") + f.name;
  }
  app.add_option("--font", settings.font,
                 "The PC font the screen is drawn in: vga (9x16, the default), ega (8x14), cga (8x8) "
                 "or unifont (8x16)")
      ->transform(CLI::CheckedTransformer(fonts, CLI::ignore_case).description(""))
      ->type_name(names);
  const std::map<std::string, picture::Aspect> aspects{{"4:3", picture::Aspect::FourThree},
                                                        {"square", picture::Aspect::Square}};
  app.add_option("--aspect", settings.aspect,
                 "The window's or page's shape: 4:3 as a monitor of the time showed it (the default), or "
                 "square pixels")
      ->transform(CLI::CheckedTransformer(aspects).description(""))
      ->type_name("4:3|square");
}

}  // namespace gd
