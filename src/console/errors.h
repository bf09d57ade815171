// SPDX-License-Identifier: GPL-3.0-or-later
// How the program ends. Nothing deep inside calls exit(): every end is one of
// these exceptions, unwinding to the session driver, which writes what the end
// needs on the screen, closes every record file and returns an exit status.
#pragma once
#include <string>

namespace gd {

// A fatal error of the running program ("Illegal function call in locate",
// "Overflow", "Disk full", ...). Written at the start of a new line; exit status 1.
struct FatalError {
  std::string message;
};

// Ctrl+Break consumed by the line editor or by a wait for room in the sound
// queue: a line end, "*Break*", another line end; exit status 1.
struct BreakEnd {};

// The farewell was said ("Adios !"); exit status 0.
struct NormalEnd {};

// The front end has no more input to give (a key script ran out, the window was
// closed, the host quit key was pressed): the run ends as it stands, status 0.
struct HostClosed {};

[[noreturn]] inline void illegalFunctionCall(const std::string& where) {
  throw FatalError{"Illegal function call in " + where};
}

}  // namespace gd
