// Callers' objects that misbehave: a random source whose draws never fall in
// the unit disc (NRandom gives up, with a fault report), random sources and
// writers that raise what no operation lets pass (a runtime error naming the
// operation), and the writer's own failures, which Print passes on.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "plumb/abi.h"
#include "plumb/random.h"
#include "plumb/runtime.h"
#include "plumb/text.h"
#include "support.h"

namespace {

using plumb::test::bits;

// Bits whose unit draw (their top 53 bits times 2^-53) is 0.75: the polar
// method's u or v is then 0.5. All-zero bits give -1, outside the disc.
constexpr uint64_t kHalf = 3ull << 61;

// Gives `misses` pairs outside the unit disc, then (0.5, 0.5) for ever.
class Scripted : public plumb::RandomSource {
 public:
  explicit Scripted(int64_t misses) : misses_(misses) {}
  float UniformReal(float, float) override { return 0; }
  double UniformLongReal(double, double) override { return 0; }
  uint64_t Next64() override { return calls_++ < 2 * misses_ ? 0 : kHalf; }
  int64_t calls() const { return calls_; }

 private:
  int64_t misses_;
  int64_t calls_ = 0;
};

TEST(NormalDraws, GiveUpAfter64MissedPairsWithAReportAndNaN) {
  Scripted stuck(int64_t{1} << 40);
  plumb::FaultScope faults;
  double r[3] = {1, 2, 3};
  MI_LR3.NRandom(&stuck, 10.0, 2.0, r);
  // Each component's draw gives up on its own, after 128 calls on the source.
  EXPECT_EQ(stuck.calls(), 3 * 128);
  for (double x : r) EXPECT_TRUE(std::isnan(x));
  ASSERT_EQ(faults.count(), 3u);
  const plumb_Fault fault = *faults.first();
  EXPECT_EQ(fault.module, &MI_GaussRandom);
  EXPECT_STREQ(fault.module_name, "GaussRandom");
  EXPECT_STREQ(fault.operation, "NormalLongReal");
  EXPECT_EQ(fault.code, 16 * 1 + PLUMB_FAULT_RANDOM_SOURCE);

  faults.clear();
  float s[5];
  MI_R5.NRandom(&stuck, 0.0, 1.0, s);
  for (float x : s) EXPECT_TRUE(std::isnan(x));
  ASSERT_EQ(faults.count(), 5u);
  EXPECT_STREQ(faults.first()->operation, "NormalReal");
  EXPECT_EQ(faults.first()->code, 16 * 0 + PLUMB_FAULT_RANDOM_SOURCE);
}

TEST(NormalDraws, A64thPairInsideTheDiscIsStillTaken) {
  Scripted late(63), at_once(0);
  plumb::FaultScope faults;
  const double value = MI_GaussRandom.NormalLongReal(&late);
  EXPECT_EQ(late.calls(), 128);
  EXPECT_EQ(bits(value), bits(MI_GaussRandom.NormalLongReal(&at_once)));
  EXPECT_FALSE(std::isnan(value));
  EXPECT_TRUE(faults.empty());
}

TEST(NormalDrawsDeathTest, ASourceThatNeverHitsTheDiscIsAFaultOfGaussRandom) {
  EXPECT_DEATH(
      {
        Scripted stuck(int64_t{1} << 40);
        double r[2];
        MI_LR2.NRandom(&stuck, 0.0, 1.0, r);
      },
      "plumb: fault in GaussRandom\\.NormalLongReal: the random source gave no point inside the unit disc in 64 "
      "pairs of draws");
}

// ---- exceptions raised into operations -------------------------------------

// Raises from every operation of the source: a std::exception or an int.
class Raising : public plumb::RandomSource {
 public:
  explicit Raising(bool standard) : standard_(standard) {}
  float UniformReal(float, float) override { raise(); }
  double UniformLongReal(double, double) override { raise(); }
  uint64_t Next64() override { raise(); }

