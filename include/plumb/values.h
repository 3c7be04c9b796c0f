// The value types of the C++ front: plumb::Vector<E, n> (R3::T, LR4::T, ...)
// and plumb::Matrix<E, n> (R3x3::T, ...), and the one way the front fills a
// result.
//
// A Vector is a std::array<E, n> and nothing more: n elements, contiguous, the
// same size, alignment and layout as the array the tables read and write. It
// converts to a std::array (it is one) and from one. A Matrix is n rows of
// Vector<E, n>, stored row after row, n * n elements with nothing between
// them. Both are plain values: trivially copyable, standard layout, no
// construction beyond their elements.
//
//   R3::T a = {3, 4, 12};                 // each element checked for narrowing
//   R2x2::T m = {{1, 2}, {3, 4}};         // row by row; {{{1, 2}, {3, 4}}} too
//   float x = a[2];                        // a run-time index is checked
//   float y = a[R3::Index(2)];             // an Index needs no check
//
// a[i] with an integer i checks i through the table's Get: an index outside
// 0 .. n-1 is the index fault of Get (code 0x31, the vector's module; for a
// matrix row, the matrix Get's 0x21). When the fault is handled (in a fault
// scope, or by a hook that returns), the element referred to is a scratch
// element holding a quiet NaN: a read gives NaN, as Get does, and a write
// changes nothing in the value, as Set does.
//
// == and != compare element by element with the IEEE comparison: -0 == +0,
// and a NaN is unequal to everything, itself included. Compare bit patterns
// (std::bit_cast) where -0 and +0 or two NaNs must be told apart.
#pragma once

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <utility>

#include "plumb/abi.h"
#include "plumb/runtime.h"
#include "plumb/tables.h"
#include "plumb/types.h"

namespace plumb {

template <class E, int N>
struct Vector;
template <class E, int N>
struct Matrix;

// A fault report as a C++ exception: what a front call with a precondition
// throws, under FaultsAsExceptions, when its table call reported a fault.
// fault() is the report in words; what() its line, as ToText gives it.
class FaultError : public std::runtime_error {
 public:
  explicit FaultError(const Fault& fault) : std::runtime_error(ToText(fault)), fault_(fault) {}
  const Fault& fault() const noexcept { return fault_; }

