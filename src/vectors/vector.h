// The vector body: the 32 operations of every vector interface, one body per
// operation for two to six components in single and double precision.
//
// M is the instance: M::E the element type, M::n the number of components,
// M::descriptor() the module descriptor (which holds the constants). The
// instances differ only in the named choices below; each sits where it is
// used, and every line without one serves all ten instances.
//
// Rounding points are written out: widen() reads a single element into a
// double computation (exact), store<E>() rounds a double result once to the
// element type. Every sum runs from component 0 upward, each step rounded on
// its own, and no multiply is fused with an add.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "frame/fault.h"
#include "arith/crmath.h"
#include "arith/numeric.h"
#include "plumb/abi.h"
#include "plumb/platform.h"
#include "plumb/tables.h"
#include "plumb/types.h"
#include "vectors/components.h"

namespace plumb::vectors {

// Five and six components take the generic arithmetic: sums from +0.0, a
// running maximum, multiplication by reciprocals, and Sin and Project from
// the N-dimensional service. Two to four components have arithmetic of their
// own shape.
constexpr bool generic_shape(int n) { return n >= 5; }

// The constants of a vector module, kept in its descriptor and never written:
// the zero vector of Zero and, in the shapes 2 to 4, the separate zero vector
// that Project returns when the dot product is zero.
template <class E, int n, bool kWithProjectZero = !generic_shape(n)>
struct VectorConstants {
  Vec<E, n> zero{};
  Vec<E, n> project_zero{};
};
template <class E, int n>
struct VectorConstants<E, n, false> {
  Vec<E, n> zero{};
};

template <class M>
struct VectorBody {
  using E = typename M::E;
  static constexpr int n = M::n;
  static_assert(n >= 2 && n <= 6);
  using T = Vec<E, n>;
  using Wide = std::array<double, n>;
  using F = Fmt<E>;

  // ---- The member differences ---------------------------------------------

  static constexpr bool kSingle = std::is_same_v<E, float>;
  static constexpr bool kGeneric = generic_shape(n);

  // How Norm, Dist and Dir take the Euclidean length. The single instances
  // widen to double, where no finite single vector overflows, and take a plain
  // square root, as do all generic instances; LR2 and LR3 guard against
  // overflow with hypot, LR4 by dividing by its largest magnitude first.
  enum class Euclid { kSqrtOfSum, kHypot, kRescaled };
  static constexpr Euclid kEuclid = (kSingle || kGeneric) ? Euclid::kSqrtOfSum
                                    : n == 4              ? Euclid::kRescaled
                                                          : Euclid::kHypot;

  // The operations handed whole to the N-dimensional service.
  static constexpr bool kCosByService = n == 4;
  static constexpr bool kSinByService = n >= 4;
  static constexpr bool kProjectByService = kGeneric;

  // Entry numbers of the operations that take an index: the site of a range fault.
  static constexpr int kAxisEntry = PLUMB_ENTRY_NUMBER(VectorTable<E>, Axis);
  static constexpr int kGetEntry = PLUMB_ENTRY_NUMBER(VectorTable<E>, Get);
  static constexpr int kSetEntry = PLUMB_ENTRY_NUMBER(VectorTable<E>, Set);

  static constexpr std::size_t kCount = n;  // the count of a vector view

  static const NTable<E>& service() noexcept { return by_precision<E>(MI_RN, MI_LRN); }
  static const auto& constants() noexcept { return M::own().constants; }

  // ---- Sums and maxima ----------------------------------------------------

  // term(0) + term(1) + ... + term(n-1), left to right. The shapes 2 to 4
  // start from the first term; the generic body starts from +0.0, so that
  // there a sum of -0 terms is +0.
  static constexpr SumFrom kSumFrom = kGeneric ? SumFrom::kPositiveZero : SumFrom::kFirstTerm;
  template <class Term>
  static double sum(Term term) noexcept {
    return plumb::sum<kSumFrom, n>(term);
  }
  // SS(v): the sum of the squares.
  static double ss(const Wide& v) noexcept {
    return sum([&](int i) { return v[i] * v[i]; });
  }
  static double dot(const Wide& v, const Wide& w) noexcept {
    return sum([&](int i) { return v[i] * w[i]; });
  }

  template <class X>
  static std::array<X, n> magnitudes(const std::array<X, n>& x) noexcept {
    std::array<X, n> m;
    for (int i = 0; i < n; ++i) m[i] = std::fabs(x[i]);
    return m;
  }
  // t_i = a_i - b_i, in double.
  static Wide differences(const E* a, const E* b) noexcept { return difference_of(widened<n>(a), widened<n>(b)); }
  // The same of widened components: doubles, or doubles side by side in
  // vector lanes (the batches).
  template <class X>
  static std::array<X, n> difference_of(const std::array<X, n>& a, const std::array<X, n>& b) noexcept {
    std::array<X, n> t;
    for (int i = 0; i < n; ++i) t[i] = a[i] - b[i];
    return t;
  }

