// The exact-predicate modules, as the registry lists them: R2Exact ...
// LR3Exact (Cartesian points), HR2Exact ... HLR3Exact (homogeneous records)
// and their batches. Each fills one table and holds no constants.
#include "exact/predicates.h"
#include "frame/module.h"

#include "exact/descriptors.inc"
