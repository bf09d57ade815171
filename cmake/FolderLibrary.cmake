# SPDX-License-Identifier: GPL-3.0-or-later
# One library per source folder, with the arrows between folders enforced by
# the include path: a library's sources and users see only
#   <build>/include_roots/<library>/<folder>  ->  src/<folder>
# for the library itself and for the libraries it links. A file that includes
# a header of a folder it does not link (console -> game, scores -> game,
# one front end -> another) does not compile.
function(glimmer_folder_library name folder)
  add_library(${name} STATIC ${ARGN})
  set(root ${PROJECT_BINARY_DIR}/include_roots/${name})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder} ${root}/${folder} SYMBOLIC)
  target_include_directories(${name} PUBLIC ${root})
endfunction()
