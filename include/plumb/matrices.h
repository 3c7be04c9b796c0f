// The C++ front of the square matrices: R2x2 ... R6x6 (single elements) and
// LR2x2 ... LR6x6 (double elements), and the rotation extras. Every call goes
// through the library's exported tables; values (plumb::Matrix, values.h) are
// passed by reference and returned by value, and the operators call the same
// entries as the named operations.
//
//   plumb::R3x3::T m = plumb::R3x3::Identity();
//   plumb::R3x3::Set(m, 0, 1, 2.5);
//   plumb::R3::T v = plumb::R3x3::MapRow({1, 2, 3}, m);   // also R3::T{1, 2, 3} * m
//
// Order 6 offers eight operations: it has no Null, Identity or precision
// conversion, and those names do not compile there; Inv and Adj do not compile
// either, with a message that names what to use instead: the inverse and the
// solve of any order, plumb::RNxN and plumb::LRNxN (plumb/solve.h).
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <type_traits>

#include "plumb/abi.h"
#include "plumb/platform.h"
#include "plumb/tables.h"
#include "plumb/types.h"
#include "plumb/values.h"
#include "plumb/vectors.h"

namespace plumb {

// A representation interface (R3x3Rep, LR6x6Rep, ...): the matrix type and
// its element type. The matrix interface of the same name declares the same
// two types.
template <class E, int N>
struct MatrixRep {
  using T = Matrix<E, N>;
  using ElemT = E;
};

template <class E, int N>
struct MatrixInterface : MatrixRep<E, N>, front_detail::Calls {
  using typename MatrixRep<E, N>::T;
  using typename MatrixRep<E, N>::ElemT;
  using RowT = Vector<E, N>;
  using RealT = Matrix<float, N>;
  using LongRealT = Matrix<double, N>;
  using Index = plumb::Index<N>;
  static const MatrixTable<E>& Table() noexcept { return front_detail::matrix_table<E, N>(); }

  // Order 6 fills ten of the sixteen entries of its table.
  static constexpr bool kComplete = N != 6;

  static T Null() noexcept
    requires kComplete
  {
    return make([](T& r) { Table().Null(at(r)); });
  }
  static T Identity() noexcept
    requires kComplete
  {
    return make([](T& r) { Table().Identity(at(r)); });
  }

  static double Get(const T& m, Index i, Index j) noexcept { return Table().Get(at(m), i, j); }
  static void Set(T& a, Index i, Index j, double x) noexcept { Table().Set(at(a), i, j, x); }

  // The row vector a times m.
  static RowT MapRow(const RowT& a, const T& m) noexcept {
    return make([&](RowT& r) { Table().MapRow(at(a), at(m), at(r)); });
  }
  // m times the column vector a.
  static RowT MapCol(const T& m, const RowT& a) noexcept {
    return make([&](RowT& r) { Table().MapCol(at(m), at(a), at(r)); });
  }
  // m * n: for row vectors, m applies first.
  static T Mul(const T& m, const T& n) noexcept { return make([&](T& r) { Table().Mul(at(m), at(n), at(r)); }); }

  static double Det(const T& m) noexcept { return Table().Det(at(m)); }

  // Order 6 has no inverse and no adjugate: its table's entries only report a
  // fault, and here the names do not compile; RNxN::Inv and LRNxN::Inv
  // (plumb/solve.h) invert a matrix of any order, 6 included.
  static T Inv(const T& m) noexcept {
    static_assert(kComplete,
                  "R6x6 and LR6x6 have no Inv (their table entry only reports a fault): use plumb::RNxN::Inv "
                  "or plumb::LRNxN::Inv, and ::Solve for a system (plumb/solve.h), elimination with partial "
                  "pivoting of any order");
    return make([&](T& r) { Table().Inv(at(m), at(r)); });
  }
  static T Adj(const T& m) noexcept {
    static_assert(kComplete,
                  "R6x6 and LR6x6 have no Adj (their table entry only reports a fault): use plumb::RNxN::Inv "
                  "or plumb::LRNxN::Inv, and ::Solve for a system (plumb/solve.h), elimination with partial "
                  "pivoting of any order");
    return make([&](T& r) { Table().Adj(at(m), at(r)); });
  }

  static RealT ToReal(const T& m) noexcept
    requires kComplete
  {
    return make([&](RealT& r) { Table().ToReal(at(m), at(r)); });
  }
  static LongRealT ToLongReal(const T& m) noexcept
    requires kComplete
  {
    return make([&](LongRealT& r) { Table().ToLongReal(at(m), at(r)); });
  }
  static T FromReal(const RealT& c) noexcept
    requires kComplete
  {
    return make([&](T& r) { Table().FromReal(at(c), at(r)); });
  }
  static T FromLongReal(const LongRealT& c) noexcept
    requires kComplete
  {
    return make([&](T& r) { Table().FromLongReal(at(c), at(r)); });
  }

  // Writes m to wr, by default one row a line with the columns lined up; the
  // second form changes the number format (and the alignment) alone. Lets the
  // writer's Wr::Failure and Thread::Alerted pass.
  static void Print(Wr& wr, const T& m, const char* olp = text_defaults::kMatrixOuterLeft,
                    const char* osep = text_defaults::kMatrixOuterSep,
                    const char* orp = text_defaults::kMatrixOuterRight,
                    const char* ilp = text_defaults::kMatrixInnerLeft,
                    const char* isep = text_defaults::kMatrixInnerSep,
                    const char* irp = text_defaults::kMatrixInnerRight, Fmt<E> fmt = text_defaults::kFmt<E>,
                    uint8_t align = text_defaults::kMatrixAlign) {
    Table().Print(&wr, at(m), olp, osep, orp, ilp, isep, irp, fmt, align);
  }
  static void Print(Wr& wr, const T& m, Fmt<E> fmt, uint8_t align = text_defaults::kMatrixAlign) {
    Print(wr, m, text_defaults::kMatrixOuterLeft, text_defaults::kMatrixOuterSep, text_defaults::kMatrixOuterRight,
          text_defaults::kMatrixInnerLeft, text_defaults::kMatrixInnerSep, text_defaults::kMatrixInnerRight, fmt,
          align);
  }

