// The batch tables, through the exported tables as a client calls them: every
// entry of every batch module against its single entry, element by element
// and bit for bit, for counts 0, 1, odd tails and a million, at misaligned
// addresses, over special values, in place, and with guards around every
// result. The suite runs once per variant (PLUMB_VARIANT, see
// tests/CMakeLists.txt); the last test checks that the variable selects them.
#include <gtest/gtest.h>

#if defined(_WIN32)
#include <stdlib.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "plumb/abi.h"
#include "plumb/batch.h"
#include "plumb/plumb.h"
#if defined(_WIN32)
#include "pe_file.h"
#else
#include "elf_file.h"
#endif
#include "support.h"

namespace {

using plumb::test::bits;
using plumb::test::FaultRecorder;

constexpr std::size_t kMillion = 1000000;
// One, odd tails around every lane count up to sixteen, and a million.
constexpr std::size_t kCounts[] = {1, 2, 3, 5, 7, 9, 15, 17, 31, 33, 255, kMillion};

// ---- values ----------------------------------------------------------------

// Elements drawn from ordinary values and, one time in four, special ones:
// signed zeros, infinities, NaN, subnormals, the largest and the smallest
// normal numbers, huge and tiny values.
template <class E>
class Draw {
 public:
  explicit Draw(uint64_t seed) : g_(seed) {}
  E operator()() {
    if (g_() % 4 != 0) return static_cast<E>(ordinary());
    using L = std::numeric_limits<E>;
    static const E specials[] = {E{0},          -E{0},           L::infinity(),  -L::infinity(), L::quiet_NaN(),
                                 L::denorm_min(), -L::denorm_min(), L::min() / 4,  L::max(),       -L::max() / 2,
                                 L::min(),      static_cast<E>(1e-30), static_cast<E>(3e30), E{1}, -E{1}};
    return specials[g_() % std::size(specials)];
  }
  double scalar() { return static_cast<double>((*this)()); }

 private:
  // Uniform in [-8, 8), from 53 random bits. (Not uniform_real_distribution:
  // clang's aarch64 build of it takes a quad-precision logarithm per draw.)
  double ordinary() { return static_cast<double>(g_() >> 11) * 0x1p-49 - 8.0; }

  std::mt19937_64 g_;
};

// The same bits, or NaN on both sides (NaN payloads are not part of the
// contract).
template <class X>
bool same(X a, X b) {
  return (std::isnan(a) && std::isnan(b)) || bits(a) == bits(b);
}

// count records of k elements, one element off any larger alignment, with
// guard elements on both sides.
template <class X>
class Records {
 public:
  static constexpr std::size_t kGuard = 16;
  Records(std::size_t k, std::size_t count) : k_(k), count_(count), store_(k * count + 2 * kGuard + 1) {
    for (X& x : store_) x = guard();
  }
  X* data() { return store_.data() + kGuard + 1; }
  X* record(std::size_t i) { return data() + k_ * i; }
  std::size_t size() const { return k_ * count_; }
  template <class D>
  void fill(D& draw) {
    for (std::size_t i = 0; i < size(); ++i) data()[i] = draw();
  }
  bool guards_intact() const {
    for (std::size_t i = 0; i < store_.size(); ++i) {
      if (i >= kGuard + 1 && i < kGuard + 1 + size()) continue;
      if (bits(store_[i]) != bits(guard())) return false;
    }
    return true;
  }

