# SPDX-License-Identifier: GPL-3.0-or-later
# Writes a C++ source holding a file's bytes:
#   cmake -DINPUT=FILE -DOUTPUT=FILE.cpp -DNAME=kIdentifier -P embed_file.cmake
# defines `extern const unsigned char NAME[]` and `extern const std::size_t NAMESize`.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n  " bytes "${bytes}")
file(WRITE ${OUTPUT}.new
"// Made by cmake/embed_file.cmake from ${INPUT}; not edited by hand.
#include <cstddef>

extern const unsigned char ${NAME}[];
extern const std::size_t ${NAME}Size;
const unsigned char ${NAME}[] = {
  ${bytes}0};
const std::size_t ${NAME}Size = ${size};
")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
