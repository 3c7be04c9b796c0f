// The library's own hypot, sin and cos against MPFR: every result must be the
// correctly rounded one (to nearest, ties to even), bit for bit, on random
// arguments over the whole range and over the regions where rounding or
// reduction is hardest, on published hard cases, on the exact midpoints of
// hypot, and on zeros, subnormals, huge values, infinities and NaNs. The
// constant tables are rederived from MPFR as well.
//
// PLUMB_CRMATH_SAMPLES sets the number of random arguments per function
// (default 10^7, 10^6 in the build with the machine's own instructions);
// PLUMB_CRMATH_THREADS the number of threads (default: the hardware's, at
// most 8).
//
// Built with PLUMB_CRMATH_LANES (once per instruction set of the batch
// variants, with the variant's options), the file holds instead the tests of
// hypot in vector lanes (arith/crmath_lanes.h): every lane against MPFR and
// against the scalar function, bit for bit, on random arguments (default
// 10^6 per instruction set, PLUMB_CRMATH_SAMPLES=10000000 for the full run)
// and on the hard cases: exact midpoints and their neighbours, the edges of
// the ranges, zeros, subnormals, infinities and NaNs, beside ordinary lanes.
#include <gtest/gtest.h>
#include <gmp.h>
#include <mpfr.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "arith/crmath.h"
#include "arith/crmath_tables.h"
#if defined(PLUMB_CRMATH_LANES)
#include "arith/crmath_lanes.h"
#endif

namespace {

namespace cr = plumb::arith;
namespace tables = plumb::arith::crmath_detail;
using u64 = std::uint64_t;

u64 bits(double x) { return std::bit_cast<u64>(x); }
double from_bits(u64 b) { return std::bit_cast<double>(b); }

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMax = std::numeric_limits<double>::max();
constexpr double kMinNormal = std::numeric_limits<double>::min();
constexpr double kMinSub = std::numeric_limits<double>::denorm_min();

long env_long(const char* name, long fallback) {
  const char* v = std::getenv(name);
  if (v == nullptr || *v == '\0') return fallback;
  const long n = std::strtol(v, nullptr, 10);
  return n > 0 ? n : fallback;
}

#ifndef PLUMB_CRMATH_DEFAULT_SAMPLES
#define PLUMB_CRMATH_DEFAULT_SAMPLES 10000000
#endif

[[maybe_unused]] long samples() { return env_long("PLUMB_CRMATH_SAMPLES", PLUMB_CRMATH_DEFAULT_SAMPLES); }

unsigned threads() {
  const unsigned hw = std::max(1u, std::thread::hardware_concurrency());
  return static_cast<unsigned>(env_long("PLUMB_CRMATH_THREADS", std::min(hw, 8u)));
}

enum class Fn { Sin, Cos, Hypot };

const char* name(Fn f) { return f == Fn::Sin ? "sin" : f == Fn::Cos ? "cos" : "hypot"; }

// MPFR with the exponent range of double, so that subnormal results round
// once, as IEEE does. MPFR's exponent range is per thread.
class Reference {
 public:
  Reference() : emin_(mpfr_get_emin()), emax_(mpfr_get_emax()) {
    mpfr_set_emin(-1073);
    mpfr_set_emax(1024);
    mpfr_init2(a_, 53);
    mpfr_init2(b_, 53);
    mpfr_init2(r_, 53);
  }
  ~Reference() {
    mpfr_set_emin(emin_);
    mpfr_set_emax(emax_);
    mpfr_clear(a_);
    mpfr_clear(b_);
    mpfr_clear(r_);
    mpfr_free_cache();  // the constants MPFR keeps for this thread
  }
  Reference(const Reference&) = delete;
  Reference& operator=(const Reference&) = delete;

  double operator()(Fn f, double x, double y) {
    mpfr_set_d(a_, x, MPFR_RNDN);
    mpfr_set_d(b_, y, MPFR_RNDN);
    int t = 0;
    switch (f) {
      case Fn::Sin: t = mpfr_sin(r_, a_, MPFR_RNDN); break;
      case Fn::Cos: t = mpfr_cos(r_, a_, MPFR_RNDN); break;
      case Fn::Hypot: t = mpfr_hypot(r_, a_, b_, MPFR_RNDN); break;
    }
    mpfr_subnormalize(r_, t, MPFR_RNDN);
    return mpfr_get_d(r_, MPFR_RNDN);
  }

 private:
  mpfr_exp_t emin_, emax_;
  mpfr_t a_, b_, r_;
};

double ours(Fn f, double x, double y) {
  switch (f) {
    case Fn::Sin: return cr::sin(x);
    case Fn::Cos: return cr::cos(x);
    case Fn::Hypot: return cr::hypot(x, y);
  }
  return 0.0;
}

// Results agree when their bits do; NaNs agree as NaNs.
bool same(double a, double b) { return (a != a && b != b) || bits(a) == bits(b); }

struct Tally {
  std::atomic<long> tested{0};
  std::atomic<long> misrounded{0};
  std::mutex mutex;
  std::vector<std::string> examples;

