// The integer grid of one call of an exact predicate, and the two kinds of
// exact number the predicates evaluate on it.
//
// Multiplying every coordinate of a call by the same power of two changes no
// sign the predicates compute (each is a homogeneous polynomial in the
// coordinates), and is exact. The grid is the scale at which the lowest set
// bit among all the coordinates of the call is 2^0: every coordinate is then
// an integer, and so is every sum, product and rounding error made from them,
// so nothing can underflow. Below 2^S, S the span of the call (from its
// lowest set bit to its highest), every coordinate fits.
//
// Where the degree of the polynomial times the span stays far below the
// double range (Plain), the coordinates on the grid are doubles and the
// polynomial is evaluated in expansions (exact/expansion.h): no value comes
// near overflow and none can lose a bit. Otherwise (coordinates of one call
// apart by hundreds of binades) they are integers of many 32-bit limbs (Big),
// wide enough for any finite input.
#pragma once

#include <bit>
#include <climits>
#include <cstdint>

#include "arith/numeric.h"
#include "exact/expansion.h"

namespace plumb::exact {

// A finite, nonzero double as m 2^q, m an integer of at most 53 bits.
struct Binary {
  uint64_t m;
  int q;
  bool negative;
};

inline constexpr uint64_t kFraction = (uint64_t{1} << 52) - 1;

inline bool finite(double x) noexcept { return ((plumb::bit_cast<uint64_t>(x) >> 52) & 0x7FF) != 0x7FF; }

inline Binary binary(double x) noexcept {
  const uint64_t bits = plumb::bit_cast<uint64_t>(x);
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  const uint64_t fraction = bits & kFraction;
  return {biased != 0 ? fraction | (uint64_t{1} << 52) : fraction, (biased != 0 ? biased : 1) - 1075, (bits >> 63) != 0};
}

// The grid of a call: the exponents of the lowest and of the highest set bit
// over all its nonzero coordinates.
class Grid {
 public:
  void take(double x) noexcept {
    if (x == 0.0) return;
    const Binary b = binary(x);
    const int low = b.q + std::countr_zero(b.m);
    const int high = b.q + 63 - std::countl_zero(b.m);
    if (low < low_) low_ = low;
    if (high > high_) high_ = high;
  }
  bool all_zero() const noexcept { return high_ == INT_MIN; }
  // Bits of the largest coordinate on the grid.
  int span() const noexcept { return high_ - low_ + 1; }
  int low() const noexcept { return low_; }

 private:
  int low_ = INT_MAX;
  int high_ = INT_MIN;
};

// The largest span at which a polynomial of degree d of the predicates is
// evaluated in doubles: every value made stays below 2^995, so no product
// overflows and every factor can be split (|x| < 2^996), with room for the
// at most 360 terms of the largest determinant (2^9).
constexpr int plain_span(int degree) noexcept { return (995 - 9) / degree - 1; }

// 2^k as a double, for -1022 <= k <= 1023.
inline double power_of_two(int k) noexcept { return plumb::bit_cast<double>(static_cast<uint64_t>(1023 + k) << 52); }

// ---- Plain: doubles on the grid --------------------------------------------

// The capacity of an expansion that holds values of magnitude below 2^995 on
// the grid: nonoverlapping nonzero integers, at most one per bit, and room for
// the one more a growth makes before it drops zeros.
inline constexpr int kGridBits = 997;
constexpr int capped(int n) noexcept { return n < kGridBits ? n : kGridBits; }

struct Plain {
  using Leaf = double;
  // N: how many components the value can have by its construction.
  template <int N, int /*degree*/>
  using Value = Expansion<capped(N)>;

