// The quaternion body: the operations of Q (single elements) and LQ (double
// elements), one body for both.
//
// A quaternion is four elements, the scalar part first: (w, x, y, z) stands
// for w + x i + y j + z k. Rotations follow the library's row vectors: the
// matrix of ToRotation maps a row vector v to v . M, the same turn as Rotate,
// and FromAxisAngle(angle, axis) is the turn of LR3x3Extras.Rotation(angle,
// axis): right-handed about the axis.
//
// Arithmetic is double: single elements are read with widen() (exact), every
// operation is one double operation, in the order written, and each result
// element is rounded once with store<E>(). The two instances differ in one
// named place only, the Euclidean length (Norm, Dir, Nlerp), which is that of
// the four-component vectors of the same precision: the square root of the
// sum of squares in Q, as R4; the rescaled sum of LR4 in LQ.
//
// A failed check reports a fault from the module, with the entry number of
// its operation as the site, and writes nothing.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "arith/crmath.h"
#include "arith/numeric.h"
#include "frame/fault.h"
#include "plumb/abi.h"
#include "plumb/tables.h"
#include "plumb/types.h"
#include "vectors/components.h"
#include "vectors/vector.h"

namespace plumb::quaternions {

// The constant of a quaternion module, kept in its descriptor: the identity
// of Identity. n is the number of elements, 4.
template <class E, int n>
struct QuaternionConstants {
  static_assert(n == 4);
  Vec<E, n> identity = {E{1}, E{0}, E{0}, E{0}};
};

// Slerp's ratio sin(u θ) / sin θ as a series in x − 1, x = cos θ:
//   f(u, x) = u (1 + c_1 y (1 + c_2 y (1 + ... (1 + c_N y)))),  y = x − 1,
//   c_i = (u² − i²) / (i (2i + 1)) = kArcU[i] u² − kArcV[i],
// which needs no angle, no inverse cosine and no division by sin θ, and is
// u itself at x = 1. kArcTerms terms leave a truncation below 2^-57 of the
// result for x in [0, 1] and u in [0, 1].
inline constexpr int kArcTerms = 54;
// kArcU[i] = 1 / (i (2i + 1)) and kArcV[i] = i / (2i + 1), each the double
// nearest the quotient (one division of exact integers, rounded once).
inline constexpr std::array<double, kArcTerms + 1> kArcU = [] {
  std::array<double, kArcTerms + 1> c{};
  for (int i = 1; i <= kArcTerms; ++i) c[i] = 1.0 / static_cast<double>(i * (2 * i + 1));
  return c;
}();
inline constexpr std::array<double, kArcTerms + 1> kArcV = [] {
  std::array<double, kArcTerms + 1> c{};
  for (int i = 1; i <= kArcTerms; ++i) c[i] = static_cast<double>(i) / static_cast<double>(2 * i + 1);
  return c;
}();

// The rows of a matrix that FromRotation takes for a rotation: each of length
// 1, and each pair orthogonal, to within this of the dot products.
inline constexpr double kRotationTolerance = 1e-4;

// M names the instance: M::E the element type, M::descriptor() the module's
// MM_ object (its constant and the descriptor a fault report names).
template <class M>
struct QuaternionBody {
  using E = typename M::E;
  using T = Vec<E, 4>;
  using Wide = std::array<double, 4>;
  using Wide3 = std::array<double, 3>;
  using Wide3x3 = std::array<double, 9>;
  using Table = QuaternionTable<E>;

  // ---- The member difference ------------------------------------------------

  // The Euclidean length is the four-component vector's of the same element
  // type: Q takes R4's √SS, LQ the rescaled sum of LR4, whose steps the
  // vector body holds (here applied to double components).
  struct FourComponents {
    using E = typename M::E;
    static constexpr int n = 4;
  };
  using Four = vectors::VectorBody<FourComponents>;
  static constexpr bool kRescaled = Four::kEuclid == Four::Euclid::kRescaled;