 private:
  static X guard() { return static_cast<X>(-1234.5); }
  std::size_t k_, count_;
  std::vector<X> store_;
};

// ---- the comparison ----------------------------------------------------------

// One batch entry: per-element arguments a (ka elements) and b (kb, 0 if
// none), a shared argument m (km, 0 if none), results of kr elements of type
// R. batch(a, b, m, count, r) calls the batch entry; single(a, b, m, r) the
// single one on one element. fault_module: the batch module of an entry whose
// elements may fault (ToCartesian), else null.
template <class E, class R>
struct Entry {
  const char* name;
  std::size_t ka, kb, km, kr;
  std::function<void(const E*, const E*, const E*, std::size_t, R*)> batch;
  std::function<void(const E*, const E*, const E*, R*)> single;
  const void* fault_module = nullptr;
  std::size_t fault_zeros = 1;  // how many leading elements of a faulty element are zero
};

template <class E, class R>
void check_count(const Entry<E, R>& e, std::size_t count, uint64_t seed) {
  SCOPED_TRACE(std::string(e.name) + ", count " + std::to_string(count));
  Draw<E> draw(seed);
  Records<E> a(e.ka, count), b(e.kb, count), m(e.km, 1);
  a.fill(draw);
  b.fill(draw);
  m.fill(draw);
  if (e.fault_module != nullptr) {
    // ToCartesian: weight zero on some points (+0 and -0), the first at an
    // index that depends on the count.
    // ToRotation: zero quaternions likewise.
    for (std::size_t i = count / 3; i < count; i += 5) {
      for (std::size_t j = 0; j < e.fault_zeros; ++j) a.record(i)[j] = ((i + j) % 2 == 0) ? E{0} : -E{0};
    }
  }

  // The single entry on every element.
  Records<R> expected(e.kr, count);
  std::vector<bool> faulty(count, false);
  {
    FaultRecorder recorder;
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t before = FaultRecorder::reports().size();
      e.single(a.record(i), e.kb ? b.record(i) : nullptr, e.km ? m.data() : nullptr, expected.record(i));
      faulty[i] = FaultRecorder::reports().size() != before;
    }
  }

  Records<R> got(e.kr, count);
  FaultRecorder recorder;
  e.batch(a.data(), e.kb ? b.data() : nullptr, e.km ? m.data() : nullptr, count, got.data());
  EXPECT_TRUE(got.guards_intact()) << "written outside the result";

  std::size_t first_faulty = count;
  std::size_t mismatches = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (faulty[i] && first_faulty == count) first_faulty = i;
    for (std::size_t j = 0; j < e.kr; ++j) {
      const R want = faulty[i] ? std::numeric_limits<R>::quiet_NaN() : expected.record(i)[j];
      const R have = got.record(i)[j];
      if (!same(want, have) && mismatches++ < 5) {
        ADD_FAILURE() << "element " << i << " component " << j << ": batch " << have << " (0x" << std::hex
                      << bits(have) << "), single " << want << " (0x" << bits(want) << ")" << std::dec;
      }
    }
  }
  EXPECT_EQ(mismatches, 0u);

  // One report for the whole batch, naming its first faulty element.
  if (first_faulty < count) {
    ASSERT_EQ(FaultRecorder::reports().size(), 1u);
    EXPECT_EQ(FaultRecorder::reports()[0].module, e.fault_module);
    EXPECT_EQ(FaultRecorder::reports()[0].code, 16 * static_cast<int>(first_faulty) + PLUMB_FAULT_BATCH_ELEMENT);
  } else {
    EXPECT_TRUE(FaultRecorder::reports().empty());
  }

  // In place: the result array is the first argument array (of room for the
  // longer of the two records).
  if constexpr (std::is_same_v<R, E>) {
    if (e.kr >= e.ka && count < kMillion) {
      FaultRecorder quiet;
      Records<E> inout(e.kr, count);
      std::memcpy(inout.data(), a.data(), a.size() * sizeof(E));
      e.batch(inout.data(), e.kb ? b.data() : nullptr, e.km ? m.data() : nullptr, count, inout.data());
      for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t j = 0; j < e.kr; ++j) {
          const R want = faulty[i] ? std::numeric_limits<R>::quiet_NaN() : expected.record(i)[j];
          ASSERT_TRUE(same(want, inout.record(i)[j])) << "in place, element " << i;
        }
      }
    }
  }
}

template <class E, class R>
void check(const Entry<E, R>& e) {
  // Nothing is read or written for no records, not even through null pointers.
  {
    FaultRecorder recorder;
    e.batch(nullptr, nullptr, nullptr, 0, nullptr);
    EXPECT_TRUE(FaultRecorder::reports().empty()) << e.name;
  }
  uint64_t seed = 1;
  for (std::size_t count : kCounts) check_count(e, count, seed++);
}

