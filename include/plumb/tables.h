// The table types of each family by element type, for C++ code over both
// precisions (the library and its C++ front).
#pragma once

#include <type_traits>

#include "plumb/abi.h"

namespace plumb {

template <class E, class F, class D>
using ByElement = std::conditional_t<std::is_same_v<E, float>, F, D>;

// VectorTable<E>, MatrixTable<E>, H3Table<E>, ...: every family of the
// registry, and the outside services.
#define PLUMB_FAMILY_BY_ELEMENT(family) \
  template <class E> using family##Table = ByElement<E, plumb_##family##Table_f, plumb_##family##Table_d>;
PLUMB_FAMILIES(PLUMB_FAMILY_BY_ELEMENT)
PLUMB_FAMILY_BY_ELEMENT(N)
PLUMB_FAMILY_BY_ELEMENT(MxN)
#undef PLUMB_FAMILY_BY_ELEMENT

// Each interface table of the registry as a type, for the C++ front's
// templates: table::R3::get() is MI_R3. The front reaches every table at run
// time, through these and functions like them, never as a constant: a
// Windows client imports the tables from the DLL (plumb/abi.h), and an
// imported object's address is no constant expression there.
namespace table {
#define PLUMB_TABLE_ACCESS(iface, family, precision, text) \
  struct iface {                                           \
    static const PLUMB_TABLE_TYPE(family, precision)& get() noexcept { return MI_##iface; } \
  };
PLUMB_TABLES(PLUMB_TABLE_ACCESS)
#undef PLUMB_TABLE_ACCESS
}  // namespace table

// The format option of Print: one type for single elements, another for double.
template <class E> using Fmt = ByElement<E, plumb_RealFmt, plumb_LongRealFmt>;

}  // namespace plumb