  // The fixed MAX trees of the shapes 2 to 4: LInfNorm, LInfDir and the
  // rescaled norm use norm_tree, LInfDist uses dist_tree. They differ for
  // three components only, where LInfDist compares d_1 with d_2 first.
  template <class X>
  static X norm_tree(const std::array<X, n>& x) noexcept {
    static_assert(!kGeneric);
    if constexpr (n == 2) {
      return max_of(x[0], x[1]);
    } else if constexpr (n == 3) {
      return max_of(max_of(x[0], x[1]), x[2]);
    } else {
      return max_of(max_of(x[0], x[1]), max_of(x[2], x[3]));
    }
  }
  template <class X>
  static X dist_tree(const std::array<X, n>& d) noexcept {
    if constexpr (n == 3) {
      return max_of(d[0], max_of(d[1], d[2]));
    } else {
      return norm_tree(d);
    }
  }
  // The generic maximum: r = MAX(x_i, r) for each i in turn, from r = 0.0, so
  // a NaN taken in is dropped again at the next component.
  static double running_max(const Wide& x) noexcept {
    double r = 0.0;
    for (int i = 0; i < n; ++i) r = max_of(x[i], r);
    return r;
  }

  // ---- The Euclidean length -----------------------------------------------

  // LR4 divides by m, its largest magnitude but at least 1.0, before it squares.
  static double rescale_m(const Wide& v) noexcept { return max_of(norm_tree(magnitudes(v)), 1.0); }
  // n_i = v_i / m
  static Wide rescaled(const Wide& v, double m) noexcept {
    Wide nv;
    for (int i = 0; i < n; ++i) nv[i] = v[i] / m;
    return nv;
  }
  // LR2 and LR3: the hypot of the first two components, then of that and the
  // third. X is a double, or doubles side by side in vector lanes with a
  // hypot of the same bits in each (the batches).
  template <class X, class Hypot>
  static X hypot_length(const std::array<X, n>& v, Hypot hypot) noexcept {
    static_assert(kEuclid == Euclid::kHypot);
    if constexpr (n == 2) {
      return hypot(v[0], v[1]);
    } else {
      return hypot(hypot(v[0], v[1]), v[2]);
    }
  }
  // Dir of the shapes 2 and 3: v_i / N, in double, for the length N.
  template <class X>
  static std::array<X, n> divided(const std::array<X, n>& v, X N) noexcept {
    std::array<X, n> d;
    for (int i = 0; i < n; ++i) d[i] = v[i] / N;
    return d;
  }
  static double euclid(const Wide& v) noexcept {
    if constexpr (kEuclid == Euclid::kSqrtOfSum) {
      return square_root(ss(v));
    } else if constexpr (kEuclid == Euclid::kHypot) {
      return hypot_length(v, [](double x, double y) { return arith::hypot(x, y); });
    } else {
      const double m = rescale_m(v);
      return square_root(ss(rescaled(v, m))) * m;
    }
  }

  // ---- Construction and access --------------------------------------------

  static void Zero(E* r) noexcept { copy_out(constants().zero, r); }

  static void All(double x, E* r) noexcept {
    T v;
    v.fill(store<E>(x));  // rounded once; every component holds the same value
    copy_out(v, r);
  }

  static void Axis(uint8_t i, E* r) noexcept {
    if (!frame::index_in_range<M, n>(i, kAxisEntry, "Axis")) return;
    T v{};
    v[i] = E{1};
    copy_out(v, r);
  }

  static double Get(const E* a, uint8_t i) noexcept {
    if (!frame::index_in_range<M, n>(i, kGetEntry, "Get")) return kFaultNaN;
    return widen(a[i]);
  }

  static void Set(E* a, uint8_t i, double x) noexcept {
    if (!frame::index_in_range<M, n>(i, kSetEntry, "Set")) return;
    a[i] = store<E>(x);
  }

  // ---- Arithmetic ---------------------------------------------------------

  // Add and Sub work in the element precision: single additions in the
  // single instances. These element-wise operations write each element
  // straight into the result (write_each), which may be an argument.
  static void Add(const E* a, const E* b, E* r) noexcept {
    write_each<n>(r, [&](int i) { return a[i] + b[i]; });
  }

  static void Sub(const E* a, const E* b, E* r) noexcept {
    write_each<n>(r, [&](int i) { return a[i] - b[i]; });
  }

  // A sign flip: exact, +0 becomes -0.
  static void Neg(const E* a, E* r) noexcept {
    write_each<n>(r, [&](int i) { return -a[i]; });
  }