// ---- the entries of each batch family ----------------------------------------------

template <class E>
using Into = Entry<E, E>;
template <class E>
using Scalars = Entry<E, double>;

// The three-component extras of the element's precision, whose Cross the
// vector batches of three components batch.
template <class E>
const auto& extras3() {
  if constexpr (std::is_same_v<E, float>) {
    return MI_R3Extras;
  } else {
    return MI_LR3Extras;
  }
}

template <class E, int n, const plumb::VectorBatchTable<E>& B, const plumb::VectorTable<E>& S>
void check_vector_batch() {
  const std::size_t k = n;
  Draw<E> shared(99);
  const double s = 0.75, t = -3.5;
  const double odd_s = shared.scalar();  // a special or ordinary scale
  check(Into<E>{"Add", k, k, 0, k, [](auto a, auto b, auto, auto c, auto r) { B.Add(a, b, c, r); },
                [](auto a, auto b, auto, auto r) { S.Add(a, b, r); }});
  check(Into<E>{"Sub", k, k, 0, k, [](auto a, auto b, auto, auto c, auto r) { B.Sub(a, b, c, r); },
                [](auto a, auto b, auto, auto r) { S.Sub(a, b, r); }});
  check(Into<E>{"Neg", k, 0, 0, k, [](auto a, auto, auto, auto c, auto r) { B.Neg(a, c, r); },
                [](auto a, auto, auto, auto r) { S.Neg(a, r); }});
  for (double scale : {s, odd_s}) {
    check(Into<E>{"Scale", k, 0, 0, k, [=](auto a, auto, auto, auto c, auto r) { B.Scale(scale, a, c, r); },
                  [=](auto a, auto, auto, auto r) { S.Scale(scale, a, r); }});
  }
  check(Into<E>{"Mix", k, k, 0, k, [=](auto a, auto b, auto, auto c, auto r) { B.Mix(s, a, t, b, c, r); },
                [=](auto a, auto b, auto, auto r) { S.Mix(s, a, t, b, r); }});
  check(Scalars<E>{"Norm", k, 0, 0, 1, [](auto a, auto, auto, auto c, auto r) { B.Norm(a, c, r); },
                   [](auto a, auto, auto, auto r) { *r = S.Norm(a); }});
  check(Scalars<E>{"NormSqr", k, 0, 0, 1, [](auto a, auto, auto, auto c, auto r) { B.NormSqr(a, c, r); },
                   [](auto a, auto, auto, auto r) { *r = S.NormSqr(a); }});
  check(Scalars<E>{"Dist", k, k, 0, 1, [](auto a, auto b, auto, auto c, auto r) { B.Dist(a, b, c, r); },
                   [](auto a, auto b, auto, auto r) { *r = S.Dist(a, b); }});
  check(Scalars<E>{"DistSqr", k, k, 0, 1, [](auto a, auto b, auto, auto c, auto r) { B.DistSqr(a, b, c, r); },
                   [](auto a, auto b, auto, auto r) { *r = S.DistSqr(a, b); }});
  check(Scalars<E>{"Dot", k, k, 0, 1, [](auto a, auto b, auto, auto c, auto r) { B.Dot(a, b, c, r); },
                   [](auto a, auto b, auto, auto r) { *r = S.Dot(a, b); }});
  check(Into<E>{"Dir", k, 0, 0, k, [](auto a, auto, auto, auto c, auto r) { B.Dir(a, c, r); },
                [](auto a, auto, auto, auto r) { S.Dir(a, r); }});
  if constexpr (n == 3) {
    check(Into<E>{"Cross", k, k, 0, k, [](auto a, auto b, auto, auto c, auto r) { B.Cross(a, b, c, r); },
                  [](auto a, auto b, auto, auto r) { extras3<E>().Cross(a, b, r); }});
  } else {
    EXPECT_EQ(B.Cross, nullptr);
  }
}

