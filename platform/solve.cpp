// Inv and Solve of the order-N services: Gaussian elimination with partial
// pivoting on a working copy in double, then back substitution.
//
// The copy holds the matrix a (n x n) and the right-hand sides b (n x cols;
// the unit matrix for Inv), every element widened exactly. For each column k
// the pivot is the element of largest magnitude from row k down, the first of
// equals; rows k and p of a and b are exchanged; every row i below loses
// l_ik = a_ik / a_kk times row k, in a from column k + 1 on and in all of b.
// Back substitution runs from the last row up: x_ij = (b_ij - a_i,i+1 x_i+1,j
// - ... - a_i,n-1 x_n-1,j) / a_ii, the products subtracted from index i + 1
// upward. Each product, difference and quotient is one double operation, and
// each result element is rounded once when it is stored. docs/services.md
// tells the same steps with the outcomes.
//
// The checks come before any arithmetic: a null address or an order that no
// memory holds is refused untouched; an infinite or NaN input gives NaN
// everywhere, as does a column whose pivot candidates are all zero, which is
// never divided by. A NaN or an infinity that appears during the elimination
// of finite input (an overflow) is not a reason to stop: the elimination runs
// to the end, and the status says that the result is not to be trusted.
//
// The solve with a condition estimate (MI_RNxNCond, MI_LRNxNCond) runs the
// same elimination, keeping each multiplier l_ik in the place of the a_ik it
// cleared (which nothing else reads) and the pivot row of each column, so
// that its solution has the bits of Solve's; then it estimates the 1-norm of
// the inverse from the factors (solve_with_factors below) in O(n^2) steps.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <utility>

#include "plumb/solve.h"
#include "services.h"

namespace plumb::platform {
namespace {

// The working copy of one elimination, on the stack for small orders.
class Work {
 public:
  // extra: doubles of scratch after the copy (the condition estimate's).
  Work(size_t n, size_t cols, size_t extra = 0) : n_(n), cols_(cols), extra_(extra) {}
  ~Work() { std::free(heap_); }
  Work(const Work&) = delete;
  Work& operator=(const Work&) = delete;

  // Room for the copy; false when there is none.
  bool reserve() noexcept {
    size_t count = 0, bytes = 0;
    if (__builtin_mul_overflow(n_, n_ + cols_, &count) || __builtin_add_overflow(count, extra_, &count) ||
        __builtin_mul_overflow(count, sizeof(double), &bytes)) {
      return false;
    }
    if (count <= kInline) {
      data_ = inline_;
      return true;
    }
    heap_ = static_cast<double*>(std::malloc(bytes));
    data_ = heap_;
    return heap_ != nullptr;
  }

  double& a(size_t i, size_t j) noexcept { return data_[i * n_ + j]; }
  double& b(size_t i, size_t j) noexcept { return data_[n_ * n_ + i * cols_ + j]; }
  double* extra() noexcept { return data_ + n_ * (n_ + cols_); }

  void exchange_rows(size_t k, size_t p) noexcept {
    for (size_t j = 0; j < n_; ++j) std::swap(a(k, j), a(p, j));
    for (size_t j = 0; j < cols_; ++j) std::swap(b(k, j), b(p, j));
  }

