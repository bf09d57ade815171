// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/pc_keys.h"

namespace gd::pc {
namespace {

struct EditingCodes {
  uint8_t plain;
  uint8_t withCtrl;  // 0: nothing
};
// In the order of EditingKey.
constexpr EditingCodes kEditing[] = {
    {scan::Up, 0},
    {scan::Down, 0},
    {scan::Left, scan::CtrlLeft},
    {scan::Right, scan::CtrlRight},
    {scan::Home, scan::CtrlHome},
    {scan::End, scan::CtrlEnd},
    {scan::PgUp, 132},
    {scan::PgDn, scan::CtrlPgDn},
    {scan::Ins, 0},
    {scan::Del, 0},
};

}  // namespace

std::optional<Key> editingKey(EditingKey key, bool shift, bool ctrl) {
  const EditingCodes& k = kEditing[static_cast<int>(key)];
  const uint8_t s = ctrl ? (shift ? 0 : k.withCtrl) : k.plain;
  if (s == 0) return std::nullopt;
  return Key::extended(s);
}

std::optional<Key> functionKey(int n, bool shift, bool ctrl) {
  if (n < 1 || n > 10 || (shift && ctrl)) return std::nullopt;
  const int base = ctrl ? 94 : (shift ? 84 : scan::F1);  // PC: Shift+F1 84, Ctrl+F1 94
  return Key::extended(static_cast<uint8_t>(base + n - 1));
}

std::optional<uint8_t> controlCode(char32_t c) {
  if (c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
  if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 'a' + 1);
  switch (c) {
    case '[': return 27;
    case '\\': return 28;
    case ']': return 29;
    case '6': return 30;
    case '-': return 31;
    default: return std::nullopt;
  }
}

}  // namespace gd::pc
