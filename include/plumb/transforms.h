// plumb: maps built from translations, scalings, rotations and matrices, and
// the transpose, sum, difference and scale of matrices. The C++ front of the
// tables MI_HR2Maps, MI_HLR2Maps, MI_HR3Maps, MI_HLR3Maps and MI_R2x2Ops ...
// MI_LR6x6Ops; every call goes through them.
//
//   HLR3::PMap m = HLR3::CompMap(HLR3Maps::Rotation(std::numbers::pi / 2, {0, 0, 1}),
//                                HLR3Maps::Translation({10, 0, 0}));  // turn, then move
//   HLR3::Point p = HLR3::MapPoint(HLR3::FromCartesian({1, 0, 0}), m);  // (10, 1, 0)
//
// Points are row vectors with the weight first: a map applies as p . dir, so
// the translation of dir stands in row 0, and CompMap(m, n) applies m first.
// Matrices add, subtract and scale with + - and * (plumb::Matrix values;
// they need this header). Every map made here carries its inverse in inv. Scaling by a zero factor,
// a rotation about a zero axis and FromMatrix of a matrix without an inverse
// report a fault through the hook; when the hook returns, the map is NaN
// everywhere. Under plumb::FaultsAsExceptions they throw plumb::FaultError;
// TryScaling, TryRotation, TryRotationAbout and TryFromMatrix return an empty
// std::optional instead.
#pragma once

#include <optional>
#include <type_traits>

#include "plumb/abi.h"
#include "plumb/homogeneous.h"
#include "plumb/matrices.h"
#include "plumb/values.h"

namespace plumb {

// What the maps of the plane and of space share. H is the homogeneous
// interface of the same dimension and precision (HR2 ... HLR3).
template <class H, class TableOf>
struct MapsInterface : front_detail::Calls {
  // The interface table, reached at run time (plumb/tables.h).
  static const auto& Table() noexcept { return TableOf::get(); }
  using E = typename H::ElemT;
  using PMap = typename H::PMap;
  using CartesianT = typename H::CartesianT;
  static constexpr int D = static_cast<int>(sizeof(CartesianT) / sizeof(E));
  using MatrixT = Matrix<E, D + 1>;  // R3x3::T ... LR4x4::T
  static_assert(std::is_trivially_copyable_v<PMap> && sizeof(PMap) == 2 * (D + 1) * (D + 1) * sizeof(E));

  static PMap Identity() noexcept {
    return map([&](E* r) { Table().Identity(r); });
  }
  // Moves a point of weight w by w * d.
  static PMap Translation(const CartesianT& d) noexcept {
    return map([&](E* r) { Table().Translation(d.data(), r); });
  }
  // Factor s[j] along axis j; no factor may be zero.
  static PMap Scaling(const CartesianT& s) {
    return checked_map([&](E* r) { Table().Scaling(s.data(), r); });
  }
  // The same factor along every axis (rounded to the element type once).
  static PMap Scaling(double s) { return Scaling(factors(s)); }
  // dir = m, inv = its inverse by elimination; m must have one.
  static PMap FromMatrix(const MatrixT& m) {
    return checked_map([&](E* r) { Table().FromMatrix(m.front().data(), r); });
  }
  // Nothing when a factor is zero, or m has no inverse (the fault goes no
  // further).
  static std::optional<PMap> TryScaling(const CartesianT& s) noexcept {
    return try_map([&](E* r) { Table().Scaling(s.data(), r); });
  }
  static std::optional<PMap> TryScaling(double s) noexcept { return TryScaling(factors(s)); }
  static std::optional<PMap> TryFromMatrix(const MatrixT& m) noexcept {
    return try_map([&](E* r) { Table().FromMatrix(m.front().data(), r); });
  }
  // The map back: inv and dir exchanged.
  static PMap InvMap(const PMap& m) noexcept {
    return map([&](E* r) { Table().InvMap(m.data(), r); });
  }

 protected:
  // The front's one way to a result (values.h): NaN until the entry writes it.
  template <class Entry>
  static PMap map(Entry entry) noexcept {
    return make([&](PMap& r) { entry(at(r)); });
  }
  // The same for an entry with a precondition: a FaultError under
  // FaultsAsExceptions, or nothing in a Try form.
  template <class Entry>
  static PMap checked_map(Entry entry) {
    return make_checked([&](PMap& r) { entry(at(r)); });
  }
  template <class Entry>
  static std::optional<PMap> try_map(Entry entry) noexcept {
    return make_unless_fault([&](PMap& r) { entry(at(r)); });
  }

 private:
  static CartesianT factors(double s) noexcept {
    CartesianT v;
    for (int j = 0; j < D; ++j) v.data()[j] = static_cast<E>(s);
    return v;
  }
};

// The plane: HR2Maps (single), HLR2Maps (double). A positive angle, in
// radians, turns counter-clockwise, from the x axis towards the y axis.
template <class H, class TableOf>
struct PlanarMapsInterface : MapsInterface<H, TableOf> {
  // The interface table, reached at run time (plumb/tables.h).
  static const auto& Table() noexcept { return TableOf::get(); }
  using Base = MapsInterface<H, TableOf>;
  using typename Base::CartesianT;
  using typename Base::E;
  using typename Base::PMap;

