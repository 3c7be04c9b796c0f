// plumb: quaternions, the C++ front of the tables MI_Q (single elements) and
// MI_LQ (double elements); every call goes through them.
//
//   LQ::T turn = LQ::FromAxisAngle(std::numbers::pi / 2, {0, 0, 1});  // a quarter about z
//   LR3::T y = turn * LR3::T{1, 0, 0};                               // Rotate: (0, 1, 0)
//   LQ::T half = Slerp(LQ::Identity(), turn, 0.5);                    // an eighth
//   LR3x3::T m = LQ::ToRotation(turn);                                // y == x * m, as rows
//
// A quaternion is w + x i + y j + z k, stored scalar part first: (w, x, y,
// z). It is written with all four, Q::T{w, x, y, z}: fewer do not compile.
// q * r is the Hamilton product (r turns first, then q); q * v turns the
// 3-vector v; conj(q) is (w, -x, -y, -z). The matrices are the library's,
// for row vectors: v * ToRotation(q) is the same turn as q * v.
//
// FromAxisAngle of a zero axis, FromRotation of a matrix that is not a
// rotation, and ToRotation, Inv, Dir, Rotate and Nlerp of the zero
// quaternion report a fault (plumb/runtime.h). When it is handled, they
// return NaN everywhere; under plumb::FaultsAsExceptions they throw
// plumb::FaultError; each has a Try form that returns an empty std::optional
// instead (docs/quaternions.md).
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <ostream>
#include <type_traits>

#include "plumb/abi.h"
#include "plumb/matrices.h"
#include "plumb/tables.h"
#include "plumb/values.h"
#include "plumb/vectors.h"

namespace plumb {

// The four elements, scalar part first, and nothing else: the layout the
// tables read and write.
template <class E>
class Quaternion {
 public:
  using ElemT = E;

  Quaternion() = default;
  constexpr Quaternion(E w, E x, E y, E z) noexcept : e_{w, x, y, z} {}
  // Fewer elements do not compile, and the error says why.
  template <class... A>
    requires(sizeof...(A) > 0 && sizeof...(A) < 4 && (std::is_arithmetic_v<A> && ...))
  constexpr Quaternion(A...) noexcept : e_{} {
    static_assert(sizeof...(A) == 4, "a quaternion is written with all four elements, scalar part first: {w, x, y, z}");
  }

  constexpr E& w() noexcept { return e_[0]; }
  constexpr E& x() noexcept { return e_[1]; }
  constexpr E& y() noexcept { return e_[2]; }
  constexpr E& z() noexcept { return e_[3]; }
  constexpr E w() const noexcept { return e_[0]; }
  constexpr E x() const noexcept { return e_[1]; }
  constexpr E y() const noexcept { return e_[2]; }
  constexpr E z() const noexcept { return e_[3]; }
  // (w, x, y, z) as a four-component vector, and back.
  constexpr const Vector<E, 4>& elements() const noexcept { return e_; }
  static constexpr Quaternion FromElements(const Vector<E, 4>& c) noexcept { return {c[0], c[1], c[2], c[3]}; }

  E* data() noexcept { return e_.data(); }
  const E* data() const noexcept { return e_.data(); }

  // Element by element, as IEEE compares: -0 == +0, and q and -q, the same
  // rotation, are unequal.
  friend bool operator==(const Quaternion&, const Quaternion&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Quaternion& q) { return out << q.e_; }

 private:
  Vector<E, 4> e_;
};

static_assert(kLaidOutAsElements<Quaternion<float>, float, 4> && kLaidOutAsElements<Quaternion<double>, double, 4>);

template <class E>
struct QuaternionInterface : front_detail::Calls {
  using T = Quaternion<E>;
  using ElemT = E;
  using VectorT = Vector<E, 3>;      // R3::T, LR3::T
  using RotationT = Matrix<E, 3>;    // R3x3::T, LR3x3::T
  using Rotation4x4T = Matrix<E, 4>; // R4x4::T, LR4x4::T: weight first
  static const QuaternionTable<E>& Table() noexcept { return table_of<QuaternionTable<E>, 4>(); }

  // (1, 0, 0, 0)
  static T Identity() noexcept { return make([](T& r) { Table().Identity(at(r)); }); }
  // The turn by angle (radians) about axis, right-handed: that of
  // R3x3Extras::Rotation(angle, axis / |axis|). The axis must not be zero.
  static T FromAxisAngle(double angle, const VectorT& axis) {
    return make_checked([&](T& r) { Table().FromAxisAngle(angle, at(axis), at(r)); });
  }
  // The quaternion (w >= 0) of a rotation matrix, rows orthonormal to within
  // 1e-4 and a positive determinant; of the 4x4 form, also with row 0 and
  // column 0 (1, 0, 0, 0).
  static T FromRotation(const RotationT& m) {
    return make_checked([&](T& r) { Table().FromRotation(at(m), at(r)); });
  }
  static T FromRotation(const Rotation4x4T& m) {
    return make_checked([&](T& r) { Table().FromRotation4x4(at(m), at(r)); });
  }
  // The matrix of the turn of q / |q|: v * ToRotation(q) is Rotate(q, v) up
  // to rounding. q must not be zero.
  static RotationT ToRotation(const T& q) {
    return make_checked([&](RotationT& r) { Table().ToRotation(at(q), at(r)); });
  }
  static Rotation4x4T ToRotation4x4(const T& q) {
    return make_checked([&](Rotation4x4T& r) { Table().ToRotation4x4(at(q), at(r)); });
  }

