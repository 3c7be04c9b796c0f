// The text writers Print writes to, and the text forms the C++ front offers
// as defaults of Print. The printers themselves are services of the platform
// (plumb/ndim.h); docs/services.md describes the text.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>

#include "plumb/abi.h"
#include "plumb/tables.h"

namespace plumb {

// The text forms a person reads at a glance, which the C++ front offers as
// defaults of Print. A vector prints as (1, 2.5, -0); a matrix prints one row
// a line with its columns lined up:
//   [1  0]
//   [0  1]
namespace text_defaults {
inline constexpr const char* kVectorLeft = "(";
inline constexpr const char* kVectorSep = ", ";
inline constexpr const char* kVectorRight = ")";
inline constexpr const char* kMatrixOuterLeft = "";
inline constexpr const char* kMatrixOuterSep = "\n";
inline constexpr const char* kMatrixOuterRight = "\n";
inline constexpr const char* kMatrixInnerLeft = "[";
inline constexpr const char* kMatrixInnerSep = "  ";
inline constexpr const char* kMatrixInnerRight = "]";
inline constexpr uint8_t kMatrixAlign = PLUMB_ALIGN_RIGHT;
// Numbers in the shortest text that reads back as the same element, in
// either precision's format type.
template <class E>
inline constexpr Fmt<E> kFmt{PLUMB_FMT_SHORTEST, 0};
}  // namespace text_defaults

// A text writer: an output character stream owned by the client. PutText may
// raise Wr::Failure or Thread::Alerted, which Print passes to its caller;
// anything else it raises is a runtime error of the platform
// (plumb_report_raised in plumb/runtime.h).
class PLUMB_PLATFORM_API Wr {
 public:
  // Raised when the writer cannot take more text.
  struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
  };
  virtual ~Wr();
  virtual void PutText(std::string_view text) = 0;
};

struct Thread {
  // Raised when a thread is alerted while it writes.
  struct Alerted : std::runtime_error {
    using std::runtime_error::runtime_error;
  };
};

// Writes to a std::ostream; raises Wr::Failure when the stream fails.
class PLUMB_PLATFORM_API StreamWr : public Wr {
 public:
  explicit StreamWr(std::ostream& out) : out_(out) {}
  void PutText(std::string_view text) override;

 private:
  std::ostream& out_;
};

// Collects the text in a string; raises Wr::Failure when no memory is left.
class PLUMB_PLATFORM_API TextWr : public Wr {
 public:
  void PutText(std::string_view text) override;
  const std::string& text() const { return text_; }
  void clear() { text_.clear(); }

 private:
  std::string text_;
};

}  // namespace plumb
