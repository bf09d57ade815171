// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/window_setup.h"

#include <filesystem>
#include <iostream>

#include "console/errors.h"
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
  std::string footer = app.get_footer();
  if (!footer.empty()) footer += "\n";
  app.footer(footer +
             "In a window: F12 ends the program at once; Ctrl+C or Ctrl+Pause is Ctrl+Break; "
             "F11 or Alt+Enter switches to full screen and back.\n"
             "A gamepad in a window: d-pad or left stick steps left and right, A fires, Start pauses,\n"
             "Back/Select switches the sound; at a question A is Y and B is N, Start is Space where the\n"
             "game waits for any key; at the title screen A or Start is G.");
}

namespace {

// The window's icon: installed beside the program's share directory (bin/ or
// games/ and share/icons), else the one in the source tree it was built from.
std::string shippedIcon() {
  constexpr const char* kIcon = "48x48/apps/glimmerdome.png";
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const auto installed = exe.parent_path().parent_path() / "share/icons/hicolor" / kIcon;
    if (std::filesystem::is_regular_file(installed, ec)) return installed.string();
  }
  const std::filesystem::path built = std::filesystem::path(GLIMMER_ICON_DIR) / "48x48/glimmerdome.png";
  return std::filesystem::is_regular_file(built, ec) ? built.string() : std::string();
}

}  // namespace

int runInWindow(const WindowSettings& settings, const PictureSettings& look, const CommonOptions& common,
                const AudioSettings& audio) {
  WindowOptions options;
  options.scale = settings.scale;
  options.aspect = look.aspectChoice();
  options.fullscreen = settings.fullscreen;
  if (common.speed > 0) options.passesPerSecond = common.speed;
  options.notice = [](const std::string& text) { std::cerr << "glimmerdome: " << text << "\n"; };
  options.iconPath = shippedIcon();

  KeyFiles keyFiles;
  if (!keyFiles.open(common, "Recorded in a window; replay with: glimmerdome --headless --keys FILE")) {
    return 2;
  }
  window::WindowHost host(picture::builtinFont(look.fontChoice()), options);
  MachineOptions machineOptions;
  machineOptions.keyboard = keyFiles.keyboard(kPcKeyQueue, true);
  machineOptions.soundClock = keyFiles.soundClock(makeSoundClock(audio));  // timeline: silent away from 1x
  host.watch(keyFiles.timeline());  // timeline: its keys and pace
  Machine machine(host, std::move(machineOptions));
  std::string error;
  if (!host.open(error)) {
    std::cerr << "glimmerdome: cannot open a window (" << error
              << "); play in the terminal without --window\n";
    return 2;
  }
  const int status = runMachine(machine, common, keyFiles.timeline());  // timeline: jumps back restart the run
  machine.speaker().shutdown();
  keyFiles.finish();
  endBySignal(window::WindowHost::endSignal());
  // The last screen (the farewell, or the message an error ended on) stays
  // readable until the player dismisses it.
  if (!host.closedByPlayer()) host.holdFinalScreen();
  return status;
}

std::string screenshotPng(const TextScreen& screen, picture::FontChoice font, int scale, picture::Aspect aspect) {
  return window::encodePng(picture::screenshotImage(screen.cells(), font, scale, aspect));
}

}  // namespace gd
