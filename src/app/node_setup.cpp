// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/node_setup.h"

#include <memory>

#include "app/front_end.h"
#include "app/headless_run.h"
#include "frontends/picture/rasterizer.h"

#include <emscripten.h>


// Encodes an RGB picture as a PNG (8-bit RGB, no interlace) with node's
// zlib, keeps the bytes and returns their count; gd_node_png_take copies
// them out.
EM_JS(int, gd_node_png_encode, (const uint8_t* rgb, int width, int height), {
  const zlib = require('zlib');
  const crcTable = new Int32Array(256).map((_, n) => {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
    return c;
  });
  const crc = (bytes) => {
    let c = -1;
    for (const b of bytes) c = crcTable[(c ^ b) & 255] ^ (c >>> 8);
    return (c ^ -1) >>> 0;
  };
  const chunk = (type, data) => {
    const out = Buffer.alloc(12 + data.length);
    out.writeUInt32BE(data.length, 0);
    out.write(type, 4, 'latin1');
    data.copy(out, 8);
    out.writeUInt32BE(crc(out.subarray(4, 8 + data.length)), 8 + data.length);
    return out;
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;  // bits per sample
  header[9] = 2;  // RGB
  const rows = Buffer.alloc((width * 3 + 1) * height);
  for (let y = 0; y < height; ++y) {
    // Each row starts with a filter byte of 0 (no filter), so a row takes width*3+1 bytes; a
    // picture 2 pixels wide has rows of 7 bytes.
    rows[y * (width * 3 + 1)] = 0;  // no filter
    // The row's width*3 RGB bytes are copied from the wasm heap at rgb + y*width*3 to just after
    // that filter byte.
    rows.set(HEAPU8.subarray(rgb + y * width * 3, rgb + (y + 1) * width * 3), y * (width * 3 + 1) + 1);
  }
  Module['pngBytes'] = Buffer.concat([
    Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', header),
    chunk('IDAT', zlib.deflateSync(rows)), chunk('IEND', Buffer.alloc(0)),
  ]);
  return Module['pngBytes'].length;
});

// Copies the bytes kept by gd_node_png_encode into out, which must hold at least the count that
// call returned, then drops them, so it must follow that call.
EM_JS(void, gd_node_png_take, (uint8_t* out), {
  HEAPU8.set(Module['pngBytes'], out);
  Module['pngBytes'] = null;
});

namespace gd {

std::string screenshotPng(const TextScreen& screen, picture::FontChoice font, int scale, picture::Aspect aspect) {
  const picture::Image image = picture::screenshotImage(screen.cells(), font, scale, aspect);
  // The string is sized from the count the encode returns, and only then filled by
  // gd_node_png_take; no other encode may run between the two calls.
  std::string png(static_cast<std::size_t>(gd_node_png_encode(image.rgb.data(), image.width, image.height)), '\0');
  gd_node_png_take(reinterpret_cast<uint8_t*>(png.data()));
  return png;
}

namespace {

// Key scripts only, with pictures of the final screen.
class NodeRunner final : public FrontEndChoice {
 public:
  void addOptions(CLI::App& app) override {
    // needs() looks up --headless, which main's addOptions adds before it calls each front end's
    // addOptions.
    app.add_option("--screenshot", screenshot_, "Write the final screen as a PNG picture here (with --headless)")
        ->needs(app.get_option("--headless"))
        ->type_name("FILE.png");
  }
  // main's run calls this only for --headless runs, giving the path (empty when --screenshot is
  // not given) and a picture drawn in the VGA font at scale 1 with square pixels.
  void shapeHeadless(const CLI::App&, HeadlessSettings& headless) const override {
    headless.screenshot = screenshot_;
    headless.picture = [](const TextScreen& screen) {
      return screenshotPng(screen, picture::FontChoice::Vga, 1, picture::Aspect::Square);
    };
  }
  int play(const CommonOptions& common, const AudioSettings& audio) override {
    // Without --headless the run goes to scriptsOnly()'s play.
    return scriptsOnly()->play(common, audio);
  }

 private:
  std::string screenshot_;
};

}  // namespace

FrontEndTable frontEnds() {
  FrontEndTable table;
  // The table holds this one choice, so it is also the default that main's run falls back on.
  table.push_back(std::make_unique<NodeRunner>());
  return table;
}

}  // namespace gd
