// The seeded generator and the unit and normal draws of the random interfaces.
// Everything here is integer arithmetic or exactly rounded IEEE operations, so
// a seed gives the same numbers on every compiler and machine.
#include <cstdint>

#include "natural_log.h"
#include "services.h"

namespace plumb {

namespace {

uint64_t splitmix64(uint64_t& state) {
  state += 0x9E3779B97F4A7C15u;
  uint64_t z = state;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
}

constexpr uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

// The top 24 or 53 bits as a fraction: every value is a multiple of 2^-24
// (2^-53) in [0, 1), all equally likely, and the conversion is exact.
float unit_float(uint64_t bits) { return static_cast<float>(bits >> 40) * 0x1p-24f; }
double unit_double(uint64_t bits) { return static_cast<double>(bits >> 11) * 0x1p-53; }

}  // namespace

Xoshiro256::Xoshiro256(uint64_t seed) {
  uint64_t state = seed;
  for (uint64_t& word : s_) word = splitmix64(state);
}

uint64_t Xoshiro256::Next64() {
  const uint64_t result = rotl(s_[1] * 5, 7) * 9;
  const uint64_t t = s_[1] << 17;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = rotl(s_[3], 45);
  return result;
}

// min + (max - min) u, in double and rounded once: for single bounds the
// double steps are exact up to the final rounding.
float Xoshiro256::UniformReal(float min, float max) {
  const double u = widen(unit_float(Next64()));
  const double span = widen(max) - widen(min);
  return store<float>(widen(min) + span * u);
}

double Xoshiro256::UniformLongReal(double min, double max) {
  const double u = unit_double(Next64());
  const double span = max - min;
  const double scaled = span * u;
  return min + scaled;
}

namespace platform {

float RandomBody::UnitReal(plumb_RandomSource* rnd) noexcept { return unit_float(rnd->Next64()); }
double RandomBody::UnitLongReal(plumb_RandomSource* rnd) noexcept {
  return unit_double(rnd->Next64());
}

namespace {

// The polar method (Marsaglia): a point drawn uniformly in the unit disc gives
// u sqrt(-2 ln s / s), normally distributed. Only exactly rounded operations
// and the library's own logarithm, so the sequence is reproducible.
double polar_normal(plumb_RandomSource* rnd) noexcept {
  for (;;) {
    const double u = 2.0 * unit_double(rnd->Next64()) - 1.0;
    const double v = 2.0 * unit_double(rnd->Next64()) - 1.0;
    const double uu = u * u;
    const double vv = v * v;
    const double s = uu + vv;
    if (s > 0.0 && s < 1.0) {
      const double ln_s = natural_log(s);
      const double q = (-2.0 * ln_s) / s;
      return u * std::sqrt(q);
    }
  }
}

}  // namespace

float RandomBody::NormalReal(plumb_RandomSource* rnd) noexcept {
  return store<float>(polar_normal(rnd));
}
double RandomBody::NormalLongReal(plumb_RandomSource* rnd) noexcept { return polar_normal(rnd); }

}  // namespace platform
}  // namespace plumb