  void miss(Fn f, double x, double y, double got, double want) {
    misrounded.fetch_add(1);
    std::lock_guard<std::mutex> lock(mutex);
    if (examples.size() >= 12) return;
    char line[200];
    if (f == Fn::Hypot)
      std::snprintf(line, sizeof line, "hypot(%a, %a) = %a, want %a", x, y, got, want);
    else
      std::snprintf(line, sizeof line, "%s(%a) = %a, want %a", name(f), x, got, want);
    examples.emplace_back(line);
  }
};

// (Unused where only the lanes are tested.)
[[maybe_unused]] void check_one(Reference& ref, Tally& tally, Fn f, double x, double y) {
  const double got = ours(f, x, y);
  const double want = ref(f, x, y);
  tally.tested.fetch_add(1, std::memory_order_relaxed);
  if (!same(got, want)) tally.miss(f, x, y, got, want);
}

void report(const Tally& tally, const char* what) {
  std::printf("[ crmath ] %s: %ld arguments, %ld misrounded\n", what, tally.tested.load(),
              tally.misrounded.load());
  std::string all;
  for (const std::string& e : tally.examples) all += "\n  " + e;
  EXPECT_EQ(tally.misrounded.load(), 0) << all;
}

// Runs chunk(ref, rng, start, end) over 0 .. count-1 in chunks across
// threads, each chunk with a generator seeded from its start (the same
// arguments on every run) and each thread with its own MPFR reference.
template <class Chunk>
void over_chunks(long count, u64 seed, Chunk chunk) {
  constexpr long kChunk = 1 << 14;
  std::atomic<long> next{0};
  auto work = [&]() {
    Reference ref;
    for (;;) {
      const long start = next.fetch_add(kChunk);
      if (start >= count) return;
      std::mt19937_64 rng(seed ^ (static_cast<u64>(start) * 0x9e3779b97f4a7c15ull));
      chunk(ref, rng, start, std::min(count, start + kChunk));
    }
  };
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads(); ++t) pool.emplace_back(work);
  for (std::thread& t : pool) t.join();
}

// Runs make(rng, index, x, y) for index 0 .. count-1, and checks f there.
template <class Make>
void sweep(Fn f, long count, u64 seed, Make make, Tally& tally) {
  over_chunks(count, seed, [&](Reference& ref, std::mt19937_64& rng, long start, long end) {
    for (long i = start; i < end; ++i) {
      double x = 0.0;
      double y = 0.0;
      make(rng, i, x, y);
      check_one(ref, tally, f, x, y);
    }
  });
}

double finite_bits(std::mt19937_64& rng) {
  for (;;) {
    const double v = from_bits(rng());
    if (v - v == 0.0) return v;
  }
}

// Random sign, exponent in [lo, hi], random significand.
double in_binade_range(std::mt19937_64& rng, int lo, int hi) {
  const int e = lo + static_cast<int>(rng() % static_cast<u64>(hi - lo + 1));
  const u64 mant = rng() & 0x000fffffffffffffull;
  const u64 sign = rng() & 0x8000000000000000ull;
  return from_bits(sign | (static_cast<u64>(e + 1023) << 52) | mant);
}

double step_ulps(double v, long k) {
  // k steps through the doubles (same sign as v, not crossing zero).
  const u64 b = bits(v);
  const u64 mag = b & 0x7fffffffffffffffull;
  const long long moved = static_cast<long long>(mag) + k;
  if (moved < 0) return v;
  return from_bits((b & 0x8000000000000000ull) | static_cast<u64>(moved));
}

// The double nearest to k pi/2 (k < 2^63), from MPFR.
double nearest_multiple_of_half_pi(u64 k) {
  mpfr_t t, kk;
  mpfr_init2(t, 256);
  mpfr_init2(kk, 64);
  mpfr_const_pi(t, MPFR_RNDN);
  mpfr_div_2ui(t, t, 1, MPFR_RNDN);
  mpfr_set_ui(kk, static_cast<unsigned long>(k), MPFR_RNDN);
  mpfr_mul(t, t, kk, MPFR_RNDN);
  const double v = mpfr_get_d(t, MPFR_RNDN);
  mpfr_clear(t);
  mpfr_clear(kk);
  return v;
}

// Arguments of sin and cos, ten families in turn.
[[maybe_unused]] void trig_argument(std::mt19937_64& rng, long i, double& x, double& /*y*/) {
  switch (i % 10) {
    case 0:
    case 1:
    case 2:
    case 3:  // the whole range, as bit patterns
      x = finite_bits(rng);
      break;
    case 4:  // tiny to moderate, about the thresholds 2^-27, 2^-26 and pi/4
      x = in_binade_range(rng, -32, 2);
      break;
    case 5:  // moderate to large
      x = in_binade_range(rng, 2, 70);
      break;
    case 6: {  // near multiples of pi/2 of every size up to 2^63
      const int width = 1 + static_cast<int>(rng() % 62);
      const u64 k = 1 + (rng() >> (64 - width));
      x = step_ulps(nearest_multiple_of_half_pi(k), static_cast<long>(rng() % 9) - 4);
      if (rng() & 1) x = -x;
      break;
    }
    case 7: {  // small multiples of pi/2, a wider neighbourhood
      const u64 k = 1 + rng() % 4096;
      x = step_ulps(nearest_multiple_of_half_pi(k), static_cast<long>(rng() % (1 << 21)) - (1 << 20));
      break;
    }
    case 8:  // huge
      x = in_binade_range(rng, 900, 1023);
      break;
    default: {  // next to the table's points j/256 and to pi/4
      const int j = static_cast<int>(rng() % 203);
      const double p = j == 0 ? 0x1.921fb54442d18p-1 : static_cast<double>(j) / 256.0;
      x = step_ulps(p, static_cast<long>(rng() % 2001) - 1000);
      break;
    }
  }
}

