// Inv and Solve of the order-N services MI_RNxN and MI_LRNxN: the documented
// sequence of steps bit for bit (pivot choice, update order, one rounding per
// result element), exact cases and signed zeros, singular, non-finite and
// overflowing input, refused views, aliasing, and orders up to 10.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <vector>

#include "plumb/plumb.h"
#include "support.h"

namespace {

using plumb::test::bits;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

template <class E>
const auto& table() {
  if constexpr (std::is_same_v<E, float>) return MI_RNxN; else return MI_LRNxN;
}

template <class E>
std::vector<E> narrow(const std::vector<double>& v) {
  std::vector<E> r;
  for (double x : v) r.push_back(static_cast<E>(x));
  return r;
}

template <class E>
auto bits_of(const std::vector<E>& v) {
  std::vector<decltype(bits(E{}))> r;
  for (E x : v) r.push_back(bits(x));
  return r;
}

template <class E>
bool all_nan(const std::vector<E>& v) {
  return std::all_of(v.begin(), v.end(), [](E x) { return std::isnan(x); });
}

// A result of `count` elements inside guards, so that a write outside it shows.
template <class E>
struct Guarded {
  static constexpr size_t kGuard = 8;
  static constexpr E kMark = static_cast<E>(-12345.0);
  size_t count;
  std::vector<E> buffer;
  explicit Guarded(size_t n) : count(n), buffer(n + 2 * kGuard, kMark) {}
  E* view() { return buffer.data() + kGuard; }
  std::vector<E> value() const {
    return {buffer.begin() + kGuard, buffer.begin() + static_cast<ptrdiff_t>(kGuard + count)};
  }
  bool guards_intact() const {
    for (size_t i = 0; i < kGuard; ++i) {
      if (bits(buffer[i]) != bits(kMark) || bits(buffer[buffer.size() - 1 - i]) != bits(kMark)) return false;
    }
    return true;
  }
  bool untouched() const {
    return std::all_of(buffer.begin(), buffer.end(), [](E x) { return bits(x) == bits(kMark); });
  }
};

template <class E>
struct Outcome {
  int status;
  std::vector<E> x;
};

template <class E>
Outcome<E> inv(const std::vector<E>& m, size_t n) {
  Guarded<E> r(n * n);
  const int status = table<E>().Inv(m.data(), n, r.view());
  EXPECT_TRUE(r.guards_intact());
  return {status, r.value()};
}

template <class E>
Outcome<E> solve(const std::vector<E>& m, size_t n, const std::vector<E>& b, size_t cols) {
  Guarded<E> x(n * cols);
  const int status = table<E>().Solve(m.data(), n, b.data(), cols, x.view());
  EXPECT_TRUE(x.guards_intact());
  return {status, x.value()};
}

std::vector<double> unit(size_t n) {
  std::vector<double> r(n * n, 0.0);
  for (size_t i = 0; i < n; ++i) r[i * n + i] = 1.0;
  return r;
}

// The documented sequence, written out over rows of its own: the reference
// for the orders where spelling out every step by hand is too long.
std::vector<double> reference(std::vector<double> m, size_t n, std::vector<double> b, size_t cols) {
  std::vector<std::vector<double>> a(n), rhs(n);
  for (size_t i = 0; i < n; ++i) {
    a[i].assign(m.begin() + static_cast<ptrdiff_t>(i * n), m.begin() + static_cast<ptrdiff_t>(i * n + n));
    rhs[i].assign(b.begin() + static_cast<ptrdiff_t>(i * cols), b.begin() + static_cast<ptrdiff_t>(i * cols + cols));
  }
  for (size_t k = 0; k < n; ++k) {
    size_t p = k;
    for (size_t i = k + 1; i < n; ++i) {
      if (std::fabs(a[i][k]) > std::fabs(a[p][k])) p = i;
    }
    std::swap(a[k], a[p]);
    std::swap(rhs[k], rhs[p]);
    for (size_t i = k + 1; i < n; ++i) {
      const double l = a[i][k] / a[k][k];
      for (size_t j = k + 1; j < n; ++j) a[i][j] -= l * a[k][j];
      for (size_t j = 0; j < cols; ++j) rhs[i][j] -= l * rhs[k][j];
    }
  }
  std::vector<double> x(n * cols);
  for (size_t i = n; i-- > 0;) {
    for (size_t j = 0; j < cols; ++j) {
      double s = rhs[i][j];
      for (size_t t = i + 1; t < n; ++t) s -= a[i][t] * x[t * cols + j];
      x[i * cols + j] = s / a[i][i];
    }
  }
  return x;
}

std::vector<double> random_matrix(plumb::Xoshiro256& rnd, size_t rows, size_t cols) {
  std::vector<double> r(rows * cols);
  for (double& x : r) x = rnd.UniformLongReal(-8, 8);
  return r;
}

template <class E>
class PlatformSolve : public ::testing::Test {};
using Elements = ::testing::Types<float, double>;
TYPED_TEST_SUITE(PlatformSolve, Elements);

// ---- the sequence of steps ---------------------------------------------------

TEST(PlatformSolveSteps, ThreeByThreeStepByStep) {
  // Both columns need an exchange: 3 is the pivot of column 0, then 4 (the
  // old row 2) beats 2 - 1/3 in column 1.
  const std::vector<double> m = {1, 2, 0, 3, 1, 2, 0, 4, 1};
  const std::vector<double> b = {1, 2, 3};
  // k = 0: rows 0 and 1 exchanged: a = (3 1 2; 1 2 0; 0 4 1), b = (2, 1, 3).
  const double l10 = 1.0 / 3.0;
  const double a11 = 2.0 - l10 * 1.0, a12 = 0.0 - l10 * 2.0, b1 = 1.0 - l10 * 2.0;
  const double l20 = 0.0 / 3.0;
  const double a21 = 4.0 - l20 * 1.0, a22 = 1.0 - l20 * 2.0, b2 = 3.0 - l20 * 2.0;
  ASSERT_GT(std::fabs(a21), std::fabs(a11));
  // k = 1: rows 1 and 2 exchanged: row 1 is (a21, a22 | b2), row 2 (a11, a12 | b1).
  const double l21 = a11 / a21;
  const double u22 = a12 - l21 * a22, c2 = b1 - l21 * b2;
  // Back substitution, products subtracted from the next index upward.
  const double x2 = c2 / u22;
  const double x1 = (b2 - a22 * x2) / a21;
  const double x0 = ((2.0 - 1.0 * x1) - 2.0 * x2) / 3.0;

  const Outcome<double> d = solve<double>(m, 3, b, 1);
  EXPECT_EQ(d.status, PLUMB_SOLVE_OK);
  EXPECT_EQ(bits_of(d.x), bits_of(std::vector<double>{x0, x1, x2}));
  EXPECT_NEAR(x0, -1.0 / 13, 1e-15);  // the exact solution is (-1, 7, 11) / 13
  EXPECT_NEAR(x1, 7.0 / 13, 1e-15);
  EXPECT_NEAR(x2, 11.0 / 13, 1e-15);
  // The same steps in double for single elements, each result rounded once.
  const Outcome<float> f = solve<float>(narrow<float>(m), 3, narrow<float>(b), 1);
  EXPECT_EQ(f.status, PLUMB_SOLVE_OK);
  EXPECT_EQ(bits_of(f.x), bits_of(narrow<float>({x0, x1, x2})));
  EXPECT_EQ(bits_of(reference(m, 3, b, 1)), bits_of(d.x));
}

TEST(PlatformSolveSteps, TallOrdersFollowTheSequence) {
  plumb::Xoshiro256 rnd(610);
  for (size_t n : {2u, 3u, 5u, 6u, 9u, 10u}) {
    for (int trial = 0; trial < 8; ++trial) {
      const std::vector<double> m = random_matrix(rnd, n, n);
      const std::vector<double> b = random_matrix(rnd, n, 2);
      const std::vector<double> expected_inv = reference(m, n, unit(n), n);
      EXPECT_EQ(bits_of(inv<double>(m, n).x), bits_of(expected_inv)) << n;
      EXPECT_EQ(bits_of(solve<double>(m, n, b, 2).x), bits_of(reference(m, n, b, 2))) << n;
      // Singles: the double computation of the widened elements, rounded once.
      const std::vector<float> mf = narrow<float>(m);
      const std::vector<double> widened(mf.begin(), mf.end());
      const Outcome<float> f = inv<float>(mf, n);
      EXPECT_EQ(f.status, PLUMB_SOLVE_OK);
      EXPECT_EQ(bits_of(f.x), bits_of(narrow<float>(reference(widened, n, unit(n), n)))) << n;
      // And the inverse is one: m times it is the unit matrix up to rounding.
      for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j < n; ++j) {
          long double s = 0;
          for (size_t t = 0; t < n; ++t) s += static_cast<long double>(m[i * n + t]) * expected_inv[t * n + j];
          ASSERT_NEAR(static_cast<double>(s), i == j ? 1.0 : 0.0, 1e-11) << n << " " << i << " " << j;
        }
      }
    }
  }
}

