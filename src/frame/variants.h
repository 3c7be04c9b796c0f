// The entries with a procedure per instruction-set variant, as every other
// unit of the library sees them: declarations only.
//
// For each variant entry <name> of the registry (frame/variant_entries.inc:
// <interface>_<entry>, with its C signature) there is one procedure per
// variant, plumb_baseline_<name>, plumb_avx2_<name> and plumb_avx512_<name>
// (the last two on x86-64), defined in src/batch/variant.cpp: the body's own
// operation compiled for that instruction set, inlined whole, in the
// library's floating-point environment. The table entry holds
// PLUMB_ENTRY_POINT(<name>), which is, as the build chose (PLUMB_DISPATCH):
//   ifunc        plumb_entry_<name>, an indirect function: the loader calls
//                its resolver while it relocates the library and stores the
//                chosen variant's procedure itself in the table word
//                (frame/dispatch.cpp);
//   constructor  plumb_entry_<name>, a procedure that jumps to the chosen
//                variant's through a constant array of the three; the choice
//                is made in the library's constructor, before any client call
//                (until then it is the baseline);
//   none         plumb_baseline_<name> itself, the only variant.
// docs/batch.md tells how a call travels in each.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/own.h"
#include "plumb/abi.h"

#if defined(PLUMB_DISPATCH_IFUNC) || defined(PLUMB_DISPATCH_CONSTRUCTOR)
#define PLUMB_ENTRY_POINT(name) plumb_entry_##name
#else
#define PLUMB_ENTRY_POINT(name) plumb_baseline_##name
#endif
#if defined(PLUMB_DISPATCH_IFUNC) || defined(PLUMB_DISPATCH_CONSTRUCTOR)
#if !defined(__x86_64__)
#error "the variants are x86-64's: other processors build with PLUMB_DISPATCH none"
#endif
#define PLUMB_X86_VARIANTS 1
#else
#define PLUMB_X86_VARIANTS 0
#endif

extern "C" {
#if PLUMB_X86_VARIANTS
#define PLUMB_VARIANT_ENTRY(iface, entry, result, params, args) PLUMB_VARIANT_ENTRY_NAMED(iface##_##entry, result, params, args)
#define PLUMB_VARIANT_ENTRY_NAMED(name, result, params, args)                \
  extern PLUMB_HIDDEN result plumb_baseline_##name params noexcept; \
  extern PLUMB_HIDDEN result plumb_avx2_##name params noexcept;     \
  extern PLUMB_HIDDEN result plumb_avx512_##name params noexcept;   \
  extern PLUMB_HIDDEN result plumb_entry_##name params noexcept;
#else
#define PLUMB_VARIANT_ENTRY(iface, entry, result, params, args) PLUMB_VARIANT_ENTRY_NAMED(iface##_##entry, result, params, args)
#define PLUMB_VARIANT_ENTRY_NAMED(name, result, params, args) \
  extern PLUMB_HIDDEN result plumb_baseline_##name params noexcept;
#endif
#include "frame/variant_entries.inc"
#undef PLUMB_VARIANT_ENTRY
#undef PLUMB_VARIANT_ENTRY_NAMED

// Makes the choice of the constructor mode (PLUMB_VARIANT is read here); a
// no-op in the others. Called by the library's constructor before it binds.
PLUMB_HIDDEN void plumb_choose_variant() noexcept;
}
