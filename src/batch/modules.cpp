// The batch modules, as the registry lists them: their descriptors and the
// tables they fill, whose every entry is a variant entry (frame/variants.h).
#include "frame/module.h"

#include "batch/descriptors.inc"
