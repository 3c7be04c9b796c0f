// The batch bodies: one operation over `count` records at once.
//
// Element i of every batch result is the single entry's result on element i,
// bit for bit: each element is computed by the very procedure of the single
// module (VectorBody::Dot, MatrixBody::MapRow, ...), called directly and
// inlined into the element loop. Nothing here does arithmetic of its own.
//
// The element loops are written so that the compiler may run several
// elements side by side in the lanes of a vector register: the loop declares
// that no element depends on another, and each lane carries out one
// element's sequence of IEEE steps unchanged (no reassociation, no fused
// multiply-add: the variants are compiled without the FMA instruction set and
// with contraction off). Isa names the instruction set a variant is compiled
// for (see batch/isa.h); it only keeps the variants' code apart.
//
// Arguments: those of the single entry in its order, each per-element
// argument a pointer to `count` contiguous records, a shared argument (the
// matrix of MapRow, the scalars of Scale and Mix) as in the single entry,
// then the count, then the result array. Each element's records are read
// before its result is written, and the loop runs forward where a result
// record is no longer than an argument record, backward where it is longer
// (FromCartesian), so a result array may be exactly an argument array; any
// other overlap is not allowed.
#pragma once

#include <cstddef>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

#include "batch/isa.h"
#include "frame/fault.h"
#include "arith/crmath_lanes.h"
#include "arith/environment.h"
#include "arith/numeric.h"
#include "homogeneous/body.h"
#include "matrices/matrix.h"
#include "quaternions/quaternion.h"
#include "vectors/extras.h"
#include "vectors/vector.h"

// Every call inside a batch entry is inlined into it (and it into its
// variant's procedure, batch/variant.cpp), so that a variant runs only code
// compiled for its own instruction set.
#define PLUMB_BATCH_ENTRY __attribute__((flatten)) static

namespace plumb::batch {

// The traits a single body is instantiated with inside a batch: its element
// type and shape. Isa makes every instantiation a variant's own.
template <class Elem, int N, class Isa>
struct Single {
  using E = Elem;
  static constexpr int n = N;
};

// f(i) for i = 0 .. count-1, in increasing order of i. Iterations are
// independent: iteration i reads element i of the arguments (and the shared
// arguments) and writes element i of the result only after reading. Run in
// the library's floating-point environment: through each, or after an entry
// has switched to it itself.
#if defined(__clang__)
// clang warns where it cannot vectorise such a loop (a call of hypot in it).
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wpass-failed"
#endif
template <class F>
inline void forward(std::size_t count, F f) noexcept {
#if defined(__clang__)
#pragma clang loop vectorize(assume_safety)
#elif defined(__GNUC__)
#pragma GCC ivdep
#endif
  for (std::size_t i = 0; i < count; ++i) f(i);
}

// f() in a procedure of its own (of each entry's and variant's, as f is the
// entry's lambda): the long loops' registers and stack frame stay out of the
// entry, whose batch of one record then costs what the single entry costs.
template <class F>
[[gnu::noinline]] void apart(const F& f) noexcept {
  f();
}

// The records of a batch in the library's floating-point environment (the
// batch entries are their own entry points: every one switches to it, here
// or itself): one record as one(0), the single body's code in the entry
// itself, more as many(), apart.
template <class One, class Many>
inline void one_or_many(std::size_t count, One one, Many many) noexcept {
  const FpEnvironment environment;  // the library's: see arith/environment.h
  if (count == 1) {
    one(0);
  } else {
    apart(many);
  }
}

// forward, through one_or_many.
template <class F>
inline void each(std::size_t count, F f) noexcept {
  one_or_many(count, f, [=] { forward(count, f); });
}

// f(i) for i = count-1 down to 0: for results longer than their arguments,
// so that writing element i never reaches the arguments of an element not
// yet read when the result array is the argument array.
template <class F>
inline void backward(std::size_t count, F f) noexcept {
#if defined(__clang__)
#pragma clang loop vectorize(assume_safety)
#elif defined(__GNUC__)
#pragma GCC ivdep
#endif
  for (std::size_t k = 0; k < count; ++k) f(count - 1 - k);
}
template <class F>
inline void each_backward(std::size_t count, F f) noexcept {
  one_or_many(count, f, [=] { backward(count, f); });
}
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

// f(i, shared) for i = 0 .. count-1, as forward, where shared points to the k
// elements of the batch's shared argument (the matrix of MapRow), which no
// result overlaps. A batch of one record is the single body's code in the
// entry itself; one of fewer than kFewRecords reads the shared argument
// where the caller keeps it, record by record as the single body does,
// without the set-up of the vector lanes. A longer one first copies it, bit
// for bit, into locals that the compiler keeps in registers, widened once
// for all the lanes, apart. Nothing is read when the batch is empty. Run
// after the entry has switched to the library's environment: the compiler
// may widen the copy's elements as early as it likes, and a caller's
// denormals-are-zero would flush them.
inline constexpr std::size_t kFewRecords = 16;

// A procedure of its own (of each entry's and variant's, as f is the
// entry's lambda), so that its registers leave those of the long loop alone,
// and with no loop across the records: each record's independent elements
// run side by side as in the single entry (for g++ by the straight-line
// vectoriser, which the build leaves off and this procedure turns on: with
// the loop vectoriser off, it is what puts a record's elements in lanes).
#if defined(__clang__)
template <class E, class F>
[[gnu::noinline, gnu::flatten]] void forward_in_place(std::size_t count, const E* shared, F f) noexcept {
#pragma clang loop vectorize(disable)
  for (std::size_t i = 0; i < count; ++i) f(i, shared);
}
#else
template <class E, class F>
[[gnu::noinline, gnu::flatten, gnu::optimize("no-tree-loop-vectorize", "tree-slp-vectorize")]] void forward_in_place(
    std::size_t count, const E* shared, F f) noexcept {
  for (std::size_t i = 0; i < count; ++i) f(i, shared);
}
#endif

// The copy of a longer batch's shared argument, made once, bit for bit.
template <class E, std::size_t k>
class Shared {
 public:
  explicit Shared(const E* x) noexcept {
    for (std::size_t i = 0; i < k; ++i) v_[i] = x[i];
  }
  const E* data() const noexcept { return v_; }

