// Correctly rounded hypot, sin and cos in double precision (round to nearest,
// ties to even) for every argument, written with IEEE additions,
// multiplications, divisions and square roots only: no fused multiply-add,
// nothing of the C library's mathematics. Every step is exact or has a stated
// error bound, so the results are the same bits on every machine and C
// library.
//
// hypot: the sum of the squares is exact in integers (the 53-bit
// significands squared into 128 bits, the smaller one's shifted by the
// exponent gap, the bits shifted out only recorded); the plain floating-point
// hypot, provably within one unit of the result, is the candidate, and the
// exact residual of the sum against the squares of the midpoints next to it
// decides the rounding, the exact midpoints (Pythagorean triples) to even.
//
// sin, cos: Cody-Waite reduction below 2^23 where it leaves enough correct
// bits, Payne-Hanek reduction for every other argument of at least pi/4 (a
// window of the binary digits of 2/pi times the 53-bit significand, in
// integers), a table of sin and cos at multiples of 1/256 and short Taylor
// polynomials, in double-double; a rounding test (Ziv) sends the rare
// arguments whose result lies within the error bound of a rounding boundary
// to a multiple-precision path (fixed point, 192 bits first) whose error
// bound is proven and which raises the precision until the rounding is
// decided.
//
// The caller's rounding mode must be round to nearest.
#pragma once

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "arith/crmath_tables.h"
#include "arith/numeric.h"

#if defined(__FAST_MATH__)
#error "plumb::arith needs IEEE arithmetic: build without fast-math"
#endif
#if FLT_EVAL_METHOD != 0
#error "plumb::arith needs every double operation rounded to double"
#endif

namespace plumb::arith {
namespace crmath_detail {

using u64 = std::uint64_t;
__extension__ using u128 = unsigned __int128;

inline constexpr u64 kAbsMask = 0x7fffffffffffffffull;
inline constexpr u64 kInfBits = 0x7ff0000000000000ull;
inline constexpr u64 kQuietBit = 0x0008000000000000ull;

inline u64 bits(double x) { return plumb::bit_cast<u64>(x); }
inline double from_bits(u64 b) { return plumb::bit_cast<double>(b); }
// 2^k for -1022 <= k <= 1023.
inline double pow2(int k) { return from_bits(static_cast<u64>(1023 + k) << 52); }
// A NaN argument comes back quiet, with its sign and payload.
inline double quiet(double x) { return from_bits(bits(x) | kQuietBit); }

// Error-free transformations (round to nearest, no overflow).
struct DD {
  double hi, lo;
};
inline DD two_sum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}
// |a| >= |b| or a == 0.
inline DD fast_two_sum(double a, double b) {
  const double s = a + b;
  return {s, b - (s - a)};
}
// Veltkamp: a = hi + lo, each with at most 26 significant bits.
inline DD split(double a) {
  const double c = 134217729.0 * a;
  const double hi = c - (c - a);
  return {hi, a - hi};
}
// Dekker: a * b = hi + lo exactly, as long as lo does not underflow.
inline DD two_prod(double a, double b) {
  const double p = a * b;
  const DD as = split(a);
  const DD bs = split(b);
  return {p, ((as.hi * bs.hi - p) + as.hi * bs.lo + as.lo * bs.hi) + as.lo * bs.lo};
}

// ---------------------------------------------------------------- hypot

inline constexpr u64 kSignificand = 0x000fffffffffffffull;
inline constexpr u64 kHidden = 0x0010000000000000ull;
__extension__ using i128 = __int128;

// |x| >= |y| > 0 by bit pattern, |x| normal, exponent gap g below 62. With
// the significands X, Y, x^2 + y^2 = 2^(2 ex) (X^2 + Y^2 2^-2g), and
// W = 4 (X^2 + Y^2 2^-2g) is that sum in integers, exact but for the bits of
// Y^2 shifted out (f below, 0 <= f < 1). The result is R 2^(ex - 1075 + k),
// R the integer nearest to sqrt(W + f)/2^(k+1) in [2^52, 2^53], k = 1 when
// that root is at least 2^53. Candidates r are decided by the exact position
// of W + f against the midpoints 4^k (2r +- 1)^2 = 4^(k+1) r^2 + 4^k (1 +- 4r).
struct HypotTerms {
  int ex, ey;
  u64 x, y;
  u128 y2_4;  // 4 Y^2
  int shift;  // 2g

