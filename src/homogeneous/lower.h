// The lower layers that the homogeneous geometry of one precision calls: the
// vector, vector-extras and matrix tables of three and four components. The
// geometry reaches them through these tables only, as every client does.
#pragma once

#include <array>
#include <cstddef>
#include <type_traits>

#include "frame/numeric.h"
#include "plumb/abi.h"
#include "plumb/tables.h"

namespace plumb::homogeneous {

// The table of the element's precision: f for single elements, d for double.
template <Element E, class F, class D>
constexpr const auto& by_precision(const F& f, const D& d) noexcept {
  if constexpr (std::is_same_v<E, float>) {
    return f;
  } else {
    return d;
  }
}

template <Element E>
struct Lower {
  static constexpr const VectorTable<E>& kV3 = by_precision<E>(MI_R3, MI_LR3);
  static constexpr const VectorTable<E>& kV4 = by_precision<E>(MI_R4, MI_LR4);
  static constexpr const Vector3ExtrasTable<E>& kX3 = by_precision<E>(MI_R3Extras, MI_LR3Extras);
  static constexpr const Vector4ExtrasTable<E>& kX4 = by_precision<E>(MI_R4Extras, MI_LR4Extras);
  static constexpr const MatrixTable<E>& kM3 = by_precision<E>(MI_R3x3, MI_LR3x3);
  static constexpr const MatrixTable<E>& kM4 = by_precision<E>(MI_R4x4, MI_LR4x4);
};

// The sign of a double as the Sign of Side and Orient: exact comparisons with
// zero, no tolerance. A NaN is neither greater nor less than zero and gives 0.
inline int sign_of(double s) noexcept {
  if (s > 0) return 1;
  if (s < 0) return -1;
  return 0;
}

// Copies a finished local result out to the caller's storage, which may be
// one of the arguments.
template <class E, std::size_t N>
inline void copy_out(const std::array<E, N>& v, E* r) noexcept {
  for (std::size_t i = 0; i < N; ++i) r[i] = v[i];
}

}  // namespace plumb::homogeneous
