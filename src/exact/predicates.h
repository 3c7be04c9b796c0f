// Exact-sign predicates: orientation, in-circle and in-sphere tests of
// Cartesian points, and the side and orientation of homogeneous points, each
// the exact sign of a determinant of the real values of the inputs.
//
// Each predicate first evaluates its determinant in double (the filter)
// together with a bound on that evaluation's error; where the value is
// farther from zero than the bound, its sign is the exact sign. Otherwise the
// determinant is evaluated exactly on the call's integer grid
// (exact/grid.h): in expansions of doubles, or, for coordinates hundreds of
// binades apart, in wide integers. docs/exact.md gives every formula, the
// bounds and their proof.
#pragma once

#include <cmath>
#include <cstddef>
#include <limits>
#include <type_traits>

#include "arith/numeric.h"
#include "exact/grid.h"

// The filters' loops are short and of fixed length: unrolled, their values
// stay in registers.
#define PLUMB_UNROLL _Pragma("GCC unroll 16")

namespace plumb::exact {

// ---- The filters --------------------------------------------------------
//
// A filter evaluates a tree of sums and products of leaves (coordinates, or
// differences of two coordinates, each one rounded operation), and the same
// tree over the leaves |x| + floor with every difference made a sum: perm.
// With k the largest number of roundings any term of the expanded tree goes
// through, |value - exact| <= 1.25 k u perm (1 + small), u = 2^-53; the
// floor makes every product in perm at least 2^-1020, which covers products
// that underflow. The filter decides when |value| > (2k + 2) u perm,
// computed; a non-finite value or perm never decides.

inline constexpr double kUnit = 0x1p-53;
constexpr double bound_factor(int k) noexcept { return (2 * k + 2) * kUnit; }
// The floor of the leaves of a filter of degree d: floor^d >= 2^-1020.
inline constexpr double kFloor2 = 0x1p-510;
inline constexpr double kFloor3 = 0x1p-340;
inline constexpr double kFloor4 = 0x1p-255;
inline constexpr double kFloor5 = 0x1p-204;

inline double above(double x, double floor) noexcept { return std::fabs(x) + floor; }

// The sign of value when the filter decides it, else 2. An infinite value
// never decides: something overflowed.
inline int decided(double value, double perm, double factor) noexcept {
  const double size = std::fabs(value);
  if (size > factor * perm && size < std::numeric_limits<double>::infinity()) return value > 0.0 ? 1 : -1;
  return 2;
}
inline constexpr int kUndecided = 2;

// ---- The exact evaluations, over Plain or Wide (exact/grid.h) -----------------

template <class R>
struct Exact {
  using L = typename R::Leaf;
  template <int N, int degree>
  using V = typename R::template Value<N, degree>;

  // px qy - py qx
  static V<4, 2> minor(const L& px, const L& py, const L& qx, const L& qy) noexcept {
    V<4, 2> m;
    R::add(m, R::product(px, qy), 1);
    R::add(m, R::product(py, qx), -1);
    return m;
  }

  // The minors of every pair i < j of P points.
  template <int P>
  struct Minors {
    V<4, 2> m[P][P];
    Minors(const L* x, const L* y) noexcept {
      for (int i = 0; i < P; ++i)
        for (int j = i + 1; j < P; ++j) m[i][j] = minor(x[i], y[i], x[j], y[j]);
    }
    // det [[1, x_i, y_i], [1, x_j, y_j], [1, x_k, y_k]], i < j < k.
    V<12, 2> orient(int i, int j, int k) const noexcept {
      V<12, 2> o;
      R::add(o, m[i][j], 1);
      R::add(o, m[j][k], 1);
      R::add(o, m[i][k], -1);
      R::compress(o);
      return o;
    }
  };

  // det [[1, x, y, z]] of the four points idx (increasing), by the z column.
  template <int P>
  static V<96, 3> orient3(const Minors<P>& m, const L* z, const int* idx) noexcept {
    V<96, 3> o;
    for (int j = 0; j < 4; ++j) {
      int rest[3], r = 0;
      for (int t = 0; t < 4; ++t)
        if (t != j) rest[r++] = idx[t];
      R::add_scaled(o, m.orient(rest[0], rest[1], rest[2]), z[idx[j]], j % 2 == 0 ? -1 : 1);
    }
    R::compress(o);
    return o;
  }