// A primitive Pythagorean triple (a, b, c) with a, b < 2^53 and c odd in
// [2^53, 2^53.5): hypot(a, b) = c is the midpoint of two doubles.
bool pythagorean_midpoint(std::mt19937_64& rng, double& a, double& b) {
  for (int tries = 0; tries < 64; ++tries) {
    const u64 m = (1ull << 26) + rng() % ((1ull << 26) + (1ull << 25));
    const u64 n = 1 + rng() % m;
    if (((m - n) & 1) == 0) continue;
    u64 g = m, h = n;
    while (h != 0) {
      const u64 r = g % h;
      g = h;
      h = r;
    }
    if (g != 1) continue;
    const unsigned __int128 c = static_cast<unsigned __int128>(m) * m + static_cast<unsigned __int128>(n) * n;
    const u64 aa = m * m - n * n;
    const u64 bb = 2 * m * n;
    if (c < (static_cast<unsigned __int128>(1) << 53) || aa >= (1ull << 53) || bb >= (1ull << 53)) continue;
    if (c > static_cast<unsigned __int128>(12738103345051545ull)) continue;  // 2^53.5
    a = static_cast<double>(aa);
    b = static_cast<double>(bb);
    return true;
  }
  return false;
}

double scale(double v, int k) {
  while (k > 500) {
    v *= 0x1p500;
    k -= 500;
  }
  while (k < -500) {
    v *= 0x1p-500;
    k += 500;
  }
  return v * std::bit_cast<double>(static_cast<u64>(1023 + k) << 52);
}

// Arguments of hypot, ten families in turn.
void hypot_arguments(std::mt19937_64& rng, long i, double& x, double& y) {
  switch (i % 10) {
    case 0:
    case 1:  // the whole range, as bit patterns
      x = finite_bits(rng);
      y = finite_bits(rng);
      break;
    case 2: {  // exponent gaps 0 .. 70 in the middle range
      x = in_binade_range(rng, -300, 300);
      const int gap = static_cast<int>(rng() % 71);
      y = scale(in_binade_range(rng, 0, 0), std::max(-1074, static_cast<int>((bits(x) >> 52) & 0x7ff) - 1023 - gap));
      break;
    }
    case 3: {  // nearly equal
      x = in_binade_range(rng, -1022, 1023);
      y = step_ulps(x, static_cast<long>(rng() % 2001) - 1000);
      if (rng() & 1) y = -y;
      break;
    }
    case 4:  // subnormal and smallest normal
      x = from_bits(rng() % (1ull << 54)) * ((rng() & 1) ? 1.0 : -1.0);
      y = from_bits(rng() % (1ull << 54));
      break;
    case 5:  // near overflow
      x = in_binade_range(rng, 1015, 1023);
      y = in_binade_range(rng, 960, 1023);
      break;
    case 6: {  // exact midpoints, at scales that cross every range
      double a = 0.0, b = 0.0;
      if (!pythagorean_midpoint(rng, a, b)) a = b = 1.0;
      const int k = -1126 + static_cast<int>(rng() % 2095);
      x = scale(a, k);
      y = scale(b, k);
      break;
    }
    case 7: {  // the scaling bounds 2^-400 and 2^500
      const int centre = (rng() & 1) ? -400 : 500;
      x = in_binade_range(rng, centre - 3, centre + 3);
      y = in_binade_range(rng, centre - 70, centre + 3);
      break;
    }
    case 8:  // Euclidean norms of ordinary coordinates
      x = std::uniform_real_distribution<double>(-1000.0, 1000.0)(rng);
      y = std::uniform_real_distribution<double>(-1000.0, 1000.0)(rng);
      break;
    default:  // tiny against normal
      x = in_binade_range(rng, -1022, -900);
      y = from_bits(rng() % (1ull << 52));
      break;
  }
}

#if !defined(PLUMB_CRMATH_LANES)
TEST(ArithCrmath, SinRandom) {
  Tally tally;
  sweep(Fn::Sin, samples(), 0x5117ull, trig_argument, tally);
  report(tally, "sin");
}

TEST(ArithCrmath, CosRandom) {
  Tally tally;
  sweep(Fn::Cos, samples(), 0xc057ull, trig_argument, tally);
  report(tally, "cos");
}

TEST(ArithCrmath, HypotRandom) {
  Tally tally;
  sweep(Fn::Hypot, samples(), 0x4790ull, hypot_arguments, tally);
  report(tally, "hypot");
}

