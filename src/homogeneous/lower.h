// The lower layers that the homogeneous geometry of one precision calls: the
// vector, vector-extras and matrix tables of three and four components. The
// geometry reaches them through these tables only, as every client does.
#pragma once

#include <array>
#include <cstddef>

#include "frame/numeric.h"
#include "plumb/abi.h"
#include "plumb/tables.h"

namespace plumb::homogeneous {

template <Element E>
struct Lower;

template <>
struct Lower<float> {
  static constexpr const VectorTable<float>& kV3 = MI_R3;
  static constexpr const VectorTable<float>& kV4 = MI_R4;
  static constexpr const Vector3ExtrasTable<float>& kX3 = MI_R3Extras;
  static constexpr const Vector4ExtrasTable<float>& kX4 = MI_R4Extras;
  static constexpr const MatrixTable<float>& kM3 = MI_R3x3;
  static constexpr const MatrixTable<float>& kM4 = MI_R4x4;
};

template <>
struct Lower<double> {
  static constexpr const VectorTable<double>& kV3 = MI_LR3;
  static constexpr const VectorTable<double>& kV4 = MI_LR4;
  static constexpr const Vector3ExtrasTable<double>& kX3 = MI_LR3Extras;
  static constexpr const Vector4ExtrasTable<double>& kX4 = MI_LR4Extras;
  static constexpr const MatrixTable<double>& kM3 = MI_LR3x3;
  static constexpr const MatrixTable<double>& kM4 = MI_LR4x4;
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
