// plumb: the C++ front of the batch tables. One call applies an operation to
// every record of a span; element i of the result is exactly the single
// operation's result on element i, bit for bit.
//
//   std::vector<plumb::R4::T> pts = ..., out(pts.size());
//   plumb::R4x4Batch::MapRow(pts, m, out);      // out[i] = R4x4::MapRow(pts[i], m)
//   plumb::R3Batch::Dot(a, b, dots);           // std::span<double> dots
//
// Sizes are checked before the table is called: the per-element arguments
// must have the same length, and the result must be at least that long (only
// that many records are written). Otherwise std::length_error is thrown and
// nothing is written. A result span may be exactly an argument span; other
// overlap is not allowed.
//
// Faults: HR2Batch::ToCartesian ... HLR3Batch::ToCartesian give NaN
// coordinates for every point of weight zero and report one fault, through
// the fault hook, for the first of them (docs/batch.md); QBatch::ToRotation
// and LQBatch::ToRotation likewise for zero quaternions, and Rotate for a
// zero quaternion (every result NaN). Under plumb::FaultsAsExceptions that
// fault is thrown as plumb::FaultError, after every result is written.
#pragma once

#include <cstddef>
#include <span>
#include <stdexcept>
#include <string>

#include "plumb/abi.h"
#include "plumb/homogeneous.h"
#include "plumb/matrices.h"
#include "plumb/quaternions.h"
#include "plumb/tables.h"
#include "plumb/types.h"
#include "plumb/vectors.h"

namespace plumb {

namespace batch_detail {

// The number of records, after the checks: every argument as long as the
// first, the result at least as long.
template <class R, class A, class... B>
std::size_t count(const char* what, std::span<R> r, std::span<A> a, std::span<B>... b) {
  const std::size_t n = a.size();
  if (((b.size() != n) || ...)) {
    throw std::length_error(std::string(what) + ": the arguments differ in length");
  }
  if (r.size() < n) {
    throw std::length_error(std::string(what) + ": the result holds " + std::to_string(r.size()) +
                            " records, the arguments " + std::to_string(n));
  }
  return n;
}

// The elements of records, as the table takes them; scalar results as they are.
template <class E, class Rec>
const E* elements(std::span<const Rec> s) noexcept {
  return reinterpret_cast<const E*>(s.data());
}
template <class E, class Rec>
auto* elements(std::span<Rec> s) noexcept {
  if constexpr (std::is_same_v<Rec, double>) {
    return s.data();
  } else {
    return reinterpret_cast<E*>(s.data());
  }
}
template <class E, class Rec>
const E* shared(const Rec& x) noexcept {
  return reinterpret_cast<const E*>(&x);
}

// f(a..., count, r) for entries whose every argument is per element.
template <class E, class F, class R, class... A>
void each(F f, const char* what, std::span<R> r, std::span<const A>... a) {
  const std::size_t n = count(what, r, a...);
  f(elements<E>(a)..., n, elements<E>(r));
}

}  // namespace batch_detail

// R2Batch ... LR6Batch: Cross only for three components.
template <class E, int N, class TableOf>
struct VectorBatchInterface {
  // The interface table, reached at run time (plumb/tables.h).
  static const auto& Table() noexcept { return TableOf::get(); }
  using T = Vector<E, N>;  // the front's records, as R3::T
  using In = std::span<const T>;
  using Out = std::span<T>;
  using Scalars = std::span<double>;

