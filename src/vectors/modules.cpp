// The vector modules R2 ... LR6, as the registry lists them. The modules of
// two to four components fill their extras table and their vector table (the
// extras group first); the generic modules of five and six components fill
// their vector table only. Compiled in parts (PLUMB_PART, CMakeLists.txt).
#include "frame/module.h"
#include "vectors/bodies.h"

#include "vectors/descriptors.inc"