 private:
  [[noreturn]] void raise() const {
    if (standard_) throw std::out_of_range("source ran dry");
    throw 42;
  }
  bool standard_;
};

TEST(RaisingSourceDeathTest, EveryRandomOperationReportsARuntimeErrorWithItsName) {
  struct Case {
    void (*call)(plumb::RandomSource*);
    const char* message;
  };
  const Case cases[] = {
      {[](plumb::RandomSource* s) {
         float r[3];
         MI_R3.URandom(s, 0, 1, r);
       },
       "runtime error in R3\\.URandom: the random source raised std::out_of_range \\(\"source ran dry\"\\)"},
      {[](plumb::RandomSource* s) {
         double r[4];
         MI_LR4.URandom(s, 0, 1, r);
       },
       "runtime error in LR4\\.URandom: the random source raised std::out_of_range"},
      {[](plumb::RandomSource* s) {
         float r[6];
         MI_R6.URandom(s, 0, 1, r);
       },
       "runtime error in RandomReal\\.UnitReal: the random source \\(drawing for URandom\\) raised std::out_of_range"},
      {[](plumb::RandomSource* s) {
         double r[5];
         MI_LR5.URandom(s, 0, 1, r);
       },
       "runtime error in RandomReal\\.UnitLongReal: the random source \\(drawing for URandom\\) raised"},
      {[](plumb::RandomSource* s) {
         float r[2];
         MI_R2.NRandom(s, 0, 1, r);
       },
       "runtime error in GaussRandom\\.NormalReal: the random source \\(drawing for NRandom\\) raised"},
      {[](plumb::RandomSource* s) {
         double r[3];
         MI_LR3.NRandom(s, 0, 1, r);
       },
       "runtime error in GaussRandom\\.NormalLongReal: the random source \\(drawing for NRandom\\) raised "
       "std::out_of_range"},
  };
  for (const Case& c : cases) {
    Raising standard(true);
    EXPECT_DEATH(c.call(&standard), c.message);
  }
  Raising other(false);
  EXPECT_DEATH(cases[0].call(&other), "runtime error in R3\\.URandom: the random source raised int\n");
}

// A writer that raises the exception it is given on its first piece.
template <class X>
class RaisingWr : public plumb::Wr {
 public:
  void PutText(std::string_view) override { throw X("writer broke"); }
};

TEST(RaisingWriter, ItsFailuresPassThroughPrintUnchanged) {
  // A writer's own subclass of Failure passes as itself.
  struct DiskFull : plumb::Wr::Failure {
    using Failure::Failure;
  };
  const float a[3] = {1, 2, 3};
  const double m[4] = {1, 0, 0, 1};
  RaisingWr<plumb::Wr::Failure> failing;
  RaisingWr<plumb::Thread::Alerted> alerted;
  RaisingWr<DiskFull> full;
  EXPECT_THROW(MI_R3.Print(&failing, a, "(", ",", ")", {PLUMB_FMT_SHORTEST, 0}), plumb::Wr::Failure);
  EXPECT_THROW(MI_R3.Print(&alerted, a, "(", ",", ")", {PLUMB_FMT_SHORTEST, 0}), plumb::Thread::Alerted);
  EXPECT_THROW(MI_R3.Print(&full, a, "(", ",", ")", {PLUMB_FMT_SHORTEST, 0}), DiskFull);
  EXPECT_THROW(MI_LR2x2.Print(&alerted, m, "", "\n", "", "[", " ", "]", {PLUMB_FMT_SHORTEST, 0}, PLUMB_ALIGN_NONE),
               plumb::Thread::Alerted);
}

TEST(RaisingWriterDeathTest, AnythingElseIsARuntimeErrorOfThePrintService) {
  const float a[3] = {1, 2, 3};
  const double m[4] = {1, 0, 0, 1};
  RaisingWr<std::logic_error> broken;
  EXPECT_DEATH(MI_R3.Print(&broken, a, "(", ",", ")", {PLUMB_FMT_SHORTEST, 0}),
               "runtime error in RN\\.Print: the writer \\(printing for a vector's Print\\) raised std::logic_error "
               "\\(\"writer broke\"\\)");
  EXPECT_DEATH(MI_LR2x2.Print(&broken, m, "", "\n", "", "[", " ", "]", {PLUMB_FMT_SHORTEST, 0}, PLUMB_ALIGN_NONE),
               "runtime error in LRMxN\\.Print: the writer \\(printing for a matrix's Print\\) raised std::logic_error");
}

}  // namespace
