// The C++ front's value types and operators: every operator gives the bits of
// the table entry it stands for, == compares as IEEE does, a run-time index is
// checked through the table, and the value types convert to and from the plain
// arrays the tables read.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "plumb/plumb.h"
#include "prelude.h"

namespace {

using namespace plumb::test::prelude;

// Every table of the registry has the front interface of its name, and an
// interface that calls a table calls that one (at run time: the front reaches
// every table at run time, plumb/tables.h).
template <class Interface>
const void* table_called_by() {
  if constexpr (requires { Interface::Table(); }) {
    return &Interface::Table();
  } else {
    return nullptr;
  }
}
TEST(FrontValues, EveryInterfaceCallsTheTableOfItsName) {
#define PLUMB_FRONT_NAMES_ITS_TABLE(iface, family, precision, n, text)                                \
  EXPECT_TRUE(table_called_by<plumb::iface>() == nullptr || table_called_by<plumb::iface>() == &MI_##iface) \
      << "plumb::" #iface " calls another table than MI_" #iface;
  PLUMB_TABLES(PLUMB_FRONT_NAMES_ITS_TABLE)
#undef PLUMB_FRONT_NAMES_ITS_TABLE
}

// The fault reports so far, as the first word of the module's name ("R3", or
// "R5" of "R5 => Vector") and the code.
std::vector<std::pair<std::string, int>> reported() {
  std::vector<std::pair<std::string, int>> r;
  for (const auto& report : FaultRecorder::reports()) {
    const std::string name = plumb_module_header(report.module)->name;
    r.emplace_back(name.substr(0, name.find(' ')), report.code);
  }
  return r;
}

// The value types of an interface and its table, named by the interface's
// name: "R3", "LR6x6".
template <class F, const auto& Table>
struct Member {
  using V = F;
  using T = typename F::T;
  using E = typename F::ElemT;
  static const auto& table() { return Table; }
  static std::string name() {
    const std::string text = Table.name;
    return text.substr(0, text.find(' '));
  }
};

// A matrix interface also names the table of its element-wise operations.
template <class F, const auto& Table, const auto& OpsTable>
struct MatrixMember : Member<F, Table> {
  static const auto& ops() { return OpsTable; }
};

}  // namespace

// Types of their own at the global scope, so that a typed test is named by
// its member: FrontVector.SomeCase<FrontR3>.
struct FrontR2 : Member<plumb::R2, MI_R2> {};
struct FrontR3 : Member<plumb::R3, MI_R3> {};
struct FrontR4 : Member<plumb::R4, MI_R4> {};
struct FrontR5 : Member<plumb::R5, MI_R5> {};
struct FrontR6 : Member<plumb::R6, MI_R6> {};
struct FrontLR2 : Member<plumb::LR2, MI_LR2> {};
struct FrontLR3 : Member<plumb::LR3, MI_LR3> {};
struct FrontLR4 : Member<plumb::LR4, MI_LR4> {};
struct FrontLR5 : Member<plumb::LR5, MI_LR5> {};
struct FrontLR6 : Member<plumb::LR6, MI_LR6> {};
struct FrontR2x2 : MatrixMember<plumb::R2x2, MI_R2x2, MI_R2x2Ops> {};
struct FrontR3x3 : MatrixMember<plumb::R3x3, MI_R3x3, MI_R3x3Ops> {};
struct FrontR4x4 : MatrixMember<plumb::R4x4, MI_R4x4, MI_R4x4Ops> {};
struct FrontR6x6 : MatrixMember<plumb::R6x6, MI_R6x6, MI_R6x6Ops> {};
struct FrontLR2x2 : MatrixMember<plumb::LR2x2, MI_LR2x2, MI_LR2x2Ops> {};
struct FrontLR3x3 : MatrixMember<plumb::LR3x3, MI_LR3x3, MI_LR3x3Ops> {};
struct FrontLR4x4 : MatrixMember<plumb::LR4x4, MI_LR4x4, MI_LR4x4Ops> {};
struct FrontLR6x6 : MatrixMember<plumb::LR6x6, MI_LR6x6, MI_LR6x6Ops> {};

namespace {

using VectorMembers = ::testing::Types<FrontR2, FrontR3, FrontR4, FrontR5, FrontR6, FrontLR2, FrontLR3, FrontLR4,
                                       FrontLR5, FrontLR6>;
using MatrixMembers = ::testing::Types<FrontR2x2, FrontR3x3, FrontR4x4, FrontR6x6, FrontLR2x2, FrontLR3x3,
                                       FrontLR4x4, FrontLR6x6>;

// Elements that round differently in single and double and in each order of
// evaluation: k / 7 + a small offset, with signs mixed.
template <class T>
T arbitrary(int seed) {
  T a{};
  for (std::size_t i = 0; i < a.size(); ++i) {
    const double k = static_cast<double>(seed * 31 + static_cast<int>(i) * 17 % 23) - 11.0;
    a[i] = static_cast<typename T::ElemT>(k / 7.0 + 1e-9 * k);
  }
  return a;
}

// ---- Vectors ------------------------------------------------------------------

template <class M>
class FrontVector : public ::testing::Test {};
TYPED_TEST_SUITE(FrontVector, VectorMembers);

TYPED_TEST(FrontVector, OperatorsGiveTheBitsOfTheirEntries) {
  using T = typename TypeParam::T;
  const auto& t = TypeParam::table();
  const T a = arbitrary<T>(1), b = arbitrary<T>(2);
  T r;
  t.Add(a.data(), b.data(), r.data());
  EXPECT_SAME_BITS(a + b, r);
  t.Sub(a.data(), b.data(), r.data());
  EXPECT_SAME_BITS(a - b, r);
  t.Neg(a.data(), r.data());
  EXPECT_SAME_BITS(-a, r);
  t.Scale(1.1, a.data(), r.data());
  EXPECT_SAME_BITS(1.1 * a, r);
  EXPECT_SAME_BITS(a * 1.1, r);

  T c = a;
  c += b;
  EXPECT_SAME_BITS(c, a + b);
  c = a;
  c -= b;
  EXPECT_SAME_BITS(c, a - b);
  c = a;
  c *= 1.1;
  EXPECT_SAME_BITS(c, 1.1 * a);
}

// Add and Sub of the single interfaces work in single: the operators too.
TYPED_TEST(FrontVector, AdditionKeepsTheElementPrecision) {
  using T = typename TypeParam::T;
  using E = typename TypeParam::E;
  const T a{16777216, 0}, b{1, 0};
  const E expected = std::is_same_v<E, float> ? E(16777216) : E(16777217);
  EXPECT_EQ((a + b)[0], expected);
  EXPECT_EQ((a - -b)[0], expected);
}

// == is the IEEE comparison, element by element.
TYPED_TEST(FrontVector, EqualityComparesAsIEEE) {
  using T = typename TypeParam::T;
  using E = typename TypeParam::E;
  constexpr E nan = std::numeric_limits<E>::quiet_NaN();
  T zero{}, negative_zero = -zero;
  EXPECT_TRUE(zero == negative_zero);
  EXPECT_NE(bits(zero), bits(negative_zero));
  T with_nan = zero;
  with_nan[1] = nan;
  EXPECT_FALSE(with_nan == with_nan);
  EXPECT_TRUE(with_nan != with_nan);
  T other = zero;
  other[TypeParam::V::n - 1] = 1;
  EXPECT_FALSE(zero == other);
  EXPECT_TRUE(arbitrary<T>(3) == arbitrary<T>(3));
}

// A run-time index reaches the element; a bad one is the index fault of Get,
// reads NaN and writes nothing.
TYPED_TEST(FrontVector, RunTimeIndexIsCheckedThroughTheTable) {
  using T = typename TypeParam::T;
  const std::string module = TypeParam::name();
  T a = arbitrary<T>(4);
  const T before = a;
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(&a[i], a.data() + i);
    EXPECT_EQ(static_cast<double>(a[i]), TypeParam::V::Get(a, *TypeParam::V::Index::Of(i)));
  }
  FaultRecorder recorder;
  const std::size_t bad[] = {a.size(), 255, 256, std::size_t(-1)};
  for (std::size_t i : bad) {
    EXPECT_TRUE(std::isnan(a[i])) << i;
    a[i] = 5;
    EXPECT_TRUE(std::isnan(std::as_const(a)[i])) << i;
  }
  EXPECT_SAME_BITS(a, before);
  EXPECT_EQ(reported(), (std::vector<std::pair<std::string, int>>(12, {module, 0x31})));
}

// The value type is the std::array the tables read, element for element.
TYPED_TEST(FrontVector, ConvertsToAndFromTheArray) {
  using T = typename TypeParam::T;
  using E = typename TypeParam::E;
  using Array = std::array<E, std::tuple_size_v<T>>;
  const T a = arbitrary<T>(5);
  const Array plain = a;
  const T back{plain};
  EXPECT_SAME_BITS(back, a);
  EXPECT_EQ(std::memcmp(plain.data(), a.data(), sizeof(Array)), 0);
  static_assert(std::is_same_v<typename TypeParam::V::Tuple::value_type, T>);
}

TYPED_TEST(FrontVector, PrintWithAFormatAloneKeepsTheDefaultSeparators) {
  using T = typename TypeParam::T;
  using F = typename TypeParam::V;
  using E = typename TypeParam::E;
  const T a = arbitrary<T>(6);
  const plumb::Fmt<E> fixed{PLUMB_FMT_FIXED, 3};
  plumb::TextWr given, full;
  F::Print(given, a, fixed);
  F::Print(full, a, "(", ", ", ")", fixed);
  EXPECT_EQ(given.text(), full.text());
  EXPECT_NE(given.text().find(".000"), std::string::npos);

  std::ostringstream out;
  out << a;
  EXPECT_EQ(out.str(), F::ToText(a));
}

// ---- Tuples ---------------------------------------------------------------------

TEST(FrontTuple, HasTheLengthItWasMadeWithAndCopiesItsVectors) {
  plumb::R3::Tuple t(3);
  EXPECT_EQ(t.size(), 3u);
  for (const auto& v : t) EXPECT_SAME_BITS(v, plumb::R3::Zero());
  t[1] = plumb::R3::T{1, 2, 3};
  plumb::R3::Tuple copy = t;
  copy[1][0] = 7;
  EXPECT_EQ(t[1][0], 1);
  plumb::R3::Tuple moved = std::move(copy);
  EXPECT_EQ(moved.size(), 3u);
  EXPECT_EQ(moved[1][0], 7);

  const plumb::LR2::Tuple listed{{1, 2}, {3, 4}};
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[1], (plumb::LR2::T{3, 4}));
}

