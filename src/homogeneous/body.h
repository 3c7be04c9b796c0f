// What the plane (D = 2) and space (D = 3) share: points with their weight
// first, hyperplanes (lines of the plane, planes of space) and maps of D + 1
// homogeneous coordinates. PlanarBody and SpatialBody add their own
// constructions to this one body.
#pragma once

#include <array>
#include <cmath>

#include "arith/crmath.h"
#include "arith/numeric.h"
#include "frame/fault.h"
#include "homogeneous/lower.h"

namespace plumb::homogeneous {

// M: the module's traits, E its element type and descriptor() its MM_ object.
template <class M, int D>
struct HomogeneousBody {
  static_assert(D == 2 || D == 3);
  using E = typename M::E;
  using Low = Lower<E>;
  using Cartesian = std::array<E, D>;
  using Point = std::array<E, D + 1>;
  static constexpr int kMapSize = (D + 1) * (D + 1);  // elements of dir; inv follows

  // The vector and matrix bodies of D + 1 components.
  using PointVectors = std::conditional_t<D == 2, typename Low::V3, typename Low::V4>;
  using Maps = std::conditional_t<D == 2, typename Low::M3, typename Low::M4>;

  // The site of the weight check of ToCartesian: 17 in the plane (fault code
  // 0x110), 18 in space (0x120). The sites are part of the boundary: clients
  // tell the checks apart by them (docs/binary-boundary.md lists every code).
  static constexpr frame::Check kWeightZero{D == 2 ? 17 : 18, "ToCartesian",
                                            "the point has weight zero: a point at infinity has no Cartesian form"};

  static void FromCartesian(const E* c, E* r) noexcept {
    Point p;
    p[0] = E{1};
    for (int k = 0; k < D; ++k) p[k + 1] = c[k];
    copy_out(p, r);
  }

  // The weight must be nonzero (+0 and -0 are refused alike). The quotients
  // are divisions in the element precision: single in HR2 and HR3, double in
  // HLR2 and HLR3.
  static void ToCartesian(const E* p, E* r) noexcept {
    const E w = p[0];
    if (w == E{0}) {
      frame::report_fault<M>(kWeightZero);
      return;
    }
    Cartesian c;
    for (int k = 0; k < D; ++k) c[k] = p[k + 1] / w;
    copy_out(c, r);
  }

  static int Side(const E* p, const E* f) noexcept { return sign_of(PointVectors::Dot(p, f)); }

  // fw * tw times the difference of the two Cartesian points, made a unit
  // vector; no division by the weights. With tto at infinity and fw > 0 this
  // is the unit vector of tto's direction, which PerspMap relies on.
  static void Dir(const E* frm, const E* tto, E* r) noexcept {
    const double fw = widen(frm[0]);
    const double tw = widen(tto[0]);
    std::array<double, D> d;
    for (int k = 0; k < D; ++k) d[k] = fw * widen(tto[k + 1]) - tw * widen(frm[k + 1]);
    unit(d, r);
  }

  // The unit normal of a hyperplane, towards its positive side; f[0] plays
  // no part.
  static void Normal(const E* f, E* r) noexcept {
    std::array<double, D> n;
    for (int k = 0; k < D; ++k) n[k] = widen(f[k + 1]);
    unit(n, r);
  }

  static void MapPoint(const E* p, const E* m, E* r) noexcept { Maps::MapRow(p, dir(m), r); }

  // A hyperplane is a column vector under inv.
  static void MapHyperplane(const E* f, const E* m, E* r) noexcept { Maps::MapCol(inv(m), f, r); }

  // m first, then n: dir = m.dir n.dir, inv = n.inv m.inv, in this order.
  static void CompMap(const E* m, const E* n, E* r) noexcept {
    std::array<E, 2 * kMapSize> mn;
    Maps::Mul(dir(m), dir(n), mn.data());
    Maps::Mul(inv(n), inv(m), mn.data() + kMapSize);
    copy_out(mn, r);
  }

 protected:
  // The Euclidean length of v: hypot of the first two components, then hypot
  // of that with each further component in turn.
  static double length(const std::array<double, D>& v) noexcept {
    double l = arith::hypot(v[0], v[1]);
    for (int k = 2; k < D; ++k) l = arith::hypot(l, v[k]);
    return l;
  }

  // v divided by its length, each quotient rounded once to the element type.
  static void unit(const std::array<double, D>& v, E* r) noexcept {
    const double l = length(v);
    Cartesian u;
    for (int k = 0; k < D; ++k) u[k] = store<E>(v[k] / l);
    copy_out(u, r);
  }

  static const E* dir(const E* m) noexcept { return m; }
  static const E* inv(const E* m) noexcept { return m + kMapSize; }
};

}  // namespace plumb::homogeneous
