// Maps built from their parts through the tables MI_HR2Maps, MI_HLR2Maps,
// MI_HR3Maps and MI_HLR3Maps: the layout of dir and inv (weight row and
// column), the rounding points, the inverse that each map carries, the
// degenerate arguments and their fault codes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

#include "plumb/runtime.h"
#include "plumb/solve.h"
#include "plumb/transforms.h"
#include "support.h"
#include "prelude.h"

namespace {

using namespace plumb::test::prelude;

using plumb::HLR2;
using plumb::HLR2Maps;
using plumb::HLR3;
using plumb::HLR3Maps;
using plumb::HR2;
using plumb::HR2Maps;
using plumb::HR3;
using plumb::HR3Maps;

// One member: the maps interface, its homogeneous interface, its table and
// its module descriptor.
template <class Maps, class H, const auto& Table, const auto& Module>
struct Member {
  using X = Maps;
  using Hom = H;
  using E = typename H::ElemT;
  static constexpr int D = Maps::D;
  static constexpr int K = D + 1;
  static const auto& table() { return Table; }
  static const void* module() { return &Module; }
};
}  // namespace

// Types of their own at the global scope, so that a typed test is named by
// its member: Maps.SomeCase<HR2MapsMember>.
struct HR2MapsMember : Member<plumb::HR2Maps, plumb::HR2, MI_HR2Maps, MM_HR2Maps> {};
struct HLR2MapsMember : Member<plumb::HLR2Maps, plumb::HLR2, MI_HLR2Maps, MM_HLR2Maps> {};
struct HR3MapsMember : Member<plumb::HR3Maps, plumb::HR3, MI_HR3Maps, MM_HR3Maps> {};
struct HLR3MapsMember : Member<plumb::HLR3Maps, plumb::HLR3, MI_HLR3Maps, MM_HLR3Maps> {};

