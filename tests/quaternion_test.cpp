// The quaternion tables MI_Q and MI_LQ through the C++ front and the C
// entries: the exact cases (bit for bit), the branches of FromRotation, the
// faults and what a caller gets after them, the operators and the Try forms.
// Every bit of every entry against the documented steps, and every error
// against exact arithmetic, is checked in python/tests/test_quaternions.py.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "prelude.h"

namespace {

using namespace plumb::test::prelude;

template <class I>
struct Members;
template <>
struct Members<Q> {
  using V = R3;
  using M3 = R3x3;
  using M4 = R4x4;
  using Four = R4;
  static const void* module() { return &MM_Q; }
  static constexpr const char* kName = "Q";
};
template <>
struct Members<LQ> {
  using V = LR3;
  using M3 = LR3x3;
  using M4 = LR4x4;
  using Four = LR4;
  static const void* module() { return &MM_LQ; }
  static constexpr const char* kName = "LQ";
};

template <class I>
class Quaternions : public ::testing::Test {};
using Interfaces = ::testing::Types<Q, LQ>;
TYPED_TEST_SUITE(Quaternions, Interfaces);

template <class I>
typename I::T q(double w, double x, double y, double z) {
  using E = typename I::ElemT;
  return {static_cast<E>(w), static_cast<E>(x), static_cast<E>(y), static_cast<E>(z)};
}

#define EXPECT_SAME_Q(a, b) EXPECT_SAME_BITS((a).elements(), (b).elements())

TYPED_TEST(Quaternions, HamiltonsUnitsMultiplyExactly) {
  using I = TypeParam;
  const auto i = q<I>(0, 1, 0, 0), j = q<I>(0, 0, 1, 0), k = q<I>(0, 0, 0, 1), one = I::Identity();
  EXPECT_SAME_Q(i * j, q<I>(0, 0, 0, 1));
  EXPECT_SAME_Q(j * i, q<I>(0, 0, 0, -1));
  EXPECT_SAME_Q(i * i, q<I>(-1, 0, 0, 0));
  EXPECT_SAME_Q(i * j * k, q<I>(-1, 0, 0, 0));
  EXPECT_SAME_Q(one * k, k);
  EXPECT_SAME_Q(I::Mul(i, j), i * j);
  // Conj flips the signs of the vector part, zeros too.
  EXPECT_SAME_Q(conj(q<I>(2, 0, -3, 0.5)), q<I>(2, -0.0, 3, -0.5));
  EXPECT_SAME_Q(I::Inv(q<I>(0, 0, 2, 0)), q<I>(0, -0.0, -0.5, -0.0));
}

TYPED_TEST(Quaternions, NormDirDotAreTheFourComponentVectorsBitForBit) {
  using I = TypeParam;
  using Four = typename Members<I>::Four;
  const typename Four::T a = {3e-3f, -2, 0.5f, 7}, b = {1e30f, 0.25f, -0.0f, 2};
  const auto qa = I::T::FromElements(a), qb = I::T::FromElements(b);
  EXPECT_SAME_BITS(I::Norm(qa), Four::Norm(a));
  EXPECT_SAME_BITS(I::NormSqr(qb), Four::NormSqr(b));
  EXPECT_SAME_BITS(I::Dot(qa, qb), Four::Dot(a, b));
  EXPECT_SAME_BITS(I::Dir(qa).elements(), Four::Dir(a));
  EXPECT_SAME_BITS(I::Dir(qb).elements(), Four::Dir(b));
}

TYPED_TEST(Quaternions, ExactTurns) {
  using I = TypeParam;
  using V = typename Members<I>::V;
  using M3 = typename Members<I>::M3;
  // No angle: the identity, whatever the axis (sin 0 times a negative
  // component is -0).
  EXPECT_SAME_Q(I::FromAxisAngle(0.0, {0, -2, 3}), q<I>(1, 0, -0.0, 0));
  EXPECT_SAME_BITS(I::ToRotation(I::Identity()), M3::Identity());
  EXPECT_SAME_BITS(I::Rotate(I::Identity(), {1, -2, 3}), (typename V::T{1, -2, 3}));
  // A half turn about y: x goes to -x, z to -z, exactly.
  const auto half = q<I>(0, 0, 1, 0);
  EXPECT_SAME_BITS((half * typename V::T{1, 2, 3}), (typename V::T{-1, 2, -3}));
  EXPECT_SAME_BITS(I::ToRotation(half), (typename M3::T{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}));
  // Any length of quaternion gives the same turn.
  EXPECT_SAME_BITS(I::Rotate(q<I>(0, 0, 4, 0), {1, 2, 3}), (typename V::T{-1, 2, -3}));
}

TYPED_TEST(Quaternions, FromRotationTakesEachBranch) {
  using I = TypeParam;
  using M3 = typename Members<I>::M3;
  struct Case {
    const char* branch;
    typename M3::T m;
    typename I::T want;
  };
  // The trace, then each diagonal term largest: the identity and the half
  // turns about x, y and z, each exact.
  const Case cases[] = {
      {"trace", M3::Identity(), q<I>(1, 0, 0, 0)},
      {"m00", {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}, q<I>(0, 1, 0, 0)},
      {"m11", {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}, q<I>(0, 0, 1, 0)},
      {"m22", {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}, q<I>(0, 0, 0, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.branch);
    EXPECT_SAME_Q(I::FromRotation(c.m), c.want);
  }
  // w comes out non-negative: the quarter turn about z back from its matrix,
  // and from the matrix of -q.
  const auto turn = I::FromAxisAngle(std::numbers::pi / 2, {0, 0, 1});
  const auto minus = q<I>(-turn.w(), -turn.x(), -turn.y(), -turn.z());
  EXPECT_SAME_Q(I::FromRotation(I::ToRotation(minus)), I::FromRotation(I::ToRotation(turn)));
  EXPECT_GE(I::FromRotation(I::ToRotation(minus)).w(), 0);
  // The 4x4 form, weight first, is the 3x3 one.
  EXPECT_SAME_Q(I::FromRotation(I::ToRotation4x4(turn)), I::FromRotation(I::ToRotation(turn)));
}

TYPED_TEST(Quaternions, SlerpEndsAndMiddle) {
  using I = TypeParam;
  const auto a = I::FromAxisAngle(0.3, {1, 2, 2});
  const auto b = I::FromAxisAngle(-1.9, {0.5, 1, -1});
  EXPECT_SAME_Q(Slerp(a, b, 0.0), a);
  EXPECT_SAME_Q(Slerp(a, b, 1.0), b);
  // A -0 at an end comes back +0 (-0 plus the other end's +0 share).
  const auto c = I::FromAxisAngle(-1.9, {0, 1, -1});
  EXPECT_SAME_BITS(c.x(), -typename I::ElemT{0});
  EXPECT_SAME_BITS(Slerp(a, c, 1.0).x(), typename I::ElemT{0});
  EXPECT_SAME_BITS(Slerp(a, c, 1.0).y(), c.y());
  // The shorter arc: b and -b give the same path, and the end is -b.
  const auto nb = q<I>(-b.w(), -b.x(), -b.y(), -b.z());
  EXPECT_SAME_Q(I::Slerp(a, nb, 1.0), b);
  EXPECT_SAME_Q(I::Slerp(a, nb, 0.4), I::Slerp(a, b, 0.4));
  // Equal ends: the straight line, exactly.
  EXPECT_SAME_Q(I::Slerp(a, a, 0.7), I::Slerp(a, a, 0.2));
  // Half way between the identity and a turn is half the turn.
  const auto half = I::Slerp(I::Identity(), I::FromAxisAngle(2.0, {0, 1, 0}), 0.5);
  const auto want = I::FromAxisAngle(1.0, {0, 1, 0});
  const double tolerance = std::is_same_v<I, Q> ? 1e-6 : 1e-15;
  EXPECT_LT(std::fabs(I::Dot(half, want) - 1.0), tolerance);
}

// ---- faults ----------------------------------------------------------------

// Every check of the tables, called through the C entries with a recording
// hook: the module, the code, and a result left unwritten.
TYPED_TEST(Quaternions, EveryCheckReportsItsCodeAndWritesNothing) {
  using I = TypeParam;
  using E = typename I::ElemT;
  const auto& T = I::Table();
  const E zero[4] = {0, -0.0f, 0, 0};
  const E one[4] = {1, 0, 0, 0};
  const E zero_axis[3] = {0, 0, -0.0f};
  const E v[3] = {1, 2, 3};
  const E scaled[9] = {2, 0, 0, 0, 2, 0, 0, 0, 2};
  const E mirror[9] = {-1, 0, 0, 0, 1, 0, 0, 0, 1};
  const E shifted[16] = {1, 5, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // a translation in row 0
  const E nan_m[9] = {1, 0, 0, 0, 1, 0, 0, 0, std::numeric_limits<E>::quiet_NaN()};
  struct Case {
    const char* what;
    int code;
    std::function<void(E*)> call;
  };
  const Case cases[] = {
      {"FromAxisAngle of a zero axis", 0x10, [&](E* r) { T.FromAxisAngle(1.0, zero_axis, r); }},
      {"FromRotation of a scaling", 0x20, [&](E* r) { T.FromRotation(scaled, r); }},
      {"FromRotation of a reflection", 0x20, [&](E* r) { T.FromRotation(mirror, r); }},
      {"FromRotation of a NaN", 0x20, [&](E* r) { T.FromRotation(nan_m, r); }},
      {"ToRotation of zero", 0x30, [&](E* r) { T.ToRotation(zero, r); }},
      {"Inv of zero", 0x60, [&](E* r) { T.Inv(zero, r); }},
      {"Dir of zero", 0xA0, [&](E* r) { T.Dir(zero, r); }},
      {"Rotate by zero", 0xB0, [&](E* r) { T.Rotate(zero, v, r); }},
      {"Nlerp through zero", 0xD0, [&](E* r) { T.Nlerp(zero, zero, 0.5, r); }},
      {"ToRotation4x4 of zero", 0xE0, [&](E* r) { T.ToRotation4x4(zero, r); }},
      {"FromRotation4x4 with a translation", 0xF0, [&](E* r) { T.FromRotation4x4(shifted, r); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    E r[16];
    for (E& x : r) x = 42;
    FaultRecorder recorder;
    c.call(r);
    ASSERT_EQ(FaultRecorder::reports().size(), 1u);
    EXPECT_EQ(FaultRecorder::reports()[0].module, Members<I>::module());
    EXPECT_EQ(FaultRecorder::reports()[0].code, c.code);
    for (E x : r) EXPECT_EQ(x, 42);
  }
  // Slerp checks nothing; a unit quaternion passes every check.
  FaultRecorder recorder;
  E r[16];
  T.Slerp(zero, one, 0.5, r);
  T.Inv(one, r);
  T.FromRotation4x4(std::array<E, 16>{1, 0, 0, 0, -0.0f, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}.data(), r);
  EXPECT_TRUE(FaultRecorder::reports().empty());
}

TYPED_TEST(Quaternions, FaultsInWords) {
  using I = TypeParam;
  const std::string name = Members<I>::kName;
  plumb::FaultScope faults;
  (void)I::Inv(q<I>(0, 0, 0, 0));
  ASSERT_TRUE(faults.first().has_value());
  EXPECT_EQ(plumb::ToText(*faults.first()),
            name + ".Inv: the quaternion is zero, or its squares underflow to zero: it has no inverse, direction or "
                   "rotation (fault code 0x60)");
  faults.clear();
  (void)I::FromRotation(typename Members<I>::M3::T{{1, 0, 0}, {0, 1, 0}, {0, 0, 2}});
  EXPECT_STREQ(faults.first()->operation, "FromRotation");
  faults.clear();
  (void)I::FromAxisAngle(1.0, {0, 0, 0});
  EXPECT_STREQ(faults.first()->reason, "the rotation axis is zero");
}

// The front: a handled fault leaves NaN, a Try form nothing, the switch a
// C++ exception; each call with a precondition in turn.
TYPED_TEST(Quaternions, TryFormsAndExceptions) {
  using I = TypeParam;
  using M3 = typename Members<I>::M3;
  using M4 = typename Members<I>::M4;
  const auto zero = q<I>(0, 0, 0, 0);
  const typename M3::T scaled = {{2, 0, 0}, {0, 2, 0}, {0, 0, 2}};
  const typename M4::T shifted = {{1, 1, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  EXPECT_FALSE(I::TryFromAxisAngle(1.0, {0, 0, 0}));
  EXPECT_FALSE(I::TryFromRotation(scaled));
  EXPECT_FALSE(I::TryFromRotation(shifted));
  EXPECT_FALSE(I::TryToRotation(zero));
  EXPECT_FALSE(I::TryToRotation4x4(zero));
  EXPECT_FALSE(I::TryInv(zero));
  EXPECT_FALSE(I::TryDir(zero));
  EXPECT_FALSE(I::TryRotate(zero, {1, 2, 3}));
  EXPECT_FALSE(I::TryNlerp(zero, zero, 0.5));
  ASSERT_TRUE(I::TryDir(q<I>(0, 3, 0, 4)));
  EXPECT_SAME_Q(*I::TryDir(q<I>(0, 3, 0, 4)), I::Dir(q<I>(0, 3, 0, 4)));

  plumb::FaultsAsExceptions throwing;
  auto code_of = [](auto call) {
    try {
      call();
    } catch (const plumb::FaultError& e) {
      return e.fault().code;
    }
    return -1;
  };
  EXPECT_EQ(code_of([&] { (void)I::FromAxisAngle(1.0, {0, 0, 0}); }), 0x10);
  EXPECT_EQ(code_of([&] { (void)I::FromRotation(scaled); }), 0x20);
  EXPECT_EQ(code_of([&] { (void)I::ToRotation(zero); }), 0x30);
  EXPECT_EQ(code_of([&] { (void)I::Inv(zero); }), 0x60);
  EXPECT_EQ(code_of([&] { (void)I::Dir(zero); }), 0xA0);
  EXPECT_EQ(code_of([&] { (void)(zero * typename Members<I>::V::T{1, 2, 3}); }), 0xB0);
  EXPECT_EQ(code_of([&] { (void)I::Nlerp(zero, zero, 0.5); }), 0xD0);
  EXPECT_EQ(code_of([&] { (void)I::ToRotation4x4(zero); }), 0xE0);
  EXPECT_EQ(code_of([&] { (void)I::FromRotation(shifted); }), 0xF0);
  // No fault, no exception; a Try form does not throw under the switch.
  EXPECT_EQ(code_of([&] { (void)I::Inv(I::Identity()); }), -1);
  EXPECT_FALSE(I::TryInv(zero));
}

// ---- the switch, for every call with a precondition ------------------------

TEST(FaultsAsExceptions, EveryFrontCallWithAPreconditionThrows) {
  using namespace plumb;
  FaultsAsExceptions throwing;
  auto reason = [](auto call) -> std::string {
    try {
      call();
    } catch (const FaultError& e) {
      EXPECT_STREQ(e.what(), ToText(e.fault()).c_str());
      return std::string(e.fault().module_name) + "." + e.fault().operation;
    }
    return "no exception";
  };
  const HLR3::Point at_infinity{{0, 1, 2, 3}};
  EXPECT_EQ(reason([&] { (void)HLR3::ToCartesian(at_infinity); }), "HLR3.ToCartesian");
  EXPECT_EQ(reason([&] { (void)HR2::ToCartesian(HR2::Point{{-0.0f, 1, 2}}); }), "HR2.ToCartesian");
  EXPECT_EQ(reason([&] { (void)HLR3::PerspMap(at_infinity, at_infinity, at_infinity); }), "HLR3.PerspMap");
  EXPECT_EQ(reason([&] { (void)HR2Maps::Scaling(0.0); }), "HR2Maps.Scaling");
  EXPECT_EQ(reason([&] { (void)HLR3Maps::Rotation(1.0, {0, 0, 0}); }), "HLR3Maps.Rotation");
  EXPECT_EQ(reason([&] { (void)HR3Maps::RotationAbout(1.0, {0, 0, 0}, {1, 1, 1}); }), "HR3Maps.RotationAbout");
  EXPECT_EQ(reason([&] { (void)HLR2Maps::FromMatrix({}); }), "HLR2Maps.FromMatrix");
  LR3::T v = {1, 2, 3};
  std::size_t i = 3;
  EXPECT_EQ(reason([&] { (void)v[i]; }), "LR3.Get");
  LR3x3::T m = LR3x3::Identity();
  EXPECT_EQ(reason([&] { (void)m[i]; }), "LR3x3.Get");
  std::vector<HLR3::Point> points = {at_infinity};
  std::vector<LR3::T> out(1);
  EXPECT_EQ(reason([&] { HLR3Batch::ToCartesian(points, out); }), "HLR3Batch.ToCartesian");
  std::vector<LQ::T> zeros(2, LQ::T{0, 0, 0, 0});
  std::vector<LR3x3::T> rotations(2);
  EXPECT_EQ(reason([&] { LQBatch::ToRotation(zeros, rotations); }), "LQBatch.ToRotation");
  EXPECT_TRUE(std::isnan(rotations[1][2][2]));  // written before the exception
  std::vector<R3::T> vs(1), turned(1);
  EXPECT_EQ(reason([&] { QBatch::Rotate(Q::T{0, 0, 0, 0}, vs, turned); }), "QBatch.Rotate");
  // The Try forms the maps gained.
  EXPECT_FALSE(HLR2Maps::TryScaling({1, 0}));
  EXPECT_FALSE(HR3Maps::TryRotation(1.0, {0, 0, 0}));
  EXPECT_FALSE(HLR3Maps::TryRotationAbout(1.0, {0, 0, 0}, {0, 0, 0}));
  EXPECT_FALSE(HR2Maps::TryFromMatrix({}));
  EXPECT_TRUE(HLR2Maps::TryScaling(2.0));
}

TEST(FaultsAsExceptions, TheSwitchIsPerThreadAndNests) {
  using namespace plumb;
  const HLR2::Point at_infinity{{0, 1, 2}};
  {
    FaultsAsExceptions outer;
    {
      FaultsAsExceptions inner;
      EXPECT_THROW((void)HLR2::ToCartesian(at_infinity), FaultError);
    }
    EXPECT_THROW((void)HLR2::ToCartesian(at_infinity), FaultError);
    // Another thread goes on as before: its own scope records the fault.
    std::thread([&] {
      FaultScope faults;
      const LR2::T c = HLR2::ToCartesian(at_infinity);
      EXPECT_TRUE(std::isnan(c[0]));
      EXPECT_EQ(faults.count(), 1u);
    }).join();
    // An outer scope of the caller sees nothing of a fault thrown.
    FaultScope faults;
    EXPECT_THROW((void)HLR2::ToCartesian(at_infinity), FaultError);
    EXPECT_TRUE(faults.empty());
  }
  // Off again: the thread's scope records it.
  FaultScope faults;
  EXPECT_NO_THROW((void)HLR2::ToCartesian(at_infinity));
  EXPECT_EQ(faults.count(), 1u);
}

TEST(FaultsAsExceptionsDeathTest, TheDefaultStaysReportAndStop) {
  using namespace plumb;
  EXPECT_DEATH((void)LQ::Inv(LQ::T{0, 0, 0, 0}), "fault in LQ.Inv: the quaternion is zero");
}

}  // namespace
