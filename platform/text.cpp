// The text of vectors and matrices of any shape.
//
// Numbers. PLUMB_FMT_SHORTEST (the default; precision ignored) prints the
// shortest text that reads back as the same element, in the element's own
// precision (0.1f prints as 0.1): fixed or scientific, whichever is shorter,
// "-0" for negative zero, "inf" and "-inf" for the infinities, "nan" for every
// NaN. std::from_chars reads each of them back. PLUMB_FMT_FIXED and
// PLUMB_FMT_SCIENTIFIC print `precision` digits after the point, correctly
// rounded from the exact value of the element. An unknown style prints the
// shortest form.
//
// Layout. A vector prints as lp, its elements separated by sep, then rp. A
// matrix prints as olp, its rows separated by osep, then orp; each row as ilp,
// its elements separated by isep, then irp. A null text counts as empty, and
// a null address as an empty vector or a matrix without rows. `align` pads the
// elements of each column of a matrix with spaces to a common width:
// PLUMB_ALIGN_RIGHT pads on the left, PLUMB_ALIGN_LEFT on the right,
// PLUMB_ALIGN_POINT lines up the decimal points (where a number has none, the
// place it would have: before its exponent, or after its last digit), and
// PLUMB_ALIGN_NONE (and any unknown value) pads nothing.
//
// Print allocates nothing: it formats each element into a buffer of its own
// and hands the text to the writer in pieces of at most kPieceChars. The
// writer's exceptions (Wr::Failure, Thread::Alerted) pass through unchanged;
// anything else the writer raises is a runtime error of the Print entry, and
// a null writer raises Wr::Failure. ToText returns the one-line forms
// "(1, 2.5, -0)" and "((1, 0), (0, 1))" in new malloc'ed strings, or null
// when no memory is left; it raises nothing.
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "services.h"
#if PLUMB_OWN_DECIMAL_TEXT
#include "decimal.h"
#endif

namespace plumb::platform {

namespace {

// Room for the longest number: the fixed form of -DBL_MAX with 255 digits
// after the point takes 566 characters.
constexpr size_t kNumberChars = 640;
constexpr size_t kPieceChars = 1024;

class Number {
 public:
  template <Element E>
  Number(E x, Fmt<E> fmt) noexcept {
    if (x != x) {
      set("nan");
      return;
    }
    char* const first = c_;
    char* const last = c_ + kNumberChars;
#if PLUMB_OWN_DECIMAL_TEXT
    // Where the C++ library has no floating-point std::to_chars: the same
    // characters, from decimal.h. The buffer holds the longest form.
    decimal::Style style = decimal::Style::kShortest;
    if (fmt.style == PLUMB_FMT_FIXED) style = decimal::Style::kFixed;
    if (fmt.style == PLUMB_FMT_SCIENTIFIC) style = decimal::Style::kScientific;
    n_ = static_cast<size_t>(decimal::to_chars(first, last, x, style, fmt.precision) - first);
#else
    std::to_chars_result r{};
    switch (fmt.style) {
      case PLUMB_FMT_FIXED:
        r = std::to_chars(first, last, x, std::chars_format::fixed, fmt.precision);
        break;
      case PLUMB_FMT_SCIENTIFIC:
        r = std::to_chars(first, last, x, std::chars_format::scientific, fmt.precision);
        break;
      default:
        r = std::to_chars(first, last, x);
        break;
    }
    // The buffer holds the longest form, so this is only a guard.
    if (r.ec != std::errc{}) r = std::to_chars(first, last, x);
    n_ = static_cast<size_t>(r.ptr - first);
#endif
  }

  std::string_view text() const noexcept { return {c_, n_}; }
  // The characters before the decimal point, or before the place it would
  // have: the exponent or the end.
  size_t left() const noexcept {
    const size_t at = text().find_first_of(".e");
    return at == std::string_view::npos ? n_ : at;
  }
  size_t right() const noexcept { return n_ - left(); }

