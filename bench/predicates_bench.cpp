// The exact-sign predicates beside the library's floating-point Orient, in
// one run: single calls through the tables on random points (where the
// filter decides) and on nearly degenerate points (on a line, plane, circle or
// sphere, rounded, then moved by a few units in the last place: the exact
// stages), and the batches per element. The summary gives each row's median
// ns per call and its ratio to the floating-point Orient of the same
// dimension and precision on the same kind of input (HR2.Orient ... HLR3.Orient
// of the points with weight 1).
//
//   predicates_bench [--benchmark_repetitions=N] [--benchmark_min_time=T]
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "plumb/abi.h"

namespace {

constexpr int kSets = 1024;  // point sets cycled through, so that no branch is learnt from one
constexpr long kCalls = 256;

enum class Input { Random, Near };

// kSets sets of five points of dimension D: `flat` on a line (plane) or
// plane (space) for Orient, `round` on a circle or sphere for InCircle and
// InSphere (the same random points for random input), the flat ones again
// as homogeneous points of weight 1, and a hyperplane through the first
// homogeneous point (for Side).
template <class E, int D>
struct Sets {
  std::vector<E> flat, round, hom, hyper;
  Sets(Input input, unsigned seed)
      : flat(kSets * 5 * D), round(kSets * 5 * D), hom(kSets * 5 * (D + 1)), hyper(kSets * (D + 1)) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> u(-1, 1), angle(0, 6.283185307179586);
    std::uniform_int_distribution<int> ulps(-3, 3);
    const bool near = input == Input::Near;
    // a few units in the last place of the element type
    auto nudge = [&](double v) {
      E x = static_cast<E>(v);
      if (!near) return x;
      for (int n = ulps(rng); n != 0; n += n > 0 ? -1 : 1) x = std::nextafter(x, static_cast<E>(n > 0 ? 2 : -2));
      return x;
    };
    for (int s = 0; s < kSets; ++s) {
      double f[5][3] = {}, r[5][3] = {};
      const double o[3] = {u(rng), u(rng), u(rng)}, e1[3] = {u(rng), u(rng), u(rng)}, e2[3] = {u(rng), u(rng), u(rng)};
      const double radius = 0.2 + std::fabs(u(rng));
      for (int i = 0; i < 5; ++i) {
        const double a = u(rng) * 2, b = D == 3 ? u(rng) * 2 : 0.0, t = angle(rng), z = D == 3 ? u(rng) : 0.0;
        const double w = std::sqrt(1 - z * z);
        for (int k = 0; k < D; ++k) f[i][k] = near ? o[k] + a * e1[k] + b * e2[k] : u(rng);
        r[i][0] = near ? o[0] + radius * w * std::cos(t) : f[i][0];
        r[i][1] = near ? o[1] + radius * w * std::sin(t) : f[i][1];
        if (D == 3) r[i][2] = near ? o[2] + radius * z : f[i][2];
      }
      for (int i = 0; i < 5; ++i) {
        hom[(s * 5 + i) * (D + 1)] = 1;
        for (int k = 0; k < D; ++k) {
          const E x = nudge(f[i][k]);
          flat[(s * 5 + i) * D + k] = x;
          hom[(s * 5 + i) * (D + 1) + k + 1] = x;
          round[(s * 5 + i) * D + k] = nudge(r[i][k]);
        }
      }
      double h[4], dot = 0;
      for (int k = 0; k <= D; ++k) h[k] = u(rng);
      for (int k = 0; k < D; ++k) dot += h[k] * hom[s * 5 * (D + 1) + k];
      if (near) h[D] = -dot / hom[s * 5 * (D + 1) + D];
      for (int k = 0; k <= D; ++k) hyper[s * (D + 1) + k] = nudge(h[k]);
    }
  }
};

template <class E> struct T2;
template <> struct T2<float> { static constexpr const auto& h = MI_HR2; static constexpr const auto& x = MI_R2Exact; static constexpr const auto& hx = MI_HR2Exact; static constexpr const auto& b = MI_R2ExactBatch; };
template <> struct T2<double> { static constexpr const auto& h = MI_HLR2; static constexpr const auto& x = MI_LR2Exact; static constexpr const auto& hx = MI_HLR2Exact; static constexpr const auto& b = MI_LR2ExactBatch; };
template <class E> struct T3;
template <> struct T3<float> { static constexpr const auto& h = MI_HR3; static constexpr const auto& x = MI_R3Exact; static constexpr const auto& hx = MI_HR3Exact; static constexpr const auto& b = MI_R3ExactBatch; };
template <> struct T3<double> { static constexpr const auto& h = MI_HLR3; static constexpr const auto& x = MI_LR3Exact; static constexpr const auto& hx = MI_HLR3Exact; static constexpr const auto& b = MI_LR3ExactBatch; };

// f(flat, round, hom, hyper) on set i.
template <class E, int D, class F>
void Run(benchmark::State& state, Input input, F f) {
  const Sets<E, D> sets(input, D * 10 + (input == Input::Near));
  long i = 0;
  int acc = 0;
  for (auto _ : state) {
    for (long k = 0; k < kCalls; ++k, ++i) {
      const long s = i % kSets;
      acc += f(&sets.flat[s * 5 * D], &sets.round[s * 5 * D], &sets.hom[s * 5 * (D + 1)], &sets.hyper[s * (D + 1)]);
    }
    benchmark::DoNotOptimize(acc);
  }
  state.SetItemsProcessed(state.iterations() * kCalls);
}