namespace {

using Planar = ::testing::Types<HR2MapsMember, HLR2MapsMember>;
using Spatial = ::testing::Types<HR3MapsMember, HLR3MapsMember>;
using Both = ::testing::Types<HR2MapsMember, HLR2MapsMember, HR3MapsMember, HLR3MapsMember>;

template <class M>
class Maps : public ::testing::Test {};
TYPED_TEST_SUITE(Maps, Both);
template <class M>
class PlanarMaps : public ::testing::Test {};
TYPED_TEST_SUITE(PlanarMaps, Planar);
template <class M>
class SpatialMaps : public ::testing::Test {};
TYPED_TEST_SUITE(SpatialMaps, Spatial);

template <class M>
using Matrix = plumb::Mat<typename M::E, M::K>;

// The matrix with column 0 (1, 0, ..., 0), row 0 (1, t), and block b.
template <class M>
Matrix<M> affine(const std::array<double, M::D>& t, const std::array<double, M::D * M::D>& b) {
  Matrix<M> m{};
  m[0][0] = 1;
  for (int j = 0; j < M::D; ++j) m[0][j + 1] = static_cast<typename M::E>(t[j]);
  for (int i = 0; i < M::D; ++i) {
    for (int j = 0; j < M::D; ++j) m[i + 1][j + 1] = static_cast<typename M::E>(b[M::D * i + j]);
  }
  return m;
}

template <class M>
std::array<double, M::D * M::D> unit_block() {
  std::array<double, M::D * M::D> b{};
  for (int j = 0; j < M::D; ++j) b[M::D * j + j] = 1;
  return b;
}

template <class M>
typename M::Hom::CartesianT cart(std::initializer_list<double> v) {
  typename M::Hom::CartesianT c{};
  int k = 0;
  for (double x : v) {
    if (k < M::D) c[k++] = static_cast<typename M::E>(x);  // the first D values
  }
  return c;
}

template <class M>
bool all_nan(const typename M::Hom::PMap& m) {
  const typename M::E* e = m.data();
  for (int k = 0; k < 2 * M::K * M::K; ++k) {
    if (!std::isnan(e[k])) return false;
  }
  return true;
}

// Calls f with a hook that records and returns; the one report it expects.
template <class M, class F>
void expect_fault(int code, F f) {
  FaultRecorder recorder;
  f();
  ASSERT_EQ(FaultRecorder::reports().size(), 1u);
  EXPECT_EQ(FaultRecorder::reports()[0].module, M::module());
  EXPECT_EQ(FaultRecorder::reports()[0].code, code);
}

// ---- the layout of every map ---------------------------------------------------

TYPED_TEST(Maps, IdentityAndTranslationHaveTheWeightRowFirst) {
  using M = TypeParam;
  const auto zero = std::array<double, M::D>{};
  const auto id = M::X::Identity();
  EXPECT_SAME_BITS(id.dir, affine<M>(zero, unit_block<M>()));
  EXPECT_SAME_BITS(id.inv, affine<M>(zero, unit_block<M>()));

  // Row 0 holds the offset; inv the negated one, zeros included.
  std::array<double, M::D> d{}, minus{};
  d[0] = 2.5;
  d[1] = -0.0;
  minus[0] = -2.5;
  minus[1] = 0.0;
  if constexpr (M::D == 3) minus[2] = -0.0;
  typename M::Hom::CartesianT dc;
  for (int j = 0; j < M::D; ++j) dc[j] = static_cast<typename M::E>(d[j]);
  const auto t = M::X::Translation(dc);
  EXPECT_SAME_BITS(t.dir, affine<M>(d, unit_block<M>()));
  EXPECT_SAME_BITS(t.inv, affine<M>(minus, unit_block<M>()));

  // A point of weight 2 moves by 2 d in its homogeneous coordinates, by d
  // in Cartesian ones.
  typename M::Hom::Point p{};
  p.c[0] = 2;
  p.c[1] = 1;
  const auto q = M::Hom::MapPoint(p, t);
  EXPECT_SAME_BITS(q.c[1], static_cast<typename M::E>(6));
  EXPECT_SAME_BITS(q.c[0], static_cast<typename M::E>(2));
}

TYPED_TEST(Maps, ScalingKeepsTheReciprocalFactorsInInvAndRefusesAZeroFactor) {
  using M = TypeParam;
  using E = typename M::E;
  auto s = cart<M>({3, -0.1, 4});
  const auto m = M::X::Scaling(s);
  std::array<double, M::D * M::D> dir{}, inv{};
  for (int j = 0; j < M::D; ++j) {
    dir[M::D * j + j] = static_cast<double>(s[j]);
    inv[M::D * j + j] = static_cast<double>(static_cast<E>(1.0 / static_cast<double>(s[j])));
  }
  EXPECT_SAME_BITS(m.dir, affine<M>({}, dir));
  EXPECT_SAME_BITS(m.inv, affine<M>({}, inv));
  EXPECT_SAME_BITS(M::X::Scaling(2.0).dir[1][1], E(2));

  // A zero factor (either zero) has no inverse: reported from the entry's
  // site, Scaling being entry 2, and nothing written.
  for (double zero : {0.0, -0.0}) {
    auto z = s;
    z[M::D - 1] = static_cast<E>(zero);
    expect_fault<M>(0x20, [&] { EXPECT_TRUE(all_nan<M>(M::X::Scaling(z))); });
  }
  // An infinite factor is no check's business: its reciprocal is 0.
  s[0] = std::numeric_limits<E>::infinity();
  EXPECT_SAME_BITS(M::X::Scaling(s).inv[1][1], E(0));
}

TYPED_TEST(Maps, FromMatrixInvertsByEliminationAndRefusesWhatHasNoInverse) {
  using M = TypeParam;
  using E = typename M::E;
  Matrix<M> m{};
  for (int i = 0; i < M::K; ++i) {
    for (int j = 0; j < M::K; ++j) m[i][j] = static_cast<E>(i == j ? 2 + i : (i + 2 * j) % 3 - 1);
  }
  const auto map = M::X::FromMatrix(m);
  EXPECT_SAME_BITS(map.dir, m);
  Matrix<M> inv;
  ASSERT_EQ(plumb::NxNInterface<E>::Inv(m, inv), plumb::SolveStatus::Ok);
  EXPECT_SAME_BITS(map.inv, inv);

  // A singular matrix (two equal rows), or one holding a NaN: FromMatrix is
  // entry 5.
  Matrix<M> singular = m;
  singular[1] = singular[0];
  expect_fault<M>(0x50, [&] { EXPECT_TRUE(all_nan<M>(M::X::FromMatrix(singular))); });
  Matrix<M> nan = m;
  nan[0][0] = std::numeric_limits<E>::quiet_NaN();
  expect_fault<M>(0x50, [&] { M::X::FromMatrix(nan); });
}

TYPED_TEST(Maps, InvMapExchangesTheMatricesAndMayOverwriteItsArgument) {
  using M = TypeParam;
  auto m = M::X::Translation(cart<M>({1, 2, 3}));
  const auto back = M::X::InvMap(m);
  EXPECT_SAME_BITS(back.dir, m.inv);
  EXPECT_SAME_BITS(back.inv, m.dir);
  M::table().InvMap(m.data(), m.data());
  EXPECT_SAME_BITS(m.dir, back.dir);
  EXPECT_SAME_BITS(m.inv, back.inv);
}

TYPED_TEST(Maps, FaultsNameTheModuleTheOperationAndTheReason) {
  using M = TypeParam;
  const std::string name = std::string(std::is_same_v<typename M::E, float> ? "HR" : "HLR") +
                           std::to_string(M::D) + "Maps";
  EXPECT_EQ(static_cast<const plumb_ModuleHeader*>(M::module())->name, name);
  plumb::FaultScope faults;
  M::X::Scaling(0.0);
  const auto fault = faults.first();
  ASSERT_TRUE(fault.has_value());
  EXPECT_EQ(plumb::ToText(*fault), name + ".Scaling: a scale factor is zero: the map has no inverse (fault code 0x20)");
  faults.clear();
  M::X::FromMatrix({});
  ASSERT_EQ(faults.count(), 1u);
  EXPECT_STREQ(faults.first()->operation, "FromMatrix");
}

TEST(MapsFaults, ARotationAboutAZeroAxisIsNamed) {
  plumb::FaultScope faults;
  HLR3Maps::RotationAbout(1, {0, 0, 0}, {1, 2, 3});
  ASSERT_EQ(faults.count(), 1u);
  EXPECT_EQ(plumb::ToText(*faults.first()), "HLR3Maps.RotationAbout: the rotation axis is zero (fault code 0x40)");
}

// ---- rotations -----------------------------------------------------------------

TYPED_TEST(PlanarMaps, RotationIsTheOrderTwoRotationRoundedOnceWithItsTransposeInInv) {
  using M = TypeParam;
  for (double angle : {0.0, 0.5, std::numbers::pi / 2, -3.0}) {
    const plumb::LR2x2::T R = plumb::LR2x2Extras::Rotation(angle);
    const auto m = M::X::Rotation(angle);
    EXPECT_SAME_BITS(m.dir, affine<M>({}, {R[0][0], R[0][1], R[1][0], R[1][1]}));
    EXPECT_SAME_BITS(m.inv, affine<M>({}, {R[0][0], R[1][0], R[0][1], R[1][1]}));
  }
  // A quarter turn takes the x axis to the y axis (counter-clockwise).
  const auto p = M::Hom::MapPoint(M::Hom::FromCartesian(cart<M>({1, 0})), M::X::Rotation(std::numbers::pi / 2));
  EXPECT_NEAR(p.c[1], 0, 1e-7);
  EXPECT_EQ(p.c[2], 1);
}

TYPED_TEST(PlanarMaps, RotationAboutAPointKeepsItInPlace) {
  using M = TypeParam;
  using E = typename M::E;
  const double angle = 0.75;
  const auto c = cart<M>({2, -3});
  const auto m = M::X::RotationAbout(angle, c);
  const auto R = M::X::Rotation(angle).dir;
  // Row 0 is (1, c - c R), in double from the stored block, rounded once.
  const double cx = c[0], cy = c[1];
  EXPECT_SAME_BITS(m.dir[0][1], static_cast<E>(cx - (cx * R[1][1] + cy * R[2][1])));
  EXPECT_SAME_BITS(m.dir[0][2], static_cast<E>(cy - (cx * R[1][2] + cy * R[2][2])));
  EXPECT_SAME_BITS(m.inv[0][1], static_cast<E>(cx - (cx * R[1][1] + cy * R[1][2])));
  for (int i = 1; i < 3; ++i) {
    for (int j = 1; j < 3; ++j) {
      EXPECT_SAME_BITS(m.dir[i][j], R[i][j]);
      EXPECT_SAME_BITS(m.inv[i][j], R[j][i]);
    }
  }
  const auto fixed = M::Hom::ToCartesian(M::Hom::MapPoint(M::Hom::FromCartesian(c), m));
  EXPECT_NEAR(fixed[0], 2, 1e-5);
  EXPECT_NEAR(fixed[1], -3, 1e-5);
}

TYPED_TEST(SpatialMaps, RotationNormalisesTheAxis) {
  using M = TypeParam;
  for (double angle : {0.0, 1.0, -2.5}) {
    // Turned about (0, 0, 2), about (0, 0, 1) and by the order-3 rotation of
    // the unit axis, rounded once: the same bits.
    const plumb::LR3x3::T R = plumb::LR3x3Extras::Rotation(angle, {0, 0, 1});
    const auto m = M::X::Rotation(angle, cart<M>({0, 0, 2}));
    EXPECT_SAME_BITS(m.dir, M::X::Rotation(angle, cart<M>({0, 0, 1})).dir);
    std::array<double, 9> block, transposed;
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) {
        block[3 * i + j] = R[i][j];
        transposed[3 * j + i] = R[i][j];
      }
    }
    EXPECT_SAME_BITS(m.dir, affine<M>({}, block));
    EXPECT_SAME_BITS(m.inv, affine<M>({}, transposed));
  }
  // A third of a turn about (1, 1, 1) takes x to y (right-handed).
  const auto m = M::X::Rotation(2 * std::numbers::pi / 3, cart<M>({1, 1, 1}));
  const auto y = M::Hom::ToCartesian(M::Hom::MapPoint(M::Hom::FromCartesian(cart<M>({1, 0, 0})), m));
  EXPECT_NEAR(y[0], 0, 1e-6);
  EXPECT_NEAR(y[1], 1, 1e-6);
  EXPECT_NEAR(y[2], 0, 1e-6);
}

