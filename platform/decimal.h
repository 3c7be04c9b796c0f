// Decimal text of binary floating-point numbers, exactly: the forms of
// std::to_chars (shortest round trip, fixed and scientific with a precision),
// character for character, for C++ libraries that lack its floating-point
// overloads (emscripten 3.1's libc++, Apple's before macOS 13.3).
//
// Everything is integer arithmetic on the exact value. A finite x > 0 is
// m 2^e; its decimal expansion is that of the integer m 2^e (e >= 0) or of
// m 5^-e with the point -e digits from the right (e < 0), made by long
// division. Rounding to a number of digits is half to even on those exact
// digits, as printf rounds. The shortest form is the shortest digit string
// that reads back as x (inside x's rounding interval, whose ends count
// where m is even, as a reader rounding half to even takes them), the
// nearest to x among those of its length; then the fixed or the scientific
// layout of it, whichever has fewer characters, fixed on a tie.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "numeric.h"

namespace plumb::platform::decimal {

// An unsigned integer of up to kLimbs 32-bit limbs, least significant first:
// enough for m 5^1074 (2,547 bits) and the comparisons of the shortest form.
class Big {
 public:
  static constexpr int kLimbs = 136;

  explicit Big(uint64_t v = 0) noexcept {
    limb_[0] = static_cast<uint32_t>(v);
    limb_[1] = static_cast<uint32_t>(v >> 32);
    n_ = limb_[1] != 0 ? 2 : limb_[0] != 0 ? 1 : 0;
  }
  bool zero() const noexcept { return n_ == 0; }

  void mul(uint32_t f) noexcept {
    uint64_t carry = 0;
    for (int i = 0; i < n_; ++i) {
      const uint64_t p = uint64_t{limb_[i]} * f + carry;
      limb_[i] = static_cast<uint32_t>(p);
      carry = p >> 32;
    }
    if (carry != 0 && n_ < kLimbs) limb_[n_++] = static_cast<uint32_t>(carry);
  }
  void mul_pow5(int k) noexcept {
    for (; k >= 13; k -= 13) mul(1220703125u);  // 5^13
    uint32_t f = 1;
    for (; k > 0; --k) f *= 5;
    mul(f);
  }
  void shl(int bits) noexcept {
    const int words = bits / 32, rest = bits % 32;
    if (n_ == 0 || bits == 0) return;
    const int top = std::min(n_ + words + 1, kLimbs);
    for (int i = top - 1; i >= 0; --i) {
      const int from = i - words;
      uint64_t v = 0;
      if (from >= 0 && from < n_) v = uint64_t{limb_[from]} << rest;
      if (rest != 0 && from - 1 >= 0 && from - 1 < n_) v |= uint64_t{limb_[from - 1]} >> (32 - rest);
      limb_[i] = static_cast<uint32_t>(v);
    }
    n_ = top;
    trim();
  }
  // Divides by d and returns the remainder.
  uint32_t div(uint32_t d) noexcept {
    uint64_t r = 0;
    for (int i = n_ - 1; i >= 0; --i) {
      const uint64_t v = (r << 32) | limb_[i];
      limb_[i] = static_cast<uint32_t>(v / d);
      r = v % d;
    }
    trim();
    return static_cast<uint32_t>(r);
  }
  friend int compare(const Big& a, const Big& b) noexcept {
    if (a.n_ != b.n_) return a.n_ < b.n_ ? -1 : 1;
    for (int i = a.n_ - 1; i >= 0; --i) {
      if (a.limb_[i] != b.limb_[i]) return a.limb_[i] < b.limb_[i] ? -1 : 1;
    }
    return 0;
  }

