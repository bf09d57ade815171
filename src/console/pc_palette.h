// SPDX-License-Identifier: GPL-3.0-or-later
// The sixteen PC text colours, 0 black to 15 white, as 24-bit RGB values
// (red in the high byte), for every front end that shows them.
#pragma once
#include <array>
#include <cstdint>

namespace gd {

inline constexpr std::array<uint32_t, 16> kPcPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

}  // namespace gd
