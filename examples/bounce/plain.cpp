// The simulation of bounce.cpp on plain double arithmetic and the C
// library's sin, cos and sqrt, built with the compiler's own floating-point
// settings (not the library's): what the same program gives without the
// library. The formulas are the library's (docs/vectors.md,
// docs/matrices.md); where the compiler contracts them into fused
// multiply-adds, or the C library's sin and cos round otherwise, the
// collisions carry the difference into the whole state.
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "simulation.h"

namespace {

struct PlainOps {
  using V3 = std::array<double, 3>;
  using M3 = std::array<V3, 3>;
  static V3 mix(double s, const V3& a, double t, const V3& b) {
    return {s * a[0] + t * b[0], s * a[1] + t * b[1], s * a[2] + t * b[2]};
  }
  static V3 sub(const V3& a, const V3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
  static double dot(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
  static double norm_sqr(const V3& a) { return dot(a, a); }
  static double norm(const V3& a) { return std::sqrt(norm_sqr(a)); }
  static V3 dir(const V3& a) {
    const double n = norm(a);
    return {a[0] / n, a[1] / n, a[2] / n};
  }
  static V3 cross(const V3& a, const V3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  }
  static M3 rotation(double angle, const V3& u) {
    const double ct = std::cos(angle), st = std::sin(angle), rt = 1 - ct;
    const double ctd = (u[0] * u[0] + u[1] * u[1] + u[2] * u[2]) * ct;
    return {V3{rt * u[0] * u[0] + ctd, rt * u[0] * u[1] + st * u[2], rt * u[0] * u[2] - st * u[1]},
            V3{rt * u[0] * u[1] - st * u[2], rt * u[1] * u[1] + ctd, rt * u[1] * u[2] + st * u[0]},
            V3{rt * u[0] * u[2] + st * u[1], rt * u[1] * u[2] - st * u[0], rt * u[2] * u[2] + ctd}};
  }
  static M3 mul(const M3& a, const M3& b) {
    M3 r{};
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    }
    return r;
  }
};

}  // namespace

int main(int argc, char** argv) {
  const long steps = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 10000;
  bounce::Box<PlainOps> box;
  for (long s = 0; s < steps; ++s) box.step();
  std::printf("bounce_plain: %d balls, %ld steps, state hash %016llx\n", bounce::kBalls, steps,
              static_cast<unsigned long long>(box.hash()));
  return 0;
}
