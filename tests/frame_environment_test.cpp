// Whatever floating-point environment the caller set, every entry computes in
// the library's own (round to nearest, subnormals kept, exceptions masked)
// and hands the caller's back unchanged; callbacks see the library's.
#include <gtest/gtest.h>

#include <cfenv>
#include <csignal>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "arith/environment.h"
#include "fp_battery.h"
#include "plumb/platform.h"

namespace {

using plumb::test::BatteryDigests;
using plumb::test::battery_digests;

// The control settings of the calling thread: the rounding direction and,
// where the machine has them, flush-to-zero and denormals-are-zero.
#if defined(__x86_64__)
uint64_t control_word() {
  uint32_t csr;
  __asm__ volatile("stmxcsr %0" : "=m"(csr));
  return csr & 0xFFC0u;  // all but the exception flags
}
void set_flush(bool on) {
  uint32_t csr;
  __asm__ volatile("stmxcsr %0" : "=m"(csr));
  csr = on ? (csr | 0x8040u) : (csr & ~0x8040u);  // FTZ and DAZ
  __asm__ volatile("ldmxcsr %0" : : "m"(csr) : "memory");
}
constexpr bool kHasFlush = true;
#elif defined(__aarch64__)
uint64_t control_word() {
  uint64_t fpcr;
  __asm__ volatile("mrs %0, fpcr" : "=r"(fpcr));
  return fpcr;
}
void set_flush(bool on) {
  uint64_t fpcr = control_word();
  fpcr = on ? (fpcr | (uint64_t{1} << 24)) : (fpcr & ~(uint64_t{1} << 24));  // FZ
  __asm__ volatile("msr fpcr, %0" : : "r"(fpcr) : "memory");
}
constexpr bool kHasFlush = true;
#else
uint64_t control_word() { return static_cast<uint64_t>(std::fegetround()); }
void set_flush(bool) {}
constexpr bool kHasFlush = false;
#endif

// A caller's environment, set around each call of the battery.
struct Caller final : plumb::test::CallEnvironment {
  const char* name;
  int rounding;
  bool flush;
  mutable uint64_t set_word = 0;

