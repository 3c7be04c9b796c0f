// Balls spinning and bouncing in a box (bounce/simulation.h), every step
// computed by the library's operations: the final state's hash is the same
// on every machine, compiler and flag setting.
//
//     bounce [steps]     (default 10000)
//
// bounce_plain, built beside it, runs the same simulation with plain double
// arithmetic and the C library's sin and cos; its hash depends on them.
#include <plumb/plumb.h>

#include <cstdio>
#include <cstdlib>

#include "bounce/simulation.h"

namespace {

using plumb::LR3;
using plumb::LR3Extras;
using plumb::LR3x3;
using plumb::LR3x3Extras;
// The simulation's arithmetic, through the tables.
struct LibraryOps {
  using V3 = LR3::T;
  using M3 = LR3x3::T;
  static V3 mix(double s, const V3& a, double t, const V3& b) { return LR3::Mix(s, a, t, b); }
  static V3 sub(const V3& a, const V3& b) { return LR3::Sub(a, b); }
  static double dot(const V3& a, const V3& b) { return LR3::Dot(a, b); }
  static double norm(const V3& a) { return LR3::Norm(a); }
  static double norm_sqr(const V3& a) { return LR3::NormSqr(a); }
  static V3 dir(const V3& a) { return LR3::Dir(a); }
  static V3 cross(const V3& a, const V3& b) { return LR3Extras::Cross(a, b); }
  static M3 rotation(double angle, const V3& axis) { return LR3x3Extras::Rotation(angle, axis); }
  static M3 mul(const M3& a, const M3& b) { return LR3x3::Mul(a, b); }
};

}  // namespace

int main(int argc, char** argv) {
  const long steps = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 10000;
  bounce::Box<LibraryOps> box;
  for (long s = 0; s < steps; ++s) box.step();
  std::printf("bounce: %d balls, %ld steps, state hash %016llx\n", bounce::kBalls, steps,
              static_cast<unsigned long long>(box.hash()));
  return 0;
}