TYPED_TEST(PlatformSolve, InvIsSolveOfTheUnitMatrixAndColumnsAreIndependent) {
  using E = TypeParam;
  plumb::Xoshiro256 rnd(7);
  const size_t n = 6;
  const std::vector<E> m = narrow<E>(random_matrix(rnd, n, n));
  const std::vector<E> b = narrow<E>(random_matrix(rnd, n, 3));
  EXPECT_EQ(bits_of(inv<E>(m, n).x), bits_of(solve<E>(m, n, narrow<E>(unit(n)), n).x));
  const std::vector<E> all = solve<E>(m, n, b, 3).x;
  for (size_t j = 0; j < 3; ++j) {
    std::vector<E> column, expected;
    for (size_t i = 0; i < n; ++i) {
      column.push_back(b[i * 3 + j]);
      expected.push_back(all[i * 3 + j]);
    }
    EXPECT_EQ(bits_of(solve<E>(m, n, column, 1).x), bits_of(expected));
  }
}

// ---- exact results -----------------------------------------------------------

TYPED_TEST(PlatformSolve, ExactInversesWithTheirZeros) {
  using E = TypeParam;
  struct Case {
    size_t n;
    std::vector<double> m, inverse;
  };
  const Case cases[] = {
      {1, {4}, {0.25}},
      {1, {-0.5}, {-2}},
      // Unlike the closed-form Inv of the matrix interfaces, the unit matrix
      // gives +0 off the diagonal: 0 - 0 * 1 is +0.
      {2, {1, 0, 0, 1}, {1, 0, 0, 1}},
      // l = 0 / -1 = -0 makes the zeros of the result negative.
      {2, {-1, 0, 0, -1}, {-1, -0.0, -0.0, -1}},
      {2, {0, 1, 1, 0}, {0, 1, 1, 0}},
      {2, {2, 1, 4, 3}, {1.5, -0.5, -2, 1}},
      {3, {1, 2, 3, 0, 1, 4, 0, 0, 1}, {1, -2, 5, 0, 1, -4, 0, 0, 1}},
      {3, {0, 0, 2, 0, 4, 0, 8, 0, 0}, {0, 0, 0.125, 0, 0.25, 0, 0.5, 0, 0}},
  };
  for (const Case& c : cases) {
    const Outcome<E> r = inv<E>(narrow<E>(c.m), c.n);
    EXPECT_EQ(r.status, PLUMB_SOLVE_OK);
    EXPECT_EQ(bits_of(r.x), bits_of(narrow<E>(c.inverse))) << c.n << " " << c.m[0];
  }
}

