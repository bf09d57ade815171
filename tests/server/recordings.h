// SPDX-License-Identifier: GPL-3.0-or-later
// The real recordings the server's tests submit, and small edits of them.
#pragma once
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace gd::server::testing {

inline std::string recording(const std::string& name) {
  std::ifstream in(std::string(GLIMMER_SOURCE_DIR) + "/tests/server/recordings/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::filesystem::path instructions() { return std::string(GLIMMER_BINARY_DIR) + "/data/INSTRUC.TXT"; }

// Every occurrence of `from` replaced by `to`.
inline std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

}  // namespace gd::server::testing
