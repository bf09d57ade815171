// SPDX-License-Identifier: GPL-3.0-or-later
// A terminal emulator we did not write (libvterm), fed with our bytes, to read
// back what a real terminal would show.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include <vterm.h>

namespace gd::test {

class VtermView {
 public:
  struct Colour {
    bool indexed = false;
    bool isDefault = false;
    int index = -1;    // when indexed
    uint32_t rgb = 0;  // when not
    bool operator==(const Colour&) const = default;
  };
  struct Shown {
    char32_t ch = 0;
    int width = 1;
    Colour fg;
    Colour bg;
    bool blinkAttr = false;
  };

  VtermView(int rows, int cols) : rows_(rows), cols_(cols) {
    vt_ = vterm_new(rows, cols);
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    // Only the property slot of the screen callbacks is filled, so cursor visibility, cursor shape
    // and alt-screen changes reach onProp. The table is static and shared by every instance,
    // because the `this` passed as user data tells the views apart.
    static const VTermScreenCallbacks callbacks = {
        nullptr, nullptr, nullptr, &VtermView::onProp, nullptr, nullptr, nullptr, nullptr};
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
  }
  ~VtermView() { vterm_free(vt_); }
  VtermView(const VtermView&) = delete;
  VtermView& operator=(const VtermView&) = delete;

  void feed(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

  // 1-based terminal row and column.
  Shown at(int row, int col) const {
    VTermScreenCell cell{};
    // The 1-based arguments become libvterm's 0-based row and column.
    vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &cell);
    Shown s;
    // An empty cell reports character 0, which is read as a space, so rowText always yields one
    // character per column.
    s.ch = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
    s.width = cell.width;
    s.fg = colour(cell.fg);
    s.bg = colour(cell.bg);
    s.blinkAttr = cell.attrs.blink != 0;
    return s;
  }
  // 1-based cursor position.
  int cursorRow() const { return pos().row + 1; }
  int cursorCol() const { return pos().col + 1; }
  bool cursorVisible() const { return cursorVisible_; }
  int cursorShape() const { return cursorShape_; }
  bool altScreen() const { return altScreen_; }

  // A whole row as UTF-8 text.
  std::string rowText(int row) const {
    std::string out;
    // Each cell's code point is encoded to UTF-8 by hand, in one to three bytes. For example, é
    // (0xE9) gives 0xC0|(0xE9>>6) = 0xC3, then 0x80|(0xE9&0x3F) = 0xA9.
    for (int col = 1; col <= cols_; ++col) {
      const char32_t c = at(row, col).ch;
      if (c < 0x80) {
        out += static_cast<char>(c);
      } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
      } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
      }
    }
    return out;
  }

 private:
  static Colour colour(const VTermColor& c) {
    Colour out;
    // A colour counts as default if it is flagged as either the default foreground or the default
    // background.
    out.isDefault = VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c);
    if (VTERM_COLOR_IS_INDEXED(&c)) {
      out.indexed = true;
      out.index = c.indexed.idx;
    } else {
      // The colour is packed as 0xRRGGBB; red 0x12, green 0x34 and blue 0x56 give 0x123456.
      out.rgb = (uint32_t{c.rgb.red} << 16) | (uint32_t{c.rgb.green} << 8) | c.rgb.blue;
    }
    return out;
  }
  VTermPos pos() const {
    VTermPos p{};
    // The cursor is read from the state layer, 0-based; cursorRow and cursorCol add 1.
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &p);
    return p;
  }
  static int onProp(VTermProp prop, VTermValue* val, void* user) {
    auto* self = static_cast<VtermView*>(user);
    // Any other property is ignored but still reported as handled by returning 1.
    if (prop == VTERM_PROP_CURSORVISIBLE) self->cursorVisible_ = val->boolean != 0;
    if (prop == VTERM_PROP_CURSORSHAPE) self->cursorShape_ = val->number;
    if (prop == VTERM_PROP_ALTSCREEN) self->altScreen_ = val->boolean != 0;
    return 1;
  }

  int rows_;
  int cols_;
  VTerm* vt_;
  VTermScreen* screen_;
  // These values hold until the terminal first sets the matching property.
  bool cursorVisible_ = true;
  int cursorShape_ = VTERM_PROP_CURSORSHAPE_BLOCK;
  bool altScreen_ = false;
};

}  // namespace gd::test
