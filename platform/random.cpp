// The seeded generator and the unit and normal draws of the random interfaces.
// Everything here is integer arithmetic or exactly rounded IEEE operations, so
// a seed gives the same numbers on every compiler and machine.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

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

namespace {

// The element next below x (x > -infinity, not a NaN), from its bits: one
// step down in magnitude for a positive x, up for a negative one, and the
// smallest negative subnormal for a zero of either sign.
template <Element E>
E next_below(E x) noexcept {
  using Bits = std::conditional_t<std::is_same_v<E, float>, uint32_t, uint64_t>;
  Bits b;
  std::memcpy(&b, &x, sizeof b);
  constexpr Bits kSign = Bits{1} << (8 * sizeof(Bits) - 1);
  if ((b & ~kSign) == 0) {
    b = kSign | 1;
  } else if ((b & kSign) == 0) {
    --b;
  } else {
    ++b;
  }
  std::memcpy(&x, &b, sizeof x);
  return x;
}

// A value of [min, max) from a unit draw u of [0, 1): min + (max - min) u in
// double, rounded once to the element. Two guards keep it in the interval:
// - a span beyond the double range (as from -DBL_MAX to DBL_MAX) is taken
//   in halves, which scale back exactly: 2 (min/2 + (max/2 - min/2) u);
// - where the rounding carries the value up to max (from 1 to 2 with u just
//   below 1, say), it becomes the element next below max.
// min + x with x >= 0 never rounds below min, so the lower end needs no
// guard. Bounds with min >= max or a NaN go through the formula unchanged.
template <Element E>
E uniform_between(E min, E max, double u) noexcept {
  const double lo = widen(min);
  const double hi = widen(max);
  const double span = hi - lo;
  double r = 0.0;
  if (span <= 1.7976931348623157e308) {
    r = lo + span * u;
  } else {
    const double half_span = hi * 0.5 - lo * 0.5;
    r = (lo * 0.5 + half_span * u) * 2.0;
  }
  const E stored = store<E>(r);
  if (lo < hi && widen(stored) >= hi) return next_below(max);
  return stored;
}

}  // namespace

float Xoshiro256::UniformReal(float min, float max) {
  return uniform_between(min, max, widen(unit_float(Next64())));
}

double Xoshiro256::UniformLongReal(double min, double max) {
  return uniform_between(min, max, unit_double(Next64()));
}

namespace {

// The source of a C client's callback, made in its plumb_CRandom: its
// uniform draws are the seeded source's, from the client's bits.
class CRandom final : public RandomSource {
 public:
  explicit CRandom(plumb_CRandom* owner) noexcept : owner_(owner) {}
  float UniformReal(float min, float max) override {
    return uniform_between(min, max, widen(unit_float(Next64())));
  }
  double UniformLongReal(double min, double max) override {
    return uniform_between(min, max, unit_double(Next64()));
  }
  uint64_t Next64() override { return owner_->next64(owner_->context); }

 private:
  plumb_CRandom* owner_;
};

static_assert(sizeof(CRandom) <= sizeof(plumb_CRandom::object) && alignof(CRandom) <= alignof(void*));

}  // namespace

namespace platform {

namespace {
constexpr const char* kDrawingForURandom = "the random source (drawing for URandom)";
constexpr const char* kDrawingForNRandom = "the random source (drawing for NRandom)";
}  // namespace

float RandomBody::UnitReal(plumb_RandomSource* rnd) noexcept {
  return calling_out(&MI_RandomReal, "UnitReal", kDrawingForURandom, [&] { return unit_float(rnd->Next64()); });
}
double RandomBody::UnitLongReal(plumb_RandomSource* rnd) noexcept {
  return calling_out(&MI_RandomReal, "UnitLongReal", kDrawingForURandom,
                     [&] { return unit_double(rnd->Next64()); });
}

namespace {

// The number of pairs of draws the polar method takes at most for one value.
// A source whose draws never fall inside the unit disc (constant bits, say)
// would keep it going for ever; a fair source misses 64 times in a row with a
// probability below 1e-42.
constexpr int kPolarPairs = 64;

// The polar method (Marsaglia): a point drawn uniformly in the unit disc gives
// u sqrt(-2 ln s / s), normally distributed. Only exactly rounded operations
// and the library's own logarithm, so the sequence is reproducible. After
// kPolarPairs misses the draw gives up: a fault report from MI_GaussRandom
// (its entry as the site), and a quiet NaN if the report returns.
double polar_normal(plumb_RandomSource* rnd, int entry) {
  for (int pair = 0; pair < kPolarPairs; ++pair) {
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
  plumb_report_fault(&MI_GaussRandom, 16 * entry + PLUMB_FAULT_RANDOM_SOURCE);
  return kFaultNaN;
}

}  // namespace

float RandomBody::NormalReal(plumb_RandomSource* rnd) noexcept {
  constexpr int kEntry = entry_number(offsetof(plumb_GaussRandomTable, NormalReal));
  return calling_out(&MI_GaussRandom, "NormalReal", kDrawingForNRandom,
                     [&] { return store<float>(polar_normal(rnd, kEntry)); });
}
double RandomBody::NormalLongReal(plumb_RandomSource* rnd) noexcept {
  constexpr int kEntry = entry_number(offsetof(plumb_GaussRandomTable, NormalLongReal));
  return calling_out(&MI_GaussRandom, "NormalLongReal", kDrawingForNRandom,
                     [&] { return polar_normal(rnd, kEntry); });
}

}  // namespace platform
}  // namespace plumb

extern "C" plumb_RandomSource* plumb_c_random(plumb_CRandom* source) {
  if (source == nullptr) return nullptr;
  return new (source->object) plumb::CRandom(source);
}
