// The host runtime: the check of module descriptors at load and the
// floating-point scopes (the fault reports are in faults.cpp).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "environment.h"
#include "plumb/abi.h"
#include "plumb/platform.h"

namespace {

// The innermost floating-point scope open on each thread; each links to the
// one it nests in. They nest a few deep at most: the walks are short.
thread_local plumb_FpScope* innermost_fp_scope = nullptr;

bool fp_scope_open_here(const plumb_FpScope* scope) noexcept {
  for (const plumb_FpScope* open = innermost_fp_scope; open != nullptr; open = open->outer) {
    if (open == scope) return true;
  }
  return false;
}

[[noreturn]] void misused(const char* why) noexcept {
  std::fprintf(stderr, "plumb: %s: abort\n", why);
  std::fflush(nullptr);
  std::abort();
}

}  // namespace

extern "C" {

void plumb_fp_scope_begin(plumb_FpScope* scope) {
  if (scope == nullptr) misused("plumb_fp_scope_begin without a scope");
  if (fp_scope_open_here(scope)) misused("plumb_fp_scope_begin of a scope that is open already");
  scope->controls = plumb::fp::scope_begin();
  scope->outer = innermost_fp_scope;
  innermost_fp_scope = scope;
}

void plumb_fp_scope_end(plumb_FpScope* scope) {
  if (scope == nullptr || !fp_scope_open_here(scope)) {
    misused("plumb_fp_scope_end of a scope that is not open on this thread");
  }
  innermost_fp_scope = scope->outer;
  plumb::fp::scope_end(scope->controls);
}

void plumb_bind_module(const void* module_descriptor) {
  // The tables are constant data, filled by the loader from their constant
  // initialisers: binding checks that every word the procedure list names
  // holds its entry point. A mismatch means a library whose tables and
  // descriptors disagree, and nothing of it can be trusted.
  const auto* header = static_cast<const plumb_ModuleHeader*>(module_descriptor);
  for (const plumb_ProcTriple* t = header->procedures; t->proc != nullptr; ++t) {
    if (std::memcmp(t->slot, &t->proc, sizeof t->proc) != 0) {
      std::fprintf(stderr, "plumb: module %s: table entry %s does not hold its procedure\n", header->name,
                   t->name);
      std::fflush(stderr);
      std::abort();
    }
  }
}
}
