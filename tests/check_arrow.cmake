# SPDX-License-Identifier: GPL-3.0-or-later
# One arrows case: compiles one include with the include path of one library
# and passes only if the outcome is the expected one. The header must exist in
# the source tree, so a refusal always means the arrow, never a missing file.
#   cmake -DSOURCE_DIR=... -DBUILD_DIR=... -DTARGET=... -DHEADER=... -DOUTCOME=refused|builds
#         -P check_arrow.cmake
if(NOT EXISTS "${SOURCE_DIR}/src/${HEADER}")
  message(FATAL_ERROR "src/${HEADER} does not exist: this case would pass whatever the arrows are")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${TARGET}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(OUTCOME STREQUAL "builds")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "including ${HEADER} should build:\n${out}")
  endif()
else()
  string(FIND "${out}" "${HEADER}: No such file or directory" at)
  if(status EQUAL 0 OR at EQUAL -1)
    message(FATAL_ERROR "including ${HEADER} should be refused by the include path:\n${out}")
  endif()
endif()
