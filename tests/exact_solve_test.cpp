// The solve with a condition estimate (MI_RNxNCond, MI_LRNxNCond) against
// the condition computed exactly in rationals (GMP): a spatial inertia
// matrix singular in exact arithmetic, the Hilbert matrices of order 2 to
// 12 and random matrices; its solution has the bits of Solve's.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "plumb/platform.h"
#include "plumb/solve.h"

namespace {

using Matrix = std::vector<double>;  // n x n, row by row

// 1 / (||A||_1 ||A^-1||_1), exactly (0 for a singular matrix), by
// Gauss-Jordan elimination in rationals.
double exact_rcond(const Matrix& m, std::size_t n) {
  std::vector<std::vector<mpq_class>> a(n, std::vector<mpq_class>(2 * n));
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j) {
      a[i][j] = mpq_class(m[i * n + j]);
      a[i][n + j] = i == j ? 1 : 0;
    }
  for (std::size_t k = 0; k < n; ++k) {
    std::size_t p = k;
    while (p < n && a[p][k] == 0) ++p;
    if (p == n) return 0.0;
    std::swap(a[k], a[p]);
    const mpq_class pivot = a[k][k];
    for (auto& x : a[k]) x /= pivot;
    for (std::size_t i = 0; i < n; ++i) {
      if (i == k || a[i][k] == 0) continue;
      const mpq_class l = a[i][k];
      for (std::size_t j = 0; j < 2 * n; ++j) a[i][j] -= l * a[k][j];
    }
  }
  auto norm1 = [&](std::size_t offset, bool of_inverse) {
    mpq_class best = 0;
    for (std::size_t j = 0; j < n; ++j) {
      mpq_class s = 0;
      for (std::size_t i = 0; i < n; ++i) s += abs(of_inverse ? a[i][offset + j] : mpq_class(m[i * n + j]));
      if (s > best) best = s;
    }
    return best;
  };
  const mpq_class cond = norm1(0, false) * norm1(n, true);
  return mpq_class(1 / cond).get_d();
}

struct Result {
  plumb::SolveStatus status;
  double rcond;
  std::vector<double> x;
};

Result solve_with_condition(const Matrix& m, std::size_t n, const std::vector<double>& b) {
  Result r{plumb::SolveStatus::BadView, -1, std::vector<double>(n)};
  r.status = plumb::LRNxN::SolveWithCondition(m.data(), n, b.data(), 1, r.x.data(), r.rcond);
  return r;
}

// The solution has Solve's bits, whatever the estimate says.
void expect_solve_bits(const Matrix& m, std::size_t n, const std::vector<double>& b, const Result& r) {
  std::vector<double> x(n);
  plumb::LRNxN::Solve(m.data(), n, b.data(), 1, x.data());
  EXPECT_EQ(std::memcmp(x.data(), r.x.data(), n * sizeof(double)), 0);
}

// A rod of mass 3 along z through its centre of mass c = (0.5, -1.25, 2):
// angular first, [[Ic + m S S^T, m S], [m S^T, m I]] with S the cross-product
// matrix of c and Ic = diag(0.75, 0.75, 0). Every element is exact, and the
// twist about the rod's axis, (e_z, -S^T e_z), is a null vector: singular.
Matrix rod_inertia() {
  const double mass = 3, c[3] = {0.5, -1.25, 2};
  const double S[3][3] = {{0, -c[2], c[1]}, {c[2], 0, -c[0]}, {-c[1], c[0], 0}};
  const double Ic[3] = {0.75, 0.75, 0};
  Matrix m(36, 0.0);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double sst = 0;
      for (int k = 0; k < 3; ++k) sst += S[i][k] * S[j][k];
      m[i * 6 + j] = (i == j ? Ic[i] : 0.0) + mass * sst;
      m[i * 6 + 3 + j] = mass * S[i][j];
      m[(3 + i) * 6 + j] = mass * S[j][i];
      m[(3 + i) * 6 + 3 + j] = i == j ? mass : 0.0;
    }
  return m;
}

TEST(SolveWithCondition, SingularInertiaMatrixIsNumericallySingular) {
  const Matrix m = rod_inertia();
  ASSERT_EQ(exact_rcond(m, 6), 0.0);  // singular in exact arithmetic
  const std::vector<double> b = {0, 0, -29.43, 0, 0, -29.43};  // gravity on the body
  std::vector<double> x(6);
  // Solve itself finds no zero pivot and solves.
  EXPECT_EQ(plumb::LRNxN::Solve(m.data(), 6, b.data(), 1, x.data()), plumb::SolveStatus::Ok);
  const Result r = solve_with_condition(m, 6, b);
  EXPECT_EQ(r.status, plumb::SolveStatus::NumericallySingular) << r.rcond;
  EXPECT_LT(r.rcond, 6 * 0x1p-53);
  expect_solve_bits(m, 6, b, r);
  // In single precision too.
  std::vector<float> mf(m.begin(), m.end()), bf(b.begin(), b.end()), xf(6);
  double rcond = -1;
  EXPECT_EQ(plumb::RNxN::SolveWithCondition(mf.data(), 6, bf.data(), 1, xf.data(), rcond),
            plumb::SolveStatus::NumericallySingular);
}