 private:
  void set(std::string_view s) noexcept {
    std::memcpy(c_, s.data(), s.size());
    n_ = s.size();
  }
  char c_[kNumberChars];
  size_t n_ = 0;
};

// Collects the text in pieces and hands each full piece to the writer.
class Out {
 public:
  explicit Out(plumb_Wr* wr) : wr_(wr) {
    if (wr_ == nullptr) throw Wr::Failure("plumb: Print without a writer");
  }
  Out(const Out&) = delete;
  Out& operator=(const Out&) = delete;

  void put(const char* s) {
    if (s != nullptr) put(std::string_view(s));
  }
  // A text that fits in a piece is never split; a longer one (a caller's
  // separator, say) goes out in full pieces of its own.
  void put(std::string_view s) {
    if (s.size() > kPieceChars - used_) flush();
    for (; s.size() > kPieceChars; s.remove_prefix(kPieceChars)) wr_->PutText(s.substr(0, kPieceChars));
    std::memcpy(piece_ + used_, s.data(), s.size());
    used_ += s.size();
  }
  void spaces(size_t n) {
    static constexpr char kSpaces[] = "                                ";
    constexpr size_t kRun = sizeof kSpaces - 1;
    for (; n > kRun; n -= kRun) put(std::string_view(kSpaces, kRun));
    put(std::string_view(kSpaces, n));
  }
  void flush() {
    if (used_ == 0) return;
    const size_t n = used_;
    used_ = 0;
    wr_->PutText(std::string_view(piece_, n));
  }

 private:
  plumb_Wr* wr_;
  char piece_[kPieceChars];
  size_t used_ = 0;
};

// What each element of a column takes, for lining the column up.
struct ColumnShape {
  size_t width = 0;
  size_t left = 0;
  size_t right = 0;
  void take(const Number& x) noexcept {
    width = std::max(width, x.text().size());
    left = std::max(left, x.left());
    right = std::max(right, x.right());
  }
};

// The shapes of the first kCachedColumns columns are measured once; a column
// past them (no matrix of the library has one) is measured where it is used.
constexpr size_t kCachedColumns = 64;

template <Element E>
class MatrixLayout {
 public:
  MatrixLayout(const E* m, size_t rows, size_t cols, Fmt<E> fmt, uint8_t align) noexcept
      : m_(m), rows_(rows), cols_(cols), fmt_(fmt), align_(align) {
    if (!lined_up()) return;
    for (size_t j = 0; j < std::min(cols_, kCachedColumns); ++j) cached_[j] = measure(j);
  }

  void element(Out& out, size_t i, size_t j) const {
    const Number x(m_[i * cols_ + j], fmt_);
    if (!lined_up()) return out.put(x.text());
    const ColumnShape column = j < kCachedColumns ? cached_[j] : measure(j);
    switch (align_) {
      case PLUMB_ALIGN_RIGHT:
        out.spaces(column.width - x.text().size());
        out.put(x.text());
        break;
      case PLUMB_ALIGN_LEFT:
        out.put(x.text());
        out.spaces(column.width - x.text().size());
        break;
      default:  // PLUMB_ALIGN_POINT
        out.spaces(column.left - x.left());
        out.put(x.text());
        out.spaces(column.right - x.right());
        break;
    }
  }

 private:
  bool lined_up() const noexcept {
    return align_ == PLUMB_ALIGN_RIGHT || align_ == PLUMB_ALIGN_LEFT || align_ == PLUMB_ALIGN_POINT;
  }
  ColumnShape measure(size_t j) const noexcept {
    ColumnShape column;
    for (size_t i = 0; i < rows_; ++i) column.take(Number(m_[i * cols_ + j], fmt_));
    return column;
  }

