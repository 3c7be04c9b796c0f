// Every body of the homogeneous modules (the registry's homogeneous::...),
// for the units that instantiate them: the modules' own (modules.cpp) and the
// variants' (batch/variant.cpp, through batch/variants.inc).
#pragma once

#include "homogeneous/maps.h"
#include "homogeneous/planar.h"
#include "homogeneous/spatial.h"