  // The checks: the entry number of the operation is the site.
  static constexpr const char* kZeroQuaternion =
      "the quaternion is zero, or its squares underflow to zero: it has no inverse, direction or rotation";
  static constexpr frame::Check kZeroAxis{PLUMB_ENTRY_NUMBER(Table, FromAxisAngle), "FromAxisAngle",
                                          "the rotation axis is zero"};
  static constexpr frame::Check kNotRotation{
      PLUMB_ENTRY_NUMBER(Table, FromRotation), "FromRotation",
      "the matrix is not a rotation: its rows are not of length 1 and orthogonal to within 1e-4, or its "
      "determinant is not positive, or it holds an infinity or NaN"};
  static constexpr frame::Check kToRotationZero{PLUMB_ENTRY_NUMBER(Table, ToRotation), "ToRotation", kZeroQuaternion};
  static constexpr frame::Check kInvZero{PLUMB_ENTRY_NUMBER(Table, Inv), "Inv", kZeroQuaternion};
  static constexpr frame::Check kDirZero{PLUMB_ENTRY_NUMBER(Table, Dir), "Dir", kZeroQuaternion};
  static constexpr frame::Check kRotateZero{PLUMB_ENTRY_NUMBER(Table, Rotate), "Rotate", kZeroQuaternion};
  static constexpr frame::Check kNlerpZero{PLUMB_ENTRY_NUMBER(Table, Nlerp), "Nlerp",
                                           "the interpolated quaternion is zero: it has no direction"};
  static constexpr frame::Check kToRotation4x4Zero{PLUMB_ENTRY_NUMBER(Table, ToRotation4x4), "ToRotation4x4",
                                                   kZeroQuaternion};
  static constexpr frame::Check kNotRotation4x4{
      PLUMB_ENTRY_NUMBER(Table, FromRotation4x4), "FromRotation4x4",
      "the matrix is not a rotation: its weight row or column is not (1, 0, 0, 0), or its block is not of "
      "rows of length 1 and orthogonal to within 1e-4 with a positive determinant"};

  static const auto& constants() noexcept { return M::own().constants; }
  static void fault(const frame::Check& check) noexcept { frame::report_fault<M>(check); }
  // s = SS(q); false, after the check's fault, for the zero quaternion (s = 0).
  static bool squared_norm(const Wide& q, const frame::Check& check, double& s) noexcept {
    s = Four::ss(q);
    if (s != 0.0) return true;
    fault(check);
    return false;
  }

  // ---- Construction -----------------------------------------------------------

  static void Identity(E* r) noexcept { copy_out(constants().identity, r); }

  // (cos(h), sin(h) u) with h = angle · 0.5 and u = axis / L, L the length
  // hypot(hypot(ax, ay), az) (the library's correctly rounded hypot, sin and
  // cos). A zero axis is reported.
  static void FromAxisAngle(double angle, const E* axis, E* r) noexcept {
    const double ax = widen(axis[0]), ay = widen(axis[1]), az = widen(axis[2]);
    const double L = arith::hypot(arith::hypot(ax, ay), az);
    if (L == 0.0) {
      fault(kZeroAxis);
      return;
    }
    const double ux = ax / L, uy = ay / L, uz = az / L;
    const double h = angle * 0.5;
    const double c = arith::cos(h);
    const double s = arith::sin(h);
    copy_out(T{store<E>(c), store<E>(s * ux), store<E>(s * uy), store<E>(s * uz)}, r);
  }

  // The quaternion of the rotation m (row vectors: v . m), by the branch on
  // the largest of the trace and the diagonal, with w ≥ 0. m must be a
  // rotation to within kRotationTolerance.
  static void FromRotation(const E* m, E* r) noexcept {
    Wide3x3 M3;
    for (int k = 0; k < 9; ++k) M3[k] = widen(m[k]);
    if (!is_rotation(M3)) {
      fault(kNotRotation);
      return;
    }
    copy_out(rounded(from_rotation(M3)), r);
  }