TYPED_TEST(PlatformSolve, ExactAtOrderTen) {
  // Ones on the diagonal, -1 below: the pivots stay in place (the first of
  // equals), every step is exact, and the inverse holds powers of two.
  using E = TypeParam;
  const size_t n = 10;
  std::vector<double> m(n * n, 0.0);
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = 0; j <= i; ++j) m[i * n + j] = i == j ? 1.0 : -1.0;
  }
  const Outcome<E> r = inv<E>(narrow<E>(m), n);
  ASSERT_EQ(r.status, PLUMB_SOLVE_OK);
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = 0; j < n; ++j) {
      const double expected = i == j ? 1.0 : i > j ? std::ldexp(1.0, static_cast<int>(i - j - 1)) : 0.0;
      EXPECT_EQ(r.x[i * n + j], expected) << i << " " << j;
    }
  }
}

// ---- what is reported --------------------------------------------------------

TYPED_TEST(PlatformSolve, SingularMatricesGiveNaNEverywhere) {
  using E = TypeParam;
  struct Case {
    size_t n;
    std::vector<double> m;
  };
  const Case cases[] = {
      {1, {0}},
      {1, {-0.0}},
      {2, {1, 2, 2, 4}},                    // 4 - 0.5 * 4 is exactly 0 at the second column
      {3, {1, 0, 2, 3, 0, 4, 5, 0, 6}},     // a zero column
      {3, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {4, {1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 1, 1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    const Outcome<E> r = inv<E>(narrow<E>(c.m), c.n);
    EXPECT_EQ(r.status, PLUMB_SOLVE_SINGULAR) << c.n;
    EXPECT_TRUE(all_nan(r.x)) << c.n;
    const Outcome<E> s = solve<E>(narrow<E>(c.m), c.n, std::vector<E>(c.n, E{1}), 1);
    EXPECT_EQ(s.status, PLUMB_SOLVE_SINGULAR) << c.n;
    EXPECT_TRUE(all_nan(s.x)) << c.n;
  }
}

TEST(PlatformSolveReports, SingularUpToRoundingIsNotTested) {
  // 1..9 is singular, but 1/7 is not exact: the last pivot is tiny, not zero,
  // and the elements come out near 2^53 with nothing reported.
  const Outcome<double> r = inv<double>({1, 2, 3, 4, 5, 6, 7, 8, 9}, 3);
  EXPECT_EQ(r.status, PLUMB_SOLVE_OK);
  EXPECT_SAME_BITS(r.x[1], 9007199254740992.0);
  EXPECT_EQ(bits_of(r.x), bits_of(reference({1, 2, 3, 4, 5, 6, 7, 8, 9}, 3, unit(3), 3)));
}

TYPED_TEST(PlatformSolve, NonFiniteInputGivesNaNEverywhere) {
  using E = TypeParam;
  for (double bad : {kNaN, kInf, -kInf}) {
    for (size_t at : {0u, 3u, 8u}) {
      std::vector<double> m = {2, 0, 0, 0, 2, 0, 0, 0, 2};
      m[at] = bad;
      const Outcome<E> r = inv<E>(narrow<E>(m), 3);
      EXPECT_EQ(r.status, PLUMB_SOLVE_NOT_FINITE) << bad << " " << at;
      EXPECT_TRUE(all_nan(r.x));
    }
    // An infinity where the elimination would only ever divide by it (1/inf
    // is 0) is refused all the same.
    std::vector<double> b = {1, 2, 3};
    b[1] = bad;
    const Outcome<E> s = solve<E>(narrow<E>({2, 0, 0, 0, 2, 0, 0, 0, 2}), 3, narrow<E>(b), 1);
    EXPECT_EQ(s.status, PLUMB_SOLVE_NOT_FINITE);
    EXPECT_TRUE(all_nan(s.x));
  }
}

TEST(PlatformSolveReports, OverflowKeepsTheComputedResult) {
  // 1 / 1e-310 is beyond the double range.
  const Outcome<double> d = inv<double>({1e-310, 0, 0, 1}, 2);
  EXPECT_EQ(d.status, PLUMB_SOLVE_OVERFLOW);
  EXPECT_EQ(bits_of(d.x), bits_of(std::vector<double>{kInf, 0, 0, 1}));
  // 1 / 1e-39 is a double, but no single: the one rounding makes it infinite.
  const float tiny = 1e-39f;
  const Outcome<float> f = inv<float>({tiny, 0, 0, 1}, 2);
  EXPECT_EQ(f.status, PLUMB_SOLVE_OVERFLOW);
  EXPECT_EQ(bits_of(f.x), bits_of(std::vector<float>{std::numeric_limits<float>::infinity(), 0, 0, 1}));
  EXPECT_EQ(inv<double>({static_cast<double>(tiny), 0, 0, 1}, 2).status, PLUMB_SOLVE_OK);
  // Overflow inside the elimination: -1e308 - 1e308 in the triangle. The
  // back substitution divides by the infinity and comes out finite, (1, -0)
  // for (1.5, -5e-309): the status still says what happened.
  const Outcome<double> e = solve<double>({1, 1e308, 1, -1e308}, 2, {1, 2}, 1);
  EXPECT_EQ(e.status, PLUMB_SOLVE_OVERFLOW);
  EXPECT_EQ(bits_of(e.x), bits_of(std::vector<double>{1, -0.0}));
}

TYPED_TEST(PlatformSolve, RefusedViewsAreLeftUntouched) {
  using E = TypeParam;
  const auto& t = table<E>();
  const std::vector<E> m = narrow<E>(unit(2));
  Guarded<E> r(4);
  EXPECT_EQ(t.Inv(nullptr, 2, r.view()), PLUMB_SOLVE_BAD_VIEW);
  EXPECT_EQ(t.Inv(m.data(), 2, nullptr), PLUMB_SOLVE_BAD_VIEW);
  EXPECT_EQ(t.Solve(m.data(), 2, nullptr, 2, r.view()), PLUMB_SOLVE_BAD_VIEW);
  EXPECT_EQ(t.Solve(nullptr, 2, m.data(), 2, r.view()), PLUMB_SOLVE_BAD_VIEW);
  // Orders whose views no memory could hold.
  EXPECT_EQ(t.Inv(m.data(), SIZE_MAX / 2, r.view()), PLUMB_SOLVE_BAD_VIEW);
  EXPECT_EQ(t.Inv(m.data(), size_t{1} << 32, r.view()), PLUMB_SOLVE_BAD_VIEW);
  EXPECT_EQ(t.Solve(m.data(), 2, m.data(), SIZE_MAX / 2, r.view()), PLUMB_SOLVE_BAD_VIEW);
  // Nothing to compute: nothing is read or written.
  EXPECT_EQ(t.Inv(nullptr, 0, r.view()), PLUMB_SOLVE_OK);
  EXPECT_EQ(t.Solve(m.data(), 2, nullptr, 0, r.view()), PLUMB_SOLVE_OK);
  EXPECT_TRUE(r.untouched());
}

// Where more than one status would apply, the first check that fails decides
// (docs/services.md): nothing to compute, then the views, then the values,
// then the working copy, then the elimination.
TYPED_TEST(PlatformSolve, TheChecksComeInTheirOrder) {
  using E = TypeParam;
  const auto& t = table<E>();
  const E nan = std::numeric_limits<E>::quiet_NaN();
  const std::vector<E> singular_with_nan = {0, 0, nan, 0};
  Guarded<E> r(4);
  // n = 0 with null views: nothing to compute, nothing read.
  EXPECT_EQ(t.Inv(nullptr, 0, nullptr), PLUMB_SOLVE_OK);
  EXPECT_EQ(t.Solve(nullptr, 0, nullptr, 3, nullptr), PLUMB_SOLVE_OK);
  // A refused view before any value is read: a NaN matrix with no result.
  EXPECT_EQ(t.Inv(singular_with_nan.data(), 2, nullptr), PLUMB_SOLVE_BAD_VIEW);
  EXPECT_TRUE(r.untouched());
  // A non-finite element before singularity.
  EXPECT_EQ(t.Inv(singular_with_nan.data(), 2, r.view()), PLUMB_SOLVE_NOT_FINITE);
  // The limit of a view is in bytes: 2^60 double elements are countable, but
  // their 2^63 bytes no object holds (the matrix is not read).
  if constexpr (std::is_same_v<E, double>) {
    Guarded<E> s(4);
    EXPECT_EQ(t.Inv(singular_with_nan.data(), size_t{1} << 30, s.view()), PLUMB_SOLVE_BAD_VIEW);
    EXPECT_TRUE(s.untouched());
  }
}

TYPED_TEST(PlatformSolve, ResultMayOverwriteItsArguments) {
  using E = TypeParam;
  plumb::Xoshiro256 rnd(11);
  for (size_t n : {3u, 10u}) {  // the working copy on the stack and on the heap
    const std::vector<E> m = narrow<E>(random_matrix(rnd, n, n));
    const std::vector<E> b = narrow<E>(random_matrix(rnd, n, n));
    std::vector<E> in_place = m;
    EXPECT_EQ(table<E>().Inv(in_place.data(), n, in_place.data()), PLUMB_SOLVE_OK);
    EXPECT_EQ(bits_of(in_place), bits_of(inv<E>(m, n).x));
    std::vector<E> over_b = b;
    EXPECT_EQ(table<E>().Solve(m.data(), n, over_b.data(), n, over_b.data()), PLUMB_SOLVE_OK);
    EXPECT_EQ(bits_of(over_b), bits_of(solve<E>(m, n, b, n).x));
  }
}

// ---- the tables --------------------------------------------------------------

TEST(PlatformSolveTables, NamedAndFilledFromTheStart) {
  EXPECT_STREQ(MI_RNxN.name, "RNxN");
  EXPECT_STREQ(MI_LRNxN.name, "LRNxN");
  EXPECT_EQ(MI_RNxN.name, MI_RNxN.name_text);
  for (const void* reserved : MI_LRNxN.reserved) EXPECT_EQ(reserved, nullptr);
  EXPECT_NE(MI_RNxN.Solve, nullptr);
  EXPECT_NE(MI_LRNxN.Inv, nullptr);
}

// ---- the C++ front -----------------------------------------------------------

TEST(PlatformSolveFront, OrderSixInverseThroughTheServices) {
  plumb::Xoshiro256 rnd(6);
  plumb::LR6x6::T m;
  for (auto& row : m) {
    for (double& x : row) x = rnd.UniformLongReal(-1, 1);
  }
  plumb::LR6x6::T r;
  ASSERT_EQ(plumb::LRNxN::Inv(m, r), plumb::SolveStatus::Ok);
  std::vector<double> flat(m[0].data(), m[0].data() + 36);
  EXPECT_EQ(bits_of(std::vector<double>(r[0].data(), r[0].data() + 36)), bits_of(reference(flat, 6, unit(6), 6)));

  plumb::R6x6::T zero{};
  plumb::R6x6::T zr;
  EXPECT_EQ(plumb::RNxN::Inv(zero, zr), plumb::SolveStatus::Singular);
  EXPECT_TRUE(std::isnan(zr[5][5]));
  EXPECT_STREQ(plumb::SolveStatusText(plumb::SolveStatus::Singular), "singular matrix");
  EXPECT_FALSE(plumb::RNxN::Inv(zero).has_value());
  const auto inverse = plumb::LRNxN::Inv(m);
  ASSERT_TRUE(inverse.has_value());
  EXPECT_SAME_BITS(*inverse, r);

  plumb::LR3x3::T a = {{{2, 0, 0}, {0, 4, 0}, {0, 0, 8}}};
  plumb::LR3::T x;
  ASSERT_EQ(plumb::LRNxN::Solve(a, plumb::LR3::T{1, 1, 1}, x), plumb::SolveStatus::Ok);
  EXPECT_SAME_BITS(x, (plumb::LR3::T{0.5, 0.25, 0.125}));
}

}  // namespace