  static double leaf(double x, const Grid& g) noexcept {
    if (x == 0.0) return 0.0;
    const Binary b = binary(x);
    const double v = static_cast<double>(b.m) * power_of_two(b.q - g.low());  // an integer below 2^span: exact
    return b.negative ? -v : v;
  }
  static Expansion<2> product(double a, double b) noexcept {
    Expansion<2> p;
    double x, y;
    two_product(a, b, x, y);
    if (y != 0.0) p.c[p.n++] = y;
    if (x != 0.0) p.c[p.n++] = x;
    return p;
  }
  template <int N, int M>
  static void add(Expansion<N>& acc, const Expansion<M>& v, int s) noexcept {
    exact::add(acc, v, s);
  }
  template <int N, int M>
  static void add_scaled(Expansion<N>& acc, const Expansion<M>& v, double b, int s) noexcept {
    Expansion<2 * M> t;
    scale(v, b, t);
    exact::add(acc, t, s);
  }
  template <int N, int M, int K>
  static void add_product(Expansion<N>& acc, const Expansion<M>& v, const Expansion<K>& w, int s) noexcept {
    for (int j = 0; j < w.n; ++j) add_scaled(acc, v, w.c[j], s);
  }
  template <int N>
  static void compress(Expansion<N>& v) noexcept {
    exact::compress(v);
  }
  template <int N>
  static int sign(const Expansion<N>& v) noexcept {
    return sign_of(v);
  }
};

// ---- Big: integers of 32-bit limbs on the grid --------------------------------

// The bits a coordinate of any finite double can take on the grid: from
// 2^-1074 to below 2^1024.
inline constexpr int kLeafBits = 1074 + 1024;

// An integer of at most K limbs, sign and magnitude, the magnitude's limbs
// from the lowest up, the top one nonzero.
template <int K>
struct Big {
  static constexpr int kLimbs = K;
  int n = 0;
  int sign = 0;
  uint32_t limb[K];
};

// Limbs for the values of degree d (with room for the sums of their terms).
constexpr int limbs_for(int degree) noexcept { return (degree * kLeafBits + 9) / 32 + 3; }

namespace big {

template <int K1, int K2>
int compare_magnitude(const Big<K1>& a, const Big<K2>& b) noexcept {
  if (a.n != b.n) return a.n < b.n ? -1 : 1;
  for (int i = a.n - 1; i >= 0; --i) {
    if (a.limb[i] != b.limb[i]) return a.limb[i] < b.limb[i] ? -1 : 1;
  }
  return 0;
}

template <int K>
void trim(Big<K>& a) noexcept {
  while (a.n > 0 && a.limb[a.n - 1] == 0) --a.n;
  if (a.n == 0) a.sign = 0;
}

// acc += s v.
template <int K1, int K2>
void add(Big<K1>& acc, const Big<K2>& v, int s) noexcept {
  if (v.sign == 0) return;
  const int vs = v.sign * s;
  if (acc.sign == 0 || acc.sign == vs) {
    uint64_t carry = 0;
    const int n = acc.n > v.n ? acc.n : v.n;
    for (int i = 0; i < n; ++i) {
      const uint64_t t = uint64_t{i < acc.n ? acc.limb[i] : 0u} + (i < v.n ? v.limb[i] : 0u) + carry;
      acc.limb[i] = static_cast<uint32_t>(t);
      carry = t >> 32;
    }
    acc.n = n;
    if (carry != 0) acc.limb[acc.n++] = static_cast<uint32_t>(carry);
    acc.sign = vs;
    return;
  }
  // Opposite signs: the smaller magnitude from the larger.
  const bool acc_larger = compare_magnitude(acc, v) >= 0;
  int64_t borrow = 0;
  const int n = acc.n > v.n ? acc.n : v.n;
  for (int i = 0; i < n; ++i) {
    const int64_t x = i < acc.n ? acc.limb[i] : 0u;
    const int64_t y = i < v.n ? v.limb[i] : 0u;
    int64_t t = (acc_larger ? x - y : y - x) - borrow;
    borrow = t < 0 ? 1 : 0;
    if (t < 0) t += int64_t{1} << 32;
    acc.limb[i] = static_cast<uint32_t>(t);
  }
  acc.n = n;
  if (!acc_larger) acc.sign = vs;
  trim(acc);
}

// r = a b.
template <int K1, int K2, int K3>
void mul(const Big<K1>& a, const Big<K2>& b, Big<K3>& r) noexcept {
  r.n = 0;
  r.sign = 0;
  if (a.sign == 0 || b.sign == 0) return;
  const int n = a.n + b.n;
  for (int i = 0; i < n; ++i) r.limb[i] = 0;
  for (int i = 0; i < a.n; ++i) {
    uint64_t carry = 0;
    for (int j = 0; j < b.n; ++j) {
      const uint64_t t = uint64_t{a.limb[i]} * b.limb[j] + r.limb[i + j] + carry;
      r.limb[i + j] = static_cast<uint32_t>(t);
      carry = t >> 32;
    }
    r.limb[i + b.n] = static_cast<uint32_t>(carry);
  }
  r.n = n;
  r.sign = a.sign * b.sign;
  trim(r);
}

}  // namespace big

struct Wide {
  template <int N, int degree>
  using Value = Big<limbs_for(degree)>;
  using Leaf = Value<1, 1>;

  static Leaf leaf(double x, const Grid& g) noexcept {
    Leaf v;
    if (x == 0.0) return v;
    const Binary b = binary(x);
    const int zeros = std::countr_zero(b.m);
    const uint64_t m = b.m >> zeros;
    const int shift = b.q + zeros - g.low();  // >= 0 on the grid
    const int word = shift / 32, bit = shift % 32;
    for (int i = 0; i < word; ++i) v.limb[i] = 0;
    // m 2^bit spans at most three limbs (53 + 31 bits).
    const uint64_t low = m << bit;
    const uint64_t high = bit != 0 ? m >> (64 - bit) : 0;
    v.limb[word] = static_cast<uint32_t>(low);
    v.limb[word + 1] = static_cast<uint32_t>(low >> 32);
    v.limb[word + 2] = static_cast<uint32_t>(high);
    v.n = word + 3;
    v.sign = b.negative ? -1 : 1;
    big::trim(v);
    return v;
  }
  static Value<2, 2> product(const Leaf& a, const Leaf& b) noexcept {
    Value<2, 2> p;
    big::mul(a, b, p);
    return p;
  }
  template <int K1, int K2>
  static void add(Big<K1>& acc, const Big<K2>& v, int s) noexcept {
    big::add(acc, v, s);
  }
  template <int K1, int K2>
  static void add_scaled(Big<K1>& acc, const Big<K2>& v, const Leaf& b, int s) noexcept {
    Big<K2 + Leaf::kLimbs> t;
    big::mul(v, b, t);
    big::add(acc, t, s);
  }
  template <int K1, int K2, int K3>
  static void add_product(Big<K1>& acc, const Big<K2>& v, const Big<K3>& w, int s) noexcept {
    Big<K2 + K3> t;
    big::mul(v, w, t);
    big::add(acc, t, s);
  }
  template <int K>
  static void compress(Big<K>&) noexcept {}
  template <int K>
  static int sign(const Big<K>& v) noexcept {
    return v.sign;
  }
};

}  // namespace plumb::exact