  static int orient2(const L* x, const L* y) noexcept {
    const Minors<3> m(x, y);
    return R::sign(m.orient(0, 1, 2));
  }

  static int orient3(const L* x, const L* y, const L* z) noexcept {
    const Minors<4> m(x, y);
    static constexpr int kAll[4] = {0, 1, 2, 3};
    return R::sign(orient3(m, z, kAll));
  }

  // sum over i of (-1)^i (x_i^2 + y_i^2) orient(the other three)
  static int incircle(const L* x, const L* y) noexcept {
    const Minors<4> m(x, y);
    V<384, 4> acc;
    for (int i = 0; i < 4; ++i) {
      int rest[3], r = 0;
      for (int t = 0; t < 4; ++t)
        if (t != i) rest[r++] = t;
      V<4, 2> lift;
      R::add(lift, R::product(x[i], x[i]), 1);
      R::add(lift, R::product(y[i], y[i]), 1);
      R::add_product(acc, m.orient(rest[0], rest[1], rest[2]), lift, i % 2 == 0 ? 1 : -1);
      R::compress(acc);
    }
    return R::sign(acc);
  }

  // -(sum over i of (-1)^i (x_i^2 + y_i^2 + z_i^2) orient3(the other four))
  static int insphere(const L* x, const L* y, const L* z) noexcept {
    const Minors<5> m(x, y);
    V<5760, 5> acc;
    for (int i = 0; i < 5; ++i) {
      int rest[4], r = 0;
      for (int t = 0; t < 5; ++t)
        if (t != i) rest[r++] = t;
      V<6, 2> lift;
      R::add(lift, R::product(x[i], x[i]), 1);
      R::add(lift, R::product(y[i], y[i]), 1);
      R::add(lift, R::product(z[i], z[i]), 1);
      R::compress(lift);
      R::add_product(acc, orient3(m, z, rest), lift, i % 2 == 0 ? -1 : 1);
      R::compress(acc);
    }
    return R::sign(acc);
  }

  // sum of p_i q_i over D coordinates
  template <int D>
  static int dot(const L* p, const L* q) noexcept {
    V<2 * D, 2> s;
    for (int i = 0; i < D; ++i) R::add(s, R::product(p[i], q[i]), 1);
    return R::sign(s);
  }

  // det [r0; r1; r2] of the first three coordinates of three rows, by the
  // third column.
  static V<24, 3> det3(const L* r0, const L* r1, const L* r2) noexcept {
    V<24, 3> d;
    R::add_scaled(d, minor(r1[0], r1[1], r2[0], r2[1]), r0[2], 1);
    R::add_scaled(d, minor(r0[0], r0[1], r2[0], r2[1]), r1[2], -1);
    R::add_scaled(d, minor(r0[0], r0[1], r1[0], r1[1]), r2[2], 1);
    R::compress(d);
    return d;
  }

  static int hdet3(const L (&rows)[3][4]) noexcept { return R::sign(det3(rows[0], rows[1], rows[2])); }

  // det of four rows of four, by the fourth column.
  static int hdet4(const L (&rows)[4][4]) noexcept {
    V<192, 4> d;
    R::add_scaled(d, det3(rows[1], rows[2], rows[3]), rows[0][3], -1);
    R::add_scaled(d, det3(rows[0], rows[2], rows[3]), rows[1][3], 1);
    R::add_scaled(d, det3(rows[0], rows[1], rows[3]), rows[2][3], -1);
    R::add_scaled(d, det3(rows[0], rows[1], rows[2]), rows[3][3], 1);
    return R::sign(d);
  }
};

// The exact sign of a predicate of degree `degree` over the doubles v[0 ..
// count-1]: 0 if one of them is not finite or all are zero; else `evaluate`
// on the grid, in doubles where the span allows, in wide integers otherwise.
// Out of line: the filter's path stays short.
template <int degree, int count, class Evaluate>
[[gnu::noinline, gnu::cold]] int on_grid(const double (&v)[count], Evaluate evaluate) noexcept {
  Grid grid;
  for (double x : v) {
    if (!finite(x)) return 0;
    grid.take(x);
  }
  if (grid.all_zero()) return 0;
  if (grid.span() <= plain_span(degree)) {
    double leaf[count];
    for (int i = 0; i < count; ++i) leaf[i] = Plain::leaf(v[i], grid);
    return evaluate(Exact<Plain>{}, leaf);
  }
  Wide::Leaf leaf[count];
  for (int i = 0; i < count; ++i) leaf[i] = Wide::leaf(v[i], grid);
  return evaluate(Exact<Wide>{}, leaf);
}

// ---- The predicates ---------------------------------------------------------

// Points of the plane (R2Exact, LR2Exact): each a record of two elements.
template <class M>
struct PlaneBody {
  using E = typename M::E;