 private:
  Fault fault_;
};

namespace front_detail {
// How many FaultsAsExceptions are alive on this thread.
inline thread_local int faults_as_exceptions = 0;
}  // namespace front_detail

// While one is alive on a thread, a front call with a precondition (the calls
// that have a Try form, an index checked at run time, a normal draw) that the
// library reports a fault from throws FaultError on that thread, once the
// table call has returned and the fault scope it ran in is closed:
//
//   plumb::FaultsAsExceptions throwing;
//   try { auto q = plumb::LQ::FromRotation(m); ... } catch (const plumb::FaultError& e) { ... }
//
// The fault goes nowhere else: not to a scope the caller opened, not to the
// hook. Tables, bodies and every other front call are unaffected; other
// threads too. They nest; create and destroy one on one thread, as any local
// object. Without one, a fault goes to the thread's fault scope, the hook or
// the default report (plumb/runtime.h).
class FaultsAsExceptions {
 public:
  FaultsAsExceptions() noexcept { ++front_detail::faults_as_exceptions; }
  ~FaultsAsExceptions() { --front_detail::faults_as_exceptions; }
  FaultsAsExceptions(const FaultsAsExceptions&) = delete;
  FaultsAsExceptions& operator=(const FaultsAsExceptions&) = delete;
};

namespace front_detail {

// Runs call, a table call that may report a fault; under FaultsAsExceptions
// in a fault scope of its own, whose fault, if any, is thrown as FaultError
// after the scope is closed.
template <class Call>
auto checked(Call call) -> decltype(call()) {
  if (faults_as_exceptions == 0) return call();
  std::optional<Fault> fault;
  if constexpr (std::is_void_v<decltype(call())>) {
    {
      FaultScope faults;
      call();
      fault = faults.first();
    }
    if (fault) throw FaultError(*fault);
  } else {
    std::optional<decltype(call())> r;
    {
      FaultScope faults;
      r.emplace(call());
      fault = faults.first();
    }
    if (fault) throw FaultError(*fault);
    return std::move(*r);
  }
}

// The one spelling of an unwritten element.
template <class E>
inline constexpr E kUnset = std::numeric_limits<E>::quiet_NaN();

// An index no vector or matrix has, to let the table report a bad one: a
// run-time index wider than a byte must not wrap into range.
inline constexpr uint8_t kOutOfRange = 255;

// The interface table of each vector and matrix value type, reached at run
// time (plumb/tables.h says why).
template <class E, int N>
const VectorTable<E>& vector_table() noexcept {
  static_assert(N >= 2 && N <= 6, "vectors have 2 to 6 components");
  return table_of<VectorTable<E>, N>();
}
template <class E, int N>
const MatrixTable<E>& matrix_table() noexcept {
  static_assert(N == 2 || N == 3 || N == 4 || N == 6, "matrices have the order 2, 3, 4 or 6");
  return table_of<MatrixTable<E>, N>();
}

template <class Row, std::size_t>
using Same = Row;

// n rows: constructible from n rows ({{1, 2}, {3, 4}}), from a built-in array
// of them ({{{1, 2}, {3, 4}}}, the spelling of nested std::arrays) and from a
// std::array of std::arrays of the same shape.
template <class Row, class Seq>
struct Rows;
template <class Row, std::size_t... I>
struct Rows<Row, std::index_sequence<I...>> : std::array<Row, sizeof...(I)> {
  using Array = std::array<Row, sizeof...(I)>;
  using Plain = std::array<std::array<typename Row::value_type, sizeof...(I)>, sizeof...(I)>;
  Rows() = default;
  constexpr Rows(Same<Row, I>... rows) noexcept : Array{rows...} {}
  constexpr Rows(const Row (&rows)[sizeof...(I)]) noexcept : Array{rows[I]...} {}
  // A template, so that no braced list is taken for one.
  template <class A>
    requires std::same_as<A, Plain>
  constexpr Rows(const A& m) noexcept : Array{Row{m[I]}...} {}
  constexpr operator Plain() const noexcept {
    return Plain{static_cast<const typename Plain::value_type&>(Array::operator[](I))...};
  }
};

// The elements of a record of the front (a point, a hyperplane, a line of
// space): a Vector<E, N> that is made from exactly N elements, from a
// Vector<E, N>, or from nothing at all (every element +0), and from nothing
// in between: Point{{1, 2, 3}} of a four-element point and p.c = {1, 2} do
// not compile. Each element converts to E as a function argument does.
template <class E, class Seq>
struct ExactElements;
template <class E, std::size_t... I>
struct ExactElements<E, std::index_sequence<I...>> : Vector<E, static_cast<int>(sizeof...(I))> {
  using VectorT = Vector<E, static_cast<int>(sizeof...(I))>;
  ExactElements() = default;
  constexpr ExactElements(Same<E, I>... e) noexcept : VectorT{e...} {}
  // A template, so that no braced list is taken for a vector.
  template <class V>
    requires std::same_as<V, VectorT>
  constexpr ExactElements(const V& v) noexcept : VectorT(v) {}
  // Fewer elements do not compile, and the error says why.
  template <class... A>
    requires(sizeof...(A) > 0 && sizeof...(A) < sizeof...(I) && (std::is_arithmetic_v<A> && ...))
  constexpr ExactElements(A...) noexcept : VectorT{} {
    static_assert(sizeof...(A) == sizeof...(I),
                  "a record is written with all its elements: a point or plane of space with four, weight first");
  }
};
template <class E, int N>
using Elements = ExactElements<E, std::make_index_sequence<N>>;

// The first element of a value, where a table reads or writes it.
template <class E, int N>
E* elements(Vector<E, N>& v) noexcept {
  return v.data();
}
template <class E, int N>
const E* elements(const Vector<E, N>& v) noexcept {
  return v.data();
}
template <class E, int N>
E* elements(Matrix<E, N>& m) noexcept {
  return m.front().data();
}
template <class E, int N>
const E* elements(const Matrix<E, N>& m) noexcept {
  return m.front().data();
}
// The records of the homogeneous geometry say where their elements are.
template <class R>
  requires requires(R& r) { r.data(); }
auto* elements(R& r) noexcept {
  return r.data();
}

// The record a writing lambda takes: R for [&](R& r) { ... }.
template <class Method>
struct WrittenRecord;
template <class Lambda, class R>
struct WrittenRecord<void (Lambda::*)(R&) const> {
  using type = R;
};

// An element read from memory on its own: the compiler may not merge the
// reads of neighbouring elements into one wider read.
template <class E>
inline E read_alone(const E& e) noexcept {
  E x = e;
#if defined(__GNUC__) && defined(__x86_64__)
  __asm__("" : "+x"(x));
#elif defined(__GNUC__) && defined(__aarch64__)
  __asm__("" : "+w"(x));
#endif
  return x;
}

// A copy of r, element by element (each element a read of its own).
template <class R, std::size_t... I>
R read_elements(const R& r, std::index_sequence<I...>) noexcept {
  const auto* e = elements(r);
  R out;
  ((elements(out)[I] = read_alone(e[I])), ...);
  return out;
}

// What every interface of the front calls its table's entries with.
struct Calls {
 protected:
  // Every result of the front that is a value: make([&](T& r) { entry(...,
  // at(r)); }). The storage of r is filled with quiet NaNs, then the table's
  // entry writes it. An entry that reports a fault writes nothing when the
  // fault is handled, so such a result reads as NaN everywhere, never as stale
  // memory.
  //
  // A result of more than 16 bytes is returned in memory: r is then the
  // caller's object itself, which the entry writes. A smaller one is returned
  // in registers, read from r after the entry's stores: each element on its
  // own, as the entry may have stored it (a wider read across two element
  // stores would wait for both to reach memory).
  template <class Write>
  static auto make(Write write) {
    using R = typename WrittenRecord<decltype(&Write::operator())>::type;
    using E = std::remove_pointer_t<decltype(elements(std::declval<R&>()))>;
    constexpr std::size_t count = sizeof(R) / sizeof(E);
    R r;
    std::fill_n(elements(r), count, kUnset<E>);
    write(r);
    if constexpr (sizeof(R) <= 16) {
      return read_elements(r, std::make_index_sequence<count>());
    } else {
      return r;
    }
  }
  // make for an entry with a precondition: its fault becomes a FaultError
  // under FaultsAsExceptions.
  template <class Write>
  static auto make_checked(Write write) {
    return checked([&] { return make(write); });
  }
  // The result of make, or nothing when the entry reported a fault: the
  // call runs in a fault scope of its own, which keeps the fault from any
  // outer scope, the hook and the default report.
  template <class Write>
  static auto make_unless_fault(Write write) noexcept -> std::optional<decltype(make(write))> {
    FaultScope faults;
    auto r = make(write);
    if (!faults.empty()) return std::nullopt;
    return r;
  }
  // Where the table reads or writes a value.
  template <class V>
  static auto* at(V& v) noexcept {
    return elements(v);
  }
};

// What a bad run-time index refers to once its fault is handled.
template <class T>
T& scratch() noexcept {
  thread_local T r;
  if constexpr (std::is_arithmetic_v<T>) {
    r = kUnset<T>;
  } else {
    std::fill_n(elements(r), sizeof(T) / sizeof(typename T::ElemT), kUnset<typename T::ElemT>);
  }
  return r;
}

}  // namespace front_detail

// An aggregate, initialised as the std::array it is: {1, 2, 3}, {{1, 2, 3}},
// {1, 2} (the rest +0), Vector{some_array}.
template <class E, int N>
struct Vector : std::array<E, N> {
  using ElemT = E;
  using Array = std::array<E, N>;
  using Index = plumb::Index<N>;
  static constexpr int n = N;

