// Error-free transformations and scaled views: the arithmetic that keeps the
// N-dimensional services accurate and free of overflow with plain IEEE double
// operations only (no fused multiply-add, so every machine gives the same bits).
#pragma once

#include <cmath>
#include <cstddef>

#include "numeric.h"

namespace plumb::platform {

// value + error == the exact result of the operation.
struct Exact {
  double value;
  double error;
};

// Knuth's two-sum: exact for any finite a and b.
inline Exact two_sum(double a, double b) noexcept {
  const double s = a + b;
  const double bb = s - a;
  const double e = (a - (s - bb)) + (b - bb);
  return {s, e};
}

// Dekker's product with Veltkamp's splitting into 26-bit halves. Exact while
// the factors stay below 2^996 in magnitude and the product does not underflow;
// the callers scale their vectors into [1, 2) first, so it is exact for them
// up to the underflow of components negligible beside the largest.
inline Exact two_product(double a, double b) noexcept {
  constexpr double kSplit = 134217729.0;  // 2^27 + 1
  const double ca = kSplit * a;
  const double a_hi = ca - (ca - a);
  const double a_lo = a - a_hi;
  const double cb = kSplit * b;
  const double b_hi = cb - (cb - b);
  const double b_lo = b - b_hi;
  const double p = a * b;
  const double e = ((a_hi * b_hi - p) + a_hi * b_lo + a_lo * b_hi) + a_lo * b_lo;
  return {p, e};
}

// A sum of products accumulated as if in twice the double precision (the
// compensated dot product of Ogita, Rump and Oishi): cancellation between the
// terms costs no accuracy unless the sum is below 2^-100 or so of its terms.
class ProductSum {
 public:
  void add(double a, double b) noexcept {
    const Exact prod = two_product(a, b);
    const Exact sum = two_sum(sum_, prod.value);
    sum_ = sum.value;
    err_ = err_ + (sum.error + prod.error);
  }
  double value() const noexcept { return sum_ + err_; }

 private:
  double sum_ = 0.0;
  double err_ = 0.0;
};

// A vector view read in double and multiplied by a power of two (exact) that
// brings its largest magnitude into [1, 2), so that sums of squares neither
// overflow nor underflow. Components past the count read as zero, so views of
// different counts combine as if the shorter were padded with zeros. A null
// address is an empty view.
template <Element E>
class ScaledView {
 public:
  ScaledView(const E* data, std::size_t count) noexcept
      : data_(data), count_(data != nullptr ? count : 0) {
    double largest = 0.0;
    for (std::size_t i = 0; i < count_; ++i) {
      const double magnitude = std::fabs(widen(data_[i]));
      if (!(magnitude <= largest)) largest = magnitude;  // NaN is taken and kept
      if (largest != largest) break;
    }
    finite_ = largest <= kMaxFinite;
    zero_ = largest == 0.0;
    if (finite_ && !zero_) {
      int exponent = 0;
      split_exponent(largest, exponent);  // largest = f * 2^exponent, f in [0.5, 1)
      shift_ = 1 - exponent;
    }
  }

  std::size_t count() const noexcept { return count_; }
  // Every component finite (an empty view is finite).
  bool finite() const noexcept { return finite_; }
  // Every component zero (an empty view is zero).
  bool zero() const noexcept { return zero_; }
  // The scaled component is the true one times 2^shift().
  int shift() const noexcept { return shift_; }
  double operator[](std::size_t i) const noexcept {
    return i < count_ ? scale_by_power_of_two(widen(data_[i]), shift_) : 0.0;
  }
  // The sum of the squares of the scaled components: no cancellation, so the
  // plain sum is accurate; at least 1 for a finite nonzero view.
  double sum_of_squares() const noexcept {
    double s = 0.0;
    for (std::size_t i = 0; i < count_; ++i) {
      const double c = (*this)[i];
      s = s + c * c;
    }
    return s;
  }

 private:
  static constexpr double kMaxFinite = 1.7976931348623157e308;
  const E* data_;
  std::size_t count_;
  bool finite_ = true;
  bool zero_ = true;
  int shift_ = 0;
};

}  // namespace plumb::platform
