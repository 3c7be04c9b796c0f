// The peers of the benchmark: the same operations written as a user of two
// other small-matrix libraries writes them, and the stream loop.
//
// This file is built twice, each time as a shared library of its own with
// hidden symbols (so that the two builds' inline code never mixes): once with
// the library's arithmetic rules (-O2 -ffp-contract=off) and once with every
// optimisation of the build machine (-O3 -march=native). PLUMB_PEER_BUILD names
// the build; the one exported function hands out the kernels by name.
//
// Each peer is described once (its types, how it reads a record from memory
// and writes one back, and its operations); one runner makes the single-call
// and the batch kernels of both.
#include <Eigen/Dense>
#include <benchmark/benchmark.h>
#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <cstddef>
#include <cstring>
#include <string_view>

#include "peers.h"

namespace {

using benchmark::DoNotOptimize;

// The test matrix of the single calls, row by row.
template <class S>
constexpr S kMatrix[16] = {2, 0.5, -1, 0.25, 0.125, 3, 0.5, -2, 1, -0.75, 4, 0.5, 0.25, 1, -0.5, 5};

template <class S>
struct EigenPeer {
  using M4 = Eigen::Matrix<S, 4, 4, Eigen::RowMajor>;
  using R4 = Eigen::Matrix<S, 1, 4>;
  using V3 = Eigen::Matrix<S, 3, 1>;
  static M4 matrix(const S* e) { return Eigen::Map<const M4>(e); }
  static R4 row(const S* e) { return Eigen::Map<const R4>(e); }
  static V3 vec(const S* e) { return Eigen::Map<const V3>(e); }
  static void put(const R4& v, S* to) { Eigen::Map<R4>{to} = v; }
  static void put(const V3& v, S* to) { Eigen::Map<V3>{to} = v; }

  static M4 Mul(const M4& a, const M4& b) { return a * b; }
  static M4 Inv(const M4& a) { return a.inverse(); }
  static S Det(const M4& a) { return a.determinant(); }
  static R4 MapRow(const R4& v, const M4& a) { return v * a; }
  static S Dot(const V3& a, const V3& b) { return a.dot(b); }
  static V3 Cross(const V3& a, const V3& b) { return a.cross(b); }
  static V3 Dir(const V3& a) { return a.normalized(); }
  static S Norm(const V3& a) { return a.norm(); }
  static V3 Neg(const V3& a) { return -a; }
};

template <class S>
struct GlmPeer {
  using M4 = glm::mat<4, 4, S, glm::defaultp>;
  using R4 = glm::vec<4, S, glm::defaultp>;
  using V3 = glm::vec<3, S, glm::defaultp>;
  // The peer stores columns: a row-major matrix read as it stands is the
  // transpose, so the row vector times the matrix is M * v in its convention.
  // Records are the peer's own vector types, as its users keep them.
  static M4 matrix(const S* e) { return glm::make_mat4(e); }
  static R4 row(const S* e) { return *reinterpret_cast<const R4*>(e); }
  static V3 vec(const S* e) { return *reinterpret_cast<const V3*>(e); }
  static void put(const R4& v, S* to) { *reinterpret_cast<R4*>(to) = v; }
  static void put(const V3& v, S* to) { *reinterpret_cast<V3*>(to) = v; }