  // The same from the 4x4 form of the rotation, weight first: row 0 and
  // column 0 must be (1, 0, 0, 0) exactly, the block of rows and columns 1 to
  // 3 a rotation.
  static void FromRotation4x4(const E* m, E* r) noexcept {
    Wide3x3 M3;
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) M3[3 * i + j] = widen(m[4 * (i + 1) + j + 1]);
    }
    const bool weight_row = m[0] == E{1} && m[1] == E{0} && m[2] == E{0} && m[3] == E{0};
    const bool weight_column = m[4] == E{0} && m[8] == E{0} && m[12] == E{0};
    if (!weight_row || !weight_column || !is_rotation(M3)) {
      fault(kNotRotation4x4);
      return;
    }
    copy_out(rounded(from_rotation(M3)), r);
  }

  // ---- Conversion to matrices -------------------------------------------------

  // The matrix M with v . M = Rotate(q, v), from k = 2 / s, s = SS(q): the
  // rotation of q / |q|. The zero quaternion is reported.
  static void ToRotation(const E* a, E* r) noexcept {
    const Wide q = vectors::widened<4>(a);
    double s;
    if (!squared_norm(q, kToRotationZero, s)) return;
    copy_out(rotation(q, 2.0 / s), r);
  }

  // The same rotation in the 4x4 form, weight first: element (0, 0) is 1,
  // the rest of row 0 and column 0 is +0, the block is ToRotation's.
  static void ToRotation4x4(const E* a, E* r) noexcept {
    const Wide q = vectors::widened<4>(a);
    double s;
    if (!squared_norm(q, kToRotation4x4Zero, s)) return;
    const std::array<E, 9> R = rotation(q, 2.0 / s);
    std::array<E, 16> t{};
    t[0] = E{1};
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) t[4 * (i + 1) + j + 1] = R[3 * i + j];
    }
    copy_out(t, r);
  }

  // ---- Arithmetic ---------------------------------------------------------------

  // The Hamilton product a b: Rotate(Mul(a, b), v) turns v by b, then by a.
  static void Mul(const E* a, const E* b, E* r) noexcept { copy_out(rounded(product(a, b)), r); }

  // (w, −x, −y, −z): sign flips, exact.
  static void Conj(const E* a, E* r) noexcept { copy_out(T{a[0], -a[1], -a[2], -a[3]}, r); }

  // Conj(a) / s, s = SS(a), each component one division. The zero
  // quaternion is reported.
  static void Inv(const E* a, E* r) noexcept {
    const Wide q = vectors::widened<4>(a);
    double s;
    if (!squared_norm(q, kInvZero, s)) return;
    copy_out(T{store<E>(q[0] / s), store<E>(-q[1] / s), store<E>(-q[2] / s), store<E>(-q[3] / s)}, r);
  }

  // The four-component vector's Dot, NormSqr and Norm, bit for bit.
  static double Dot(const E* a, const E* b) noexcept {
    return Four::dot(vectors::widened<4>(a), vectors::widened<4>(b));
  }
  static double Norm(const E* a) noexcept { return Four::euclid(vectors::widened<4>(a)); }
  static double NormSqr(const E* a) noexcept { return Four::ss(vectors::widened<4>(a)); }

  // The four-component vector's Dir, bit for bit, where its length is not
  // zero; a length of zero is reported.
  static void Dir(const E* a, E* r) noexcept {
    Wide u;
    if (!unit(vectors::widened<4>(a), u)) {
      fault(kDirZero);
      return;
    }
    copy_out(rounded(u), r);
  }

  // ---- Rotation of a vector -----------------------------------------------------

  // v turned by q / |q|: v + k (w c + u × c), c = u × v, u = (x, y, z),
  // k = 2 / s. The zero quaternion is reported.
  static void Rotate(const E* a, const E* v, E* r) noexcept {
    const Wide q = vectors::widened<4>(a);
    double s;
    if (!squared_norm(q, kRotateZero, s)) return;
    rotate(q, 2.0 / s, v, r);
  }

  // ---- Interpolation ------------------------------------------------------------

  // Along the shorter arc from a (t = 0) to b or −b (t = 1), at constant
  // angular speed: sa a + sb b', sa and sb the arc ratios of 1 − t and t.
  // Nothing is checked: zero quaternions give zeros.
  static void Slerp(const E* a, const E* b, double t, E* r) noexcept {
    const Wide p = vectors::widened<4>(a);
    Wide q;
    const double x = short_arc(p, vectors::widened<4>(b), q);
    const double y = arc_cos(x) - 1.0;
    const double sa = arc_ratio(1.0 - t, y);
    const double sb = arc_ratio(t, y);
    T res;
    for (int i = 0; i < 4; ++i) res[i] = store<E>(sa * p[i] + sb * q[i]);
    copy_out(res, r);
  }

  // Dir of (1 − t) a + t b', along the shorter arc as Slerp; a length of
  // zero is reported.
  static void Nlerp(const E* a, const E* b, double t, E* r) noexcept {
    const Wide p = vectors::widened<4>(a);
    Wide q;
    (void)short_arc(p, vectors::widened<4>(b), q);
    const double s = 1.0 - t;
    Wide l;
    for (int i = 0; i < 4; ++i) l[i] = s * p[i] + t * q[i];
    Wide u;
    if (!unit(l, u)) {
      fault(kNlerpZero);
      return;
    }
    copy_out(rounded(u), r);
  }

  // ---- The steps the entries share (and the batch entries call) -----------------

  static T rounded(const Wide& q) noexcept { return T{store<E>(q[0]), store<E>(q[1]), store<E>(q[2]), store<E>(q[3])}; }

  // The Hamilton product in double: each component four products summed from
  // the first, left to right, the one subtracted term of x, y and z last. (So
  // no step subtracts in w and y while it adds in x and z: a compiler that
  // runs the four sums side by side in vector lanes could otherwise fuse the
  // products into an alternating multiply-add.)
  static Wide product(const E* a, const E* b) noexcept {
    const double aw = widen(a[0]), ax = widen(a[1]), ay = widen(a[2]), az = widen(a[3]);
    const double bw = widen(b[0]), bx = widen(b[1]), by = widen(b[2]), bz = widen(b[3]);
    return Wide{((aw * bw - ax * bx) - ay * by) - az * bz,  //
                ((aw * bx + ax * bw) + ay * bz) - az * by,  //
                ((aw * by + ay * bw) + az * bx) - ax * bz,  //
                ((aw * bz + ax * by) + az * bw) - ay * bx};
  }

  // v + k t, t = w c + d, c = u × v, d = u × c, for q = (w, u), rounded once.
  static void rotate(const Wide& q, double k, const E* v, E* r) noexcept {
    const double w = q[0], x = q[1], y = q[2], z = q[3];
    const double v0 = widen(v[0]), v1 = widen(v[1]), v2 = widen(v[2]);
    const double c0 = y * v2 - z * v1, c1 = z * v0 - x * v2, c2 = x * v1 - y * v0;
    const double d0 = y * c2 - z * c1, d1 = z * c0 - x * c2, d2 = x * c1 - y * c0;
    const double t0 = w * c0 + d0, t1 = w * c1 + d1, t2 = w * c2 + d2;
    const Vec<E, 3> res{store<E>(v0 + k * t0), store<E>(v1 + k * t1), store<E>(v2 + k * t2)};
    copy_out(res, r);
  }

  // The row-vector rotation matrix of q with k = 2 / s, each element rounded
  // once.
  static std::array<E, 9> rotation(const Wide& q, double k) noexcept {
    const double w = q[0], x = q[1], y = q[2], z = q[3];
    const double kx = k * x, ky = k * y, kz = k * z;
    const double xx = kx * x, yy = ky * y, zz = kz * z;
    const double xy = kx * y, xz = kx * z, yz = ky * z;
    const double wx = kx * w, wy = ky * w, wz = kz * w;
    return {store<E>(1.0 - (yy + zz)), store<E>(xy + wz), store<E>(xz - wy),  //
            store<E>(xy - wz), store<E>(1.0 - (xx + zz)), store<E>(yz + wx),  //
            store<E>(xz + wy), store<E>(yz - wx), store<E>(1.0 - (xx + yy))};
  }

  // u = v / N, N the length of the four-component vector of this precision
  // (in LQ of the rescaled components, which u divides); false when N is 0.
  static bool unit(const Wide& v, Wide& u) noexcept {
    Wide top = v;
    double N;
    if constexpr (kRescaled) {
      top = Four::rescaled(v, Four::rescale_m(v));
      N = square_root(Four::ss(top));
    } else {
      N = Four::euclid(v);
    }
    if (N == 0.0) return false;
    for (int i = 0; i < 4; ++i) u[i] = top[i] / N;
    return true;
  }

  // b' = −b when Dot(a, b) < 0, else b; returns Dot(a, b') (the negated dot
  // product, exactly, in the first case).
  static double short_arc(const Wide& p, const Wide& b, Wide& q) noexcept {
    const double d = Four::dot(p, b);
    const bool flip = d < 0.0;
    for (int i = 0; i < 4; ++i) q[i] = flip ? -b[i] : b[i];
    return flip ? -d : d;
  }

  // The cosine of the arc: the dot product, but 1 where it exceeds 1 (the
  // rounding of unit quaternions, or quaternions longer than 1), where the
  // arc ratios are those of no angle at all: 1 − t and t.
  static double arc_cos(double d) noexcept { return d > 1.0 ? 1.0 : d; }

  // f(u, x) = sin(u θ) / sin θ with y = x − 1 (see kArcU), by Horner's rule
  // from the innermost term out: p = 1; p = 1 + (c_i y) p for i = N … 1;
  // then u p.
  static double arc_ratio(double u, double y) noexcept {
    const double uu = u * u;
    double p = 1.0;
#pragma GCC unroll 64
    for (int i = kArcTerms; i >= 1; --i) {
      const double c = kArcU[i] * uu - kArcV[i];
      p = 1.0 + (c * y) * p;
    }
    return u * p;
  }

  // ---- Rotation matrices --------------------------------------------------------

  // Rows of length 1 and pairwise orthogonal to within kRotationTolerance
  // (each dot product g_ij of rows i and j, summed from the first term,
  // against 1 or 0), and a positive determinant (the 3-vector extras' Det of
  // the rows). NaN and infinite elements fail.
  static bool is_rotation(const Wide3x3& m) noexcept {
    auto g = [&](int i, int j) {
      return (m[3 * i] * m[3 * j] + m[3 * i + 1] * m[3 * j + 1]) + m[3 * i + 2] * m[3 * j + 2];
    };
    auto near = [](double e) { return std::fabs(e) <= kRotationTolerance; };
    const bool orthonormal = near(g(0, 0) - 1.0) && near(g(1, 1) - 1.0) && near(g(2, 2) - 1.0) &&
                             near(g(0, 1)) && near(g(0, 2)) && near(g(1, 2));
    // rows a, b, c: (ab_01 c_2 − ab_02 c_1) + ab_12 c_0, ab_ij = a_i b_j − a_j b_i
    const double ab01 = m[0] * m[4] - m[1] * m[3];
    const double ab02 = m[0] * m[5] - m[2] * m[3];
    const double ab12 = m[1] * m[5] - m[2] * m[4];
    const double det = (ab01 * m[8] - ab02 * m[7]) + ab12 * m[6];
    return orthonormal && det > 0.0;
  }

  // The quaternion of m by the branch on the largest of t = (m00 + m11) + m22
  // and the diagonal (the earliest of t, m00, m11, m22 on a tie): four times
  // the square of the component it names is h² (below), so h is at least
  // about 1 and divides well; the result is negated (exactly) when its w is
  // negative.
  static Wide from_rotation(const Wide3x3& m) noexcept {
    const double m00 = m[0], m01 = m[1], m02 = m[2];
    const double m10 = m[3], m11 = m[4], m12 = m[5];
    const double m20 = m[6], m21 = m[7], m22 = m[8];
    const double t = (m00 + m11) + m22;
    Wide q;
    if (t >= m00 && t >= m11 && t >= m22) {
      const double h = square_root(1.0 + t);
      const double d = h + h;
      q = {0.5 * h, (m12 - m21) / d, (m20 - m02) / d, (m01 - m10) / d};
    } else if (m00 >= m11 && m00 >= m22) {
      const double h = square_root(((1.0 + m00) - m11) - m22);
      const double d = h + h;
      q = {(m12 - m21) / d, 0.5 * h, (m01 + m10) / d, (m02 + m20) / d};
    } else if (m11 >= m22) {
      const double h = square_root(((1.0 - m00) + m11) - m22);
      const double d = h + h;
      q = {(m20 - m02) / d, (m01 + m10) / d, 0.5 * h, (m12 + m21) / d};
    } else {
      const double h = square_root(((1.0 - m00) - m11) + m22);
      const double d = h + h;
      q = {(m01 - m10) / d, (m02 + m20) / d, (m12 + m21) / d, 0.5 * h};
    }
    if (q[0] < 0.0) {
      for (double& c : q) c = -c;
    }
    return q;
  }
};

}  // namespace plumb::quaternions