TEST(FrontTuple, BadIndexIsTheVectorsIndexFault) {
  plumb::LR4::Tuple t(2, plumb::LR4::All(1));
  FaultRecorder recorder;
  EXPECT_TRUE(std::isnan(t[2][0]));
  t[7] = plumb::LR4::Zero();
  EXPECT_EQ(t[0], plumb::LR4::All(1));
  EXPECT_EQ(t[1], plumb::LR4::All(1));
  EXPECT_EQ(reported(), (std::vector<std::pair<std::string, int>>(2, {"LR4", 0x31})));
}

// ---- Matrices -------------------------------------------------------------------

template <class M>
class FrontMatrix : public ::testing::Test {};
TYPED_TEST_SUITE(FrontMatrix, MatrixMembers);

template <class T>
T arbitrary_matrix(int seed) {
  T m;
  for (std::size_t i = 0; i < m.size(); ++i) m[i] = arbitrary<typename T::RowT>(seed + static_cast<int>(i));
  return m;
}

// Vectors are rows: v * m is MapRow, m * v the column product MapCol.
TYPED_TEST(FrontMatrix, ProductsGiveTheBitsOfTheirEntries) {
  using T = typename TypeParam::T;
  using RowT = typename T::RowT;
  const auto& t = TypeParam::table();
  const T m = arbitrary_matrix<T>(1), n = arbitrary_matrix<T>(9);
  const RowT v = arbitrary<RowT>(17);
  RowT r;
  t.MapRow(v.data(), m[0].data(), r.data());
  EXPECT_SAME_BITS(v * m, r);
  RowT w = v;
  w *= m;
  EXPECT_SAME_BITS(w, r);
  t.MapCol(m[0].data(), v.data(), r.data());
  EXPECT_SAME_BITS(m * v, r);
  T mn;
  t.Mul(m[0].data(), n[0].data(), mn[0].data());
  EXPECT_SAME_BITS(m * n, mn);
  T k = m;
  k *= n;
  EXPECT_SAME_BITS(k, mn);
  EXPECT_NE(bits(m * n), bits(n * m));
}

