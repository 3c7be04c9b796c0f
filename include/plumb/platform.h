// plumb's platform layer: the host runtime that binds the library and
// receives its fault reports, and the outside services the library calls
// (N-dimensional vectors and matrices, text writers, random sources). It lives
// in libplumb_platform.so, which libplumb.so needs.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>

#include "plumb/abi.h"
#include "plumb/tables.h"

extern "C" {

// The host runtime.
// Stores every entry point of a descriptor's procedure list into the table
// word the list names.
void plumb_bind_module(const void* module_descriptor);
// Passes a fault report to the installed hook (plumb_set_fault_hook in abi.h).
void plumb_report_fault(const void* module_descriptor, int fault_code);

// The N-dimensional services and the random interfaces, through tables of
// their own laid out like the library's.
extern const plumb_NTable_f MI_RN;
extern const plumb_NTable_d MI_LRN;
extern const plumb_MxNTable_f MI_RMxN;
extern const plumb_MxNTable_d MI_LRMxN;
extern const plumb_RandomRealTable MI_RandomReal;
extern const plumb_GaussRandomTable MI_GaussRandom;
}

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
// Numbers in the shortest text that reads back as the same element.
// Numbers in the shortest text that reads back as the same element, in
// either precision's format type.
template <class E>
inline constexpr Fmt<E> kFmt{PLUMB_FMT_SHORTEST, 0};
}  // namespace text_defaults

// A text writer: an output character stream owned by the client.
class Wr {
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
class StreamWr : public Wr {
 public:
  explicit StreamWr(std::ostream& out) : out_(out) {}
  void PutText(std::string_view text) override;

 private:
  std::ostream& out_;
};

// Collects the text in a string.
class TextWr : public Wr {
 public:
  void PutText(std::string_view text) override { text_.append(text); }
  const std::string& text() const { return text_; }
  void clear() { text_.clear(); }

 private:
  std::string text_;
};

// A source of random numbers. The library calls UniformReal and
// UniformLongReal (which stand first in the operation table, in this order);
// the random interfaces RandomReal and GaussRandom draw through Next64.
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
class Xoshiro256 final : public RandomSource {
 public:
  explicit Xoshiro256(uint64_t seed);
  float UniformReal(float min, float max) override;
  double UniformLongReal(double min, double max) override;
  uint64_t Next64() override;

 private:
  uint64_t s_[4];
};

}  // namespace plumb