  // The sign of det [b - a; c - a]: positive when a, b, c turn counter-clockwise.
  static int Orient(const E* a, const E* b, const E* c) noexcept {
    const double ax = widen(a[0]), ay = widen(a[1]);
    const double bx = widen(b[0]), by = widen(b[1]);
    const double cx = widen(c[0]), cy = widen(c[1]);
    const double bax = bx - ax, bay = by - ay, cax = cx - ax, cay = cy - ay;
    const double det = bax * cay - bay * cax;
    const double perm = above(bax, kFloor2) * above(cay, kFloor2) + above(bay, kFloor2) * above(cax, kFloor2);
    if (const int s = decided(det, perm, bound_factor(4)); s != kUndecided) return s;
    const double v[6] = {ax, bx, cx, ay, by, cy};
    return on_grid<2>(v, [](auto ex, const auto* l) { return ex.orient2(l, l + 3); });
  }

  // The sign of det [a - d, |a - d|^2; b - d, |b - d|^2; c - d, |c - d|^2]:
  // positive when d lies inside the circle through a, b, c and they turn
  // counter-clockwise.
  static int InCircle(const E* a, const E* b, const E* c, const E* d) noexcept {
    const double ax = widen(a[0]), ay = widen(a[1]), bx = widen(b[0]), by = widen(b[1]);
    const double cx = widen(c[0]), cy = widen(c[1]), dx = widen(d[0]), dy = widen(d[1]);
    const double adx = ax - dx, ady = ay - dy, bdx = bx - dx, bdy = by - dy, cdx = cx - dx, cdy = cy - dy;
    const double lift_a = adx * adx + ady * ady;
    const double lift_b = bdx * bdx + bdy * bdy;
    const double lift_c = cdx * cdx + cdy * cdy;
    const double minor_bc = bdx * cdy - bdy * cdx;
    const double minor_ca = cdx * ady - cdy * adx;
    const double minor_ab = adx * bdy - ady * bdx;
    const double det = (lift_a * minor_bc + lift_b * minor_ca) + lift_c * minor_ab;
    const double pax = above(adx, kFloor4), pay = above(ady, kFloor4), pbx = above(bdx, kFloor4);
    const double pby = above(bdy, kFloor4), pcx = above(cdx, kFloor4), pcy = above(cdy, kFloor4);
    const double perm = ((pax * pax + pay * pay) * (pbx * pcy + pby * pcx) +
                         (pbx * pbx + pby * pby) * (pcx * pay + pcy * pax)) +
                        (pcx * pcx + pcy * pcy) * (pax * pby + pay * pbx);
    if (const int s = decided(det, perm, bound_factor(11)); s != kUndecided) return s;
    const double v[8] = {ax, bx, cx, dx, ay, by, cy, dy};
    return on_grid<4>(v, [](auto ex, const auto* l) { return ex.incircle(l, l + 4); });
  }
};

// Points of space (R3Exact, LR3Exact): each a record of three elements.
template <class M>
struct SpaceBody {
  using E = typename M::E;

