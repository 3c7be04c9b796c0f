// The entry points of the tables, of the library and of its platform's
// services alike: every procedure a table entry holds is a body's operation
// wrapped in the library's floating-point environment.
//
// The library's arithmetic: round to nearest, ties to even, subnormals kept
// (neither flush-to-zero nor denormals-are-zero). Whatever the caller set,
// an operation computes under it and hands the caller's settings back.
//
// The check reads no control register: a probe of a few instructions on
// constant operands, whose result is the expected one only under the
// library's arithmetic. On the common path, where it passes, the register is
// left alone: the caller's exception masks stay in force and the flags the
// operation raises stay raised. Otherwise the slow path reads the register,
// switches to the library's arithmetic with every exception masked, and on
// the way out (also when Print passes a writer's exception) writes back the
// caller's settings with the caller's flags and those the operation raised:
// on every path the operation's flags are added to the caller's, as after the
// caller's own arithmetic. docs/precision.md says it for the caller.
//
// Only entries are wrapped: a body's direct calls inside its module run in
// the environment its entry set up, and a call through another table meets a
// guard that finds the environment already right.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__x86_64__) && defined(PLUMB_LIBRARY_UNIT)
#include <atomic>

#include "frame/own.h"
#include "frame/processor.h"
extern "C" PLUMB_HIDDEN std::atomic<unsigned char> plumb_variant_choice;  // frame/dispatch.cpp
#endif

#if !defined(__x86_64__) && !defined(__aarch64__)
#include <cfenv>
#endif