  // The Hamilton product a b: turns by b, then by a.
  static T Mul(const T& a, const T& b) noexcept { return make([&](T& r) { Table().Mul(at(a), at(b), at(r)); }); }
  static T Conj(const T& a) noexcept { return make([&](T& r) { Table().Conj(at(a), at(r)); }); }
  // Conj(a) / NormSqr(a); a must not be zero.
  static T Inv(const T& a) { return make_checked([&](T& r) { Table().Inv(at(a), at(r)); }); }
  static double Dot(const T& a, const T& b) noexcept { return Table().Dot(at(a), at(b)); }
  static double Norm(const T& a) noexcept { return Table().Norm(at(a)); }
  static double NormSqr(const T& a) noexcept { return Table().NormSqr(at(a)); }
  // a / Norm(a); a must not be zero.
  static T Dir(const T& a) { return make_checked([&](T& r) { Table().Dir(at(a), at(r)); }); }
  // v turned by a / |a|; a must not be zero.
  static VectorT Rotate(const T& a, const VectorT& v) {
    return make_checked([&](VectorT& r) { Table().Rotate(at(a), at(v), at(r)); });
  }
  // Along the shorter arc from a (t = 0) to b or -b (t = 1), at constant
  // angular speed; Nlerp normalises the straight line instead (which must
  // not pass through zero).
  static T Slerp(const T& a, const T& b, double t) noexcept {
    return make([&](T& r) { Table().Slerp(at(a), at(b), t, at(r)); });
  }
  static T Nlerp(const T& a, const T& b, double t) {
    return make_checked([&](T& r) { Table().Nlerp(at(a), at(b), t, at(r)); });
  }

  // The same calls, with nothing for a failed precondition (the fault goes
  // no further).
  static std::optional<T> TryFromAxisAngle(double angle, const VectorT& axis) noexcept {
    return make_unless_fault([&](T& r) { Table().FromAxisAngle(angle, at(axis), at(r)); });
  }
  static std::optional<T> TryFromRotation(const RotationT& m) noexcept {
    return make_unless_fault([&](T& r) { Table().FromRotation(at(m), at(r)); });
  }
  static std::optional<T> TryFromRotation(const Rotation4x4T& m) noexcept {
    return make_unless_fault([&](T& r) { Table().FromRotation4x4(at(m), at(r)); });
  }
  static std::optional<RotationT> TryToRotation(const T& q) noexcept {
    return make_unless_fault([&](RotationT& r) { Table().ToRotation(at(q), at(r)); });
  }
  static std::optional<Rotation4x4T> TryToRotation4x4(const T& q) noexcept {
    return make_unless_fault([&](Rotation4x4T& r) { Table().ToRotation4x4(at(q), at(r)); });
  }
  static std::optional<T> TryInv(const T& a) noexcept {
    return make_unless_fault([&](T& r) { Table().Inv(at(a), at(r)); });
  }
  static std::optional<T> TryDir(const T& a) noexcept {
    return make_unless_fault([&](T& r) { Table().Dir(at(a), at(r)); });
  }
  static std::optional<VectorT> TryRotate(const T& a, const VectorT& v) noexcept {
    return make_unless_fault([&](VectorT& r) { Table().Rotate(at(a), at(v), at(r)); });
  }
  static std::optional<T> TryNlerp(const T& a, const T& b, double t) noexcept {
    return make_unless_fault([&](T& r) { Table().Nlerp(at(a), at(b), t, at(r)); });
  }
};

// Each interface is a type of its own, so that compilers and test names say
// Q, not the template it is made from.
struct Q : QuaternionInterface<float> {};
struct LQ : QuaternionInterface<double> {};

// The operators and the peers' spellings: each is the named operation, bit
// for bit.
template <class E>
Quaternion<E> operator*(const Quaternion<E>& a, const Quaternion<E>& b) noexcept {
  return QuaternionInterface<E>::Mul(a, b);
}
template <class E>
Vector<E, 3> operator*(const Quaternion<E>& a, const Vector<E, 3>& v) {
  return QuaternionInterface<E>::Rotate(a, v);
}
template <class E>
Quaternion<E>& operator*=(Quaternion<E>& a, const Quaternion<E>& b) noexcept {
  return a = a * b;
}
template <class E>
Quaternion<E> conj(const Quaternion<E>& a) noexcept {
  return QuaternionInterface<E>::Conj(a);
}
template <class E>
Quaternion<E> Slerp(const Quaternion<E>& a, const Quaternion<E>& b, double t) noexcept {
  return QuaternionInterface<E>::Slerp(a, b, t);
}

}  // namespace plumb
