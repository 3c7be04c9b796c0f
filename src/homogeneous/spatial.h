// Projective geometry of space: homogeneous points and planes (weight or
// constant term first), lines in six coordinates, maps and the perspective
// view, one body for both precisions.
//
// A point is (w, x, y, z), the Cartesian point (x/w, y/w, z/w) or, for w = 0,
// the direction (x, y, z). A plane f holds the points p with f . p = 0, its
// positive side where f . p > 0. A line is (k01, k02, k12, k03, k13, k23) with
// k_ij = p_i q_j - p_j q_i for the line through p and q. A map is dir (points
// are row vectors times dir) followed by inv (planes are column vectors under
// inv). Results are never normalised.
#pragma once

#include <cmath>
#include <type_traits>

#include "homogeneous/body.h"

namespace plumb::homogeneous {

// The body of HR3 and HLR3 over the traits M of the module.
template <class M>
struct SpatialBody : HomogeneousBody<M, 3> {
  using Common = HomogeneousBody<M, 3>;
  using E = typename M::E;
  using Low = Lower<E>;
  using V3 = std::array<E, 3>;
  using V4 = std::array<E, 4>;
  using V6 = std::array<E, 6>;
  using M4x4 = std::array<E, 16>;
  static constexpr bool kSingle = std::is_same_v<E, float>;
  using Common::kMapSize;
  using Common::Dir;
  using Common::ToCartesian;

  // The checks of the four preconditions of PerspMap. Like every site theirs are
  // part of the boundary (docs/binary-boundary.md lists every code) and stay
  // as first published; they differ by precision, one less in HLR3.
  struct PerspChecks {
    frame::Check focus_weight{kSingle ? 283 : 282, "PerspMap",
                              "the focus point's weight is not positive (precondition 1)"};
    frame::Check observer_weight{kSingle ? 284 : 283, "PerspMap",
                                 "the observer's weight is negative or not a number (precondition 2)"};
    frame::Check up_weight{kSingle ? 285 : 284, "PerspMap",
                           "the up point's weight is negative or not a number (precondition 3)"};
    frame::Check line_of_sight{kSingle ? 301 : 300, "PerspMap",
                               "the up point lies on or too near the line of sight, or the observer or the up point "
                               "is at the focus point (precondition 4)"};
  };
  static constexpr PerspChecks kPerspChecks{};
  // The least squared length of the up direction across the line of sight.
  static constexpr double kLineOfSightLimit = 1e-12;

  // ---- Orientation ---------------------------------------------------------

  static int Orient(const E* p, const E* q, const E* r, const E* s) noexcept {
    return sign_of(Low::X4::Det(p, q, r, s));
  }

  // ---- Incidence constructions ---------------------------------------------
  // The four built here widen every element, evaluate each component in
  // double from left to right as written, and store it with one rounding.

  // k_ij = p_i q_j - p_j q_i, for ij = 01, 02, 12, 03, 13, 23.
  static void LineFromTwoPoints(const E* p, const E* q, E* res) noexcept {
    static constexpr IndexPairs kPointPairs = {{{0, 1}, {0, 2}, {1, 2}, {0, 3}, {1, 3}, {2, 3}}};
    line_of_minors(p, q, kPointPairs, res);
  }

  // For every point x, x . f = det(p, q, r, x).
  static void PlaneFromThreePoints(const E* p, const E* q, const E* r, E* res) noexcept {
    Low::X4::Cross(p, q, r, res);
  }

  static void PlaneFromLineAndPoint(const E* n, const E* r, E* res) noexcept {
    const double k01 = widen(n[0]), k02 = widen(n[1]), k12 = widen(n[2]);
    const double k03 = widen(n[3]), k13 = widen(n[4]), k23 = widen(n[5]);
    const double r0 = widen(r[0]), r1 = widen(r[1]), r2 = widen(r[2]), r3 = widen(r[3]);
    const V4 f = {
        store<E>((-k12 * r3 + k13 * r2) - k23 * r1),
        store<E>((k02 * r3 - k03 * r2) + k23 * r0),
        store<E>((-k01 * r3 + k03 * r1) - k13 * r0),
        store<E>((k01 * r2 - k02 * r1) + k12 * r0),
    };
    copy_out(f, res);
  }

