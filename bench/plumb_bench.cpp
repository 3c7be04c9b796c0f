// The library's benchmark: single calls and batches through the exported
// tables, side by side with two peer libraries built twice (the library's
// arithmetic rules, and every optimisation of the machine) and with a stream
// loop over the same buffers, all in one run.
//
// Every benchmark is named kind/operation/precision/contestant. At the end a
// table gives, per row, the median time per operation (per record for the
// batches), the ratio of the library to the faster peer built with the
// library's rules, and for the batches each contestant's fraction of the
// stream loop (stream time / contestant time).
//
//   plumb_bench [--benchmark_repetitions=N] [--benchmark_min_time=T]
//               [--benchmark_out=run.json --benchmark_out_format=json]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "call_floor.h"
#include "peers.h"
#include "plumb/abi.h"
#include "plumb/plumb.h"
#include "plumb/runtime.h"

namespace {

constexpr long kCallsPerIteration = 256;  // single calls timed together
constexpr std::size_t kRecords = 1000000;  // records of a batch

using benchmark::DoNotOptimize;

// ---- The library's single calls --------------------------------------------

template <class E>
struct Tables;
template <>
struct Tables<float> {
  static constexpr const auto& kM4 = MI_R4x4;
  static constexpr const auto& kV3 = MI_R3;
  static constexpr const auto& kX3 = MI_R3Extras;
  static constexpr const auto& kB3 = MI_R3Batch;
  static constexpr const auto& kBM4 = MI_R4x4Batch;
  static constexpr const auto& kBH3 = MI_HR3Batch;
};
template <>
struct Tables<double> {
  static constexpr const auto& kM4 = MI_LR4x4;
  static constexpr const auto& kV3 = MI_LR3;
  static constexpr const auto& kX3 = MI_LR3Extras;
  static constexpr const auto& kB3 = MI_LR3Batch;
  static constexpr const auto& kBM4 = MI_LR4x4Batch;
  static constexpr const auto& kBH3 = MI_HLR3Batch;
};

template <class E>
struct Inputs {
  E m[16] = {2, 0.5, -1, 0.25, 0.125, 3, 0.5, -2, 1, -0.75, 4, 0.5, 0.25, 1, -0.5, 5};
  E n[16] = {2, 0.125, 1, 0.25, 0.5, 3, -0.75, 1, -1, 0.5, 4, -0.5, 0.25, -2, 0.5, 5};
  E a[4] = {1, -2, 3, 0.5};
  E b[4] = {0.5, 4, -1, 2};
};

// k calls of one entry on inputs the compiler cannot see through.
template <class E, class Call>
void PlumbSingle(benchmark::State& state, Call call) {
  Inputs<E> in;
  E r[16];
  double s = 0;
  for (auto _ : state) {
    for (long i = 0; i < kCallsPerIteration; ++i) {
      DoNotOptimize(in);
      call(in, r, s);
      DoNotOptimize(r);
      DoNotOptimize(s);
    }
  }
  state.SetItemsProcessed(state.iterations() * kCallsPerIteration);
}

template <class E>
void register_plumb_single(const std::string& name, const std::string& op) {
  using T = Tables<E>;
  using In = Inputs<E>;
  auto reg = [&](auto call) { benchmark::RegisterBenchmark(name.c_str(), PlumbSingle<E, decltype(call)>, call); };
  if (op == "Mul4x4") reg([](In& in, E* r, double&) { T::kM4.Mul(in.m, in.n, r); });
  if (op == "Inv4x4") reg([](In& in, E* r, double&) { T::kM4.Inv(in.m, r); });
  if (op == "Det4x4") reg([](In& in, E*, double& s) { s = T::kM4.Det(in.m); });
  if (op == "MapRow4x4") reg([](In& in, E* r, double&) { T::kM4.MapRow(in.a, in.m, r); });
  if (op == "Dot3") reg([](In& in, E*, double& s) { s = T::kV3.Dot(in.a, in.b); });
  if (op == "Cross3") reg([](In& in, E* r, double&) { T::kX3.Cross(in.a, in.b, r); });
  if (op == "Dir3") reg([](In& in, E* r, double&) { T::kV3.Dir(in.a, r); });
  if (op == "Neg3") reg([](In& in, E* r, double&) { T::kV3.Neg(in.a, r); });
}

void PeerSingleRun(benchmark::State& state, PeerSingle f) {
  for (auto _ : state) f(kCallsPerIteration);
  state.SetItemsProcessed(state.iterations() * kCallsPerIteration);
}

// ---- The front's operators beside the table calls they make ---------------

// The front's values of the same inputs.
template <class E>
struct FrontInputs {
  plumb::Vector<E, 3> a = {1, -2, 3}, b = {0.5, 4, -1}, c = {2, 0.25, -0.5};
  plumb::Vector<E, 4> row = {1, -2, 3, 0.5};
  plumb::Matrix<E, 4> m = {{2, 0.5, -1, 0.25}, {0.125, 3, 0.5, -2}, {1, -0.75, 4, 0.5}, {0.25, 1, -0.5, 5}};
  plumb::Matrix<E, 4> n = {{2, 0.125, 1, 0.25}, {0.5, 3, -0.75, 1}, {-1, 0.5, 4, -0.5}, {0.25, -2, 0.5, 5}};
};

// k evaluations of a front expression, whose value the loop keeps, as a
// caller that goes on with it does.
template <class E, class Expression>
void FrontRun(benchmark::State& state, Expression expression) {
  FrontInputs<E> in;
  for (auto _ : state) {
    for (long i = 0; i < kCallsPerIteration; ++i) {
      DoNotOptimize(in);
      auto r = expression(in);
      DoNotOptimize(r);
    }
  }
  state.SetItemsProcessed(state.iterations() * kCallsPerIteration);
}

// The same table calls as the expression makes, into arrays of the caller's.
template <class E, class Calls>
void FrontTableRun(benchmark::State& state, Calls calls) {
  FrontInputs<E> in;
  E r[16], t[2][4];
  for (auto _ : state) {
    for (long i = 0; i < kCallsPerIteration; ++i) {
      DoNotOptimize(in);
      calls(in, r, t);
      DoNotOptimize(r);
    }
  }
  state.SetItemsProcessed(state.iterations() * kCallsPerIteration);
}

const char* const kFrontOps[] = {"Neg3", "Add3", "Scale3", "Cross3", "MapRow4x4", "Mul4x4", "Expression3"};

template <class E>
void register_front(const std::string& base, const std::string& op) {
  using T = Tables<E>;
  using In = FrontInputs<E>;
  using R = E*;
  using Scratch = E(&)[2][4];
  auto front = [&](auto e) { benchmark::RegisterBenchmark((base + "front").c_str(), FrontRun<E, decltype(e)>, e); };
  auto table = [&](auto c) { benchmark::RegisterBenchmark((base + "table").c_str(), FrontTableRun<E, decltype(c)>, c); };
  if (op == "Neg3") {
    front([](const In& in) { return -in.a; });
    table([](const In& in, R r, Scratch) { T::kV3.Neg(in.a.data(), r); });
  }
  if (op == "Add3") {
    front([](const In& in) { return in.a + in.b; });
    table([](const In& in, R r, Scratch) { T::kV3.Add(in.a.data(), in.b.data(), r); });
  }
  if (op == "Scale3") {
    front([](const In& in) { return in.a * 0.5; });
    table([](const In& in, R r, Scratch) { T::kV3.Scale(0.5, in.a.data(), r); });
  }
  if (op == "Cross3") {
    using X = std::conditional_t<std::is_same_v<E, float>, plumb::R3Extras, plumb::LR3Extras>;
    front([](const In& in) { return X::Cross(in.a, in.b); });
    table([](const In& in, R r, Scratch) { T::kX3.Cross(in.a.data(), in.b.data(), r); });
  }
  if (op == "MapRow4x4") {
    front([](const In& in) { return in.row * in.m; });
    table([](const In& in, R r, Scratch) { T::kM4.MapRow(in.row.data(), in.m[0].data(), r); });
  }
  if (op == "Mul4x4") {
    front([](const In& in) { return in.m * in.n; });
    table([](const In& in, R r, Scratch) { T::kM4.Mul(in.m[0].data(), in.n[0].data(), r); });
  }
  if (op == "Expression3") {  // (a + b) * 0.5 - c: three calls, two results passed on
    front([](const In& in) { return (in.a + in.b) * 0.5 - in.c; });
    table([](const In& in, R r, Scratch t) {
      T::kV3.Add(in.a.data(), in.b.data(), t[0]);
      T::kV3.Scale(0.5, t[0], t[1]);
      T::kV3.Sub(t[1], in.c.data(), r);
    });
  }
}

// ---- The cost of a call itself -------------------------------------------

// The caller's floating-point environment around a loop of calls.
// kFlushInScope: the same caller, its loop inside a floating-point scope.
enum class Caller { kDefault, kFlush, kFlushInScope };
#if defined(__x86_64__)
unsigned read_control() {
  unsigned csr;
  __asm__ volatile("stmxcsr %0" : "=m"(csr));
  return csr;
}
void write_control(unsigned csr) { __asm__ volatile("ldmxcsr %0" : : "m"(csr) : "memory"); }
constexpr unsigned kFlushBits = 0x8040;  // FTZ and DAZ, as -ffast-math sets them
#elif defined(__aarch64__)
unsigned long read_control() {
  unsigned long fpcr;
  __asm__ volatile("mrs %0, fpcr" : "=r"(fpcr));
  return fpcr;
}
void write_control(unsigned long fpcr) { __asm__ volatile("msr fpcr, %0" : : "r"(fpcr) : "memory"); }
constexpr unsigned long kFlushBits = 1ul << 24;  // FZ
#endif

class CallerEnvironment {
 public:
  explicit CallerEnvironment(Caller c) : saved_(read_control()), in_scope_(c == Caller::kFlushInScope) {
    if (c != Caller::kDefault) write_control(saved_ | kFlushBits);
    if (in_scope_) plumb_fp_scope_begin(&scope_);
  }
  ~CallerEnvironment() {
    if (in_scope_) plumb_fp_scope_end(&scope_);
    write_control(saved_);
  }

