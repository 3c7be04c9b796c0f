# What both Windows toolchains share: Debian's mingw-w64 root and binutils,
# and wine to run what is built (the caller's WINEPREFIX, if set; CI makes a
# prefix of its own). Other roots (a cross-built GoogleTest) come in through
# CMAKE_FIND_ROOT_PATH on the command line.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(PLUMB_CROSS_ROOT /usr/x86_64-w64-mingw32)
list(APPEND CMAKE_FIND_ROOT_PATH ${PLUMB_CROSS_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres CACHE FILEPATH "")
set(CMAKE_LINKER x86_64-w64-mingw32-ld CACHE FILEPATH "")
set(CMAKE_OBJCOPY x86_64-w64-mingw32-objcopy CACHE FILEPATH "")
set(CMAKE_AR x86_64-w64-mingw32-ar CACHE FILEPATH "")
set(CMAKE_RANLIB x86_64-w64-mingw32-ranlib CACHE FILEPATH "")
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
