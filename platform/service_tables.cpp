// The tables of the outside services. Laid out like the library's interface
// tables, but complete from the start: the services need no binding. Their
// entry points compute in the library's floating-point environment, as the
// library's do, whatever the caller set.
#include "environment.h"
#include "plumb/abi.h"
#include "plumb/platform.h"
#include "services.h"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {
using plumb::platform::MxNBody;
using plumb::platform::NBody;
using plumb::platform::NxNBody;
using plumb::platform::NxNCondBody;
using plumb::platform::RandomBody;
}  // namespace

#define PLUMB_SERVICE_ENTRY(name, result, params) .name = &plumb::Entry<decltype(Table::name), &Body::name>::call,
#define PLUMB_SERVICE_TABLE(iface, type, LIST, E, F, BODY, text) \
  namespace {                                                    \
  struct iface##Entries {                                        \
    using Body = BODY;                                           \
    using Table = type;                                          \
    static constexpr type table(const type& self) {              \
      return {.name = self.name_text, LIST(PLUMB_SERVICE_ENTRY, E, F) .name_text = text}; \
    }                                                            \
  };                                                             \
  }                                                              \
  extern "C" constinit const type MI_##iface = iface##Entries::table(MI_##iface);

PLUMB_SERVICE_TABLE(RN, plumb_NTable_f, PLUMB_N_ENTRIES, float, plumb_RealFmt, NBody<float>, "RN")
PLUMB_SERVICE_TABLE(LRN, plumb_NTable_d, PLUMB_N_ENTRIES, double, plumb_LongRealFmt, NBody<double>, "LRN")
PLUMB_SERVICE_TABLE(RMxN, plumb_MxNTable_f, PLUMB_MXN_ENTRIES, float, plumb_RealFmt, MxNBody<float>, "RMxN")
PLUMB_SERVICE_TABLE(LRMxN, plumb_MxNTable_d, PLUMB_MXN_ENTRIES, double, plumb_LongRealFmt, MxNBody<double>,
                    "LRMxN")
PLUMB_SERVICE_TABLE(RandomReal, plumb_RandomRealTable, PLUMB_RANDOM_REAL_ENTRIES, float, plumb_RealFmt,
                    RandomBody, "RandomReal")
PLUMB_SERVICE_TABLE(GaussRandom, plumb_GaussRandomTable, PLUMB_GAUSS_RANDOM_ENTRIES, float, plumb_RealFmt,
                    RandomBody, "GaussRandom")
PLUMB_SERVICE_TABLE(RNxN, plumb_NxNTable_f, PLUMB_NXN_ENTRIES, float, plumb_RealFmt, NxNBody<float>, "RNxN")
PLUMB_SERVICE_TABLE(LRNxN, plumb_NxNTable_d, PLUMB_NXN_ENTRIES, double, plumb_LongRealFmt, NxNBody<double>, "LRNxN")
PLUMB_SERVICE_TABLE(RNxNCond, plumb_NxNCondTable_f, PLUMB_NXN_COND_ENTRIES, float, plumb_RealFmt, NxNCondBody<float>,
                    "RNxNCond")
PLUMB_SERVICE_TABLE(LRNxNCond, plumb_NxNCondTable_d, PLUMB_NXN_COND_ENTRIES, double, plumb_LongRealFmt,
                    NxNCondBody<double>, "LRNxNCond")
