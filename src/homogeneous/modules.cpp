// The four homogeneous modules: HR2 and HLR2 (the plane), HR3 and HLR3
// (space). Each is an instance of the one planar or spatial body over its
// element type, with a descriptor built at compile time.
#include "frame/module.h"
#include "homogeneous/planar.h"
#include "homogeneous/spatial.h"

namespace plumb::homogeneous {

// A homogeneous module fills one table and holds no constants.
#define PLUMB_HOMOGENEOUS_MODULE(NAME, ELEM, FMT, TABLE, LIST, BODY)                       \
  using NAME##Module = frame::Module<#NAME, frame::NoConstants, frame::Family<TABLE>>;     \
  extern "C" {                                                                             \
  extern PLUMB_EXPORTED const NAME##Module::Descriptor MM_##NAME;                          \
  }                                                                                        \
  struct NAME##Traits {                                                                    \
    using E = ELEM;                                                                        \
    static constexpr const auto& descriptor() { return MM_##NAME; }                        \
  };                                                                                       \
  constinit const NAME##Module::Descriptor MM_##NAME = NAME##Module::make(                 \
      &MM_##NAME, frame::NoConstants{}, {&MI_##NAME, PLUMB_PROCS(TABLE, LIST, ELEM, FMT, BODY<NAME##Traits>)});

PLUMB_HOMOGENEOUS_MODULE(HR2, float, plumb_RealFmt, plumb_H2Table_f, PLUMB_H2_ENTRIES, PlanarBody)
PLUMB_HOMOGENEOUS_MODULE(HLR2, double, plumb_LongRealFmt, plumb_H2Table_d, PLUMB_H2_ENTRIES, PlanarBody)
PLUMB_HOMOGENEOUS_MODULE(HR3, float, plumb_RealFmt, plumb_H3Table_f, PLUMB_H3_ENTRIES, SpatialBody)
PLUMB_HOMOGENEOUS_MODULE(HLR3, double, plumb_LongRealFmt, plumb_H3Table_d, PLUMB_H3_ENTRIES, SpatialBody)

#undef PLUMB_HOMOGENEOUS_MODULE

}  // namespace plumb::homogeneous
