// The cost of a call itself: a function of the benchmark that does nothing,
// called through a pointer, bare and wrapped in each way of checking the
// floating-point environment the library weighed. Compiled apart from the
// benchmark's loops, so that no call can be inlined.
#include "call_floor.h"

#include <cfenv>
#include <cstdint>

#include "arith/environment.h"

namespace {

void nothing(const double*, double*) noexcept {}

// The library's own wrapper, as a table entry holds it.
using Slot = void (*)(const double*, double*);
constexpr Slot kEntry = &plumb::Entry<Slot, &nothing>::call;

#if defined(__x86_64__)
// The guard as it was: a read of MXCSR on every call.
void register_read(const double*, double*) noexcept {
  uint32_t csr;
  __asm__ volatile("stmxcsr %0" : "=m"(csr));
  if ((csr & 0xFFC0u) != 0x1F80u) {
    const uint32_t own = 0x1F80u | (csr & 0x3Fu);
    __asm__ volatile("ldmxcsr %0" : : "m"(own) : "memory");
    __asm__ volatile("ldmxcsr %0" : : "m"(csr) : "memory");
  }
}
// Each probe alone, whatever the processor would choose.
void probe_sse41(const double*, double*) noexcept {
  if (__builtin_expect(plumb::fp::probe_sse41_fails(), 0)) plumb::fp::write_register(0x1F80u);
}
void probe_avx512(const double*, double*) noexcept {
  if (__builtin_expect(plumb::fp::probe_avx512_fails(), 0)) plumb::fp::write_register(0x1F80u);
}
#endif

// Per-thread state: a flag of the thread's, which only a switch made through
// the library could keep true (a caller's own change goes unseen).
thread_local bool switched_here = false;
void thread_flag(const double*, double*) noexcept {
  if (__builtin_expect(switched_here, 0)) std::fesetround(FE_TONEAREST);
}

void c_rounding(const double*, double*) noexcept {
  if (std::fegetround() != FE_TONEAREST) std::fesetround(FE_TONEAREST);
}

}  // namespace

std::vector<FloorCall> floor_calls() {
  std::vector<FloorCall> calls = {{"indirect", &nothing}, {"entry", kEntry}};
#if defined(__x86_64__)
  calls.push_back({"register", &register_read});
  if (__builtin_cpu_supports("sse4.1")) calls.push_back({"probe_sse41", &probe_sse41});
  if (__builtin_cpu_supports("avx512f")) calls.push_back({"probe_avx512", &probe_avx512});
#endif
  calls.push_back({"thread_flag", &thread_flag});
  calls.push_back({"fegetround", &c_rounding});
  return calls;
}
