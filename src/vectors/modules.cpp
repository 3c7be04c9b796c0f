// The vector modules R2 ... LR6. The modules of two to four components fill
// their extras table and their vector table (the extras group first); the
// generic modules of five and six components fill their vector table only.
// Every descriptor is a constant initialiser: nothing here runs at load.
#include "frame/module.h"
#include "plumb/abi.h"
#include "vectors/extras.h"
#include "vectors/vector.h"

namespace plumb::vectors {
namespace {

template <class Elem, int N, const auto& Descriptor>
struct Instance {
  using E = Elem;
  static constexpr int n = N;
  static constexpr const auto& descriptor() { return Descriptor; }
};

}  // namespace

// R2, LR2 ... R4, LR4: named for the instance alone, 34 procedures.
#define PLUMB_SHAPE_VECTOR_MODULE(NAME, ELEM, SUFFIX, FMT, N)                                              \
  using NAME##Module =                                                                                     \
      frame::Module<#NAME, VectorConstants<ELEM, N>, frame::Family<plumb_Vector##N##ExtrasTable_##SUFFIX>, \
                    frame::Family<plumb_VectorTable_##SUFFIX>>;                                            \
  extern "C" {                                                                                             \
  extern PLUMB_EXPORTED const NAME##Module::Descriptor MM_##NAME;                                          \
  }                                                                                                        \
  using NAME##Instance = Instance<ELEM, N, MM_##NAME>;                                                     \
  constinit const NAME##Module::Descriptor MM_##NAME = NAME##Module::make(                                 \
      &MM_##NAME, VectorConstants<ELEM, N>{},                                                              \
      {&MI_##NAME##Extras, PLUMB_PROCS(plumb_Vector##N##ExtrasTable_##SUFFIX, PLUMB_VECTOR##N##_EXTRAS_ENTRIES, \
                                       ELEM, FMT, ExtrasBody<NAME##Instance>)},              \
      {&MI_##NAME, PLUMB_PROCS(plumb_VectorTable_##SUFFIX, PLUMB_VECTOR_ENTRIES, ELEM, FMT,                 \
                               VectorBody<NAME##Instance>)});

// R5, LR5, R6, LR6: instances of the generic Vector module, 32 procedures.
#define PLUMB_GENERIC_VECTOR_MODULE(NAME, ELEM, SUFFIX, FMT, N)                                            \
  using NAME##Module =                                                                                     \
      frame::Module<#NAME " => Vector", VectorConstants<ELEM, N>, frame::Family<plumb_VectorTable_##SUFFIX>>; \
  extern "C" {                                                                                             \
  extern PLUMB_EXPORTED const NAME##Module::Descriptor MM_##NAME;                                          \
  }                                                                                                        \
  using NAME##Instance = Instance<ELEM, N, MM_##NAME>;                                                     \
  constinit const NAME##Module::Descriptor MM_##NAME = NAME##Module::make(                                 \
      &MM_##NAME, VectorConstants<ELEM, N>{},                                                              \
      {&MI_##NAME, PLUMB_PROCS(plumb_VectorTable_##SUFFIX, PLUMB_VECTOR_ENTRIES, ELEM, FMT,                 \
                               VectorBody<NAME##Instance>)});

PLUMB_SHAPE_VECTOR_MODULE(R2, float, f, plumb_RealFmt, 2)
PLUMB_SHAPE_VECTOR_MODULE(R3, float, f, plumb_RealFmt, 3)
PLUMB_SHAPE_VECTOR_MODULE(R4, float, f, plumb_RealFmt, 4)
PLUMB_SHAPE_VECTOR_MODULE(LR2, double, d, plumb_LongRealFmt, 2)
PLUMB_SHAPE_VECTOR_MODULE(LR3, double, d, plumb_LongRealFmt, 3)
PLUMB_SHAPE_VECTOR_MODULE(LR4, double, d, plumb_LongRealFmt, 4)
PLUMB_GENERIC_VECTOR_MODULE(R5, float, f, plumb_RealFmt, 5)
PLUMB_GENERIC_VECTOR_MODULE(R6, float, f, plumb_RealFmt, 6)
PLUMB_GENERIC_VECTOR_MODULE(LR5, double, d, plumb_LongRealFmt, 5)
PLUMB_GENERIC_VECTOR_MODULE(LR6, double, d, plumb_LongRealFmt, 6)

#undef PLUMB_SHAPE_VECTOR_MODULE
#undef PLUMB_GENERIC_VECTOR_MODULE

}  // namespace plumb::vectors