 private:
  void trim() noexcept {
    while (n_ > 0 && limb_[n_ - 1] == 0) --n_;
  }
  uint32_t limb_[kLimbs] = {};
  int n_ = 0;
};

// The sign of C 10^q - B 2^f, for integers C and B.
inline int compare_scaled(uint64_t c, int q, uint64_t b, int f) noexcept {
  Big left(c), right(b);
  if (q >= 0) {
    left.mul_pow5(q);
  } else {
    right.mul_pow5(-q);
  }
  const int low = std::min(q, f);
  left.shl(q - low);
  right.shl(f - low);
  return compare(left, right);
}

// A finite positive number as m 2^e, its precision's traits alongside.
struct Binary {
  uint64_t m;
  int e;
  bool lower_gap_halved;  // m is the smallest significand of its binade: the next number below is nearer
};

template <Element E>
Binary binary_of(E x) noexcept {
  if constexpr (std::is_same_v<E, float>) {
    const uint32_t b = bit_cast<uint32_t>(x);
    const uint32_t field = (b >> 23) & 0xff, fraction = b & 0x7fffff;
    if (field == 0) return {fraction, -149, false};
    return {fraction | 0x800000u, static_cast<int>(field) - 150, fraction == 0 && field > 1};
  } else {
    const uint64_t b = bit_cast<uint64_t>(x);
    const uint64_t field = (b >> 52) & 0x7ff, fraction = b & 0xfffffffffffffull;
    if (field == 0) return {fraction, -1074, false};
    return {fraction | (uint64_t{1} << 52), static_cast<int>(field) - 1075, fraction == 0 && field > 1};
  }
}

// The exact decimal digits of a finite x > 0, most significant first,
// without leading or trailing zeros, and the place of the first: x =
// 0.d1 d2 ... times 10^point.
struct Digits {
  static constexpr int kMax = 800;  // 767 significant digits at most, for double
  char d[kMax];
  int n = 0;
  int point = 0;
};

inline void exact_digits(const Binary& v, Digits& out) noexcept {
  Big big(v.m);
  int shift_point = 0;
  if (v.e >= 0) {
    big.shl(v.e);
  } else {
    big.mul_pow5(-v.e);
    shift_point = v.e;
  }
  // Nine digits at a time from the right.
  char reversed[Digits::kMax + 9];
  int count = 0;
  while (!big.zero()) {
    uint32_t chunk = big.div(1000000000u);
    for (int k = 0; k < 9; ++k) {
      reversed[count++] = static_cast<char>('0' + chunk % 10);
      chunk /= 10;
    }
  }
  while (count > 0 && reversed[count - 1] == '0') --count;
  int low = 0;
  while (low < count && reversed[low] == '0') ++low;
  out.n = count - low;
  for (int i = 0; i < out.n; ++i) out.d[i] = reversed[count - 1 - i];
  out.point = count + shift_point;
}

// Whether the exact digits, cut before place `keep` (a count from the first
// digit, 0 or more), round up: half to even on what is cut away.
inline bool rounds_up(const Digits& x, int keep) noexcept {
  if (keep >= x.n) return false;
  const char first = x.d[keep];
  if (first != '5') return first > '5';
  // No trailing zeros are kept: a digit after the 5 means more than half.
  return keep + 1 < x.n || (keep > 0 && (x.d[keep - 1] - '0') % 2 == 1);
}

inline void trim_zeros(Digits& x) noexcept {
  while (x.n > 0 && x.d[x.n - 1] == '0') --x.n;
}

// The digits one unit up in their last place.
inline void step_up(Digits& x) noexcept {
  int i = x.n - 1;
  while (i >= 0 && x.d[i] == '9') x.d[i--] = '0';
  if (i >= 0) {
    ++x.d[i];
    return;
  }
  std::memmove(x.d + 1, x.d, static_cast<size_t>(x.n));
  x.d[0] = '1';
  ++x.n;
  ++x.point;
}

// The digits rounded, half to even, to those before place `keep` (a count
// from the first digit, which may be 0 or negative: below half of the place
// kept, which rounds to zero; at 0 the value may round up to a single 1).
inline void round_digits(Digits& x, int keep) noexcept {
  if (keep >= x.n) return;
  if (keep < 0) {
    x.n = 0;
    return;
  }
  const bool up = rounds_up(x, keep);
  x.n = keep;
  if (up) step_up(x);
  trim_zeros(x);
}

// Whether the digits (with `n` significant places, as an integer times a
// power of ten) lie inside the rounding interval of v.
inline bool reads_back(const Digits& x, const Binary& v) noexcept {
  uint64_t c = 0;
  for (int i = 0; i < x.n; ++i) c = c * 10 + static_cast<uint64_t>(x.d[i] - '0');
  const int q = x.point - x.n;
  // The ends: (2m -+ 1) 2^(e-1), the lower one (4m - 1) 2^(e-2) where the gap
  // below is half the gap above.
  const bool ends_count = v.m % 2 == 0;
  const int high = compare_scaled(c, q, 2 * v.m + 1, v.e - 1);
  const int low = v.lower_gap_halved ? compare_scaled(c, q, 4 * v.m - 1, v.e - 2)
                                     : compare_scaled(c, q, 2 * v.m - 1, v.e - 1);
  return (high < 0 || (high == 0 && ends_count)) && (low > 0 || (low == 0 && ends_count));
}

// The shortest digits that read back as v (from its exact digits): of each
// length, the two numbers of that many digits around x, the nearer first.
inline Digits shortest_digits(const Binary& v, const Digits& exact) noexcept {
  for (int n = 1; n < exact.n; ++n) {
    Digits below = exact;
    below.n = n;
    Digits above = below;
    step_up(above);
    const bool up = rounds_up(exact, n);
    for (Digits* candidate : {up ? &above : &below, up ? &below : &above}) {
      if (reads_back(*candidate, v)) {
        trim_zeros(*candidate);
        return *candidate;
      }
    }
  }
  return exact;
}

// ---- layouts ------------------------------------------------------------------

class Out {
 public:
  Out(char* first, char* last) noexcept : p_(first), last_(last) {}
  void put(char c) noexcept {
    if (p_ < last_) *p_ = c;
    ++p_;
  }
  void put(const char* s) noexcept {
    for (; *s != '\0'; ++s) put(*s);
  }
  void zeros(int count) noexcept {
    for (int i = 0; i < count; ++i) put('0');
  }
  char* end() const noexcept { return p_; }

