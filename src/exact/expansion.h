// Exact arithmetic on doubles: the error-free transformations and the
// expansions built from them.
//
// An expansion is a sum of doubles, its components, stored from the smallest
// magnitude up, none zero, no two overlapping (the lowest set bit of each lies
// above the highest set bit of the one before). Its value is the exact sum;
// its sign is the sign of its largest component. Every operation here is
// exact: two_sum and two_product return the rounded result and its rounding
// error, both doubles, as long as nothing overflows and the error of a
// product is not below the subnormal range. The callers guarantee both by
// working on the integer grid (exact/grid.h): every value is an integer, far
// below overflow.
//
// The products split each factor in two halves of at most 26 significant
// bits (Veltkamp), so that the partial products are exact without a fused
// multiply-add; the library is built without contraction, so each step below
// rounds on its own, as written.
#pragma once

#include <cstddef>

namespace plumb::exact {

// x = fl(a + b) and y = a + b - x, exactly.
inline void two_sum(double a, double b, double& x, double& y) noexcept {
  x = a + b;
  const double b_virtual = x - a;
  const double a_virtual = x - b_virtual;
  const double b_roundoff = b - b_virtual;
  const double a_roundoff = a - a_virtual;
  y = a_roundoff + b_roundoff;
}

// a = hi + lo, each with at most 26 significant bits (|a| < 2^996).
inline void split(double a, double& hi, double& lo) noexcept {
  const double c = 134217729.0 * a;  // 2^27 + 1
  const double a_big = c - a;
  hi = c - a_big;
  lo = a - hi;
}

// x = fl(a * b) and y = a * b - x, exactly.
inline void two_product(double a, double b, double& x, double& y) noexcept {
  x = a * b;
  double a_hi, a_lo, b_hi, b_lo;
  split(a, a_hi, a_lo);
  split(b, b_hi, b_lo);
  const double err1 = x - a_hi * b_hi;
  const double err2 = err1 - a_lo * b_hi;
  const double err3 = err2 - a_hi * b_lo;
  y = a_lo * b_lo - err3;
}

// An expansion of at most N components.
template <int N>
struct Expansion {
  static constexpr int kCapacity = N;
  int n = 0;
  double c[N];
};

// e += b, in place; zero components are dropped. e has room for one more.
template <int N>
void grow(Expansion<N>& e, double b) noexcept {
  double q = b;
  int k = 0;
  for (int i = 0; i < e.n; ++i) {
    double h;
    two_sum(q, e.c[i], q, h);
    if (h != 0.0) e.c[k++] = h;  // k <= i: e.c[i] is read already
  }
  if (q != 0.0) e.c[k++] = q;
  e.n = k;
}

// e += s f (s = +1 or -1), in place, one component of f at a time.
template <int N, int M>
void add(Expansion<N>& e, const Expansion<M>& f, int s) noexcept {
  for (int j = 0; j < f.n; ++j) grow(e, s > 0 ? f.c[j] : -f.c[j]);
}

// h = e * b, exactly, zero components dropped; h has room for 2 e.n.
template <int N, int M>
void scale(const Expansion<M>& e, double b, Expansion<N>& h) noexcept {
  static_assert(N >= 2 * M);
  h.n = 0;
  if (e.n == 0 || b == 0.0) return;
  double q, low;
  two_product(e.c[0], b, q, low);
  if (low != 0.0) h.c[h.n++] = low;
  for (int i = 1; i < e.n; ++i) {
    double t_hi, t_lo, sum_lo;
    two_product(e.c[i], b, t_hi, t_lo);
    two_sum(q, t_lo, q, sum_lo);
    if (sum_lo != 0.0) h.c[h.n++] = sum_lo;
    two_sum(t_hi, q, q, sum_lo);
    if (sum_lo != 0.0) h.c[h.n++] = sum_lo;
  }
  if (q != 0.0) h.c[h.n++] = q;
}

// The same value in fewer components, in place: a pass from the largest
// component down gathers each run of components into one, a pass back up
// does the same to the remainders. Exact; the result is an expansion again.
template <int N>
void compress(Expansion<N>& e) noexcept {
  if (e.n < 2) return;
  int bottom = e.n - 1;
  double q = e.c[bottom];
  for (int i = e.n - 2; i >= 0; --i) {
    double sum, low;
    two_sum(q, e.c[i], sum, low);
    if (low != 0.0) {
      e.c[bottom--] = sum;  // bottom > i: that place is read already
      q = low;
    } else {
      q = sum;
    }
  }
  e.c[bottom] = q;
  int top = 0;
  for (int i = bottom + 1; i < e.n; ++i) {
    double sum, low;
    two_sum(e.c[i], q, sum, low);
    if (low != 0.0) e.c[top++] = low;  // top < i
    q = sum;
  }
  if (q != 0.0) e.c[top++] = q;
  e.n = top;
}

template <int N>
int sign_of(const Expansion<N>& e) noexcept {
  if (e.n == 0) return 0;
  return e.c[e.n - 1] > 0.0 ? 1 : -1;
}

}  // namespace plumb::exact