// m + n, m - n, s * m and m * s are Add, Sub and Scale of the matrix
// operations' table; s * m and m * s are one product.
TYPED_TEST(FrontMatrix, SumsAndScalesGiveTheBitsOfTheirEntries) {
  using T = typename TypeParam::T;
  const auto& ops = TypeParam::ops();
  const T m = arbitrary_matrix<T>(3), n = arbitrary_matrix<T>(11);
  T r;
  ops.Add(m[0].data(), n[0].data(), r[0].data());
  EXPECT_SAME_BITS(m + n, r);
  T k = m;
  k += n;
  EXPECT_SAME_BITS(k, r);
  ops.Sub(m[0].data(), n[0].data(), r[0].data());
  EXPECT_SAME_BITS(m - n, r);
  k = m;
  k -= n;
  EXPECT_SAME_BITS(k, r);
  EXPECT_NE(bits(m - n), bits(n - m));
  ops.Scale(1.1, m[0].data(), r[0].data());
  EXPECT_SAME_BITS(1.1 * m, r);
  EXPECT_SAME_BITS(m * 1.1, r);
  k = m;
  k *= 1.1;
  EXPECT_SAME_BITS(k, r);
  ops.Scale(-3.0, m[0].data(), r[0].data());
  EXPECT_SAME_BITS(m * -3, r);
}