  explicit HypotTerms(u64 bx, u64 by) {
    ex = static_cast<int>(bx >> 52);
    const int ey_raw = static_cast<int>(by >> 52);
    ey = ey_raw + (ey_raw == 0 ? 1 : 0);
    x = (bx & kSignificand) | kHidden;
    y = (by & kSignificand) | (ey_raw != 0 ? kHidden : 0);
    y2_4 = (static_cast<u128>(y) * y) << 2;
    shift = 2 * (ex - ey);
  }
  u128 w() const { return ((static_cast<u128>(x) * x) << 2) + (y2_4 >> shift); }
  bool inexact() const { return (y2_4 & ((static_cast<u128>(1) << shift) - 1)) != 0; }
};

// Every case, by steps from the candidate sqrt(W)/2^(k+1) in doubles.
[[gnu::noinline, gnu::cold]] inline double hypot_stepwise(u64 bx, u64 by) {
  const HypotTerms t(bx, by);
  const u128 w = t.w();  // < 2^109
  const int k = static_cast<int>(w >> 108);
  const bool inexact = t.inexact();
  u64 r = static_cast<u64>(static_cast<std::int64_t>(
      square_root(static_cast<double>(static_cast<std::int64_t>(w >> 46))) * pow2(22 - k)));
  for (;;) {
    const i128 d = static_cast<i128>(w - ((static_cast<u128>(r) * r) << (2 * k + 2)));
    const i128 above = static_cast<i128>((4 * static_cast<u128>(r) + 1) << (2 * k));
    const i128 below = -static_cast<i128>((4 * static_cast<u128>(r) - 1) << (2 * k));
    if (d > above || (d == above && inexact)) {
      ++r;
    } else if (d < below) {
      --r;
    } else {
      // On a midpoint with f = 0: a tie, to even.
      const bool tie = d == above || (d == below && !inexact);
      if (tie && (r & 1) != 0) r += d == above ? 1 : -1;
      break;
    }
  }
  const u64 result = (static_cast<u64>(t.ex + k - 1) << 52) + r;
  return result >= kInfBits ? from_bits(kInfBits) : from_bits(result);
}

// Both below 2^-1022: in units of 2^-1074 they are integers X, Y < 2^52 and
// the result is the integer nearest to sqrt(X^2 + Y^2) (never a tie).
inline double hypot_subnormal(u64 ix, u64 iy) {
  const u128 n = static_cast<u128>(ix) * ix + static_cast<u128>(iy) * iy;
  u64 q = static_cast<u64>(square_root(static_cast<double>(static_cast<std::int64_t>(n >> 44))) * 0x1p22);
  while (static_cast<u128>(q) * q > n) --q;
  while (static_cast<u128>(q + 1) * (q + 1) <= n) ++q;
  const u64 rest = static_cast<u64>(n - static_cast<u128>(q) * q);
  if (rest > q) ++q;
  return static_cast<double>(q) * 0x1p-1074;
}

// Arguments outside the common range: infinities, NaNs, zeros, huge, tiny
// and subnormal values. bx >= by.
[[gnu::noinline, gnu::cold]] inline double hypot_outside(u64 bx, u64 by) {
  if (bx >= kInfBits) {
    if (bx == kInfBits || by == kInfBits) return from_bits(kInfBits);
    return from_bits(bx | kQuietBit);
  }
  const int ex = static_cast<int>(bx >> 52);
  const int ey = static_cast<int>(by >> 52);
  // by == 0, or ay < 2^-61 ax: ax < result < ax (1 + 2^-123), below the
  // midpoint above ax.
  if (by == 0 || ex - ey >= 62) return from_bits(bx);
  if (ex == 0) return hypot_subnormal(bx, by);
  return hypot_stepwise(bx, by);
}

}  // namespace crmath_detail