 private:
  E v_[k];
};

template <std::size_t k, class E, class F>
inline void forward_shared(std::size_t count, const E* shared, F f) noexcept {
  if (count == 1) {
    f(0, shared);
  } else if (count < kFewRecords) {
    forward_in_place(count, shared, f);
  } else {
    apart([=] {
      const Shared<E, k> local(shared);
      forward(count, [&](std::size_t i) { f(i, local.data()); });
    });
  }
}

// A vector of lanes read from elements in memory, and written back: one
// load or store of the whole vector each (a copy of several vectors at once
// may go through a temporary on the stack, written in halves and read back
// whole, which the processor cannot forward).
template <class V, class E>
[[gnu::always_inline]] inline V load_lanes(const E* p) noexcept {
  V v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <class V, class E>
[[gnu::always_inline]] inline void store_lanes(E* p, const V& v) noexcept {
  std::memcpy(p, &v, sizeof v);
}

// The lanes of a variant's vector registers, in doubles (the hypot of
// arith/crmath_lanes.h, the single-precision maps); 1 where the baseline has
// none.
template <class Isa>
inline constexpr int kDoubleLanes = arith::kWidestLanes >= 2 ? 2 : 1;
template <>
inline constexpr int kDoubleLanes<Avx2> = 4;
template <>
inline constexpr int kDoubleLanes<Avx512> = 8;

// MapRow of single-precision row vectors of 4 elements by one 4x4 matrix
// (R4x4Batch.MapRow, HR3Batch.MapPoint), W / 4 records side by side in the
// W double lanes of a vector: the matrix widened once into four vectors
// (row k of it in each record's lanes), each block of records read whole
// and widened, element k of each record spread over its record's lanes, and
// Matrix::mapped (the single MapRow's sums, in its order) in every lane,
// each lane rounded once to single; the block's results stored whole. The
// records after the last whole block take the single MapRow.
template <class Matrix, class Isa>
struct SingleRowMaps {
  static constexpr int W = kDoubleLanes<Isa>;
  static constexpr bool kByLanes = std::is_same_v<typename Matrix::E, float> && Matrix::N == 4 && W >= 4;
  static constexpr std::size_t R = static_cast<std::size_t>(W) / 4;  // records per vector
  using Real = arith::Lanes<(W >= 2 ? W : 2)>;
  typedef float Singles __attribute__((vector_size(4 * (W >= 2 ? W : 2))));
  using Four = std::array<Real, 4>;

  [[gnu::noinline]] static void run(const float* a, const float* m, std::size_t count, float* r) noexcept {
    Four rows;
    for (int k = 0; k < 4; ++k) {
      for (int l = 0; l < W; ++l) rows[k][l] = widen(m[4 * k + l % 4]);
    }
    const std::size_t whole = count - count % R;
    for (std::size_t i = 0; i < whole; i += R) {
      const Four spread = spread_elements(widened(a + 4 * i), std::make_index_sequence<W>());
      const Real t = Matrix::mapped([&](int k) { return spread[k]; }, [&](int k) { return rows[k]; });
      const Singles out = __builtin_convertvector(t, Singles);  // store<float> in every lane
      std::memcpy(r + 4 * i, &out, sizeof out);
    }
    for (std::size_t i = whole; i < count; ++i) Matrix::MapRow(a + 4 * i, m, r + 4 * i);
  }

 private:
  // W single-precision elements, widened (exactly) into the W double lanes:
  // one load and one conversion of the whole vector, which g++ makes two
  // halves of when it lowers the generic conversion.
  static Real widened(const float* p) noexcept {
#if defined(__AVX512F__)
    if constexpr (W == 8) return reinterpret_cast<Real>(_mm512_maskz_cvtps_pd(0xff, _mm256_loadu_ps(p)));  // no undefined lanes
#endif
#if defined(__AVX__)
    if constexpr (W == 4) return reinterpret_cast<Real>(_mm256_cvtps_pd(_mm_loadu_ps(p)));
#endif
    Singles block;
    std::memcpy(&block, p, sizeof block);
    return __builtin_convertvector(block, Real);
  }
  // Element k of each record in all four lanes of that record.
  template <std::size_t... L>
  static Four spread_elements(Real v, std::index_sequence<L...>) noexcept {
    return {__builtin_shufflevector(v, v, (L / 4 * 4 + 0)...), __builtin_shufflevector(v, v, (L / 4 * 4 + 1)...),
            __builtin_shufflevector(v, v, (L / 4 * 4 + 2)...), __builtin_shufflevector(v, v, (L / 4 * 4 + 3)...)};
  }
};

// ---- Vectors ---------------------------------------------------------------

// M: the batch module's traits (E, n, descriptor_address(); frame/modules.h).
template <class M, class Isa>
struct VectorBatch {
  using E = typename M::E;
  static constexpr int n = M::n;
  using One = vectors::VectorBody<Single<E, n, Isa>>;
  using Extras = vectors::ExtrasBody<Single<E, n, Isa>>;
  static constexpr std::size_t k = n;  // elements of one record

  PLUMB_BATCH_ENTRY void Add(const E* a, const E* b, std::size_t count, E* r) noexcept {
    each(count, [=](std::size_t i) { One::Add(a + k * i, b + k * i, r + k * i); });
  }
  PLUMB_BATCH_ENTRY void Sub(const E* a, const E* b, std::size_t count, E* r) noexcept {
    each(count, [=](std::size_t i) { One::Sub(a + k * i, b + k * i, r + k * i); });
  }
  PLUMB_BATCH_ENTRY void Neg(const E* a, std::size_t count, E* r) noexcept {
    each(count, [=](std::size_t i) { One::Neg(a + k * i, r + k * i); });
  }
  PLUMB_BATCH_ENTRY void Scale(double s, const E* a, std::size_t count, E* r) noexcept {
    each(count, [=](std::size_t i) { One::Scale(s, a + k * i, r + k * i); });
  }
  PLUMB_BATCH_ENTRY void Mix(double s, const E* a, double t, const E* b, std::size_t count, E* r) noexcept {
    each(count, [=](std::size_t i) { One::Mix(s, a + k * i, t, b + k * i, r + k * i); });
  }
  PLUMB_BATCH_ENTRY void Norm(const E* a, std::size_t count, double* r) noexcept {
    if constexpr (kByLanes) {
      each_by_lanes(count, [=](std::size_t i) { put(length(gathered(a + k * i)), r + i); },
                    [=](std::size_t i) { r[i] = One::Norm(a + k * i); });
    } else {
      each(count, [=](std::size_t i) { r[i] = One::Norm(a + k * i); });
    }
  }
  PLUMB_BATCH_ENTRY void NormSqr(const E* a, std::size_t count, double* r) noexcept {
    each(count, [=](std::size_t i) { r[i] = One::NormSqr(a + k * i); });
  }
  PLUMB_BATCH_ENTRY void Dist(const E* a, const E* b, std::size_t count, double* r) noexcept {
    if constexpr (kByLanes) {
      each_by_lanes(count, [=](std::size_t i) { put(length(One::difference_of(gathered(a + k * i), gathered(b + k * i))), r + i); },
                    [=](std::size_t i) { r[i] = One::Dist(a + k * i, b + k * i); });
    } else {
      each(count, [=](std::size_t i) { r[i] = One::Dist(a + k * i, b + k * i); });
    }
  }
  PLUMB_BATCH_ENTRY void DistSqr(const E* a, const E* b, std::size_t count, double* r) noexcept {
    each(count, [=](std::size_t i) { r[i] = One::DistSqr(a + k * i, b + k * i); });
  }
  PLUMB_BATCH_ENTRY void Dot(const E* a, const E* b, std::size_t count, double* r) noexcept {
    each(count, [=](std::size_t i) { r[i] = One::Dot(a + k * i, b + k * i); });
  }
  PLUMB_BATCH_ENTRY void Dir(const E* a, std::size_t count, E* r) noexcept {
    if constexpr (kByLanes) {
      each_by_lanes(count, [=](std::size_t i) {
            const Components v = gathered(a + k * i);
            scattered(One::divided(v, length(v)), r + k * i);
          },
          [=](std::size_t i) { One::Dir(a + k * i, r + k * i); });
    } else {
      each(count, [=](std::size_t i) { One::Dir(a + k * i, r + k * i); });
    }
  }
  // The cross product of the vector extras, three components only.
  PLUMB_BATCH_ENTRY void Cross(const E* a, const E* b, std::size_t count, E* r) noexcept
    requires(n == 3)
  {
    each(count, [=](std::size_t i) { Extras::Cross(a + k * i, b + k * i, r + k * i); });
  }

 private:
  // The lengths of LR2 and LR3 (hypot) of W records at once, in the lanes
  // of the variant's vector registers, lane l holding record l of a block:
  // the single body's steps, each hypot correctly rounded in every lane.
  // The records after the last whole block take the single body's path.
  static constexpr int W = kDoubleLanes<Isa>;
  static constexpr bool kByLanes = One::kEuclid == One::Euclid::kHypot && W > 1;
  using Hypot = arith::HypotLanes<(W > 1 ? W : 2), Isa>;
  using Lane = typename Hypot::Real;
  using Components = std::array<Lane, n>;  // component c of the W records

  // Through one_or_many: block(i) for each whole block of W records from
  // record i, then one(i) for each record after the last whole block.
  template <class Block, class Record>
  static void each_by_lanes(std::size_t count, Block block, Record one) noexcept {
    one_or_many(count, one, [=] {
      const std::size_t whole = count - count % W;
      for (std::size_t i = 0; i < whole; i += W) block(i);
      forward(count - whole, [=](std::size_t j) { one(whole + j); });
    });
  }

  // The n * W elements of W records, read as n vectors of W elements and
  // shuffled so that vector c holds component c of every record (two
  // shuffles of two vectors where n is 3). Written back the other way.
  static Components gathered(const E* a) noexcept {
    Lane v[n];
    for (int c = 0; c < n; ++c) v[c] = load_lanes<Lane>(a + W * c);
    return components(v, std::make_index_sequence<n>(), std::make_index_sequence<W>());
  }
  static void scattered(const Components& d, E* r) noexcept {
    const auto v = records(d, std::make_index_sequence<n>(), std::make_index_sequence<W>());
    for (int c = 0; c < n; ++c) store_lanes(r + W * c, v[c]);
  }
  // Element g of the block is component g % n of record g / n, at place
  // g % W of vector g / W.
  template <std::size_t... C, std::size_t... L>
  static Components components(const Lane (&v)[n], std::index_sequence<C...>, std::index_sequence<L...>) noexcept {
    return {component<C, L...>(v)...};
  }
  template <std::size_t c, std::size_t... L>
  static Lane component(const Lane (&v)[n]) noexcept {
    constexpr std::size_t kW = W;
    const Lane t = __builtin_shufflevector(v[0], v[1], (n * L + c < 2 * kW ? n * L + c : 0)...);
    if constexpr (n == 2) {
      return t;
    } else {
      return __builtin_shufflevector(t, v[n - 1], (n * L + c < 2 * kW ? L : n * L + c - kW)...);
    }
  }
  template <std::size_t... J, std::size_t... P>
  static std::array<Lane, n> records(const Components& d, std::index_sequence<J...>, std::index_sequence<P...>) noexcept {
    return {record<J, P...>(d)...};
  }
  // Vector j of the records: place p holds element g = W j + p.
  template <std::size_t j, std::size_t... P>
  static Lane record(const Components& d) noexcept {
    constexpr std::size_t kW = W;
    const Lane t = __builtin_shufflevector(d[0], d[1], ((kW * j + P) % n < 2 ? ((kW * j + P) % n) * kW + (kW * j + P) / n : 0)...);
    if constexpr (n == 2) {
      return t;
    } else {
      return __builtin_shufflevector(t, d[2], ((kW * j + P) % n < 2 ? P : kW + (kW * j + P) / n)...);
    }
  }
  static void put(Lane x, double* r) noexcept {
    for (int l = 0; l < W; ++l) r[l] = x[l];
  }
  static Lane length(const Components& v) noexcept {
    return One::hypot_length(v, [](Lane x, Lane y) { return Hypot::hypot(x, y); });
  }
};

// ---- Matrices --------------------------------------------------------------

template <class M, class Isa>
struct MatrixBatch {
  using E = typename M::E;
  static constexpr int N = M::n;
  static_assert(N >= 2 && N <= 4);
  using One = matrices::MatrixBody<Single<E, N, Isa>>;
  using RowExtras = vectors::ExtrasBody<Single<E, N, Isa>>;
  static constexpr std::size_t kRow = N;
  static constexpr std::size_t kMat = N * N;

  // One matrix m, many row vectors a.
  PLUMB_BATCH_ENTRY void MapRow(const E* a, const E* m, std::size_t count, E* r) noexcept {
    const FpEnvironment environment;
    if constexpr (SingleRowMaps<One, Isa>::kByLanes) {
      if (count >= kFewRecords) return SingleRowMaps<One, Isa>::run(a, m, count, r);
    }
    forward_shared<kMat>(count, m, [=](std::size_t i, const E* mm) { One::MapRow(a + kRow * i, mm, r + kRow * i); });
  }
  // One matrix m, many column vectors a.
  PLUMB_BATCH_ENTRY void MapCol(const E* m, const E* a, std::size_t count, E* r) noexcept {
    const FpEnvironment environment;
    forward_shared<kMat>(count, m, [=](std::size_t i, const E* mm) { One::MapCol(mm, a + kRow * i, r + kRow * i); });
  }
  // Many pairs.
  PLUMB_BATCH_ENTRY void Mul(const E* m, const E* n, std::size_t count, E* r) noexcept {
    each(count, [=](std::size_t i) { One::Mul(m + kMat * i, n + kMat * i, r + kMat * i); });
  }
  PLUMB_BATCH_ENTRY void Det(const E* m, std::size_t count, double* r) noexcept {
    each(count, [=](std::size_t i) { r[i] = det(m + kMat * i); });
  }
  PLUMB_BATCH_ENTRY void Inv(const E* m, std::size_t count, E* r) noexcept {
    each(count, [=](std::size_t i) { One::Inv(m + kMat * i, r + kMat * i); });
  }

 private:
  // The single Det: its own formula for order 2; for orders 3 and 4 the
  // vector extras' Det of the rows, which the single module reaches through
  // the extras table and the batch calls directly (the same procedure).
  static double det(const E* m) noexcept {
    if constexpr (N == 2) {
      return One::Det(m);
    } else if constexpr (N == 3) {
      return RowExtras::Det(m, m + 3, m + 6);
    } else {
      return RowExtras::Det(m, m + 4, m + 8, m + 12);
    }
  }
};

// ---- Homogeneous geometry --------------------------------------------------

// The first element of a batch whose single entry would report a fault: such
// an element gets NaN in every component, the others are computed, and the
// fault is reported once, after the whole batch, with this index (see
// report_first).
class FirstFault {
 public:
  void note(std::size_t i) noexcept {
    if (i < first_) first_ = i;
  }
  bool any() const noexcept { return first_ != kNone; }
  std::size_t index() const noexcept { return first_; }

 private:
  static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
  std::size_t first_ = kNone;
};

// The largest index a fault code can carry: 16 * site + kind must fit an int.
inline constexpr std::size_t kMaxFaultIndex = (std::numeric_limits<int>::max() - 15) / 16;

// A batch fault report: the batch module's descriptor and the code
// 16 * site + PLUMB_FAULT_BATCH_ELEMENT, the site the index of the first
// faulty element (kMaxFaultIndex for that index or any larger one).
template <class M>
void report_first(const FirstFault& f, const char* operation, const char* reason) noexcept {
  if (!f.any()) return;
  const std::size_t site = f.index() < kMaxFaultIndex ? f.index() : kMaxFaultIndex;
  plumb_report_check(M::descriptor_address(), frame::fault_code(static_cast<int>(site), PLUMB_FAULT_BATCH_ELEMENT),
                     operation, reason);
}

// M::n is the dimension: 2 for the plane (PlanarBody, 3x3 maps), 3 for
// space (SpatialBody, 4x4 maps). MapPoint is MapRow of dir, MapPlane
// (MapLine in the plane) is MapCol of inv, exactly as the single entries
// call them.
template <class M, class Isa>
struct HomogeneousBatch {
  using E = typename M::E;
  static constexpr int Dim = M::n;
  static_assert(Dim == 2 || Dim == 3);
  static constexpr int kCoords = Dim + 1;  // elements of a point or hyperplane
  using Matrix = matrices::MatrixBody<Single<E, kCoords, Isa>>;
  // The single body's traits: a fault it would report names the batch
  // module (it reports none here: ToCartesian tests the weight first).
  struct Traits {
    using E = typename M::E;
    static const plumb_ModuleHeader& descriptor() noexcept {
      return *static_cast<const plumb_ModuleHeader*>(M::descriptor_address());
    }
  };
  using One = homogeneous::HomogeneousBody<Traits, Dim>;
  static constexpr std::size_t kPoint = kCoords;
  static constexpr std::size_t kCartesian = Dim;
  static constexpr std::size_t kMapSize = kCoords * kCoords;  // dir; inv follows

  PLUMB_BATCH_ENTRY void FromCartesian(const E* c, std::size_t count, E* r) noexcept {
    each_backward(count, [=](std::size_t i) { One::FromCartesian(c + kCartesian * i, r + kPoint * i); });
  }

  // A point of weight zero (+0 or -0) gets NaN coordinates; the first such
  // point is reported once, after the batch.
  PLUMB_BATCH_ENTRY void ToCartesian(const E* p, std::size_t count, E* r) noexcept {
    FirstFault fault;
    const FpEnvironment environment;
    for (std::size_t i = 0; i < count; ++i) {
      const E* pi = p + kPoint * i;
      E* ri = r + kCartesian * i;
      if (pi[0] == E{0}) {
        for (std::size_t j = 0; j < kCartesian; ++j) ri[j] = std::numeric_limits<E>::quiet_NaN();
        fault.note(i);
      } else {
        One::ToCartesian(pi, ri);
      }
    }
    report_first<M>(fault, "ToCartesian",
                    "points of weight zero in the batch, the first at the index of the site: their Cartesian "
                    "coordinates are NaN, the other points are computed");
  }

  // One map m, many points p.
  PLUMB_BATCH_ENTRY void MapPoint(const E* p, const E* m, std::size_t count, E* r) noexcept {
    const FpEnvironment environment;
    if constexpr (SingleRowMaps<Matrix, Isa>::kByLanes) {
      if (count >= kFewRecords) return SingleRowMaps<Matrix, Isa>::run(p, m, count, r);
    }
    forward_shared<kMapSize>(count, m, [=](std::size_t i, const E* dir) { Matrix::MapRow(p + kPoint * i, dir, r + kPoint * i); });
  }

  // One map m, many planes (lines in the plane): column vectors under inv.
  PLUMB_BATCH_ENTRY void MapPlane(const E* P, const E* m, std::size_t count, E* r) noexcept
    requires(Dim == 3)
  {
    MapHyperplane(P, m, count, r);
  }
  PLUMB_BATCH_ENTRY void MapLine(const E* L, const E* m, std::size_t count, E* r) noexcept
    requires(Dim == 2)
  {
    MapHyperplane(L, m, count, r);
  }

 private:
  static void MapHyperplane(const E* P, const E* m, std::size_t count, E* r) noexcept {
    const FpEnvironment environment;
    const E* inv = count == 0 ? m : m + kMapSize;  // no offset from a null map
    forward_shared<kMapSize>(count, inv, [=](std::size_t i, const E* v) { Matrix::MapCol(v, P + kPoint * i, r + kPoint * i); });
  }
};

// ---- Quaternions -----------------------------------------------------------

// Mul and Slerp over pairs (Slerp with one t); Rotate turns many vectors by
// one quaternion; ToRotation makes one matrix of each quaternion. Rotate and
// ToRotation check what the single entries check, the zero quaternion: its
// results are NaN, the others are computed, and one fault is reported after
// the batch (ToRotation: the first zero quaternion's index, kind
// PLUMB_FAULT_BATCH_ELEMENT; Rotate: a failed check of its shared
// quaternion, the batch entry's number as the site, every result NaN).
template <class M, class Isa>
struct QuaternionBatch {
  using E = typename M::E;
  struct Traits {
    using E = typename M::E;
  };
  using One = quaternions::QuaternionBody<Traits>;
  using Wide = typename One::Wide;
  static constexpr std::size_t kQ = 4;
  static constexpr std::size_t kV = 3;
  static constexpr std::size_t kMat = 9;
  static constexpr int kRotateSite = PLUMB_ENTRY_NUMBER(QuaternionBatchTable<E>, Rotate);

  PLUMB_BATCH_ENTRY void Mul(const E* a, const E* b, std::size_t count, E* r) noexcept {
    each(count, [=](std::size_t i) { One::Mul(a + kQ * i, b + kQ * i, r + kQ * i); });
  }

  // One quaternion a, many vectors v.
  PLUMB_BATCH_ENTRY void Rotate(const E* a, const E* v, std::size_t count, E* r) noexcept {
    const FpEnvironment environment;  // before the quaternion is widened
    if (count == 0) return;
    const Wide q = vectors::widened<4>(a);  // once, into locals: no result overlaps it
    const double s = One::Four::ss(q);
    if (s == 0.0) {
      for (std::size_t j = 0; j < kV * count; ++j) r[j] = std::numeric_limits<E>::quiet_NaN();
      plumb_report_check(M::descriptor_address(), frame::fault_code(kRotateSite, PLUMB_FAULT_ASSERTION), "Rotate",
                         "the quaternion is zero: it turns no vector, and every result is NaN");
      return;
    }
    const double k = 2.0 / s;
    forward(count, [&](std::size_t i) { One::rotate(q, k, v + kV * i, r + kV * i); });
  }

  PLUMB_BATCH_ENTRY void Slerp(const E* a, const E* b, double t, std::size_t count, E* r) noexcept {
    each(count, [=](std::size_t i) { One::Slerp(a + kQ * i, b + kQ * i, t, r + kQ * i); });
  }

  // The result records (9 elements) are longer than the arguments (4): the
  // elements are walked backward. The first zero quaternion is found first,
  // before any result is written.
  PLUMB_BATCH_ENTRY void ToRotation(const E* a, std::size_t count, E* r) noexcept {
    const FpEnvironment environment;
    FirstFault fault;
    for (std::size_t i = 0; i < count; ++i) {
      if (One::Four::ss(vectors::widened<4>(a + kQ * i)) == 0.0) {
        fault.note(i);
        break;
      }
    }
    each_backward(count, [=](std::size_t i) {
      const Wide q = vectors::widened<4>(a + kQ * i);
      const double s = One::Four::ss(q);
      const std::array<E, kMat> m = One::rotation(q, 2.0 / s);
      const bool zero = s == 0.0;
      for (std::size_t j = 0; j < kMat; ++j) r[kMat * i + j] = zero ? std::numeric_limits<E>::quiet_NaN() : m[j];
    });
    report_first<M>(fault, "ToRotation",
                    "zero quaternions in the batch, the first at the index of the site: their matrices are NaN, the "
                    "others are computed");
  }
};

}  // namespace plumb::batch
