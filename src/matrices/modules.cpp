// The eight matrix modules: R2x2, R3x3, R4x4 and R6x6 in single precision,
// LR2x2, LR3x3, LR4x4 and LR6x6 in double. Orders 2 and 3 also fill their
// extras table (Rotation), whose group comes first; order 4 fills the matrix
// table alone; order 6 fills ten of its sixteen entries and holds no
// constants.
#include <tuple>

#include "frame/module.h"
#include "matrices/matrix.h"
#include "matrices/rotation.h"
#include "plumb/abi.h"

namespace plumb::matrices {

// The operations of order 6, in entry order. Null, Identity and the four
// conversions (entries 0, 1, 10 to 13) are not among them and stay null.
#define PLUMB_MATRIX6_OPERATIONS(X) \
  X(Get) X(Set) X(MapRow) X(MapCol) X(Mul) X(Det) X(Inv) X(Adj) X(Print) X(ToText)

// The family of a module that fills only the order-6 entries of a matrix
// table.
template <class Table>
struct Order6Family {
  using T = Table;
#define PLUMB_MATRIX6_FIELD(name) decltype(T::name) name;
  struct P {
    PLUMB_MATRIX6_OPERATIONS(PLUMB_MATRIX6_FIELD)
  };
#undef PLUMB_MATRIX6_FIELD
#define PLUMB_MATRIX6_REF(name) , std::tuple{frame::Ref<T, P, decltype(T::name)>{&T::name, &P::name, #name}}
  static constexpr auto refs() { return std::tuple_cat(std::tuple<>{} PLUMB_MATRIX6_OPERATIONS(PLUMB_MATRIX6_REF)); }
#undef PLUMB_MATRIX6_REF
#define PLUMB_MATRIX6_PROC(name) &Body::name,
  template <class Body>
  static constexpr P procs() {
    return P{PLUMB_MATRIX6_OPERATIONS(PLUMB_MATRIX6_PROC)};
  }
#undef PLUMB_MATRIX6_PROC
};

#undef PLUMB_MATRIX6_OPERATIONS

template <class E, int N>
using Constants = MatrixConstants<E, N>;

using R2x2Module = frame::Module<"R2x2", Constants<float, 2>, frame::Family<plumb_Matrix2x2ExtrasTable_f>,
                                 frame::Family<plumb_MatrixTable_f>>;
using LR2x2Module = frame::Module<"LR2x2", Constants<double, 2>, frame::Family<plumb_Matrix2x2ExtrasTable_d>,
                                  frame::Family<plumb_MatrixTable_d>>;
using R3x3Module = frame::Module<"R3x3", Constants<float, 3>, frame::Family<plumb_Matrix3x3ExtrasTable_f>,
                                 frame::Family<plumb_MatrixTable_f>>;
using LR3x3Module = frame::Module<"LR3x3", Constants<double, 3>, frame::Family<plumb_Matrix3x3ExtrasTable_d>,
                                  frame::Family<plumb_MatrixTable_d>>;
using R4x4Module = frame::Module<"R4x4", Constants<float, 4>, frame::Family<plumb_MatrixTable_f>>;
using LR4x4Module = frame::Module<"LR4x4", Constants<double, 4>, frame::Family<plumb_MatrixTable_d>>;
using R6x6Module = frame::Module<"R6x6 => Matrix", frame::NoConstants, Order6Family<plumb_MatrixTable_f>>;
using LR6x6Module = frame::Module<"LR6x6 => Matrix", frame::NoConstants, Order6Family<plumb_MatrixTable_d>>;

}  // namespace plumb::matrices

using namespace plumb::matrices;

extern "C" {
extern PLUMB_EXPORTED const R2x2Module::Descriptor MM_R2x2;
extern PLUMB_EXPORTED const LR2x2Module::Descriptor MM_LR2x2;
extern PLUMB_EXPORTED const R3x3Module::Descriptor MM_R3x3;
extern PLUMB_EXPORTED const LR3x3Module::Descriptor MM_LR3x3;
extern PLUMB_EXPORTED const R4x4Module::Descriptor MM_R4x4;
extern PLUMB_EXPORTED const LR4x4Module::Descriptor MM_LR4x4;
extern PLUMB_EXPORTED const R6x6Module::Descriptor MM_R6x6;
extern PLUMB_EXPORTED const LR6x6Module::Descriptor MM_LR6x6;
}

