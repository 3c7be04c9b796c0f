// The value types of the C++ front: fixed-size vectors and matrices as plain
// arrays, and the index types of their components.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

namespace plumb {

// n components stored contiguously, nothing else in the value.
template <class E, int N>
using Vec = std::array<E, N>;

// n rows of Vec<E, n>, stored row by row: element (i, j) at n * i + j.
template <class E, int N>
using Mat = std::array<Vec<E, N>, N>;

namespace detail {
void index_out_of_range();  // never defined: a constant index out of range fails to compile
}

// An index of a component: its values are 0 .. N-1 and nothing else.
// A constant is checked when it is compiled (R3::Get(a, 3) does not build);
// a value known only at run time goes through Index::Of.
template <int N>
class Index {
  static_assert(N > 0 && N <= 255);

 public:
  consteval Index(int i) : value_(static_cast<uint8_t>(i)) {
    if (i < 0 || i >= N) detail::index_out_of_range();
  }
  static constexpr std::optional<Index> Of(std::size_t i) {
    if (i >= static_cast<std::size_t>(N)) return std::nullopt;
    return Index(Unchecked{}, static_cast<uint8_t>(i));
  }
  // Every index in increasing order, for loops.
  static constexpr std::array<Index, N> All() {
    return [] <std::size_t... I>(std::index_sequence<I...>) {
      return std::array<Index, N>{Index(Unchecked{}, static_cast<uint8_t>(I))...};
    }(std::make_index_sequence<N>{});
  }
  constexpr uint8_t value() const { return value_; }
  constexpr operator uint8_t() const { return value_; }
  friend constexpr bool operator==(Index, Index) = default;

 private:
  struct Unchecked {};
  constexpr Index(Unchecked, uint8_t i) : value_(i) {}
  uint8_t value_;
};

}  // namespace plumb