template <class E, int N, const plumb::MatrixBatchTable<E>& B, const plumb::MatrixTable<E>& S>
void check_matrix_batch() {
  const std::size_t row = N, mat = N * N;
  check(Into<E>{"MapRow", row, 0, mat, row, [](auto a, auto, auto m, auto c, auto r) { B.MapRow(a, m, c, r); },
                [](auto a, auto, auto m, auto r) { S.MapRow(a, m, r); }});
  check(Into<E>{"MapCol", row, 0, mat, row, [](auto a, auto, auto m, auto c, auto r) { B.MapCol(m, a, c, r); },
                [](auto a, auto, auto m, auto r) { S.MapCol(m, a, r); }});
  check(Into<E>{"Mul", mat, mat, 0, mat, [](auto a, auto b, auto, auto c, auto r) { B.Mul(a, b, c, r); },
                [](auto a, auto b, auto, auto r) { S.Mul(a, b, r); }});
  check(Scalars<E>{"Det", mat, 0, 0, 1, [](auto a, auto, auto, auto c, auto r) { B.Det(a, c, r); },
                   [](auto a, auto, auto, auto r) { *r = S.Det(a); }});
  check(Into<E>{"Inv", mat, 0, 0, mat, [](auto a, auto, auto, auto c, auto r) { B.Inv(a, c, r); },
                [](auto a, auto, auto, auto r) { S.Inv(a, r); }});
}

template <class E, int D, const auto& B, const auto& S>
void check_homogeneous_batch(const void* module) {
  const std::size_t point = D + 1, map = 2 * (D + 1) * (D + 1);
  check(Into<E>{"FromCartesian", D, 0, 0, point, [](auto a, auto, auto, auto c, auto r) { B.FromCartesian(a, c, r); },
                [](auto a, auto, auto, auto r) { S.FromCartesian(a, r); }});
  check(Into<E>{"ToCartesian", point, 0, 0, D, [](auto a, auto, auto, auto c, auto r) { B.ToCartesian(a, c, r); },
                [](auto a, auto, auto, auto r) { S.ToCartesian(a, r); }, module});
  check(Into<E>{"MapPoint", point, 0, map, point, [](auto a, auto, auto m, auto c, auto r) { B.MapPoint(a, m, c, r); },
                [](auto a, auto, auto m, auto r) { S.MapPoint(a, m, r); }});
  if constexpr (D == 2) {
    check(Into<E>{"MapLine", point, 0, map, point, [](auto a, auto, auto m, auto c, auto r) { B.MapLine(a, m, c, r); },
                  [](auto a, auto, auto m, auto r) { S.MapLine(a, m, r); }});
  } else {
    check(Into<E>{"MapPlane", point, 0, map, point,
                  [](auto a, auto, auto m, auto c, auto r) { B.MapPlane(a, m, c, r); },
                  [](auto a, auto, auto m, auto r) { S.MapPlane(a, m, r); }});
  }
}

template <class E, const auto& B, const auto& S>
void check_quaternion_batch(const void* module) {
  check(Into<E>{"Mul", 4, 4, 0, 4, [](auto a, auto b, auto, auto c, auto r) { B.Mul(a, b, c, r); },
                [](auto a, auto b, auto, auto r) { S.Mul(a, b, r); }});
  check(Into<E>{"Rotate", 3, 0, 4, 3, [](auto v, auto, auto q, auto c, auto r) { B.Rotate(q, v, c, r); },
                [](auto v, auto, auto q, auto r) { S.Rotate(q, v, r); }});
  for (double t : {0.0, 0.3, 1.0, -0.25}) {
    check(Into<E>{"Slerp", 4, 4, 0, 4, [=](auto a, auto b, auto, auto c, auto r) { B.Slerp(a, b, t, c, r); },
                  [=](auto a, auto b, auto, auto r) { S.Slerp(a, b, t, r); }});
  }
  check(Into<E>{"ToRotation", 4, 0, 0, 9, [](auto a, auto, auto, auto c, auto r) { B.ToRotation(a, c, r); },
                [](auto a, auto, auto, auto r) { S.ToRotation(a, r); }, module, 4});
}

