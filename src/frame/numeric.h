// The rounding points of the library's arithmetic.
//
// Every operation states where it rounds. Reading a single element for a
// double computation is widen(); storing a double result as an element is
// store<E>(). Nothing else converts between the precisions, so each rounding
// of an operation is visible at its call site.
#pragma once

#include <cfloat>
#include <cstdint>
#include <cstring>
#include <type_traits>

static_assert(FLT_EVAL_METHOD == 0,
              "plumb needs each float and double operation evaluated in its own "
              "precision (FLT_EVAL_METHOD 0): build for SSE2 or later");
#if defined(__FAST_MATH__)
#error "plumb must not be built with -ffast-math: it changes the documented results"
#endif

namespace plumb {

template <class E>
concept Element = std::is_same_v<E, float> || std::is_same_v<E, double>;

// Exact conversion of an element to double (the identity for double).
constexpr double widen(float x) noexcept { return static_cast<double>(x); }
constexpr double widen(double x) noexcept { return x; }

// One IEEE rounding of a double to the element type, to nearest even
// (the identity for double).
template <Element E>
constexpr E store(double x) noexcept {
  return static_cast<E>(x);
}

// The narrowing of the precision conversions: round a double to single.
constexpr float narrow(double x) noexcept { return static_cast<float>(x); }

// A NaN for the scalar result of an operation whose fault hook returned.
inline constexpr double kFaultNaN = __builtin_nan("");

}  // namespace plumb
