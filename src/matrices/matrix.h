// The square matrices: one body for every order (2, 3, 4 and 6) and both
// precisions.
//
// A matrix of order N is N rows of N elements, row after row; element (i, j)
// is at N * i + j of the storage a pointer argument points at. The single
// instances read every element with widen(), compute in double, one rounding
// per operation, and round each result element once with store<E>(); the
// double instances store what they compute.
//
// The instances differ in three places, each named below: how Det is found
// (own formula, the vector extras, or the N-dimensional service), how Mul is
// built (kMulByMapRow), and where a sum starts (kGeneric: order 6 starts every
// sum from +0.0, orders 2 to 4 from the first term). Order 6 offers ten of
// the sixteen operations, and its Inv and Adj only report a fault.
//
// Every vector or matrix result is built whole in a local value and then
// copied out, so the destination may be one of the arguments.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "frame/fault.h"
#include "frame/modules.h"
#include "arith/numeric.h"
#include "plumb/abi.h"
#include "plumb/platform.h"
#include "plumb/tables.h"
#include "plumb/types.h"
#include "vectors/extras.h"

namespace plumb::matrices {

// The unit matrix of order N.
template <class E, int N>
constexpr Mat<E, N> unit_matrix() {
  Mat<E, N> m{};  // value-initialised: every element +0.0
  for (int i = 0; i < N; ++i) m[i][i] = E{1};
  return m;
}

// The constant matrices of a module of order 2, 3 or 4, kept in its
// descriptor: every element +0.0, and the unit matrix.
template <class E, int N>
struct MatrixConstants {
  Mat<E, N> null{};
  Mat<E, N> identity = unit_matrix<E, N>();
};

// The procedures of a matrix module. M names the instance: M::E the element
// type, M::n the order, M::descriptor() the module's MM_ object (its
// constants and the descriptor that a fault report names).
template <class M>
struct MatrixBody {
  using E = typename M::E;
  static constexpr int N = M::n;
  static_assert(N == 2 || N == 3 || N == 4 || N == 6);
  static constexpr bool kSingle = std::is_same_v<E, float>;

  // Order 6 is the generic instance: loops over the elements, every sum
  // started from +0.0, Det through the N-dimensional service, no Inv or Adj.
  static constexpr bool kGeneric = N == 6;

  // Det of orders 3 and 4 is the vector extras' Det of the rows, called
  // directly (the body of R3Extras.Det, R4Extras.Det and their twins).
  using RowExtras = vectors::ExtrasBody<frame::Shape<E, N == 3 || N == 4 ? N : 3>>;

  // R3x3, R4x4 and LR4x4 build Mul from their own MapRow, one call per row
  // of m, made directly rather than through the table; the others write the
  // N * N sums out. Both forms give the same values bit for bit (row i of
  // m * n is MapRow(row i of m, n), same terms, same order, one rounding).
  // The distinction is kept because which procedure calls which is part of
  // each module's documented structure: a trace or a breakpoint on MapRow
  // sees these calls in those three modules and in no other.
  static constexpr bool kMulByMapRow = (N == 3 && kSingle) || N == 4;

  // Entry numbers of the operations that take indices: the site of a range
  // fault.
  static constexpr int kGetEntry = PLUMB_ENTRY_NUMBER(MatrixTable<E>, Get);
  static constexpr int kSetEntry = PLUMB_ENTRY_NUMBER(MatrixTable<E>, Set);
  // The sites of the reports of the order-6 Inv and Adj (fault codes 0x660
  // and 0x6E0). Like every site they are part of the boundary, fixed when the
  // codes were first published (docs/binary-boundary.md lists every code).
  static constexpr frame::Check kNoInverse{102, "Inv", "order 6 has no inverse in this interface: every call is a fault"};
  static constexpr frame::Check kNoAdjugate{110, "Adj", "order 6 has no adjugate in this interface: every call is a fault"};

  using Elements = std::array<E, N * N>;
  using Row = std::array<E, N>;

  // ---- Construction and access -------------------------------------------

  static void Null(E* r) noexcept { copy_out(M::own().constants.null, r); }
  static void Identity(E* r) noexcept { copy_out(M::own().constants.identity, r); }