 private:
  static constexpr size_t kInline = 128;  // Inv of order 8, Solve of order 10 with one column
  size_t n_, cols_, extra_;
  double* heap_ = nullptr;
  double* data_ = nullptr;
  double inline_[kInline];
};

// Forward elimination, then back substitution: the solution replaces b.
// SINGULAR, with nothing divided, at a column whose candidates are all zero;
// OVERFLOW when the triangle or the eliminated b holds an infinity or a NaN,
// which a later step could hide (x / inf is 0); OK otherwise.
// The multiplier l_ik is kept in a_ik, and, where pivots is not null, the
// pivot row of column k in pivots[k] (an index, exact in a double).
int eliminate(Work& w, size_t n, size_t cols, double* pivots = nullptr) noexcept {
  for (size_t k = 0; k < n; ++k) {
    // A NaN candidate (only an overflow makes one) is taken at once, so that
    // it shows in the result instead of passing for a zero column.
    size_t pivot_row = k;
    double pivot_size = std::fabs(w.a(k, k));
    for (size_t i = k + 1; i < n && pivot_size == pivot_size; ++i) {
      const double size = std::fabs(w.a(i, k));
      if (size > pivot_size || size != size) {
        pivot_row = i;
        pivot_size = size;
      }
    }
    if (pivot_size == 0.0) return PLUMB_SOLVE_SINGULAR;
    if (pivot_row != k) w.exchange_rows(k, pivot_row);
    if (pivots != nullptr) pivots[k] = static_cast<double>(pivot_row);
    const double pivot = w.a(k, k);
    for (size_t i = k + 1; i < n; ++i) {
      const double l_ik = w.a(i, k) / pivot;
      w.a(i, k) = l_ik;
      for (size_t j = k + 1; j < n; ++j) {
        const double product = l_ik * w.a(k, j);
        w.a(i, j) = w.a(i, j) - product;
      }
      for (size_t j = 0; j < cols; ++j) {
        const double product = l_ik * w.b(k, j);
        w.b(i, j) = w.b(i, j) - product;
      }
    }
  }
  bool finite = true;
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = i; j < n; ++j) finite = finite && std::isfinite(w.a(i, j));
    for (size_t j = 0; j < cols; ++j) finite = finite && std::isfinite(w.b(i, j));
  }
  for (size_t i = n; i-- > 0;) {
    for (size_t j = 0; j < cols; ++j) {
      double s = w.b(i, j);
      for (size_t t = i + 1; t < n; ++t) {
        const double product = w.a(i, t) * w.b(t, j);
        s = s - product;
      }
      w.b(i, j) = s / w.a(i, i);
    }
  }
  return finite ? PLUMB_SOLVE_OK : PLUMB_SOLVE_OVERFLOW;
}

// Whether rows x cols elements of E fit in one object.
template <Element E>
bool addressable(size_t rows, size_t cols) noexcept {
  size_t count = 0, bytes = 0;
  return !__builtin_mul_overflow(rows, cols, &count) && !__builtin_mul_overflow(count, sizeof(E), &bytes) &&
         bytes <= static_cast<size_t>(PTRDIFF_MAX);
}

template <Element E>
bool all_finite(const E* v, size_t count) noexcept {
  for (size_t i = 0; i < count; ++i) {
    if (!std::isfinite(v[i])) return false;
  }
  return true;
}

template <Element E>
int fill_nan(E* x, size_t count, int status) noexcept {
  for (size_t i = 0; i < count; ++i) x[i] = std::numeric_limits<E>::quiet_NaN();
  return status;
}

// x = the solution of m x = b, n x cols; a null b stands for the unit matrix.
template <Element E>
int solve(const E* m, size_t n, const E* b, size_t cols, E* x) noexcept {
  if (n == 0 || cols == 0) return PLUMB_SOLVE_OK;
  if (m == nullptr || x == nullptr || !addressable<E>(n, n) || !addressable<E>(n, cols)) {
    return PLUMB_SOLVE_BAD_VIEW;
  }
  const size_t count = n * cols;
  if (!all_finite(m, n * n) || (b != nullptr && !all_finite(b, count))) {
    return fill_nan(x, count, PLUMB_SOLVE_NOT_FINITE);
  }
  Work w(n, cols);
  if (!w.reserve()) return fill_nan(x, count, PLUMB_SOLVE_NO_MEMORY);
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = 0; j < n; ++j) w.a(i, j) = widen(m[i * n + j]);
    for (size_t j = 0; j < cols; ++j) w.b(i, j) = b != nullptr ? widen(b[i * cols + j]) : i == j ? 1.0 : 0.0;
  }
  const int status = eliminate(w, n, cols);
  if (status == PLUMB_SOLVE_SINGULAR) return fill_nan(x, count, status);
  bool finite = status == PLUMB_SOLVE_OK;
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = 0; j < cols; ++j) {
      const E r = store<E>(w.b(i, j));
      x[i * cols + j] = r;
      finite = finite && std::isfinite(r);
    }
  }
  return finite ? PLUMB_SOLVE_OK : PLUMB_SOLVE_OVERFLOW;
}