// A batch of kSets elements (the round sets), per element.
template <class E, int D, class F>
void RunBatch(benchmark::State& state, Input input, bool round, F f) {
  const Sets<E, D> sets(input, D * 10 + (input == Input::Near));
  const std::vector<E>& points = round ? sets.round : sets.flat;
  // Structure of arrays: point j of every set contiguous.
  std::vector<E> soa(5 * kSets * D);
  for (int s = 0; s < kSets; ++s)
    for (int j = 0; j < 5; ++j)
      for (int k = 0; k < D; ++k) soa[(j * kSets + s) * D + k] = points[(s * 5 + j) * D + k];
  std::vector<int> r(kSets);
  for (auto _ : state) {
    f(soa.data(), r.data());
    benchmark::DoNotOptimize(r.data());
  }
  state.SetItemsProcessed(state.iterations() * kSets);
}

template <class E>
void register_all(const char* p) {
  using P = T2<E>;
  using S = T3<E>;
  for (Input input : {Input::Random, Input::Near}) {
    const std::string in = input == Input::Random ? "random" : "near";
    auto reg = [&](const std::string& row, auto fn) {
      const std::string name = in + "/" + row + "/" + p;
      benchmark::RegisterBenchmark(name.c_str(), fn);
    };
    reg("plane fp Orient", [=](benchmark::State& st) { Run<E, 2>(st, input, [](const E*, const E*, const E* h, const E*) { return P::h.Orient(h, h + 3, h + 6); }); });
    reg("plane Orient", [=](benchmark::State& st) { Run<E, 2>(st, input, [](const E* c, const E*, const E*, const E*) { return P::x.Orient(c, c + 2, c + 4); }); });
    reg("plane InCircle", [=](benchmark::State& st) { Run<E, 2>(st, input, [](const E*, const E* c, const E*, const E*) { return P::x.InCircle(c, c + 2, c + 4, c + 6); }); });
    reg("plane H Side", [=](benchmark::State& st) { Run<E, 2>(st, input, [](const E*, const E*, const E* h, const E* f) { return P::hx.Side(h, f); }); });
    reg("plane H Orient", [=](benchmark::State& st) { Run<E, 2>(st, input, [](const E*, const E*, const E* h, const E*) { return P::hx.Orient(h, h + 3, h + 6); }); });
    reg("space fp Orient", [=](benchmark::State& st) { Run<E, 3>(st, input, [](const E*, const E*, const E* h, const E*) { return S::h.Orient(h, h + 4, h + 8, h + 12); }); });
    reg("space Orient", [=](benchmark::State& st) { Run<E, 3>(st, input, [](const E* c, const E*, const E*, const E*) { return S::x.Orient(c, c + 3, c + 6, c + 9); }); });
    reg("space InSphere", [=](benchmark::State& st) { Run<E, 3>(st, input, [](const E*, const E* c, const E*, const E*) { return S::x.InSphere(c, c + 3, c + 6, c + 9, c + 12); }); });
    reg("space H Side", [=](benchmark::State& st) { Run<E, 3>(st, input, [](const E*, const E*, const E* h, const E* f) { return S::hx.Side(h, f); }); });
    reg("space H Orient", [=](benchmark::State& st) { Run<E, 3>(st, input, [](const E*, const E*, const E* h, const E*) { return S::hx.Orient(h, h + 4, h + 8, h + 12); }); });
    constexpr int n = kSets;
    reg("plane batch Orient", [=](benchmark::State& st) { RunBatch<E, 2>(st, input, false, [](const E* a, int* r) { P::b.Orient(a, a + 2 * n, a + 4 * n, n, r); }); });
    reg("plane batch InCircle", [=](benchmark::State& st) { RunBatch<E, 2>(st, input, true, [](const E* a, int* r) { P::b.InCircle(a, a + 2 * n, a + 4 * n, a + 6 * n, n, r); }); });
    reg("space batch Orient", [=](benchmark::State& st) { RunBatch<E, 3>(st, input, false, [](const E* a, int* r) { S::b.Orient(a, a + 3 * n, a + 6 * n, a + 9 * n, n, r); }); });
    reg("space batch InSphere", [=](benchmark::State& st) { RunBatch<E, 3>(st, input, true, [](const E* a, int* r) { S::b.InSphere(a, a + 3 * n, a + 6 * n, a + 9 * n, a + 12 * n, n, r); }); });
  }
}

class Summary : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      if (run.error_occurred) continue;
      const auto it = run.counters.find("items_per_second");
      if (it == run.counters.end() || it->second.value <= 0) continue;
      std::string name = run.run_name.str();
      if (ns_.count(name) == 0) order_.push_back(name);
      ns_[name] = 1e9 / it->second.value;
    }
  }
  void Print() const {
    std::printf("\nMedian ns per call (batches: per element of %d); ratio = row / the fp Orient of the same\n"
                "dimension, precision and input (HR2 ... HLR3 Orient of the points with weight 1).\n\n", kSets);
    std::printf("%-32s %9s %7s\n", "row", "ns", "ratio");
    for (const std::string& name : order_) {
      const std::size_t a = name.find('/'), b = name.rfind('/');
      const std::string in = name.substr(0, a), row = name.substr(a + 1, b - a - 1), p = name.substr(b + 1);
      const std::string base = in + "/" + row.substr(0, 5) + " fp Orient/" + p;
      const double ns = ns_.at(name), fp = ns_.count(base) ? ns_.at(base) : 0;
      std::printf("%-32s %9.2f %7.2f\n", (in + " " + row + " " + p).c_str(), ns, fp > 0 ? ns / fp : 0.0);
    }
  }

 private:
  std::map<std::string, double> ns_;
  std::vector<std::string> order_;
};

}  // namespace

int main(int argc, char** argv) {
  register_all<float>("f");
  register_all<double>("d");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Summary summary;
  benchmark::RunSpecifiedBenchmarks(&summary);
  summary.Print();
  benchmark::Shutdown();
  return 0;
}