  static PMap Rotation(double angle) noexcept {
    return Base::map([&](E* r) { Table().Rotation(angle, r); });
  }
  // The rotation that keeps c in place.
  static PMap RotationAbout(double angle, const CartesianT& c) noexcept {
    return Base::map([&](E* r) { Table().RotationAbout(angle, c.data(), r); });
  }
};

// Space: HR3Maps (single), HLR3Maps (double). A positive angle turns
// counter-clockwise when the axis points at the viewer (right-handed). The
// axis need not be a unit vector, but must not be zero.
template <class H, class TableOf>
struct SpatialMapsInterface : MapsInterface<H, TableOf> {
  // The interface table, reached at run time (plumb/tables.h).
  static const auto& Table() noexcept { return TableOf::get(); }
  using Base = MapsInterface<H, TableOf>;
  using typename Base::CartesianT;
  using typename Base::E;
  using typename Base::PMap;

  static PMap Rotation(double angle, const CartesianT& axis) {
    return Base::checked_map([&](E* r) { Table().Rotation(angle, axis.data(), r); });
  }
  // The rotation about the line through c along axis.
  static PMap RotationAbout(double angle, const CartesianT& axis, const CartesianT& c) {
    return Base::checked_map([&](E* r) { Table().RotationAbout(angle, axis.data(), c.data(), r); });
  }
  // Nothing for a zero axis (the fault goes no further).
  static std::optional<PMap> TryRotation(double angle, const CartesianT& axis) noexcept {
    return Base::try_map([&](E* r) { Table().Rotation(angle, axis.data(), r); });
  }
  static std::optional<PMap> TryRotationAbout(double angle, const CartesianT& axis, const CartesianT& c) noexcept {
    return Base::try_map([&](E* r) { Table().RotationAbout(angle, axis.data(), c.data(), r); });
  }
};

using HR2Maps = PlanarMapsInterface<HR2, table::HR2Maps>;
using HLR2Maps = PlanarMapsInterface<HLR2, table::HLR2Maps>;
using HR3Maps = SpatialMapsInterface<HR3, table::HR3Maps>;
using HLR3Maps = SpatialMapsInterface<HLR3, table::HLR3Maps>;

// Element-wise operations on the matrices of one matrix interface M, every
// order (6 included): R2x2Ops ... R6x6Ops, LR2x2Ops ... LR6x6Ops.
template <class M, class TableOf>
struct MatrixOpsInterface : front_detail::Calls {
  // The interface table, reached at run time (plumb/tables.h).
  static const auto& Table() noexcept { return TableOf::get(); }
  using E = typename M::ElemT;
  using T = typename M::T;

  static T Transpose(const T& m) noexcept {
    return matrix([&](E* r) { Table().Transpose(m.front().data(), r); });
  }
  static T Add(const T& m, const T& n) noexcept {
    return matrix([&](E* r) { Table().Add(m.front().data(), n.front().data(), r); });
  }
  static T Sub(const T& m, const T& n) noexcept {
    return matrix([&](E* r) { Table().Sub(m.front().data(), n.front().data(), r); });
  }
  // s times every element.
  static T Scale(double s, const T& m) noexcept {
    return matrix([&](E* r) { Table().Scale(s, m.front().data(), r); });
  }

 private:
  // The front's one way to a result (values.h): NaN until the entry writes it.
  template <class Entry>
  static T matrix(Entry entry) noexcept {
    return make([&](T& r) { entry(at(r)); });
  }
};

namespace front_detail {
// The table of the element-wise operations on the matrices of order N.
template <class E, int N>
using MatrixOpsTable = TableAt<plumb::MatrixOpsTable<E>, N>;
}  // namespace front_detail

// The operations on plumb::Matrix<E, N>: R3x3Ops is MatrixOps<float, 3>.
template <class E, int N>
  requires(N == 2 || N == 3 || N == 4 || N == 6)
using MatrixOps = MatrixOpsInterface<MatrixRep<E, N>, front_detail::MatrixOpsTable<E, N>>;

using R2x2Ops = MatrixOps<float, 2>;
using R3x3Ops = MatrixOps<float, 3>;
using R4x4Ops = MatrixOps<float, 4>;
using R6x6Ops = MatrixOps<float, 6>;
using LR2x2Ops = MatrixOps<double, 2>;
using LR3x3Ops = MatrixOps<double, 3>;
using LR4x4Ops = MatrixOps<double, 4>;
using LR6x6Ops = MatrixOps<double, 6>;

// The operators: each is the named operation, bit for bit (m * n, v * m and
// m * v are in plumb/matrices.h). s * m and m * s are one entry, Scale: each
// element times s in double, rounded once.
template <class E, int N>
Matrix<E, N> operator+(const Matrix<E, N>& m, const Matrix<E, N>& n) noexcept {
  return MatrixOps<E, N>::Add(m, n);
}
template <class E, int N>
Matrix<E, N> operator-(const Matrix<E, N>& m, const Matrix<E, N>& n) noexcept {
  return MatrixOps<E, N>::Sub(m, n);
}
template <class E, int N>
Matrix<E, N> operator*(double s, const Matrix<E, N>& m) noexcept {
  return MatrixOps<E, N>::Scale(s, m);
}
template <class E, int N>
Matrix<E, N> operator*(const Matrix<E, N>& m, double s) noexcept {
  return MatrixOps<E, N>::Scale(s, m);
}

}  // namespace plumb