  // The plane-pair coordinates (pi23, -pi13, pi03, pi12, -pi02, pi01) with
  // pi_ij = P_i Q_j - P_j Q_i, in the point-pair order and sign convention of
  // LineFromTwoPoints: -pi13 is pi31 = P3 Q1 - P1 Q3 (the same value, bit for
  // bit, as -P1 Q3 + P3 Q1), -pi02 is pi20.
  static void LineFromTwoPlanes(const E* P, const E* Q, E* res) noexcept {
    static constexpr IndexPairs kPlanePairs = {{{2, 3}, {3, 1}, {0, 3}, {1, 2}, {2, 0}, {0, 1}}};
    line_of_minors(P, Q, kPlanePairs, res);
  }

  // The first two planes go to Cross swapped, so that the result equals
  // PointFromLineAndPlane(LineFromTwoPlanes(P, Q), R), sign included.
  static void PointFromThreePlanes(const E* P, const E* Q, const E* R, E* res) noexcept {
    Low::X4::Cross(Q, P, R, res);
  }

  // The antisymmetric matrix of the line coordinates times R: for the line
  // through p and q, (q . R) p - (p . R) q. R is read whole before anything
  // is stored, so the result may overwrite it.
  static void PointFromLineAndPlane(const E* n, const E* R, E* res) noexcept {
    const double k01 = widen(n[0]), k02 = widen(n[1]), k12 = widen(n[2]);
    const double k03 = widen(n[3]), k13 = widen(n[4]), k23 = widen(n[5]);
    const double R0 = widen(R[0]), R1 = widen(R[1]), R2 = widen(R[2]), R3 = widen(R[3]);
    const V4 c = {
        store<E>((k01 * R1 + k02 * R2) + k03 * R3),
        store<E>((-k01 * R0 + k12 * R2) + k13 * R3),
        store<E>((-k02 * R0 - k12 * R1) + k23 * R3),
        store<E>((-k03 * R0 - k13 * R1) - k23 * R2),
    };
    copy_out(c, res);
  }

  // ---- Metrics -------------------------------------------------------------

  static double Dist(const E* a, const E* b) noexcept {
    const Difference t = difference(a, b);
    return Common::length({t.dx, t.dy, t.dz});
  }

  static double DistSqr(const E* a, const E* b) noexcept {
    const Difference t = difference(a, b);
    return (t.dx * t.dx + t.dy * t.dy) + t.dz * t.dz;  // left to right
  }

  // ---- Maps ----------------------------------------------------------------

  static void InvMapPoint(const E* p, const E* m, E* r) noexcept { Low::M4::MapRow(p, inv(m), r); }

  static void MapPlane(const E* P, const E* m, E* r) noexcept { Common::MapHyperplane(P, m, r); }

  static void InvMapPlane(const E* P, const E* m, E* r) noexcept { Low::M4::MapCol(dir(m), P, r); }

  static void InvMap(const E* m, E* r) noexcept {
    std::array<E, 2 * kMapSize> swapped;
    for (int i = 0; i < kMapSize; ++i) {
      swapped[i] = inv(m)[i];
      swapped[kMapSize + i] = dir(m)[i];
    }
    copy_out(swapped, r);
  }

