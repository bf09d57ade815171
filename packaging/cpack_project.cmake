# SPDX-License-Identifier: GPL-3.0-or-later
# Read by cpack as it packs. The times in the package (its members and every
# file in them) are SOURCE_DATE_EPOCH, by default the time of the last commit,
# so that two builds of one commit give a package the same byte for byte.
# Outside a git checkout, without SOURCE_DATE_EPOCH, they are the build's.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git -C "${CPACK_GLIMMER_SOURCE_DIR}" log -1 --format=%ct
    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status ERROR_QUIET)
  if(status EQUAL 0 AND epoch MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
  endif()
endif()