  static double Get(const E* m, uint8_t i, uint8_t j) noexcept {
    if (!frame::index_in_range<M, N, true>(i, kGetEntry, "Get") || !frame::index_in_range<M, N, true>(j, kGetEntry, "Get")) {
      return kFaultNaN;
    }
    return widen(m[N * i + j]);
  }

  static void Set(E* a, uint8_t i, uint8_t j, double x) noexcept {
    if (!frame::index_in_range<M, N, true>(i, kSetEntry, "Set") || !frame::index_in_range<M, N, true>(j, kSetEntry, "Set")) {
      return;
    }
    a[N * i + j] = store<E>(x);
  }

  // ---- Products ----------------------------------------------------------

  // r_j = a_0 * m_0j + a_1 * m_1j + ... + a_{N-1} * m_{N-1,j}
  static void MapRow(const E* a, const E* m, E* r) noexcept {
    Row t;
    for (int j = 0; j < N; ++j) {
      t[j] = store<E>(mapped(
          [&](int k) { return widen(a[k]); }, [&](int k) { return at(m, k, j); }));
    }
    copy_out(t, r);
  }
  // The sum of MapRow's products a_k * m_k from k = 0 upward, for one
  // element, or for elements side by side in vector lanes (the batches: a_k
  // and m_k the lanes' widened elements).
  template <class A, class Mk>
  static auto mapped(A a, Mk m) noexcept {
    return sum([&](int k) { return a(k) * m(k); });
  }

  // r_i = m_i0 * a_0 + m_i1 * a_1 + ... + m_{i,N-1} * a_{N-1}; a is read
  // into a double vector first.
  static void MapCol(const E* m, const E* a, E* r) noexcept {
    std::array<double, N> v;
    for (int k = 0; k < N; ++k) v[k] = widen(a[k]);
    Row t;
    for (int i = 0; i < N; ++i) {
      t[i] = store<E>(sum([&](int k) { return v[k] * at(m, i, k); }));
    }
    copy_out(t, r);
  }

  // r_ij = m_i0 * n_0j + m_i1 * n_1j + ... + m_{i,N-1} * n_{N-1,j}
  static void Mul(const E* m, const E* n, E* r) noexcept {
    Elements t;
    if constexpr (kMulByMapRow) {
      for (int i = 0; i < N; ++i) MapRow(m + N * i, n, t.data() + N * i);
    } else {
      for (int i = 0; i < N; ++i) {
        for (int j = 0; j < N; ++j) {
          t[N * i + j] = store<E>(sum([&](int k) { return at(m, i, k) * at(n, k, j); }));
        }
      }
    }
    copy_out(t, r);
  }

  // ---- Determinant, inverse, adjugate --------------------------------------

  // Always double, never rounded to the element type.
  static double Det(const E* m) noexcept {
    if constexpr (N == 2) {
      return minor(m, 0, 1, 0, 1);
    } else if constexpr (N == 3) {
      return RowExtras::Det(m, m + 3, m + 6);
    } else if constexpr (N == 4) {
      return RowExtras::Det(m, m + 4, m + 8, m + 12);
    } else {
      return triangular_det(m);
    }
  }

  static void Inv(const E* m, E* r) noexcept {
    if constexpr (kGeneric) {
      (void)m;
      (void)r;
      frame::report_fault<M>(kNoInverse);
    } else {
      // The signed minors in double, each divided by d and rounded once:
      // no rounding of the adjugate before the division.
      const Cofactors c = cofactors<true>(m);
      Elements t;
      for (int k = 0; k < N * N; ++k) t[k] = store<E>(c.adj[k] / c.d);
      copy_out(t, r);
    }
  }

  static void Adj(const E* m, E* r) noexcept {
    if constexpr (kGeneric) {
      (void)m;
      (void)r;
      frame::report_fault<M>(kNoAdjugate);
    } else if constexpr (N == 2) {
      // Sign changes only, on the elements in their own precision: the
      // result holds exactly the input values.
      const Elements t{m[3], -m[1], -m[2], m[0]};
      copy_out(t, r);
    } else {
      const Cofactors c = cofactors<false>(m);
      Elements t;
      for (int k = 0; k < N * N; ++k) t[k] = store<E>(c.adj[k]);
      copy_out(t, r);
    }
  }

  // ---- Precision conversion ----------------------------------------------

