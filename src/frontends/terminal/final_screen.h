// SPDX-License-Identifier: GPL-3.0-or-later
// The final screen as lines of text for the terminal's main screen once the
// program has left: rows 1..rows, trailing blanks dropped, 7 on 0 in the
// terminal's own colours and other colours set explicitly, blink shown steady.
// The bytes go to `sink` in pieces. Used from a signal handler too, so it
// allocates nothing.
#pragma once
#include <cstddef>

#include "console/text_screen.h"
#include "frontends/terminal/vt_sequences.h"

namespace gd::term {

using Sink = void (*)(void* context, const char* data, std::size_t length);
void writeFinalScreen(const Cell* cells, int rows, ColorMode mode, Sink sink, void* context);

}  // namespace gd::term
