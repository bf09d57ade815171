// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/page_setup.h"

#include <emscripten.h>

#include <iostream>
#include <memory>
#include <string>

#include "app/front_end.h"
#include "console/errors.h"
#include "console/pacing.h"
#include "console/sound_clock.h"
#include "app/picture_setup.h"
#include "frontends/picture/builtin_fonts.h"
#include "frontends/web/web_host.h"
#include "frontends/web/web_sound.h"
#include "scores/best_ten.h"

// The page's side (page.js): its status line, the picture's font and shape,
// and the end of the run.
EM_JS(void, gd_page_status, (const char* text), {
  Module['glimmerPage'].status(UTF8ToString(text));
});
EM_JS(void, gd_page_look, (const char* font, const char* aspect), {
  Module['glimmerPage'].look(UTF8ToString(font), UTF8ToString(aspect));
});
EM_JS(void, gd_page_ended, (int status), {
  Module['glimmerPage'].ended(status);
});

namespace gd {
namespace {

KeyFiles* pageKeyFiles = nullptr;
bool pageRecordingWhole = false;  // the program has ended and its recording was written whole
Machine* pageMachine = nullptr;  // while the program runs or holds its last screen

class PageFrontEnd final : public FrontEnd {
 public:
  PageFrontEnd(const picture::GlyphFont& font, int speed)
      : FrontEnd("on the web page"), host_(font, speed > 0 ? speed : pacing::kDefaultSpeed) {}

  void keyFilesRefused() override {
    gd_page_status("The recording to play could not be read (see the browser's console).");
  }
  std::unique_ptr<SoundClock> soundClock(const AudioSettings& audio) override {
    if (audio.noAudio) return std::make_unique<MonotonicSoundClock>();
    return std::make_unique<web::WebSoundClock>(audio.voice());
  }
  Host& host() override { return host_; }
  bool open(Machine& machine, KeyFiles& keyFiles, std::string&) override {
    pageKeyFiles = &keyFiles;
    pageMachine = &machine;
    host_.show();
    gd_page_status("Ready. The sound starts with your first key or tap; @ turns it on and off.");
    return true;
  }
  void ended(int status, bool recordingWhole) override {
    pageRecordingWhole = recordingWhole;
    pageKeyFiles = nullptr;
    gd_page_ended(status);
  }
  // The last screen (the farewell, or the message an error ended on) stays
  // until the player presses a key.
  void holdFinalScreen() override {
    host_.holdFinalScreen();
    pageMachine = nullptr;
  }
  ~PageFrontEnd() override {
    pageKeyFiles = nullptr;
    pageMachine = nullptr;
  }

 private:
  web::WebHost host_;
};

class PageChoice final : public FrontEndChoice {
 public:
  void addOptions(CLI::App& app) override { addPictureOptions(app, look_); }
  int play(const CommonOptions& given, const AudioSettings& audio) override {
    // The page is told the font and shape, for its menu and its scaling.
    gd_page_look(look_.font.c_str(), look_.aspect.c_str());
    CommonOptions common = given;
    if (common.drives.empty()) {
      common.drives['A'] = kPageDriveA;
      common.drives['B'] = kPageDriveB;
    }
    PageFrontEnd frontEnd(picture::builtinFont(look_.fontChoice()), common.speed);
    return runFrontEnd(frontEnd, common, audio);
  }

 private:
  PictureSettings look_;
};

}  // namespace

FrontEndTable frontEnds() {
  FrontEndTable table;
  table.push_back(std::make_unique<PageChoice>());
  return table;
}

}  // namespace gd

extern "C" {

// Writes out what the recording holds so far (the page then reads its file);
// 0 when there is no recording or its file failed. Once the program has
// ended, its file holds the whole recording.
EMSCRIPTEN_KEEPALIVE int gd_page_flush_recording() {
  if (gd::pageKeyFiles == nullptr) return gd::pageRecordingWhole ? 1 : 0;
  return gd::pageKeyFiles->flushRecording() ? 1 : 0;
}

// 1 while a recording plays (the player's keys wait until it ends).
EMSCRIPTEN_KEEPALIVE int gd_page_playing() {
  return gd::pageMachine != nullptr && gd::pageMachine->keyboard().playing() ? 1 : 0;
}

// The best ten on the drive (the letter A or B) as the game reads it, one
// line a place; null while the program is not running or when it cannot be
// read. The page checks that the table's file exists first: reading a table
// makes an empty one.
EMSCRIPTEN_KEEPALIVE const char* gd_page_best_ten(const char* drive) {
  static std::string text;
  if (gd::pageMachine == nullptr) return nullptr;
  try {
    gd::BestTen table(gd::pageMachine->console());
    gd::loadBestTen(table, drive);
    text = gd::bestTenListing(table);
  } catch (const gd::FatalError& e) {
    std::cerr << "glimmerdome: the best ten on drive " << drive << " could not be read: " << e.message << "\n";
    return nullptr;
  }
  return text.c_str();
}

}  // extern "C"