namespace plumb {

// The probe's operands. Under the library's arithmetic it computes
//   (round(1.5), round(-1.5)) + (ceil(1.5 * 2^-1022 - 2^-1022), 0) = (3, -2),
// the roundings to integers in the current rounding direction (the ceiling
// upward), raising no inexact exception. Every other rounding direction
// changes one of the two roundings; flushing the exact subnormal difference
// 2^-1023 to zero, or reading it as zero, makes the ceiling 0. On AArch64
// the probe also widens a quiet NaN of single precision with a payload,
// which the default-NaN mode would replace.
struct FpProbeOperands {
  double halves[2];    // 1.5, -1.5
  double expected[2];  // 3, -2
  double a, b;         // 1.5 * 2^-1022, 2^-1022
  uint32_t quiet_nan;  // a float's bits
};
alignas(64) inline constexpr FpProbeOperands kFpProbe = {
    {1.5, -1.5}, {3.0, -2.0}, 0x1.8p-1022, 0x1p-1022, 0x7fc00001u};
inline constexpr uint64_t kFpProbeNan = 0x7ff8000020000000u;  // the NaN widened, payload kept

#if defined(__x86_64__)

namespace fp {

// MXCSR: flags in bits 0-5, DAZ bit 6, exception masks 7-12, rounding 13-14,
// FTZ bit 15. The library's arithmetic has rounding, DAZ and FTZ all zero; a
// switch masks every exception too.
inline constexpr uint32_t kFlags = 0x3F;
inline constexpr uint32_t kArithmetic = 0xE040;
inline constexpr uint32_t kLibrary = 0x1F80;
inline constexpr uint32_t kDefined = 0xFFFF;

inline uint32_t read_register() noexcept {
  uint32_t csr;
  __asm__ volatile("stmxcsr %0" : "=m"(csr));
  return csr;
}
inline void write_register(uint32_t csr) noexcept { __asm__ volatile("ldmxcsr %0" : : "m"(csr) : "memory"); }

// SSE4.1: roundpd with its precision exception suppressed (immediate bit
// 3), in MXCSR's direction (bit 2) or upward (2); the lanes compared bit for
// bit. The subtraction is exact and raises no flag while underflow is masked;
// a caller who unmasked underflow traps on its subnormal result. True when
// the result is not the expected one. The probe's own branch goes to the
// answer: no flag is turned into a value and tested again.
[[gnu::always_inline]] inline bool probe_sse41_fails() noexcept {
  double t, x;
  __asm__ volatile goto(
      "movsd %[a], %[t]\n\t"
      "subsd %[b], %[t]\n\t"
      "roundpd $10, %[t], %[t]\n\t"
      "roundpd $12, %[h], %[x]\n\t"
      "addpd %[t], %[x]\n\t"
      "pxor %[e], %[x]\n\t"
      "ptest %[x], %[x]\n\t"
      "jnz %l[fails]"
      : [t] "=&x"(t), [x] "=&x"(x)
      : [a] "m"(kFpProbe.a), [b] "m"(kFpProbe.b), [h] "m"(kFpProbe.halves), [e] "m"(kFpProbe.expected)
      : "cc"
      : fails);
  return false;
fails:
  return true;
}

// AVX-512: the same, the subtraction with every exception suppressed (EVEX
// embedded rounding to nearest): flush-to-zero still applies to it, but it
// raises no flag and traps on nothing, whatever the caller unmasked.
[[gnu::always_inline]] inline bool probe_avx512_fails() noexcept {
  double t, u, x;
  __asm__ volatile goto(
      "vmovsd %[a], %[t]\n\t"
      "vmovsd %[b], %[u]\n\t"
      "vsubsd %{rn-sae%}, %[u], %[t], %[t]\n\t"
      "vroundpd $10, %[t], %[t]\n\t"
      "vroundpd $12, %[h], %[x]\n\t"
      "vaddpd %[t], %[x], %[x]\n\t"
      "vpxor %[e], %[x], %[x]\n\t"
      "vptest %[x], %[x]\n\t"
      "jnz %l[fails]"
      : [t] "=&x"(t), [u] "=&x"(u), [x] "=&x"(x)
      : [a] "m"(kFpProbe.a), [b] "m"(kFpProbe.b), [h] "m"(kFpProbe.halves), [e] "m"(kFpProbe.expected)
      : "cc"
      : fails);
  return false;
fails:
  return true;
}

// Whether the library's arithmetic is in force, by the probe of the widest
// instruction set the processor has. Code compiled for AVX-512 needs no
// question. The library's own units (PLUMB_LIBRARY_UNIT) read it from the
// choice its constructor wrote (frame/processor.h); other code of the
// project (the platform's services, the tests) from the C runtime's record
// of the processor. While the record is empty, as before it is written, the
// answer is "no" and the slow path reads the register. Without SSE4.1 there
// is no probe.
[[gnu::always_inline]] inline bool in_force() noexcept {
#if defined(__AVX512F__)
  return !probe_avx512_fails();
#elif defined(PLUMB_LIBRARY_UNIT)
  const unsigned char choice = plumb_variant_choice.load(std::memory_order_relaxed);
  if (choice & frame::kChoiceProbeAvx512) return !probe_avx512_fails();
  if (choice & frame::kChoiceProbeSse41) return !probe_sse41_fails();
  return false;
#else
  if (__builtin_cpu_supports("avx512f")) return !probe_avx512_fails();
  if (__builtin_cpu_supports("sse4.1")) return !probe_sse41_fails();
  return false;
#endif
}

// The slow path, when the probe failed (or there is none): the caller's
// register, read once, then the library's arithmetic with every exception
// masked and no flag raised, written without waiting for the read. 0 when
// the library's arithmetic was in force after all (a switched caller's
// register is never 0: one of its arithmetic bits is set). Internal to each
// translation unit, so that each variant calls its own.
[[gnu::always_inline]] inline uint32_t switch_to_library() noexcept {
  const uint32_t caller = read_register();
  if ((caller & kArithmetic) == 0) return 0;
  __asm__ volatile("ldmxcsr %0" : : "m"(kLibrary) : "memory");
  return caller;
}

// The way out of the slow path: the caller's register with the flags the
// operation raised added, read once more. The read is ordered after every
// store of the operation (and a scalar result is pinned before it), so that
// no step's flag is raised after it.
[[gnu::always_inline]] inline void switch_back(uint32_t caller) noexcept {
  uint32_t now;
  __asm__ volatile("stmxcsr %0" : "=m"(now) : : "memory");
  write_register(caller | (now & kFlags));
}

// A scope (plumb_fp_scope_begin): the library's environment, every exception
// masked, the flags kept; the caller's register returned.
inline uint64_t scope_begin() noexcept {
  const uint32_t caller = read_register();
  write_register(kLibrary | (caller & kFlags));
  return caller;
}
// Its end: the caller's settings back, with the flags raised in the scope.
inline void scope_end(uint64_t caller) noexcept {
  const uint32_t now = read_register();
  write_register((static_cast<uint32_t>(caller) & kDefined & ~kFlags) | (now & kFlags));
}

}  // namespace fp

class FpEnvironment {
 public:
  [[gnu::always_inline]] FpEnvironment() noexcept {
    if (__builtin_expect(!fp::in_force(), 0)) caller_ = fp::switch_to_library();
  }
  [[gnu::always_inline]] ~FpEnvironment() {
    if (__builtin_expect(caller_ != 0, 0)) fp::switch_back(caller_);
  }

