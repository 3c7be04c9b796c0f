// What every test file of the suite names: the C++ front of every instance,
// bit patterns, the fault recorder and the IEEE specials. A test file says
// `using namespace plumb::test::prelude;` inside its own unnamed namespace.
#pragma once

#include <limits>

#include "plumb/plumb.h"
#include "support.h"

namespace plumb::test::prelude {

using ::plumb::test::bits;
using ::plumb::test::FaultRecorder;

using ::plumb::R2;
using ::plumb::R3;
using ::plumb::R4;
using ::plumb::R5;
using ::plumb::R6;
using ::plumb::LR2;
using ::plumb::LR3;
using ::plumb::LR4;
using ::plumb::LR5;
using ::plumb::LR6;
using ::plumb::R2x2;
using ::plumb::R3x3;
using ::plumb::R4x4;
using ::plumb::R6x6;
using ::plumb::LR2x2;
using ::plumb::LR3x3;
using ::plumb::LR4x4;
using ::plumb::LR6x6;
using ::plumb::R2x2Extras;
using ::plumb::R3x3Extras;
using ::plumb::LR2x2Extras;
using ::plumb::LR3x3Extras;
using ::plumb::Sign;
using ::plumb::Q;
using ::plumb::LQ;

inline constexpr double kInf = std::numeric_limits<double>::infinity();
inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace plumb::test::prelude