namespace plumb::matrices {
namespace {

// The instance a body is made for: element type, order and descriptor.
#define PLUMB_MATRIX_TRAITS(NAME, ELEM, ORDER)                                     \
  struct NAME##Traits {                                                            \
    using E = ELEM;                                                                \
    static constexpr int n = ORDER;                                                \
    static constexpr const auto& descriptor() { return MM_##NAME; }                \
  };

PLUMB_MATRIX_TRAITS(R2x2, float, 2)
PLUMB_MATRIX_TRAITS(LR2x2, double, 2)
PLUMB_MATRIX_TRAITS(R3x3, float, 3)
PLUMB_MATRIX_TRAITS(LR3x3, double, 3)
PLUMB_MATRIX_TRAITS(R4x4, float, 4)
PLUMB_MATRIX_TRAITS(LR4x4, double, 4)
PLUMB_MATRIX_TRAITS(R6x6, float, 6)
PLUMB_MATRIX_TRAITS(LR6x6, double, 6)

#undef PLUMB_MATRIX_TRAITS

}  // namespace
}  // namespace plumb::matrices

// A module of order 2 or 3: its Rotation, then the sixteen matrix entries.
#define PLUMB_ROTATION_MATRIX_MODULE(NAME, ELEM, ORDER, EXTRAS_TABLE, EXTRAS_LIST, TABLE, F)                  \
  constinit const NAME##Module::Descriptor MM_##NAME = NAME##Module::make(                                   \
      &MM_##NAME, matrix_constants<ELEM, ORDER>(),                                                            \
      {&MI_##NAME##Extras, PLUMB_PROCS(EXTRAS_TABLE, EXTRAS_LIST, ELEM, F, RotationBody<NAME##Traits>)},      \
      {&MI_##NAME, PLUMB_PROCS(TABLE, PLUMB_MATRIX_ENTRIES, ELEM, F, MatrixBody<NAME##Traits>)});

// A module of order 4: the sixteen matrix entries (its extras table has none).
#define PLUMB_MATRIX_MODULE(NAME, ELEM, ORDER, TABLE, F)                        \
  constinit const NAME##Module::Descriptor MM_##NAME = NAME##Module::make(     \
      &MM_##NAME, matrix_constants<ELEM, ORDER>(),                              \
      {&MI_##NAME, PLUMB_PROCS(TABLE, PLUMB_MATRIX_ENTRIES, ELEM, F, MatrixBody<NAME##Traits>)});

// A module of order 6: the ten entries of the generic instance, no constants.
#define PLUMB_ORDER6_MATRIX_MODULE(NAME, TABLE)                                 \
  constinit const NAME##Module::Descriptor MM_##NAME = NAME##Module::make(     \
      &MM_##NAME, plumb::frame::NoConstants{},                                         \
      {&MI_##NAME, Order6Family<TABLE>::procs<MatrixBody<NAME##Traits>>()});

extern "C" {
PLUMB_ROTATION_MATRIX_MODULE(R2x2, float, 2, plumb_Matrix2x2ExtrasTable_f, PLUMB_MATRIX2X2_EXTRAS_ENTRIES,
                             plumb_MatrixTable_f, plumb_RealFmt)
PLUMB_ROTATION_MATRIX_MODULE(LR2x2, double, 2, plumb_Matrix2x2ExtrasTable_d, PLUMB_MATRIX2X2_EXTRAS_ENTRIES,
                             plumb_MatrixTable_d, plumb_LongRealFmt)
PLUMB_ROTATION_MATRIX_MODULE(R3x3, float, 3, plumb_Matrix3x3ExtrasTable_f, PLUMB_MATRIX3X3_EXTRAS_ENTRIES,
                             plumb_MatrixTable_f, plumb_RealFmt)
PLUMB_ROTATION_MATRIX_MODULE(LR3x3, double, 3, plumb_Matrix3x3ExtrasTable_d, PLUMB_MATRIX3X3_EXTRAS_ENTRIES,
                             plumb_MatrixTable_d, plumb_LongRealFmt)
PLUMB_MATRIX_MODULE(R4x4, float, 4, plumb_MatrixTable_f, plumb_RealFmt)
PLUMB_MATRIX_MODULE(LR4x4, double, 4, plumb_MatrixTable_d, plumb_LongRealFmt)
PLUMB_ORDER6_MATRIX_MODULE(R6x6, plumb_MatrixTable_f)
PLUMB_ORDER6_MATRIX_MODULE(LR6x6, plumb_MatrixTable_d)
}
