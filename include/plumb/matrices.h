// The C++ front of the square matrices: R2x2 ... R6x6 (single elements) and
// LR2x2 ... LR6x6 (double elements), and the rotation extras. Every call goes
// through the library's exported tables; values are plain arrays passed by
// reference and returned by value.
//
//   plumb::R3x3::T m = plumb::R3x3::Identity();
//   plumb::R3x3::Set(m, 0, 1, 2.5);
//   plumb::R3::T v = plumb::R3x3::MapRow({1, 2, 3}, m);
//
// Order 6 offers ten operations: it has no Null, Identity or precision
// conversion, and those names do not compile there.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <type_traits>

#include "plumb/abi.h"
#include "plumb/platform.h"
#include "plumb/tables.h"
#include "plumb/types.h"
#include "plumb/vectors.h"

namespace plumb {

template <class E, int N, const MatrixTable<E>& Table>
struct MatrixInterface {
  using ElemT = E;
  using RowT = Vec<E, N>;
  using T = Mat<E, N>;
  using RealT = Mat<float, N>;
  using LongRealT = Mat<double, N>;
  using Index = plumb::Index<N>;

  static_assert(sizeof(T) == sizeof(E) * N * N, "a matrix is its N * N elements, row after row");

  // Order 6 fills ten of the sixteen entries of its table.
  static constexpr bool kComplete = N != 6;

  static T Null()
    requires kComplete
  {
    T r;
    Table.Null(data(r));
    return r;
  }
  static T Identity()
    requires kComplete
  {
    T r;
    Table.Identity(data(r));
    return r;
  }

  static double Get(const T& m, Index i, Index j) { return Table.Get(data(m), i, j); }
  static void Set(T& a, Index i, Index j, double x) { Table.Set(data(a), i, j, x); }

  // The row vector a times m.
  static RowT MapRow(const RowT& a, const T& m) {
    RowT r;
    Table.MapRow(a.data(), data(m), r.data());
    return r;
  }
  // m times the column vector a.
  static RowT MapCol(const T& m, const RowT& a) {
    RowT r;
    Table.MapCol(data(m), a.data(), r.data());
    return r;
  }
  // m * n: for row vectors, m applies first.
  static T Mul(const T& m, const T& n) {
    T r;
    Table.Mul(data(m), data(n), data(r));
    return r;
  }

  static double Det(const T& m) { return Table.Det(data(m)); }

  // Order 6 has no inverse and no adjugate: every call is a fault report.
  // If the installed hook returns, the result is NaN everywhere.
  static T Inv(const T& m) {
    T r = unset();
    Table.Inv(data(m), data(r));
    return r;
  }
  static T Adj(const T& m) {
    T r = unset();
    Table.Adj(data(m), data(r));
    return r;
  }

  static RealT ToReal(const T& m)
    requires kComplete
  {
    RealT r;
    Table.ToReal(data(m), r[0].data());
    return r;
  }
  static LongRealT ToLongReal(const T& m)
    requires kComplete
  {
    LongRealT r;
    Table.ToLongReal(data(m), r[0].data());
    return r;
  }
  static T FromReal(const RealT& c)
    requires kComplete
  {
    T r;
    Table.FromReal(c[0].data(), data(r));
    return r;
  }
  static T FromLongReal(const LongRealT& c)
    requires kComplete
  {
    T r;
    Table.FromLongReal(c[0].data(), data(r));
    return r;
  }

  // Writes m to wr, by default one row a line with the columns lined up.
  // Lets the writer's Wr::Failure and Thread::Alerted pass.
  static void Print(Wr& wr, const T& m, const char* olp = text_defaults::kMatrixOuterLeft,
                    const char* osep = text_defaults::kMatrixOuterSep,
                    const char* orp = text_defaults::kMatrixOuterRight,
                    const char* ilp = text_defaults::kMatrixInnerLeft,
                    const char* isep = text_defaults::kMatrixInnerSep,
                    const char* irp = text_defaults::kMatrixInnerRight, Fmt<E> fmt = text_defaults::kFmt<E>,
                    uint8_t align = text_defaults::kMatrixAlign) {
    Table.Print(&wr, data(m), olp, osep, orp, ilp, isep, irp, fmt, align);
  }

  static std::string ToText(const T& m) {
    char* text = Table.ToText(data(m));
    if (text == nullptr) return {};
    std::string r(text);
    std::free(text);
    return r;
  }

 private:
  static const E* data(const T& m) { return m[0].data(); }
  static E* data(T& m) { return m[0].data(); }
  static T unset() {
    T r;
    for (auto& row : r) row.fill(static_cast<E>(__builtin_nan("")));
    return r;
  }
};

using R2x2 = MatrixInterface<float, 2, MI_R2x2>;
using R3x3 = MatrixInterface<float, 3, MI_R3x3>;
using R4x4 = MatrixInterface<float, 4, MI_R4x4>;
using R6x6 = MatrixInterface<float, 6, MI_R6x6>;
using LR2x2 = MatrixInterface<double, 2, MI_LR2x2>;
using LR3x3 = MatrixInterface<double, 3, MI_LR3x3>;
using LR4x4 = MatrixInterface<double, 4, MI_LR4x4>;
using LR6x6 = MatrixInterface<double, 6, MI_LR6x6>;

// A matrix row is the vector of the same order and precision, one type.
static_assert(std::is_same_v<R2x2::RowT, R2::T> && std::is_same_v<LR2x2::RowT, LR2::T>);
static_assert(std::is_same_v<R3x3::RowT, R3::T> && std::is_same_v<R3x3::RowT, LR3::RealT>);
static_assert(std::is_same_v<LR3x3::RowT, LR3::T> && std::is_same_v<LR3x3::RowT, R3::LongRealT>);
static_assert(std::is_same_v<R4x4::RowT, R4::T> && std::is_same_v<LR4x4::RowT, LR4::T>);
static_assert(std::is_same_v<R6x6::RowT, R6::T> && std::is_same_v<LR6x6::RowT, LR6::T>);
static_assert(std::is_same_v<R3x3::RealT, R3x3::T> && std::is_same_v<R3x3::LongRealT, LR3x3::T>);

// Scaled rotation matrices. For row vectors (MapRow) a positive angle, in
// radians, turns counter-clockwise: from the first axis towards the second in
// order 2, right-handed about the axis in order 3. The order-3 axis is not
// normalised: the result is scale times a rotation only for a unit axis.
template <class E, const Matrix2x2ExtrasTable<E>& Table>
struct Matrix2x2ExtrasInterface {
  using T = Mat<E, 2>;
  static T Rotation(double angle, double scale = 1.0) {
    T r;
    Table.Rotation(angle, scale, r[0].data());
    return r;
  }
};

template <class E, const Matrix3x3ExtrasTable<E>& Table>
struct Matrix3x3ExtrasInterface {
  using T = Mat<E, 3>;
  static T Rotation(double angle, const Vec<E, 3>& axis, double scale = 1.0) {
    T r;
    Table.Rotation(angle, axis.data(), scale, r[0].data());
    return r;
  }
};

using R2x2Extras = Matrix2x2ExtrasInterface<float, MI_R2x2Extras>;
using LR2x2Extras = Matrix2x2ExtrasInterface<double, MI_LR2x2Extras>;
using R3x3Extras = Matrix3x3ExtrasInterface<float, MI_R3x3Extras>;
using LR3x3Extras = Matrix3x3ExtrasInterface<double, MI_LR3x3Extras>;
// The extras of order 4 declare no operation.

}  // namespace plumb
