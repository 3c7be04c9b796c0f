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
// report a fault (plumb/runtime.h). When it is handled, in a fault scope or by
// a hook that returns, these functions return their result filled with quiet
// NaNs. TryToCartesian and TryPerspMap make the same call in a fault scope of
// their own and return an empty std::optional when it recorded a fault; the
// fault goes no further. A caller who wants to know which fault it was calls
// ToCartesian or PerspMap inside a plumb::FaultScope of its own and asks the
// scope.
//
//   if (auto c = HLR3::TryToCartesian(p)) use(*c);   // p has a nonzero weight
//
// Point::FromCartesian(x, y (, z)) builds the point (1, x, y (, z)), weight
// first, as FromCartesian of the vector does.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <limits>
#include <optional>
#include <ostream>
#include <type_traits>

#include "plumb/abi.h"
#include "plumb/matrices.h"
#include "plumb/tables.h"
#include "plumb/types.h"
#include "plumb/values.h"
#include "plumb/vectors.h"

namespace plumb {

// The sign that Side and Orient return: the integer -1, 0 or +1 of their
// table entries, one type for the four interfaces (HR2::Sign is HR3::Sign).
// It converts to int, so it compares with integers and with its constants:
// HR2::Side(p, L) == Sign::Positive, HR2::Side(p, L) > 0. A sum that is not a
// number is neither greater nor less than zero and gives Zero.
class Sign {
 public:
  static const Sign Negative, Zero, Positive;

  Sign() = default;
  constexpr explicit Sign(int s) noexcept : s_(s) {}
  constexpr operator int() const noexcept { return s_; }

 private:
  int s_;
};
inline constexpr Sign Sign::Negative{-1};
inline constexpr Sign Sign::Zero{0};
inline constexpr Sign Sign::Positive{1};
static_assert(sizeof(Sign) == sizeof(int) && std::is_trivially_copyable_v<Sign>);

// What the plane (D = 2) and space (D = 3) share: the point, the hyperplane
// (a line of the plane, a plane of space), the projective map, and the
// operations of the same meaning in both tables.
template <class E, int D, class TableOf>
struct HomogeneousInterface : front_detail::Calls {
  // The interface table, reached at run time (plumb/tables.h).
  static const auto& Table() noexcept { return TableOf::get(); }
  using ElemT = E;
  using Sign = plumb::Sign;
  using CartesianT = Vector<E, D>;  // R2::T, LR2::T, R3::T or LR3::T

  struct Point {
    front_detail::Elements<E, D + 1> c;  // weight, then x, y (and z): all of them
    // The point of weight 1 at the Cartesian (x, y) or (x, y, z).
    static Point FromCartesian(E x, E y) noexcept
      requires(D == 2)
    {
      return HomogeneousInterface::FromCartesian(CartesianT{x, y});
    }
    static Point FromCartesian(E x, E y, E z) noexcept
      requires(D == 3)
    {
      return HomogeneousInterface::FromCartesian(CartesianT{x, y, z});
    }
    E* data() noexcept { return c.data(); }
    const E* data() const noexcept { return c.data(); }
    friend bool operator==(const Point&, const Point&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Point& p) { return out << p.c; }
  };
  // f[0] + f[1] X + f[2] Y (+ f[3] Z) = 0 for the Cartesian point (X, Y (, Z)).
  struct Hyperplane {
    front_detail::Elements<E, D + 1> f;
    E* data() noexcept { return f.data(); }
    const E* data() const noexcept { return f.data(); }
    friend bool operator==(const Hyperplane&, const Hyperplane&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Hyperplane& h) { return out << h.f; }
  };
  struct PMap {
    Matrix<E, D + 1> dir;  // points: p . dir
    Matrix<E, D + 1> inv;  // lines and planes: inv . f
    // Both matrices, or none (PMap{}: every element +0).
    PMap() = default;
    constexpr PMap(const Matrix<E, D + 1>& d, const Matrix<E, D + 1>& i) noexcept : dir(d), inv(i) {}
    template <class M>
      requires std::same_as<M, Matrix<E, D + 1>>
    constexpr PMap(const M&) noexcept : dir{}, inv{} {
      static_assert(!std::same_as<M, Matrix<E, D + 1>>, "a map is written with both matrices: dir, then inv");
    }
    E* data() noexcept { return dir.front().data(); }
    const E* data() const noexcept { return dir.front().data(); }
    friend bool operator==(const PMap&, const PMap&) = default;
    friend std::ostream& operator<<(std::ostream& out, const PMap& m) { return out << m.dir << " / " << m.inv; }
  };

