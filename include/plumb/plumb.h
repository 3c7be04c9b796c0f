// plumb: the whole C++ front. Every call goes through the library's exported
// interface tables.
#pragma once

#include "plumb/abi.h"
#include "plumb/batch.h"
#include "plumb/exact.h"
#include "plumb/homogeneous.h"
#include "plumb/matrices.h"
#include "plumb/platform.h"
#include "plumb/quaternions.h"
#include "plumb/transforms.h"
#include "plumb/types.h"
#include "plumb/vectors.h"
