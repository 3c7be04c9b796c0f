// The eight matrix modules and the eight matrix operations modules, as the
// registry lists them. Orders 2 and 3 also fill their extras table
// (Rotation), whose group comes first; order 4 fills the matrix table alone;
// order 6 fills ten of its sixteen entries and holds no constants. Compiled in
// parts (PLUMB_PART, CMakeLists.txt).
#include "frame/module.h"
#include "matrices/bodies.h"

#include "matrices/descriptors.inc"
