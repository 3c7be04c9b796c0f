# Cross build for WebAssembly with emscripten (Debian's emscripten 3.1.6 as
# it is); the programs are JavaScript files with their WebAssembly inside,
# which node runs. emscripten's own toolchain file does the rest.
find_program(PLUMB_EMCC emcc REQUIRED)
get_filename_component(PLUMB_EMSCRIPTEN_ROOT "${PLUMB_EMCC}" REALPATH)
get_filename_component(PLUMB_EMSCRIPTEN_ROOT "${PLUMB_EMSCRIPTEN_ROOT}" DIRECTORY)
include(${PLUMB_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake)
find_program(PLUMB_NODE NAMES node nodejs REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${PLUMB_NODE})
# Debian's emcc runs its JavaScript steps under the system's node, which
# finds their modules in Debian's node directory only when told.
if(EXISTS /usr/share/nodejs)
  foreach(lang C CXX)
    set(CMAKE_${lang}_LINKER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
  endforeach()
endif()