  static std::string ToText(const T& m) { return front_detail::take_text(Table().ToText(at(m))); }
};

// Each interface is a type of its own, so that compilers and test names say
// R2x2, not the template it is made from.
struct R2x2 : MatrixInterface<float, 2> {};
struct R3x3 : MatrixInterface<float, 3> {};
struct R4x4 : MatrixInterface<float, 4> {};
struct R6x6 : MatrixInterface<float, 6> {};
struct LR2x2 : MatrixInterface<double, 2> {};
struct LR3x3 : MatrixInterface<double, 3> {};
struct LR4x4 : MatrixInterface<double, 4> {};
struct LR6x6 : MatrixInterface<double, 6> {};

using R2x2Rep = MatrixRep<float, 2>;
using R3x3Rep = MatrixRep<float, 3>;
using R4x4Rep = MatrixRep<float, 4>;
using R6x6Rep = MatrixRep<float, 6>;
using LR2x2Rep = MatrixRep<double, 2>;
using LR3x3Rep = MatrixRep<double, 3>;
using LR4x4Rep = MatrixRep<double, 4>;
using LR6x6Rep = MatrixRep<double, 6>;

// A matrix row is the vector of the same order and precision, one type.
static_assert(std::is_same_v<R2x2::RowT, R2::T> && std::is_same_v<LR2x2::RowT, LR2::T>);
static_assert(std::is_same_v<R3x3::RowT, R3::T> && std::is_same_v<R3x3::RowT, LR3::RealT>);
static_assert(std::is_same_v<LR3x3::RowT, LR3::T> && std::is_same_v<LR3x3::RowT, R3::LongRealT>);
static_assert(std::is_same_v<R4x4::RowT, R4::T> && std::is_same_v<LR4x4::RowT, LR4::T>);
static_assert(std::is_same_v<R6x6::RowT, R6::T> && std::is_same_v<LR6x6::RowT, LR6::T>);
static_assert(std::is_same_v<R3x3::RealT, R3x3::T> && std::is_same_v<R3x3::LongRealT, LR3x3::T>);
static_assert(std::is_same_v<R3x3Rep::T, R3x3::T> && std::is_same_v<LR6x6Rep::T, LR6x6::T>);

// The operators: each is the named operation, bit for bit. Vectors are rows:
// a * m is MapRow(a, m); m * a, for a column vector, is MapCol(m, a).
template <class E, int N>
Vector<E, N> operator*(const Vector<E, N>& a, const Matrix<E, N>& m) noexcept {
  return MatrixInterface<E, N>::MapRow(a, m);
}
template <class E, int N>
Vector<E, N> operator*(const Matrix<E, N>& m, const Vector<E, N>& a) noexcept {
  return MatrixInterface<E, N>::MapCol(m, a);
}
template <class E, int N>
Matrix<E, N> operator*(const Matrix<E, N>& m, const Matrix<E, N>& n) noexcept {
  return MatrixInterface<E, N>::Mul(m, n);
}
// The text of ToText, one row a line; the stream's own number format is not
// used.
template <class E, int N>
std::ostream& operator<<(std::ostream& out, const Matrix<E, N>& m) {
  return out << MatrixInterface<E, N>::ToText(m);
}

// Scaled rotation matrices. For row vectors (MapRow) a positive angle, in
// radians, turns counter-clockwise: from the first axis towards the second in
// order 2, right-handed about the axis in order 3. The order-3 axis is not
// normalised: the result is scale times a rotation only for a unit axis.
template <class E>
struct Matrix2x2ExtrasInterface : front_detail::Calls {
  using T = Matrix<E, 2>;
  static const auto& Table() noexcept { return table_of<Matrix2x2ExtrasTable<E>, 2>(); }
  static T Rotation(double angle, double scale = 1.0) noexcept {
    return make([&](T& r) { Table().Rotation(angle, scale, at(r)); });
  }
};

template <class E>
struct Matrix3x3ExtrasInterface : front_detail::Calls {
  using T = Matrix<E, 3>;
  static const auto& Table() noexcept { return table_of<Matrix3x3ExtrasTable<E>, 3>(); }
  static T Rotation(double angle, const Vector<E, 3>& axis, double scale = 1.0) noexcept {
    return make([&](T& r) { Table().Rotation(angle, at(axis), scale, at(r)); });
  }
};

// The extras of order 4 declare no operation; their tables have no entry.
template <class E>
struct Matrix4x4ExtrasInterface {
  using T = Matrix<E, 4>;
  static const auto& Table() noexcept { return by_precision<E>(MI_R4x4Extras, MI_LR4x4Extras); }
};

using R2x2Extras = Matrix2x2ExtrasInterface<float>;
using LR2x2Extras = Matrix2x2ExtrasInterface<double>;
using R3x3Extras = Matrix3x3ExtrasInterface<float>;
using LR3x3Extras = Matrix3x3ExtrasInterface<double>;
using R4x4Extras = Matrix4x4ExtrasInterface<float>;
using LR4x4Extras = Matrix4x4ExtrasInterface<double>;

}  // namespace plumb