// ---- The condition estimate -------------------------------------------------

// v = A^-1 v (transposed: v = A^-T v) from the factors P A = L U that
// eliminate left in w, every step one double operation: the row exchanges,
// then L (unit lower) forward and U backward; transposed, U^T forward, L^T
// backward, then the exchanges undone from the last.
void solve_with_factors(Work& w, size_t n, const double* pivots, double* v, bool transposed) noexcept {
  if (!transposed) {
    for (size_t k = 0; k < n; ++k) std::swap(v[k], v[static_cast<size_t>(pivots[k])]);
    for (size_t k = 0; k < n; ++k)
      for (size_t i = k + 1; i < n; ++i) {
        const double product = w.a(i, k) * v[k];
        v[i] = v[i] - product;
      }
    for (size_t i = n; i-- > 0;) {
      double s = v[i];
      for (size_t t = i + 1; t < n; ++t) {
        const double product = w.a(i, t) * v[t];
        s = s - product;
      }
      v[i] = s / w.a(i, i);
    }
    return;
  }
  for (size_t i = 0; i < n; ++i) {
    double s = v[i];
    for (size_t t = 0; t < i; ++t) {
      const double product = w.a(t, i) * v[t];
      s = s - product;
    }
    v[i] = s / w.a(i, i);
  }
  for (size_t i = n; i-- > 0;) {
    double s = v[i];
    for (size_t t = i + 1; t < n; ++t) {
      const double product = w.a(t, i) * v[t];
      s = s - product;
    }
    v[i] = s;
  }
  for (size_t k = n; k-- > 0;) std::swap(v[k], v[static_cast<size_t>(pivots[k])]);
}

double norm1(const double* v, size_t n) noexcept {
  double s = 0.0;
  for (size_t i = 0; i < n; ++i) s = s + std::fabs(v[i]);
  return s;
}

// The index of the first element of largest magnitude.
size_t largest(const double* v, size_t n) noexcept {
  size_t j = 0;
  for (size_t i = 1; i < n; ++i)
    if (std::fabs(v[i]) > std::fabs(v[j])) j = i;
  return j;
}

// An estimate of ||A^-1||_1 from the factors, at most five solves with A and
// four with A^T, then one more with A (the 1-norm estimator of Hager, as
// Higham refined it; docs/services.md gives the steps). x and sign are
// scratch of n doubles each.
double inverse_norm_estimate(Work& w, size_t n, const double* pivots, double* x, double* sign) noexcept {
  const auto sign_of = [](double v) { return v >= 0.0 ? 1.0 : -1.0; };
  for (size_t i = 0; i < n; ++i) x[i] = 1.0 / static_cast<double>(n);
  solve_with_factors(w, n, pivots, x, false);
  if (n == 1) return std::fabs(x[0]);
  double estimate = norm1(x, n);
  for (size_t i = 0; i < n; ++i) x[i] = sign[i] = sign_of(x[i]);
  solve_with_factors(w, n, pivots, x, true);
  size_t j = largest(x, n);
  for (int iteration = 2;; ++iteration) {
    for (size_t i = 0; i < n; ++i) x[i] = i == j ? 1.0 : 0.0;
    solve_with_factors(w, n, pivots, x, false);
    const double previous = estimate;
    estimate = norm1(x, n);
    bool same_signs = true;
    for (size_t i = 0; i < n; ++i) same_signs = same_signs && sign_of(x[i]) == sign[i];
    if (same_signs || estimate <= previous) break;
    for (size_t i = 0; i < n; ++i) x[i] = sign[i] = sign_of(x[i]);
    solve_with_factors(w, n, pivots, x, true);
    const size_t last = j;
    j = largest(x, n);
    if (x[last] == std::fabs(x[j]) || iteration >= 5) break;
  }
  // An alternating vector of growing magnitudes catches what the iteration misses.
  for (size_t i = 0; i < n; ++i) {
    const double size = 1.0 + static_cast<double>(i) / static_cast<double>(n - 1);
    x[i] = i % 2 == 0 ? size : -size;
  }
  solve_with_factors(w, n, pivots, x, false);
  const double alternative = 2.0 * norm1(x, n) / (3.0 * static_cast<double>(n));
  return alternative > estimate ? alternative : estimate;
}

