// The table types of each family by element type, for C++ code over both
// precisions (the library and its C++ front).
#pragma once

#include <type_traits>

#include "plumb/abi.h"

namespace plumb {

// The one choice by precision of the library and its front: of two things,
// the first serves single elements, the second double ones. by_precision
// chooses between objects, ByElement between types.
template <class E>
inline constexpr bool kSingleElements = std::is_same_v<E, float>;

template <class E, class F, class D>
constexpr const auto& by_precision(const F& f, const D& d) noexcept {
  if constexpr (kSingleElements<E>) {
    return f;
  } else {
    return d;
  }
}

template <class E, class F, class D>
using ByElement = std::conditional_t<kSingleElements<E>, F, D>;

// VectorTable<E>, MatrixTable<E>, H3Table<E>, ...: every family of the
// registry, and the outside services.
#define PLUMB_FAMILY_BY_ELEMENT(family) \
  template <class E> using family##Table = ByElement<E, plumb_##family##Table_f, plumb_##family##Table_d>;
PLUMB_FAMILY_BY_ELEMENT(N)
PLUMB_FAMILY_BY_ELEMENT(MxN)
#ifndef PLUMB_PLATFORM_BUILD
PLUMB_FAMILIES(PLUMB_FAMILY_BY_ELEMENT)
#endif
#undef PLUMB_FAMILY_BY_ELEMENT

// The format option of Print: one type for single elements, another for double.
template <class E> using Fmt = ByElement<E, plumb_RealFmt, plumb_LongRealFmt>;

#ifndef PLUMB_PLATFORM_BUILD
// The interface table of table type T (VectorTable<E>, H3Table<E>, ...) and
// shape n, as the registry lists them (PLUMB_TABLES): table_of<VectorTable<float>,
// 3>() is MI_R3. The tables without entries share one type, and are named.
template <class T, int n>
constexpr const T& table_of() noexcept {
#define PLUMB_TABLE_OF(iface, family, precision, shape, text)                      \
  if constexpr (std::is_same_v<T, PLUMB_TABLE_TYPE(family, precision)> && shape == n) { \
    return MI_##iface;                                                               \
  } else
  PLUMB_TABLES(PLUMB_TABLE_OF)
#undef PLUMB_TABLE_OF
  {
    static_assert(sizeof(T) == 0, "the registry has no table of this family and shape");
  }
}
#endif

}  // namespace plumb
