// The library's own names of its tables and descriptors. Inside the library
// every call through a table, every table word a procedure list names and
// every descriptor the binder checks goes by these hidden names, which bind
// to this copy's objects: a second copy of the library in the process (opened
// by another path, or in another namespace) refers to its own tables, not
// to those the loader finds first under the exported names. Each is an alias
// of its exported object, defined beside it (src/<subsystem>/descriptors.inc,
// src/frame/tables.inc).
#pragma once

#include "plumb/abi.h"

#if defined(__ELF__)
#define PLUMB_OWN __attribute__((visibility("hidden")))
#else
// A PE object has no symbol visibility: there the DLL exports the names of
// its export list only (cmake/plumb.def), and these stay inside.
#define PLUMB_OWN
#endif
// The own name of an exported object, an alias defined beside it.
#define PLUMB_OWN_ALIAS(exported) __attribute__((alias(exported))) PLUMB_OWN

extern "C" {
#define PLUMB_DECLARE_OWN_TABLE(iface, family, precision, text) \
  extern PLUMB_OWN const PLUMB_TABLE_TYPE(family, precision) plumb_own_MI_##iface;
PLUMB_TABLES(PLUMB_DECLARE_OWN_TABLE)
#undef PLUMB_DECLARE_OWN_TABLE
#define PLUMB_DECLARE_OWN_MODULE(module, ...) extern PLUMB_OWN const struct plumb_##module##Module plumb_own_MM_##module;
PLUMB_MODULES(PLUMB_DECLARE_OWN_MODULE)
#undef PLUMB_DECLARE_OWN_MODULE
}
