// SPDX-License-Identifier: GPL-3.0-or-later
#include "frontends/terminal/cursor_motion.h"

#include <cstring>

#include "frontends/terminal/vt_sequences.h"

namespace gd::term {

namespace {

constexpr int kCols = TextScreen::kCols;

void putNumber(Motion& m, int n) {
  m.n = static_cast<uint8_t>(m.n + putDecimal(m.b + m.n, static_cast<unsigned>(n)));
}

// A control sequence with one number, left out where it is 1.
Motion csiMotion(int n, char final) {
  Motion m;
  m.put('\x1b');
  m.put('[');
  if (n != 1) putNumber(m, n);
  m.put(final);
  return m;
}

Motion repeated(char c, int n) {
  Motion m;
  for (int i = 0; i < n; ++i) m.put(c);
  return m;
}

void keepShorter(Motion& best, const Motion& candidate) {
  if (candidate.n < best.n) best = candidate;
}

Motion joined(const Motion& a, const Motion& b) {
  Motion m = a;
  std::memcpy(m.b + m.n, b.b, b.n);
  m.n = static_cast<uint8_t>(m.n + b.n);
  return m;
}

class MotionFinder {
 public:
  MotionFinder(const Placement& place, const TermView& view) : place_(place), view_(view) {}

  // The shortest of: an absolute move; a move along the column (line feeds,
  // reverse indexes, up/down sequences or an absolute row) followed by one
  // along the row from where the cursor stands; a carriage return or
  // next/previous-line sequence followed by a move along the row from its
  // first column.
  Motion best(const Pos& from, int row, int col) const {
    Motion best;
    if (from.row == row && from.col == col) return best;
    best = absolute(row, col);
    if (from.row < 0) return best;

    const int down = row - from.row;
    const Motion vertical = alongColumn(down, place_.top + row);
    const Motion fromStart = across(from, row, 1, col);
    keepShorter(best, joined(joined(repeated('\r', 1), vertical), fromStart));
    if (down != 0) keepShorter(best, joined(csiMotion(down > 0 ? down : -down, down > 0 ? 'E' : 'F'), fromStart));

    // From where the cursor stands, unless it is past the last column (where
    // terminals differ: pending wrap or not).
    if (from.col > 0 && from.col <= kCols) {
      keepShorter(best, joined(vertical, across(from, row, place_.left + from.col, col)));
    }
    return best;
  }

 private:
  Motion absolute(int row, int col) const {
    const int termRow = place_.top + row;
    const int termCol = place_.left + col;
    Motion m;
    m.put('\x1b');
    m.put('[');
    if (termRow != 1) putNumber(m, termRow);
    if (termCol != 1) {
      m.put(';');
      putNumber(m, termCol);
    }
    m.put('H');
    return m;
  }

  // `down` rows down (up where negative) in the same column, to terminal row
  // `termRow`.
  static Motion alongColumn(int down, int termRow) {
    Motion vertical;
    if (down > 0) {
      // Output processing is off: a line feed does not return the carriage.
      vertical = csiMotion(down, 'B');
      if (down < vertical.n) vertical = repeated('\n', down);
    } else if (down < 0) {
      vertical = csiMotion(-down, 'A');
      // A reverse index moves up one line; it would scroll only from the top
      // line, which no move up starts from.
      if (down == -1) vertical = Motion{{'\x1b', 'M'}, 2};
    }
    if (down != 0) keepShorter(vertical, csiMotion(termRow, 'd'));
    return vertical;
  }

  // Along the cursor's row from terminal column `at` to the cell's column:
  // the shortest of a relative move (or rewriting the cells in between), an
  // absolute column, and horizontal tabs to a stop on our screen followed by
  // a relative move.
  Motion across(const Pos& from, int row, int at, int col) const {
    const int termCol = place_.left + col;
    Motion best = relative(from, row, at, col);
    if (termCol == at) return best;
    keepShorter(best, csiMotion(termCol, 'G'));
    if (place_.termCols > 0) {
      // Each tab goes to the next stop, up to the first at or past the cell.
      // Only the last two can win: a tab fewer costs a longer move.
      int stop = at;
      for (int tabs = 1; stop < termCol && tabs < best.n; ++tabs) {
        stop = (stop - 1) / kTabWidth * kTabWidth + kTabWidth + 1;
        if (stop > place_.left + kCols) break;
        if (stop > place_.left && stop > termCol - kTabWidth) {
          keepShorter(best, joined(repeated('\t', tabs), relative(from, row, stop, col)));
        }
      }
    }
    return best;
  }

  // A move forward, back or by backspaces from terminal column `start`, or
  // rewriting the cells in between where they are ours.
  Motion relative(const Pos& from, int row, int start, int col) const {
    const int termCol = place_.left + col;
    Motion m;
    if (termCol > start) {
      m = csiMotion(termCol - start, 'C');
      Motion text;
      if (start > place_.left && rewrite(row, start - place_.left, col, from.fg, from.bg, text)) keepShorter(m, text);
    } else if (termCol < start) {
      m = csiMotion(start - termCol, 'D');
      if (start - termCol < m.n) m = repeated('\b', start - termCol);
    }
    return m;
  }

  // The bytes that rewrite the cells from fromCol up to toCol as they stand,
  // which moves the cursor there too; nothing (false) when a cell is unknown,
  // needs another pen, or the text would be longer than any move.
  bool rewrite(int row, int fromCol, int toCol, int penFg, int penBg, Motion& m) const {
    if (penBg < 0) return false;
    const GlyphBytes& g = glyphBytes();
    const std::size_t base = static_cast<std::size_t>((row - 1) * kCols);
    m.n = 0;
    for (int col = fromCol; col < toCol; ++col) {
      const Shown* s = view_.at(base + static_cast<std::size_t>(col - 1));
      if (s == nullptr || s->bg != penBg) return false;
      if (s->fg != kAnyInk && s->fg != penFg) return false;
      if (m.n + g.length[s->ch] > kRewriteMax) return false;
      for (int k = 0; k < g.length[s->ch]; ++k) m.put(g.bytes[s->ch][k]);
    }
    return true;
  }

  const Placement& place_;
  const TermView& view_;
};

}  // namespace

Motion cursorMotion(const Placement& place, const TermView& view, const Pos& from, int row, int col) {
  return MotionFinder(place, view).best(from, row, col);
}

}  // namespace gd::term