  static void Add(In a, In b, Out r) { batch_detail::each<E>(Table().Add, "Add", r, a, b); }
  static void Sub(In a, In b, Out r) { batch_detail::each<E>(Table().Sub, "Sub", r, a, b); }
  static void Neg(In a, Out r) { batch_detail::each<E>(Table().Neg, "Neg", r, a); }
  static void Scale(double s, In a, Out r) {
    const std::size_t n = batch_detail::count("Scale", r, a);
    Table().Scale(s, batch_detail::elements<E>(a), n, batch_detail::elements<E>(r));
  }
  // s * a[i] + t * b[i]
  static void Mix(double s, In a, double t, In b, Out r) {
    const std::size_t n = batch_detail::count("Mix", r, a, b);
    Table().Mix(s, batch_detail::elements<E>(a), t, batch_detail::elements<E>(b), n, batch_detail::elements<E>(r));
  }
  static void Norm(In a, Scalars r) { batch_detail::each<E>(Table().Norm, "Norm", r, a); }
  static void NormSqr(In a, Scalars r) { batch_detail::each<E>(Table().NormSqr, "NormSqr", r, a); }
  static void Dist(In a, In b, Scalars r) { batch_detail::each<E>(Table().Dist, "Dist", r, a, b); }
  static void DistSqr(In a, In b, Scalars r) { batch_detail::each<E>(Table().DistSqr, "DistSqr", r, a, b); }
  static void Dot(In a, In b, Scalars r) { batch_detail::each<E>(Table().Dot, "Dot", r, a, b); }
  static void Dir(In a, Out r) { batch_detail::each<E>(Table().Dir, "Dir", r, a); }
  static void Cross(In a, In b, Out r)
    requires(N == 3)
  {
    batch_detail::each<E>(Table().Cross, "Cross", r, a, b);
  }
};

// R2x2Batch ... LR4x4Batch.
template <class E, int N, class TableOf>
struct MatrixBatchInterface {
  // The interface table, reached at run time (plumb/tables.h).
  static const auto& Table() noexcept { return TableOf::get(); }
  using T = Matrix<E, N>;
  using RowT = Vector<E, N>;

  // r[i] = a[i] m, one matrix for every row vector.
  static void MapRow(std::span<const RowT> a, const T& m, std::span<RowT> r) {
    const std::size_t n = batch_detail::count("MapRow", r, a);
    Table().MapRow(batch_detail::elements<E>(a), batch_detail::shared<E>(m), n, batch_detail::elements<E>(r));
  }
  // r[i] = m a[i], one matrix for every column vector.
  static void MapCol(const T& m, std::span<const RowT> a, std::span<RowT> r) {
    const std::size_t n = batch_detail::count("MapCol", r, a);
    Table().MapCol(batch_detail::shared<E>(m), batch_detail::elements<E>(a), n, batch_detail::elements<E>(r));
  }
  static void Mul(std::span<const T> m, std::span<const T> n, std::span<T> r) {
    batch_detail::each<E>(Table().Mul, "Mul", r, m, n);
  }
  static void Det(std::span<const T> m, std::span<double> r) { batch_detail::each<E>(Table().Det, "Det", r, m); }
  static void Inv(std::span<const T> m, std::span<T> r) { batch_detail::each<E>(Table().Inv, "Inv", r, m); }
};

// HR2Batch ... HLR3Batch, over the records of the single interface H.
template <class E, class H, class TableOf>
struct HomogeneousBatchInterface {
  // The interface table, reached at run time (plumb/tables.h).
  static const auto& Table() noexcept { return TableOf::get(); }
  using Point = typename H::Point;
  using Hyperplane = typename H::Base::Hyperplane;
  using PMap = typename H::PMap;
  using CartesianT = typename H::CartesianT;

  static void FromCartesian(std::span<const CartesianT> c, std::span<Point> r) {
    batch_detail::each<E>(Table().FromCartesian, "FromCartesian", r, c);
  }
  // A point of weight zero gives NaN coordinates; the first one is reported.
  static void ToCartesian(std::span<const Point> p, std::span<CartesianT> r) {
    front_detail::checked([&] { batch_detail::each<E>(Table().ToCartesian, "ToCartesian", r, p); });
  }
  // r[i] = p[i] . m.dir
  static void MapPoint(std::span<const Point> p, const PMap& m, std::span<Point> r) {
    const std::size_t n = batch_detail::count("MapPoint", r, p);
    Table().MapPoint(batch_detail::elements<E>(p), m.data(), n, batch_detail::elements<E>(r));
  }

