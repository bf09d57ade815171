// SPDX-License-Identifier: GPL-3.0-or-later
// How a refused call is named in its "Illegal function call in ..." message.
#pragma once
#include <initializer_list>
#include <string>
#include <string_view>

namespace gd {

// "locate(0, 5)". Built by appending, which also keeps GCC 12's -Wrestrict
// false alarm on "literal" + std::string away.
inline std::string callText(std::string_view name, std::initializer_list<long long> args) {
  std::string s(name);
  s += '(';
  bool first = true;
  for (long long a : args) {
    if (!first) s += ", ";
    s += std::to_string(a);
    first = false;
  }
  s += ')';
  return s;
}

}  // namespace gd
