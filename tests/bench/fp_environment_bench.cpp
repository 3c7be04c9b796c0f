// What the floating-point environment guard of every entry costs: one call
// of LR3.Dot and of R3.Add, the bare body beside the guarded entry point, in
// the default environment (the probe of the environment) and in a
// caller's FE_UPWARD (a switch there and back). Prints nanoseconds per call.
//
//   build/tests/bench/fp_environment_bench
#include <cfenv>
#include <chrono>
#include <cstdio>

#include "arith/environment.h"
#include "plumb/abi.h"
#include "vectors/vector.h"

namespace {

// Instances of the vector body of the library's own, called directly.
struct BenchLR3 {
  using E = double;
  static constexpr int n = 3;
};
struct BenchR3 {
  using E = float;
  static constexpr int n = 3;
};

using DotFn = double (*)(const double*, const double*);
using AddFn = void (*)(const float*, const float*, float*);

template <class P>
P hidden(P p) {
  __asm__ volatile("" : "+r"(p));
  return p;
}

constexpr int kCalls = 20'000'000;

double time_dot(DotFn f) {
  double best = 1e30;
  for (int run = 0; run < 5; ++run) {
    double a[3] = {0.1, 0.2, 0.3}, b[3] = {1.5, -0.5, 2.0}, acc = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kCalls; ++i) {
      acc = acc + f(a, b);
      a[0] = a[0] + 1e-9;
    }
    const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
    if (acc == 42) std::puts("");
    if (took.count() / kCalls < best) best = took.count() / kCalls;
  }
  return best;
}

double time_add(AddFn f) {
  double best = 1e30;
  for (int run = 0; run < 5; ++run) {
    float a[3] = {0.1f, 0.2f, 0.3f}, b[3] = {1.5f, -0.5f, 2.0f}, r[3] = {};
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kCalls; ++i) f(a, b, a);
    const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
    if (a[0] == 42 || r[0] == 1) std::puts("");
    if (took.count() / kCalls < best) best = took.count() / kCalls;
  }
  return best;
}

}  // namespace

int main() {
  using Dot = plumb::vectors::VectorBody<BenchLR3>;
  using Add = plumb::vectors::VectorBody<BenchR3>;
  const DotFn dot_bare = hidden<DotFn>(&Dot::Dot);
  const DotFn dot_guarded = hidden<DotFn>(&plumb::Entry<DotFn, &Dot::Dot>::call);
  const AddFn add_bare = hidden<AddFn>(&Add::Add);
  const AddFn add_guarded = hidden<AddFn>(&plumb::Entry<AddFn, &Add::Add>::call);

  struct Row {
    const char* what;
    double bare, guarded, table;
  };
  Row rows[4];
  for (int upward = 0; upward < 2; ++upward) {
    std::fesetround(upward ? FE_UPWARD : FE_TONEAREST);
    rows[2 * upward] = {upward ? "LR3.Dot, caller FE_UPWARD" : "LR3.Dot, default environment", time_dot(dot_bare),
                        time_dot(dot_guarded), time_dot(hidden<DotFn>(MI_LR3.Dot))};
    rows[2 * upward + 1] = {upward ? "R3.Add, caller FE_UPWARD" : "R3.Add, default environment", time_add(add_bare),
                            time_add(add_guarded), time_add(hidden<AddFn>(MI_R3.Add))};
  }
  std::fesetround(FE_TONEAREST);
  std::printf("%-32s %10s %10s %10s %12s\n", "ns per call", "bare body", "guarded", "MI_ table", "guard costs");
  for (const Row& r : rows)
    std::printf("%-32s %10.2f %10.2f %10.2f %12.2f\n", r.what, r.bare, r.guarded, r.table, r.guarded - r.bare);
  return 0;
}
