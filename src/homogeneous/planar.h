// Projective geometry of the plane: homogeneous points (weight first), lines
// and maps, one body for both precisions.
//
// A point is (w, x, y), the Cartesian point (x/w, y/w) or, for w = 0, the
// direction (x, y). A line f holds the points p with f . p = 0; its positive
// side is where f . p > 0. A map is dir (points are row vectors times dir)
// followed by inv (lines are column vectors under inv). Results are never
// normalised: each is exactly the cross or matrix product it is built from.
#pragma once

#include "homogeneous/body.h"

namespace plumb::homogeneous {

// The body of HR2 and HLR2 over the traits M of the module. Orientation,
// joins and meets are determinants and cross products of three components.
template <class M>
struct PlanarBody : HomogeneousBody<M, 2> {
  using Common = HomogeneousBody<M, 2>;
  using typename Common::E;
  using X3 = typename Common::Low::X3;

  static int Orient(const E* p, const E* q, const E* r) noexcept { return sign_of(X3::Det(p, q, r)); }

  static void Join(const E* p, const E* q, E* r) noexcept { X3::Cross(p, q, r); }

  static void Meet(const E* K, const E* L, E* r) noexcept { X3::Cross(K, L, r); }

  static void MapLine(const E* L, const E* m, E* r) noexcept { Common::MapHyperplane(L, m, r); }
};

}  // namespace plumb::homogeneous