  // Within one precision a conversion is a copy, bit for bit; across, an
  // exact widening or one rounding to single. Order 6 has none.
  static void ToReal(const E* m, float* r) noexcept { convert_all<N * N>(m, r); }
  static void ToLongReal(const E* m, double* r) noexcept { convert_all<N * N>(m, r); }
  static void FromReal(const float* c, E* r) noexcept { convert_all<N * N>(c, r); }
  static void FromLongReal(const double* c, E* r) noexcept { convert_all<N * N>(c, r); }

  // ---- Text: the N-dimensional printer's, on a view of m itself -----------

  // Lets the writer's Wr::Failure and Thread::Alerted pass.
  static void Print(plumb_Wr* wr, const E* m, const char* olp, const char* osep, const char* orp,
                    const char* ilp, const char* isep, const char* irp, Fmt<E> fmt, uint8_t align) {
    mxn().Print(wr, m, N, N, olp, osep, orp, ilp, isep, irp, fmt, align);
  }

  static char* ToText(const E* m) noexcept { return mxn().ToText(m, N, N); }

 private:
  static double at(const E* m, int i, int j) noexcept { return widen(m[N * i + j]); }

  // t(0) + t(1) + ... + t(N-1), from the term of index 0 upward, each
  // addition rounded on its own. Orders 2 to 4 start with the first term;
  // order 6 adds it to +0.0, which differs only when every term is -0
  // (the sum is then +0 instead of -0).
  static constexpr SumFrom kSumFrom = kGeneric ? SumFrom::kPositiveZero : SumFrom::kFirstTerm;
  template <class Term>
  static auto sum(Term t) noexcept {
    return plumb::sum<kSumFrom, N>(t);
  }

  // The two-by-two minor of rows p < q and columns x < y:
  // m_pq_xy = m_px * m_qy - m_py * m_qx.
  static double minor(const E* m, int p, int q, int x, int y) noexcept {
    return at(m, p, x) * at(m, q, y) - at(m, p, y) * at(m, q, x);
  }

  // The three-by-three minor of rows 0, 1, r and columns x < y < z,
  // expanded along row r: (m01_xy * m_rz - m01_xz * m_ry) + m01_yz * m_rx.
  static double along_last(double m01_xy, double m01_xz, double m01_yz, const E* m, int r, int x, int y,
                           int z) noexcept {
    return (m01_xy * at(m, r, z) - m01_xz * at(m, r, y)) + m01_yz * at(m, r, x);
  }

  // The three-by-three minor of rows r, 2, 3 and columns x < y < z,
  // expanded along row r: (m_rx * m23_yz - m_ry * m23_xz) + m_rz * m23_xy.
  static double along_first(const E* m, int r, int x, int y, int z, double m23_yz, double m23_xz,
                            double m23_xy) noexcept {
    return (at(m, r, x) * m23_yz - at(m, r, y) * m23_xz) + at(m, r, z) * m23_xy;
  }

  // The adjugate in double, element (i, j) the minor that leaves out row j
  // and column i, negated (before any rounding or division) where i + j is
  // odd; and, for Inv, the divisor d. Each minor is computed once.
  struct Cofactors {
    std::array<double, N * N> adj;
    double d;
  };