 private:
  uint32_t caller_ = 0;  // the caller's register, when this entry switched
};

#elif defined(__aarch64__)

namespace fp {

// FPCR holds only controls (the flags are in FPSR, which no switch touches):
// the library's are all zero (to nearest, no flush-to-zero, no default NaN,
// no alternative handling, no traps). The trap enables (bits 8-12 and 15) are
// the caller's business on the common path.
inline constexpr uint64_t kTrapEnables = 0x9F00;
inline constexpr uint64_t kDefined = 0x07F89F07;

inline uint64_t read_register() noexcept {
  uint64_t fpcr;
  __asm__ volatile("mrs %0, fpcr" : "=r"(fpcr));
  return fpcr;
}
inline void write_register(uint64_t fpcr) noexcept { __asm__ volatile("msr fpcr, %0" : : "r"(fpcr) : "memory"); }

// frinti rounds in FPCR's direction and frintp upward, neither raising
// inexact; flush-to-zero flushes the subtraction's result or the ceiling's
// operand; fcvt widens the NaN. The subtraction is exact (no flag; a trap on
// a processor that has trapped exceptions and a caller who enabled the
// underflow trap).
[[gnu::always_inline]] inline bool in_force() noexcept {
  uint64_t differs, nan;
  double t, u, v;
  __asm__ volatile(
      "ldr %d[t], %[a]\n\t"
      "ldr %d[u], %[b]\n\t"
      "fsub %d[t], %d[t], %d[u]\n\t"
      "frintp %d[t], %d[t]\n\t"
      "ldr %q[u], %[h]\n\t"
      "frinti %[u].2d, %[u].2d\n\t"
      "fadd %[u].2d, %[u].2d, %[t].2d\n\t"
      "ldr %q[t], %[e]\n\t"
      "eor %[u].16b, %[u].16b, %[t].16b\n\t"
      "ext %[t].16b, %[u].16b, %[u].16b, #8\n\t"
      "orr %[u].8b, %[u].8b, %[t].8b\n\t"
      "fmov %[d], %d[u]\n\t"
      "ldr %s[v], %[n]\n\t"
      "fcvt %d[v], %s[v]\n\t"
      "fmov %[q], %d[v]"
      : [d] "=&r"(differs), [q] "=&r"(nan), [t] "=&w"(t), [u] "=&w"(u), [v] "=&w"(v)
      : [a] "m"(kFpProbe.a), [b] "m"(kFpProbe.b), [h] "m"(kFpProbe.halves), [e] "m"(kFpProbe.expected),
        [n] "m"(kFpProbe.quiet_nan));
  return differs == 0 && nan == kFpProbeNan;
}

[[gnu::noinline, gnu::cold]] static inline uint64_t switch_to_library() noexcept {
  const uint64_t caller = read_register();
  if ((caller & ~kTrapEnables) == 0) return 0;
  write_register(0);
  return caller;
}

inline uint64_t scope_begin() noexcept {
  const uint64_t caller = read_register();
  write_register(0);
  return caller;
}
inline void scope_end(uint64_t caller) noexcept { write_register(caller & kDefined); }

}  // namespace fp

class FpEnvironment {
 public:
  [[gnu::always_inline]] FpEnvironment() noexcept {
    if (__builtin_expect(!fp::in_force(), 0)) caller_ = fp::switch_to_library();
  }
  [[gnu::always_inline]] ~FpEnvironment() {
    if (__builtin_expect(caller_ != 0, 0)) fp::write_register(caller_);
  }

 private:
  uint64_t caller_ = 0;
};

#else

namespace fp {
inline uint64_t scope_begin() noexcept {
  const int caller = std::fegetround();
  std::fesetround(FE_TONEAREST);
  return static_cast<uint64_t>(caller);
}
inline void scope_end(uint64_t caller) noexcept { std::fesetround(static_cast<int>(caller)); }
}  // namespace fp

// Elsewhere the rounding direction only, through <cfenv>.
class FpEnvironment {
 public:
  [[gnu::always_inline]] FpEnvironment() noexcept : caller_(std::fegetround()) {
    if (caller_ != FE_TONEAREST) std::fesetround(FE_TONEAREST);
  }
  [[gnu::always_inline]] ~FpEnvironment() {
    if (caller_ != FE_TONEAREST) std::fesetround(caller_);
  }

 private:
  int caller_;
};

#endif

// Ties a value to the place in the code where it passes through: the
// compiler may move no arithmetic that makes or uses it across the switches
// of the environment, which are volatile and stay in order.
template <class V>
V pinned(V v) noexcept {
  if constexpr (std::is_floating_point_v<V>) {
#if defined(__x86_64__)
    __asm__ volatile("" : "+x"(v));
#elif defined(__aarch64__)
    __asm__ volatile("" : "+w"(v));
#else
    __asm__ volatile("" : "+m"(v));
#endif
  }
  return v;
}

// Slot is the type of the table entry, which also picks the overload of the
// operation (the order-2 and order-3 Rotation). The wrapper is not declared
// noexcept: Print lets the writer's exceptions pass, and the caller's
// environment comes back on the way out all the same; every other body is
// noexcept itself.
template <class Slot, Slot op>
struct Entry;

// The scalar arguments are pinned after the switch into the library's
// environment and a scalar result before the switch back; elements come and
// go through memory, which the switches order.
template <class R, class... A, R (*op)(A...)>
struct Entry<R (*)(A...), op> {
  static R call(A... a) {
    const FpEnvironment environment;
    if constexpr (std::is_void_v<R>) {
      op(pinned(a)...);
    } else {
      return pinned(op(pinned(a)...));
    }
  }
};

}  // namespace plumb
