# SPDX-License-Identifier: GPL-3.0-or-later
# Where the WebAssembly build catches exceptions. Emscripten's exceptions turn
# every call that may throw, in a function that catches or has a destructor to
# run on the way out, into a call through JavaScript: in the game's pass that
# is most calls, and they cost the core most of its time. The sources below
# neither catch nor own anything but memory in their frames (no open file, no
# lock, no flag to put back), so they are compiled without those landing pads:
# an end (HostClosed, FatalError, ...) still passes through them to the catch
# in the session or the program, only skipping the frees of the frames it
# leaves. Sources that catch or whose destructors do more (record files, the
# best ten's lock, the key recorder, the paced host, the machine, the sound
# engine, the front ends, the session, the program) keep them.
function(glimmer_without_landing_pads target folder)
  list(TRANSFORM ARGN PREPEND ${PROJECT_SOURCE_DIR}/src/${folder}/)
  set_source_files_properties(${ARGN} TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS -fignore-exceptions)
endfunction()
glimmer_without_landing_pads(glimmer_console console
  cp437.cpp end_signals.cpp key_script.cpp keyboard.cpp line_editor.cpp music.cpp numbers.cpp
  pad_keys.cpp pc_keys.cpp random.cpp shipped_data.cpp sound_clock.cpp text_screen.cpp)
glimmer_without_landing_pads(glimmer_game game
  attackers.cpp demonstration.cpp end_of_game.cpp game_loop.cpp page_pause.cpp setup.cpp ship.cpp
  shots.cpp structures.cpp)
glimmer_without_landing_pads(glimmer_picture frontends/picture rasterizer.cpp scaler.cpp)