// sqrt(x^2 + y^2) correctly rounded. An infinite argument gives +inf (even
// with a NaN beside it), otherwise a NaN gives a quiet NaN; hypot(±0, ±0) = +0.
//
// The common case, |x| in [2^-450, 2^511), where the squares neither overflow
// nor lose bits that matter: the candidate is the plain floating-point hypot.
// Its three roundings before the square root (the squares, their sum) err by
// less than 2^-52 together (a subnormal y^2 adds no more than 2^-175), which
// moves the root by less than (2^-53 + 2^-107) of itself: less than one unit
// but at the top of the binade (the last three doubles of a binade and the
// power of two go step by step). With the rounding of the root the
// candidate lies less than 1.5 units from the exact root, so R is the
// candidate or a neighbour, chosen without a branch (the candidate is off
// often enough that a branch would be mispredicted). The candidate's exponent
// is that of R, as the boundary cases are left out. The exact midpoints go
// step by step too.
[[gnu::always_inline]] inline double hypot(double x, double y) {
  using namespace crmath_detail;
  const u64 b1 = bits(x) & kAbsMask;
  const u64 b2 = bits(y) & kAbsMask;
  const u64 bx = b1 > b2 ? b1 : b2;
  const u64 by = b1 > b2 ? b2 : b1;
  const int ex = static_cast<int>(bx >> 52);
  const int ey = static_cast<int>(by >> 52);
  if (static_cast<unsigned>(ex - 573) > 960u) return hypot_outside(bx, by);
  // ay < 2^-61 ax (y zero included): ax < result < ax (1 + 2^-123).
  if (ex - ey >= 62) return from_bits(bx);
  const double ax = from_bits(bx);
  const double ay = from_bits(by);
  const u64 h = bits(square_root(ax * ax + ay * ay));
  const u64 r = (h & kSignificand) | kHidden;
  if (((r + 3) & kSignificand) <= 3) return hypot_stepwise(bx, by);
  const int k = static_cast<int>(h >> 52) - ex;
  // W + f against the midpoints around r: e = W - 4^k (2r - 1)^2 is the
  // position above the lower one, the upper one at e = 8r 4^k. As r is within
  // one unit of R, e lies below 2^60 in magnitude: the low 64 bits of the
  // terms give it exactly. y is normal here.
  const u64 sx = (bx & kSignificand) | kHidden;
  const u64 sy = (by & kSignificand) | kHidden;
  const u128 y2_4 = static_cast<u128>(2 * sy) * (2 * sy);
  const u64 y_part = static_cast<u64>(y2_4 >> (2 * (ex - ey)));
  const auto e = static_cast<std::int64_t>(((sx * sx) << 2) + y_part - ((((r * r - r) << 2) + 1) << (2 * k)));
  const auto upper = static_cast<std::int64_t>(r << (3 + 2 * k));
  if ((e == 0) | (e == upper)) return hypot_stepwise(bx, by);
  return from_bits(h + static_cast<u64>(e > upper) - (static_cast<u64>(e) >> 63));
}

