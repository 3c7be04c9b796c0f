# Cross build for 64-bit Windows with clang and lld, on the headers and
# libraries of Debian's mingw-w64 g++ (its POSIX thread model, which
# std::thread needs); the tests run under wine.
set(CMAKE_C_COMPILER clang)
set(CMAKE_C_COMPILER_TARGET x86_64-w64-mingw32)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_COMPILER_TARGET x86_64-w64-mingw32)
# clang 14 does not find Debian's g++ by itself: the version directories are
# named 12-posix and 12-win32.
file(GLOB PLUMB_MINGW_GCC_DIRS /usr/lib/gcc/x86_64-w64-mingw32/*-posix)
list(SORT PLUMB_MINGW_GCC_DIRS COMPARE NATURAL)
list(POP_BACK PLUMB_MINGW_GCC_DIRS PLUMB_MINGW_GCC)
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES ${PLUMB_MINGW_GCC}/include/c++
  ${PLUMB_MINGW_GCC}/include/c++/x86_64-w64-mingw32 ${PLUMB_MINGW_GCC}/include/c++/backward)
# lld takes the libraries in any order (libstdc++ needs winpthread after it).
foreach(kind EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT "-fuse-ld=lld -L${PLUMB_MINGW_GCC}")
endforeach()
set(CMAKE_CXX_STANDARD_LIBRARIES "-lpthread" CACHE STRING "")
# lld 14 knows --whole-archive, not CMake's --push-state around it.
foreach(lang C CXX)
  set(CMAKE_${lang}_LINK_LIBRARY_USING_WHOLE_ARCHIVE "LINKER:--whole-archive" "<LINK_ITEM>" "LINKER:--no-whole-archive")
  set(CMAKE_${lang}_LINK_LIBRARY_USING_WHOLE_ARCHIVE_SUPPORTED TRUE)
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/x86_64-w64-mingw32-common.cmake)