  // The sign of det [b - a; c - a; d - a]: positive when the edges from a to
  // b, c and d form a right-handed triple.
  static int Orient(const E* a, const E* b, const E* c, const E* d) noexcept {
    double p[4][3];
    load(p, a, b, c, d);
    double t[3][3];
    PLUMB_UNROLL
    for (int i = 0; i < 3; ++i)
      PLUMB_UNROLL
      for (int k = 0; k < 3; ++k) t[i][k] = p[i + 1][k] - p[0][k];
    double pt[3][3];
    PLUMB_UNROLL
    for (int i = 0; i < 3; ++i)
      PLUMB_UNROLL
      for (int k = 0; k < 3; ++k) pt[i][k] = above(t[i][k], kFloor3);
    const double det = det3(t);
    const double perm = perm3(pt);
    if (const int s = decided(det, perm, bound_factor(8)); s != kUndecided) return s;
    double v[12];
    columns(p, v);
    return on_grid<3>(v, [](auto ex, const auto* l) { return ex.orient3(l, l + 4, l + 8); });
  }

  // The sign of -det [a - e, |a - e|^2; b - e, ...; d - e, |d - e|^2]:
  // positive when e lies inside the sphere through a, b, c, d and their
  // Orient is positive.
  static int InSphere(const E* a, const E* b, const E* c, const E* d, const E* e) noexcept {
    double p[5][3];
    load(p, a, b, c, d, e);
    // The four points less e, their lifts, and the floored sum of each row:
    // r_i = |t_i,x| + |t_i,y| + |t_i,z| + 3 floor.
    double t[4][3], lift[4], r[4];
    PLUMB_UNROLL
    for (int i = 0; i < 4; ++i) {
      PLUMB_UNROLL
      for (int k = 0; k < 3; ++k) t[i][k] = p[i][k] - p[4][k];
      lift[i] = (t[i][0] * t[i][0] + t[i][1] * t[i][1]) + t[i][2] * t[i][2];
      r[i] = ((std::fabs(t[i][0]) + std::fabs(t[i][1])) + std::fabs(t[i][2])) + 3 * kFloor5;
    }
    // The minors of x and y of every pair, m[i][j] = t_i,x t_j,y - t_i,y t_j,x.
    double m[4][4];
    PLUMB_UNROLL
    for (int i = 0; i < 4; ++i)
      PLUMB_UNROLL
      for (int j = i + 1; j < 4; ++j) m[i][j] = t[i][0] * t[j][1] - t[i][1] * t[j][0];
    // M(i, j, k) = det [t_i; t_j; t_k] = (z_i m_jk - z_j m_ik) + z_k m_ij.
    const auto det3 = [&](int i, int j, int k) { return (t[i][2] * m[j][k] - t[j][2] * m[i][k]) + t[k][2] * m[i][j]; };
    // ((l_a M(b, c, d) - l_b M(a, c, d)) + l_c M(a, b, d)) - l_d M(a, b, c)
    const double det = ((lift[0] * det3(1, 2, 3) - lift[1] * det3(0, 2, 3)) + lift[2] * det3(0, 1, 3)) -
                       lift[3] * det3(0, 1, 2);
    // The tree over the floored leaves is at most (r_a r_b r_c r_d) (r_a + r_b + r_c + r_d).
    const double perm = (((r[0] * r[1]) * r[2]) * r[3]) * (((r[0] + r[1]) + r[2]) + r[3]);
    if (const int s = decided(det, perm, bound_factor(17)); s != kUndecided) return s;
    double v[15];
    columns(p, v);
    return on_grid<5>(v, [](auto ex, const auto* l) { return ex.insphere(l, l + 5, l + 10); });
  }