// The solve of Solve, and rcond = 1 / (||A||_1 * the estimate of ||A^-1||_1).
template <Element E>
int solve_with_condition(const E* m, size_t n, const E* b, size_t cols, E* x, double* rcond) noexcept {
  if (rcond == nullptr) return PLUMB_SOLVE_BAD_VIEW;
  if (n == 0) {
    *rcond = 1.0;
    return PLUMB_SOLVE_OK;
  }
  if (m == nullptr || (cols != 0 && (b == nullptr || x == nullptr)) || !addressable<E>(n, n) ||
      !addressable<E>(n, cols)) {
    return PLUMB_SOLVE_BAD_VIEW;
  }
  const size_t count = n * cols;
  if (!all_finite(m, n * n) || !all_finite(b, count)) {
    *rcond = std::numeric_limits<double>::quiet_NaN();
    return fill_nan(x, count, PLUMB_SOLVE_NOT_FINITE);
  }
  // Scratch after the copy: the pivots, x and the signs of the estimate.
  Work w(n, cols, 3 * n);
  if (!w.reserve()) {
    *rcond = std::numeric_limits<double>::quiet_NaN();
    return fill_nan(x, count, PLUMB_SOLVE_NO_MEMORY);
  }
  double norm = 0.0;  // ||A||_1: the largest column sum of magnitudes
  for (size_t j = 0; j < n; ++j) {
    double column = 0.0;
    for (size_t i = 0; i < n; ++i) column = column + std::fabs(widen(m[i * n + j]));
    if (column > norm) norm = column;
  }
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = 0; j < n; ++j) w.a(i, j) = widen(m[i * n + j]);
    for (size_t j = 0; j < cols; ++j) w.b(i, j) = widen(b[i * cols + j]);
  }
  double* pivots = w.extra();
  int status = eliminate(w, n, cols, pivots);
  if (status == PLUMB_SOLVE_SINGULAR) {
    *rcond = 0.0;
    return fill_nan(x, count, status);
  }
  bool finite = status == PLUMB_SOLVE_OK;
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = 0; j < cols; ++j) {
      const E r = store<E>(w.b(i, j));
      x[i * cols + j] = r;
      finite = finite && std::isfinite(r);
    }
  }
  status = finite ? PLUMB_SOLVE_OK : PLUMB_SOLVE_OVERFLOW;
  const double estimate = inverse_norm_estimate(w, n, pivots, pivots + n, pivots + 2 * n);
  const double r = (1.0 / norm) / estimate;
  // An estimate that overflowed (or vanished) tells nothing: 0. It never
  // exceeds the norm of the inverse, so r is at least 1 / cond; above 1 it
  // is cut to 1.
  *rcond = std::isfinite(r) && r > 0.0 ? (r < 1.0 ? r : 1.0) : 0.0;
  if (status == PLUMB_SOLVE_OK && *rcond < static_cast<double>(n) * 0x1p-53) status = PLUMB_SOLVE_NUMERICALLY_SINGULAR;
  return status;
}

}  // namespace

template <Element E>
int NxNCondBody<E>::Solve(const E* m, size_t n, const E* b, size_t cols, E* x, double* rcond) noexcept {
  return solve_with_condition<E>(m, n, b, cols, x, rcond);
}

template struct NxNCondBody<float>;
template struct NxNCondBody<double>;

template <Element E>
int NxNBody<E>::Inv(const E* m, size_t n, E* r) noexcept {
  return solve<E>(m, n, nullptr, n, r);
}

template <Element E>
int NxNBody<E>::Solve(const E* m, size_t n, const E* b, size_t cols, E* x) noexcept {
  if (b == nullptr && n != 0 && cols != 0) return PLUMB_SOLVE_BAD_VIEW;
  return solve<E>(m, n, b, cols, x);
}

template struct NxNBody<float>;
template struct NxNBody<double>;

}  // namespace plumb::platform
