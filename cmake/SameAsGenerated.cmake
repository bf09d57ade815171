# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a checked-in generated file differs from what its generator
# writes now:  cmake -DGENERATED=new -DCHECKED_IN=file -DREGENERATE="how" -P SameAsGenerated.cmake
file(READ ${GENERATED} generated)
file(READ ${CHECKED_IN} checked_in)
if(NOT generated STREQUAL checked_in)
  message(FATAL_ERROR "${CHECKED_IN} is not what the fonts give now (${GENERATED}); "
                      "if the change is intended: ${REGENERATE}")
endif()
