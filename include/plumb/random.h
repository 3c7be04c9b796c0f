// Random sources: the caller's source that URandom and NRandom draw from, the
// platform's seeded source, and the random interfaces RandomReal and
// GaussRandom through which the library draws (docs/services.md).
#pragma once

#include <cstdint>

#include "plumb/abi.h"

extern "C" {
// Unit draws (RandomReal) and normal draws (GaussRandom) from a source, in
// tables laid out like the library's. A GaussRandom draw whose source gives
// no usable pair of values gives up with a fault report (plumb/runtime.h).
extern PLUMB_PLATFORM_API const plumb_RandomRealTable MI_RandomReal;
extern PLUMB_PLATFORM_API const plumb_GaussRandomTable MI_GaussRandom;
}

namespace plumb {

// A source of random numbers. The library calls UniformReal and
// UniformLongReal (which stand first in the operation table, in this order);
// the random interfaces RandomReal and GaussRandom draw through Next64. An
// exception raised by any of them is a runtime error of the platform
// (plumb_report_raised in plumb/runtime.h): no operation passes it on.
class RandomSource {
 public:
  // A value drawn uniformly from [min, max).
  virtual float UniformReal(float min, float max) = 0;
  virtual double UniformLongReal(double min, double max) = 0;
  // 64 fresh random bits.
  virtual uint64_t Next64() = 0;

 protected:
  ~RandomSource() = default;
};

// xoshiro256** (Blackman and Vigna), seeded through splitmix64. Its sequence
// depends on the seed alone: the same on every compiler and machine.
class PLUMB_PLATFORM_API Xoshiro256 final : public RandomSource {
 public:
  explicit Xoshiro256(uint64_t seed);
  float UniformReal(float min, float max) override;
  double UniformLongReal(double min, double max) override;
  uint64_t Next64() override;

 private:
  uint64_t s_[4];
};

}  // namespace plumb
