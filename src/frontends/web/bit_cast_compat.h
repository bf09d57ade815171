// SPDX-License-Identifier: GPL-3.0-or-later
// The C++ library of the WebAssembly toolchain predates std::bit_cast; the
// compiler has the builtin, so supply the function from it. Force-included
// into WebAssembly builds only.
#pragma once
#include <bit>
#include <type_traits>

#ifndef __cpp_lib_bit_cast
namespace std {
template <class To, class From>
  requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> &&
           is_trivially_copyable_v<From>)
constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