  Caller(const char* n, int r, bool f) : name(n), rounding(r), flush(f) {}
  void set() const override {
    std::fesetround(rounding);
    set_flush(flush);
    set_word = control_word();
  }
  bool unchanged() const override {
    const bool same = control_word() == set_word && std::fegetround() == rounding;
    set_flush(false);
    std::fesetround(FE_TONEAREST);
    return same;
  }
};

const std::vector<Caller>& callers() {
  static const std::vector<Caller> all = {
      {"upward", FE_UPWARD, false},
      {"downward", FE_DOWNWARD, false},
      {"toward zero", FE_TOWARDZERO, false},
      {"flush-to-zero and denormals-are-zero", FE_TONEAREST, true},
      {"downward with flush-to-zero", FE_DOWNWARD, true},
  };
  return all;
}

TEST(FpEnvironment, TheBatteryGivesTheDefaultBitsUnderEveryCallerEnvironment) {
  const BatteryDigests standard = battery_digests();
  EXPECT_EQ(standard.every_entry, plumb::test::kBatteryDigest);
  for (const Caller& caller : callers()) {
    if (caller.flush && !kHasFlush) continue;
    SCOPED_TRACE(caller.name);
    const BatteryDigests got = battery_digests(&caller);
    EXPECT_EQ(got.every_entry, standard.every_entry);
    EXPECT_EQ(got.environment_changes, 0) << "calls that left the caller's environment changed";
  }
}

// The exception flags after a call, on every path (the common one, and the
// switch of a caller in another rounding direction or in flush-to-zero): the
// caller's flags stay raised and the flags the operation raised are added.
TEST(FpEnvironment, FlagsAfterACallAreTheCallersWithTheOperationsAdded) {
  struct Case {
    const char* name;
    int rounding;
    bool flush;
  };
  const double zero[3] = {0, 0, 0};
  struct Call {
    const char* name;
    void (*call)(const double*, double*);
  };
  const Call calls[] = {
      {"LR3.Dir", [](const double* a, double* r) { MI_LR3.Dir(a, r); }},
      {"LR3Batch.Dir", [](const double* a, double* r) { MI_LR3Batch.Dir(a, 1, r); }},
  };
  for (const Case c : {Case{"the library's", FE_TONEAREST, false}, Case{"upward", FE_UPWARD, false},
                       Case{"flush-to-zero", FE_TONEAREST, true}}) {
    if (c.flush && !kHasFlush) continue;
    for (const Call& call : calls) {
      SCOPED_TRACE(std::string(c.name) + ", " + call.name);
      std::fesetround(c.rounding);
      set_flush(c.flush);
      std::feclearexcept(FE_ALL_EXCEPT);
      std::feraiseexcept(FE_OVERFLOW);  // the caller's own, before the call
      double r[3];
      call.call(zero, r);  // 0 / 0
      const int raised = std::fetestexcept(FE_ALL_EXCEPT);
      set_flush(false);
      std::fesetround(FE_TONEAREST);
      EXPECT_TRUE(raised & FE_OVERFLOW);
      EXPECT_TRUE(raised & FE_INVALID);
      EXPECT_FALSE(raised & FE_DIVBYZERO);
      EXPECT_TRUE(r[0] != r[0]);
    }
  }
  std::feclearexcept(FE_ALL_EXCEPT);
}

#if defined(__GLIBC__)
// The exception masks are the caller's business on the common path: with the
// invalid exception unmasked, an operation whose step is invalid traps, as
// the caller's own arithmetic would. Where the entry switches (another
// rounding direction), every exception is masked for the call.
TEST(FpEnvironmentDeathTest, TheCommonPathKeepsTheCallersUnmaskedExceptions) {
  if (feenableexcept(FE_INVALID) == -1 || (fegetexcept() & FE_INVALID) == 0) {
    fedisableexcept(FE_ALL_EXCEPT);
    GTEST_SKIP() << "this machine has no trapping exceptions";
  }
  fedisableexcept(FE_ALL_EXCEPT);
  const double zero[3] = {0, 0, 0};
  EXPECT_EXIT(
      {
        std::signal(SIGFPE, SIG_DFL);  // a sanitizer's handler would turn the trap into an exit
        feenableexcept(FE_INVALID);
        double r[3];
        MI_LR3.Dir(zero, r);
        std::exit(0);
      },
      testing::KilledBySignal(SIGFPE), "");
  feenableexcept(FE_INVALID);
  std::fesetround(FE_UPWARD);
  double r[3];
  MI_LR3.Dir(zero, r);
  std::fesetround(FE_TONEAREST);
  const int unmasked = fegetexcept();
  fedisableexcept(FE_ALL_EXCEPT);
  std::feclearexcept(FE_ALL_EXCEPT);
  EXPECT_TRUE(r[0] != r[0]);
  EXPECT_EQ(unmasked, FE_INVALID);
}

// Inside a floating-point scope every exception is masked, and the caller's
// masks come back at its end.
TEST(FpScope, AScopeMasksEveryExceptionUntilItEnds) {
  if (feenableexcept(FE_INVALID) == -1 || (fegetexcept() & FE_INVALID) == 0) {
    fedisableexcept(FE_ALL_EXCEPT);
    GTEST_SKIP() << "this machine has no trapping exceptions";
  }
  const double zero[3] = {0, 0, 0};
  double r[3];
  {
    plumb::FpScope library_arithmetic;
    MI_LR3.Dir(zero, r);
  }
  const int unmasked = fegetexcept();
  fedisableexcept(FE_ALL_EXCEPT);
  std::feclearexcept(FE_ALL_EXCEPT);
  EXPECT_TRUE(r[0] != r[0]);
  EXPECT_EQ(unmasked, FE_INVALID);
}
#endif

// A floating-point scope: inside it the thread computes in the library's
// environment, every call with it, and the battery gives its bits; its end
// gives the caller's settings back with the flags raised inside it.
TEST(FpScope, CallsInsideAScopeGiveTheLibrarysBitsAndTheEndGivesTheCallersSettingsBack) {
  const uint64_t library = control_word();  // the test runs in the default environment
  for (const Caller& caller : callers()) {
    if (caller.flush && !kHasFlush) continue;
    SCOPED_TRACE(caller.name);
    caller.set();
    std::feclearexcept(FE_ALL_EXCEPT);
    uint64_t inside;
    BatteryDigests got;
    double r[3];
    {
      plumb::FpScope library_arithmetic;
      inside = control_word();
      got = battery_digests();
      const double zero[3] = {0, 0, 0};
      std::feclearexcept(FE_ALL_EXCEPT);
      MI_LR3.Dir(zero, r);  // 0 / 0
    }
    const bool invalid = std::fetestexcept(FE_INVALID) != 0;
    EXPECT_TRUE(caller.unchanged());
    EXPECT_EQ(inside, library);
    EXPECT_EQ(got.every_entry, plumb::test::kBatteryDigest);
    EXPECT_TRUE(invalid);
    EXPECT_TRUE(r[0] != r[0]);
  }
  std::feclearexcept(FE_ALL_EXCEPT);
}

// Scopes nest; ending one ends the scopes opened inside it; a scope's end
// that is not open on the thread is a runtime error, as is a second begin.
TEST(FpScope, ScopesNestAndAnEndOutOfPlaceIsARuntimeError) {
  const uint64_t library = control_word();
  std::fesetround(FE_UPWARD);
  const uint64_t upward = control_word();
  plumb_FpScope outer, inner;
  plumb_fp_scope_begin(&outer);
  plumb_fp_scope_begin(&inner);
  plumb_fp_scope_end(&inner);
  const uint64_t between = control_word();
  plumb_fp_scope_begin(&inner);
  plumb_fp_scope_end(&outer);  // ends inner too
  const uint64_t after = control_word();
  std::fesetround(FE_TONEAREST);
  EXPECT_EQ(between, library);
  EXPECT_EQ(after, upward);
  EXPECT_DEATH(plumb_fp_scope_end(&inner), "plumb_fp_scope_end of a scope that is not open on this thread");
  EXPECT_DEATH(plumb_fp_scope_end(nullptr), "plumb_fp_scope_end of a scope that is not open on this thread");
  EXPECT_DEATH(
      {
        plumb_fp_scope_begin(&outer);
        plumb_fp_scope_begin(&outer);
      },
      "plumb_fp_scope_begin of a scope that is open already");
}

// What the caller's objects see when an operation calls them: the library's
// environment, not the caller's, so that their draws and text do not depend
// on how the caller set its machine.
struct Seen {
  std::vector<uint64_t> words;
  void note() { words.push_back(control_word()); }
};
Seen seen;

struct NotingSource final : plumb::RandomSource {
  plumb::Xoshiro256 inner{7};
  float UniformReal(float min, float max) override { seen.note(); return inner.UniformReal(min, max); }
  double UniformLongReal(double min, double max) override { seen.note(); return inner.UniformLongReal(min, max); }
  uint64_t Next64() override { seen.note(); return inner.Next64(); }
};
struct NotingWr final : plumb::Wr {
  void PutText(std::string_view) override { seen.note(); }
};

TEST(FpEnvironment, CallbacksSeeTheLibrarysEnvironment) {
  const uint64_t library = control_word();  // the test runs in the default environment
  NotingSource source;
  NotingWr writer;
  const plumb_fault_hook previous = plumb_set_fault_hook([](const void*, int) { seen.note(); });
  for (const Caller& caller : callers()) {
    SCOPED_TRACE(caller.name);
    seen.words.clear();
    double r[4];
    float v[3] = {1, 2, 3};
    caller.set();
    MI_LR4.URandom(&source, -1.0, 1.0, r);
    MI_LR4.NRandom(&source, 0.0, 1.0, r);
    MI_R3.Print(&writer, v, "(", ", ", ")", plumb_RealFmt{PLUMB_FMT_SHORTEST, 0});
    MI_R3.Get(v, 9);  // out of range: the hook is called
    EXPECT_TRUE(caller.unchanged());
    ASSERT_GE(seen.words.size(), 4u);
    for (uint64_t w : seen.words) EXPECT_EQ(w, library);
  }
  plumb_set_fault_hook(previous);
}

// The platform's service tables, which clients may call too, compute in the
// same environment.
struct ServiceResults {
  double cos, sin;
  float project[5];
  double triangle[12];
  double unit, normal;
  bool operator==(const ServiceResults& o) const { return std::memcmp(this, &o, sizeof o) == 0; }
};
ServiceResults services() {
  ServiceResults r{};
  const double a[5] = {0.1, 0.7, -0.3, 1e-310, 2.5}, b[5] = {1.3, -0.2, 0.9, 3.0, 0.7};
  r.cos = MI_LRN.Cos(a, 5, b, 5);
  const float x[5] = {0.1f, 0.7f, -0.3f, 1e-40f, 2.5f};
  r.sin = MI_RN.Sin(x, 5, x + 1, 4);
  float y[5] = {1.3f, -0.2f, 0.9f, 3.0f, 0.7f};
  std::memcpy(r.project, y, sizeof y);
  float px[5] = {0.1f, 0.7f, -0.3f, 1e-40f, 2.5f};
  MI_RN.Project(px, 5, r.project, 5);
  const double m[12] = {0.1, 0.7, -0.3, 1.1, 2.5, 1.3, -0.2, 0.9, 3.0, 0.7, 1e-300, -4.0};
  std::memcpy(r.triangle, m, sizeof m);
  MI_LRMxN.Triangularize(r.triangle, 3, 4, nullptr);
  plumb::Xoshiro256 source(11);
  r.unit = MI_RandomReal.UnitLongReal(&source);
  r.normal = MI_GaussRandom.NormalLongReal(&source);
  return r;
}

TEST(FpEnvironment, TheServiceTablesComputeInTheLibrarysEnvironmentToo) {
  const ServiceResults standard = services();
  for (const Caller& caller : callers()) {
    SCOPED_TRACE(caller.name);
    ServiceResults got;
    {
      caller.set();
      got = services();
      EXPECT_TRUE(caller.unchanged());
    }
    EXPECT_TRUE(got == standard);
  }
}

// Print lets a writer's failure pass; the caller's environment comes back
// on that way out too.
TEST(FpEnvironment, PrintPassingAWritersFailureGivesTheCallersEnvironmentBack) {
  struct Full final : plumb::Wr {
    void PutText(std::string_view) override { throw Failure("full"); }
  } full;
  const float v[3] = {1, 2, 3};
  for (const Caller& caller : callers()) {
    SCOPED_TRACE(caller.name);
    bool passed = false;
    caller.set();
    try {
      MI_R3.Print(&full, v, "(", ", ", ")", plumb_RealFmt{PLUMB_FMT_SHORTEST, 0});
    } catch (const plumb::Wr::Failure&) {
      passed = true;
    }
    EXPECT_TRUE(caller.unchanged());
    EXPECT_TRUE(passed);
  }
}

// The probe of every entry, under each setting of the control register: it
// fails exactly where the library's arithmetic is not in force, whatever the
// exception masks, and raises no flag where it passes (with the exceptions
// unmasked, a flag would trap).
struct ProbeCase {
  const char* name;
  uint64_t control;
  bool in_force;
};
#if defined(__x86_64__)
constexpr ProbeCase kProbeCases[] = {
    {"the library's", 0x1F80, true},
    {"upward", 0x5F80, false},
    {"downward", 0x3F80, false},
    {"toward zero", 0x7F80, false},
    {"flush-to-zero", 0x9F80, false},
    {"denormals-are-zero", 0x1FC0, false},
    {"flush-to-zero with underflow unmasked", 0x9780, false},
    {"every exception unmasked but underflow", 0x0800, true},
};
struct Probe {
  const char* name;
  bool (*fails)();
  bool available;
  bool traps_on_underflow;  // its subtraction's exact subnormal result
};
const Probe kProbes[] = {
    {"sse4.1", [] { return plumb::fp::probe_sse41_fails(); }, __builtin_cpu_supports("sse4.1") != 0, true},
    {"avx512", [] { return plumb::fp::probe_avx512_fails(); }, __builtin_cpu_supports("avx512f") != 0, false},
};

TEST(FpEnvironment, EachProbeFailsExactlyWhereTheLibrarysArithmeticIsNotInForce) {
  for (const Probe& probe : kProbes) {
    if (!probe.available) continue;
    for (const ProbeCase& c : kProbeCases) {
      const bool underflow_unmasked = (c.control & 0x0800) == 0;
      if (probe.traps_on_underflow && underflow_unmasked) continue;
      SCOPED_TRACE(std::string(probe.name) + ", " + c.name);
      plumb::fp::write_register(static_cast<uint32_t>(c.control));
      const bool fails = probe.fails();
      const uint32_t after = plumb::fp::read_register();
      plumb::fp::write_register(plumb::fp::kLibrary);
      EXPECT_EQ(fails, !c.in_force);
      if (c.in_force) {
        EXPECT_EQ(after & plumb::fp::kFlags, 0u);
      }
    }
  }
}

// A caller who unmasked underflow traps in the SSE4.1 probe: the statement of
// docs/precision.md, held to the processor.
TEST(FpEnvironmentDeathTest, TheSse41ProbeTrapsWhenUnderflowIsUnmasked) {
  if (!__builtin_cpu_supports("sse4.1")) GTEST_SKIP();
  EXPECT_EXIT(
      {
        std::signal(SIGFPE, SIG_DFL);
        plumb::fp::write_register(0x1780);
        std::exit(plumb::fp::probe_sse41_fails() ? 1 : 0);
      },
#if defined(_WIN32)
      // Windows ends the process with the exception's status
      // (STATUS_FLOAT_..., an error status 0xC...).
      [](int status) { return (static_cast<unsigned>(status) >> 30) == 3; }, "");
#else
      testing::KilledBySignal(SIGFPE), "");
#endif
}
#elif defined(__aarch64__)
constexpr ProbeCase kProbeCases[] = {
    {"the library's", 0, true},
    {"upward", 1u << 22, false},
    {"downward", 2u << 22, false},
    {"toward zero", 3u << 22, false},
    {"flush-to-zero", 1u << 24, false},
    {"default NaN", 1u << 25, false},
};

TEST(FpEnvironment, TheProbeFailsExactlyWhereTheLibrarysArithmeticIsNotInForce) {
  for (const ProbeCase& c : kProbeCases) {
    SCOPED_TRACE(c.name);
    plumb::fp::write_register(c.control);
    const bool in_force = plumb::fp::in_force();
    plumb::fp::write_register(0);
    EXPECT_EQ(in_force, c.in_force);
  }
}
#endif

}  // namespace