  static Point FromCartesian(const CartesianT& c) noexcept {
    return make([&](Point& r) { Table().FromCartesian(at(c), at(r)); });
  }
  // The weight must be nonzero.
  static CartesianT ToCartesian(const Point& p) {
    return make_checked([&](CartesianT& r) { Table().ToCartesian(at(p), at(r)); });
  }
  // Nothing for a point at infinity (see the top of this header).
  static std::optional<CartesianT> TryToCartesian(const Point& p) noexcept {
    return make_unless_fault([&](CartesianT& r) { Table().ToCartesian(at(p), at(r)); });
  }
  static Sign Side(const Point& p, const Hyperplane& f) noexcept { return Sign{Table().Side(at(p), at(f))}; }
  static CartesianT Dir(const Point& frm, const Point& tto) noexcept {
    return make([&](CartesianT& r) { Table().Dir(at(frm), at(tto), at(r)); });
  }
  static CartesianT Normal(const Hyperplane& f) noexcept {
    return make([&](CartesianT& r) { Table().Normal(at(f), at(r)); });
  }
  static Point MapPoint(const Point& p, const PMap& m) noexcept {
    return make([&](Point& r) { Table().MapPoint(at(p), at(m), at(r)); });
  }
  // m first, then n.
  static PMap CompMap(const PMap& m, const PMap& n) noexcept {
    return make([&](PMap& r) { Table().CompMap(at(m), at(n), at(r)); });
  }

  static_assert(std::is_standard_layout_v<Point> && std::is_trivially_copyable_v<Point>);
  static_assert(std::is_standard_layout_v<Hyperplane> && std::is_standard_layout_v<PMap>);
  static_assert(sizeof(Point) == (D + 1) * sizeof(E) && sizeof(Hyperplane) == (D + 1) * sizeof(E));
  static_assert(sizeof(PMap) == 2 * (D + 1) * (D + 1) * sizeof(E) &&
                offsetof(PMap, inv) == (D + 1) * (D + 1) * sizeof(E));
};

// The plane: HR2 (single), HLR2 (double).
template <class E>
struct PlanarInterface : HomogeneousInterface<E, 2, TableAt<H2Table<E>, 2>> {
  using Base = HomogeneousInterface<E, 2, TableAt<H2Table<E>, 2>>;
  using Base::at;
  using Base::make;
  using Base::Table;
  using typename Base::PMap;
  using typename Base::Point;
  using Line = typename Base::Hyperplane;

  // Positive for three points of positive weight turning counter-clockwise.
  static Sign Orient(const Point& p, const Point& q, const Point& r) noexcept {
    return Sign{Table().Orient(at(p), at(q), at(r))};
  }
  static Line Join(const Point& p, const Point& q) noexcept {
    return make([&](Line& r) { Table().Join(at(p), at(q), at(r)); });
  }
  static Point Meet(const Line& K, const Line& L) noexcept {
    return make([&](Point& r) { Table().Meet(at(K), at(L), at(r)); });
  }
  static Line MapLine(const Line& L, const PMap& m) noexcept {
    return make([&](Line& r) { Table().MapLine(at(L), at(m), at(r)); });
  }
};

// Space: HR3 (single), HLR3 (double).
template <class E>
struct SpatialInterface : HomogeneousInterface<E, 3, TableAt<H3Table<E>, 3>> {
  using Base = HomogeneousInterface<E, 3, TableAt<H3Table<E>, 3>>;
  using Base::at;
  using Base::make;
  using Base::make_checked;
  using Base::make_unless_fault;
  using Base::Table;
  using typename Base::PMap;
  using typename Base::Point;
  using Plane = typename Base::Hyperplane;

