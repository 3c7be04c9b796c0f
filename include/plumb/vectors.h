// The C++ front of the vectors: R2 ... R6 (single components) and LR2 ... LR6
// (double components), and the determinant and cross-product extras of two to
// four components. Every call goes through the library's exported tables;
// values (plumb::Vector, values.h) are passed by reference and returned by
// value, and the operators call the same entries as the named operations.
//
//   plumb::R3::T a = plumb::R3::All(1.0);
//   double n = plumb::R3::Norm(a);          // sqrt(3), rounded once
//   plumb::R3::T x = plumb::R3::Axis(0);    // (1, 0, 0)
//   plumb::R3::T y = 2 * a - x;             // R3::Sub(R3::Scale(2, a), x)
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <utility>

#include "plumb/abi.h"
#include "plumb/platform.h"
#include "plumb/tables.h"
#include "plumb/types.h"
#include "plumb/values.h"

namespace plumb {

namespace front_detail {

// A text result of the tables: malloc'd, possibly null (no memory).
inline std::string take_text(char* text) {
  if (text == nullptr) return {};
  std::string r(text);
  std::free(text);
  return r;
}

}  // namespace front_detail

// A run of vectors whose length is fixed when it is made (V::Tuple). Its
// index is checked like a vector's: a bad one is reported as the index fault
// of the vectors' Get, and refers to a scratch vector of NaNs when that fault
// is handled.
template <class T>
class Tuple {
 public:
  using value_type = T;

  Tuple() noexcept = default;
  // length vectors, each one the zero vector, or each a copy of value.
  explicit Tuple(std::size_t length) : Tuple(length, T{}) {}
  Tuple(std::size_t length, const T& value) : length_(length), items_(std::make_unique<T[]>(length)) {
    std::fill_n(items_.get(), length, value);
  }
  Tuple(std::initializer_list<T> items) : length_(items.size()), items_(std::make_unique<T[]>(items.size())) {
    std::copy(items.begin(), items.end(), items_.get());
  }
  Tuple(const Tuple& other) : length_(other.length_), items_(std::make_unique<T[]>(other.length_)) {
    std::copy(other.begin(), other.end(), items_.get());
  }
  Tuple(Tuple&& other) noexcept : length_(std::exchange(other.length_, 0)), items_(std::move(other.items_)) {}
  Tuple& operator=(Tuple other) noexcept {
    std::swap(length_, other.length_);
    std::swap(items_, other.items_);
    return *this;
  }

  std::size_t size() const noexcept { return length_; }
  T* data() noexcept { return items_.get(); }
  const T* data() const noexcept { return items_.get(); }
  T* begin() noexcept { return data(); }
  T* end() noexcept { return data() + length_; }
  const T* begin() const noexcept { return data(); }
  const T* end() const noexcept { return data() + length_; }

  T& operator[](std::size_t i) { return i < length_ ? items_[i] : bad_index(); }
  const T& operator[](std::size_t i) const { return i < length_ ? items_[i] : bad_index(); }

 private:
  T& bad_index() const {
    T probe{};
    front_detail::checked([&] {
      (void)front_detail::vector_table<typename T::ElemT, T::n>().Get(probe.data(), front_detail::kOutOfRange);
    });
    return front_detail::scratch<T>();
  }

  std::size_t length_ = 0;
  std::unique_ptr<T[]> items_;
};

// A representation interface (R3Rep, LR4Rep, ...): the vector type and its
// element type, nothing else. The vector interface of the same name declares
// the same two types.
template <class E, int N>
struct VectorRep {
  using T = Vector<E, N>;
  using ElemT = E;
};

template <class E, int N>
struct VectorInterface : VectorRep<E, N>, front_detail::Calls {
  using typename VectorRep<E, N>::T;
  using typename VectorRep<E, N>::ElemT;
  using RealT = Vector<float, N>;
  using LongRealT = Vector<double, N>;
  // Per-component weights of Weigh, always double.
  using WeightsT = Vector<double, N>;
  using Tuple = plumb::Tuple<T>;
  using Index = plumb::Index<N>;
  static constexpr int n = N;
  static const VectorTable<E>& Table() noexcept { return front_detail::vector_table<E, N>(); }

  static T Zero() noexcept { return make([](T& r) { Table().Zero(at(r)); }); }
  static T All(double x) noexcept { return make([&](T& r) { Table().All(x, at(r)); }); }
  // The unit vector along axis i.
  static T Axis(Index i) noexcept { return make([&](T& r) { Table().Axis(i, at(r)); }); }

  static double Get(const T& a, Index i) noexcept { return Table().Get(at(a), i); }
  static void Set(T& a, Index i, double x) noexcept { Table().Set(at(a), i, x); }

