// The C structures of plumb/abi.h, which the C++ front calls through too, have
// the documented word layout: word 0 the name, words 1 to 10 reserved, word
// 11 + k entry k, the name text after the last entry. Checked when compiled.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>

#include "plumb/abi.h"

namespace {

constexpr std::size_t kWord = sizeof(void*);

#define PLUMB_OFFSET(name, result, params) offsetof(TYPE, name),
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

PLUMB_CHECK_LAYOUT(plumb_VectorTable_f, PLUMB_VECTOR_ENTRIES, float, plumb_RealFmt)
PLUMB_CHECK_LAYOUT(plumb_VectorTable_d, PLUMB_VECTOR_ENTRIES, double, plumb_LongRealFmt)
PLUMB_CHECK_LAYOUT(plumb_Vector2ExtrasTable_f, PLUMB_VECTOR2_EXTRAS_ENTRIES, float, plumb_RealFmt)
PLUMB_CHECK_LAYOUT(plumb_Vector3ExtrasTable_d, PLUMB_VECTOR3_EXTRAS_ENTRIES, double, plumb_LongRealFmt)
PLUMB_CHECK_LAYOUT(plumb_Vector4ExtrasTable_f, PLUMB_VECTOR4_EXTRAS_ENTRIES, float, plumb_RealFmt)
PLUMB_CHECK_LAYOUT(plumb_MatrixTable_f, PLUMB_MATRIX_ENTRIES, float, plumb_RealFmt)
PLUMB_CHECK_LAYOUT(plumb_MatrixTable_d, PLUMB_MATRIX_ENTRIES, double, plumb_LongRealFmt)
PLUMB_CHECK_LAYOUT(plumb_Matrix2x2ExtrasTable_f, PLUMB_MATRIX2X2_EXTRAS_ENTRIES, float, plumb_RealFmt)
PLUMB_CHECK_LAYOUT(plumb_Matrix3x3ExtrasTable_d, PLUMB_MATRIX3X3_EXTRAS_ENTRIES, double, plumb_LongRealFmt)
PLUMB_CHECK_LAYOUT(plumb_EmptyTable, PLUMB_NO_ENTRIES, float, plumb_RealFmt)
PLUMB_CHECK_LAYOUT(plumb_H2Table_f, PLUMB_H2_ENTRIES, float, plumb_RealFmt)
PLUMB_CHECK_LAYOUT(plumb_H3Table_d, PLUMB_H3_ENTRIES, double, plumb_LongRealFmt)
PLUMB_CHECK_LAYOUT(plumb_NTable_f, PLUMB_N_ENTRIES, float, plumb_RealFmt)
PLUMB_CHECK_LAYOUT(plumb_MxNTable_d, PLUMB_MXN_ENTRIES, double, plumb_LongRealFmt)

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