  // An Index is always in range.
  constexpr E& operator[](Index i) noexcept { return Array::operator[](i.value()); }
  constexpr const E& operator[](Index i) const noexcept { return Array::operator[](i.value()); }
  // Any other integer is checked (see the top of this header).
  constexpr E& operator[](std::size_t i) { return i < N ? Array::operator[](i) : bad_index(); }
  constexpr const E& operator[](std::size_t i) const { return i < N ? Array::operator[](i) : bad_index(); }

 private:
  E& bad_index() const {
    front_detail::checked([&] { (void)front_detail::vector_table<E, N>().Get(this->data(), front_detail::kOutOfRange); });
    return front_detail::scratch<E>();
  }
};

template <class E, int N>
struct Matrix : front_detail::Rows<Vector<E, N>, std::make_index_sequence<N>> {
  using ElemT = E;
  using RowT = Vector<E, N>;
  using Array = std::array<RowT, N>;
  using Index = plumb::Index<N>;
  static constexpr int n = N;

  Matrix() = default;
  using front_detail::Rows<RowT, std::make_index_sequence<N>>::Rows;

  constexpr RowT& operator[](Index i) noexcept { return Array::operator[](i.value()); }
  constexpr const RowT& operator[](Index i) const noexcept { return Array::operator[](i.value()); }
  constexpr RowT& operator[](std::size_t i) { return i < N ? Array::operator[](i) : bad_index(); }
  constexpr const RowT& operator[](std::size_t i) const { return i < N ? Array::operator[](i) : bad_index(); }