TYPED_TEST(FrontMatrix, RunTimeRowIndexIsCheckedThroughTheTable) {
  using T = typename TypeParam::T;
  T m = arbitrary_matrix<T>(2);
  const T before = m;
  for (std::size_t i = 0; i < m.size(); ++i) EXPECT_EQ(&m[i], m.data() + i);
  FaultRecorder recorder;
  EXPECT_TRUE(std::isnan(m[m.size()][0]));
  m[300][1] = 4;
  EXPECT_SAME_BITS(m, before);
  EXPECT_EQ(reported(),
            (std::vector<std::pair<std::string, int>>(2, {TypeParam::name(), 0x21})));
}

TYPED_TEST(FrontMatrix, ConvertsToAndFromNestedArrays) {
  using T = typename TypeParam::T;
  using E = typename TypeParam::E;
  constexpr std::size_t n = std::tuple_size_v<T>;
  using Plain = std::array<std::array<E, n>, n>;
  const T m = arbitrary_matrix<T>(3);
  const Plain plain = m;
  const T back = plain;
  EXPECT_SAME_BITS(back, m);
  EXPECT_EQ(std::memcmp(plain.data(), m.data(), sizeof(Plain)), 0);
  EXPECT_TRUE(back == m);
}

TYPED_TEST(FrontMatrix, PrintWithAFormatAloneKeepsTheDefaultLayout) {
  using T = typename TypeParam::T;
  using F = typename TypeParam::V;
  using E = typename TypeParam::E;
  namespace d = plumb::text_defaults;
  const T m = arbitrary_matrix<T>(4);
  const plumb::Fmt<E> sci{PLUMB_FMT_SCIENTIFIC, 2};
  plumb::TextWr given, full, aligned, aligned_full;
  F::Print(given, m, sci);
  F::Print(full, m, d::kMatrixOuterLeft, d::kMatrixOuterSep, d::kMatrixOuterRight, d::kMatrixInnerLeft,
           d::kMatrixInnerSep, d::kMatrixInnerRight, sci, d::kMatrixAlign);
  EXPECT_EQ(given.text(), full.text());
  F::Print(aligned, m, sci, PLUMB_ALIGN_LEFT);
  F::Print(aligned_full, m, d::kMatrixOuterLeft, d::kMatrixOuterSep, d::kMatrixOuterRight, d::kMatrixInnerLeft,
           d::kMatrixInnerSep, d::kMatrixInnerRight, sci, PLUMB_ALIGN_LEFT);
  EXPECT_EQ(aligned.text(), aligned_full.text());

  std::ostringstream out;
  out << m;
  EXPECT_EQ(out.str(), F::ToText(m));
}

// ---- Construction -------------------------------------------------------------

// Both indices work where a constant is needed; a bad one there does not build.
constexpr plumb::R3::T kConstant{1, 2, 3};
static_assert(kConstant[2] == 3 && kConstant[plumb::R3::Index(1)] == 2);
constexpr plumb::LR2x2::T kConstantRows{{1, 2}, {3, 4}};
static_assert(kConstantRows[1][0] == 3);
// The types the interfaces share are one type each.
static_assert(std::is_same_v<plumb::R3Rep::T, plumb::R3x3::RowT> &&
              std::is_same_v<plumb::LR4x4Rep::T, plumb::LR4x4::T> &&
              std::is_same_v<plumb::R4x4Extras::T, plumb::R4x4::T> && std::is_same_v<plumb::LR6Rep::ElemT, double>);