  static void Scale(double s, const E* a, E* r) noexcept {
    write_each<n>(r, [&](int i) { return store<E>(widen(a[i]) * s); });
  }

  static void Weigh(const double* w, const E* a, E* r) noexcept {
    write_each<n>(r, [&](int i) { return store<E>(widen(a[i]) * w[i]); });
  }

  // Both products and their sum in double, one rounding.
  static void Mix(double s, const E* a, double t, const E* b, E* r) noexcept {
    write_each<n>(r, [&](int i) { return store<E>(widen(a[i]) * s + widen(b[i]) * t); });
  }

  // ---- Norms, distances and directions ------------------------------------

  static double Norm(const E* a) noexcept { return euclid(widened<n>(a)); }

  static double LInfNorm(const E* a) noexcept {
    if constexpr (kGeneric) {
      return running_max(magnitudes(widened<n>(a)));
    } else {
      // magnitudes and maximum in the element precision (both exact), widened at the end
      return widen(norm_tree(magnitudes(copied<n>(a))));
    }
  }

  static double NormSqr(const E* a) noexcept { return ss(widened<n>(a)); }

  static double Dist(const E* a, const E* b) noexcept { return euclid(differences(a, b)); }

  static double DistSqr(const E* a, const E* b) noexcept { return ss(differences(a, b)); }

  static double LInfDist(const E* a, const E* b) noexcept {
    if constexpr (kGeneric) {
      // differences in double, in the single instances too
      return running_max(magnitudes(differences(a, b)));
    } else {
      // differences in the element precision: single subtractions in R2 .. R4
      T d;
      for (int i = 0; i < n; ++i) d[i] = std::fabs(a[i] - b[i]);
      return widen(dist_tree(d));
    }
  }

  // No test of the length: a zero vector gives NaN components.
  static void Dir(const E* a, E* r) noexcept {
    const Wide v = widened<n>(a);
    T d;
    if constexpr (kGeneric) {
      // multiplies by the reciprocal of the length
      const double s = 1.0 / square_root(NormSqr(a));
      for (int i = 0; i < n; ++i) d[i] = store<E>(s * v[i]);
    } else if constexpr (kEuclid == Euclid::kRescaled) {
      // divides the rescaled components by their length; m is not multiplied back
      const Wide nv = rescaled(v, rescale_m(v));
      const double N = square_root(ss(nv));
      for (int i = 0; i < n; ++i) d[i] = store<E>(nv[i] / N);
    } else {
      const Wide q = divided(v, euclid(v));
      for (int i = 0; i < n; ++i) d[i] = store<E>(q[i]);
    }
    copy_out(d, r);
  }

  // No test of the maximum: a zero vector gives NaN components.
  static void LInfDir(const E* a, E* r) noexcept {
    T d;
    if constexpr (kGeneric) {
      // multiplies by the reciprocal of LInfNorm, in double
      const double s = 1.0 / LInfNorm(a);
      for (int i = 0; i < n; ++i) d[i] = store<E>(s * widen(a[i]));
    } else {
      // divides by the maximum in the element precision: single divisions in R2 .. R4
      const T x = copied<n>(a);
      const E m = norm_tree(magnitudes(x));
      for (int i = 0; i < n; ++i) d[i] = x[i] / m;
    }
    copy_out(d, r);
  }

  // ---- Dot product, angles and projection ---------------------------------

  static double Dot(const E* a, const E* b) noexcept { return dot(widened<n>(a), widened<n>(b)); }

  // Not clamped to [-1, 1]; no test for a zero vector.
  static double Cos(const E* a, const E* b) noexcept {
    if constexpr (kCosByService) {
      return service().Cos(a, kCount, b, kCount);
    } else {
      const Wide v = widened<n>(a);
      const Wide w = widened<n>(b);
      const double aa = ss(v);
      const double bb = ss(w);
      const double ab = dot(v, w);
      return ab / (square_root(aa) * square_root(bb));
    }
  }

  // The magnitude of the sine: never negative.
  static double Sin(const E* a, const E* b) noexcept {
    if constexpr (kSinByService) {
      return service().Sin(a, kCount, b, kCount);
    } else if constexpr (n == 2) {
      const Wide v = widened<n>(a);
      const Wide w = widened<n>(b);
      const double d = v[0] * w[1] - v[1] * w[0];
      const double aa = ss(v);
      const double bb = ss(w);
      return square_root((d / aa) * (d / bb));
    } else {
      const Wide v = widened<n>(a);
      const Wide w = widened<n>(b);
      // c = a x b
      const Wide c = {v[1] * w[2] - v[2] * w[1], v[2] * w[0] - v[0] * w[2], v[0] * w[1] - v[1] * w[0]};
      const double aa = ss(v);
      const double bb = ss(w);
      const double cc = ss(c);
      return square_root((cc / aa) / bb);
    }
  }

