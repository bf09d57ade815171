# SPDX-License-Identifier: GPL-3.0-or-later
# Runs one key script headless and compares what it produced with the expected
# files beside it: <name>.screen, <name>.attr, <name>.sound (each compared only
# if present) and <name>.status (the exit status; 0 if absent). Extra command
# line arguments may stand in <name>.args; directories <name>.A and <name>.B,
# if present, are copied in as the contents of drives A and B.
# With -DREGEN=ON the outputs are copied over the expected files instead.
# With -DLAUNCHER=PROGRAM the program BIN is run by it (node, for the
# WebAssembly build). With -DSAME_DRIVES_AS=DIR the drives the run leaves
# behind must hold the same files, byte for byte, as DIR/A and DIR/B (another
# build's run of the same script).
cmake_minimum_required(VERSION 3.25)
if(NOT EXISTS ${BIN})
  message(FATAL_ERROR "skipped: no program at ${BIN}")
endif()
get_filename_component(dir ${SCRIPT} DIRECTORY)
get_filename_component(name ${SCRIPT} NAME_WE)
set(base ${dir}/${name})

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/A ${WORK}/B)
foreach(letter A B)
  if(IS_DIRECTORY ${base}.${letter})
    file(COPY ${base}.${letter}/ DESTINATION ${WORK}/${letter})
  endif()
endforeach()
set(extra "")
if(EXISTS ${base}.args)
  file(STRINGS ${base}.args extra)
  separate_arguments(extra UNIX_COMMAND "${extra}")
endif()

execute_process(
  COMMAND ${LAUNCHER} ${BIN} --headless --keys ${SCRIPT} --screen ${WORK}/out.screen
          --attributes ${WORK}/out.attr --sound-log ${WORK}/out.sound
          --drive A=${WORK}/A --drive B=${WORK}/B ${extra}
  WORKING_DIRECTORY ${WORK}
  RESULT_VARIABLE status
  ERROR_VARIABLE err
  TIMEOUT 120)
file(WRITE ${WORK}/out.status "${status}\n")

set(failed "")
if(REGEN)
  foreach(kind screen attr sound)
    file(COPY_FILE ${WORK}/out.${kind} ${base}.${kind})
  endforeach()
  if(NOT status EQUAL 0)
    file(COPY_FILE ${WORK}/out.status ${base}.status)
  else()
    file(REMOVE ${base}.status)
  endif()
  message(STATUS "regenerated ${name}")
  return()
endif()

set(expected_status 0)
if(EXISTS ${base}.status)
  file(STRINGS ${base}.status expected_status LIMIT_COUNT 1)
endif()
if(NOT "${status}" STREQUAL "${expected_status}")
  string(APPEND failed "exit status ${status}, expected ${expected_status}: ${err}\n")
endif()
foreach(kind screen attr sound)
  if(EXISTS ${base}.${kind})
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${base}.${kind} ${WORK}/out.${kind}
                    RESULT_VARIABLE differs)
    if(differs)
      execute_process(COMMAND diff -u ${base}.${kind} ${WORK}/out.${kind} OUTPUT_VARIABLE d)
      string(APPEND failed "${kind} differs from ${base}.${kind}:\n${d}\n")
    endif()
  endif()
endforeach()
if(SAME_DRIVES_AS)
  foreach(letter A B)
    file(GLOB_RECURSE ours RELATIVE ${WORK}/${letter} ${WORK}/${letter}/*)
    file(GLOB_RECURSE theirs RELATIVE ${SAME_DRIVES_AS}/${letter} ${SAME_DRIVES_AS}/${letter}/*)
    if(NOT "${ours}" STREQUAL "${theirs}")
      string(APPEND failed "drive ${letter} holds [${ours}], ${SAME_DRIVES_AS}/${letter} [${theirs}]\n")
      continue()
    endif()
    foreach(f ${ours})
      execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${SAME_DRIVES_AS}/${letter}/${f}
                              ${WORK}/${letter}/${f} RESULT_VARIABLE differs)
      if(differs)
        string(APPEND failed "drive ${letter}: ${f} differs from ${SAME_DRIVES_AS}/${letter}/${f}\n")
      endif()
    endforeach()
  endforeach()
endif()
if(failed)
  message(FATAL_ERROR "${name}:\n${failed}")
endif()
