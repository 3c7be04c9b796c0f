// Every body of the batch modules (the registry's batch::...), for the
// variants' units (batch/variant.cpp, through batch/variants.inc).
#pragma once

#include "batch/batch.h"