 private:
  template <int P, class... Points>
  static void load(double (&p)[P][3], const Points*... points) noexcept {
    const E* all[P] = {points...};
    PLUMB_UNROLL
    for (int i = 0; i < P; ++i)
      PLUMB_UNROLL
      for (int k = 0; k < 3; ++k) p[i][k] = widen(all[i][k]);
  }
  // x of every point, then y, then z.
  template <int P>
  static void columns(const double (&p)[P][3], double (&v)[3 * P]) noexcept {
    PLUMB_UNROLL
    for (int k = 0; k < 3; ++k)
      PLUMB_UNROLL
      for (int i = 0; i < P; ++i) v[k * P + i] = p[i][k];
  }
  // t0 (t1 x t2), by the first row: the minors first, in this order.
  static double det3(const double (&t)[3][3]) noexcept {
    const double m0 = t[1][1] * t[2][2] - t[1][2] * t[2][1];
    const double m1 = t[1][0] * t[2][2] - t[1][2] * t[2][0];
    const double m2 = t[1][0] * t[2][1] - t[1][1] * t[2][0];
    return (t[0][0] * m0 - t[0][1] * m1) + t[0][2] * m2;
  }
  static double perm3(const double (&t)[3][3]) noexcept {
    const double m0 = t[1][1] * t[2][2] + t[1][2] * t[2][1];
    const double m1 = t[1][0] * t[2][2] + t[1][2] * t[2][0];
    const double m2 = t[1][0] * t[2][1] + t[1][1] * t[2][0];
    return (t[0][0] * m0 + t[0][1] * m1) + t[0][2] * m2;
  }
};

// Homogeneous points, lines and planes (HR2Exact ... HLR3Exact), weight
// first, as HR2 ... HLR3 hold them: D is the dimension, 2 or 3.
template <class M, int D>
struct HomogeneousBody {
  using E = typename M::E;
  static constexpr int kCoords = D + 1;

  // The sign of p . f, exactly.
  static int Side(const E* p, const E* f) noexcept {
    double s = widen(p[0]) * widen(f[0]);
    double perm = above(widen(p[0]), kFloor2) * above(widen(f[0]), kFloor2);
    PLUMB_UNROLL
    for (int i = 1; i < kCoords; ++i) {
      s = s + widen(p[i]) * widen(f[i]);
      perm = perm + above(widen(p[i]), kFloor2) * above(widen(f[i]), kFloor2);
    }
    if (const int r = decided(s, perm, bound_factor(kCoords)); r != kUndecided) return r;
    double v[2 * kCoords];
    PLUMB_UNROLL
    for (int i = 0; i < kCoords; ++i) {
      v[i] = widen(p[i]);
      v[kCoords + i] = widen(f[i]);
    }
    return on_grid<2>(v, [](auto ex, const auto* l) { return ex.template dot<kCoords>(l, l + kCoords); });
  }

 protected:
  // The rows of the determinant, each point's coordinates in a row of four.
  template <int P>
  static void load(double (&rows)[P][4], const E* const (&points)[P]) noexcept {
    PLUMB_UNROLL
    for (int i = 0; i < P; ++i)
      PLUMB_UNROLL
      for (int k = 0; k < 4; ++k) rows[i][k] = k < kCoords ? widen(points[i][k]) : 0.0;
  }
  template <int P, class Evaluate>
  static int exactly(const double (&rows)[P][4], Evaluate evaluate) noexcept {
    double v[P * kCoords];
    PLUMB_UNROLL
    for (int i = 0; i < P; ++i)
      PLUMB_UNROLL
      for (int k = 0; k < kCoords; ++k) v[i * kCoords + k] = rows[i][k];
    return on_grid<P>(v, [&](auto ex, const auto* l) {
      using L = std::remove_cvref_t<decltype(*l)>;
      L r[P][4];
      PLUMB_UNROLL
      for (int i = 0; i < P; ++i)
        PLUMB_UNROLL
        for (int k = 0; k < kCoords; ++k) r[i][k] = l[i * kCoords + k];
      return evaluate(ex, r);
    });
  }
};

template <class M>
struct HPlaneBody : HomogeneousBody<M, 2> {
  using Base = HomogeneousBody<M, 2>;
  using typename Base::E;