// Hard cases for rounding in [0, pi], with 46 to 59 bits after the rounding
// bit equal, a selection from the worst cases published by V. Lefevre
// (testlibm data, 2020 update); each is tested with both signs and with its
// neighbours.
constexpr double kSinHard[] = {
    0x1.005023d32fee5p+1,  0x1.00874a5f9fc33p-13, 0x1.009ee184a02e7p-8,  0x1.0102947e7003bp-3,
    0x1.0192deafac33fp+0,  0x1.034c2318b3f2dp+0,  0x1.04394261cffa6p-1,  0x1.043e268ba402ap+1,
    0x1.05149eefb774ap-1,  0x1.0518fffe634f2p-2,  0x1.057e5c72ad274p+0,  0x1.05eeb68fa23d4p-1,
    0x1.06800e629d672p-23, 0x1.06800e629d673p-23, 0x1.07d5978b896fcp+0,  0x1.07edc73037d32p+1,
    0x1.08c495b034a31p+0,  0x1.093026e62d889p+1,  0x1.0aedf4dd4ccf8p-2,  0x1.0b3887aeaa9eep-3,
    0x1.0ba1b997d2e32p+0,  0x1.0c907e3aeb72cp-2,  0x1.0d80ff9981295p+0,  0x1.0e9f8bb095163p+1,
    0x1.0eb0a4929f5afp-1,  0x1.0f94413988ba3p-1,  0x1.104614176463ep+0,  0x1.1065078d33361p+1,
    0x1.10b4048d92a67p+1,  0x1.1398b2271821p+0,   0x1.156eb7ebe052ep-1,  0x1.164149539c81dp+1,
    0x1.17ea5cdc2dfabp-2,  0x1.184a0aa58191dp-24, 0x1.184a0aa58191ep-24, 0x1.184a0aa58191fp-24,
    0x1.184a0aa58192p-24,  0x1.184a0aa581921p-24, 0x1.184a0aa581922p-24, 0x1.191e692fcac47p-2,
    0x1.1acbd0dc6d5c2p-1,  0x1.1b44eae436cb3p-1,  0x1.1da5d5a23306dp+0,  0x1.1ef3fcf9c2943p-1,
    0x1.1fa6b462b1c81p+1,  0x1.203cb9cfd8df4p-1,  0x1.222e07323e776p-1,  0x1.23f40dccdef72p+0,
    0x1.2645db00c9b84p+1,  0x1.273a233829bc6p+0,  0x1.276d5c5c9df2cp+1,  0x1.28fef55a2d3a4p-1,
    0x1.29b798b1566fcp+1,  0x1.2b355124f0498p-1,  0x1.2daf8e028c6c9p+0,  0x1.2e8439fd922dep+1,
    0x1.2ebea3f228638p+1,  0x1.2eec2492cd293p-1,  0x1.2f2cc9bd434fbp+1,  0x1.306705e372fb7p+1,
    0x1.30c7efbee12acp-24, 0x1.30c7efbee12adp-24, 0x1.30c7efbee12aep-24, 0x1.31a22ec73dd62p+1,
    0x1.34b19761f1f4bp+0,  0x1.36bd8001bb569p+1,  0x1.3721d2f8b5805p-1,  0x1.3ada488786eacp-1,
    0x1.3aff240e7a743p+1,  0x1.3b727649b9393p+0,  0x1.3fad7c8a838d2p-1,  0x1.407f8eb75c76p+1,
    0x1.45dd7c26e54b9p-24, 0x1.45dd7c26e54bap-24, 0x1.46552b86d2836p+1,  0x1.49a4334fee0f3p+1,
    0x1.4b6ccc52c899cp-1,  0x1.4bcc0c8872f76p+1,  0x1.4e644e05f6f29p+1,  0x1.504e02d68ac0bp-1,
    0x1.5473f39abf1e6p+0,  0x1.54b3504c6b4a3p-1,  0x1.553151fbcd204p+0,  0x1.55b92c74d29cbp+1,
    0x1.57006c1b011c8p+0,  0x1.57103291e1dc5p-1,  0x1.5723548f77d75p-1,  0x1.5737aafdabdf3p-1,
    0x1.57d2baabad457p+1,  0x1.58868e3115187p-24, 0x1.5a6f19f60d638p-1,  0x1.5c68997fe1bdap+0,
    0x1.5d9b876341713p+1,  0x1.5e5fe5d033da6p+0,  0x1.63ee34129c226p-1,  0x1.6417b6cbed906p-1,
    0x1.65ddbedbb99d2p-1,  0x1.695b9b149a438p-24, 0x1.6a8730cd13abcp-1,  0x1.6ebdedd37ba17p+1,
    0x1.6f623e27cdb79p-1,
};
constexpr double kCosHard[] = {
    0x1.0009effd4bedap-12, 0x1.00147eec5cfa5p+0,  0x1.00786b0bf421p-2,   0x1.00ff807f60deep-23,
    0x1.0155dcbae56fdp-2,  0x1.0203b71ba100fp-1,  0x1.03f81f636b80cp-24, 0x1.03f81f636b80dp-24,
    0x1.062a2f8ff7e5p+0,   0x1.065be6e6ee03cp-1,  0x1.06beb681df3acp-3,  0x1.0813eb8986375p-1,
    0x1.090379dc5cdf1p-2,  0x1.0a260a6d5e26p-3,   0x1.0bbb307acafdbp-24, 0x1.0bbb307acafdcp-24,
    0x1.0bfbedfb16285p+0,  0x1.0c86069092edcp+0,  0x1.0d55af1ee4d59p-2,  0x1.0d726986bc5f6p-1,
    0x1.0f16c6f632009p+0,  0x1.0f5ba326bf09fp-3,  0x1.0f876ccdf6cd6p-25, 0x1.0f876ccdf6cd7p-25,
    0x1.0f876ccdf6cd8p-25, 0x1.0f876ccdf6cd9p-25, 0x1.0f876ccdf6cdap-25, 0x1.0f876ccdf6cdbp-25,
    0x1.0f876ccdf6cdcp-25, 0x1.0f876ccdf6cddp-25, 0x1.0fa725e4c5992p-3,  0x1.0fb6b9c0eec57p-1,
    0x1.103de347f44b2p-2,  0x1.11a08114c99bcp+0,  0x1.11ba803f22334p-1,  0x1.13463fa37014ep-24,
    0x1.146de9a66c2e3p+0,  0x1.15842cb04f9cep-2,  0x1.15ffb712e0068p-2,  0x1.1baf00b2f6b01p-1,
    0x1.1c2d9650ac5f2p+0,  0x1.1d34977ff1f78p-3,  0x1.1e400c741b302p+0,  0x1.1e93589c45b0bp-3,
    0x1.1f7ef6ffd562p+0,   0x1.1fff16e5ba0e3p-2,  0x1.21745c6355307p-1,  0x1.217532b8faae7p+0,
    0x1.21c5b70d9f824p-24, 0x1.21c6f0699a3fdp+0,  0x1.220ac2d73f088p-2,  0x1.22b826533dc99p+0,
    0x1.2348a840c4061p-3,  0x1.24844c6d40d56p-1,  0x1.24f0918070c1fp-2,  0x1.273ebd3a4814fp-1,
    0x1.2792c2b861fcbp-2,  0x1.27af0c8a68e7bp-3,  0x1.28b84886ff618p-1,  0x1.28f2eb01c4439p-3,
    0x1.2b0899b756771p+0,  0x1.2be3882b6c0d8p-3,  0x1.2c2fc595456a4p-25, 0x1.2c2fc595456a5p-25,
    0x1.2c2fc595456a6p-25, 0x1.2d6b3e43fd3c7p-1,  0x1.2dacf636e1032p-1,  0x1.2e00e6cd06767p-2,
    0x1.2e0ae5857311dp+0,  0x1.2ebb1ad94a7fep-2,  0x1.30bed7646b2aep+0,  0x1.3561f5bf797bcp+0,
    0x1.35b3a711dc35ap-1,  0x1.35c1fe2237f1cp+0,  0x1.3640630445306p-24, 0x1.3737da81c30f1p-2,
    0x1.3a84c7fd4e55ap-3,  0x1.3aca9ac4d718dp+0,  0x1.3b5014b5ccae6p+0,  0x1.3dfd2710f8618p+0,
    0x1.41bf5603f5ddp+0,   0x1.430f568ab515fp-3,  0x1.432ef7d6894f7p-3,  0x1.44a6045114759p-2,
    0x1.45c1a864fbec2p+0,  0x1.463d6847941efp-3,  0x1.465655f122ff4p-25, 0x1.465655f122ff5p-25,
    0x1.48228de97ee2p-1,   0x1.48260d7181265p-1,  0x1.49103b48e235ap-3,  0x1.4928e67e3718ep-2,
    0x1.4abfff12ff688p-2,  0x1.4c302d61cc84ep-2,  0x1.4dc063f1180aep-2,  0x1.4f8cfd94bf1bdp-2,
    0x1.4fdb840109affp-1,  0x1.507de94d91399p-1,  0x1.5193f76d73c29p-1,  0x1.522e45e58fbbep+0,
    0x1.5504c91eb9e32p+0,  0x1.5568be5477317p-1,  0x1.5b504e3a7cb6ap-1,  0x1.5fb9cf33f5119p-1,
    0x1.64af4ea49404p+0,   0x1.673b9fe297c3ep+0,  0x1.679e49ab6dc28p-1,  0x1.6b87ec3ad8729p+0,
    0x1.6b8a6273d7c21p+0,
};

