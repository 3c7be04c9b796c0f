// The C++ front of the vectors: R2 ... R6 (single components) and LR2 ... LR6
// (double components), and the determinant and cross-product extras of two to
// four components. Every call goes through the library's exported tables;
// values are plain arrays passed by reference and returned by value.
//
//   plumb::R3::T a = plumb::R3::All(1.0);
//   double n = plumb::R3::Norm(a);          // sqrt(3), rounded once
//   plumb::R3::T x = plumb::R3::Axis(0);    // (1, 0, 0)
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

#include "plumb/abi.h"
#include "plumb/platform.h"
#include "plumb/tables.h"
#include "plumb/types.h"

namespace plumb {

template <class E, int N, const VectorTable<E>& Table>
struct VectorInterface {
  using ElemT = E;
  using T = Vec<E, N>;
  using RealT = Vec<float, N>;
  using LongRealT = Vec<double, N>;
  // Per-component weights of Weigh, always double.
  using WeightsT = Vec<double, N>;
  using Index = plumb::Index<N>;
  static constexpr int n = N;

  static_assert(sizeof(T) == sizeof(E) * N, "a vector is its N components and nothing else");

  static T Zero() { return out([](E* r) { Table.Zero(r); }); }
  static T All(double x) { return out([x](E* r) { Table.All(x, r); }); }
  // The unit vector along axis i.
  static T Axis(Index i) { return out([i](E* r) { Table.Axis(i, r); }); }

  static double Get(const T& a, Index i) { return Table.Get(a.data(), i); }
  static void Set(T& a, Index i, double x) { Table.Set(a.data(), i, x); }

  static T Add(const T& a, const T& b) { return out([&](E* r) { Table.Add(a.data(), b.data(), r); }); }
  static T Sub(const T& a, const T& b) { return out([&](E* r) { Table.Sub(a.data(), b.data(), r); }); }
  static T Neg(const T& a) { return out([&](E* r) { Table.Neg(a.data(), r); }); }
  static T Scale(double s, const T& a) { return out([&](E* r) { Table.Scale(s, a.data(), r); }); }
  // Component i of the result is w[i] * a[i].
  static T Weigh(const WeightsT& w, const T& a) {
    return out([&](E* r) { Table.Weigh(w.data(), a.data(), r); });
  }
  // s * a + t * b.
  static T Mix(double s, const T& a, double t, const T& b) {
    return out([&](E* r) { Table.Mix(s, a.data(), t, b.data(), r); });
  }

  static double Norm(const T& a) { return Table.Norm(a.data()); }
  static double LInfNorm(const T& a) { return Table.LInfNorm(a.data()); }
  static double NormSqr(const T& a) { return Table.NormSqr(a.data()); }
  static double Dist(const T& a, const T& b) { return Table.Dist(a.data(), b.data()); }
  static double DistSqr(const T& a, const T& b) { return Table.DistSqr(a.data(), b.data()); }
  static double LInfDist(const T& a, const T& b) { return Table.LInfDist(a.data(), b.data()); }
  static T Dir(const T& a) { return out([&](E* r) { Table.Dir(a.data(), r); }); }
  static T LInfDir(const T& a) { return out([&](E* r) { Table.LInfDir(a.data(), r); }); }

  static double Dot(const T& a, const T& b) { return Table.Dot(a.data(), b.data()); }
  static double Cos(const T& a, const T& b) { return Table.Cos(a.data(), b.data()); }
  static double Sin(const T& a, const T& b) { return Table.Sin(a.data(), b.data()); }
  // The component of a along u, and what remains of a without it.
  static T Project(const T& a, const T& u) {
    return out([&](E* r) { Table.Project(a.data(), u.data(), r); });
  }
  static T Orthize(const T& a, const T& u) {
    return out([&](E* r) { Table.Orthize(a.data(), u.data(), r); });
  }

  static RealT ToReal(const T& a) {
    RealT r;
    Table.ToReal(a.data(), r.data());
    return r;
  }
  static LongRealT ToLongReal(const T& a) {
    LongRealT r;
    Table.ToLongReal(a.data(), r.data());
    return r;
  }
  static T FromReal(const RealT& c) { return out([&](E* r) { Table.FromReal(c.data(), r); }); }
  static T FromLongReal(const LongRealT& c) {
    return out([&](E* r) { Table.FromLongReal(c.data(), r); });
  }

