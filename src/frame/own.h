// The library's own names of its tables and descriptors. Inside the library
// every table word a procedure list names, every pointer of a table or
// descriptor into another and every descriptor the binder checks goes by
// these names, which bind to this copy's objects: a second copy of the
// library in the process (opened by another path, or in another namespace),
// or a client that defines or copies an object of the same exported name,
// leaves them alone.
//
// Where the object format lets the loader bind an exported name to another
// module's definition (ELF), the own name is a hidden alias of the exported
// object, defined beside it (src/<subsystem>/descriptors.inc,
// src/frame/tables.inc). Where it does not (PE, Mach-O with its two-level
// namespace, WebAssembly), a reference from inside the library always reaches
// the library's own object, and the own name is the object itself.
#pragma once

#include "plumb/abi.h"

#if defined(__ELF__)
#define PLUMB_OWN_ALIASES 1
#define PLUMB_OWN(object) plumb_own_##object
#define PLUMB_OWN_ALIAS(type, object) \
  extern const type plumb_own_##object __attribute__((alias(#object), visibility("hidden")));
#else
#define PLUMB_OWN_ALIASES 0
// (Through its address: clang takes a descriptor's pointer to its own
// procedure list, spelled by name, for a read of the uninitialised object.)
#define PLUMB_OWN(object) (*&object)
#define PLUMB_OWN_ALIAS(type, object)
#endif

// A name of the library that no other module sees.
#if defined(_WIN32) || defined(__CYGWIN__)
#define PLUMB_HIDDEN
#else
#define PLUMB_HIDDEN __attribute__((visibility("hidden")))
#endif

#if PLUMB_OWN_ALIASES
extern "C" {
#define PLUMB_DECLARE_OWN_TABLE(iface, family, precision, n, text) \
  extern PLUMB_HIDDEN const PLUMB_TABLE_TYPE(family, precision) plumb_own_MI_##iface;
PLUMB_TABLES(PLUMB_DECLARE_OWN_TABLE)
#undef PLUMB_DECLARE_OWN_TABLE
#define PLUMB_DECLARE_OWN_MODULE(module, ...) extern PLUMB_HIDDEN const struct plumb_##module##Module plumb_own_MM_##module;
PLUMB_MODULES(PLUMB_DECLARE_OWN_MODULE)
#undef PLUMB_DECLARE_OWN_MODULE
}
#endif