  // The view from obs towards foc, upp marking up: dir = mt mr mc (mt mr for
  // an observer at infinity), inv its inverse. A point maps first to view
  // coordinates (x', y', z') in the frame (r, s, t) with the focus point as
  // origin, then is divided by 1 - z'/d: the observer goes to infinity.
  static void PerspMap(const E* obs, const E* foc, const E* upp, E* res) noexcept {
    // A NaN weight fails each of these three tests.
    if (!(foc[0] > E{0})) return fail(kPerspChecks.focus_weight);
    if (!(obs[0] >= E{0})) return fail(kPerspChecks.observer_weight);
    if (!(upp[0] >= E{0})) return fail(kPerspChecks.up_weight);

    // Step 1. Translation of the focus point to the origin; every weight times fw.
    const E fw = foc[0];
    const E o{0};
    const M4x4 mt = {
        fw, -foc[1], -foc[2], -foc[3],
        o,  fw,      o,       o,
        o,  o,       fw,      o,
        o,  o,       o,       fw,
    };

    // Step 2. The frame: t towards the observer, s up across t, r = s x t.
    //    Each step rounds its vector to the element type.
    V3 t, towards_up, s, st, r;
    Dir(foc, obs, t.data());
    Dir(foc, upp, towards_up.data());
    Low::V3::Orthize(towards_up.data(), t.data(), s.data());
    if (!(Low::V3::NormSqr(s.data()) >= kLineOfSightLimit)) return fail(kPerspChecks.line_of_sight);
    Low::V3::Dir(s.data(), s.data());
    Low::X3::Cross(s.data(), t.data(), st.data());
    Low::V3::Dir(st.data(), r.data());

    // Step 3. Rotation into the frame: columns 1, 2, 3 hold r, s and t.
    const E l{1};
    const M4x4 mr = {
        l, o,    o,    o,
        o, r[0], s[0], t[0],
        o, r[1], s[1], t[1],
        o, r[2], s[2], t[2],
    };

    // Step 4. Translation, then rotation: mrt = mt mr.
    M4x4 mrt;
    Low::M4::Mul(mt.data(), mr.data(), mrt.data());

    std::array<E, 2 * kMapSize> map;
    E* const map_dir = map.data();
    if (obs[0] == E{0}) {
      // Step 5. A parallel view along t: the map is mrt.
      for (int i = 0; i < kMapSize; ++i) map_dir[i] = mrt[i];
    } else {
      // Step 6. The perspective weight, multiplied in: dir = mrt mc. d is
      //    the distance in the element type, and so are |d| > 1 and -1/d
      //    (single in HR3). Both branches give the same projective map; the
      //    second is the first times d.
      V3 obs_c{}, foc_c{};  // (zeroed: g++ cannot see that ToCartesian writes them whole)
      ToCartesian(obs, obs_c.data());
      ToCartesian(foc, foc_c.data());
      const E d = store<E>(Low::V3::Dist(obs_c.data(), foc_c.data()));
      E e, g;
      if (std::abs(d) > E{1}) {
        e = E{1};
        g = E{-1} / d;
      } else {
        e = d;
        g = E{-1};
      }
      const M4x4 mc = {
          e, o, o, o,
          o, e, o, o,
          o, o, e, o,
          g, o, o, e,
      };
      Low::M4::Mul(mrt.data(), mc.data(), map_dir);
    }

    // Step 7. The inverse map, inv = dir^-1; the map is (dir, inv).
    Low::M4::Inv(map_dir, map.data() + kMapSize);
    copy_out(map, res);
  }

 private:
  // The six line coordinates of two points or two planes u and v: for each
  // index pair (i, j) in turn, u_i v_j - u_j v_i in double, stored once.
  struct IndexPair {
    int i, j;
  };
  using IndexPairs = std::array<IndexPair, 6>;
  static void line_of_minors(const E* u, const E* v, const IndexPairs& pairs, E* res) noexcept {
    V6 k;
    for (int c = 0; c < 6; ++c) {
      const auto [i, j] = pairs[c];
      k[c] = store<E>(widen(u[i]) * widen(v[j]) - widen(u[j]) * widen(v[i]));
    }
    copy_out(k, res);
  }

  struct Difference {
    double dx, dy, dz;
  };
  // The difference of the Cartesian points, through the reciprocals of the
  // weights (two double divisions).
  static Difference difference(const E* a, const E* b) noexcept {
    const double aw = 1.0 / widen(a[0]);
    const double bw = 1.0 / widen(b[0]);
    return {widen(a[1]) * aw - widen(b[1]) * bw,
            widen(a[2]) * aw - widen(b[2]) * bw,
            widen(a[3]) * aw - widen(b[3]) * bw};
  }

  // A failed precondition: report it from this module and compute nothing more.
  static void fail(const frame::Check& check) noexcept { frame::report_fault<M>(check); }

  using Common::dir;
  using Common::inv;
};

}  // namespace plumb::homogeneous
