# plumb_fp: the floating-point options and warnings of every target of the
# library, its platform layer, its tests and examples.
#
# The arithmetic is IEEE 754 as written: one rounding per operation, no
# contraction into fused multiply-add, never fast-math. A user's
# CMAKE_CXX_FLAGS (or a parent project's options) come first on the compile
# line and these after them, so they win whatever the user passed: -ffast-math,
# -Ofast, -funsafe-math-optimizations, -ffinite-math-only and the like leave
# the library's bits alone.
add_library(plumb_fp INTERFACE)
target_compile_options(plumb_fp INTERFACE
  -fno-fast-math -fno-unsafe-math-optimizations -fno-associative-math -fno-reciprocal-math
  -fno-finite-math-only -fsigned-zeros
  # Trapping math as each compiler has it by default: on in g++; off in
  # clang++, which knows it on x86 only and warns about it elsewhere (and
  # which -fno-unsafe-math-optimizations turns on).
  $<$<CXX_COMPILER_ID:GNU>:-ftrapping-math>
  $<$<CXX_COMPILER_ID:Clang>:-fno-trapping-math>
  # -fno-fast-math leaves the complex limited range of g++ and these of
  # clang++ as they were. clang++ says when an option here overrides one of
  # the user's: that is the point.
  $<$<CXX_COMPILER_ID:GNU>:-fno-cx-limited-range>
  $<$<CXX_COMPILER_ID:Clang>:-fhonor-nans -fhonor-infinities -fdenormal-fp-math=ieee -Wno-overriding-t-option>
  # g++ 12 fuses alternating products and sums into multiply-add-subtract
  # instructions in its straight-line vectoriser even under -ffp-contract=off
  # (seen with -O3 -march=native); the native build test catches it.
  $<$<CXX_COMPILER_ID:GNU>:-fno-tree-slp-vectorize>
  # On x86-64 every float and double operation in SSE registers, in its own
  # precision, never in the x87 unit's wider registers.
  $<$<STREQUAL:${CMAKE_SYSTEM_PROCESSOR},x86_64>:-mfpmath=sse>
  # A square root is the IEEE instruction alone: with errno to set, the
  # compilers call the C runtime's sqrt for a negative argument, and no C
  # runtime function is in the library's arithmetic. (errno is all it changes.)
  -fno-math-errno
  # Last: -fno-fast-math may reset the contraction mode.
  -ffp-contract=off
  -Wall -Wextra -Wshadow -Wconversion -Wdouble-promotion -Wno-sign-conversion
  $<$<BOOL:${PLUMB_WERROR}>:-Werror>)

# No start-up code that sets flush-to-zero or denormals-are-zero for the whole
# process: g++ and clang++ link crtfastmath.o into what they link with
# -ffast-math, -funsafe-math-optimizations or -Ofast on their command line
# (the user's CMAKE_CXX_FLAGS are on it), unless a later option cancels them.
set(PLUMB_FP_LINK_OPTIONS -fno-fast-math -fno-unsafe-math-optimizations)
string(TOUPPER "${CMAKE_BUILD_TYPE}" PLUMB_BUILD_TYPE_UPPER)
if("${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${PLUMB_BUILD_TYPE_UPPER}} ${CMAKE_SHARED_LINKER_FLAGS} ${CMAKE_EXE_LINKER_FLAGS}"
   MATCHES "-Ofast")
  # Only a later -O cancels -Ofast.
  list(APPEND PLUMB_FP_LINK_OPTIONS -O3)
endif()
# On Windows everything the project links takes the C++ runtime, libgcc and
# winpthread into itself: the DLLs and programs need no mingw DLL beside them.
if(MINGW)
  list(APPEND PLUMB_FP_LINK_OPTIONS -static)
endif()
# emscripten catches C++ exceptions only when told to, compiling and linking;
# its programs are one JavaScript file each (the WebAssembly inside) that
# node runs to the end of main.
if(EMSCRIPTEN)
  target_compile_options(plumb_fp INTERFACE -fwasm-exceptions)
  list(APPEND PLUMB_FP_LINK_OPTIONS -fwasm-exceptions -sSINGLE_FILE=1 -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1)
endif()
target_link_options(plumb_fp INTERFACE ${PLUMB_FP_LINK_OPTIONS})
