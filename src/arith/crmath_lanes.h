// The correctly rounded hypot of crmath.h, W arguments side by side in the
// lanes of a vector register: the same bits as arith::hypot in every lane.
//
// Each lane takes the plain floating-point hypot as its candidate, as the
// scalar function does, and a rounding test decides it in the lanes: the
// residual rho = x^2 + y^2 - h^2 of the candidate h, from exact squares
// (Veltkamp's split and Dekker's product, no fused multiply-add), against the
// midpoints h +- u/2 next to it (u the unit in the last place of h), where
// (h +- u/2)^2 - h^2 = +-h u + u^2/4. A lane whose residual lies clearly
// beyond a midpoint takes the neighbour; a lane whose residual lies within a
// margin of a midpoint, whose arguments are outside the common range, or
// whose candidate is a power of two (where the lower neighbour is nearer)
// goes to the scalar function, that lane alone.
//
// Error bound of the test, in the common range of arith::hypot (|x| in
// [2^-450, 2^511), |y| >= 2^-62 |x|): the squares x^2 = p1 + e1 and
// h^2 = q1 + q2 are exact, y^2 = p2 + e2 is exact but for an absolute error
// below 2^-1070 where y^2 underflows; s + sl = p1 + p2 exactly (s the rounded
// sum whose root is h); s - q1 is exact (they are within a few units of each
// other), and the five terms of rho, each below 3 units of s, are added with
// four roundings of at most 2^-53 of a partial sum below 8 units of s: an
// error below 2^-48 units of s, that is below 2^-47 h u. The margin is
// 2^-40 h u, which also covers the u^2/4 of the midpoints (2^-54 h u).
//
// Lanes<W> is a vector of the compilers' vector extensions; W is 2, 4 or 8,
// as the instruction set of the unit compiling it gives (SSE2 or AArch64's
// Advanced SIMD, AVX, AVX-512). Tag keeps the instances of the units of
// different instruction sets apart.
#pragma once

#include <cstdint>

#include "arith/crmath.h"

#if defined(__AVX__) || defined(__SSE2__)
#include <immintrin.h>
#elif defined(__aarch64__)
#include <arm_neon.h>
#endif

namespace plumb::arith {

// W doubles and W 64-bit integers side by side.
template <int W>
struct LaneTypes {
  typedef double Real __attribute__((vector_size(8 * W)));
  typedef std::int64_t Bits __attribute__((vector_size(8 * W)));
  typedef std::uint64_t Unsigned __attribute__((vector_size(8 * W)));
};
template <int W>
using Lanes = typename LaneTypes<W>::Real;
template <int W>
using LaneBits = typename LaneTypes<W>::Bits;

// The lanes of the widest vector registers of the instruction set this unit
// is compiled for; 1 where there are none.
#if defined(__AVX512F__)
inline constexpr int kWidestLanes = 8;
#elif defined(__AVX__)
inline constexpr int kWidestLanes = 4;
#elif defined(__SSE2__) || defined(__aarch64__)
inline constexpr int kWidestLanes = 2;
#else
inline constexpr int kWidestLanes = 1;
#endif

// W lanes, for the units of one instruction set (Tag).
template <int W, class Tag>
struct HypotLanes {
  static_assert(W == 2 || W == 4 || W == 8);
  using Real = Lanes<W>;
  using Bits = LaneBits<W>;

  // arith::hypot(x[i], y[i]) in every lane i, bit for bit.
  [[gnu::always_inline]] static Real hypot(Real x, Real y) noexcept {
    using crmath_detail::kAbsMask;
    using crmath_detail::kSignificand;
    const Bits abs = all_bits(static_cast<std::int64_t>(kAbsMask));
    const Bits b1 = as_bits(x) & abs;
    const Bits b2 = as_bits(y) & abs;
    const Bits larger = b1 > b2;  // the magnitudes compare as integers
    const Bits bx = select(larger, b1, b2);
    const Bits by = select(larger, b2, b1);
    const Bits ex = exponent(bx);
    const Bits ey = exponent(by);
    // The lanes outside the common range of the scalar function (its first
    // test), and those where y is below 2^-61 x (zero included), whose
    // result is |x| (its second). Their operands are replaced, so that no
    // lane computes on an infinity, a NaN, an overflow or an underflow it
    // does not need.
    const Bits outside = (ex < 573) | (ex > 1533);
    const Bits small = (ex - ey >= 62) & ~outside;
    const Real X = as_real(select(outside, all_bits(0x3ff0000000000000), bx));
    const Real Y = as_real(select(outside | small, all_bits(0), by));
    // The candidate, as the scalar function computes it.
    const Real p1 = X * X;
    const Real p2 = Y * Y;
    const Real s = p1 + p2;
    const Real h = sqrt(s);
    const Bits hb = as_bits(h);
    // The residual: s + sl = p1 + p2 exactly (p1 >= p2), then the exact
    // squares.
    const Real sl = p2 - (s - p1);
    const Real q1 = h * h;
    const Real rho = ((((s - q1) + sl) + square_error(X, p1)) + square_error(Y, p2)) - square_error(h, q1);
    // h u, u the unit in the last place of h (h >= 2^-450: u is normal).
    const Real u = as_real((hb & all_bits(0x7ff0000000000000)) - all_bits(static_cast<std::int64_t>(52) << 52));
    const Real hu = h * u;
    const Real margin = hu * all(0x1p-40);
    const Real up = rho - hu;    // above the upper midpoint where positive
    const Real down = rho + hu;  // below the lower midpoint where negative
    const Bits near = (as_real(as_bits(up) & abs) <= margin) | (as_real(as_bits(down) & abs) <= margin);
    const Bits power_of_two = (hb & all_bits(static_cast<std::int64_t>(kSignificand))) == 0;
    // hb + 1 beyond the upper midpoint, hb - 1 beyond the lower one (a
    // comparison's lanes are -1 where it holds).
    const Bits rounded = (hb - (up > margin)) + (down < -margin);
    const Real r = as_real(select(small, bx, rounded));
    const Bits fallback = outside | ((power_of_two | near) & ~small);
    if (__builtin_expect(any(fallback), 0)) return scalar_where(fallback, x, y, r);
    return r;
  }

