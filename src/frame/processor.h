// Which instruction-set variant of the library's per-processor entries this
// process runs: the widest the processor and the operating system support,
// lowered by the environment variable PLUMB_VARIANT (baseline, avx2 or
// avx512) for testing and comparison. A variant the processor lacks is never
// chosen: asking for it gives the widest one it has; any other value is
// ignored.
//
// The processor is asked the portable way: cpuid for the instruction sets,
// and xgetbv for the registers the operating system saves (a processor with
// AVX-512 under a system that does not save its registers has none). Nothing
// here calls a function or reads data of the C library or of the compiler's
// runtime, so that it may run while the loader relocates the library (see
// frame/dispatch.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

namespace plumb::frame {

enum class Variant : unsigned char { kBaseline = 0, kAvx2 = 1, kAvx512 = 2 };

// The library's one writable byte, plumb_variant_choice (frame/dispatch.cpp):
// the variant chosen in its two low bits, and which probe of the caller's
// floating-point environment the processor runs (arith/environment.h), so
// that the library's code asks no runtime of the compiler's which
// instructions it has.
inline constexpr unsigned char kChoiceVariant = 0x3, kChoiceProbeSse41 = 0x4, kChoiceProbeAvx512 = 0x8;

#define PLUMB_EARLY __attribute__((always_inline, no_sanitize("address", "undefined"))) inline

// A variant's name (NUL-terminated) as a number; -1 for any other text.
// Character by character, with no length taken first: a compiler would make
// a loop that only counts into a call of strlen.
PLUMB_EARLY int variant_named(const char* value) noexcept {
  constexpr const char* kNames[] = {"baseline", "avx2", "avx512"};
  for (int v = 0; v < 3; ++v) {
    const char* name = kNames[v];
    std::size_t i = 0;
    while (name[i] != '\0' && value[i] == name[i]) ++i;
    if (name[i] == '\0' && value[i] == '\0') return v;
  }
  return -1;
}

// For an entry "NAME=value" of the environment: the variant value names if
// NAME is PLUMB_VARIANT, -1 if it names none, -2 for any other variable.
PLUMB_EARLY int variant_setting(const char* entry) noexcept {
  constexpr char kKey[] = "PLUMB_VARIANT=";
  for (std::size_t i = 0; i + 1 < sizeof kKey; ++i) {
    if (entry[i] != kKey[i]) return -2;
  }
  return variant_named(entry + sizeof kKey - 1);
}

#if defined(__x86_64__)

PLUMB_EARLY void cpuid(uint32_t leaf, uint32_t subleaf, uint32_t r[4]) noexcept {
  __asm__ volatile("cpuid" : "=a"(r[0]), "=b"(r[1]), "=c"(r[2]), "=d"(r[3]) : "a"(leaf), "c"(subleaf));
}

// The widest variant the processor runs and the operating system saves the
// registers of.
PLUMB_EARLY Variant widest_variant() noexcept {
  uint32_t r[4];
  cpuid(0, 0, r);
  const uint32_t last_leaf = r[0];
  if (last_leaf < 7) return Variant::kBaseline;
  cpuid(1, 0, r);
  constexpr uint32_t kOsXsave = 1u << 27, kAvx = 1u << 28;
  if ((r[2] & (kOsXsave | kAvx)) != (kOsXsave | kAvx)) return Variant::kBaseline;
  uint32_t xcr0_low, xcr0_high;
  __asm__ volatile("xgetbv" : "=a"(xcr0_low), "=d"(xcr0_high) : "c"(0));
  (void)xcr0_high;
  constexpr uint32_t kSavesYmm = 0x6;    // SSE and AVX state
  constexpr uint32_t kSavesZmm = 0xE6;   // and the opmask, ZMM_Hi256 and Hi16_ZMM state
  if ((xcr0_low & kSavesYmm) != kSavesYmm) return Variant::kBaseline;
  cpuid(7, 0, r);
  constexpr uint32_t kAvx2 = 1u << 5;
  constexpr uint32_t kAvx512 = (1u << 16) | (1u << 17) | (1u << 30) | (1u << 31);  // F, DQ, BW, VL
  if ((r[1] & kAvx2) == 0) return Variant::kBaseline;
  if ((r[1] & kAvx512) == kAvx512 && (xcr0_low & kSavesZmm) == kSavesZmm) return Variant::kAvx512;
  return Variant::kAvx2;
}

#else

PLUMB_EARLY Variant widest_variant() noexcept { return Variant::kBaseline; }

#endif

// The widest variant, lowered to the forced one (a variant_named number, or
// -1 for none).
PLUMB_EARLY Variant chosen_variant(int forced) noexcept {
  const Variant widest = widest_variant();
  if (forced >= 0 && forced < static_cast<int>(widest)) return static_cast<Variant>(forced);
  return widest;
}

// The byte: the chosen variant, and the probes of the processor (the
// AVX-512 one where the AVX-512 variant could run, whatever was forced).
PLUMB_EARLY unsigned char processor_choice(int forced) noexcept {
  unsigned char choice = static_cast<unsigned char>(chosen_variant(forced));
#if defined(__x86_64__)
  uint32_t r[4];
  cpuid(1, 0, r);
  constexpr uint32_t kSse41 = 1u << 19;
  if ((r[2] & kSse41) != 0) choice = static_cast<unsigned char>(choice | kChoiceProbeSse41);
  if (widest_variant() == Variant::kAvx512) choice = static_cast<unsigned char>(choice | kChoiceProbeAvx512);
#endif
  return choice;
}

}  // namespace plumb::frame
