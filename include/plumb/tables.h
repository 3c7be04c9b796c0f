// The table types of each family by element type, for C++ code over both
// precisions (the library and its C++ front).
#pragma once

#include <type_traits>

#include "plumb/abi.h"

namespace plumb {

template <class E, class F, class D>
using ByElement = std::conditional_t<std::is_same_v<E, float>, F, D>;

template <class E> using VectorTable = ByElement<E, plumb_VectorTable_f, plumb_VectorTable_d>;
template <class E> using MatrixTable = ByElement<E, plumb_MatrixTable_f, plumb_MatrixTable_d>;
template <class E> using Vector2ExtrasTable = ByElement<E, plumb_Vector2ExtrasTable_f, plumb_Vector2ExtrasTable_d>;
template <class E> using Vector3ExtrasTable = ByElement<E, plumb_Vector3ExtrasTable_f, plumb_Vector3ExtrasTable_d>;
template <class E> using Vector4ExtrasTable = ByElement<E, plumb_Vector4ExtrasTable_f, plumb_Vector4ExtrasTable_d>;
template <class E> using Matrix2x2ExtrasTable = ByElement<E, plumb_Matrix2x2ExtrasTable_f, plumb_Matrix2x2ExtrasTable_d>;
template <class E> using Matrix3x3ExtrasTable = ByElement<E, plumb_Matrix3x3ExtrasTable_f, plumb_Matrix3x3ExtrasTable_d>;
template <class E> using H2Table = ByElement<E, plumb_H2Table_f, plumb_H2Table_d>;
template <class E> using H3Table = ByElement<E, plumb_H3Table_f, plumb_H3Table_d>;
template <class E> using NTable = ByElement<E, plumb_NTable_f, plumb_NTable_d>;
template <class E> using MxNTable = ByElement<E, plumb_MxNTable_f, plumb_MxNTable_d>;

// The format option of Print: one type for single elements, another for double.
template <class E> using Fmt = ByElement<E, plumb_RealFmt, plumb_LongRealFmt>;

}  // namespace plumb
