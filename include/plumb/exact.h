// plumb: exact-sign predicates, the C++ front of the tables MI_R2Exact,
// MI_LR2Exact (points of the plane), MI_R3Exact, MI_LR3Exact (points of
// space), MI_HR2Exact ... MI_HLR3Exact (homogeneous records) and the batches
// MI_R2ExactBatch ... MI_LR3ExactBatch.
//
//   if (LR2Exact::Orient(a, b, c) == Sign::Positive) ...   // a, b, c counter-clockwise
//   Sign s = LR3Exact::InSphere(a, b, c, d, e);             // e inside, if Orient(a, b, c, d) > 0
//   LR2ExactBatch::InCircle(as, bs, cs, ds, signs);         // std::span<Sign> signs
//
// Each result is the sign of a determinant of the exact real values of the
// arguments, whatever their magnitudes (subnormal or near overflow): never a
// rounding's. An infinity or a NaN among the arguments gives Sign::Zero.
// docs/exact.md gives the determinants, and how the answer is found fast.
#pragma once

#include <cstddef>
#include <span>
#include <type_traits>

#include "plumb/abi.h"
#include "plumb/batch.h"
#include "plumb/homogeneous.h"
#include "plumb/tables.h"
#include "plumb/vectors.h"

namespace plumb {

namespace exact_detail {
inline int* signs(std::span<Sign> r) noexcept { return reinterpret_cast<int*>(r.data()); }  // Sign is its int
}  // namespace exact_detail

// The plane: R2Exact (single), LR2Exact (double); points are R2::T, LR2::T.
template <class E, class TableOf>
struct Exact2Interface {
  // The interface table, reached at run time (plumb/tables.h).
  static const auto& Table() noexcept { return TableOf::get(); }
  using T = Vector<E, 2>;
  // The sign of det [b - a; c - a]: Positive when a, b, c turn counter-clockwise.
  static Sign Orient(const T& a, const T& b, const T& c) noexcept {
    return Sign{Table().Orient(a.data(), b.data(), c.data())};
  }
  // Positive when d lies inside the circle through a, b, c and they turn
  // counter-clockwise; the opposite when they turn clockwise; Zero on it.
  static Sign InCircle(const T& a, const T& b, const T& c, const T& d) noexcept {
    return Sign{Table().InCircle(a.data(), b.data(), c.data(), d.data())};
  }
};

// Space: R3Exact (single), LR3Exact (double); points are R3::T, LR3::T.
template <class E, class TableOf>
struct Exact3Interface {
  // The interface table, reached at run time (plumb/tables.h).
  static const auto& Table() noexcept { return TableOf::get(); }
  using T = Vector<E, 3>;
  // The sign of det [b - a; c - a; d - a]: Positive when the edges from a to
  // b, c, d form a right-handed triple.
  static Sign Orient(const T& a, const T& b, const T& c, const T& d) noexcept {
    return Sign{Table().Orient(a.data(), b.data(), c.data(), d.data())};
  }
  // Positive when e lies inside the sphere through a, b, c, d and their
  // Orient is Positive; the opposite when it is Negative; Zero on it.
  static Sign InSphere(const T& a, const T& b, const T& c, const T& d, const T& e) noexcept {
    return Sign{Table().InSphere(a.data(), b.data(), c.data(), d.data(), e.data())};
  }
};

// The exact Side and Orient of the homogeneous records of H (HR2 ... HLR3).
template <class H, class TableOf>
struct HomogeneousExactInterface {
  // The interface table, reached at run time (plumb/tables.h).
  static const auto& Table() noexcept { return TableOf::get(); }
  using Point = typename H::Point;
  using Hyperplane = typename H::Hyperplane;  // H::Line of the plane, H::Plane of space
  // The sign of p . f, exactly.
  static Sign Side(const Point& p, const Hyperplane& f) noexcept {
    return Sign{Table().Side(p.data(), f.data())};
  }
  // The sign of the determinant of the points' coordinates (3 or 4 of them).
  template <class... P>
  static Sign Orient(const Point& p, const P&... q) noexcept
    requires(sizeof...(P) + 1 == sizeof(Point) / sizeof(typename H::ElemT) && (std::is_same_v<P, Point> && ...))
  {
    return Sign{Table().Orient(p.data(), q.data()...)};
  }
};

// The batches: count records of each point; element i of the result is the
// single entry's Sign on element i (sizes checked as in plumb/batch.h).
template <class E, class TableOf>
struct Exact2BatchInterface {
  // The interface table, reached at run time (plumb/tables.h).
  static const auto& Table() noexcept { return TableOf::get(); }
  using In = std::span<const Vector<E, 2>>;
  static void Orient(In a, In b, In c, std::span<Sign> r) {
    const std::size_t n = batch_detail::count("Orient", r, a, b, c);
    Table().Orient(batch_detail::elements<E>(a), batch_detail::elements<E>(b), batch_detail::elements<E>(c), n,
                 exact_detail::signs(r));
  }
  static void InCircle(In a, In b, In c, In d, std::span<Sign> r) {
    const std::size_t n = batch_detail::count("InCircle", r, a, b, c, d);
    Table().InCircle(batch_detail::elements<E>(a), batch_detail::elements<E>(b), batch_detail::elements<E>(c),
                   batch_detail::elements<E>(d), n, exact_detail::signs(r));
  }
};

template <class E, class TableOf>
struct Exact3BatchInterface {
  // The interface table, reached at run time (plumb/tables.h).
  static const auto& Table() noexcept { return TableOf::get(); }
  using In = std::span<const Vector<E, 3>>;
  static void Orient(In a, In b, In c, In d, std::span<Sign> r) {
    const std::size_t n = batch_detail::count("Orient", r, a, b, c, d);
    Table().Orient(batch_detail::elements<E>(a), batch_detail::elements<E>(b), batch_detail::elements<E>(c),
                 batch_detail::elements<E>(d), n, exact_detail::signs(r));
  }
  static void InSphere(In a, In b, In c, In d, In e, std::span<Sign> r) {
    const std::size_t n = batch_detail::count("InSphere", r, a, b, c, d, e);
    Table().InSphere(batch_detail::elements<E>(a), batch_detail::elements<E>(b), batch_detail::elements<E>(c),
                   batch_detail::elements<E>(d), batch_detail::elements<E>(e), n, exact_detail::signs(r));
  }
};

struct R2Exact : Exact2Interface<float, table::R2Exact> {};
struct LR2Exact : Exact2Interface<double, table::LR2Exact> {};
struct R3Exact : Exact3Interface<float, table::R3Exact> {};
struct LR3Exact : Exact3Interface<double, table::LR3Exact> {};
struct HR2Exact : HomogeneousExactInterface<HR2, table::HR2Exact> {};
struct HLR2Exact : HomogeneousExactInterface<HLR2, table::HLR2Exact> {};
struct HR3Exact : HomogeneousExactInterface<HR3, table::HR3Exact> {};
struct HLR3Exact : HomogeneousExactInterface<HLR3, table::HLR3Exact> {};
struct R2ExactBatch : Exact2BatchInterface<float, table::R2ExactBatch> {};
struct LR2ExactBatch : Exact2BatchInterface<double, table::LR2ExactBatch> {};
struct R3ExactBatch : Exact3BatchInterface<float, table::R3ExactBatch> {};
struct LR3ExactBatch : Exact3BatchInterface<double, table::LR3ExactBatch> {};

}  // namespace plumb
