// The exact-sign predicates against exact integer arithmetic (GMP): every
// sign the tables return must be the sign of the determinant of the real
// values of the inputs.
//
// Cases: grids of exactly collinear, coplanar, cocircular and cospherical
// points, the same perturbed by one unit in the last place in every
// direction, huge and tiny exponents (and points of one call apart by
// hundreds of binades), random values of every exponent, nearly degenerate
// points (on a line, plane, circle or sphere, rounded, then moved by a few
// units in the last place), inputs where the filter's value sits at its error
// bound, and the non-finite inputs. PLUMB_EXACT_CASES sets the number of
// nearly degenerate cases per predicate (default 20000; the documented run
// uses 1000000).
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "plumb/abi.h"

namespace {

// ---- The oracle -----------------------------------------------------------

// Every finite double times 2^1100 is an integer.
mpz_class grid(double x) {
  mpq_class q(x);
  mpq_mul_2exp(q.get_mpq_t(), q.get_mpq_t(), 1100);
  return q.get_num();
}

int sign(const mpz_class& z) { return sgn(z); }

mpz_class det(std::vector<std::vector<mpz_class>> m) {
  const std::size_t n = m.size();
  if (n == 1) return m[0][0];
  mpz_class d = 0;
  for (std::size_t j = 0; j < n; ++j) {
    std::vector<std::vector<mpz_class>> minor;
    for (std::size_t i = 1; i < n; ++i) {
      std::vector<mpz_class> row;
      for (std::size_t k = 0; k < n; ++k)
        if (k != j) row.push_back(m[i][k]);
      minor.push_back(row);
    }
    const mpz_class t = m[0][j] * det(minor);
    if (j % 2 == 0) d += t; else d -= t;
  }
  return d;
}

// Points as rows of doubles (single inputs are widened: exact).
using Points = std::vector<std::vector<double>>;

// det [p_1 - p_0; ...; p_D - p_0]
int oracle_orient(const Points& p) {
  std::vector<std::vector<mpz_class>> m;
  for (std::size_t i = 1; i < p.size(); ++i) {
    std::vector<mpz_class> row;
    for (std::size_t k = 0; k < p[0].size(); ++k) row.push_back(grid(p[i][k]) - grid(p[0][k]));
    m.push_back(row);
  }
  return sign(det(m));
}

// InCircle: det [p_i - p_3, |p_i - p_3|^2]; InSphere: -det of the same.
int oracle_in(const Points& p) {
  const std::size_t last = p.size() - 1, d = p[0].size();
  std::vector<std::vector<mpz_class>> m;
  for (std::size_t i = 0; i < last; ++i) {
    std::vector<mpz_class> row;
    mpz_class lift = 0;
    for (std::size_t k = 0; k < d; ++k) {
      row.push_back(grid(p[i][k]) - grid(p[last][k]));
      lift += row.back() * row.back();
    }
    row.push_back(lift);
    m.push_back(row);
  }
  const int s = sign(det(m));
  return d == 2 ? s : -s;
}

// Homogeneous: Side is the sign of p . f (rows p and f), Orient of det [rows].
int oracle_side(const Points& p) {
  mpz_class s = 0;
  for (std::size_t k = 0; k < p[0].size(); ++k) s += grid(p[0][k]) * grid(p[1][k]);
  return sign(s);
}
int oracle_hdet(const Points& p) {
  std::vector<std::vector<mpz_class>> m;
  for (const auto& row : p) {
    std::vector<mpz_class> r;
    for (double x : row) r.push_back(grid(x));
    m.push_back(r);
  }
  return sign(det(m));
}

// ---- The predicates through the tables, as a client calls them --------------

enum class Kind { Orient2, InCircle, Orient3, InSphere, Side2, HOrient2, Side3, HOrient3 };

struct Predicate {
  Kind kind;
  const char* name;
  int points;  // records passed
  int dim;     // elements per record
};
constexpr Predicate kPredicates[] = {
    {Kind::Orient2, "Orient (plane)", 3, 2},   {Kind::InCircle, "InCircle", 4, 2},
    {Kind::Orient3, "Orient (space)", 4, 3},   {Kind::InSphere, "InSphere", 5, 3},
    {Kind::Side2, "Side (homogeneous plane)", 2, 3},   {Kind::HOrient2, "Orient (homogeneous plane)", 3, 3},
    {Kind::Side3, "Side (homogeneous space)", 2, 4},   {Kind::HOrient3, "Orient (homogeneous space)", 4, 4},
};

int oracle(Kind k, const Points& p) {
  for (const auto& row : p)
    for (double x : row)
      if (!std::isfinite(x)) return 0;  // the documented result of non-finite input
  switch (k) {
    case Kind::Orient2: case Kind::Orient3: return oracle_orient(p);
    case Kind::InCircle: case Kind::InSphere: return oracle_in(p);
    case Kind::Side2: case Kind::Side3: return oracle_side(p);
    default: return oracle_hdet(p);
  }
}

template <class E>
int call(Kind k, const Points& p) {
  E v[5][4] = {};
  for (std::size_t i = 0; i < p.size(); ++i)
    for (std::size_t j = 0; j < p[i].size(); ++j) v[i][j] = static_cast<E>(p[i][j]);
  constexpr bool single = std::is_same_v<E, float>;
  const auto& x2 = [] { if constexpr (single) return MI_R2Exact; else return MI_LR2Exact; }();
  const auto& x3 = [] { if constexpr (single) return MI_R3Exact; else return MI_LR3Exact; }();
  const auto& h2 = [] { if constexpr (single) return MI_HR2Exact; else return MI_HLR2Exact; }();
  const auto& h3 = [] { if constexpr (single) return MI_HR3Exact; else return MI_HLR3Exact; }();
  switch (k) {
    case Kind::Orient2: return x2.Orient(v[0], v[1], v[2]);
    case Kind::InCircle: return x2.InCircle(v[0], v[1], v[2], v[3]);
    case Kind::Orient3: return x3.Orient(v[0], v[1], v[2], v[3]);
    case Kind::InSphere: return x3.InSphere(v[0], v[1], v[2], v[3], v[4]);
    case Kind::Side2: return h2.Side(v[0], v[1]);
    case Kind::HOrient2: return h2.Orient(v[0], v[1], v[2]);
    case Kind::Side3: return h3.Side(v[0], v[1]);
    case Kind::HOrient3: return h3.Orient(v[0], v[1], v[2], v[3]);
  }
  return 99;
}

// Rounds every coordinate to single, so that the single tables see exactly
// the values the oracle is given.
Points to_single(Points p) {
  for (auto& row : p)
    for (double& x : row) x = static_cast<float>(x);
  return p;
}

// The number of wrong signs over a set of cases, in both precisions.
struct Tally {
  long cases = 0, wrong = 0;
  std::string first;
  void check(Kind k, const Points& p, bool single) {
    const Points q = single ? to_single(p) : p;
    const int want = oracle(k, q);
    const int got = single ? call<float>(k, q) : call<double>(k, q);
    ++cases;
    if (got != want) {
      if (wrong++ == 0) {
        first = std::string(single ? "single " : "double ") + "got " + std::to_string(got) + " want " +
                std::to_string(want) + " at";
        for (const auto& row : q)
          for (double x : row) first += " " + std::to_string(x) + "(" + std::to_string(std::bit_cast<uint64_t>(x)) + ")";
      }
    }
  }
};

#define EXPECT_NO_WRONG_SIGN(tally) EXPECT_EQ((tally).wrong, 0) << (tally).cases << " cases; first: " << (tally).first

// ---- Degenerate grids, and one ulp in every direction ---------------------------

// Points exactly on a line, circle, plane or sphere (small integers, scaled by
// 2^scale and moved by an integer offset times 2^scale), as many sets as asked.
std::vector<Points> degenerate_sets(Kind k, int scale, std::mt19937_64& rng, int count) {
  std::vector<Points> sets;
  std::uniform_int_distribution<int> small(-6, 6);
  auto at = [&](double x) { return std::ldexp(x, scale); };
  for (int s = 0; s < count; ++s) {
    Points p;
    switch (k) {
      case Kind::Orient2: {  // on the line o + t d
        const double ox = small(rng), oy = small(rng), dx = small(rng), dy = small(rng);
        for (int i = 0; i < 3; ++i) { const int t = small(rng); p.push_back({at(ox + t * dx), at(oy + t * dy)}); }
        break;
      }
      case Kind::InCircle: {  // on x^2 + y^2 = 25 around an integer centre
        static const int kCircle[12][2] = {{5, 0}, {-5, 0}, {0, 5}, {0, -5}, {3, 4}, {-3, 4}, {3, -4}, {-3, -4},
                                           {4, 3}, {-4, 3}, {4, -3}, {-4, -3}};
        const double cx = small(rng), cy = small(rng);
        for (int i = 0; i < 4; ++i) { const auto& q = kCircle[rng() % 12]; p.push_back({at(cx + q[0]), at(cy + q[1])}); }
        break;
      }
      case Kind::Orient3: {  // on the plane z = u x + v y + w
        const double u = small(rng), v = small(rng), w = small(rng);
        for (int i = 0; i < 4; ++i) { const double x = small(rng), y = small(rng); p.push_back({at(x), at(y), at(u * x + v * y + w)}); }
        break;
      }
      case Kind::InSphere: {  // on x^2 + y^2 + z^2 = 9 around an integer centre
        std::vector<std::array<int, 3>> sphere;
        for (int x = -3; x <= 3; ++x)
          for (int y = -3; y <= 3; ++y)
            for (int z = -3; z <= 3; ++z)
              if (x * x + y * y + z * z == 9) sphere.push_back({x, y, z});
        const double cx = small(rng), cy = small(rng), cz = small(rng);
        for (int i = 0; i < 5; ++i) { const auto& q = sphere[rng() % sphere.size()]; p.push_back({at(cx + q[0]), at(cy + q[1]), at(cz + q[2])}); }
        break;
      }
      case Kind::Side2: case Kind::Side3: {  // f with f . p = 0
        const int n = k == Kind::Side2 ? 3 : 4;
        std::vector<double> pt, f;
        for (int i = 0; i < n; ++i) pt.push_back(small(rng));
        for (int i = 0; i < n; ++i) f.push_back(small(rng));
        double dot = 0;
        for (int i = 0; i < n - 1; ++i) dot += pt[i] * f[i];
        if (pt[n - 1] == 0) pt[n - 1] = 1;
        f[n - 1] = 0;  // then fix the dot to zero by scaling f's other part
        for (int i = 0; i < n - 1; ++i) f[i] *= pt[n - 1];
        f[n - 1] = -dot;
        for (double& x : pt) x = at(x);
        for (double& x : f) x = at(x);
        p = {pt, f};
        break;
      }
      case Kind::HOrient2: case Kind::HOrient3: {  // the last row a combination of the others
        const int n = k == Kind::HOrient2 ? 3 : 4;
        for (int i = 0; i < n - 1; ++i) { std::vector<double> row; for (int j = 0; j < n; ++j) row.push_back(small(rng)); p.push_back(row); }
        std::vector<double> last(n, 0.0);
        for (int i = 0; i < n - 1; ++i) { const int c = small(rng); for (int j = 0; j < n; ++j) last[j] += c * p[i][j]; }
        p.push_back(last);
        for (auto& row : p) for (double& x : row) x = at(x);
        break;
      }
    }
    sets.push_back(p);
  }
  return sets;
}

// Every coordinate moved one ulp up and one down, one at a time; for the
// plane Orient every combination of -1, 0, +1 ulp over all six coordinates.
void check_perturbed(Kind k, const Points& base, Tally& t, bool single) {
  const Points b = single ? to_single(base) : base;
  auto step = [&](double x, int dir) {
    if (dir == 0) return x;
    if (single) return static_cast<double>(std::nextafter(static_cast<float>(x), dir > 0 ? 1e30f : -1e30f));
    return std::nextafter(x, dir > 0 ? 1e300 : -1e300);
  };
  t.check(k, b, single);
  if (k == Kind::Orient2) {
    for (int code = 0; code < 729; ++code) {
      Points p = b;
      int c = code;
      for (auto& row : p)
        for (double& x : row) { x = step(x, c % 3 - 1); c /= 3; }
      t.check(k, p, single);
    }
    return;
  }
  for (std::size_t i = 0; i < b.size(); ++i)
    for (std::size_t j = 0; j < b[i].size(); ++j)
      for (int dir : {-1, 1}) {
        Points p = b;
        p[i][j] = step(p[i][j], dir);
        t.check(k, p, single);
      }
}

class Predicates : public ::testing::TestWithParam<Predicate> {};

TEST_P(Predicates, DegenerateGridsAndOneUlpAwayAtEveryScale) {
  const Kind k = GetParam().kind;
  std::mt19937_64 rng(7);
  Tally t;
  // Scales from the subnormals' neighbourhood to near overflow (the single
  // tables get the same points rounded to single, which the scales beyond its
  // range turn into zeros and infinities: also checked).
  for (int scale : {-1060, -700, -130, -20, 0, 30, 120, 600, 1000}) {
    for (const Points& p : degenerate_sets(k, scale, rng, 40)) {
      check_perturbed(k, p, t, false);
      check_perturbed(k, p, t, true);
    }
  }
  EXPECT_NO_WRONG_SIGN(t);
}

TEST_P(Predicates, DegeneratePointsAreZero) {
  const Kind k = GetParam().kind;
  std::mt19937_64 rng(11);
  for (const Points& p : degenerate_sets(k, 0, rng, 200)) {
    EXPECT_EQ(call<double>(k, p), 0);
    EXPECT_EQ(call<float>(k, p), 0);
  }
}

// Coordinates of one call apart by hundreds of binades: the points of each
// set scaled by powers of two of their own, and degenerate sets with one
// point moved by a tiny amount.
TEST_P(Predicates, HugeAndTinyExponentsInOneCall) {
  const Predicate pr = GetParam();
  std::mt19937_64 rng(13);
  std::uniform_int_distribution<int> exponent(-1074, 1000), small(-6, 6);
  Tally t;
  for (int s = 0; s < 3000; ++s) {
    Points p(pr.points, std::vector<double>(pr.dim));
    for (auto& row : p)
      for (double& x : row) x = std::ldexp(small(rng), exponent(rng));
    t.check(pr.kind, p, false);
    t.check(pr.kind, p, true);
  }
  for (int scale : {-1000, 0, 900}) {
    for (Points p : degenerate_sets(pr.kind, scale, rng, 200)) {
      const std::size_t i = rng() % p.size(), j = rng() % p[0].size();
      p[i][j] += std::ldexp(small(rng), exponent(rng) / 2 - 540);  // far below the others
      t.check(pr.kind, p, false);
      t.check(pr.kind, p, true);
    }
  }
  EXPECT_NO_WRONG_SIGN(t);
}

// Random doubles: any exponent (subnormals included), or [-1, 1).
TEST_P(Predicates, RandomValues) {
  const Predicate pr = GetParam();
  std::mt19937_64 rng(17);
  Tally t;
  for (int s = 0; s < 4000; ++s) {
    Points p(pr.points, std::vector<double>(pr.dim));
    for (auto& row : p)
      for (double& x : row) {
        if (s % 2 == 0) {
          uint64_t b;
          do b = rng(); while (((b >> 52) & 0x7FF) == 0x7FF);
          x = std::bit_cast<double>(b);
        } else {
          x = std::ldexp(static_cast<double>(rng() >> 11), -52) - 1.0;
        }
      }
    t.check(pr.kind, p, false);
    t.check(pr.kind, p, true);
  }
  EXPECT_NO_WRONG_SIGN(t);
}

// Points on a line, plane, circle or sphere through random points, rounded
// to doubles, then moved by a few units in the last place.
Points nearly_degenerate(Kind k, std::mt19937_64& rng) {
  std::uniform_real_distribution<double> u(-1.0, 1.0), angle(0.0, 6.283185307179586);
  std::uniform_int_distribution<int> ulps(-3, 3);
  auto nudge = [&](double x) {
    for (int n = ulps(rng); n != 0; n += n > 0 ? -1 : 1) x = std::nextafter(x, n > 0 ? 2.0 : -2.0);
    return x;
  };
  Points p;
  switch (k) {
    case Kind::Orient2: {
      const double ax = u(rng), ay = u(rng), bx = u(rng), by = u(rng), s = u(rng) * 3;
      p = {{ax, ay}, {bx, by}, {ax + s * (bx - ax), ay + s * (by - ay)}};
      break;
    }
    case Kind::Orient3: {
      std::vector<double> a = {u(rng), u(rng), u(rng)}, b = {u(rng), u(rng), u(rng)}, c = {u(rng), u(rng), u(rng)};
      const double s = u(rng) * 2, r = u(rng) * 2;
      std::vector<double> d(3);
      for (int i = 0; i < 3; ++i) d[i] = a[i] + s * (b[i] - a[i]) + r * (c[i] - a[i]);
      p = {a, b, c, d};
      break;
    }
    case Kind::InCircle: {
      const double cx = u(rng), cy = u(rng), r = 0.1 + std::fabs(u(rng));
      for (int i = 0; i < 4; ++i) { const double t = angle(rng); p.push_back({cx + r * std::cos(t), cy + r * std::sin(t)}); }
      break;
    }
    case Kind::InSphere: {
      const double cx = u(rng), cy = u(rng), cz = u(rng), r = 0.1 + std::fabs(u(rng));
      for (int i = 0; i < 5; ++i) {
        const double t = angle(rng), z = u(rng), s = std::sqrt(1 - z * z);
        p.push_back({cx + r * s * std::cos(t), cy + r * s * std::sin(t), cz + r * z});
      }
      break;
    }
    case Kind::Side2: case Kind::Side3: {
      const int n = k == Kind::Side2 ? 3 : 4;
      std::vector<double> pt(n), f(n);
      for (int i = 0; i < n; ++i) { pt[i] = u(rng); f[i] = u(rng); }
      double dot = 0;
      for (int i = 0; i < n - 1; ++i) dot += pt[i] * f[i];
      f[n - 1] = -dot / pt[n - 1];
      p = {pt, f};
      break;
    }
    case Kind::HOrient2: case Kind::HOrient3: {
      const int n = k == Kind::HOrient2 ? 3 : 4;
      for (int i = 0; i < n - 1; ++i) { std::vector<double> row(n); for (double& x : row) x = u(rng); p.push_back(row); }
      std::vector<double> last(n, 0.0);
      for (int i = 0; i < n - 1; ++i) { const double c = u(rng); for (int j = 0; j < n; ++j) last[j] += c * p[i][j]; }
      p.push_back(last);
      break;
    }
  }
  for (auto& row : p)
    for (double& x : row) x = nudge(x);
  return p;
}

long nearly_degenerate_cases() {
  const char* env = std::getenv("PLUMB_EXACT_CASES");
  return env != nullptr ? std::atol(env) : 20000;
}

TEST_P(Predicates, NearlyDegenerateCases) {
  const Kind k = GetParam().kind;
  std::mt19937_64 rng(19 + static_cast<int>(k));
  Tally t;
  const long n = nearly_degenerate_cases();
  for (long s = 0; s < n; ++s) {
    const Points p = nearly_degenerate(k, rng);
    t.check(k, p, false);
    if (s % 4 == 0) t.check(k, p, true);
  }
  EXPECT_NO_WRONG_SIGN(t);
  std::printf("%s: %ld cases, %ld wrong signs\n", GetParam().name, t.cases, t.wrong);
}

// ---- Batches ----------------------------------------------------------------

// Element i of a batch is the single entry's Sign on element i, for every
// kind of input above; a batch of no records touches nothing.
template <class E>
void check_batches() {
  constexpr bool single = std::is_same_v<E, float>;
  const auto& b2 = [] { if constexpr (single) return MI_R2ExactBatch; else return MI_LR2ExactBatch; }();
  const auto& b3 = [] { if constexpr (single) return MI_R3ExactBatch; else return MI_LR3ExactBatch; }();
  for (Kind k : {Kind::Orient2, Kind::InCircle, Kind::Orient3, Kind::InSphere}) {
    std::mt19937_64 rng(37);
    const int n = 500, d = k == Kind::Orient2 || k == Kind::InCircle ? 2 : 3;
    const int points = k == Kind::Orient2 ? 3 : k == Kind::InSphere ? 5 : 4;
    std::vector<std::vector<E>> arg(points, std::vector<E>(n * d));
    std::vector<int> want(n);
    for (int i = 0; i < n; ++i) {
      Points p = i % 3 == 0 ? degenerate_sets(k, 0, rng, 1)[0] : nearly_degenerate(k, rng);
      if (i % 7 == 0) p[0][0] = std::numeric_limits<double>::infinity();
      for (int j = 0; j < points; ++j)
        for (int c = 0; c < d; ++c) arg[j][i * d + c] = static_cast<E>(p[j][c]);
      Points q(points, std::vector<double>(d));
      for (int j = 0; j < points; ++j)
        for (int c = 0; c < d; ++c) q[j][c] = arg[j][i * d + c];
      want[i] = call<E>(k, q);
    }
    std::vector<int> got(n, 7);
    switch (k) {
      case Kind::Orient2: b2.Orient(arg[0].data(), arg[1].data(), arg[2].data(), n, got.data()); break;
      case Kind::InCircle: b2.InCircle(arg[0].data(), arg[1].data(), arg[2].data(), arg[3].data(), n, got.data()); break;
      case Kind::Orient3: b3.Orient(arg[0].data(), arg[1].data(), arg[2].data(), arg[3].data(), n, got.data()); break;
      default: b3.InSphere(arg[0].data(), arg[1].data(), arg[2].data(), arg[3].data(), arg[4].data(), n, got.data());
    }
    EXPECT_EQ(got, want) << static_cast<int>(k);
  }
  int untouched = 7;
  b2.Orient(nullptr, nullptr, nullptr, 0, &untouched);
  b3.InSphere(nullptr, nullptr, nullptr, nullptr, nullptr, 0, &untouched);
  EXPECT_EQ(untouched, 7);
}

TEST(ExactBatch, EachElementIsTheSingleEntrysSign) {
  check_batches<double>();
  check_batches<float>();
}

// ---- The filter at its bound ------------------------------------------------

// Each filter as docs/exact.md gives it: the value of its tree in double and
// the threshold (2k + 2) u perm above which it decides.
struct Filtered {
  double value, threshold;
  int degree;
};

double fl(double x, double floor) { return std::fabs(x) + floor; }

Filtered filter(Kind k, const Points& p) {
  constexpr double u = 0x1p-53;
  auto factor = [&](int kk) { return (2 * kk + 2) * u; };
  switch (k) {
    case Kind::Orient2: {
      const double t1 = p[1][0] - p[0][0], t2 = p[1][1] - p[0][1], t3 = p[2][0] - p[0][0], t4 = p[2][1] - p[0][1];
      const double f = 0x1p-510;
      return {t1 * t4 - t2 * t3, factor(4) * (fl(t1, f) * fl(t4, f) + fl(t2, f) * fl(t3, f)), 2};
    }
    case Kind::Orient3: {
      double t[3][3], a[3][3];
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) { t[i][j] = p[i + 1][j] - p[0][j]; a[i][j] = fl(t[i][j], 0x1p-340); }
      const double v = (t[0][0] * (t[1][1] * t[2][2] - t[1][2] * t[2][1]) - t[0][1] * (t[1][0] * t[2][2] - t[1][2] * t[2][0])) +
                       t[0][2] * (t[1][0] * t[2][1] - t[1][1] * t[2][0]);
      const double q = (a[0][0] * (a[1][1] * a[2][2] + a[1][2] * a[2][1]) + a[0][1] * (a[1][0] * a[2][2] + a[1][2] * a[2][0])) +
                       a[0][2] * (a[1][0] * a[2][1] + a[1][1] * a[2][0]);
      return {v, factor(8) * q, 3};
    }
    case Kind::InCircle: {
      double t[3][2], a[3][2];
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j) { t[i][j] = p[i][j] - p[3][j]; a[i][j] = fl(t[i][j], 0x1p-255); }
      auto lift = [](const double* r) { return r[0] * r[0] + r[1] * r[1]; };
      auto minor = [](const double* r, const double* s) { return r[0] * s[1] - r[1] * s[0]; };
      auto pminor = [](const double* r, const double* s) { return r[0] * s[1] + r[1] * s[0]; };
      const double v = (lift(t[0]) * minor(t[1], t[2]) + lift(t[1]) * minor(t[2], t[0])) + lift(t[2]) * minor(t[0], t[1]);
      const double q = (lift(a[0]) * pminor(a[1], a[2]) + lift(a[1]) * pminor(a[2], a[0])) + lift(a[2]) * pminor(a[0], a[1]);
      return {v, factor(11) * q, 4};
    }
    case Kind::InSphere: {
      double t[4][3], l[4], r[4];
      for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 3; ++j) t[i][j] = p[i][j] - p[4][j];
        l[i] = (t[i][0] * t[i][0] + t[i][1] * t[i][1]) + t[i][2] * t[i][2];
        r[i] = ((std::fabs(t[i][0]) + std::fabs(t[i][1])) + std::fabs(t[i][2])) + 3 * 0x1p-204;
      }
      auto m = [&](int i, int j) { return t[i][0] * t[j][1] - t[i][1] * t[j][0]; };
      auto M = [&](int i, int j, int kk) { return (t[i][2] * m(j, kk) - t[j][2] * m(i, kk)) + t[kk][2] * m(i, j); };
      const double v = ((l[0] * M(1, 2, 3) - l[1] * M(0, 2, 3)) + l[2] * M(0, 1, 3)) - l[3] * M(0, 1, 2);
      const double q = (((r[0] * r[1]) * r[2]) * r[3]) * (((r[0] + r[1]) + r[2]) + r[3]);
      return {v, factor(17) * q, 5};
    }
    default: return {0, 0, 0};
  }
}