  template <bool kWithDivisor>
  static Cofactors cofactors(const E* m) noexcept {
    Cofactors c{};
    if constexpr (N == 2) {
      c.adj = {at(m, 1, 1), -at(m, 0, 1), -at(m, 1, 0), at(m, 0, 0)};
      if constexpr (kWithDivisor) c.d = minor(m, 0, 1, 0, 1);  // the formula of Det
    } else if constexpr (N == 3) {
      const double m01_01 = minor(m, 0, 1, 0, 1);
      const double m01_02 = minor(m, 0, 1, 0, 2);
      const double m01_12 = minor(m, 0, 1, 1, 2);
      const double m02_01 = minor(m, 0, 2, 0, 1);
      const double m02_02 = minor(m, 0, 2, 0, 2);
      const double m02_12 = minor(m, 0, 2, 1, 2);
      const double m12_01 = minor(m, 1, 2, 0, 1);
      const double m12_02 = minor(m, 1, 2, 0, 2);
      const double m12_12 = minor(m, 1, 2, 1, 2);
      c.adj = {m12_12,  -m02_12, m01_12,   //
               -m12_02, m02_02,  -m01_02,  //
               m12_01,  -m02_01, m01_01};
      // The expansion of Det along row 2, same terms in the same order, so
      // that d equals Det(m) bit for bit.
      if constexpr (kWithDivisor) c.d = (m01_01 * at(m, 2, 2) - m01_02 * at(m, 2, 1)) + m01_12 * at(m, 2, 0);
    } else {
      static_assert(N == 4);
      const double m01_01 = minor(m, 0, 1, 0, 1);
      const double m01_02 = minor(m, 0, 1, 0, 2);
      const double m01_12 = minor(m, 0, 1, 1, 2);
      const double m01_03 = minor(m, 0, 1, 0, 3);
      const double m01_13 = minor(m, 0, 1, 1, 3);
      const double m01_23 = minor(m, 0, 1, 2, 3);
      const double m23_01 = minor(m, 2, 3, 0, 1);
      const double m23_02 = minor(m, 2, 3, 0, 2);
      const double m23_12 = minor(m, 2, 3, 1, 2);
      const double m23_03 = minor(m, 2, 3, 0, 3);
      const double m23_13 = minor(m, 2, 3, 1, 3);
      const double m23_23 = minor(m, 2, 3, 2, 3);

      const double m012_012 = along_last(m01_01, m01_02, m01_12, m, 2, 0, 1, 2);
      const double m012_013 = along_last(m01_01, m01_03, m01_13, m, 2, 0, 1, 3);
      const double m012_023 = along_last(m01_02, m01_03, m01_23, m, 2, 0, 2, 3);
      const double m012_123 = along_last(m01_12, m01_13, m01_23, m, 2, 1, 2, 3);
      const double m013_012 = along_last(m01_01, m01_02, m01_12, m, 3, 0, 1, 2);
      const double m013_013 = along_last(m01_01, m01_03, m01_13, m, 3, 0, 1, 3);
      const double m013_023 = along_last(m01_02, m01_03, m01_23, m, 3, 0, 2, 3);
      const double m013_123 = along_last(m01_12, m01_13, m01_23, m, 3, 1, 2, 3);
      const double m023_012 = along_first(m, 0, 0, 1, 2, m23_12, m23_02, m23_01);
      const double m023_013 = along_first(m, 0, 0, 1, 3, m23_13, m23_03, m23_01);
      const double m023_023 = along_first(m, 0, 0, 2, 3, m23_23, m23_03, m23_02);
      const double m023_123 = along_first(m, 0, 1, 2, 3, m23_23, m23_13, m23_12);
      const double m123_012 = along_first(m, 1, 0, 1, 2, m23_12, m23_02, m23_01);
      const double m123_013 = along_first(m, 1, 0, 1, 3, m23_13, m23_03, m23_01);
      const double m123_023 = along_first(m, 1, 0, 2, 3, m23_23, m23_03, m23_02);
      const double m123_123 = along_first(m, 1, 1, 2, 3, m23_23, m23_13, m23_12);

      c.adj = {m123_123,  -m023_123, m013_123,  -m012_123,  //
               -m123_023, m023_023,  -m013_023, m012_023,   //
               m123_013,  -m023_013, m013_013,  -m012_013,  //
               -m123_012, m023_012,  -m013_012, m012_012};
      // Expansion along row 3 by the minors of rows 0 1 2. Det expands by
      // complementary minors instead, so the two agree up to rounding only.
      if constexpr (kWithDivisor) {
        c.d = ((m012_012 * at(m, 3, 3) - m012_013 * at(m, 3, 2)) + m012_023 * at(m, 3, 1)) -
              m012_123 * at(m, 3, 0);
      }
    }
    return c;
  }

  // Order 6: the service triangularises a copy of m; the determinant is the
  // product of its diagonal in row order. A product that compares equal to
  // zero ends the loop, so a NaN later on the diagonal is never read.
  static double triangular_det(const E* m) noexcept {
    Elements t;
    std::memcpy(t.data(), m, sizeof t);
    mxn().Triangularize(t.data(), N, N, nullptr);
    double r = 1.0;
    for (int i = 0; i < N; ++i) {
      r = r * widen(t[N * i + i]);
      if (r == 0.0) return r;
    }
    return r;
  }

  static constexpr const MxNTable<E>& mxn() noexcept {
    return by_precision<E>(MI_RMxN, MI_LRMxN);
  }
};

}  // namespace plumb::matrices