  // Components drawn uniformly from [min, max), or normally with mean avg
  // and standard deviation dev, from rnd.
  static T URandom(RandomSource& rnd, double min = 0.0, double max = 1.0) {
    return out([&](E* r) { Table.URandom(&rnd, min, max, r); });
  }
  static T NRandom(RandomSource& rnd, double avg = 0.0, double dev = 1.0) {
    return out([&](E* r) { Table.NRandom(&rnd, avg, dev, r); });
  }

  // Writes a to wr, by default as (1, 2.5, -0). Lets the writer's
  // Wr::Failure and Thread::Alerted pass.
  static void Print(Wr& wr, const T& a, const char* lp = text_defaults::kVectorLeft,
                    const char* sep = text_defaults::kVectorSep,
                    const char* rp = text_defaults::kVectorRight, Fmt<E> fmt = text_defaults::kFmt<E>) {
    Table.Print(&wr, a.data(), lp, sep, rp, fmt);
  }
  static std::string ToText(const T& a) {
    char* text = Table.ToText(a.data());
    if (text == nullptr) return {};
    std::string r(text);
    std::free(text);
    return r;
  }

 private:
  // A result the library did not write (a fault whose hook returned) reads
  // as NaN, never as stack garbage.
  template <class Fill>
  static T out(Fill fill) {
    T r;
    r.fill(static_cast<E>(__builtin_nan("")));
    fill(r.data());
    return r;
  }
};

using R2 = VectorInterface<float, 2, MI_R2>;
using R3 = VectorInterface<float, 3, MI_R3>;
using R4 = VectorInterface<float, 4, MI_R4>;
using R5 = VectorInterface<float, 5, MI_R5>;
using R6 = VectorInterface<float, 6, MI_R6>;
using LR2 = VectorInterface<double, 2, MI_LR2>;
using LR3 = VectorInterface<double, 3, MI_LR3>;
using LR4 = VectorInterface<double, 4, MI_LR4>;
using LR5 = VectorInterface<double, 5, MI_LR5>;
using LR6 = VectorInterface<double, 6, MI_LR6>;

static_assert(std::is_same_v<R3::T, LR3::RealT> && std::is_same_v<LR3::T, R3::LongRealT>);

// The determinant of two to four vectors (the matrix of them as rows) and the
// vector orthogonal to the others (the cross product).
template <class E, const Vector2ExtrasTable<E>& Table>
struct Vector2ExtrasInterface {
  using T = Vec<E, 2>;
  static double Det(const T& a, const T& b) { return Table.Det(a.data(), b.data()); }
  // a turned a quarter counter-clockwise: (-a[1], a[0]).
  static T Cross(const T& a) {
    T r;
    Table.Cross(a.data(), r.data());
    return r;
  }
};

template <class E, const Vector3ExtrasTable<E>& Table>
struct Vector3ExtrasInterface {
  using T = Vec<E, 3>;
  static double Det(const T& a, const T& b, const T& c) {
    return Table.Det(a.data(), b.data(), c.data());
  }
  static T Cross(const T& a, const T& b) {
    T r;
    Table.Cross(a.data(), b.data(), r.data());
    return r;
  }
};

template <class E, const Vector4ExtrasTable<E>& Table>
struct Vector4ExtrasInterface {
  using T = Vec<E, 4>;
  static double Det(const T& a, const T& b, const T& c, const T& d) {
    return Table.Det(a.data(), b.data(), c.data(), d.data());
  }
  static T Cross(const T& a, const T& b, const T& c) {
    T r;
    Table.Cross(a.data(), b.data(), c.data(), r.data());
    return r;
  }
};

using R2Extras = Vector2ExtrasInterface<float, MI_R2Extras>;
using LR2Extras = Vector2ExtrasInterface<double, MI_LR2Extras>;
using R3Extras = Vector3ExtrasInterface<float, MI_R3Extras>;
using LR3Extras = Vector3ExtrasInterface<double, MI_LR3Extras>;
using R4Extras = Vector4ExtrasInterface<float, MI_R4Extras>;
using LR4Extras = Vector4ExtrasInterface<double, MI_LR4Extras>;

}  // namespace plumb
