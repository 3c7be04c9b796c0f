// Every body of the matrix modules (the registry's matrices::...), for the
// units that instantiate them: the modules' own (modules.cpp) and the
// variants' (batch/variant.cpp, through batch/variants.inc).
#pragma once

#include "matrices/matrix.h"
#include "matrices/ops.h"
#include "matrices/rotation.h"
