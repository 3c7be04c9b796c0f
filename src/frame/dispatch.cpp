// The entry points of the variant entries (frame/variants.h): how a table
// word reaches the procedure of the variant chosen for this process. This
// unit sees the procedures' declarations only. docs/batch.md tells the whole
// route of a call.
#include "frame/processor.h"
#include "frame/variants.h"

#include <atomic>
#include <cstdlib>

// The choice of the variant and of the environment's probe (frame::
// kChoiceVariant ...): the library's only writable datum, written once, in
// the library's constructor, before it binds the tables and before any client
// call (plumb_choose_variant), and read only afterwards. Until then it is 0:
// the baseline variant, and no probe (an entry reads the control register).
extern "C" {
PLUMB_HIDDEN constinit std::atomic<unsigned char> plumb_variant_choice{0};

void plumb_choose_variant() noexcept {
  const char* setting = std::getenv("PLUMB_VARIANT");
  const int forced = setting == nullptr ? -1 : plumb::frame::variant_named(setting);
  plumb_variant_choice.store(plumb::frame::processor_choice(forced), std::memory_order_relaxed);
}
}

#if defined(PLUMB_DISPATCH_IFUNC)

// Each entry point is an indirect function: while the loader relocates the
// library, before the C library is initialised for it and before any of the
// library's own calls into other libraries are bound, it calls the entry's
// resolver and stores the procedure it returns in the table word. So the
// resolvers call nothing: the processor is asked by instruction
// (frame/processor.h), and PLUMB_VARIANT is read from the process's initial
// environment where the process started with it, on the initial stack (argc,
// argv, its null, then the environment), which the loader's __libc_stack_end
// marks (weak: a loader without it leaves it null, and the variable is not
// read). This unit is compiled without link-time optimisation: clang's
// link-time summaries fail on an indirect function whose address a constant
// initialiser holds, as every descriptor and table does.
extern "C" void* __libc_stack_end __attribute__((weak));

namespace plumb::frame {
namespace {

PLUMB_EARLY int forced_variant() noexcept {
  if (&__libc_stack_end == nullptr || __libc_stack_end == nullptr) return -1;
  const long* start = static_cast<const long*>(__libc_stack_end);
  const long argc = start[0];
  for (char* const* env = reinterpret_cast<char* const*>(start + 1 + argc + 1); *env != nullptr; ++env) {
    const int v = variant_setting(*env);
    if (v != -2) return v;
  }
  return -1;
}

// The choice, made afresh by each resolver (they run before any data of the
// library could hold it): one procedure of this unit's own, reached by a
// direct call.
__attribute__((noinline, no_sanitize("address", "undefined"))) Variant choice() noexcept {
  return chosen_variant(forced_variant());
}

template <class F>
PLUMB_EARLY F* pick(F* baseline, F* avx2, F* avx512) noexcept {
  switch (choice()) {
    case Variant::kAvx512:
      return avx512;
    case Variant::kAvx2:
      return avx2;
    case Variant::kBaseline:
      break;
  }
  return baseline;
}

}  // namespace
}  // namespace plumb::frame

extern "C" {
#define PLUMB_VARIANT_ENTRY(iface, entry, result, params, args) PLUMB_VARIANT_ENTRY_NAMED(iface##_##entry, result, params, args)
#define PLUMB_VARIANT_ENTRY_NAMED(name, result, params, args)                                          \
  using plumb_procedure_##name = result params noexcept;                                             \
  PLUMB_HIDDEN __attribute__((no_sanitize("address", "undefined"))) plumb_procedure_##name* plumb_resolve_##name() noexcept { \
    return plumb::frame::pick(&plumb_baseline_##name, &plumb_avx2_##name, &plumb_avx512_##name);  \
  }                                                                                                \
  result plumb_entry_##name params noexcept __attribute__((ifunc("plumb_resolve_" #name)));
#include "frame/variant_entries.inc"
#undef PLUMB_VARIANT_ENTRY
#undef PLUMB_VARIANT_ENTRY_NAMED
}

#elif defined(PLUMB_DISPATCH_CONSTRUCTOR)

// Each entry point jumps to the chosen variant's procedure through a constant
// array of the variants' procedures, indexed by the choice's variant bits. A
// client that calls in before the library's constructor has run (from an
// earlier constructor of its own) runs the baseline procedure: the same bits.
namespace plumb::frame {
namespace {
#define PLUMB_VARIANT_ENTRY(iface, entry, result, params, args) PLUMB_VARIANT_ENTRY_NAMED(iface##_##entry, result, params, args)
#define PLUMB_VARIANT_ENTRY_NAMED(name, result, params, args) \
  using name##_procedure = result params noexcept;     \
  constexpr name##_procedure* const name##_variants[] = {&plumb_baseline_##name, &plumb_avx2_##name, &plumb_avx512_##name};
#include "frame/variant_entries.inc"
#undef PLUMB_VARIANT_ENTRY
#undef PLUMB_VARIANT_ENTRY_NAMED
}  // namespace
}  // namespace plumb::frame

extern "C" {
#define PLUMB_VARIANT_ENTRY(iface, entry, result, params, args) PLUMB_VARIANT_ENTRY_NAMED(iface##_##entry, result, params, args)
#define PLUMB_VARIANT_ENTRY_NAMED(name, result, params, args)                                                  \
  result plumb_entry_##name params noexcept {                                                           \
    return plumb::frame::name##_variants[plumb_variant_choice.load(std::memory_order_relaxed) & plumb::frame::kChoiceVariant] args; \
  }
#include "frame/variant_entries.inc"
#undef PLUMB_VARIANT_ENTRY
#undef PLUMB_VARIANT_ENTRY_NAMED
}

#endif
