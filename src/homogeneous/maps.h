// Maps of the plane and of space built from translations, scalings, rotations
// and matrices: the tables HR2Maps, HLR2Maps (the plane) and HR3Maps,
// HLR3Maps (space). One body over the dimension D; each dimension adds its
// own rotations.
//
// A map is dir, then inv, each K = D + 1 rows of K elements. A point
// (w, x, y[, z]) is a row vector times dir, so row 0 of dir (the weight row)
// carries a translation, and column 0 of every map made here from parts
// (all but FromMatrix) is (1, 0, ..., 0). The block of rows and columns 1 .. D is the linear part.
// inv is the inverse of dir: the negated offset of a translation, the
// reciprocal factors of a scaling, the transposed block of a rotation (exact
// for the stored block up to its rounding), the inverse by elimination of a
// matrix.
//
// Arithmetic in double: single elements are widened exactly, every operation
// is rounded to double on its own, and each result element is rounded once to
// the element type when stored. A failed check reports a fault from the
// module, with the entry number of its operation as the site, and writes
// nothing.
#pragma once

#include <array>

#include "arith/crmath.h"
#include "arith/numeric.h"
#include "frame/fault.h"
#include "frame/modules.h"
#include "matrices/rotation.h"
#include "plumb/abi.h"
#include "plumb/solve.h"
#include "plumb/tables.h"

namespace plumb::homogeneous {

// M: the module's traits (M::E, M::descriptor()); Table: its table type, whose
// layout gives the entry numbers that are the fault sites.
template <class M, int D, class Table>
struct MapsBody {
  using E = typename M::E;
  static constexpr int K = D + 1;
  using Block = std::array<E, D * D>;  // the linear part, row-major
  using Offset = std::array<E, D>;     // row 0 of a matrix after its weight

  static constexpr frame::Check kZeroFactor{PLUMB_ENTRY_NUMBER(Table, Scaling), "Scaling",
                                            "a scale factor is zero: the map has no inverse"};
  static constexpr frame::Check kRotationZeroAxis{PLUMB_ENTRY_NUMBER(Table, Rotation), "Rotation",
                                                  "the rotation axis is zero"};
  static constexpr frame::Check kRotationAboutZeroAxis{PLUMB_ENTRY_NUMBER(Table, RotationAbout), "RotationAbout",
                                                       "the rotation axis is zero"};
  static constexpr frame::Check kNoMatrixInverse{
      PLUMB_ENTRY_NUMBER(Table, FromMatrix), "FromMatrix",
      "the matrix has no inverse by elimination: singular, infinite or NaN elements, or an overflow"};

  static void Identity(E* r) noexcept { put(unit(), Offset{}, unit(), Offset{}, r); }

  // dir moves a point of weight w by w * d; inv moves lines and planes back.
  static void Translation(const E* d, E* r) noexcept {
    Offset t, u;
    for (int j = 0; j < D; ++j) {
      t[j] = d[j];
      u[j] = -d[j];
    }
    put(unit(), t, unit(), u, r);
  }

  // Factor s_j along axis j; every factor must be nonzero (+0 and -0 alike).
  static void Scaling(const E* s, E* r) noexcept {
    Block a{}, b{};
    for (int j = 0; j < D; ++j) {
      if (s[j] == E{0}) {
        frame::report_fault<M>(kZeroFactor);
        return;
      }
      a[D * j + j] = s[j];
      b[D * j + j] = store<E>(1.0 / widen(s[j]));
    }
    put(a, Offset{}, b, Offset{}, r);
  }

  // dir = m as it is; inv = its inverse by the order-K elimination service,
  // which must find it (no zero pivot, nothing infinite or NaN on the way).
  static void FromMatrix(const E* m, E* r) noexcept {
    std::array<E, 2 * K * K> map;
    for (int k = 0; k < K * K; ++k) map[k] = m[k];
    const auto& nxn = by_precision<E>(MI_RNxN, MI_LRNxN);
    if (nxn.Inv(m, K, map.data() + K * K) != PLUMB_SOLVE_OK) {
      frame::report_fault<M>(kNoMatrixInverse);
      return;
    }
    copy_out(map, r);
  }

  // inv, then dir: the map back, as it is.
  static void InvMap(const E* m, E* r) noexcept {
    std::array<E, 2 * K * K> map;
    for (int k = 0; k < K * K; ++k) {
      map[k] = m[K * K + k];
      map[K * K + k] = m[k];
    }
    copy_out(map, r);
  }

 protected:
  // The rotation with the stored block R about the origin; inv holds R
  // transposed.
  static void rotation(const Block& R, E* r) noexcept { put(R, Offset{}, transposed(R), Offset{}, r); }