// Rotate turns every vector by one quaternion: a zero one makes every result
// NaN and is reported once, as a failed check of that argument.
template <class E, const auto& B>
void check_rotate_by_zero(const void* module) {
  const E zero[4] = {E{0}, -E{0}, E{0}, E{0}};
  const E v[6] = {1, 2, 3, 4, 5, 6};
  E r[6] = {};
  FaultRecorder recorder;
  B.Rotate(zero, v, 2, r);
  for (E x : r) EXPECT_TRUE(std::isnan(x));
  ASSERT_EQ(FaultRecorder::reports().size(), 1u);
  EXPECT_EQ(FaultRecorder::reports()[0].module, module);
  EXPECT_EQ(FaultRecorder::reports()[0].code, 0x10);
}

// One test per module, so that they run side by side.
#define PLUMB_VECTOR_BATCH_TEST(E, n, M) \
  TEST(VectorBatch, M##EveryEntryGivesTheSingleEntrysBits) { check_vector_batch<E, n, MI_##M##Batch, MI_##M>(); }
PLUMB_VECTOR_BATCH_TEST(float, 2, R2)
PLUMB_VECTOR_BATCH_TEST(float, 3, R3)
PLUMB_VECTOR_BATCH_TEST(float, 4, R4)
PLUMB_VECTOR_BATCH_TEST(float, 5, R5)
PLUMB_VECTOR_BATCH_TEST(float, 6, R6)
PLUMB_VECTOR_BATCH_TEST(double, 2, LR2)
PLUMB_VECTOR_BATCH_TEST(double, 3, LR3)
PLUMB_VECTOR_BATCH_TEST(double, 4, LR4)
PLUMB_VECTOR_BATCH_TEST(double, 5, LR5)
PLUMB_VECTOR_BATCH_TEST(double, 6, LR6)

#define PLUMB_MATRIX_BATCH_TEST(E, n, M) \
  TEST(MatrixBatch, M##EveryEntryGivesTheSingleEntrysBits) { check_matrix_batch<E, n, MI_##M##Batch, MI_##M>(); }
PLUMB_MATRIX_BATCH_TEST(float, 2, R2x2)
PLUMB_MATRIX_BATCH_TEST(float, 3, R3x3)
PLUMB_MATRIX_BATCH_TEST(float, 4, R4x4)
PLUMB_MATRIX_BATCH_TEST(double, 2, LR2x2)
PLUMB_MATRIX_BATCH_TEST(double, 3, LR3x3)
PLUMB_MATRIX_BATCH_TEST(double, 4, LR4x4)

#define PLUMB_HOMOGENEOUS_BATCH_TEST(E, D, M)                                                \
  TEST(HomogeneousBatch, M##EveryEntryGivesTheSingleEntrysBitsAndFaultyPointsGiveNaN) { \
    check_homogeneous_batch<E, D, MI_##M##Batch, MI_##M>(&MM_##M##Batch);                     \
  }
PLUMB_HOMOGENEOUS_BATCH_TEST(float, 2, HR2)
PLUMB_HOMOGENEOUS_BATCH_TEST(double, 2, HLR2)
PLUMB_HOMOGENEOUS_BATCH_TEST(float, 3, HR3)
PLUMB_HOMOGENEOUS_BATCH_TEST(double, 3, HLR3)

TEST(QuaternionBatch, QEveryEntryGivesTheSingleEntrysBitsAndZeroQuaternionsGiveNaN) {
  check_quaternion_batch<float, MI_QBatch, MI_Q>(&MM_QBatch);
  check_rotate_by_zero<float, MI_QBatch>(&MM_QBatch);
}
TEST(QuaternionBatch, LQEveryEntryGivesTheSingleEntrysBitsAndZeroQuaternionsGiveNaN) {
  check_quaternion_batch<double, MI_LQBatch, MI_LQ>(&MM_LQBatch);
  check_rotate_by_zero<double, MI_LQBatch>(&MM_LQBatch);
}

// ---- the C++ front --------------------------------------------------------------

TEST(BatchFront, SpansOfRecordsAndCheckedSizes) {
  using namespace plumb;
  const std::vector<R4::T> pts = {{1, 2, 3, 1}, {-0.0f, 0.5f, 4, 2}, {7, -1, 0.25f, 0}};
  R4x4::T m = R4x4::Identity();
  R4x4::Set(m, 3, 0, 2.5);
  std::vector<R4::T> out(3);
  R4x4Batch::MapRow(pts, m, out);
  for (std::size_t i = 0; i < pts.size(); ++i) EXPECT_SAME_BITS(out[i], R4x4::MapRow(pts[i], m));

  const std::vector<LR3::T> a = {{1, 2, 3}, {0.1, 0.2, 0.3}}, b = {{3, 2, 1}, {-0.3, 0.7, 1e300}};
  std::vector<double> dots(2);
  LR3Batch::Dot(a, b, dots);
  EXPECT_EQ(bits(dots[1]), bits(LR3::Dot(a[1], b[1])));
  std::vector<LR3::T> cross(5, LR3::T{9, 9, 9});
  LR3Batch::Cross(a, b, cross);  // a longer result: only two records written
  EXPECT_SAME_BITS(cross[1], LR3Extras::Cross(a[1], b[1]));
  EXPECT_SAME_BITS(cross[2], (LR3::T{9, 9, 9}));

  // A result shorter than the arguments, or arguments of different lengths:
  // an error before anything is written.
  std::vector<double> short_dots(1, 7.0);
  EXPECT_THROW(LR3Batch::Dot(a, b, short_dots), std::length_error);
  EXPECT_EQ(short_dots[0], 7.0);
  EXPECT_THROW(LR3Batch::Dot(a, std::span<const LR3::T>(b).first(1), dots), std::length_error);
  std::vector<R4::T> short_out(2);
  EXPECT_THROW(R4x4Batch::MapRow(pts, m, short_out), std::length_error);

  // In place, and the homogeneous records.
  std::vector<HR3::Point> p = {HR3::FromCartesian({1, 2, 3}), HR3::FromCartesian({-1, 0.5f, 2})};
  const HR3::PMap view = HR3::PerspMap(HR3::FromCartesian({0, -8, 3}), HR3::FromCartesian({0, 0, 0}),
                                       HR3::FromCartesian({0, 0, 1}));
  const HR3::Point p1 = HR3::MapPoint(p[1], view);
  HR3Batch::MapPoint(p, view, p);
  EXPECT_SAME_BITS(p[1].c, p1.c);
  std::vector<R3::T> c(2);
  HR3Batch::ToCartesian(p, c);
  EXPECT_SAME_BITS(c[1], HR3::ToCartesian(p1));
}

// A weight-zero point in a batch: NaN for it, one report naming it, the
// others computed; the default hook names the batch module and the index.
TEST(BatchFaultDeathTest, DefaultHookNamesTheModuleAndTheFirstFaultyElement) {
  const double p[3 * 4] = {1, 1, 2, 3, 2, 2, 2, 2, 0, 1, 1, 1};
  double r[3 * 3];
  EXPECT_DEATH(MI_HLR3Batch.ToCartesian(p, 3, r),
               "fault in HLR3Batch.ToCartesian: points of weight zero in the batch.*\n"
               "plumb: fault in module HLR3Batch: code 0x23 \\(site 2, first element of a batch");
}

// ---- the variants -------------------------------------------------------------

// The library's file and the base it is loaded at, to read which procedure
// a table word is: an address within the library is the base plus the
// address of a symbol of the file's full symbol table (the build tree's
// library is not stripped).
#if defined(_WIN32)
using LibraryFile = plumb::test::PeFile;
uintptr_t library_base(const void* address) {
  HMODULE module = nullptr;
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          static_cast<const char*>(address), &module)) {
    return 0;
  }
  return reinterpret_cast<uintptr_t>(module);
}
#else
using LibraryFile = plumb::test::ElfFile;
uintptr_t library_base(const void* address) {
  Dl_info info;
  if (dladdr(address, &info) == 0) return 0;
  return reinterpret_cast<uintptr_t>(info.dli_fbase);
}
#endif

