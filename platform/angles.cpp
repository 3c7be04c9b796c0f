// Cosine, sine and projection of vectors of any length, for single and double
// elements, computed in double.
//
// Each vector is first scaled by a power of two (exact) that brings its
// largest magnitude into [1, 2), so no sum of squares overflows or underflows
// whatever the magnitudes; the results do not depend on that scale, bit for
// bit. Dot products are compensated (ProductSum), so cancellation between
// their terms costs no accuracy. A vector holding an infinity or a NaN, and a
// zero vector, have no direction: Cos and Sin give NaN for them.
//
// Views of different counts combine as if the shorter were padded with zeros;
// nothing outside a view is read or written.
#include <algorithm>
#include <cmath>

#include "exact_arith.h"
#include "services.h"

namespace plumb::platform {

namespace {

constexpr double kNaN = __builtin_nan("");

template <Element E>
bool has_direction(const ScaledView<E>& v) noexcept {
  return v.finite() && !v.zero();
}

}  // namespace

template <Element E>
double NGeometry<E>::Cos(const E* a, size_t na, const E* b, size_t nb) noexcept {
  const ScaledView<E> sa(a, na), sb(b, nb);
  if (!has_direction(sa) || !has_direction(sb)) return kNaN;
  const size_t n = std::min(sa.count(), sb.count());
  ProductSum ab;
  for (size_t i = 0; i < n; ++i) ab.add(sa[i], sb[i]);
  const double aa = sa.sum_of_squares();
  const double bb = sb.sum_of_squares();
  const double cos = ab.value() / (std::sqrt(aa) * std::sqrt(bb));
  // Rounding may carry the quotient a hair past 1 in magnitude: a cosine is not.
  return std::clamp(cos, -1.0, 1.0);
}

// By Lagrange's identity |a|^2 |b|^2 sin^2 = sum over i < j of
// (a_i b_j - a_j b_i)^2: a sum of squares with no cancellation between its
// terms, each minor computed as a compensated two-term dot product. So the
// sine keeps its full relative accuracy for tiny angles and for angles near
// pi, where sqrt(1 - cos^2) or a difference of unit vectors loses it.
template <Element E>
double NGeometry<E>::Sin(const E* a, size_t na, const E* b, size_t nb) noexcept {
  const ScaledView<E> sa(a, na), sb(b, nb);
  if (!has_direction(sa) || !has_direction(sb)) return kNaN;
  const size_t n = std::max(sa.count(), sb.count());
  auto minor = [&](size_t i, size_t j) {
    ProductSum m;
    m.add(sa[i], sb[j]);
    m.add(-sa[j], sb[i]);
    return m.value();
  };
  // The minors are scaled by a power of two too before they are squared, so
  // a sine far below 2^-511 does not underflow in the square.
  double largest = 0.0;
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = i + 1; j < n; ++j) largest = std::max(largest, std::fabs(minor(i, j)));
  }
  if (largest == 0.0) return 0.0;
  int exponent = 0;
  split_exponent(largest, exponent);
  const int shift = 1 - exponent;
  double mm = 0.0;
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = i + 1; j < n; ++j) {
      const double m = scale_by_power_of_two(minor(i, j), shift);
      mm = mm + m * m;
    }
  }
  const double aa = sa.sum_of_squares();
  const double bb = sb.sum_of_squares();
  const double sin_scaled = std::sqrt(mm) / (std::sqrt(aa) * std::sqrt(bb));
  return std::min(scale_by_power_of_two(sin_scaled, -shift), 1.0);
}

// y <- ((x . y) / (y . y)) y. The quotient is formed from the scaled views:
// with X = x 2^sx and Y = y 2^sy, the projection is ((X . Y) / (Y . Y)) Y 2^-sx.
template <Element E>
void NGeometry<E>::Project(E* x, size_t nx, E* y, size_t ny) noexcept {
  if (y == nullptr) return;
  const ScaledView<E> sx(x, nx), sy(y, ny);
  auto fill = [&](double value) {
    for (size_t i = 0; i < ny; ++i) y[i] = store<E>(value);
  };
  // Onto the zero vector, or from a vector orthogonal to y (the zero vector
  // included), the projection is +0 in every component, never NaN.
  if (sy.zero()) return fill(0.0);
  if (!sx.finite() || !sy.finite()) return fill(kNaN);
  if (sx.zero()) return fill(0.0);
  const size_t n = std::min(sx.count(), sy.count());
  ProductSum xy;
  for (size_t i = 0; i < n; ++i) xy.add(sx[i], sy[i]);
  const double q = xy.value() / sy.sum_of_squares();
  if (q == 0.0) return fill(0.0);
  // Every component is computed from y as it was on entry before it is stored.
  for (size_t i = 0; i < ny; ++i) {
    const double r_i = scale_by_power_of_two(q * sy[i], -sx.shift());
    y[i] = store<E>(r_i);
  }
}

template struct NGeometry<float>;
template struct NGeometry<double>;

}  // namespace plumb::platform