namespace crmath_detail {

// ---------------------------------------------------------------- sin, cos

// The longest window of 2/pi, in words (the multiple-precision path's
// 16 limbs and two more).
inline constexpr int kMaxWindowWords = 18;

// Words of 2/pi from stream bit k0 on (see kTwoOverPi), most significant
// first.
inline u64 two_over_pi_window(int k0, int j) {
  const int w = k0 / 64 + j;
  const int sh = k0 % 64;
  if (sh == 0) return kTwoOverPi[w];
  return (kTwoOverPi[w] << sh) | (kTwoOverPi[w + 1] >> (64 - sh));
}

// x = m 2^e (x >= pi/4, m the 53-bit significand): x 2/pi mod 4 as
// quadrant + fraction, the fraction as nw words (least significant first)
// with the weight 2^(-64 nw) for its last bit. The digits of 2/pi before
// the window give multiples of 4; those after it less than 2^(55 - 64 nw).
inline int reduce_words(u64 m, int e, int nw, u64* frac) {
  const int k0 = e - 1 + 63;  // first needed digit: weight 2^(1-e)
  u64 prod[kMaxWindowWords] = {};
  u64 carry = 0;
  for (int j = 0; j < nw; ++j) {
    const u128 p = static_cast<u128>(m) * two_over_pi_window(k0, nw - 1 - j) + carry;
    prod[j] = static_cast<u64>(p);
    carry = static_cast<u64>(p >> 64);
  }
  // prod has 64 nw - 2 fraction bits; its two bits above them are the quadrant.
  const int quadrant = static_cast<int>(prod[nw - 1] >> 62);
  for (int j = nw - 1; j > 0; --j) frac[j] = (prod[j] << 2) | (prod[j - 1] >> 62);
  frac[0] = prod[0] << 2;
  return quadrant;
}

// In place: 2^(64 nw) - a (a != 0).
inline void negate_words(u64* a, int nw) {
  u64 borrow = 1;
  for (int j = 0; j < nw; ++j) {
    const u64 v = ~a[j] + borrow;
    borrow = (borrow != 0 && v == 0) ? 1 : 0;
    a[j] = v;
  }
}

// Leading zero bits of the nw-word number; 64 nw when it is zero.
inline int leading_zeros(const u64* a, int nw) {
  for (int j = nw - 1; j >= 0; --j)
    if (a[j] != 0) return 64 * (nw - 1 - j) + std::countl_zero(a[j]);
  return 64 * nw;
}

// Bits [start, start + 64) below the top of the nw-word number (zero beyond).
inline u64 word_at(const u64* a, int nw, int start) {
  const int top = 64 * nw - 1 - start;  // bit index of the word's top bit
  auto bit_word = [&](int idx) -> u64 { return (idx >= 0 && idx < nw) ? a[idx] : 0; };
  const int hi_idx = top >= 0 ? top / 64 : -1;
  const int off = top >= 0 ? top % 64 : 0;  // the word's top bit in a[hi_idx]
  if (top < 0) return 0;
  if (off == 63) return bit_word(hi_idx);
  return (bit_word(hi_idx) << (63 - off)) | (bit_word(hi_idx - 1) >> (off + 1));
}

struct Reduced {
  int quadrant;  // x = quadrant pi/2 + r (mod 2 pi)
  DD r;          // r, |r| <= pi/4 (1 + 2^-50), relative error below 2^-100
};

inline Reduced reduce(double ax) {
  if (ax <= 0x1.921fb54442d18p-1) return {0, {ax, 0.0}};
  if (ax < 0x1p23) {
    // Cody and Waite: k the integer nearest to x 2/pi (or next to it, so that
    // |r| <= pi/4 + 2^-29), k < 2^23, x - k pi/2 with the products of k by
    // the first three parts exact and the first difference exact (Sterbenz);
    // absolute error below 2^-114. Kept when |r| >= 2^-20 (relative error
    // below 2^-93), else the exact reduction below decides.
    const double k = (ax * kTwoOverPiDouble + 0x1.8p52) - 0x1.8p52;
    const double r1 = ax - k * kPiOver2Part1;
    const DD s1 = two_sum(r1, -(k * kPiOver2Part2));
    const DD s2 = two_sum(s1.hi, -(k * kPiOver2Part3));
    const DD r = two_sum(s2.hi, (s1.lo + s2.lo) - k * kPiOver2Part4);
    if (from_bits(bits(r.hi) & kAbsMask) >= 0x1p-20) return {static_cast<int>(k) & 3, r};
  }
  const u64 b = bits(ax);
  const u64 m = (b & 0x000fffffffffffffull) | 0x0010000000000000ull;
  const int e = static_cast<int>(b >> 52) - 1075;
  u64 frac[4];
  int quadrant = reduce_words(m, e, 4, frac);
  bool negative = false;
  if (frac[3] >> 63) {  // fraction >= 1/2: round to the next quadrant
    quadrant = (quadrant + 1) & 3;
    negate_words(frac, 4);
    negative = true;
  }
  // |fraction| >= 2^-63 for every double (the closest approach to a multiple
  // of pi/2); the window carries about 200 correct bits.
  const int z = leading_zeros(frac, 4);
  const u64 top = word_at(frac, 4, z);
  const u64 next = word_at(frac, 4, z + 64);
  // fraction = (top 2^64 + next) 2^(-128 - z), split exactly at bit 53.
  const double fh = static_cast<double>(top >> 11) * pow2(-53 - z);
  const double fl = static_cast<double>(((top & 0x7ff) << 53) | (next >> 11)) * pow2(-117 - z);
  const DD p = two_prod(fh, kPiOver2Hi);
  const double lo = p.lo + (fh * kPiOver2Lo + fl * kPiOver2Hi);
  DD r = fast_two_sum(p.hi, lo);
  if (negative) r = {-r.hi, -r.lo};
  return {quadrant, r};
}

// sin(r) or cos(r) for 0 <= r.hi <= pi/4 (1 + 2^-50) as a double-double with
// relative error below 2^-67.9.
inline DD sin_cos_reduced(DD r, bool want_cos) {
  // j/256 nearest to r.hi, from the exact floor of 512 r.hi: then
  // r.hi >= (j - 1/2)/256 and r.hi - j/256 is exact (Sterbenz).
  const int j = (static_cast<int>(r.hi * 512.0) + 1) >> 1;
  const SinCosEntry& a = kSinCos256[j];
  const DD z = two_sum(r.hi - static_cast<double>(j) * 0x1p-8, r.lo);  // |z| <= 2^-9
  const double zz = z.hi * z.hi;
  // sin z = z + z p, cos z = 1 + q.
  const double p = zz * (-0x1.5555555555555p-3 + zz * (0x1.1111111111111p-7 + zz * -0x1.a01a01a01a01ap-13));
  const double q = zz * (-0.5 + zz * (0x1.5555555555555p-5 + zz * -0x1.6c16c16c16c17p-10));
  const double zp = z.hi * p;
  if (!want_cos) {
    // sin(a + z) = sin a + cos a z + (sin a q + cos a z p)
    const DD m = two_prod(a.cos_hi, z.hi);
    const double rest = (a.cos_hi * z.lo + a.cos_lo * z.hi) + (a.sin_lo + m.lo) + (a.sin_hi * q + a.cos_hi * zp);
    const DD s = two_sum(a.sin_hi, m.hi);
    return fast_two_sum(s.hi, s.lo + rest);
  }
  // cos(a + z) = cos a - sin a z + (cos a q - sin a z p)
  const DD m = two_prod(a.sin_hi, z.hi);
  const double rest = (a.cos_lo - m.lo) - (a.sin_hi * z.lo + a.sin_lo * z.hi) + (a.cos_hi * q - a.sin_hi * zp);
  const DD s = two_sum(a.cos_hi, -m.hi);
  return fast_two_sum(s.hi, s.lo + rest);
}

// sin(q pi/2 + r) is sin r, cos r, -sin r, -cos r for q = 0 .. 3;
// cos(q pi/2 + r) is cos r, -sin r, -cos r, sin r.
inline bool result_negated(int quadrant, bool want_cos) {
  return (((want_cos ? quadrant + 1 : quadrant) & 3) >= 2);
}

// ---- the multiple-precision path

inline constexpr int kMaxLimbs = 16;

// Fixed point with l limbs, least significant first: value = N 2^(-64 (l-1)),
// the top limb holding the integer part. Arithmetic wraps modulo 2^(64 l).
struct Fixed {
  u64 w[kMaxLimbs];
};

inline Fixed fixed_zero() {
  Fixed a;
  for (u64& v : a.w) v = 0;
  return a;
}

// Truncated product.
inline Fixed fixed_mul(const Fixed& a, const Fixed& b, int l) {
  u64 full[2 * kMaxLimbs] = {};
  for (int i = 0; i < l; ++i) {
    u64 carry = 0;
    for (int j = 0; j < l; ++j) {
      const u128 t = static_cast<u128>(a.w[i]) * b.w[j] + full[i + j] + carry;
      full[i + j] = static_cast<u64>(t);
      carry = static_cast<u64>(t >> 64);
    }
    full[i + l] = carry;
  }
  Fixed r = fixed_zero();
  for (int j = 0; j < l; ++j) r.w[j] = full[j + l - 1];
  return r;
}

// Truncated quotient by a small integer.
inline Fixed fixed_div(const Fixed& a, u64 d, int l) {
  Fixed r = fixed_zero();
  u64 rem = 0;
  for (int j = l - 1; j >= 0; --j) {
    const u128 t = (static_cast<u128>(rem) << 64) | a.w[j];
    r.w[j] = static_cast<u64>(t / d);
    rem = static_cast<u64>(t % d);
  }
  return r;
}

inline void fixed_add(Fixed& a, const Fixed& b, int l) {
  u64 carry = 0;
  for (int j = 0; j < l; ++j) {
    const u128 t = static_cast<u128>(a.w[j]) + b.w[j] + carry;
    a.w[j] = static_cast<u64>(t);
    carry = static_cast<u64>(t >> 64);
  }
}

inline void fixed_sub(Fixed& a, const Fixed& b, int l) {
  u64 borrow = 0;
  for (int j = 0; j < l; ++j) {
    const u64 v = a.w[j] - b.w[j] - borrow;
    borrow = (a.w[j] < b.w[j] || (a.w[j] == b.w[j] && borrow != 0)) ? 1 : 0;
    a.w[j] = v;
  }
}

inline void fixed_add_small(Fixed& a, u64 v, int l) {
  Fixed b = fixed_zero();
  b.w[0] = v;
  fixed_add(a, b, l);
}

inline void fixed_sub_small(Fixed& a, u64 v, int l) {
  Fixed b = fixed_zero();
  b.w[0] = v;
  fixed_sub(a, b, l);
}

// Truncated a 2^-n.
inline Fixed fixed_shift_right(const Fixed& a, int n, int l) {
  Fixed r = fixed_zero();
  const int words = n / 64;
  const int sh = n % 64;
  for (int j = 0; j + words < l; ++j) {
    u64 v = a.w[j + words] >> sh;
    if (sh != 0 && j + words + 1 < l) v |= a.w[j + words + 1] << (64 - sh);
    r.w[j] = v;
  }
  return r;
}

// The double nearest to a 2^(-64 (l-1) - s), a > 0, the result normal.
inline double fixed_round(const Fixed& a, int l, int s) {
  const int lz = leading_zeros(a.w, l);
  const int length = 64 * l - lz;
  const u64 top = word_at(a.w, l, lz);  // leading bit at the top
  bool sticky = (top & 0x3ff) != 0;
  for (int b = lz + 64; b < 64 * l && !sticky; b += 64) sticky = word_at(a.w, l, b) != 0;
  u64 m = top >> 11;
  const bool half = ((top >> 10) & 1) != 0;
  if (half && (sticky || (m & 1) != 0)) ++m;
  int k = length - 53 - 64 * (l - 1) - s;
  double v = static_cast<double>(m);
  while (k < -1000) {
    v *= 0x1p-1000;
    k += 1000;
  }
  return v * pow2(k);
}

// sin or cos of |x| = ax, correctly rounded: Ziv's strategy, with
// 64 (first_limbs - 1) fraction bits first (192 in use; the tests start
// higher too), doubled until the rounding is decided.
inline double sin_cos_slow(double ax, bool want_cos, int first_limbs = 4) {
  const u64 b = bits(ax);
  const u64 m = (b & 0x000fffffffffffffull) | 0x0010000000000000ull;
  const int e = static_cast<int>(b >> 52) - 1075;
  double last = 0.0;
  for (int l = first_limbs; l <= kMaxLimbs; l *= 2) {
    const int fraction_bits = 64 * (l - 1);
    Fixed rho = fixed_zero();  // r = rho 2^-s, rho in [1/4, 1)
    int s = 0;
    int quadrant = 0;
    bool negative = false;
    u64 extra_error = 0;  // of rho, in units of its last bit
    if (ax <= 0x1.921fb54442d18p-1) {
      // r = ax exactly: rho = m 2^-53.
      rho.w[l - 2] = m << 11;
      s = 1022 - static_cast<int>(b >> 52);
    } else {
      const int nw = l + 2;
      u64 frac[kMaxWindowWords];
      quadrant = reduce_words(m, e, nw, frac);
      if (frac[nw - 1] >> 63) {
        quadrant = (quadrant + 1) & 3;
        negate_words(frac, nw);
        negative = true;
      }
      const int z = leading_zeros(frac, nw);
      // The digits of 2/pi after the window move the fraction by less than
      // 2^(55 - 64 nw), i.e. 2^(z - 137) units of phi below.
      if (z > 64 * nw - fraction_bits - 80) continue;
      Fixed phi = fixed_zero();  // |fraction| 2^z in [1/2, 1)
      for (int j = 0; j < l - 1; ++j) phi.w[l - 2 - j] = word_at(frac, nw, z + 64 * j);
      Fixed pi4 = fixed_zero();
      for (int j = 0; j < l - 1; ++j) pi4.w[l - 2 - j] = kPiOver4[j];
      rho = fixed_mul(phi, pi4, l);  // r = phi 2^-z pi/2 = rho 2^(1-z)
      s = z - 1;
      extra_error = 8;
    }
    // u = r^2 in units of rho's scale: rho^2 2^-2s.
    const Fixed u = fixed_shift_right(fixed_mul(rho, rho, l), 2 * s, l);
    const bool cos_of_r = want_cos != ((quadrant & 1) != 0);
    Fixed sum = fixed_zero();
    Fixed term = fixed_zero();
    u64 n = 0;
    if (cos_of_r) {
      term.w[l - 1] = 1;
    } else {
      term = rho;
      n = 1;
    }
    int terms = 0;
    for (bool minus = false;; minus = !minus) {
      if (leading_zeros(term.w, l) == 64 * l) break;
      if (minus)
        fixed_sub(sum, term, l);
      else
        fixed_add(sum, term, l);
      ++terms;
      term = fixed_div(fixed_mul(term, u, l), (n + 1) * (n + 2), l);
      n += 2;
    }
    // Each term truncates twice (and carries the earlier errors shrunk by
    // u / (n+1)(n+2) < 1/10); rho and u are off by a few units each.
    const u64 error = 3 * static_cast<u64>(terms) + 16 + extra_error;
    const int scale = cos_of_r ? 0 : s;
    Fixed low = sum;
    Fixed high = sum;
    fixed_sub_small(low, error, l);
    fixed_add_small(high, error, l);
    const double rounded_low = fixed_round(low, l, scale);
    const double rounded_high = fixed_round(high, l, scale);
    last = fixed_round(sum, l, scale);
    const bool negate = (negative && !cos_of_r) != result_negated(quadrant, want_cos);
    if (negate) last = -last;
    if (rounded_low == rounded_high) return last;
  }
  // Not reached: the results of sin and cos of a nonzero double are never
  // that close to a midpoint.
  return last;
}

// Quadrant and sign: sin(q pi/2 + r), cos(q pi/2 + r) from sin r, cos r.
inline double sin_cos(double x, bool want_cos) {
  const double ax = from_bits(bits(x) & kAbsMask);
  const Reduced red = reduce(ax);
  const bool cos_of_r = want_cos != ((red.quadrant & 1) != 0);
  const bool negative_r = red.r.hi < 0.0;
  const DD r = negative_r ? DD{-red.r.hi, -red.r.lo} : red.r;
  const DD v = sin_cos_reduced(r, cos_of_r);
  // The evaluation's error stays below 2^-67.9 |v| (the rounding of the
  // small terms, largest for j = 1, z = -2^-9); the margin is twice that.
  const double margin = v.hi * 0x1p-66;
  const double below = v.hi + (v.lo - margin);
  const double above = v.hi + (v.lo + margin);
  double result;
  if (below == above) {
    result = below;
    const bool negate = (negative_r && !cos_of_r) != result_negated(red.quadrant, want_cos);
    if (negate) result = -result;
  } else {
    result = sin_cos_slow(ax, want_cos);
  }
  return result;
}

}  // namespace crmath_detail

// sin x correctly rounded; sin(±0) = ±0, sin(±inf) = NaN, NaN gives a quiet NaN.
inline double sin(double x) {
  using namespace crmath_detail;
  const u64 b = bits(x) & kAbsMask;
  if (b >= kInfBits) return b == kInfBits ? from_bits(kInfBits | kQuietBit) : quiet(x);
  // |x| < 2^-26: x - x^3/6 lies within half an ulp below x.
  if (b < 0x3e50000000000000ull) return x;
  const double r = sin_cos(x, false);
  return (bits(x) >> 63) ? -r : r;
}

// cos x correctly rounded; cos(±inf) = NaN, NaN gives a quiet NaN.
inline double cos(double x) {
  using namespace crmath_detail;
  const u64 b = bits(x) & kAbsMask;
  if (b >= kInfBits) return b == kInfBits ? from_bits(kInfBits | kQuietBit) : quiet(x);
  // |x| < 2^-27: 1 - x^2/2 lies within half an ulp below 1.
  if (b < 0x3e40000000000000ull) return 1.0;
  return sin_cos(x, true);
}

}  // namespace plumb::arith
