# The bouncing balls without the library (bounce/plain.cpp): plain double
# arithmetic and the C library's sin and cos, compiled with the compiler's own
# floating-point settings rather than the library's (it links only what a
# program of the platform needs to run here).
add_executable(bounce_plain ${CMAKE_CURRENT_LIST_DIR}/plain.cpp)
target_link_options(bounce_plain PRIVATE $<$<BOOL:${MINGW}>:-static>)
if(EMSCRIPTEN)
  target_link_options(bounce_plain PRIVATE -sSINGLE_FILE=1 -sEXIT_RUNTIME=1)
endif()

# The state hash of 10^4 steps, which every machine, compiler and flag
# setting must give (README.md).
set(PLUMB_BOUNCE_HASH f3e51df63fa10e06)
if(PLUMB_TESTS)
  add_test(NAME example_bounce COMMAND bounce)
  set_tests_properties(example_bounce PROPERTIES
    PASS_REGULAR_EXPRESSION "^bounce: 64 balls, 10000 steps, state hash ${PLUMB_BOUNCE_HASH}\r?\n$")
  add_test(NAME example_bounce_plain COMMAND bounce_plain)
  set_tests_properties(example_bounce_plain PROPERTIES
    PASS_REGULAR_EXPRESSION "^bounce_plain: 64 balls, 10000 steps, state hash [0-9a-f]+\r?\n$")
endif()