TYPED_TEST(SpatialMaps, RotationAboutALineKeepsItsPointsAndAZeroAxisIsRefused) {
  using M = TypeParam;
  const auto axis = cart<M>({0, 1, 0}), c = cart<M>({1, 5, -2});
  const auto m = M::X::RotationAbout(0.3, axis, c);
  // Row 0: c_j - ((c_0 R_0j + c_1 R_1j) + c_2 R_2j) in double, rounded once.
  const auto R = M::X::Rotation(0.3, axis).dir;
  for (int j = 1; j < 4; ++j) {
    const double turned = (static_cast<double>(c[0]) * R[1][j] + static_cast<double>(c[1]) * R[2][j]) +
                          static_cast<double>(c[2]) * R[3][j];
    EXPECT_SAME_BITS(m.dir[0][j], static_cast<typename M::E>(c[j - 1] - turned));
    EXPECT_SAME_BITS(m.dir[j], R[j]);
  }
  for (double t : {0.0, 1.0, -4.0}) {
    const auto on_line = cart<M>({1, 5 + t, -2});
    const auto image = M::Hom::ToCartesian(M::Hom::MapPoint(M::Hom::FromCartesian(on_line), m));
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(image[k], on_line[k], 1e-5);
  }
  // inv undoes dir: the two maps composed are the identity up to rounding.
  const auto round_trip = M::Hom::CompMap(m, M::X::InvMap(m)).dir;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(round_trip[i][j], i == j ? 1 : 0, 1e-6);
  }
  // Rotation is entry 3, RotationAbout entry 4.
  const auto zero = cart<M>({0, 0, 0});
  expect_fault<M>(0x30, [&] { EXPECT_TRUE(all_nan<M>(M::X::Rotation(1, zero))); });
  expect_fault<M>(0x40, [&] { EXPECT_TRUE(all_nan<M>(M::X::RotationAbout(1, zero, c))); });
}

