// plumb: projective geometry with homogeneous coordinates, the C++ front of
// the tables MI_HR2, MI_HLR2 (the plane) and MI_HR3, MI_HLR3 (space).
//
//   HR3::Point obs = HR3::FromCartesian({0, -8, 3});
//   HR3::PMap view = HR3::PerspMap(obs, HR3::FromCartesian({0, 0, 0}),
//                                  HR3::FromCartesian({0, 0, 1}));
//   HR3::Point image = HR3::MapPoint(HR3::FromCartesian({1, 1, 1}), view);
//
// Points have the weight first: a plane point (w, x, y) is the Cartesian point
// (x/w, y/w), and w = 0 makes it a point at infinity, the direction (x, y);
// space points are (w, x, y, z). A line of the plane f, or a plane of space f,
// holds the points p with f . p = 0 and has its positive side where f . p > 0.
// A line of space is (k01, k02, k12, k03, k13, k23), k_ij = p_i q_j - p_j q_i
// for the line through p and q. A PMap is dir, which maps points as row
// vectors (p . dir), then inv, which maps lines and planes as column vectors
// (inv . f). No operation normalises its result: each is exactly the cross
// or matrix product it is built from, with whatever scale and sign that
// gives; degenerate constructions give the all-zero record.
//
// HR2 and HR3 hold single-precision elements, HLR2 and HLR3 double. Every
// scalar is a double. Each record is a plain struct whose address is the
// address of its one array (a PMap's two matrices lie one after the other).
//
// ToCartesian of a point at infinity and PerspMap with a failed precondition
// report a fault through the fault hook (plumb_set_fault_hook). When the hook
// returns, these functions return their result filled with quiet NaNs.
#pragma once

#include <array>
#include <cstddef>
#include <limits>
#include <type_traits>

#include "plumb/abi.h"
#include "plumb/matrices.h"
#include "plumb/tables.h"
#include "plumb/types.h"
#include "plumb/vectors.h"

namespace plumb {

// The sign that Side and Orient return, shared by the four interfaces. A sum
// that is not a number is neither greater nor less than zero and gives Zero.
enum class Sign : int { Negative = -1, Zero = 0, Positive = 1 };

namespace homogeneous_detail {

template <class T>
T nan_filled() noexcept {
  T r;
  using E = std::remove_cvref_t<decltype(*r.data())>;
  auto* e = reinterpret_cast<E*>(&r);
  for (std::size_t i = 0; i < sizeof(T) / sizeof(E); ++i) e[i] = std::numeric_limits<E>::quiet_NaN();
  return r;
}

// A record the table writes in full.
template <class T, class Fill>
T written(Fill fill) noexcept {
  T r;
  fill(r.data());
  return r;
}

}  // namespace homogeneous_detail

// What the plane (D = 2) and space (D = 3) share: the point, the hyperplane
// (a line of the plane, a plane of space), the projective map, and the
// operations of the same meaning in both tables.
template <class E, int D, const auto& Table>
struct HomogeneousInterface {
  using ElemT = E;
  using CartesianT = Vec<E, D>;  // R2::T, LR2::T, R3::T or LR3::T

  struct Point {
    Vec<E, D + 1> c;  // weight, then x, y (and z)
    E* data() noexcept { return c.data(); }
    const E* data() const noexcept { return c.data(); }
  };
  // f[0] + f[1] X + f[2] Y (+ f[3] Z) = 0 for the Cartesian point (X, Y (, Z)).
  struct Hyperplane {
    Vec<E, D + 1> f;
    E* data() noexcept { return f.data(); }
    const E* data() const noexcept { return f.data(); }
  };
  struct PMap {
    Mat<E, D + 1> dir;  // points: p . dir
    Mat<E, D + 1> inv;  // lines and planes: inv . f
    E* data() noexcept { return dir[0].data(); }
    const E* data() const noexcept { return dir[0].data(); }
  };

  static Point FromCartesian(const CartesianT& c) noexcept {
    return homogeneous_detail::written<Point>([&](E* r) { Table.FromCartesian(c.data(), r); });
  }
  // The weight must be nonzero.
  static CartesianT ToCartesian(const Point& p) noexcept {
    auto r = homogeneous_detail::nan_filled<CartesianT>();
    Table.ToCartesian(p.data(), r.data());
    return r;
  }
  static Sign Side(const Point& p, const Hyperplane& f) noexcept { return Sign{Table.Side(p.data(), f.data())}; }
  static CartesianT Dir(const Point& frm, const Point& tto) noexcept {
    return homogeneous_detail::written<CartesianT>([&](E* r) { Table.Dir(frm.data(), tto.data(), r); });
  }
  static CartesianT Normal(const Hyperplane& f) noexcept {
    return homogeneous_detail::written<CartesianT>([&](E* r) { Table.Normal(f.data(), r); });
  }
  static Point MapPoint(const Point& p, const PMap& m) noexcept {
    return homogeneous_detail::written<Point>([&](E* r) { Table.MapPoint(p.data(), m.data(), r); });
  }
  // m first, then n.
  static PMap CompMap(const PMap& m, const PMap& n) noexcept {
    return homogeneous_detail::written<PMap>([&](E* r) { Table.CompMap(m.data(), n.data(), r); });
  }

