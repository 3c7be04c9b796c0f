/* plumb: inverse and linear solve of any order, in the platform library.
 *
 * Two service tables, laid out like every other (a name word, ten reserved
 * words, the entries): MI_RNxN for single elements and MI_LRNxN for double.
 * A square matrix of order n goes to them as the address of element [0][0]
 * and n, row by row; right-hand sides and solutions as n rows of `cols`
 * elements. Both entries work by Gaussian elimination with partial pivoting in
 * double and round each result element once; they never divide by a zero
 * pivot. docs/services.md gives every step.
 *
 *     double m[4] = {2, 1, 4, 3}, r[4];
 *     if (MI_LRNxN.Inv(m, 2, r) != PLUMB_SOLVE_OK) { ... }
 */
#ifndef PLUMB_SOLVE_H
#define PLUMB_SOLVE_H

#include "plumb/abi.h"
#include "plumb/ndim.h"

#ifdef __cplusplus
extern "C" {
#endif

/* What Inv and Solve return. With OK and OVERFLOW the result holds what the
 * elimination computed; with NOT_FINITE, SINGULAR and NO_MEMORY it is a quiet
 * NaN in every element; with BAD_VIEW nothing is read or written. */
enum {
  PLUMB_SOLVE_OK = 0,         /* every element of the result is finite */
  PLUMB_SOLVE_SINGULAR = 1,   /* a column had no nonzero pivot */
  PLUMB_SOLVE_NOT_FINITE = 2, /* an element of the matrix or of b is an infinity or a NaN */
  PLUMB_SOLVE_OVERFLOW = 3,   /* finite input, but an infinity or a NaN arose on the way */
  PLUMB_SOLVE_BAD_VIEW = 4,   /* a null address, or an order no memory can hold */
  PLUMB_SOLVE_NO_MEMORY = 5,  /* no room for the working copy */
  /* only from MI_RNxNCond, MI_LRNxNCond: solved, but the estimate of the
   * reciprocal condition number is below n * 2^-53 */
  PLUMB_SOLVE_NUMERICALLY_SINGULAR = 6
};

/* The tables' entries (plumb/abi.h, PLUMB_NXN_ENTRIES; the tables are
 * declared in plumb/ndim.h):
 *   Inv(m, n, r): r = the inverse of the n x n matrix m.
 *   Solve(m, n, b, cols, x): x = the n x cols matrix with m x = b (b: n x
 *   cols), that is, each column of x solves m x = that column of b. For row
 *   vectors (y m = c) solve with the transpose of m.
 * The result may be stored over m or b.
 *
 * MI_RNxNCond and MI_LRNxNCond (PLUMB_NXN_COND_ENTRIES):
 *   Solve(m, n, b, cols, x, rcond): x as Solve gives it, bit for bit, and
 *   *rcond = an estimate of 1 / (||m||_1 ||m^-1||_1), from the factors in
 *   O(n^2) more steps; status NUMERICALLY_SINGULAR (x still computed) when
 *   *rcond < n * 2^-53. cols = 0 estimates the condition alone (b and x may
 *   be null). */

#ifdef __cplusplus
}

#include <concepts>
#include <cstddef>
#include <optional>
#include <type_traits>
#include <utility>