// The variant a table word reaches: the word is the variant's own procedure
// plumb_<variant>_<interface>_<entry> (an indirect function the loader
// resolved), a stub that jumps to it (lld makes one for an indirect function
// whose address data holds, `jmp *slot(%rip)`, and gives it the indirect
// function's name), or the entry point plumb_entry_<interface>_<entry> of the
// constructor's choice, which jumps through a constant array by the choice
// plumb_variant_choice. "" for a word that is none of these.
struct Reached {
  std::string variant;
  bool direct;  // the word is the variant's procedure itself
};

Reached reached(const void* word, const std::string& name) {
  static const LibraryFile library(PLUMB_LIBRARY_FILE);
  const uintptr_t base = word == nullptr ? 0 : library_base(word);
  if (base == 0) return {"", false};
  const uint64_t offset = reinterpret_cast<uintptr_t>(word) - base;
  const char* const variants[] = {"baseline", "avx2", "avx512"};
  for (const char* v : variants) {
    if (library.address_of(std::string("plumb_") + v + "_" + name) == offset) return {v, true};
  }
#if defined(__x86_64__)
  const auto* code = static_cast<const unsigned char*>(word);
  if (code[0] == 0xff && code[1] == 0x25) {
    std::int32_t displacement;
    std::memcpy(&displacement, code + 2, sizeof displacement);
    const void* target;
    std::memcpy(&target, code + 6 + displacement, sizeof target);
    return {reached(target, name).variant, false};
  }
#endif
  if (library.address_of("plumb_entry_" + name) == offset) {
    const auto choice = library.address_of("plumb_variant_choice");
    if (!choice) return {"", false};
    // (its variant bits: frame/processor.h)
    const unsigned index = *reinterpret_cast<const unsigned char*>(base + *choice) & 0x3u;
    if (index >= std::size(variants)) return {"", false};
    return {variants[index], false};
  }
  return {"", false};
}

