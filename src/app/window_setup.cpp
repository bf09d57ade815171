// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/window_setup.h"

#include <filesystem>
#include <iostream>

#include "app/headless_run.h"
#include "console/text_screen.h"
#include "frontends/window/png_file.h"
#include "frontends/picture/rasterizer.h"
#include "frontends/window/window_host.h"

namespace gd {

using window::WindowOptions;

void addWindowOptions(CLI::App& app, WindowSettings& settings) {
  app.add_flag("--window", settings.window, "Play in a window of its own");
  app.add_option("--screenshot", settings.screenshot,
                 "Write the final screen as a PNG picture (with --headless)")
      ->type_name("FILE.png");
  // CLI::Range(1, 8) rejects scales outside 1..8. capture_default_str puts the default into the
  // help: 1 here and 2 for --scale.
  app.add_option("--screenshot-scale", settings.screenshotScale,
                 "The screenshot in whole multiples of the font's own size, in square pixels (at 4:3 "
                 "when --aspect 4:3 is given)")
      ->check(CLI::Range(1, 8))
      ->capture_default_str()
      ->type_name("N");
  app.add_option("--scale", settings.scale,
                 "Window size in whole multiples of the picture's width (720 in the VGA font; with --window)")
      ->check(CLI::Range(1, 8))
      ->capture_default_str()
      ->type_name("N");
  app.add_flag("--fullscreen", settings.fullscreen, "Start the window full screen (with --window)");
  // Appends to a footer set earlier, such as the terminal's, with a newline between, instead of
  // replacing it.
  std::string footer = app.get_footer();
  if (!footer.empty()) footer += "\n";
  app.footer(footer +
             "In a window: F12 ends the program at once; Ctrl+C or Ctrl+Pause is Ctrl+Break; "
             "F11 or Alt+Enter switches to full screen and back.\n"
             "A gamepad in a window: d-pad or left stick steps left and right, A fires, Start pauses,\n"
             "Back/Select switches the sound; at a question A is Y and B is N, Start is Space where the\n"
             "game waits for any key; at the title screen A or Start is G. Where a line is typed (the\n"
             "drive, a name, G to play again), up/down step the character under the cursor through A-Z,\n"
             "0-9, space and . , - ! ? (first press A), right keeps it and moves on, B is Backspace and\n"
             "A or Start is Enter.");
}

namespace {

// The window's icon: installed beside the program's share directory (bin/ or
// games/ and share/icons), else the one in the source tree it was built from.
std::string shippedIcon() {
  constexpr const char* kIcon = "48x48/apps/glimmerdome.png";
  std::error_code ec;
  // Reading /proc/self/exe works on Linux. When it fails, ec is set and only the build-tree icon
  // is tried.
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    // The path goes two levels up from the executable, so /usr/games/glimmerdome gives
    // /usr/share/icons/hicolor/48x48/apps/glimmerdome.png.
    const auto installed = exe.parent_path().parent_path() / "share/icons/hicolor" / kIcon;
    if (std::filesystem::is_regular_file(installed, ec)) return installed.string();
  }
  // The build tree keeps the icon without the apps directory, and an empty string is returned when
  // neither file exists.
  const std::filesystem::path built = std::filesystem::path(GLIMMER_ICON_DIR) / "48x48/glimmerdome.png";
  return std::filesystem::is_regular_file(built, ec) ? built.string() : std::string();
}

}  // namespace

namespace {

class WindowFrontEnd final : public FrontEnd {
 public:
  // The host draws with the built-in font that look_ selects.
  WindowFrontEnd(const PictureSettings& look, const WindowOptions& options)
      : FrontEnd("in a window"), host_(picture::builtinFont(look.fontChoice()), options) {}

  Host& host() override { return host_; }
  bool open(Machine&, KeyFiles&, std::string& error) override {
    if (host_.open(error)) return true;
    // The host's own reason is kept in brackets, followed by how to play without a window.
    error = "cannot open a window (" + error + "); play in the terminal without --window";
    return false;
  }
  int endSignal() const override { return window::WindowHost::endSignal(); }
  // The last screen (the farewell, or the message an error ended on) stays
  // readable until the player dismisses it.
  void holdFinalScreen() override {
    // Skipped when the player has already closed the window.
    if (!host_.closedByPlayer()) host_.holdFinalScreen();
  }

 private:
  window::WindowHost host_;
};

class WindowChoice final : public FrontEndChoice {
 public:
  void addOptions(CLI::App& app) override {
    // Picture options are added first, so the aspect and font choices in look_ serve both the
    // window and --screenshot.
    addPictureOptions(app, look_);
    addWindowOptions(app, settings_);
  }
  bool asked() const override { return settings_.window; }
  std::string headlessOnly() const override {
    // Returns the message only when --screenshot was given, and an empty string otherwise.
    return settings_.screenshot.empty() ? std::string() : "--screenshot needs --headless";
  }
  void shapeHeadless(const CLI::App& app, HeadlessSettings& headless) const override {
    headless.screenshot = settings_.screenshot;
    const picture::FontChoice font = look_.fontChoice();
    const int scale = settings_.screenshotScale;
    // Pixel-exact unless the 4:3 picture is asked for by name.
    const picture::Aspect aspect = app.count("--aspect") > 0 && look_.aspectChoice() == picture::Aspect::FourThree
                                       ? picture::Aspect::FourThree
                                       : picture::Aspect::Square;
    // Captures copies of font, scale and aspect, so the callback does not reach back into this
    // choice when the headless run calls it.
    headless.picture = [font, scale, aspect](const TextScreen& screen) {
      return screenshotPng(screen, font, scale, aspect);
    };
  }
  int play(const CommonOptions& common, const AudioSettings& audio) override {
    WindowOptions options;
    options.scale = settings_.scale;
    options.aspect = look_.aspectChoice();
    options.fullscreen = settings_.fullscreen;
    // A speed of 0 or less leaves the pace WindowOptions starts with.
    if (common.speed > 0) options.passesPerSecond = common.speed;
    // Notices from the window host go to standard error with the program's prefix.
    options.notice = [](const std::string& text) { std::cerr << "glimmerdome: " << text << "\n"; };
    // May be empty when no icon file is found.
    options.iconPath = shippedIcon();
    WindowFrontEnd frontEnd(look_, options);
    return runFrontEnd(frontEnd, common, audio);
  }

 private:
  WindowSettings settings_;
  PictureSettings look_;
};

}  // namespace

std::unique_ptr<FrontEndChoice> windowFrontEnd() { return std::make_unique<WindowChoice>(); }

// Rasterizes the screen's cells into an image, then encodes that image as the bytes of a PNG file.
std::string screenshotPng(const TextScreen& screen, picture::FontChoice font, int scale, picture::Aspect aspect) {
  return window::encodePng(picture::screenshotImage(screen.cells(), font, scale, aspect));
}

}  // namespace gd
