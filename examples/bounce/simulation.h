// Balls spinning and bouncing in a box: a small chaotic simulation, written
// once over the arithmetic it is given (Ops), so that the same program runs
// on the library's operations (bounce.cpp) and on plain double arithmetic
// with the C library's sin and cos (bounce/plain.cpp).
//
// 64 balls of radius 0.05 in the unit cube, each with a position, a
// velocity, an orientation (a rotation matrix) and an angular velocity.
// Every step of dt = 0.001 moves each ball, turns it about its spin axis,
// bounces it off the walls (the normal velocity reversed, the spin kicked
// by the wall's friction), and settles every pair of touching balls by an
// elastic collision along the line of their centres, which also trades
// spin. Collisions make the motion chaotic: a difference in the last bit of
// one number grows until the whole state differs, so the state after 10^4
// steps shows whether two machines computed every step alike. hash() folds
// the bits of the whole state (FNV-1a).
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

namespace bounce {

inline constexpr int kBalls = 64;
inline constexpr double kRadius = 0.05;
inline constexpr double kDt = 0.001;

// The ball's starting state from bits of splitmix64: integer arithmetic and
// exact scalings only, the same everywhere.
inline uint64_t splitmix64(uint64_t& state) {
  state += 0x9E3779B97F4A7C15u;
  uint64_t z = state;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
}
// A multiple of 2^-52 in [-1, 1), exactly.
inline double unit(uint64_t& state) { return static_cast<double>(splitmix64(state) >> 12) * 0x1p-51 - 1.0; }

// Ops names its vector and matrix types, V3 and M3 (three doubles, three
// rows of them), and the operations the steps use.
template <class Ops>
class Box {
 public:
  using V3 = typename Ops::V3;
  using M3 = typename Ops::M3;

  Box() {
    uint64_t state = 2026;
    for (int i = 0; i < kBalls; ++i) {
      // On a 4 x 4 x 4 grid of spacing 0.25, from 0.125: no two balls touch.
      x_[i] = {0.125 + 0.25 * (i % 4), 0.125 + 0.25 * (i / 4 % 4), 0.125 + 0.25 * (i / 16)};
      v_[i] = {unit(state), unit(state), unit(state)};
      w_[i] = {8 * unit(state), 8 * unit(state), 8 * unit(state)};
      m_[i] = {V3{1, 0, 0}, V3{0, 1, 0}, V3{0, 0, 1}};
    }
  }

  void step() {
    for (int i = 0; i < kBalls; ++i) {
      x_[i] = Ops::mix(1.0, x_[i], kDt, v_[i]);
      const double spin = Ops::norm(w_[i]);
      if (spin > 0) m_[i] = Ops::mul(m_[i], Ops::rotation(kDt * spin, Ops::dir(w_[i])));
      walls(i);
    }
    for (int i = 0; i < kBalls; ++i) {
      for (int j = i + 1; j < kBalls; ++j) collide(i, j);
    }
  }

  uint64_t hash() const {
    uint64_t h = 0xcbf29ce484222325u;
    auto fold = [&](const V3& v) {
      for (double d : v) {
        uint64_t b;
        std::memcpy(&b, &d, sizeof b);
        for (int k = 0; k < 8; ++k) h = (h ^ ((b >> (8 * k)) & 0xff)) * 0x100000001b3u;
      }
    };
    for (int i = 0; i < kBalls; ++i) {
      fold(x_[i]);
      fold(v_[i]);
      fold(w_[i]);
      for (const V3& row : m_[i]) fold(row);
    }
    return h;
  }

 private:
  // A wall reverses the velocity's normal component; its friction turns a
  // tenth of the sliding velocity into spin about the wall's tangent.
  void walls(int i) {
    for (int k = 0; k < 3; ++k) {
      const bool low = x_[i][k] < kRadius && v_[i][k] < 0;
      const bool high = x_[i][k] > 1 - kRadius && v_[i][k] > 0;
      if (!low && !high) continue;
      V3 n{0, 0, 0};
      n[k] = low ? 1.0 : -1.0;
      v_[i][k] = -v_[i][k];
      w_[i] = Ops::mix(1.0, w_[i], 0.1 / kRadius, Ops::cross(n, v_[i]));
    }
  }

  // Equal balls that touch and approach trade the velocity components along
  // the line of their centres, and a quarter of their spin difference.
  void collide(int i, int j) {
    const V3 d = Ops::sub(x_[j], x_[i]);
    if (Ops::norm_sqr(d) >= 4 * kRadius * kRadius) return;
    const V3 n = Ops::dir(d);
    const double approach = Ops::dot(Ops::sub(v_[i], v_[j]), n);
    if (approach <= 0) return;
    v_[i] = Ops::mix(1.0, v_[i], -approach, n);
    v_[j] = Ops::mix(1.0, v_[j], approach, n);
    const V3 dw = Ops::sub(w_[j], w_[i]);
    w_[i] = Ops::mix(1.0, w_[i], 0.25, dw);
    w_[j] = Ops::mix(1.0, w_[j], -0.25, dw);
  }

  std::array<V3, kBalls> x_, v_, w_;
  std::array<M3, kBalls> m_;
};

}  // namespace bounce