  static T Add(const T& a, const T& b) noexcept { return make([&](T& r) { Table().Add(at(a), at(b), at(r)); }); }
  static T Sub(const T& a, const T& b) noexcept { return make([&](T& r) { Table().Sub(at(a), at(b), at(r)); }); }
  static T Neg(const T& a) noexcept { return make([&](T& r) { Table().Neg(at(a), at(r)); }); }
  static T Scale(double s, const T& a) noexcept { return make([&](T& r) { Table().Scale(s, at(a), at(r)); }); }
  // Component i of the result is w[i] * a[i].
  static T Weigh(const WeightsT& w, const T& a) noexcept {
    return make([&](T& r) { Table().Weigh(at(w), at(a), at(r)); });
  }
  // s * a + t * b.
  static T Mix(double s, const T& a, double t, const T& b) noexcept {
    return make([&](T& r) { Table().Mix(s, at(a), t, at(b), at(r)); });
  }

  static double Norm(const T& a) noexcept { return Table().Norm(at(a)); }
  static double LInfNorm(const T& a) noexcept { return Table().LInfNorm(at(a)); }
  static double NormSqr(const T& a) noexcept { return Table().NormSqr(at(a)); }
  static double Dist(const T& a, const T& b) noexcept { return Table().Dist(at(a), at(b)); }
  static double DistSqr(const T& a, const T& b) noexcept { return Table().DistSqr(at(a), at(b)); }
  static double LInfDist(const T& a, const T& b) noexcept { return Table().LInfDist(at(a), at(b)); }
  static T Dir(const T& a) noexcept { return make([&](T& r) { Table().Dir(at(a), at(r)); }); }
  static T LInfDir(const T& a) noexcept { return make([&](T& r) { Table().LInfDir(at(a), at(r)); }); }

  static double Dot(const T& a, const T& b) noexcept { return Table().Dot(at(a), at(b)); }
  static double Cos(const T& a, const T& b) noexcept { return Table().Cos(at(a), at(b)); }
  static double Sin(const T& a, const T& b) noexcept { return Table().Sin(at(a), at(b)); }
  // The component of a along u, and what remains of a without it.
  static T Project(const T& a, const T& u) noexcept {
    return make([&](T& r) { Table().Project(at(a), at(u), at(r)); });
  }
  static T Orthize(const T& a, const T& u) noexcept {
    return make([&](T& r) { Table().Orthize(at(a), at(u), at(r)); });
  }

  static RealT ToReal(const T& a) noexcept { return make([&](RealT& r) { Table().ToReal(at(a), at(r)); }); }
  static LongRealT ToLongReal(const T& a) noexcept {
    return make([&](LongRealT& r) { Table().ToLongReal(at(a), at(r)); });
  }
  static T FromReal(const RealT& c) noexcept { return make([&](T& r) { Table().FromReal(at(c), at(r)); }); }
  static T FromLongReal(const LongRealT& c) noexcept {
    return make([&](T& r) { Table().FromLongReal(at(c), at(r)); });
  }

  // Components drawn uniformly from [min, max), or normally with mean avg
  // and standard deviation dev, from rnd.
  static T URandom(RandomSource& rnd, double min = 0.0, double max = 1.0) {
    return make([&](T& r) { Table().URandom(&rnd, min, max, at(r)); });
  }
  static T NRandom(RandomSource& rnd, double avg = 0.0, double dev = 1.0) {
    return make_checked([&](T& r) { Table().NRandom(&rnd, avg, dev, at(r)); });
  }
  // Nothing when the source gives no usable normal draw (its fault goes no
  // further).
  static std::optional<T> TryNRandom(RandomSource& rnd, double avg = 0.0, double dev = 1.0) {
    return make_unless_fault([&](T& r) { Table().NRandom(&rnd, avg, dev, at(r)); });
  }