TEST(SolveWithCondition, HilbertMatrices) {
  for (std::size_t n = 2; n <= 12; ++n) {
    Matrix h(n * n);
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = 0; j < n; ++j) h[i * n + j] = 1.0 / static_cast<double>(i + j + 1);
    const std::vector<double> b(n, 1.0);
    const Result r = solve_with_condition(h, n, b);
    const double exact = exact_rcond(h, n);
    const double limit = static_cast<double>(n) * 0x1p-53;
    EXPECT_GE(r.rcond, exact / 10) << n;
    EXPECT_LE(r.rcond, exact * 10) << n;
    // Orders 2 to 10 are solved; 11 and 12 lie below the limit.
    const plumb::SolveStatus expect =
        exact > limit ? plumb::SolveStatus::Ok : plumb::SolveStatus::NumericallySingular;
    EXPECT_EQ(r.status, expect) << n;
    expect_solve_bits(h, n, b, r);
    std::printf("Hilbert %2zu: rcond estimate %.3e, exact %.3e, %s\n", n, r.rcond, exact,
                plumb::SolveStatusText(r.status));
  }
}

TEST(SolveWithCondition, RandomMatricesWithinAFactorTen) {
  std::mt19937_64 rng(41);
  std::uniform_real_distribution<double> u(-1, 1);
  double worst = 1;
  for (std::size_t n = 1; n <= 16; ++n) {
    for (int t = 0; t < 12; ++t) {
      Matrix m(n * n);
      for (double& x : m) x = u(rng);
      std::vector<double> b(n);
      for (double& x : b) x = u(rng);
      const double exact = exact_rcond(m, n);
      if (exact < 1e-8) continue;  // not a well-conditioned one
      const Result r = solve_with_condition(m, n, b);
      EXPECT_EQ(r.status, plumb::SolveStatus::Ok);
      EXPECT_GE(r.rcond, exact / 10) << n;
      EXPECT_LE(r.rcond, exact * 10) << n;
      worst = std::max(worst, std::max(r.rcond / exact, exact / r.rcond));
      expect_solve_bits(m, n, b, r);
    }
  }
  std::printf("random: largest ratio of estimate and exact %.3f\n", worst);
}

TEST(SolveWithCondition, StatusesAndEdges) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  double rcond = -1;
  // A zero pivot column: singular, rcond 0, NaN solution.
  const double zero[4] = {0, 0, 0, 0}, b[2] = {1, 2};
  double x[2];
  EXPECT_EQ(plumb::LRNxN::SolveWithCondition(zero, 2, b, 1, x, rcond), plumb::SolveStatus::Singular);
  EXPECT_EQ(rcond, 0.0);
  EXPECT_TRUE(std::isnan(x[0]) && std::isnan(x[1]));
  // A NaN element: NotFinite, rcond NaN.
  const double bad[4] = {1, nan, 0, 1};
  EXPECT_EQ(plumb::LRNxN::SolveWithCondition(bad, 2, b, 1, x, rcond), plumb::SolveStatus::NotFinite);
  EXPECT_TRUE(std::isnan(rcond));
  // No rcond: nothing read or written.
  const double id[4] = {1, 0, 0, 1};
  x[0] = 7;
  EXPECT_EQ(MI_LRNxNCond.Solve(id, 2, b, 1, x, nullptr), PLUMB_SOLVE_BAD_VIEW);
  EXPECT_EQ(x[0], 7);
  // The unit matrix: rcond 1; order 0: Ok, rcond 1; no right-hand side: the estimate alone.
  EXPECT_EQ(plumb::LRNxN::SolveWithCondition(id, 2, b, 1, x, rcond), plumb::SolveStatus::Ok);
  EXPECT_EQ(rcond, 1.0);
  EXPECT_EQ(plumb::LRNxN::SolveWithCondition(nullptr, 0, nullptr, 0, nullptr, rcond), plumb::SolveStatus::Ok);
  EXPECT_EQ(rcond, 1.0);
  const double diag[4] = {1, 0, 0, 1e-3};
  EXPECT_EQ(plumb::LRNxN::SolveWithCondition(diag, 2, nullptr, 0, nullptr, rcond), plumb::SolveStatus::Ok);
  EXPECT_EQ(rcond, 1e-3);
  // The front's fixed-size forms.
  const std::array<std::array<double, 2>, 2> m{{{4, 1}, {2, 3}}};
  const std::array<double, 2> rhs{1, 2};
  std::array<double, 2> sol{};
  EXPECT_EQ(plumb::LRNxN::SolveWithCondition(m, rhs, sol, rcond), plumb::SolveStatus::Ok);
  EXPECT_NEAR(plumb::LRNxN::ReciprocalCondition(m), 1.0 / 3, 1e-15);  // ||m||_1 = 6, ||m^-1||_1 = 1/2
  EXPECT_STREQ(MI_LRNxNCond.name, "LRNxNCond");
  EXPECT_STREQ(MI_RNxNCond.name, "RNxNCond");
  EXPECT_STREQ(plumb::SolveStatusText(plumb::SolveStatus::NumericallySingular), "numerically singular matrix");
}

}  // namespace
