// The arithmetic vocabulary of the library and of its host-runtime layer:
// the rounding points, sums with their start named, precision conversion,
// the copy-out of a finished result.
//
// Every operation states where it rounds. Reading a single element for a
// double computation is widen(); storing a double result as an element is
// store<E>(). Nothing else converts between the precisions, so each rounding
// of an operation is visible at its call site.
#pragma once

#include <array>
#include <cfloat>
#include <cstdint>
#include <cstddef>
#include <cstring>
#include <type_traits>

static_assert(FLT_EVAL_METHOD == 0,
              "plumb needs each float and double operation evaluated in its own "
              "precision (FLT_EVAL_METHOD 0): build for SSE2 or later");
#if defined(__FAST_MATH__)
#error "plumb must not be built with -ffast-math: it changes the documented results"
#endif

namespace plumb {

template <class E>
concept Element = std::is_same_v<E, float> || std::is_same_v<E, double>;

// The bits of a value as another type of the same size: std::bit_cast, which
// not every C++ library has yet (emscripten 3.1's libc++ has not).
template <class To, class From>
constexpr To bit_cast(const From& x) noexcept {
  static_assert(sizeof(To) == sizeof(From));
  return __builtin_bit_cast(To, x);
}

// Exact conversion of an element to double (the identity for double).
constexpr double widen(float x) noexcept { return static_cast<double>(x); }
constexpr double widen(double x) noexcept { return x; }

// One IEEE rounding of a double to the element type, to nearest even
// (the identity for double).
template <Element E>
constexpr E store(double x) noexcept {
  return static_cast<E>(x);
}

// The narrowing of the precision conversions: round a double to single.
constexpr float narrow(double x) noexcept { return static_cast<float>(x); }

// A NaN for the scalar result of an operation whose fault hook returned.
inline constexpr double kFaultNaN = __builtin_nan("");

// Where a sum starts. Both add term(0), term(1), ... left to right, each
// addition rounded on its own; they differ only when every term is -0, whose
// sum from the first term is -0 and from +0 is +0.
enum class SumFrom { kFirstTerm, kPositiveZero };

// term(0) + term(1) + ... + term(count - 1), started as kStart says. The
// terms are doubles, or doubles side by side in vector lanes (the batches),
// each lane summed in the same order.
template <SumFrom kStart, int count, class Term>
auto sum(Term term) noexcept {
  static_assert(count >= 1);
  using X = decltype(term(0));
  X s;
  int k;
  if constexpr (kStart == SumFrom::kPositiveZero) {
    s = X{};  // +0.0 in every lane
    k = 0;
  } else {
    s = term(0);
    k = 1;
  }
  for (; k < count; ++k) s = s + term(k);
  return s;
}

// One element in another precision: within one precision a copy, bit for bit
// (signed zeros and NaN payloads survive); across, an exact widening or one
// rounding to single.
template <Element To, Element From>
constexpr To convert(From x) noexcept {
  if constexpr (std::is_same_v<To, From>) {
    return x;
  } else if constexpr (std::is_same_v<To, double>) {
    return widen(x);
  } else {
    return narrow(x);
  }
}

// Hands a finished result (an array of elements, or an array of rows of them)
// to the caller's storage. Every argument has been read by then, so the
// storage may be one of the arguments.
template <class Value>
struct ElementOf {
  using type = Value;
};
template <class X, std::size_t count>
struct ElementOf<std::array<X, count>> {
  using type = typename ElementOf<X>::type;
};
template <class X, std::size_t count>
struct ElementOf<X[count]> {
  using type = typename ElementOf<X>::type;
};

template <class Value, Element E>
void copy_out(const Value& v, E* r) noexcept {
  static_assert(std::is_same_v<typename ElementOf<Value>::type, E>, "a result holds elements of its own type");
  static_assert(sizeof(Value) % sizeof(E) == 0);
  // Element by element rather than one block copy: the same bits, and a loop
  // over many results (the batch entries) can then keep its elements in
  // vector registers instead of calling a block copy for each.
  const E* e = reinterpret_cast<const E*>(&v);
  for (std::size_t i = 0; i < sizeof(Value) / sizeof(E); ++i) r[i] = e[i];
}

// r[i] = element(i) for i = 0 .. count-1, each stored straight into the
// caller's storage, for the operations whose result element i reads the
// elements i of the arguments only: r may then be an argument, as element i
// is read before it is written and no other element reads it. The loop is
// unrolled: no temporary in memory that a wider copy would read back before
// the element stores have reached it.
template <int count, Element E, class F>
void write_each(E* r, F element) noexcept {
#pragma GCC unroll 8
  for (int i = 0; i < count; ++i) r[i] = element(i);
}

// count elements in another precision, element by element, into the caller's
// storage (which may be the argument: the whole result is made first).
template <std::size_t count, Element From, Element To>
void convert_all(const From* c, To* r) noexcept {
  To t[count];
  for (std::size_t i = 0; i < count; ++i) t[i] = convert<To>(c[i]);
  copy_out(t, r);
}

// The IEEE square root (correctly rounded on every IEEE machine), the
// instruction itself at every optimisation level, as the library is built
// (errno off): std::sqrt is the C library's function, which the optimiser
// replaces by the instruction only when it optimises. The element loops of
// the batches vectorise it.
inline double square_root(double x) noexcept {
  return __builtin_sqrt(x);
}

// 2^k as a double for -1022 <= k <= 1023, from its bits.
constexpr double power_of_two(int k) noexcept {
  return bit_cast<double>(static_cast<std::uint64_t>(1023 + k) << 52);
}

// x = f * 2^e with 0.5 <= |f| < 1, exactly: returns f and sets e (the C
// library's frexp, computed here from the bits so that no C runtime is in the
// way). Zeros, infinities and NaNs come back as they are, with e = 0.
inline double split_exponent(double x, int& e) noexcept {
  e = 0;
  if (!(x == x) || x == 0.0 || x - x != 0.0) return x;
  std::uint64_t b = bit_cast<std::uint64_t>(x);
  if (((b >> 52) & 0x7ff) == 0) {  // subnormal: 2^64 times it is normal, exactly
    b = bit_cast<std::uint64_t>(x * 0x1p64);
    e = -64;
  }
  e += static_cast<int>((b >> 52) & 0x7ff) - 1022;
  return bit_cast<double>((b & ~(std::uint64_t{0x7ff} << 52)) | (std::uint64_t{1022} << 52));
}

// x * 2^n rounded once to double (the C library's ldexp): multiplications by
// powers of two, exact until the last, which rounds once where the result
// is subnormal and overflows where it is too large.
inline double scale_by_power_of_two(double x, int n) noexcept {
  if (n > 1023) {
    x = x * 0x1p1023;
    n -= 1023;
    if (n > 1023) {
      x = x * 0x1p1023;
      n = n - 1023 > 1023 ? 1023 : n - 1023;
    }
  } else if (n < -1022) {
    // Steps of 2^-969 (2^-1022 * 2^53) are exact unless x * 2^n lies below
    // half the smallest subnormal, which rounds to zero either way: only the
    // last multiplication rounds.
    x = x * 0x1p-969;
    n += 969;
    if (n < -1022) {
      x = x * 0x1p-969;
      n = n + 969 < -1022 ? -1022 : n + 969;
    }
  }
  return x * power_of_two(n);
}

}  // namespace plumb