  // Writes a to wr, by default as (1, 2.5, -0); the second form changes the
  // number format alone. Lets the writer's Wr::Failure and Thread::Alerted
  // pass.
  static void Print(Wr& wr, const T& a, const char* lp = text_defaults::kVectorLeft,
                    const char* sep = text_defaults::kVectorSep, const char* rp = text_defaults::kVectorRight,
                    Fmt<E> fmt = text_defaults::kFmt<E>) {
    Table().Print(&wr, at(a), lp, sep, rp, fmt);
  }
  static void Print(Wr& wr, const T& a, Fmt<E> fmt) {
    Print(wr, a, text_defaults::kVectorLeft, text_defaults::kVectorSep, text_defaults::kVectorRight, fmt);
  }
  static std::string ToText(const T& a) { return front_detail::take_text(Table().ToText(at(a))); }
};

// Each interface is a type of its own, so that compilers and test names say
// R2, not the template it is made from.
struct R2 : VectorInterface<float, 2> {};
struct R3 : VectorInterface<float, 3> {};
struct R4 : VectorInterface<float, 4> {};
struct R5 : VectorInterface<float, 5> {};
struct R6 : VectorInterface<float, 6> {};
struct LR2 : VectorInterface<double, 2> {};
struct LR3 : VectorInterface<double, 3> {};
struct LR4 : VectorInterface<double, 4> {};
struct LR5 : VectorInterface<double, 5> {};
struct LR6 : VectorInterface<double, 6> {};

using R2Rep = VectorRep<float, 2>;
using R3Rep = VectorRep<float, 3>;
using R4Rep = VectorRep<float, 4>;
using R5Rep = VectorRep<float, 5>;
using R6Rep = VectorRep<float, 6>;
using LR2Rep = VectorRep<double, 2>;
using LR3Rep = VectorRep<double, 3>;
using LR4Rep = VectorRep<double, 4>;
using LR5Rep = VectorRep<double, 5>;
using LR6Rep = VectorRep<double, 6>;

// A type two interfaces name is one type.
static_assert(std::is_same_v<R3::T, LR3::RealT> && std::is_same_v<LR3::T, R3::LongRealT>);
static_assert(std::is_same_v<R3Rep::T, R3::T> && std::is_same_v<LR6Rep::T, LR6::T> &&
              std::is_same_v<R2Rep::ElemT, LR2::RealT::ElemT>);

// The operators: each is the named operation, bit for bit.
template <class E, int N>
Vector<E, N> operator+(const Vector<E, N>& a, const Vector<E, N>& b) noexcept {
  return VectorInterface<E, N>::Add(a, b);
}
template <class E, int N>
Vector<E, N> operator-(const Vector<E, N>& a, const Vector<E, N>& b) noexcept {
  return VectorInterface<E, N>::Sub(a, b);
}
template <class E, int N>
Vector<E, N> operator-(const Vector<E, N>& a) noexcept {
  return VectorInterface<E, N>::Neg(a);
}
// Vectors of two precisions do not mix: the sum of a single and a double
// vector is no operation of the library.
template <class E, class F, int N>
  requires(!std::is_same_v<E, F>)
Vector<E, N> operator+(const Vector<E, N>&, const Vector<F, N>&) {
  static_assert(std::is_same_v<E, F>, "single and double vectors do not mix: convert one (ToLongReal, ToReal)");
  return {};
}
template <class E, class F, int N>
  requires(!std::is_same_v<E, F>)
Vector<E, N> operator-(const Vector<E, N>&, const Vector<F, N>&) {
  static_assert(std::is_same_v<E, F>, "single and double vectors do not mix: convert one (ToLongReal, ToReal)");
  return {};
}
// Scale: each a[i] * s in double, rounded once; the product is the same
// with the scalar on either side.
template <class E, int N>
Vector<E, N> operator*(double s, const Vector<E, N>& a) noexcept {
  return VectorInterface<E, N>::Scale(s, a);
}
template <class E, int N>
Vector<E, N> operator*(const Vector<E, N>& a, double s) noexcept {
  return VectorInterface<E, N>::Scale(s, a);
}
// The text of ToText, (1, 2.5, -0); the stream's own number format is not
// used.
template <class E, int N>
std::ostream& operator<<(std::ostream& out, const Vector<E, N>& a) {
  return out << VectorInterface<E, N>::ToText(a);
}

// The determinant of two to four vectors (the matrix of them as rows) and the
// vector orthogonal to the others (the cross product).
template <class E>
struct Vector2ExtrasInterface : front_detail::Calls {
  using T = Vector<E, 2>;
  static const auto& Table() noexcept { return table_of<Vector2ExtrasTable<E>, 2>(); }
  static double Det(const T& a, const T& b) noexcept { return Table().Det(at(a), at(b)); }
  // a turned a quarter counter-clockwise: (-a[1], a[0]).
  static T Cross(const T& a) noexcept {
    return make([&](T& r) { Table().Cross(at(a), at(r)); });
  }
};

template <class E>
struct Vector3ExtrasInterface : front_detail::Calls {
  using T = Vector<E, 3>;
  static const auto& Table() noexcept { return table_of<Vector3ExtrasTable<E>, 3>(); }
  static double Det(const T& a, const T& b, const T& c) noexcept {
    return Table().Det(at(a), at(b), at(c));
  }
  static T Cross(const T& a, const T& b) noexcept {
    return make([&](T& r) { Table().Cross(at(a), at(b), at(r)); });
  }
};

template <class E>
struct Vector4ExtrasInterface : front_detail::Calls {
  using T = Vector<E, 4>;
  static const auto& Table() noexcept { return table_of<Vector4ExtrasTable<E>, 4>(); }
  static double Det(const T& a, const T& b, const T& c, const T& d) noexcept {
    return Table().Det(at(a), at(b), at(c), at(d));
  }
  static T Cross(const T& a, const T& b, const T& c) noexcept {
    return make([&](T& r) { Table().Cross(at(a), at(b), at(c), at(r)); });
  }
};

using R2Extras = Vector2ExtrasInterface<float>;
using LR2Extras = Vector2ExtrasInterface<double>;
using R3Extras = Vector3ExtrasInterface<float>;
using LR3Extras = Vector3ExtrasInterface<double>;
using R4Extras = Vector4ExtrasInterface<float>;
using LR4Extras = Vector4ExtrasInterface<double>;

}  // namespace plumb