// The variant every variant entry of the registry reaches, "?" where it is
// not one, or "mixed" where they differ; whether every word is the
// procedure itself.
struct Everywhere {
  std::string variant;
  bool direct = true;
  int entries = 0;
};

Everywhere reached_by_every_variant_entry() {
  Everywhere all;
  auto note = [&](const std::string& name, const void* word) {
    const Reached r = reached(word, name);
    const std::string v = r.variant.empty() ? "?" : r.variant;
    all.variant = all.entries++ == 0 || all.variant == v ? v : "mixed";
    all.direct = all.direct && r.direct;
  };
#define PLUMB_VARIANT_ENTRY(iface, entry, result, params, args) \
  note(#iface "_" #entry, reinterpret_cast<const void*>(MI_##iface.entry));
#include "frame/variant_entries.inc"
#undef PLUMB_VARIANT_ENTRY
  return all;
}

TEST(BatchVariant, PrintTheVariantReached) {
  if (std::getenv("PLUMB_PRINT_VARIANT") != nullptr) {
    std::printf("variant=%s\n", reached_by_every_variant_entry().variant.c_str());
  }
}

// The library's only writable datum is its choice: no record of the
// processor from the compiler's runtime (libgcc's __cpu_model and
// __cpu_features2, which a constructor of that runtime fills) is linked
// into it; the probe of the environment reads the choice.
TEST(BatchVariant, TheLibraryHoldsNoRecordOfTheProcessorButItsChoice) {
  const LibraryFile library(PLUMB_LIBRARY_FILE);
  EXPECT_FALSE(library.address_of("__cpu_model"));
  EXPECT_FALSE(library.address_of("__cpu_features2"));
  EXPECT_TRUE(library.address_of("plumb_variant_choice"));
}

// The variant this test program reaches when run again with PLUMB_VARIANT
// set to value (unset for null).
std::string variant_with(const char* value) {
  const std::string filter = " --gtest_filter=BatchVariant.PrintTheVariantReached";
#if defined(_WIN32)
  // The program started inherits this one's environment, set for it here
  // and restored after (an empty value removes a variable).
  const char* was = std::getenv("PLUMB_VARIANT");
  const std::string saved = was == nullptr ? "" : was;
  _putenv_s("PLUMB_VARIANT", value == nullptr ? "" : value);
  _putenv_s("PLUMB_PRINT_VARIANT", "1");
  char program[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, program, MAX_PATH);
  // (cmd /c takes the outer quotes off.)
  const std::string command = "\"\"" + std::string(program, length) + "\"" + filter + " 2>NUL\"";
  FILE* f = _popen(command.c_str(), "r");
  _putenv_s("PLUMB_PRINT_VARIANT", "");
  _putenv_s("PLUMB_VARIANT", saved.c_str());
#else
  const std::string setting = value == nullptr ? "env -u PLUMB_VARIANT" : std::string("PLUMB_VARIANT=") + value;
  const std::string command = "PLUMB_PRINT_VARIANT=1 " + setting + " /proc/" + std::to_string(getpid()) + "/exe" +
                              filter + " 2>/dev/null";
  FILE* f = popen(command.c_str(), "r");
#endif
  if (f == nullptr) return "";
  char line[256];
  std::string found;
  while (std::fgets(line, sizeof line, f) != nullptr) {
    std::string s = line;
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    if (s.rfind("variant=", 0) == 0) found = s.substr(8);
  }
#if defined(_WIN32)
  _pclose(f);
#else
  pclose(f);
#endif
  return found;
}

// The widest variant this processor runs, asked the tests' own way.
[[maybe_unused]] std::string widest_variant() {
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
      __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw")) {
    return "avx512";
  }
  if (__builtin_cpu_supports("avx2")) return "avx2";
#endif
  return "baseline";
}