 private:
  // The scalar function in the lanes of the mask: out of line, so that the
  // lanes stay in registers on the way that does not need it.
  [[gnu::noinline, gnu::cold]] static Real scalar_where(Bits mask, Real x, Real y, Real r) noexcept {
    for (int i = 0; i < W; ++i) {
      if (mask[i] != 0) r[i] = arith::hypot(x[i], y[i]);
    }
    return r;
  }

  // The biased exponent of a magnitude's bits, by a logical shift (AVX2 has
  // no arithmetic one of 64 bits).
  [[gnu::always_inline]] static Bits exponent(Bits b) noexcept {
    return reinterpret_cast<Bits>(reinterpret_cast<typename LaneTypes<W>::Unsigned>(b) >> 52);
  }
  [[gnu::always_inline]] static Real as_real(Bits b) noexcept { return reinterpret_cast<Real>(b); }
  [[gnu::always_inline]] static Bits as_bits(Real x) noexcept { return reinterpret_cast<Bits>(x); }
  [[gnu::always_inline]] static Real all(double x) noexcept {
    Real v;
    for (int i = 0; i < W; ++i) v[i] = x;
    return v;
  }
  [[gnu::always_inline]] static Bits all_bits(std::int64_t x) noexcept {
    Bits v;
    for (int i = 0; i < W; ++i) v[i] = x;
    return v;
  }
  // mask ? a : b, each lane of the mask all ones or all zeros.
  [[gnu::always_inline]] static Bits select(Bits mask, Bits a, Bits b) noexcept { return (a & mask) | (b & ~mask); }

  // The IEEE square root of every lane (correctly rounded).
  [[gnu::always_inline]] static Real sqrt(Real x) noexcept {
#if defined(__AVX512F__)
    if constexpr (W == 8) {
      const __m512d v = reinterpret_cast<__m512d>(x);
      return reinterpret_cast<Real>(_mm512_mask_sqrt_pd(v, 0xff, v));  // no undefined lanes to start from
    }
#endif
#if defined(__AVX__)
    if constexpr (W == 4) return reinterpret_cast<Real>(_mm256_sqrt_pd(reinterpret_cast<__m256d>(x)));
#endif
#if defined(__SSE2__)
    if constexpr (W == 2) return reinterpret_cast<Real>(_mm_sqrt_pd(reinterpret_cast<__m128d>(x)));
#elif defined(__aarch64__)
    if constexpr (W == 2) return reinterpret_cast<Real>(vsqrtq_f64(reinterpret_cast<float64x2_t>(x)));
#endif
    Real r;
    for (int i = 0; i < W; ++i) r[i] = square_root(x[i]);
    return r;
  }

  // Whether any lane of the mask is set.
  [[gnu::always_inline]] static bool any(Bits mask) noexcept {
#if defined(__AVX512F__)
    if constexpr (W == 8) {
      const __m512i m = reinterpret_cast<__m512i>(mask);
      return _mm512_test_epi64_mask(m, m) != 0;
    }
#endif
#if defined(__AVX__)
    if constexpr (W == 4) return _mm256_movemask_pd(reinterpret_cast<__m256d>(mask)) != 0;
#endif
#if defined(__SSE2__)
    if constexpr (W == 2) return _mm_movemask_pd(reinterpret_cast<__m128d>(mask)) != 0;
#endif
    std::int64_t folded = 0;
    for (int i = 0; i < W; ++i) folded |= mask[i];
    return folded != 0;
  }

  // The error of a * a = p: a * a - p exactly (Veltkamp's split of a into
  // halves of 26 bits, Dekker's product for a square), as long as nothing
  // overflows and the error is no subnormal.
  [[gnu::always_inline]] static Real square_error(Real a, Real p) noexcept {
    const Real c = all(134217729.0) * a;
    const Real hi = c - (c - a);
    const Real lo = a - hi;
    return ((hi * hi - p) + (hi + hi) * lo) + lo * lo;
  }
};

}  // namespace plumb::arith