// The double closest to a multiple of pi/2 of all (x - k pi/2 is about
// 2^-61 in quadrants), and the largest double.
constexpr double kReductionHard[] = {0x1.6ac5b262ca1ffp+849, kMax};

TEST(ArithCrmath, PublishedHardCases) {
  Reference ref;
  Tally sin_tally, cos_tally;
  auto both = [&](double x) {
    for (long k = -2; k <= 2; ++k)
      for (double s : {1.0, -1.0}) {
        const double v = step_ulps(x, k) * s;
        check_one(ref, sin_tally, Fn::Sin, v, 0.0);
        check_one(ref, cos_tally, Fn::Cos, v, 0.0);
      }
  };
  for (double x : kSinHard) both(x);
  for (double x : kCosHard) both(x);
  for (double x : kReductionHard) both(x);
  // The doubles nearest to small multiples of pi/2 and to those by powers of two.
  for (u64 k = 1; k <= 256; ++k) both(nearest_multiple_of_half_pi(k));
  for (int e = 9; e < 63; ++e) both(nearest_multiple_of_half_pi((1ull << e) + 1));
  report(sin_tally, "sin");
  report(cos_tally, "cos");
}

// The multiple-precision path at each of its precisions (the fast path
// sends it about one argument in 5000, which it settles at the first).
TEST(ArithCrmath, SlowPathAtEveryPrecision) {
  Reference ref;
  for (int limbs : {4, 8, 16}) {
    Tally sin_tally, cos_tally;
    std::mt19937_64 rng(0x5109ull + static_cast<u64>(limbs));
    for (int i = 0; i < 4000; ++i) {
      double x = 0.0, unused = 0.0;
      trig_argument(rng, i, x, unused);
      if (i < 200) x = kSinHard[i % std::size(kSinHard)];
      const double ax = std::fabs(x);
      if (ax < 0x1p-26) continue;
      const double s = tables::sin_cos_slow(ax, false, limbs);
      const double c = tables::sin_cos_slow(ax, true, limbs);
      sin_tally.tested.fetch_add(1);
      cos_tally.tested.fetch_add(1);
      const double want_s = ref(Fn::Sin, ax, 0.0);
      const double want_c = ref(Fn::Cos, ax, 0.0);
      if (!same(s, want_s)) sin_tally.miss(Fn::Sin, ax, 0.0, s, want_s);
      if (!same(c, want_c)) cos_tally.miss(Fn::Cos, ax, 0.0, c, want_c);
    }
    SCOPED_TRACE(limbs);
    report(sin_tally, "sin, multiple precision");
    report(cos_tally, "cos, multiple precision");
  }
}