  // The same rotation about the point c: translated by -c, turned, translated
  // back. Row 0 of dir is (1, c - c R), computed in double from the stored
  // block, with (c R)_j summed over i from 0; inv likewise with R transposed.
  static void rotation_about(const Block& R, const E* c, E* r) noexcept {
    const Block Rt = transposed(R);
    put(R, about(R, c), Rt, about(Rt, c), r);
  }

  static Block rounded(const std::array<double, D * D>& block) noexcept {
    Block R;
    for (int k = 0; k < D * D; ++k) R[k] = store<E>(block[k]);
    return R;
  }

 private:
  static constexpr Block unit() noexcept {
    Block b{};
    for (int j = 0; j < D; ++j) b[D * j + j] = E{1};
    return b;
  }

  static Block transposed(const Block& R) noexcept {
    Block t;
    for (int i = 0; i < D; ++i) {
      for (int j = 0; j < D; ++j) t[D * i + j] = R[D * j + i];
    }
    return t;
  }

  // c - c R, each component rounded once.
  static Offset about(const Block& R, const E* c) noexcept {
    Offset t;
    for (int j = 0; j < D; ++j) {
      const double turned_j = sum<SumFrom::kFirstTerm, D>([&](int i) { return widen(c[i]) * widen(R[D * i + j]); });
      t[j] = store<E>(widen(c[j]) - turned_j);
    }
    return t;
  }

  // dir with block a and offset t, inv with block b and offset u; column 0 of
  // both is (1, 0, ..., 0), every other element +0.
  static void put(const Block& a, const Offset& t, const Block& b, const Offset& u, E* r) noexcept {
    std::array<E, 2 * K * K> map{};
    auto fill = [&](E* m, const Block& block, const Offset& offset) {
      m[0] = E{1};
      for (int j = 0; j < D; ++j) m[j + 1] = offset[j];
      for (int i = 0; i < D; ++i) {
        for (int j = 0; j < D; ++j) m[K * (i + 1) + j + 1] = block[D * i + j];
      }
    };
    fill(map.data(), a, t);
    fill(map.data() + K * K, b, u);
    copy_out(map, r);
  }
};

// The plane: rotations by an angle, counter-clockwise for row vectors.
template <class M>
struct PlanarMapsBody : MapsBody<M, 2, plumb_H2MapsTable_f> {
  using Common = MapsBody<M, 2, plumb_H2MapsTable_f>;
  using typename Common::E;

  static void Rotation(double angle, E* r) noexcept { Common::rotation(block(angle), r); }
  static void RotationAbout(double angle, const E* c, E* r) noexcept {
    Common::rotation_about(block(angle), c, r);
  }

 private:
  // LR2x2Extras.Rotation(angle, 1): ((cos, sin), (-sin, cos)), rounded once.
  static typename Common::Block block(double angle) noexcept {
    std::array<double, 4> R;
    matrices::RotationBody<frame::Shape<double, 2>>::Rotation(angle, 1.0, R.data());
    return Common::rounded(R);
  }
};

// Space: rotations by an angle about an axis, right-handed for row vectors.
template <class M>
struct SpatialMapsBody : MapsBody<M, 3, plumb_H3MapsTable_f> {
  using Common = MapsBody<M, 3, plumb_H3MapsTable_f>;
  using typename Common::E;
  using Block = typename Common::Block;

  static void Rotation(double angle, const E* axis, E* r) noexcept {
    Block R;
    if (!block(angle, axis, Common::kRotationZeroAxis, R)) return;
    Common::rotation(R, r);
  }
  static void RotationAbout(double angle, const E* axis, const E* c, E* r) noexcept {
    Block R;
    if (!block(angle, axis, Common::kRotationAboutZeroAxis, R)) return;
    Common::rotation_about(R, c, r);
  }

 private:
  // The axis made a unit vector in double (length hypot(hypot(x, y), z) with
  // the library's own hypot, each component divided by it), then LR3x3Extras.Rotation(angle, u, 1), rounded
  // once. A zero axis is reported from the operation's site.
  static bool block(double angle, const E* axis, const frame::Check& zero_axis, Block& R) noexcept {
    const double x = widen(axis[0]), y = widen(axis[1]), z = widen(axis[2]);
    const double length = arith::hypot(arith::hypot(x, y), z);
    if (length == 0.0) {
      frame::report_fault<M>(zero_axis);
      return false;
    }
    const std::array<double, 3> u = {x / length, y / length, z / length};
    std::array<double, 9> turned;
    matrices::RotationBody<frame::Shape<double, 3>>::Rotation(angle, u.data(), 1.0, turned.data());
    R = Common::rounded(turned);
    return true;
  }
};

}  // namespace plumb::homogeneous
