# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the instruction-file tool on a bad source and passes only if the tool
# fails, names the expected line and reason, and leaves no output file.
#   cmake -DTOOL=... -DSOURCE=... -DOUTPUT=... -DEXPECTED=... -P expect_refusal.cmake
file(REMOVE ${OUTPUT})
execute_process(COMMAND ${TOOL} ${SOURCE} ${OUTPUT}
  RESULT_VARIABLE status ERROR_VARIABLE message OUTPUT_VARIABLE out)
if(status EQUAL 0)
  message(FATAL_ERROR "the tool accepted ${SOURCE}")
endif()
string(FIND "${message}" "${EXPECTED}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "expected \"${EXPECTED}\" in the tool's message, got: ${message}")
endif()
if(EXISTS ${OUTPUT})
  message(FATAL_ERROR "the tool left ${OUTPUT} behind")
endif()
