// Results whose bits change if a product is fused with the sum or difference
// that follows it: cancellations and sums where the rounding of each product
// shows in the last bit. The literals are the bits of the default build; every
// build must give them, whatever instructions the compiler may use.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>

#include "plumb/vectors.h"
#include "support.h"

inline void check_fp_golden() {
  using namespace plumb;
  using plumb::test::bits;
  auto d = [](uint64_t b) { return std::bit_cast<double>(b); };

  // Scalar results: the operation, then the bits it must give.
  struct Scalar {
    const char* what;
    double result;
    uint64_t expected;
  };
  const Scalar scalars[] = {
      // (0.1 + 0.1·0.2) - 0.1·0.3 is near zero: the rounding of each product is the whole result.
      {"LR3.Cos near a right angle", LR3::Cos({0.1, 0.1, 0.1}, {0.1, 0.2, -0.3}), 0x3C9EDC54DE5E15E2},
      {"LR3.Cos", LR3::Cos({0.1, 0.1, 0.1}, {0.1, 0.2, 1.3}), 0x3FE668DD97420925},
      {"LR2.Cos", LR2::Cos({0.3, 0.7}, {-0.9, 0.2}), 0xBFC7B2F118BDCF09},
      {"LR2.Sin", LR2::Sin({0.1, 0.2}, {0.3, -0.1}), 0x3FEFADAA8F7EED52},
      // 3·0.1 rounds up to 0.30000000000000004; its difference from 0.3 is 2^-54.
      {"LR3.Dot", LR3::Dot({3, 1, 0}, {0.1, -0.3, 0}), 0x3C90000000000000},
      {"LR4.Dot", LR4::Dot({3, 1, 0, 0}, {0.1, -0.3, 0, 0}), 0x3C90000000000000},
      {"LR2.NormSqr", LR2::NormSqr({0.1, 0.3}), 0x3FB999999999999A},
      {"LR2Extras.Det", LR2Extras::Det({0.1, 0.2}, {0.3, -0.1}), 0xBFB1EB851EB851EC},
      {"LR3Extras.Det", LR3Extras::Det({0.1, 0.2, 0.3}, {0.3, -0.1, 0.7}, {1.1, 1.3, -0.7}),
       0x3FD0C49BA5E353F8},
      {"LR4Extras.Det",
       LR4Extras::Det({0.3, 0.7, 1.1, 0.2}, {-0.9, 0.2, 1.3, 0.4}, {0.1, 0.2, 0.3, 0.4}, {0.5, 0.6, 0.7, 0.8}),
       0xBC7A000000000000},
  };
  for (const Scalar& c : scalars) {
    EXPECT_EQ(bits(c.result), c.expected) << c.what << " gives " << c.result;
  }

  // Mix: both products, then their sum.
  EXPECT_SAME_BITS(LR2::Mix(0.1, {3, 0}, -1.0, {0.3, 0}), (LR2::T{d(0x3C90000000000000), 0}));
  EXPECT_SAME_BITS(LR5::Mix(0.1, {0, 0, 0, 0, 3}, -1.0, {0, 0, 0, 0, 0.3}),
                   (LR5::T{0, 0, 0, 0, d(0x3C90000000000000)}));
  // 3·0.1 - 3·0.1 is exactly +0 when both products are rounded the same way.
  EXPECT_SAME_BITS(R2::Mix(0.1, {3, 0}, -0.1, {3, 0}), (R2::T{0.0f, 0.0f}));
  EXPECT_SAME_BITS(R3::Mix(0.7, {3, 0, 0}, -0.3, {7, 0, 0}),
                   (R3::T{std::bit_cast<float>(uint32_t{0xA6000000}), 0.0f, 0.0f}));

  const LR3::T a = {0.3, 0.7, 1.1};
  const LR3::T u = {-0.9, 0.2, 1.3};
  EXPECT_SAME_BITS(LR3Extras::Cross(a, u),
                   (LR3::T{d(0x3FE6147AE147AE14), d(0xBFF6147AE147AE15), d(0x3FE6147AE147AE14)}));
  EXPECT_SAME_BITS(LR3::Orthize(a, u),
                   (LR3::T{d(0x3FE857148F857149), d(0x3FE31FD94C31FD94), d(0x3FDBD13C11BD13C2)}));
  EXPECT_SAME_BITS(LR3::Project(a, u),
                   (LR3::T{d(0xBFDD7AF5EBD7AF5F), d(0x3FBA3468D1A3468D), d(0x3FE54A952A54A953)}));
  EXPECT_SAME_BITS(LR6::Orthize({0.3, 0.7, 1.1, 0.2, 0.9, 0.5}, {-0.9, 0.2, 1.3, 0.4, 0.1, 0.6}),
                   (LR6::T{d(0x3FEA345E0FAD478E), d(0x3FE2B5C8F6D3CDF7), d(0x3FD66E67BBF4A8C4),
                           d(0xBF9F5A8F17D94EF0), d(0x3FEAF47E15038096), d(0x3FC3B89EC520DACC)}));
}
