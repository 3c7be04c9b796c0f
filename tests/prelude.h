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

// Every interface of the registry, by its own name.
#define PLUMB_PRELUDE_INTERFACE(iface, ...) using ::plumb::iface;
PLUMB_TABLES(PLUMB_PRELUDE_INTERFACE)
#undef PLUMB_PRELUDE_INTERFACE
using ::plumb::Sign;

inline constexpr double kInf = std::numeric_limits<double>::infinity();
inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace plumb::test::prelude