// Exact midpoints of hypot must round to even; their neighbours are as close
// to a midpoint as a result can be.
TEST(ArithCrmath, HypotMidpointsRoundToEven) {
  Reference ref;
  Tally tally;
  std::mt19937_64 rng(0x3435ull);
  int ties = 0;
  for (int i = 0; i < 20000; ++i) {
    double a = 0.0, b = 0.0;
    if (!pythagorean_midpoint(rng, a, b)) continue;
    ++ties;
    for (int k : {0, -1074 + 60, -600, -1, 1, 400, 500, 600, 970}) {
      check_one(ref, tally, Fn::Hypot, scale(a, k), scale(b, k));
      check_one(ref, tally, Fn::Hypot, scale(step_ulps(a, 1), k), scale(b, k));
      check_one(ref, tally, Fn::Hypot, scale(a, k), scale(step_ulps(b, -1), k));
    }
  }
  EXPECT_GT(ties, 10000);
  report(tally, "hypot");
}

// The named IEEE results, bit for bit.
TEST(ArithCrmath, SpecialValues) {
  struct Case {
    Fn f;
    double x, y, want;
  };
  const Case cases[] = {
      {Fn::Sin, 0.0, 0, 0.0},
      {Fn::Sin, -0.0, 0, -0.0},
      {Fn::Sin, kMinSub, 0, kMinSub},
      {Fn::Sin, -kMinSub, 0, -kMinSub},
      {Fn::Sin, kMinNormal, 0, kMinNormal},
      {Fn::Sin, 0x1.fffffffffffffp-27, 0, 0x1.fffffffffffffp-27},
      {Fn::Cos, 0.0, 0, 1.0},
      {Fn::Cos, -0.0, 0, 1.0},
      {Fn::Cos, kMinSub, 0, 1.0},
      {Fn::Cos, -0x1.fffffffffffffp-28, 0, 1.0},
      {Fn::Hypot, 0.0, 0.0, 0.0},
      {Fn::Hypot, -0.0, -0.0, 0.0},
      {Fn::Hypot, -0.0, 0.0, 0.0},
      {Fn::Hypot, -3.0, 0.0, 3.0},
      {Fn::Hypot, -0.0, -kMinSub, kMinSub},
      {Fn::Hypot, 3.0, -4.0, 5.0},
      {Fn::Hypot, kMinSub, kMinSub, kMinSub},
      {Fn::Hypot, 3 * kMinSub, 4 * kMinSub, 5 * kMinSub},
      {Fn::Hypot, kMax, kMax, kInf},
      {Fn::Hypot, kMax, 0.0, kMax},
      {Fn::Hypot, kInf, kNaN, kInf},
      {Fn::Hypot, kNaN, -kInf, kInf},
      {Fn::Hypot, -kInf, 1.0, kInf},
      {Fn::Hypot, 1.0, kInf, kInf},
      {Fn::Hypot, kInf, -kInf, kInf},
  };
  for (const Case& c : cases)
    EXPECT_EQ(bits(ours(c.f, c.x, c.y)), bits(c.want)) << name(c.f) << "(" << c.x << ", " << c.y << ")";
  // NaN results.
  for (double x : {kInf, -kInf, kNaN, -kNaN}) {
    EXPECT_TRUE(cr::sin(x) != cr::sin(x)) << x;
    EXPECT_TRUE(cr::cos(x) != cr::cos(x)) << x;
  }
  for (double x : {0.0, 1.0, -kMax, kMinSub, kNaN}) {
    EXPECT_TRUE(cr::hypot(kNaN, x) != cr::hypot(kNaN, x)) << x;
    EXPECT_TRUE(cr::hypot(x, -kNaN) != cr::hypot(x, -kNaN)) << x;
  }
  // A NaN argument comes back as itself, made quiet.
  const double signalling = from_bits(0x7ff0000000000123ull);
  EXPECT_EQ(bits(cr::sin(signalling)), 0x7ff8000000000123ull);
  EXPECT_EQ(bits(cr::cos(-kNaN)), bits(-kNaN));
}