// Nearly degenerate inputs whose filter value lies within a factor 2 of the
// threshold, on both sides: the bound holds there in exact arithmetic
// (|value - exact| <= threshold), and the tables give the exact sign.
TEST(ExactFilter, BoundHoldsAtTheBound) {
  for (Kind k : {Kind::Orient2, Kind::Orient3, Kind::InCircle, Kind::InSphere}) {
    std::mt19937_64 rng(31);
    int near = 0, above = 0;
    double worst = 0;  // the largest |value - exact| / threshold seen
    std::uniform_int_distribution<int> spread(0, 20);
    for (int s = 0; s < 200000 && near < 300; ++s) {
      // Nearly degenerate, then one coordinate moved by 2^-(33 .. 53) of itself,
      // so that the distance to degeneracy spreads over many binades.
      Points p = nearly_degenerate(k, rng);
      p[0][0] += std::ldexp(p[0][0], -33 - spread(rng));
      const Filtered f = filter(k, p);
      const double ratio = std::fabs(f.value) / f.threshold;
      if (!(ratio > 0.5 && ratio < 2)) continue;
      ++near;
      above += ratio > 1;
      // Everything on the grid of 2^(1100 degree).
      std::vector<std::vector<mpz_class>> m;
      mpz_class exact;
      {
        const std::size_t last = (k == Kind::InCircle || k == Kind::InSphere) ? p.size() - 1 : 0;
        const bool lifted = last != 0;
        for (std::size_t i = 0; i < p.size(); ++i) {
          if (i == last) continue;
          std::vector<mpz_class> row;
          mpz_class l = 0;
          for (std::size_t j = 0; j < p[0].size(); ++j) {
            row.push_back(grid(p[i][j]) - grid(p[last][j]));
            l += row.back() * row.back();
          }
          if (lifted) row.push_back(l);
          m.push_back(row);
        }
        exact = det(m);
        if (k == Kind::InSphere) exact = -exact;
      }
      auto scaled = [&](double x) { mpz_class z = grid(x); mpz_mul_2exp(z.get_mpz_t(), z.get_mpz_t(), 1100 * (f.degree - 1)); return z; };
      const mpz_class err = abs(scaled(f.value) - exact);
      EXPECT_LE(cmp(err, scaled(f.threshold)), 0) << static_cast<int>(k);
      worst = std::max(worst, mpq_class(err, scaled(f.threshold)).get_d());
      if (ratio > 1) {
        EXPECT_EQ(f.value > 0 ? 1 : -1, sign(exact));
      }
      EXPECT_EQ(call<double>(k, p), sign(exact));
    }
    EXPECT_GE(near, 100) << static_cast<int>(k);
    EXPECT_GT(above, 0);
    std::printf("filter %d: %d cases at the bound (%d above it); largest error / threshold %.3f\n", static_cast<int>(k),
                near, above, worst);
  }
}