  static_assert(std::is_standard_layout_v<Point> && std::is_trivially_copyable_v<Point>);
  static_assert(std::is_standard_layout_v<Hyperplane> && std::is_standard_layout_v<PMap>);
  static_assert(sizeof(Point) == (D + 1) * sizeof(E) && sizeof(Hyperplane) == (D + 1) * sizeof(E));
  static_assert(sizeof(PMap) == 2 * (D + 1) * (D + 1) * sizeof(E) &&
                offsetof(PMap, inv) == (D + 1) * (D + 1) * sizeof(E));
};

// The plane: HR2 (single), HLR2 (double).
template <class E, const H2Table<E>& Table>
struct PlanarInterface : HomogeneousInterface<E, 2, Table> {
  using Base = HomogeneousInterface<E, 2, Table>;
  using typename Base::PMap;
  using typename Base::Point;
  using Line = typename Base::Hyperplane;

  // Positive for three points of positive weight turning counter-clockwise.
  static Sign Orient(const Point& p, const Point& q, const Point& r) noexcept {
    return Sign{Table.Orient(p.data(), q.data(), r.data())};
  }
  static Line Join(const Point& p, const Point& q) noexcept {
    return homogeneous_detail::written<Line>([&](E* r) { Table.Join(p.data(), q.data(), r); });
  }
  static Point Meet(const Line& K, const Line& L) noexcept {
    return homogeneous_detail::written<Point>([&](E* r) { Table.Meet(K.data(), L.data(), r); });
  }
  static Line MapLine(const Line& L, const PMap& m) noexcept {
    return homogeneous_detail::written<Line>([&](E* r) { Table.MapLine(L.data(), m.data(), r); });
  }
};

// Space: HR3 (single), HLR3 (double).
template <class E, const H3Table<E>& Table>
struct SpatialInterface : HomogeneousInterface<E, 3, Table> {
  using Base = HomogeneousInterface<E, 3, Table>;
  using typename Base::PMap;
  using typename Base::Point;
  using Plane = typename Base::Hyperplane;

  struct Line {
    Vec<E, 6> k;  // k01, k02, k12, k03, k13, k23
    E* data() noexcept { return k.data(); }
    const E* data() const noexcept { return k.data(); }
  };
  static_assert(std::is_standard_layout_v<Line> && sizeof(Line) == 6 * sizeof(E));

  // Positive for four points of positive weight whose edges from p to q, r
  // and s form a right-handed triple.
  static Sign Orient(const Point& p, const Point& q, const Point& r, const Point& s) noexcept {
    return Sign{Table.Orient(p.data(), q.data(), r.data(), s.data())};
  }
  static Line LineFromTwoPoints(const Point& p, const Point& q) noexcept {
    return homogeneous_detail::written<Line>([&](E* r) { Table.LineFromTwoPoints(p.data(), q.data(), r); });
  }
  static Plane PlaneFromThreePoints(const Point& p, const Point& q, const Point& r) noexcept {
    return homogeneous_detail::written<Plane>(
        [&](E* res) { Table.PlaneFromThreePoints(p.data(), q.data(), r.data(), res); });
  }
  static Plane PlaneFromLineAndPoint(const Line& n, const Point& r) noexcept {
    return homogeneous_detail::written<Plane>([&](E* res) { Table.PlaneFromLineAndPoint(n.data(), r.data(), res); });
  }
  // The same line coordinates as LineFromTwoPoints, up to a factor that may
  // be negative.
  static Line LineFromTwoPlanes(const Plane& P, const Plane& Q) noexcept {
    return homogeneous_detail::written<Line>([&](E* res) { Table.LineFromTwoPlanes(P.data(), Q.data(), res); });
  }
  static Point PointFromThreePlanes(const Plane& P, const Plane& Q, const Plane& R) noexcept {
    return homogeneous_detail::written<Point>(
        [&](E* res) { Table.PointFromThreePlanes(P.data(), Q.data(), R.data(), res); });
  }
  static Point PointFromLineAndPlane(const Line& n, const Plane& R) noexcept {
    return homogeneous_detail::written<Point>([&](E* res) { Table.PointFromLineAndPlane(n.data(), R.data(), res); });
  }
  static double Dist(const Point& a, const Point& b) noexcept { return Table.Dist(a.data(), b.data()); }
  static double DistSqr(const Point& a, const Point& b) noexcept { return Table.DistSqr(a.data(), b.data()); }
  static Point InvMapPoint(const Point& p, const PMap& m) noexcept {
    return homogeneous_detail::written<Point>([&](E* r) { Table.InvMapPoint(p.data(), m.data(), r); });
  }
  static Plane MapPlane(const Plane& P, const PMap& m) noexcept {
    return homogeneous_detail::written<Plane>([&](E* r) { Table.MapPlane(P.data(), m.data(), r); });
  }
  static Plane InvMapPlane(const Plane& P, const PMap& m) noexcept {
    return homogeneous_detail::written<Plane>([&](E* r) { Table.InvMapPlane(P.data(), m.data(), r); });
  }
  static PMap InvMap(const PMap& m) noexcept {
    return homogeneous_detail::written<PMap>([&](E* r) { Table.InvMap(m.data(), r); });
  }
  // The view from obs towards foc with upp marking up. Preconditions, in the
  // order they are tested: foc has a positive weight; obs and upp have
  // non-negative weights (zero puts them at infinity: an observer at
  // infinity makes a parallel view); upp does not lie on the line of sight.
  // The image of a point has its first coordinate to the right, the second
  // up and the third towards the observer, which maps to infinity.
  static PMap PerspMap(const Point& obs, const Point& foc, const Point& upp) noexcept {
    auto r = homogeneous_detail::nan_filled<PMap>();
    Table.PerspMap(obs.data(), foc.data(), upp.data(), r.data());
    return r;
  }
};

using HR2 = PlanarInterface<float, MI_HR2>;
using HLR2 = PlanarInterface<double, MI_HLR2>;
using HR3 = SpatialInterface<float, MI_HR3>;
using HLR3 = SpatialInterface<double, MI_HLR3>;

}  // namespace plumb