 private:
  char* p_;
  char* last_;
};

// 0.d1 d2 ... dn 10^point in fixed layout with `decimals` digits after the
// point (fewer digits are padded with zeros; the caller rounded them).
inline void put_fixed(Out& out, const Digits& x, int decimals) noexcept {
  const int integer_digits = std::max(x.point, 0);
  if (integer_digits == 0) out.put('0');
  for (int i = 0; i < integer_digits; ++i) out.put(i < x.n ? x.d[i] : '0');
  if (decimals <= 0) return;
  out.put('.');
  for (int k = 0; k < decimals; ++k) {
    const int i = x.point + k;  // the digit at 10^-(k+1)
    out.put(i >= 0 && i < x.n ? x.d[i] : '0');
  }
}

// d1.d2 ... dn e+XX with `decimals` digits after the point.
inline void put_scientific(Out& out, const Digits& x, int decimals) noexcept {
  out.put(x.n > 0 ? x.d[0] : '0');
  if (decimals > 0) {
    out.put('.');
    for (int i = 1; i <= decimals; ++i) out.put(i < x.n ? x.d[i] : '0');
  }
  const int exponent = x.n > 0 ? x.point - 1 : 0;
  out.put('e');
  out.put(exponent < 0 ? '-' : '+');
  const int magnitude = exponent < 0 ? -exponent : exponent;
  if (magnitude >= 100) out.put(static_cast<char>('0' + magnitude / 100));
  out.put(static_cast<char>('0' + magnitude / 10 % 10));
  out.put(static_cast<char>('0' + magnitude % 10));
}

enum class Style { kShortest, kFixed, kScientific };

// std::to_chars(first, last, x[, format, precision]) for x not a NaN: the
// end of the text, past `last` when it does not fit (nothing is written
// there).
template <Element E>
char* to_chars(char* first, char* last, E x, Style style, int precision) noexcept {
  Out out(first, last);
  if (bit_cast<std::conditional_t<std::is_same_v<E, float>, int32_t, int64_t>>(x) < 0) {
    out.put('-');
    x = -x;
  }
  if (x - x != 0) {  // infinity
    out.put("inf");
    return out.end();
  }
  static_assert(sizeof(Digits) < 1024);
  Digits digits;
  Binary v{};
  if (x != 0) {
    v = binary_of(x);
    exact_digits(v, digits);
  }
  switch (style) {
    case Style::kFixed:
      round_digits(digits, digits.point + precision);
      put_fixed(out, digits, precision);
      break;
    case Style::kScientific:
      round_digits(digits, precision + 1);
      put_scientific(out, digits, precision);
      break;
    case Style::kShortest: {
      if (x == 0) {
        out.put('0');
        break;
      }
      const Digits d = shortest_digits(v, digits);
      const int n = d.n, exponent = d.point - 1;
      const int magnitude = exponent < 0 ? -exponent : exponent;
      const int scientific_length = n + (n > 1 ? 1 : 0) + 2 + (magnitude >= 100 ? 3 : 2);
      const int fixed_length = exponent >= n - 1 ? exponent + 1 : exponent >= 0 ? n + 1 : n + 1 - exponent;
      if (fixed_length <= scientific_length && d.point >= n) {
        // An integer: its digits are those of x itself, to the unit, as
        // std::to_chars gives them (not the shortest digits and zeros).
        round_digits(digits, digits.point);
        put_fixed(out, digits, 0);
      } else if (fixed_length <= scientific_length) {
        put_fixed(out, d, n - d.point);
      } else {
        put_scientific(out, d, n - 1);
      }
      break;
    }
  }
  return out.end();
}

}  // namespace plumb::platform::decimal
