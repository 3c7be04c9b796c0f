// Helpers shared by the tests: bit patterns and a fault recorder.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "plumb/abi.h"

#if !defined(__cpp_lib_bit_cast)
// A C++ library without std::bit_cast (emscripten 3.1's libc++): the
// compiler's built-in, for the tests.
namespace std {
template <class To, class From>
constexpr To bit_cast(const From& x) noexcept {
  return __builtin_bit_cast(To, x);
}
}  // namespace std
#endif

namespace plumb::test {

inline uint32_t bits(float x) { return std::bit_cast<uint32_t>(x); }
inline uint64_t bits(double x) { return std::bit_cast<uint64_t>(x); }

// Bit patterns of a run of elements, for exact comparisons that tell -0 from
// +0 and NaN from a number.
template <class E, std::size_t N>
auto bits(const std::array<E, N>& v) {
  std::array<decltype(bits(E{})), N> r{};
  for (std::size_t i = 0; i < N; ++i) r[i] = bits(v[i]);
  return r;
}
template <class E, std::size_t N, std::size_t M>
auto bits(const std::array<std::array<E, N>, M>& m) {
  std::array<std::array<decltype(bits(E{})), N>, M> r{};
  for (std::size_t i = 0; i < M; ++i) r[i] = bits(m[i]);
  return r;
}

#define EXPECT_SAME_BITS(a, b) EXPECT_EQ(::plumb::test::bits(a), ::plumb::test::bits(b))

// Installs a fault hook that records the reports and returns, so that the
// operation goes on as after any fault; restores the previous hook at the end.
class FaultRecorder {
 public:
  struct Report {
    const void* module;
    int code;
  };
  FaultRecorder() { previous_ = plumb_set_fault_hook(&record); reports().clear(); }
  ~FaultRecorder() { plumb_set_fault_hook(previous_); }
  FaultRecorder(const FaultRecorder&) = delete;
  FaultRecorder& operator=(const FaultRecorder&) = delete;

  static std::vector<Report>& reports() {
    static std::vector<Report> r;
    return r;
  }

 private:
  static void record(const void* module, int code) { reports().push_back({module, code}); }
  plumb_fault_hook previous_;
};

}  // namespace plumb::test