TEST(FrontValues, BracesSpellVectorsAndMatricesAsArraysDo) {
  const plumb::R3::T a = {1, 2, 3}, b{{1, 2, 3}}, partial{1, 2};
  EXPECT_EQ(a, b);
  EXPECT_SAME_BITS(partial, (plumb::R3::T{1, 2, 0}));
  const plumb::LR2x2::T rows = {{1, 2}, {3, 4}}, nested = {{{1, 2}, {3, 4}}};
  EXPECT_SAME_BITS(rows, nested);
  EXPECT_EQ(plumb::LR2x2::Get(rows, 1, 0), 3);
  const auto [x, y, z] = a;
  EXPECT_EQ(x + y + z, 6);
}

// ---- Homogeneous ----------------------------------------------------------------

TEST(FrontSign, IsOneIntegerTypeForTheFourInterfaces) {
  static_assert(std::is_same_v<plumb::HR2::Sign, plumb::Sign> && std::is_same_v<plumb::HLR2::Sign, plumb::Sign> &&
                std::is_same_v<plumb::HR3::Sign, plumb::Sign> && std::is_same_v<plumb::HLR3::Sign, plumb::Sign>);
  using H = plumb::HLR2;
  const H::Point p = H::FromCartesian({0, 1});
  const H::Line x_axis{{0, 0, 1}};
  const H::Point q = H::FromCartesian({0, -1});
  EXPECT_EQ(H::Side(p, x_axis), MI_HLR2.Side(p.data(), x_axis.data()));
  EXPECT_EQ(H::Side(p, x_axis), plumb::Sign::Positive);
  EXPECT_EQ(H::Side(q, x_axis), -1);
  EXPECT_TRUE(H::Side(q, x_axis) < 0);
  EXPECT_EQ(static_cast<int>(H::Side(H::FromCartesian({5, 0}), x_axis)), 0);
  switch (H::Side(p, x_axis)) {
    case plumb::Sign::Positive:
      break;
    default:
      ADD_FAILURE();
  }
}

TEST(FrontRecords, CompareAsTheirElementsDo) {
  using H = plumb::HR3;
  const H::Point p = H::FromCartesian({1, 2, 3});
  EXPECT_EQ(p, (H::Point{{1, 1, 2, 3}}));
  EXPECT_NE(p, (H::Point{{2, 2, 4, 6}}));  // the same point, not the same record
  EXPECT_EQ((H::Plane{{0, 0, 0, 0}}), (H::Plane{{-0.0f, 0, 0, 0}}));
  std::ostringstream out;
  out << p << ' ' << H::Plane{{1, 0, 0, 0}};
  EXPECT_EQ(out.str(), "(1, 1, 2, 3) (1, 0, 0, 0)");
}

// A result the table does not write reads as NaN in every element.
TEST(FrontResults, UnwrittenResultsAreNaNEverywhere) {
  FaultRecorder recorder;
  const plumb::LR3::T c = plumb::HLR3::ToCartesian(plumb::HLR3::Point{{0, 1, 2, 3}});
  for (double x : c) EXPECT_TRUE(std::isnan(x));
  const plumb::HR3::PMap m = plumb::HR3::PerspMap(plumb::HR3::Point{{1, 0, 0, 1}},
                                                  plumb::HR3::Point{{-1, 0, 0, 0}}, plumb::HR3::Point{{1, 0, 1, 0}});
  for (const auto& row : m.dir)
    for (float x : row) EXPECT_TRUE(std::isnan(x));
  for (const auto& row : m.inv)
    for (float x : row) EXPECT_TRUE(std::isnan(x));
  EXPECT_EQ(FaultRecorder::reports().size(), 2u);
}

// ---- Forms that return no result on a fault -------------------------------------

