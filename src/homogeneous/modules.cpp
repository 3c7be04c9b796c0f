// The four homogeneous modules, as the registry lists them: HR2 and HLR2 (the
// plane), HR3 and HLR3 (space). A homogeneous module fills one table and holds
// no constants.
#include "frame/module.h"
#include "homogeneous/bodies.h"

#include "homogeneous/descriptors.inc"
