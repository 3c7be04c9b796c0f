// The C structures of plumb/abi.h, which the C++ front calls through too, have
// the documented word layout: word 0 the name, words 1 to 10 reserved, word
// 11 + k entry k, the name text after the last entry. Checked when compiled.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>

#include "plumb/abi.h"

namespace {

constexpr std::size_t kWord = sizeof(void*);

#define PLUMB_OFFSET(name, result, params, records) offsetof(TYPE, name),
#define PLUMB_CHECK_LAYOUT(T, LIST, E, F)                                                  \
  namespace layout_##T {                                                                  \
  using TYPE = T;                                                                         \
  constexpr std::size_t offsets[] = {LIST(PLUMB_OFFSET, E, F) offsetof(TYPE, name_text)}; \
  constexpr bool words_in_order() {                                                       \
    for (std::size_t k = 0; k < std::size(offsets); ++k)                                  \
      if (offsets[k] != (11 + k) * kWord) return false;                                   \
    return true;                                                                          \
  }                                                                                       \
  static_assert(offsetof(TYPE, name) == 0 && offsetof(TYPE, reserved) == kWord);           \
  static_assert(words_in_order(), #T ": entry k must be word 11 + k");                    \
  static_assert(sizeof(TYPE) == offsets[std::size(offsets) - 1] + PLUMB_NAME_TEXT_SIZE);  \
  }

// Every table type of the registry, and those of the outside services.
#define PLUMB_CHECK_FAMILY(family)                                                             \
  PLUMB_CHECK_LAYOUT(plumb_##family##Table_f, PLUMB_ENTRIES_##family, float, plumb_RealFmt) \
  PLUMB_CHECK_LAYOUT(plumb_##family##Table_d, PLUMB_ENTRIES_##family, double, plumb_LongRealFmt)
PLUMB_FAMILIES(PLUMB_CHECK_FAMILY)
PLUMB_CHECK_LAYOUT(plumb_EmptyTable, PLUMB_ENTRIES_Empty, float, plumb_RealFmt)
PLUMB_SERVICE_TABLE_TYPES(PLUMB_CHECK_LAYOUT)

static_assert(sizeof(plumb_ProcTriple) == 3 * kWord);
static_assert(sizeof(plumb_ModuleHeader) == 11 * kWord && offsetof(plumb_ModuleHeader, procedures) == 5 * kWord);

// The entry counts of the documentation.
template <class T>
constexpr std::size_t entries = (sizeof(T) - 11 * kWord - PLUMB_NAME_TEXT_SIZE) / kWord;
static_assert(entries<plumb_VectorTable_f> == 32 && entries<plumb_MatrixTable_d> == 16);
static_assert(entries<plumb_H2Table_f> == 11 && entries<plumb_H3Table_d> == 21);
static_assert(entries<plumb_Vector4ExtrasTable_d> == 2 && entries<plumb_Matrix3x3ExtrasTable_f> == 1);

TEST(Layout, CheckedWhenCompiled) { SUCCEED(); }

}  // namespace