 protected:
  // r[i] = m.inv . f[i]
  template <class F>
  static void map_hyperplanes(F f, const char* what, std::span<const Hyperplane> h, const PMap& m,
                              std::span<Hyperplane> r) {
    const std::size_t n = batch_detail::count(what, r, h);
    f(batch_detail::elements<E>(h), m.data(), n, batch_detail::elements<E>(r));
  }
};

template <class E, class H, class TableOf>
struct PlanarBatchInterface : HomogeneousBatchInterface<E, H, TableOf> {
  // The interface table, reached at run time (plumb/tables.h).
  static const auto& Table() noexcept { return TableOf::get(); }
  using Line = typename H::Line;
  static void MapLine(std::span<const Line> L, const typename H::PMap& m, std::span<Line> r) {
    PlanarBatchInterface::map_hyperplanes(Table().MapLine, "MapLine", L, m, r);
  }
};

template <class E, class H, class TableOf>
struct SpatialBatchInterface : HomogeneousBatchInterface<E, H, TableOf> {
  // The interface table, reached at run time (plumb/tables.h).
  static const auto& Table() noexcept { return TableOf::get(); }
  using Plane = typename H::Plane;
  static void MapPlane(std::span<const Plane> P, const typename H::PMap& m, std::span<Plane> r) {
    SpatialBatchInterface::map_hyperplanes(Table().MapPlane, "MapPlane", P, m, r);
  }
};

// QBatch, LQBatch.
template <class E, class TableOf>
struct QuaternionBatchInterface {
  // The interface table, reached at run time (plumb/tables.h).
  static const auto& Table() noexcept { return TableOf::get(); }
  using T = Quaternion<E>;
  using VectorT = Vector<E, 3>;
  using RotationT = Matrix<E, 3>;

  static void Mul(std::span<const T> a, std::span<const T> b, std::span<T> r) {
    batch_detail::each<E>(Table().Mul, "Mul", r, a, b);
  }
  // r[i] = a * v[i], one quaternion for every vector; a must not be zero.
  static void Rotate(const T& a, std::span<const VectorT> v, std::span<VectorT> r) {
    const std::size_t n = batch_detail::count("Rotate", r, v);
    front_detail::checked(
        [&] { Table().Rotate(a.data(), batch_detail::elements<E>(v), n, batch_detail::elements<E>(r)); });
  }
  static void Slerp(std::span<const T> a, std::span<const T> b, double t, std::span<T> r) {
    const std::size_t n = batch_detail::count("Slerp", r, a, b);
    Table().Slerp(batch_detail::elements<E>(a), batch_detail::elements<E>(b), t, n, batch_detail::elements<E>(r));
  }
  // A zero quaternion gives a NaN matrix; the first one is reported.
  static void ToRotation(std::span<const T> a, std::span<RotationT> r) {
    front_detail::checked([&] { batch_detail::each<E>(Table().ToRotation, "ToRotation", r, a); });
  }
};

using R2Batch = VectorBatchInterface<float, 2, table::R2Batch>;
using R3Batch = VectorBatchInterface<float, 3, table::R3Batch>;
using R4Batch = VectorBatchInterface<float, 4, table::R4Batch>;
using R5Batch = VectorBatchInterface<float, 5, table::R5Batch>;
using R6Batch = VectorBatchInterface<float, 6, table::R6Batch>;
using LR2Batch = VectorBatchInterface<double, 2, table::LR2Batch>;
using LR3Batch = VectorBatchInterface<double, 3, table::LR3Batch>;
using LR4Batch = VectorBatchInterface<double, 4, table::LR4Batch>;
using LR5Batch = VectorBatchInterface<double, 5, table::LR5Batch>;
using LR6Batch = VectorBatchInterface<double, 6, table::LR6Batch>;
using R2x2Batch = MatrixBatchInterface<float, 2, table::R2x2Batch>;
using R3x3Batch = MatrixBatchInterface<float, 3, table::R3x3Batch>;
using R4x4Batch = MatrixBatchInterface<float, 4, table::R4x4Batch>;
using LR2x2Batch = MatrixBatchInterface<double, 2, table::LR2x2Batch>;
using LR3x3Batch = MatrixBatchInterface<double, 3, table::LR3x3Batch>;
using LR4x4Batch = MatrixBatchInterface<double, 4, table::LR4x4Batch>;
using HR2Batch = PlanarBatchInterface<float, HR2, table::HR2Batch>;
using HLR2Batch = PlanarBatchInterface<double, HLR2, table::HLR2Batch>;
using HR3Batch = SpatialBatchInterface<float, HR3, table::HR3Batch>;
using HLR3Batch = SpatialBatchInterface<double, HLR3, table::HLR3Batch>;
using QBatch = QuaternionBatchInterface<float, table::QBatch>;
using LQBatch = QuaternionBatchInterface<double, table::LQBatch>;

}  // namespace plumb