 private:
  RowT& bad_index() const {
    front_detail::checked(
        [&] { (void)front_detail::matrix_table<E, N>().Get(front_detail::elements(*this), front_detail::kOutOfRange, 0); });
    return front_detail::scratch<RowT>();
  }
};

// a += b, a -= b and a *= b are a = a + b, a = a - b and a = a * b, for every
// operator of the front whose result has the type of a (vectors.h,
// matrices.h): the same entry, the same bits.
template <class T>
constexpr bool kFrontValue = false;
template <class E, int N>
constexpr bool kFrontValue<Vector<E, N>> = true;
template <class E, int N>
constexpr bool kFrontValue<Matrix<E, N>> = true;

template <class A, class B>
  requires kFrontValue<A> && requires(const A& a, const B& b) { { a + b } -> std::same_as<A>; }
A& operator+=(A& a, const B& b) noexcept {
  return a = a + b;
}
template <class A, class B>
  requires kFrontValue<A> && requires(const A& a, const B& b) { { a - b } -> std::same_as<A>; }
A& operator-=(A& a, const B& b) noexcept {
  return a = a - b;
}
template <class A, class B>
  requires kFrontValue<A> && requires(const A& a, const B& b) { { a * b } -> std::same_as<A>; }
A& operator*=(A& a, const B& b) noexcept {
  return a = a * b;
}

// The layout the tables read and write, for every value type of the front.
template <class V, class E, std::size_t count>
constexpr bool kLaidOutAsElements = sizeof(V) == count * sizeof(E) && alignof(V) == alignof(E) &&
                                    std::is_standard_layout_v<V> && std::is_trivially_copyable_v<V> &&
                                    std::is_trivially_default_constructible_v<V>;
static_assert(kLaidOutAsElements<Vector<float, 2>, float, 2> && kLaidOutAsElements<Vector<float, 3>, float, 3> &&
              kLaidOutAsElements<Vector<float, 4>, float, 4> && kLaidOutAsElements<Vector<float, 5>, float, 5> &&
              kLaidOutAsElements<Vector<float, 6>, float, 6>);
static_assert(kLaidOutAsElements<Vector<double, 2>, double, 2> && kLaidOutAsElements<Vector<double, 3>, double, 3> &&
              kLaidOutAsElements<Vector<double, 4>, double, 4> && kLaidOutAsElements<Vector<double, 5>, double, 5> &&
              kLaidOutAsElements<Vector<double, 6>, double, 6>);
static_assert(kLaidOutAsElements<Matrix<float, 2>, float, 4> && kLaidOutAsElements<Matrix<float, 3>, float, 9> &&
              kLaidOutAsElements<Matrix<float, 4>, float, 16> && kLaidOutAsElements<Matrix<float, 6>, float, 36>);
static_assert(kLaidOutAsElements<Matrix<double, 2>, double, 4> && kLaidOutAsElements<Matrix<double, 3>, double, 9> &&
              kLaidOutAsElements<Matrix<double, 4>, double, 16> && kLaidOutAsElements<Matrix<double, 6>, double, 36>);

}  // namespace plumb

// Structured bindings and std::tuple_size, as for the std::array each one is.
template <class E, int N>
struct std::tuple_size<plumb::Vector<E, N>> : std::integral_constant<std::size_t, N> {};
template <std::size_t I, class E, int N>
struct std::tuple_element<I, plumb::Vector<E, N>> {
  using type = E;
};
template <class E, int N>
struct std::tuple_size<plumb::Matrix<E, N>> : std::integral_constant<std::size_t, N> {};
template <std::size_t I, class E, int N>
struct std::tuple_element<I, plumb::Matrix<E, N>> {
  using type = plumb::Vector<E, N>;
};