  static M4 Mul(const M4& a, const M4& b) { return a * b; }
  static M4 Inv(const M4& a) { return glm::inverse(a); }
  static S Det(const M4& a) { return glm::determinant(a); }
  static R4 MapRow(const R4& v, const M4& a) { return a * v; }
  static S Dot(const V3& a, const V3& b) { return glm::dot(a, b); }
  static V3 Cross(const V3& a, const V3& b) { return glm::cross(a, b); }
  static V3 Dir(const V3& a) { return glm::normalize(a); }
  static S Norm(const V3& a) { return glm::length(a); }
  static V3 Neg(const V3& a) { return -a; }
};

// ---- Single calls: k operations on inputs the compiler cannot see through.

// F as a function object, so that the call is direct and inlined.
template <auto F>
struct Call {
  template <class... A>
  auto operator()(const A&... a) const {
    return F(a...);
  }
};

template <class... In, class Op>
void repeat(long k, Op op, In... in) {
  for (long i = 0; i < k; ++i) {
    (DoNotOptimize(in), ...);
    auto r = op(in...);
    DoNotOptimize(r);
  }
}

template <class P, class S>
struct Singles {
  static constexpr S kRow[4] = {1, -2, 3, 0.5};
  static constexpr S kOther[3] = {0.5, 4, -1};
  static typename P::M4 m() { return P::matrix(kMatrix<S>); }
  static void Mul(long k) { repeat(k, Call<&P::Mul>{}, m(), typename P::M4(P::Inv(m()))); }
  static void Inv(long k) { repeat(k, Call<&P::Inv>{}, m()); }
  static void Det(long k) { repeat(k, Call<&P::Det>{}, m()); }
  static void MapRow(long k) { repeat(k, Call<&P::MapRow>{}, P::row(kRow), m()); }
  static void Dot(long k) { repeat(k, Call<&P::Dot>{}, P::vec(kRow), P::vec(kOther)); }
  static void Cross(long k) { repeat(k, Call<&P::Cross>{}, P::vec(kRow), P::vec(kOther)); }
  static void Dir(long k) { repeat(k, Call<&P::Dir>{}, P::vec(kRow)); }
  static void Neg(long k) { repeat(k, Call<&P::Neg>{}, P::vec(kRow)); }
};

// ---- Batches over n records, read from memory and written back.

template <class P, class S>
struct Batches {
  static void MapRow(const void* a, const void*, const void* m, std::size_t n, void* r) {
    const auto mm = P::matrix(static_cast<const S*>(m));
    const S* in = static_cast<const S*>(a);
    S* out = static_cast<S*>(r);
    for (std::size_t i = 0; i < n; ++i) P::put(P::MapRow(P::row(in + 4 * i), mm), out + 4 * i);
  }
  static void Dot(const void* a, const void* b, const void*, std::size_t n, void* r) {
    const S* x = static_cast<const S*>(a);
    const S* y = static_cast<const S*>(b);
    double* out = static_cast<double*>(r);
    for (std::size_t i = 0; i < n; ++i) out[i] = double(P::Dot(P::vec(x + 3 * i), P::vec(y + 3 * i)));
  }
  static void Cross(const void* a, const void* b, const void*, std::size_t n, void* r) {
    const S* x = static_cast<const S*>(a);
    const S* y = static_cast<const S*>(b);
    S* out = static_cast<S*>(r);
    for (std::size_t i = 0; i < n; ++i) P::put(P::Cross(P::vec(x + 3 * i), P::vec(y + 3 * i)), out + 3 * i);
  }
  static void Norm(const void* a, const void*, const void*, std::size_t n, void* r) {
    const S* x = static_cast<const S*>(a);
    double* out = static_cast<double*>(r);
    for (std::size_t i = 0; i < n; ++i) out[i] = double(P::Norm(P::vec(x + 3 * i)));
  }
  static void Dir(const void* a, const void*, const void*, std::size_t n, void* r) {
    const S* x = static_cast<const S*>(a);
    S* out = static_cast<S*>(r);
    for (std::size_t i = 0; i < n; ++i) P::put(P::Dir(P::vec(x + 3 * i)), out + 3 * i);
  }
};

// The stream loop: every input buffer read once, the output buffer written
// once, the least memory traffic any batch over these buffers can have. The
// output is a copy of the front of the first input; the rest of the inputs is
// summed into a value the compiler must keep.
void Stream(const void* const* ins, const std::size_t* in_bytes, int nin, void* out, std::size_t out_bytes) {
  // A plain loop of word copies (vectorised by the compiler), not memcpy,
  // whose large copies bypass the caches: the batches store as this does.
  using Word = unsigned long long;
  const std::size_t copied = (out_bytes < in_bytes[0] ? out_bytes : in_bytes[0]) / sizeof(Word) * sizeof(Word);
  const Word* from = static_cast<const Word*>(ins[0]);
  Word* to = static_cast<Word*>(out);
  for (std::size_t i = 0; i < copied / sizeof(Word); ++i) to[i] = from[i];
  if (copied < out_bytes) std::memset(static_cast<char*>(out) + copied, 0, out_bytes - copied);
  Word sum = 0;
  for (int k = 0; k < nin; ++k) {
    const std::size_t skip = k == 0 ? copied : 0;
    const unsigned char* p = static_cast<const unsigned char*>(ins[k]);
    const std::size_t words = (in_bytes[k] - skip) / sizeof sum;
    const Word* w = reinterpret_cast<const Word*>(p + skip);
    for (std::size_t i = 0; i < words; ++i) sum += w[i];
  }
  DoNotOptimize(sum);
}

template <template <class> class Peer, class S>
PeerKernels kernels_of(std::string_view op) {
  using One = Singles<Peer<S>, S>;
  using Many = Batches<Peer<S>, S>;
  if (op == "Mul4x4") return {&One::Mul, nullptr};
  if (op == "Inv4x4") return {&One::Inv, nullptr};
  if (op == "Det4x4") return {&One::Det, nullptr};
  if (op == "MapRow4x4") return {&One::MapRow, &Many::MapRow};
  if (op == "MapPoint3") return {nullptr, &Many::MapRow};
  if (op == "Dot3") return {&One::Dot, &Many::Dot};
  if (op == "Cross3") return {&One::Cross, &Many::Cross};
  if (op == "Dir3") return {&One::Dir, &Many::Dir};
  if (op == "Norm3") return {nullptr, &Many::Norm};
  if (op == "Neg3") return {&One::Neg, nullptr};
  return {};
}

template <class S>
PeerKernels kernels(std::string_view peer, std::string_view op) {
  if (peer == "eigen") return kernels_of<EigenPeer, S>(op);
  if (peer == "glm") return kernels_of<GlmPeer, S>(op);
  return {};
}

}  // namespace

#define PLUMB_PEER_ENTRY_NAME(b) plumb_bench_peers_##b
#define PLUMB_PEER_ENTRY(b) PLUMB_PEER_ENTRY_NAME(b)

extern "C" __attribute__((visibility("default"))) PeerLibrary PLUMB_PEER_ENTRY(PLUMB_PEER_BUILD)() {
  return {[](const char* peer, const char* op, char precision) {
            return precision == 'f' ? kernels<float>(peer, op) : kernels<double>(peer, op);
          },
          &Stream};
}
