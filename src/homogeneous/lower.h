// The lower layers that the homogeneous geometry of one precision calls: the
// vector, vector-extras and matrix bodies of three and four components. The
// geometry calls them directly, the same procedures as the operations of the
// tables R3, R3Extras, R3x3, R4, R4Extras, R4x4 and their double twins, in
// the floating-point environment its own entry set up.
#pragma once

#include <array>
#include <cstddef>
#include <type_traits>

#include "arith/numeric.h"
#include "frame/modules.h"
#include "matrices/matrix.h"
#include "vectors/extras.h"
#include "vectors/vector.h"

namespace plumb::homogeneous {

template <Element E>
struct Lower {
  using V3 = vectors::VectorBody<frame::Shape<E, 3>>;
  using V4 = vectors::VectorBody<frame::Shape<E, 4>>;
  using X3 = vectors::ExtrasBody<frame::Shape<E, 3>>;
  using X4 = vectors::ExtrasBody<frame::Shape<E, 4>>;
  using M3 = matrices::MatrixBody<frame::Shape<E, 3>>;
  using M4 = matrices::MatrixBody<frame::Shape<E, 4>>;
};

// The sign of a double as the Sign of Side and Orient: exact comparisons with
// zero, no tolerance. A NaN is neither greater nor less than zero and gives 0.
inline int sign_of(double s) noexcept {
  if (s > 0) return 1;
  if (s < 0) return -1;
  return 0;
}

}  // namespace plumb::homogeneous
