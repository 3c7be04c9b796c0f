// Triangularize: Gaussian elimination with partial pivoting, in place, so that
// the product of the diagonal of the rewritten view equals the determinant of
// the matrix it held (for a square view).
//
// For each column k in turn, the pivot is the element of largest magnitude in
// column k from row k down (the first of equals); a NaN there is taken at once,
// so that it spreads through the elimination and the determinant comes out
// NaN. A row exchange would flip the sign of the determinant, so the row moved
// down is negated as well (exact): no sign needs carrying beside the diagonal.
// Then every row below loses (m_ik / pivot) times the pivot row, which leaves
// +0 below the pivot. A column whose candidates are all zero is skipped: its
// diagonal element stays zero, and so does the determinant.
//
// Each update is computed in double and stored with one rounding, so single
// views lose nothing to single arithmetic. Infinities and NaNs just spread as
// IEEE arithmetic has it; the loops are bounded by the shape, and nothing
// outside the view is read or written. The last argument is reserved and
// ignored (callers pass null).
#include <cmath>

#include "services.h"

namespace plumb::platform {

template <Element E>
void MxNElimination<E>::Triangularize(E* m, size_t rows, size_t cols, void* /*zero*/) noexcept {
  if (m == nullptr) return;
  auto at = [&](size_t i, size_t j) -> E& { return m[i * cols + j]; };
  const size_t steps = rows < cols ? rows : cols;
  for (size_t k = 0; k < steps; ++k) {
    size_t pivot_row = k;
    double pivot_size = std::fabs(widen(at(k, k)));
    for (size_t i = k + 1; i < rows && pivot_size == pivot_size; ++i) {
      const double size = std::fabs(widen(at(i, k)));
      if (size > pivot_size || size != size) {
        pivot_row = i;
        pivot_size = size;
      }
    }
    if (pivot_size == 0.0) continue;
    if (pivot_row != k) {
      for (size_t j = k; j < cols; ++j) {
        const E moved_down = at(k, j);
        at(k, j) = at(pivot_row, j);
        at(pivot_row, j) = -moved_down;
      }
    }
    const double pivot = widen(at(k, k));
    for (size_t i = k + 1; i < rows; ++i) {
      const double l_ik = widen(at(i, k)) / pivot;
      at(i, k) = E{0};
      for (size_t j = k + 1; j < cols; ++j) {
        const double product = l_ik * widen(at(k, j));
        at(i, j) = store<E>(widen(at(i, j)) - product);
      }
    }
  }
}

template struct MxNElimination<float>;
template struct MxNElimination<double>;

}  // namespace plumb::platform