// The Try forms give the bits of the plain call, or nothing on a fault; the
// fault goes to no outer scope and no hook.
TEST(FrontTry, ToCartesianIsEmptyForAPointAtInfinity) {
  FaultRecorder recorder;
  plumb::FaultScope outer;
  using H = plumb::HLR3;
  const H::Point p{{3, 1, 2, -5}};
  plumb::LR3::T c;
  MI_HLR3.ToCartesian(p.data(), c.data());
  const std::optional<plumb::LR3::T> t = H::TryToCartesian(p);
  ASSERT_TRUE(t.has_value());
  EXPECT_SAME_BITS(*t, c);
  EXPECT_FALSE(H::TryToCartesian(H::Point{{0, 1, 2, 3}}).has_value());
  EXPECT_FALSE(H::TryToCartesian(H::Point{{-0.0, 1, 2, 3}}).has_value());
  EXPECT_FALSE(plumb::HR2::TryToCartesian(plumb::HR2::Point{{0, 1, 2}}).has_value());
  const auto q = plumb::HR2::TryToCartesian(plumb::HR2::Point{{2, 1, 3}});
  ASSERT_TRUE(q.has_value());
  plumb::R2::T d;
  MI_HR2.ToCartesian(plumb::HR2::Point{{2, 1, 3}}.data(), d.data());
  EXPECT_SAME_BITS(*q, d);
  EXPECT_TRUE(outer.empty());
  EXPECT_TRUE(FaultRecorder::reports().empty());
}

TEST(FrontTry, PerspMapIsEmptyWhenAPreconditionFails) {
  FaultRecorder recorder;
  plumb::FaultScope outer;
  using H = plumb::HR3;
  const H::Point obs = H::Point::FromCartesian(0, -8, 3), foc = H::Point::FromCartesian(0, 0, 0),
                 upp = H::Point::FromCartesian(0, 0, 1);
  H::PMap m;
  MI_HR3.PerspMap(obs.data(), foc.data(), upp.data(), m.data());
  const std::optional<H::PMap> t = H::TryPerspMap(obs, foc, upp);
  ASSERT_TRUE(t.has_value());
  EXPECT_SAME_BITS(t->dir, m.dir);
  EXPECT_SAME_BITS(t->inv, m.inv);
  // The focus at infinity, the observer behind infinity, up on the line of sight.
  EXPECT_FALSE(H::TryPerspMap(obs, H::Point{{0, 0, 1, 0}}, upp).has_value());
  EXPECT_FALSE(H::TryPerspMap(H::Point{{-1, 0, -8, 3}}, foc, upp).has_value());
  EXPECT_FALSE(H::TryPerspMap(obs, foc, H::Point::FromCartesian(0, -16, 6)).has_value());
  EXPECT_FALSE(plumb::HLR3::TryPerspMap(plumb::HLR3::Point{{1, 0, 0, 1}}, plumb::HLR3::Point{{-1, 0, 0, 0}},
                                        plumb::HLR3::Point{{1, 0, 1, 0}})
                   .has_value());
  EXPECT_TRUE(outer.empty());
  EXPECT_TRUE(FaultRecorder::reports().empty());
}

// Who wants the fault itself calls the plain form in a scope of their own.
TEST(FrontTry, ThePlainFormInAScopeNamesTheFault) {
  plumb::FaultScope faults;
  using H = plumb::HLR3;
  (void)H::PerspMap(H::Point::FromCartesian(0, -8, 3), H::Point{{-1, 0, 0, 0}}, H::Point::FromCartesian(0, 0, 1));
  const std::optional<plumb::Fault> fault = faults.first();
  ASSERT_TRUE(fault.has_value());
  EXPECT_STREQ(fault->module_name, "HLR3");
  EXPECT_STREQ(fault->operation, "PerspMap");
}

// Point::FromCartesian is FromCartesian of the vector: weight 1 first.
TEST(FrontPoint, FromCartesianPutsTheWeightFirst) {
  const plumb::HLR3::Point p = plumb::HLR3::Point::FromCartesian(1, 2, 3);
  plumb::HLR3::Point q;
  const plumb::LR3::T c = {1, 2, 3};
  MI_HLR3.FromCartesian(c.data(), q.data());
  EXPECT_SAME_BITS(p.c, q.c);
  EXPECT_EQ(p, (plumb::HLR3::Point{{1, 1, 2, 3}}));
  const plumb::HR2::Point r = plumb::HR2::Point::FromCartesian(-0.0f, 0.1f);
  EXPECT_SAME_BITS(r.c, (plumb::R3::T{1, -0.0f, 0.1f}));
  EXPECT_EQ(plumb::HLR2::Point::FromCartesian(4, 5), (plumb::HLR2::Point{{1, 4, 5}}));
  EXPECT_EQ(plumb::HR3::ToCartesian(plumb::HR3::Point::FromCartesian(7, 8, 9)), (plumb::R3::T{7, 8, 9}));
}

}  // namespace