// An infinity or a NaN anywhere gives 0; so do points that are all zero.
TEST_P(Predicates, NonFiniteInputGivesZero) {
  const Predicate pr = GetParam();
  const double specials[] = {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN()};
  std::mt19937_64 rng(23);
  for (double special : specials) {
    for (int i = 0; i < pr.points; ++i)
      for (int j = 0; j < pr.dim; ++j) {
        Points p = nearly_degenerate(pr.kind, rng);
        for (auto& row : p) for (double& x : row) x = x * 1000 + 3;  // far from degenerate
        p[i][j] = special;
        EXPECT_EQ(call<double>(pr.kind, p), 0) << i << " " << j;
        EXPECT_EQ(call<float>(pr.kind, p), 0) << i << " " << j;
      }
  }
  const Points zero(pr.points, std::vector<double>(pr.dim, 0.0));
  EXPECT_EQ(call<double>(pr.kind, zero), 0);
}

INSTANTIATE_TEST_SUITE_P(Exact, Predicates, ::testing::ValuesIn(kPredicates),
                         [](const auto& param_info) { return std::to_string(static_cast<int>(param_info.param.kind)); });

// The signs of the definitions on points one can see: counter-clockwise,
// right-handed, inside the circle and the sphere, and their flips.
TEST(ExactSigns, AsDefined) {
  const double a[2] = {0, 0}, b[2] = {1, 0}, c[2] = {0, 1}, in[2] = {0.5, 0.5}, out[2] = {2, 2}, on[2] = {1, 1};
  EXPECT_EQ(MI_LR2Exact.Orient(a, b, c), 1);
  EXPECT_EQ(MI_LR2Exact.Orient(a, c, b), -1);
  EXPECT_EQ(MI_LR2Exact.InCircle(a, b, c, in), 1);
  EXPECT_EQ(MI_LR2Exact.InCircle(a, c, b, in), -1);
  EXPECT_EQ(MI_LR2Exact.InCircle(a, b, c, out), -1);
  EXPECT_EQ(MI_LR2Exact.InCircle(a, b, c, on), 0);
  const double o[3] = {0, 0, 0}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, z[3] = {0, 0, 1};
  const double centre[3] = {0.5, 0.5, 0.5}, far[3] = {3, 3, 3}, corner[3] = {1, 1, 1};
  EXPECT_EQ(MI_LR3Exact.Orient(o, x, y, z), 1);
  EXPECT_EQ(MI_LR3Exact.Orient(o, y, x, z), -1);
  EXPECT_EQ(MI_LR3Exact.InSphere(o, x, y, z, centre), 1);
  EXPECT_EQ(MI_LR3Exact.InSphere(o, y, x, z, centre), -1);
  EXPECT_EQ(MI_LR3Exact.InSphere(o, x, y, z, far), -1);
  EXPECT_EQ(MI_LR3Exact.InSphere(o, x, y, z, corner), 0);
  // Homogeneous: as HLR2.Orient and HLR3.Orient, and a negative weight flips.
  const double p[3] = {1, 0, 0}, q[3] = {1, 1, 0}, r[3] = {1, 0, 1}, nr[3] = {-1, 0, -1};
  EXPECT_EQ(MI_HLR2Exact.Orient(p, q, r), 1);
  EXPECT_EQ(MI_HLR2Exact.Orient(p, q, nr), -1);
  const double line[3] = {-1, 1, 0};  // X = 1
  EXPECT_EQ(MI_HLR2Exact.Side(q, line), 0);
  EXPECT_EQ(MI_HLR2Exact.Side(p, line), -1);
  const float ho[4] = {1, 0, 0, 0}, hx[4] = {1, 1, 0, 0}, hy[4] = {1, 0, 1, 0}, hz[4] = {1, 0, 0, 1};
  EXPECT_EQ(MI_HR3Exact.Orient(ho, hx, hy, hz), 1);
  EXPECT_EQ(MI_HR3Exact.Orient(hx, ho, hy, hz), -1);
  const float plane[4] = {0, 0, 0, 1};  // z = 0
  EXPECT_EQ(MI_HR3Exact.Side(hz, plane), 1);
  EXPECT_EQ(MI_HR3Exact.Side(hx, plane), 0);
}

// Where the floating-point Orient of the library gets the sign wrong, the
// exact one does not: a classic near-collinear triple.
TEST(ExactSigns, WhereFloatingPointOrientFails) {
  std::mt19937_64 rng(29);
  int differ = 0;
  for (int s = 0; s < 2000; ++s) {
    const double ax = 0.5 + std::ldexp(static_cast<double>(rng() % 256), -53), ay = 0.5;
    const double a[2] = {ax, ay}, b[2] = {12, 12}, c[2] = {24, 24};
    const double ha[3] = {1, a[0], a[1]}, hb[3] = {1, b[0], b[1]}, hc[3] = {1, c[0], c[1]};
    const int exact = MI_LR2Exact.Orient(a, b, c);
    EXPECT_EQ(exact, oracle_orient({{a[0], a[1]}, {b[0], b[1]}, {c[0], c[1]}}));
    EXPECT_EQ(MI_HLR2Exact.Orient(ha, hb, hc), exact);
    if (MI_HLR2.Orient(ha, hb, hc) != exact) ++differ;
  }
  EXPECT_GT(differ, 0);  // the floating-point sign is wrong somewhere here
}

}  // namespace