// ---- composing -----------------------------------------------------------------

TEST(MapsComposed, RowVectorsApplyTheFirstMapFirst) {
  // Turn a quarter about z, then move along x: (1, 0, 0) -> (0, 1, 0) -> (10, 1, 0).
  const HLR3::PMap m = HLR3::CompMap(HLR3Maps::Rotation(std::numbers::pi / 2, {0, 0, 1}),
                                     HLR3Maps::Translation({10, 0, 0}));
  const LR3::T p = HLR3::ToCartesian(HLR3::MapPoint(HLR3::FromCartesian({1, 0, 0}), m));
  EXPECT_NEAR(p[0], 10, 1e-15);
  EXPECT_NEAR(p[1], 1, 1e-15);
  // The other order: moved first, then turned: (0, 11, 0).
  const HLR3::PMap n = HLR3::CompMap(HLR3Maps::Translation({10, 0, 0}),
                                     HLR3Maps::Rotation(std::numbers::pi / 2, {0, 0, 1}));
  const LR3::T q = HLR3::ToCartesian(HLR3::MapPoint(HLR3::FromCartesian({1, 0, 0}), n));
  EXPECT_NEAR(q[0], 0, 1e-14);
  EXPECT_NEAR(q[1], 11, 1e-14);
  // Planes follow through inv: the plane x = 1 moved by 10 is x = 11.
  const HLR3::Plane P = HLR3::MapPlane({{-1, 1, 0, 0}}, HLR3Maps::Translation({10, 0, 0}));
  EXPECT_SAME_BITS(P.f, (LR4::T{-11, 1, 0, 0}));
  EXPECT_EQ(HLR3::Side(HLR3::FromCartesian({12, 0, 0}), P), Sign::Positive);
}

}  // namespace
