// The interface tables and the binding of the library at load.
//
// The tables are constant data, read-only once the loader has relocated the
// library. When the library is loaded the host runtime walks the procedure
// list of every module descriptor and stores each entry point into the table
// word it names (opening the page for that moment only). This runs before any
// client code, also for clients linked at program start.
#include "plumb/abi.h"
#include "plumb/platform.h"

// Every entry starts null; the reserved header words stay null.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define PLUMB_DEFINE_TABLE(iface, type, text) \
  extern "C" {                                \
  constinit const type MI_##iface = {.name = MI_##iface.name_text, .name_text = text}; \
  }
PLUMB_TABLES(PLUMB_DEFINE_TABLE)
#undef PLUMB_DEFINE_TABLE

// Every module of the library, in binding order.
#define PLUMB_MODULES(X)                                                     \
  X(R2) X(R3) X(R4) X(LR2) X(LR3) X(LR4) X(R5) X(R6) X(LR5) X(LR6)            \
  X(R2x2) X(R3x3) X(R4x4) X(R6x6) X(LR2x2) X(LR3x3) X(LR4x4) X(LR6x6)         \
  X(HR2) X(HLR2) X(HR3) X(HLR3)

#define PLUMB_DECLARE_MODULE(m) extern const plumb_ModuleHeader MM_##m;
extern "C" {
PLUMB_MODULES(PLUMB_DECLARE_MODULE)
}
#undef PLUMB_DECLARE_MODULE

namespace {

// The only code that runs at load: it hands each descriptor to the host
// runtime's binder. No list of them is kept: the tables and the descriptors
// stay the library's only data.
__attribute__((constructor)) void bind_library() {
#define PLUMB_BIND_MODULE(m) plumb_bind_module(&MM_##m);
  PLUMB_MODULES(PLUMB_BIND_MODULE)
#undef PLUMB_BIND_MODULE
}

}  // namespace