 private:
  decltype(read_control()) saved_;
  bool in_scope_;
  plumb_FpScope scope_ = {};
};

// k calls of a do-nothing function through a table word the compiler cannot
// see through, as a table call loads its entry.
void FloorRun(benchmark::State& state, FloorFn fn, Caller caller) {
  const FloorFn table[1] = {fn};
  const FloorFn* words = table;
  double a[4] = {1, 2, 3, 4}, r[4];
  const CallerEnvironment environment(caller);
  for (auto _ : state) {
    for (long i = 0; i < kCallsPerIteration; ++i) {
      DoNotOptimize(words);
      words[0](a, r);
    }
  }
  state.SetItemsProcessed(state.iterations() * kCallsPerIteration);
}

// ---- Batches -------------------------------------------------------------

// The buffers of one batch row: inputs a and b, the shared matrix, the result.
struct Buffers {
  std::vector<unsigned char> a, b, out;
  std::vector<unsigned char> m;
  int inputs = 1;
};

template <class E>
Buffers make_buffers(std::size_t a_elems, std::size_t b_elems, std::size_t out_bytes) {
  std::mt19937_64 g(42);
  std::uniform_real_distribution<double> u(-4.0, 4.0);
  auto fill = [&](std::vector<unsigned char>& v, std::size_t elems) {
    v.resize(elems * sizeof(E));
    for (std::size_t i = 0; i < elems; ++i) {
      const E x = static_cast<E>(u(g));
      std::memcpy(v.data() + i * sizeof(E), &x, sizeof x);
    }
  };
  Buffers bu;
  fill(bu.a, a_elems * kRecords);
  if (b_elems > 0) {
    fill(bu.b, b_elems * kRecords);
    bu.inputs = 2;
  }
  fill(bu.m, 32);  // a 4x4 matrix, or a map of space (dir, then inv)
  bu.out.assign(out_bytes * kRecords, 0);
  return bu;
}

// The buffers of an operation: records of a (and b), bytes of a result.
template <class E>
Buffers buffers_for(const std::string& op) {
  if (op == "MapRow4x4" || op == "MapPoint3") return make_buffers<E>(4, 0, 4 * sizeof(E));
  if (op == "Dot3") return make_buffers<E>(3, 3, sizeof(double));
  if (op == "Norm3") return make_buffers<E>(3, 0, sizeof(double));
  if (op == "Cross3") return make_buffers<E>(3, 3, 3 * sizeof(E));
  return make_buffers<E>(3, 0, 3 * sizeof(E));  // Dir3
}

template <class E>
void PlumbBatch(benchmark::State& state, const char* op) {
  using T = Tables<E>;
  Buffers bu = buffers_for<E>(op);
  const E* a = reinterpret_cast<const E*>(bu.a.data());
  const E* b = reinterpret_cast<const E*>(bu.b.data());
  const E* m = reinterpret_cast<const E*>(bu.m.data());
  E* r = reinterpret_cast<E*>(bu.out.data());
  double* rs = reinterpret_cast<double*>(bu.out.data());
  const std::string o = op;
  auto run = [&](auto call) {
    for (auto _ : state) {
      call();
      benchmark::ClobberMemory();
    }
  };
  if (o == "MapRow4x4") run([&] { T::kBM4.MapRow(a, m, kRecords, r); });
  if (o == "MapPoint3") run([&] { T::kBH3.MapPoint(a, m, kRecords, r); });
  if (o == "Dot3") run([&] { T::kB3.Dot(a, b, kRecords, rs); });
  if (o == "Cross3") run([&] { T::kB3.Cross(a, b, kRecords, r); });
  if (o == "Dir3") run([&] { T::kB3.Dir(a, kRecords, r); });
  if (o == "Norm3") run([&] { T::kB3.Norm(a, kRecords, rs); });
  state.SetItemsProcessed(state.iterations() * static_cast<long>(kRecords));
}

template <class E>
void PeerBatchRun(benchmark::State& state, const char* op, PeerBatch f) {
  Buffers bu = buffers_for<E>(op);
  for (auto _ : state) {
    f(bu.a.data(), bu.b.data(), bu.m.data(), kRecords, bu.out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(kRecords));
}

template <class E>
void StreamRun(benchmark::State& state, const char* op, PeerStream stream) {
  Buffers bu = buffers_for<E>(op);
  const void* ins[2] = {bu.a.data(), bu.b.data()};
  const std::size_t bytes[2] = {bu.a.size(), bu.b.size()};
  for (auto _ : state) {
    stream(ins, bytes, bu.inputs, bu.out.data(), bu.out.size());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(kRecords));
}

// ---- Small batches ----------------------------------------------------------

// A batch of n records beside n single calls on the same records, each in a
// loop of calls on inputs the compiler cannot see through; per record.
constexpr long kSmallCounts[] = {1, 4, 16, 64};

template <class E>
void SmallRun(benchmark::State& state, const char* op, long n, bool batch) {
  using T = Tables<E>;
  Buffers bu = buffers_for<E>(op);
  const E* a = reinterpret_cast<const E*>(bu.a.data());
  const E* b = reinterpret_cast<const E*>(bu.b.data());
  const E* m = reinterpret_cast<const E*>(bu.m.data());
  E* r = reinterpret_cast<E*>(bu.out.data());
  double* rs = reinterpret_cast<double*>(bu.out.data());
  const std::string o = op;
  const auto count = static_cast<std::size_t>(n);
  auto run = [&](auto call) {
    for (auto _ : state) {
      for (long k = 0; k < kCallsPerIteration; ++k) {
        DoNotOptimize(a);
        call();
        benchmark::ClobberMemory();
      }
    }
  };
  if (o == "MapRow4x4" && batch) run([&] { T::kBM4.MapRow(a, m, count, r); });
  if (o == "MapRow4x4" && !batch) run([&] { for (std::size_t i = 0; i < count; ++i) T::kM4.MapRow(a + 4 * i, m, r + 4 * i); });
  if (o == "Dot3" && batch) run([&] { T::kB3.Dot(a, b, count, rs); });
  if (o == "Dot3" && !batch) run([&] { for (std::size_t i = 0; i < count; ++i) rs[i] = T::kV3.Dot(a + 3 * i, b + 3 * i); });
  state.SetItemsProcessed(state.iterations() * kCallsPerIteration * n);
}

// ---- Registration ---------------------------------------------------------

// Neg3, a sign flip of three components, is the cost of a call itself.
const char* const kSingleOps[] = {"Mul4x4", "Inv4x4", "Det4x4", "MapRow4x4", "Dot3", "Cross3", "Dir3", "Neg3"};
const char* const kBatchOps[] = {"MapRow4x4", "MapPoint3", "Norm3", "Dir3", "Dot3", "Cross3"};
const char* const kPeers[] = {"eigen", "glm"};
const char* const kSmallOps[] = {"MapRow4x4", "Dot3"};

struct PeerBuild {
  const char* suffix;
  PeerLibrary lib;
};

template <class E>
void register_all(char p, const PeerBuild (&builds)[2]) {
  const std::string ps(1, p);
  for (const char* op : kSingleOps) {
    register_plumb_single<E>("single/" + std::string(op) + "/" + ps + "/plumb", op);
    for (const PeerBuild& bld : builds) {
      for (const char* peer : kPeers) {
        const PeerKernels k = bld.lib.find(peer, op, p);
        benchmark::RegisterBenchmark(("single/" + std::string(op) + "/" + ps + "/" + peer + bld.suffix).c_str(),
                                     PeerSingleRun, k.single);
      }
    }
  }
  for (const char* op : kFrontOps) register_front<E>("front/" + std::string(op) + "/" + ps + "/", op);
  for (const char* op : kSmallOps) {
    for (const long n : kSmallCounts) {
      const std::string base = "small/" + std::string(op) + "/" + ps + "/";
      benchmark::RegisterBenchmark((base + "batch_" + std::to_string(n)).c_str(), SmallRun<E>, op, n, true);
      benchmark::RegisterBenchmark((base + "single_" + std::to_string(n)).c_str(), SmallRun<E>, op, n, false);
    }
  }
  for (const char* op : kBatchOps) {
    const std::string base = "batch/" + std::string(op) + "/" + ps + "/";
    benchmark::RegisterBenchmark((base + "plumb").c_str(), PlumbBatch<E>, op)->Unit(benchmark::kMillisecond);
    for (const PeerBuild& bld : builds) {
      for (const char* peer : kPeers) {
        const PeerKernels k = bld.lib.find(peer, op, p);
        benchmark::RegisterBenchmark((base + peer + bld.suffix).c_str(), PeerBatchRun<E>, op, k.batch)
            ->Unit(benchmark::kMillisecond);
      }
    }
    benchmark::RegisterBenchmark((base + "stream").c_str(), StreamRun<E>, op, builds[1].lib.stream)
        ->Unit(benchmark::kMillisecond);
  }
}

// ---- The summary ----------------------------------------------------------

// Collects the time per item of every run (the median when repeated).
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
      ns_[name] = 1e9 / it->second.value;
    }
  }
  void Print() const {
    std::printf("\nMedian ns per operation (batches: per record of %zu). ratio = plumb / faster peer at -O2 "
                "-ffp-contract=off;\nstream%% = stream loop time / contestant time.\n\n",
                kRecords);
    const double floor = get("call/Nothing/-/indirect");
    std::printf("A call that does nothing, ns, and its ratio to the plain indirect call:\n");
    for (const auto& [name, ns] : ns_) {
      if (name.rfind("call/", 0) != 0) continue;
      std::printf("  %-34s %7.2f %7.2f\n", name.c_str() + 5, ns, floor > 0 ? ns / floor : 0.0);
    }
    std::printf("\n");
    std::printf("Small batches, ns per record: a batch of n beside n single calls, and their ratio:\n");
    for (const char* p : {"f", "d"}) {
      for (const char* op : kSmallOps) {
        for (const long n : kSmallCounts) {
          const std::string base = std::string("small/") + op + "/" + p + "/";
          const double bt = get(base + "batch_" + std::to_string(n)), sg = get(base + "single_" + std::to_string(n));
          std::printf("  %-12s %s n=%-3ld %7.2f %7.2f %6.2f\n", op, p, n, bt, sg, sg > 0 ? bt / sg : 0.0);
        }
      }
    }
    std::printf("\n");
    std::printf("The front's operators beside the table calls they make, ns, and the difference:\n");
    for (const char* p : {"f", "d"}) {
      for (const char* op : kFrontOps) {
        const std::string base = std::string("front/") + op + "/" + p + "/";
        const double fr = get(base + "front"), tb = get(base + "table");
        std::printf("  %-12s %s %7.2f %7.2f %+6.2f\n", op, p, fr, tb, fr - tb);
      }
    }
    std::printf("\n");
    std::printf("%-22s %9s %9s %9s %9s %9s %7s %8s %8s %8s %8s %8s\n", "row", "plumb", "eigen", "glm", "eigen-n",
                "glm-n", "ratio", "plumb%", "eigen%", "glm%", "eigen-n%", "glm-n%");
    for (const char* kind : {"single", "batch"}) {
      for (const char* p : {"f", "d"}) {
        const auto& ops = std::string(kind) == "single" ? std::vector<const char*>(std::begin(kSingleOps), std::end(kSingleOps))
                                                        : std::vector<const char*>(std::begin(kBatchOps), std::end(kBatchOps));
        for (const char* op : ops) {
          const std::string base = std::string(kind) + "/" + op + "/" + p + "/";
          const double pl = get(base + "plumb"), e = get(base + "eigen"), g = get(base + "glm");
          const double en = get(base + "eigen_native"), gn = get(base + "glm_native");
          const double st = get(base + "stream");
          const std::string row = std::string(kind == std::string("single") ? "" : "batch ") + op + " " + p;
          std::printf("%-22s %9.2f %9.2f %9.2f %9.2f %9.2f %7.2f", row.c_str(), pl, e, g, en, gn, pl / std::min(e, g));
          if (st > 0) {
            std::printf(" %7.0f%% %7.0f%% %7.0f%% %7.0f%% %7.0f%%", 100 * st / pl, 100 * st / e, 100 * st / g,
                        100 * st / en, 100 * st / gn);
          }
          std::printf("\n");
        }
      }
    }
  }

 private:
  double get(const std::string& name) const {
    const auto it = ns_.find(name);
    return it == ns_.end() ? 0.0 : it->second;
  }
  std::map<std::string, double> ns_;
};

}  // namespace

void register_calls() {
  for (const FloorCall& c : floor_calls()) {
    benchmark::RegisterBenchmark(("call/Nothing/-/" + std::string(c.name)).c_str(), FloorRun, c.fn, Caller::kDefault);
    if (std::string(c.name) == "entry") {
      benchmark::RegisterBenchmark("call/Nothing/-/entry_flush", FloorRun, c.fn, Caller::kFlush);
      benchmark::RegisterBenchmark("call/Nothing/-/entry_flush_scope", FloorRun, c.fn, Caller::kFlushInScope);
    }
    if (std::string(c.name) == "entry_one_read")
      benchmark::RegisterBenchmark("call/Nothing/-/entry_one_read_flush", FloorRun, c.fn, Caller::kFlush);
  }
}

int main(int argc, char** argv) {
  const PeerBuild builds[2] = {{"", plumb_bench_peers_o2()}, {"_native", plumb_bench_peers_native()}};
  register_calls();
  register_all<float>('f', builds);
  register_all<double>('d', builds);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Summary summary;
  benchmark::RunSpecifiedBenchmarks(&summary);
  summary.Print();
  benchmark::Shutdown();
  return 0;
}
