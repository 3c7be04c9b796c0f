// The quaternion modules Q and LQ, as the registry lists them: each fills its
// table and keeps the identity as its constant.
#include "frame/module.h"
#include "quaternions/quaternion.h"

#include "quaternions/descriptors.inc"