  static void Project(const E* a, const E* u, E* r) noexcept {
    if constexpr (kProjectByService) {
      // the service works on scratch copies and leaves the projection in y
      T x = copied<n>(a);
      T y = copied<n>(u);
      service().Project(x.data(), kCount, y.data(), kCount);
      copy_out(y, r);
    } else {
      const Wide v = widened<n>(a);
      const Wide w = widened<n>(u);
      const double sau = dot(v, w);
      // u zero, a zero or a orthogonal to u: no division
      if (sau == 0.0) {
        copy_out(constants().project_zero, r);
        return;
      }
      const double suu = ss(w);
      const double q = sau / suu;
      T p;
      for (int i = 0; i < n; ++i) p[i] = store<E>(q * w[i]);
      copy_out(p, r);
    }
  }

  static void Orthize(const E* a, const E* u, E* r) noexcept {
    const Wide v = widened<n>(a);
    const Wide w = widened<n>(u);
    const double suu = ss(w);
    if (suu == 0.0) {
      copy_out(copied<n>(a), r);  // a unchanged, bit for bit
      return;
    }
    const double sau = dot(v, w);
    if (sau == 0.0) {
      copy_out(copied<n>(a), r);
      return;
    }
    const double q = sau / suu;
    T o;
    for (int i = 0; i < n; ++i) o[i] = store<E>(v[i] - q * w[i]);
    copy_out(o, r);
  }

  // ---- Precision conversion -----------------------------------------------

  // A copy within one precision (the stored bits: signed zeros and NaN
  // payloads survive), an exact widening or one rounding otherwise.
  static void ToReal(const E* a, float* r) noexcept { convert_all<n>(a, r); }
  static void ToLongReal(const E* a, double* r) noexcept { convert_all<n>(a, r); }
  static void FromReal(const float* c, E* r) noexcept { convert_all<n>(c, r); }
  static void FromLongReal(const double* c, E* r) noexcept { convert_all<n>(c, r); }

  // ---- Random vectors -----------------------------------------------------

  // One draw per component, component 0 first, into a local vector.
  static void URandom(plumb_RandomSource* rnd, double min, double max, E* r) noexcept {
    T v;
    if constexpr (kGeneric) {
      // a unit draw of RandomReal, scaled in double
      for (int i = 0; i < n; ++i) {
        const double u = widen(unit_draw(rnd));
        v[i] = store<E>((max - min) * u + min);
      }
    } else {
      // the caller's source draws between min and max itself
      for (int i = 0; i < n; ++i) v[i] = uniform_draw(rnd, min, max);
    }
    copy_out(v, r);
  }

  static void NRandom(plumb_RandomSource* rnd, double avg, double dev, E* r) noexcept {
    T v;
    for (int i = 0; i < n; ++i) {
      const E g = normal_draw(rnd);
      v[i] = store<E>(widen(g) * dev + avg);
    }
    copy_out(v, r);
  }

  // The single source draws between min and max rounded to single. The
  // caller's source may raise, and URandom lets nothing pass: the runtime
  // reports what it raised as a runtime error.
  static E uniform_draw(plumb_RandomSource* rnd, double min, double max) noexcept {
    try {
      if constexpr (kSingle) {
        return rnd->UniformReal(store<float>(min), store<float>(max));
      } else {
        return rnd->UniformLongReal(min, max);
      }
    } catch (...) {
      // Rethrown into the runtime, whose C++ runtime may be a copy of its
      // own (a Windows DLL takes one in statically) that cannot see this
      // handler's exception.
      plumb_report_raised_from(&M::descriptor(), "URandom", "the random source", [] { throw; });
    }
  }
  static E unit_draw(plumb_RandomSource* rnd) noexcept {
    if constexpr (kSingle) {
      return MI_RandomReal.UnitReal(rnd);
    } else {
      return MI_RandomReal.UnitLongReal(rnd);
    }
  }
  static E normal_draw(plumb_RandomSource* rnd) noexcept {
    if constexpr (kSingle) {
      return MI_GaussRandom.NormalReal(rnd);
    } else {
      return MI_GaussRandom.NormalLongReal(rnd);
    }
  }

  // ---- Text ---------------------------------------------------------------

  // The writer's Wr::Failure and Thread::Alerted pass through unchanged.
  static void Print(plumb_Wr* wr, const E* a, const char* lp, const char* sep, const char* rp, F fmt) {
    service().Print(wr, a, kCount, lp, sep, rp, fmt);
  }

  static char* ToText(const E* a) noexcept { return service().ToText(a, kCount); }
};

}  // namespace plumb::vectors
