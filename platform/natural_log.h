// The natural logarithm from plain IEEE double operations, so that the normal
// draws are the same bits on every compiler, library and machine (a libm log
// is not: its last bit differs between implementations).
#pragma once

#include <cmath>

#include "numeric.h"

namespace plumb::platform {

// Within two units in the last place of ln x for every positive x (subnormals
// included). ln(+0) = -inf, ln(+inf) = +inf, NaN and negative x give NaN.
//
// Range reduction: x = m 2^e with m in [sqrt(1/2), sqrt(2)) (split_exponent, exact).
// Then ln m = 2 atanh(f) with f = (m - 1) / (m + 1), |f| < 0.1716, from the
// series 2 (f + f^3/3 + f^5/5 + ...): the terms fall by f^2 < 0.0295 each,
// so twelve of them reach below 2^-60 of the sum. e ln 2 is added as
// e ln2_hi + (e ln2_lo + ln m), where ln2_hi has its last 21 bits zero, so
// that e ln2_hi is exact for every exponent.
inline double natural_log(double x) noexcept {
  if (x != x || x < 0.0) return __builtin_nan("");
  if (x == 0.0) return -__builtin_inf();
  if (x > 1.7976931348623157e308) return x;
  constexpr double kSqrtHalf = 0.70710678118654752440;
  constexpr double kLn2Hi = 6.93147180369123816490e-01;  // 0x3FE62E42FEE00000
  constexpr double kLn2Lo = 1.90821492927058770002e-10;  // 0x3DEA39EF35793C76
  int e = 0;
  double m = split_exponent(x, e);  // m in [0.5, 1)
  if (m < kSqrtHalf) {
    m = m + m;
    e = e - 1;
  }
  const double f = (m - 1.0) / (m + 1.0);  // m - 1 is exact (Sterbenz)
  const double ff = f * f;
  // 2 atanh(f) = 2f + 2f (ff/3 + ff^2/5 + ... + ff^11/23), the tail by Horner.
  double tail = 1.0 / 23.0;
  tail = tail * ff + 1.0 / 21.0;
  tail = tail * ff + 1.0 / 19.0;
  tail = tail * ff + 1.0 / 17.0;
  tail = tail * ff + 1.0 / 15.0;
  tail = tail * ff + 1.0 / 13.0;
  tail = tail * ff + 1.0 / 11.0;
  tail = tail * ff + 1.0 / 9.0;
  tail = tail * ff + 1.0 / 7.0;
  tail = tail * ff + 1.0 / 5.0;
  tail = tail * ff + 1.0 / 3.0;
  tail = tail * ff;
  const double two_f = f + f;
  const double ln_m = two_f + two_f * tail;
  const double de = static_cast<double>(e);
  return de * kLn2Hi + (de * kLn2Lo + ln_m);
}

}  // namespace plumb::platform
