# Cross build for 64-bit Windows with Debian's mingw-w64 g++
# (g++-mingw-w64-x86-64-posix: the POSIX thread model, which std::thread
# needs); the tests run under wine.
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
include(${CMAKE_CURRENT_LIST_DIR}/x86_64-w64-mingw32-common.cmake)