// Zeros, subnormals, the edges of the ranges and the thresholds of the
// method, against MPFR with their neighbours.
TEST(ArithCrmath, EdgesOfTheRange) {
  Reference ref;
  Tally tally;
  const double edges[] = {kMinSub,       2 * kMinSub, kMinNormal,     0x1p-1022 * 3,  0x1p-600,
                          0x1p-400,      0x1p-27,     0x1p-26,        0x1p-9,         0x1p-8,
                          0.5,           0.78,        0x1.921fb54442d18p-1,  1.0,     2.0,
                          0x1p52,        0x1p53,      0x1p64,         0x1p500,        0x1p512,
                          0x1p1000,      0x1p1023,    kMax};
  for (double e : edges)
    for (long k = -3; k <= 3; ++k)
      for (double s : {1.0, -1.0}) {
        const double v = step_ulps(e, k) * s;
        check_one(ref, tally, Fn::Sin, v, 0.0);
        check_one(ref, tally, Fn::Cos, v, 0.0);
        for (double w : edges) {
          check_one(ref, tally, Fn::Hypot, v, w);
          check_one(ref, tally, Fn::Hypot, w, -v);
        }
      }
  report(tally, "sin, cos and hypot");
}

// The tables are what MPFR says they are.
TEST(ArithCrmath, TablesMatchMpfr) {
  mpfr_t pi, v, t;
  mpfr_init2(pi, 3000);
  mpfr_init2(v, 3000);
  mpfr_init2(t, 3000);
  mpfr_const_pi(pi, MPFR_RNDN);
  mpz_t z, w;
  mpz_init(z);
  mpz_init(w);
  auto word = [&](mpfr_srcptr value, int words_after_point, int index) {
    // Word index (from 1) of the binary fraction of value.
    mpfr_mul_2si(t, value, 64 * words_after_point, MPFR_RNDN);
    mpfr_get_z(z, t, MPFR_RNDZ);
    mpz_tdiv_q_2exp(w, z, static_cast<mp_bitcnt_t>(64 * (words_after_point - index)));
    mpz_tdiv_r_2exp(w, w, 64);
    u64 out = 0;
    std::size_t count = 0;
    mpz_export(&out, &count, -1, sizeof out, 0, 0, w);
    return out;
  };
  mpfr_ui_div(v, 2, pi, MPFR_RNDN);
  EXPECT_EQ(tables::kTwoOverPi[0], 0u);
  for (int i = 1; i < 40; ++i) EXPECT_EQ(tables::kTwoOverPi[i], word(v, 39, i)) << i;
  mpfr_div_2ui(v, pi, 2, MPFR_RNDN);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(tables::kPiOver4[i], word(v, 16, i + 1)) << i;
  auto expect_pair = [&](mpfr_srcptr value, double hi, double lo) {
    EXPECT_EQ(bits(hi), bits(mpfr_get_d(value, MPFR_RNDN)));
    mpfr_sub_d(t, value, hi, MPFR_RNDN);
    EXPECT_EQ(bits(lo), bits(mpfr_get_d(t, MPFR_RNDN)));
  };
  mpfr_div_2ui(v, pi, 1, MPFR_RNDN);
  expect_pair(v, tables::kPiOver2Hi, tables::kPiOver2Lo);
  // Cody and Waite's parts: truncations to 28 bits, the rest to nearest.
  mpfr_div_2ui(v, pi, 1, MPFR_RNDN);
  {
    mpfr_t part;
    mpfr_init2(part, 28);
    for (double want : {tables::kPiOver2Part1, tables::kPiOver2Part2, tables::kPiOver2Part3}) {
      mpfr_set(part, v, MPFR_RNDZ);
      EXPECT_EQ(bits(want), bits(mpfr_get_d(part, MPFR_RNDN)));
      mpfr_sub(v, v, part, MPFR_RNDN);
    }
    EXPECT_EQ(bits(tables::kPiOver2Part4), bits(mpfr_get_d(v, MPFR_RNDN)));
    mpfr_clear(part);
  }
  mpfr_ui_div(v, 2, pi, MPFR_RNDN);
  EXPECT_EQ(bits(tables::kTwoOverPiDouble), bits(mpfr_get_d(v, MPFR_RNDN)));
  mpfr_t s, c;
  mpfr_init2(s, 3000);
  mpfr_init2(c, 3000);
  for (int j = 0; j < 203; ++j) {
    mpfr_set_si(v, j, MPFR_RNDN);
    mpfr_div_2ui(v, v, 8, MPFR_RNDN);
    mpfr_sin_cos(s, c, v, MPFR_RNDN);
    const tables::SinCosEntry& e = tables::kSinCos256[j];
    SCOPED_TRACE(j);
    expect_pair(s, e.sin_hi, e.sin_lo);
    expect_pair(c, e.cos_hi, e.cos_lo);
  }
  mpfr_clears(pi, v, t, s, c, static_cast<mpfr_ptr>(nullptr));
  mpz_clear(z);
  mpz_clear(w);
  mpfr_free_cache();
}

#endif  // !PLUMB_CRMATH_LANES

#if defined(PLUMB_CRMATH_LANES)
struct LaneTest {};
constexpr int kW = cr::kWidestLanes;
static_assert(kW > 1, "built for an instruction set with vector lanes");
using HypotLanes = cr::HypotLanes<kW, LaneTest>;

// Whether this processor runs the lanes this file was compiled for.
bool runs_here() {
#if defined(__x86_64__)
  if (kW == 8) return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
                      __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw");
  if (kW == 4) return __builtin_cpu_supports("avx2");
#endif
  return true;
}