  const E* m_;
  size_t rows_;
  size_t cols_;
  Fmt<E> fmt_;
  uint8_t align_;
  ColumnShape cached_[kCachedColumns];
};

// A new malloc'ed copy of the text, or null.
char* new_c_string(std::string_view text) noexcept {
  char* s = static_cast<char*>(std::malloc(text.size() + 1));
  if (s == nullptr) return nullptr;
  std::memcpy(s, text.data(), text.size());
  s[text.size()] = '\0';
  return s;
}

template <Element E>
constexpr Fmt<E> kShortest{PLUMB_FMT_SHORTEST, 0};

// The table of the element's precision, which names a Print entry in a report.
template <Element E>
const void* table_of(const void* single, const void* double_) noexcept {
  return std::is_same_v<E, float> ? single : double_;
}

template <Element E>
void print_vector(plumb_Wr* wr, const E* a, size_t na, const char* lp, const char* sep, const char* rp,
                  Fmt<E> fmt) {
  Out out(wr);
  if (a == nullptr) na = 0;
  out.put(lp);
  for (size_t i = 0; i < na; ++i) {
    if (i > 0) out.put(sep);
    out.put(Number(a[i], fmt).text());
  }
  out.put(rp);
  out.flush();
}

template <Element E>
void print_matrix(plumb_Wr* wr, const E* m, size_t rows, size_t cols, const char* olp, const char* osep,
                  const char* orp, const char* ilp, const char* isep, const char* irp, Fmt<E> fmt,
                  uint8_t align) {
  Out out(wr);
  if (m == nullptr) rows = 0;
  const MatrixLayout<E> layout(m, rows, cols, fmt, align);
  out.put(olp);
  for (size_t i = 0; i < rows; ++i) {
    if (i > 0) out.put(osep);
    out.put(ilp);
    for (size_t j = 0; j < cols; ++j) {
      if (j > 0) out.put(isep);
      layout.element(out, i, j);
    }
    out.put(irp);
  }
  out.put(orp);
  out.flush();
}

}  // namespace

template <Element E>
void NText<E>::Print(plumb_Wr* wr, const E* a, size_t na, const char* lp, const char* sep,
                     const char* rp, Fmt<E> fmt) {
  passing_writer_failures(table_of<E>(&MI_RN, &MI_LRN), "Print", "the writer (printing for a vector's Print)",
                          [&] { print_vector(wr, a, na, lp, sep, rp, fmt); });
}

template <Element E>
char* NText<E>::ToText(const E* a, size_t na) noexcept {
  try {
    TextWr text;
    print_vector(&text, a, na, text_defaults::kVectorLeft, text_defaults::kVectorSep,
          text_defaults::kVectorRight, kShortest<E>);
    return new_c_string(text.text());
  } catch (...) {  // only running out of memory (TextWr's Failure) can raise here
    return nullptr;
  }
}

template <Element E>
void MxNText<E>::Print(plumb_Wr* wr, const E* m, size_t rows, size_t cols, const char* olp,
                       const char* osep, const char* orp, const char* ilp, const char* isep,
                       const char* irp, Fmt<E> fmt, uint8_t align) {
  passing_writer_failures(table_of<E>(&MI_RMxN, &MI_LRMxN), "Print", "the writer (printing for a matrix's Print)",
                          [&] { print_matrix(wr, m, rows, cols, olp, osep, orp, ilp, isep, irp, fmt, align); });
}

template <Element E>
char* MxNText<E>::ToText(const E* m, size_t rows, size_t cols) noexcept {
  try {
    TextWr text;
    print_matrix(&text, m, rows, cols, "(", ", ", ")", "(", ", ", ")", kShortest<E>, PLUMB_ALIGN_NONE);
    return new_c_string(text.text());
  } catch (...) {  // only running out of memory (TextWr's Failure) can raise here
    return nullptr;
  }
}

}  // namespace plumb::platform

// ToText's strings come from this library's malloc, whose C runtime need not
// be the caller's.
extern "C" void plumb_free(void* text) { std::free(text); }

namespace plumb::platform {

template struct NText<float>;
template struct NText<double>;
template struct MxNText<float>;
template struct MxNText<double>;

}  // namespace plumb::platform
