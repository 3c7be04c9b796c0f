// The interface tables no module fills, and the binding of the library at
// load.
//
// The tables are constant data, constant-initialised to their entry points:
// the loader's relocations fill them and the loader then makes them
// read-only (RELRO); nothing writes them afterwards. When the library is
// loaded the host runtime walks the procedure list of every module
// descriptor and checks that each table word holds the entry point the list
// names.
#include "frame/own.h"
#include "frame/variants.h"
#include "plumb/abi.h"
#include "plumb/platform.h"

// Each of the other tables is defined beside the descriptor of the module
// that fills it (src/<subsystem>/descriptors.inc).
#include "frame/tables.inc"

namespace {

// The only code that runs at load: it makes the one choice of the variant
// entries where the build chose at start (frame/dispatch.cpp), then hands
// each descriptor of the registry to the host runtime's binder, which checks
// it. No list of them is kept: the tables and the descriptors stay the
// library's only data, but for that choice.
// In an ELF static link the build gives it the earliest priority a program
// may use (cmake/StaticLibrary.cmake); elsewhere the source does, so that a
// program's own constructors come after it.
#if defined(__ELF__)
#define PLUMB_BINDER_CONSTRUCTOR __attribute__((constructor))
#else
#define PLUMB_BINDER_CONSTRUCTOR __attribute__((constructor(101)))
#endif
PLUMB_BINDER_CONSTRUCTOR void bind_library() {
  plumb_choose_variant();
#define PLUMB_BIND_MODULE(module, ...) plumb_bind_module(&PLUMB_OWN(MM_##module));
  PLUMB_MODULES(PLUMB_BIND_MODULE)
#undef PLUMB_BIND_MODULE
}

}  // namespace
