// Every body of the vector modules (the registry's vectors::...), for the
// units that instantiate them: the modules' own (modules.cpp) and the
// variants' (batch/variant.cpp, through batch/variants.inc).
#pragma once

#include "vectors/extras.h"
#include "vectors/vector.h"