  // The sign of det [p; q; r].
  static int Orient(const E* p, const E* q, const E* r) noexcept {
    double w[3][4];
    Base::load(w, {p, q, r});
    double pw[3][4];
    PLUMB_UNROLL
    for (int i = 0; i < 3; ++i)
      PLUMB_UNROLL
      for (int k = 0; k < 3; ++k) pw[i][k] = above(w[i][k], kFloor3);
    const double m0 = w[1][1] * w[2][2] - w[1][2] * w[2][1];
    const double m1 = w[1][0] * w[2][2] - w[1][2] * w[2][0];
    const double m2 = w[1][0] * w[2][1] - w[1][1] * w[2][0];
    const double det = (w[0][0] * m0 - w[0][1] * m1) + w[0][2] * m2;
    const double n0 = pw[1][1] * pw[2][2] + pw[1][2] * pw[2][1];
    const double n1 = pw[1][0] * pw[2][2] + pw[1][2] * pw[2][0];
    const double n2 = pw[1][0] * pw[2][1] + pw[1][1] * pw[2][0];
    const double perm = (pw[0][0] * n0 + pw[0][1] * n1) + pw[0][2] * n2;
    if (const int s = decided(det, perm, bound_factor(5)); s != kUndecided) return s;
    return Base::exactly(w, [](auto ex, const auto& rows) { return ex.hdet3(rows); });
  }
};

template <class M>
struct HSpaceBody : HomogeneousBody<M, 3> {
  using Base = HomogeneousBody<M, 3>;
  using typename Base::E;

  // The sign of det [p; q; r; s], by the 2x2 minors of p, q and of r, s.
  static int Orient(const E* p, const E* q, const E* r, const E* s) noexcept {
    double w[4][4];
    Base::load(w, {p, q, r, s});
    // The floored sum of each row: r_i = |w_i0| + |w_i1| + |w_i2| + |w_i3| + 4 floor.
    double row[4];
    PLUMB_UNROLL
    for (int i = 0; i < 4; ++i)
      row[i] = (((std::fabs(w[i][0]) + std::fabs(w[i][1])) + std::fabs(w[i][2])) + std::fabs(w[i][3])) + 4 * kFloor4;
    // m_ij of rows p, q and n_ij of rows r, s, for the column pairs ij.
    const auto m = [&](int i, int j) { return w[0][i] * w[1][j] - w[0][j] * w[1][i]; };
    const auto n = [&](int i, int j) { return w[2][i] * w[3][j] - w[2][j] * w[3][i]; };
    // ((((m01 n23 - m02 n13) + m03 n12) + m12 n03) - m13 n02) + m23 n01
    const double det =
        ((((m(0, 1) * n(2, 3) - m(0, 2) * n(1, 3)) + m(0, 3) * n(1, 2)) + m(1, 2) * n(0, 3)) - m(1, 3) * n(0, 2)) +
        m(2, 3) * n(0, 1);
    // The tree over the floored leaves is at most r_p r_q r_r r_s.
    const double perm = ((row[0] * row[1]) * row[2]) * row[3];
    if (const int sign = decided(det, perm, bound_factor(10)); sign != kUndecided) return sign;
    return Base::exactly(w, [](auto ex, const auto& rows) { return ex.hdet4(rows); });
  }
};

// ---- Batches ------------------------------------------------------------------

// Each element of a batch is the single entry's result on that element: the
// same procedure, called for each in turn. Records are contiguous (two or
// three elements each); the results are Signs.
template <class M>
struct PlaneBatchBody {
  using E = typename M::E;
  using One = PlaneBody<M>;
  static void Orient(const E* a, const E* b, const E* c, size_t count, int* r) noexcept {
    for (size_t i = 0; i < count; ++i) r[i] = One::Orient(a + 2 * i, b + 2 * i, c + 2 * i);
  }
  static void InCircle(const E* a, const E* b, const E* c, const E* d, size_t count, int* r) noexcept {
    for (size_t i = 0; i < count; ++i) r[i] = One::InCircle(a + 2 * i, b + 2 * i, c + 2 * i, d + 2 * i);
  }
};

template <class M>
struct SpaceBatchBody {
  using E = typename M::E;
  using One = SpaceBody<M>;
  static void Orient(const E* a, const E* b, const E* c, const E* d, size_t count, int* r) noexcept {
    for (size_t i = 0; i < count; ++i) r[i] = One::Orient(a + 3 * i, b + 3 * i, c + 3 * i, d + 3 * i);
  }
  static void InSphere(const E* a, const E* b, const E* c, const E* d, const E* e, size_t count, int* r) noexcept {
    for (size_t i = 0; i < count; ++i)
      r[i] = One::InSphere(a + 3 * i, b + 3 * i, c + 3 * i, d + 3 * i, e + 3 * i);
  }
};

}  // namespace plumb::exact
