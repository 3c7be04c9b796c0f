/* The WebAssembly module of the library for JavaScript, plumb.js: nothing of
 * its own. Its link loads the whole of libplumb.a and libplumb_platform.a and
 * exports every table and descriptor, malloc, free and plumb_free
 * (examples/CMakeLists.txt; docs/javascript.md). */