namespace plumb {

enum class SolveStatus : int {
  Ok = PLUMB_SOLVE_OK,
  Singular = PLUMB_SOLVE_SINGULAR,
  NotFinite = PLUMB_SOLVE_NOT_FINITE,
  Overflow = PLUMB_SOLVE_OVERFLOW,
  BadView = PLUMB_SOLVE_BAD_VIEW,
  NoMemory = PLUMB_SOLVE_NO_MEMORY,
  NumericallySingular = PLUMB_SOLVE_NUMERICALLY_SINGULAR,
};

// The status in words, for messages.
constexpr const char* SolveStatusText(SolveStatus s) {
  switch (s) {
    case SolveStatus::Ok: return "solved";
    case SolveStatus::Singular: return "singular matrix";
    case SolveStatus::NotFinite: return "infinite or NaN element in the input";
    case SolveStatus::Overflow: return "result overflows";
    case SolveStatus::BadView: return "null address or impossible order";
    case SolveStatus::NoMemory: return "no memory for the working copy";
    case SolveStatus::NumericallySingular: return "numerically singular matrix";
  }
  return "unknown status";
}

// A square matrix value of the C++ front for elements E: rows stored one
// after the other and nothing else (R3x3::T, LR6x6::T, an array of arrays),
// whose first row gives the address of its elements.
template <class M, class E>
concept SquareOf = std::is_trivially_copyable_v<M> && sizeof(M) % sizeof(E) == 0 &&
                   requires(M& m, const M& c) {
                     { m.front().data() } -> std::same_as<E*>;
                     { c.front().data() } -> std::same_as<const E*>;
                     requires sizeof(m.front()) * sizeof(m.front()) == sizeof(M) * sizeof(E);
                   };
// A vector value of the front for elements E (R3::T, LR6::T, an array).
template <class V, class E>
concept VectorOf = std::is_trivially_copyable_v<V> && requires(V& v, const V& c) {
  { v.data() } -> std::same_as<E*>;
  { c.data() } -> std::same_as<const E*>;
};

// The order-N services for C++ callers: RNxN (single) and LRNxN (double).
// The fixed-size forms take the matrices of the front (any order, 6 included)
// and are what to use where the closed-form Inv of the matrix interfaces is
// missing or not pivoted.
template <class E>
struct NxNInterface {
  using Table = std::conditional_t<std::is_same_v<E, float>, plumb_NxNTable_f, plumb_NxNTable_d>;
  static const Table& table() {
    if constexpr (std::is_same_v<E, float>) return MI_RNxN; else return MI_LRNxN;
  }

  static SolveStatus Inv(const E* m, std::size_t n, E* r) {
    return static_cast<SolveStatus>(table().Inv(m, n, r));
  }
  static SolveStatus Solve(const E* m, std::size_t n, const E* b, std::size_t cols, E* x) {
    return static_cast<SolveStatus>(table().Solve(m, n, b, cols, x));
  }

  // Solve, and an estimate of the reciprocal condition number of m in the
  // 1-norm into rcond (MI_RNxNCond, MI_LRNxNCond): NumericallySingular when
  // it is below n * 2^-53.
  using CondTable = std::conditional_t<std::is_same_v<E, float>, plumb_NxNCondTable_f, plumb_NxNCondTable_d>;
  static const CondTable& cond_table() {
    if constexpr (std::is_same_v<E, float>) return MI_RNxNCond; else return MI_LRNxNCond;
  }
  static SolveStatus SolveWithCondition(const E* m, std::size_t n, const E* b, std::size_t cols, E* x,
                                        double& rcond) {
    return static_cast<SolveStatus>(cond_table().Solve(m, n, b, cols, x, &rcond));
  }
  template <SquareOf<E> M, VectorOf<E> V>
    requires(sizeof(V) == sizeof(std::declval<M&>().front()))
  static SolveStatus SolveWithCondition(const M& m, const V& b, V& x, double& rcond) {
    return SolveWithCondition(m.front().data(), order<M>(), b.data(), 1, x.data(), rcond);
  }
  // The estimate alone.
  template <SquareOf<E> M>
  static double ReciprocalCondition(const M& m) {
    double rcond = 0;
    SolveWithCondition(m.front().data(), order<M>(), nullptr, 0, nullptr, rcond);
    return rcond;
  }

  // r = the inverse of m; NaN everywhere unless the status is Ok or Overflow.
  template <SquareOf<E> M>
  static SolveStatus Inv(const M& m, M& r) {
    return Inv(m.front().data(), order<M>(), r.front().data());
  }
  // The inverse of m, or nothing unless the status is Ok.
  template <SquareOf<E> M>
  static std::optional<M> Inv(const M& m) {
    M r;
    if (Inv(m, r) != SolveStatus::Ok) return std::nullopt;
    return r;
  }
  // x with m x = b, b a column vector of the matrix's order.
  template <SquareOf<E> M, VectorOf<E> V>
    requires(sizeof(V) == sizeof(std::declval<M&>().front()))
  static SolveStatus Solve(const M& m, const V& b, V& x) {
    return Solve(m.front().data(), order<M>(), b.data(), 1, x.data());
  }

 private:
  template <class M>
  static constexpr std::size_t order() {
    return sizeof(std::declval<M&>().front()) / sizeof(E);
  }
};

using RNxN = NxNInterface<float>;
using LRNxN = NxNInterface<double>;

}  // namespace plumb
#endif
#endif