  struct Line {
    front_detail::Elements<E, 6> k;  // k01, k02, k12, k03, k13, k23
    E* data() noexcept { return k.data(); }
    const E* data() const noexcept { return k.data(); }
    friend bool operator==(const Line&, const Line&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Line& n) { return out << n.k; }
  };
  static_assert(std::is_standard_layout_v<Line> && sizeof(Line) == 6 * sizeof(E));

  // Positive for four points of positive weight whose edges from p to q, r
  // and s form a right-handed triple.
  static Sign Orient(const Point& p, const Point& q, const Point& r, const Point& s) noexcept {
    return Sign{Table().Orient(at(p), at(q), at(r), at(s))};
  }
  static Line LineFromTwoPoints(const Point& p, const Point& q) noexcept {
    return make([&](Line& r) { Table().LineFromTwoPoints(at(p), at(q), at(r)); });
  }
  static Plane PlaneFromThreePoints(const Point& p, const Point& q, const Point& r) noexcept {
    return make([&](Plane& res) { Table().PlaneFromThreePoints(at(p), at(q), at(r), at(res)); });
  }
  static Plane PlaneFromLineAndPoint(const Line& n, const Point& r) noexcept {
    return make([&](Plane& res) { Table().PlaneFromLineAndPoint(at(n), at(r), at(res)); });
  }
  // The same line coordinates as LineFromTwoPoints, up to a factor that may
  // be negative.
  static Line LineFromTwoPlanes(const Plane& P, const Plane& Q) noexcept {
    return make([&](Line& res) { Table().LineFromTwoPlanes(at(P), at(Q), at(res)); });
  }
  static Point PointFromThreePlanes(const Plane& P, const Plane& Q, const Plane& R) noexcept {
    return make([&](Point& res) { Table().PointFromThreePlanes(at(P), at(Q), at(R), at(res)); });
  }
  static Point PointFromLineAndPlane(const Line& n, const Plane& R) noexcept {
    return make([&](Point& res) { Table().PointFromLineAndPlane(at(n), at(R), at(res)); });
  }
  static double Dist(const Point& a, const Point& b) noexcept { return Table().Dist(at(a), at(b)); }
  static double DistSqr(const Point& a, const Point& b) noexcept { return Table().DistSqr(at(a), at(b)); }
  static Point InvMapPoint(const Point& p, const PMap& m) noexcept {
    return make([&](Point& r) { Table().InvMapPoint(at(p), at(m), at(r)); });
  }
  static Plane MapPlane(const Plane& P, const PMap& m) noexcept {
    return make([&](Plane& r) { Table().MapPlane(at(P), at(m), at(r)); });
  }
  static Plane InvMapPlane(const Plane& P, const PMap& m) noexcept {
    return make([&](Plane& r) { Table().InvMapPlane(at(P), at(m), at(r)); });
  }
  static PMap InvMap(const PMap& m) noexcept {
    return make([&](PMap& r) { Table().InvMap(at(m), at(r)); });
  }
  // The view from obs towards foc with upp marking up. Preconditions, in the
  // order they are tested: foc has a positive weight; obs and upp have
  // non-negative weights (zero puts them at infinity: an observer at
  // infinity makes a parallel view); upp does not lie on the line of sight.
  // The image of a point has its first coordinate to the right, the second
  // up and the third towards the observer, which maps to infinity.
  static PMap PerspMap(const Point& obs, const Point& foc, const Point& upp) {
    return make_checked([&](PMap& r) { Table().PerspMap(at(obs), at(foc), at(upp), at(r)); });
  }
  // Nothing when a precondition fails (see the top of this header).
  static std::optional<PMap> TryPerspMap(const Point& obs, const Point& foc, const Point& upp) noexcept {
    return make_unless_fault([&](PMap& r) { Table().PerspMap(at(obs), at(foc), at(upp), at(r)); });
  }
};

// Each interface is a type of its own, so that compilers and test names say
// HR2, not the template it is made from.
struct HR2 : PlanarInterface<float> {};
struct HLR2 : PlanarInterface<double> {};
struct HR3 : SpatialInterface<float> {};
struct HLR3 : SpatialInterface<double> {};

}  // namespace plumb