// Every table word of a variant entry reaches the variant this process's
// PLUMB_VARIANT asks for (the widest the processor has, if it asks for more,
// for none, or for what is no variant), and, with indirect functions linked
// by GNU ld, is that variant's procedure itself.
TEST(BatchVariant, EveryVariantEntryReachesTheVariantAskedFor) {
  const std::vector<std::string> order = PLUMB_TEST_VARIANTS;
  const Everywhere all = reached_by_every_variant_entry();
  ASSERT_GT(all.entries, 0);
  const auto index = [&](const std::string& v) {
    return static_cast<std::size_t>(std::find(order.begin(), order.end(), v) - order.begin());
  };
  const std::size_t widest = std::min(index(widest_variant()), order.size() - 1);
  const char* asked = std::getenv("PLUMB_VARIANT");
  const std::size_t wanted = asked == nullptr ? widest : std::min(index(asked), widest);
  const std::string expected = order[wanted];
  EXPECT_EQ(all.variant, expected);
  const std::string dispatch = PLUMB_TEST_DISPATCH;
  if ((dispatch == "ifunc" && !PLUMB_TEST_LINKED_BY_LLD) || dispatch == "none") {
    EXPECT_TRUE(all.direct);
  }
}

TEST(BatchVariant, TheEnvironmentVariableSelectsEachVariantTheProcessorHas) {
  const std::vector<std::string> order = PLUMB_TEST_VARIANTS;
  if (order.size() == 1) GTEST_SKIP() << "one variant only on this processor architecture or in this build";
  const std::string widest = widest_variant();
  EXPECT_EQ(variant_with("baseline"), "baseline");
  EXPECT_EQ(variant_with("avx2"), widest == "baseline" ? "baseline" : "avx2");
  EXPECT_EQ(variant_with("avx512"), widest);
  // Unset, or a name that is no variant: the widest the processor has.
  EXPECT_EQ(variant_with(nullptr), widest);
  EXPECT_EQ(variant_with("fastest"), widest);
  EXPECT_EQ(variant_with("avx2x"), widest);
}

}  // namespace
