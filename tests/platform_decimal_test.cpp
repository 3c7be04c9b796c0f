// The platform's own decimal text (platform/decimal.h), which stands in for
// std::to_chars where a C++ library lacks it, against std::to_chars itself:
// the same characters for every form, on numbers chosen where the forms are
// hard (ties, ends of binades, subnormals, the widest and longest texts) and
// on random bit patterns.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "decimal.h"

namespace {

namespace decimal = plumb::platform::decimal;

constexpr std::size_t kChars = 700;

template <class E>
std::string own(E x, decimal::Style style, int precision) {
  char c[kChars];
  char* end = decimal::to_chars(c, c + kChars, x, style, precision);
  return std::string(c, static_cast<std::size_t>(end - c));
}

template <class E>
std::string standard(E x, decimal::Style style, int precision) {
  char c[kChars];
  std::to_chars_result r{};
  switch (style) {
    case decimal::Style::kShortest:
      r = std::to_chars(c, c + kChars, x);
      break;
    case decimal::Style::kFixed:
      r = std::to_chars(c, c + kChars, x, std::chars_format::fixed, precision);
      break;
    case decimal::Style::kScientific:
      r = std::to_chars(c, c + kChars, x, std::chars_format::scientific, precision);
      break;
  }
  return std::string(c, static_cast<std::size_t>(r.ptr - c));
}

template <class E>
void expect_same(E x, decimal::Style style, int precision) {
  ASSERT_EQ(own(x, style, precision), standard(x, style, precision))
      << std::hexfloat << x << " style " << static_cast<int>(style) << " precision " << precision;
}

template <class E>
std::vector<E> hard_values() {
  using L = std::numeric_limits<E>;
  std::vector<E> v = {E(0), -E(0), E(1), E(-1), E(0.1), E(0.5), E(2.5), E(1e-5), E(1e-4), E(123456),
                      E(1e15), E(1e16), E(1e17), E(1e21), E(1e22), E(1e23), L::min(), L::denorm_min(),
                      L::max(), -L::max(), L::epsilon(), L::infinity(), -L::infinity(),
                      E(9.5), E(0.125), E(1125899906842624.25), E(4503599627370496.5), E(0.3),
                      E(2) / E(3), E(1e-7), E(5e-324 > 0 ? 1e-300 : 1e-30)};
  // Powers of two (where the gap below is half the gap above) and their
  // neighbours, and powers of ten and theirs.
  for (int k = L::min_exponent - L::digits; k < L::max_exponent; k += 7) {
    const E p = std::ldexp(E(1), k);
    v.insert(v.end(), {p, std::nextafter(p, E(0)), std::nextafter(p, L::infinity())});
  }
  for (int k = L::min_exponent10; k <= L::max_exponent10; ++k) {
    const E p = static_cast<E>(std::pow(10.0L, k));
    v.insert(v.end(), {p, std::nextafter(p, E(0)), std::nextafter(p, L::infinity())});
  }
  return v;
}

template <class E>
class DecimalText : public testing::Test {};
using Elements = testing::Types<float, double>;
TYPED_TEST_SUITE(DecimalText, Elements);

TYPED_TEST(DecimalText, HardValuesInEveryForm) {
  using E = TypeParam;
  for (E x : hard_values<E>()) {
    expect_same(x, decimal::Style::kShortest, 0);
    for (int precision : {0, 1, 2, 3, 6, 9, 17, 25, 60, 255}) {
      expect_same(x, decimal::Style::kFixed, precision);
      expect_same(x, decimal::Style::kScientific, precision);
    }
  }
}

TYPED_TEST(DecimalText, RandomBitPatterns) {
  using E = TypeParam;
  using Bits = std::conditional_t<std::is_same_v<E, float>, uint32_t, uint64_t>;
  std::mt19937_64 rng(20261221);
  std::uniform_int_distribution<int> precision(0, 30);
  for (int i = 0; i < 300000; ++i) {
    const Bits b = static_cast<Bits>(rng());
    E x;
    std::memcpy(&x, &b, sizeof x);
    if (x != x) continue;
    expect_same(x, decimal::Style::kShortest, 0);
    if (i % 10 == 0) {
      expect_same(x, decimal::Style::kFixed, precision(rng));
      expect_same(x, decimal::Style::kScientific, precision(rng));
    }
  }
}

// Short decimals, whose shortest form is their own text and whose neighbours
// tie at the digit after it.
TYPED_TEST(DecimalText, ShortDecimalsAndTheirNeighbours) {
  using E = TypeParam;
  std::mt19937_64 rng(7);
  for (int i = 0; i < 100000; ++i) {
    const long long mantissa = static_cast<long long>(rng() % 100000000);
    const int exponent = static_cast<int>(rng() % 60) - 30;
    const E x = static_cast<E>(static_cast<long double>(mantissa) * std::pow(10.0L, exponent));
    for (E y : {x, std::nextafter(x, E(0)), std::nextafter(x, std::numeric_limits<E>::infinity())}) {
      expect_same(y, decimal::Style::kShortest, 0);
      expect_same(y, decimal::Style::kFixed, 3);
      expect_same(y, decimal::Style::kScientific, 4);
    }
  }
}

TEST(DecimalText, ATextLongerThanTheBufferEndsPastIt) {
  char c[8];
  char* end = decimal::to_chars(c, c + sizeof c, 1e300, decimal::Style::kFixed, 0);
  EXPECT_EQ(end - c, 301);
}

}  // namespace