// kW arguments at once: every lane against the scalar function (bit for bit)
// and, with a reference, against MPFR.
void check_lanes(Reference* ref, Tally& mpfr_tally, Tally& scalar_tally, const double* x, const double* y) {
  HypotLanes::Real vx, vy;
  for (int l = 0; l < kW; ++l) {
    vx[l] = x[l];
    vy[l] = y[l];
  }
  const HypotLanes::Real r = HypotLanes::hypot(vx, vy);
  for (int l = 0; l < kW; ++l) {
    const double scalar = cr::hypot(x[l], y[l]);
    scalar_tally.tested.fetch_add(1, std::memory_order_relaxed);
    if (bits(r[l]) != bits(scalar)) scalar_tally.miss(Fn::Hypot, x[l], y[l], r[l], scalar);
    if (ref == nullptr) continue;
    const double want = (*ref)(Fn::Hypot, x[l], y[l]);
    mpfr_tally.tested.fetch_add(1, std::memory_order_relaxed);
    if (!same(r[l], want)) mpfr_tally.miss(Fn::Hypot, x[l], y[l], r[l], want);
  }
}

long lane_samples() { return env_long("PLUMB_CRMATH_SAMPLES", 1000000); }

TEST(ArithCrmathLanes, HypotRandom) {
  if (!runs_here()) GTEST_SKIP() << "the processor lacks the instruction set";
  Tally mpfr_tally, scalar_tally;
  over_chunks(lane_samples(), 0x1a9e5ull, [&](Reference& ref, std::mt19937_64& rng, long start, long end) {
    for (long i = start; i < end; i += kW) {
      double x[kW], y[kW];
      // The ten families of arguments in turn, across the lanes too.
      for (int l = 0; l < kW; ++l) hypot_arguments(rng, i + l + static_cast<long>(rng() % 10), x[l], y[l]);
      check_lanes(&ref, mpfr_tally, scalar_tally, x, y);
    }
  });
  std::printf("[ lanes  ] %d lanes\n", kW);
  report(mpfr_tally, "hypot in lanes against MPFR");
  report(scalar_tally, "hypot in lanes against the scalar function");
}

// The hard cases, each beside the others in every lane: exact midpoints
// (ties to even) and their neighbours at scales across the ranges, the edges
// of the ranges and of the method with their neighbours, and the named IEEE
// cases. MPFR checks them in the first arrangement, the scalar function in
// every rotation of the lanes.
TEST(ArithCrmathLanes, HypotHardCases) {
  if (!runs_here()) GTEST_SKIP() << "the processor lacks the instruction set";
  std::vector<std::pair<double, double>> cases;
  std::mt19937_64 rng(0x3436ull);
  for (int i = 0; i < 2000; ++i) {
    double a = 0.0, b = 0.0;
    if (!pythagorean_midpoint(rng, a, b)) continue;
    for (int k : {0, -1074 + 60, -600, -400, -1, 1, 400, 500, 600, 970}) {
      cases.emplace_back(scale(a, k), scale(b, k));
      cases.emplace_back(scale(step_ulps(a, 1), k), scale(b, k));
      cases.emplace_back(scale(a, k), -scale(step_ulps(b, -1), k));
    }
  }
  const double edges[] = {0.0,      kMinSub,  2 * kMinSub, kMinNormal, 0x1p-1022 * 3, 0x1p-600, 0x1p-450,
                          0x1p-400, 0x1p-27,  0.5,         1.0,        2.0,           0x1p52,   0x1p53,
                          0x1p500,  0x1p511,  0x1p512,     0x1p1000,   0x1p1023,      kMax,     kInf,
                          kNaN};
  for (double e : edges)
    for (long k = -2; k <= 2; ++k)
      for (double w : edges) {
        const double v = (e != e || e == kInf) ? e : step_ulps(e, k);
        cases.emplace_back(v, w);
        cases.emplace_back(-w, v);
      }
  for (double x : {1.0, 3.0, 1e300, 1e-300})
    for (double y : {0.0, -0.0, kInf, -kInf, kNaN, -kNaN, 4.0, x}) cases.emplace_back(x, y);
  // Ordinary arguments between them, so that a block has lanes of both kinds.
  for (std::size_t i = 0, n = cases.size(); i < n; i += 3) cases.emplace_back(1.0 + static_cast<double>(i), 0.75);
  while (cases.size() % kW != 0) cases.emplace_back(3.0, 4.0);
  Reference ref;
  Tally mpfr_tally, scalar_tally;
  for (int rotation = 0; rotation < kW; ++rotation) {
    for (std::size_t i = 0; i < cases.size(); i += kW) {
      double x[kW], y[kW];
      for (int l = 0; l < kW; ++l) {
        const auto& c = cases[(i + static_cast<std::size_t>((l + rotation) % kW)) % cases.size()];
        x[l] = c.first;
        y[l] = c.second;
      }
      check_lanes(rotation == 0 ? &ref : nullptr, mpfr_tally, scalar_tally, x, y);
    }
  }
  report(mpfr_tally, "hard cases of hypot in lanes against MPFR");
  report(scalar_tally, "hard cases of hypot in lanes against the scalar function");
}
#endif  // PLUMB_CRMATH_LANES

}  // namespace
