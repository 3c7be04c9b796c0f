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
// Each interface table of the registry as a type, for the C++ front's
// templates: table::R3::get() is MI_R3. The front reaches every table at run
// time, through these, never as a constant: a Windows client imports the
// tables from the DLL (plumb/abi.h), and an imported object's address is no
// constant expression there.
namespace table {
#define PLUMB_TABLE_ACCESS(iface, family, precision, n, text)                              \
  struct iface {                                                                            \
    static const PLUMB_TABLE_TYPE(family, precision)& get() noexcept { return MI_##iface; } \
  };
PLUMB_TABLES(PLUMB_TABLE_ACCESS)
#undef PLUMB_TABLE_ACCESS
}  // namespace table

namespace front_detail {
template <class T, int n>
constexpr auto table_access() noexcept {
#define PLUMB_TABLE_OF(iface, family, precision, shape, text)                      \
  if constexpr (std::is_same_v<T, PLUMB_TABLE_TYPE(family, precision)> && shape == n) { \
    return table::iface{};                                                           \
  } else
  PLUMB_TABLES(PLUMB_TABLE_OF)
#undef PLUMB_TABLE_OF
  {
    static_assert(sizeof(T) == 0, "the registry has no table of this family and shape");
  }
}
}  // namespace front_detail

// The interface table of table type T (VectorTable<E>, H3Table<E>, ...) and
// shape n, as the registry lists them (PLUMB_TABLES): TableAt<VectorTable<float>,
// 3> is table::R3, and table_of<VectorTable<float>, 3>() is MI_R3, at run time.
// The tables without entries share one type, and are named.
template <class T, int n>
using TableAt = decltype(front_detail::table_access<T, n>());

template <class T, int n>
const T& table_of() noexcept {
  return TableAt<T, n>::get();
}
#endif

}  // namespace plumb
