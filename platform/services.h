// The bodies behind the service tables MI_RN, MI_LRN, MI_RMxN, MI_LRMxN,
// MI_RNxN, MI_LRNxN, MI_RandomReal and MI_GaussRandom (service_tables.cpp).
// One generic body per operation, instantiated for single and double
// elements; each static member carries the name and the exact parameter list
// of its table entry.
#pragma once

#include <cxxabi.h>

#include <cstddef>
#include <cstdint>

#include "numeric.h"
#include "plumb/abi.h"
#include "plumb/platform.h"
#include "plumb/tables.h"

namespace plumb::platform {

// The entry number of a table field: word 11 + k of a table holds entry k.
constexpr int entry_number(size_t field_offset) { return static_cast<int>(field_offset / sizeof(void*)) - 11; }

// A call of a caller's object (a random source) from an entry that raises
// nothing: whatever the object raises is a runtime error of the entry, named
// by its table and operation.
template <class Call>
auto calling_out(const void* table, const char* operation, const char* object, Call call) noexcept {
  try {
    return call();
  } catch (...) {
    plumb_report_raised(table, operation, object);
  }
}

// Print lets the writer's Wr::Failure and Thread::Alerted pass, and the
// unwinding of a cancelled thread; anything else the writer raises is a
// runtime error of the entry.
template <class Call>
void passing_writer_failures(const void* table, const char* operation, const char* object, Call call) {
  try {
    call();
  } catch (const Wr::Failure&) {
    throw;
  } catch (const Thread::Alerted&) {
    throw;
#if defined(__GLIBCXX__)
  } catch (const abi::__forced_unwind&) {  // libstdc++'s unwinding of a cancelled thread
    throw;
#endif
  } catch (...) {
    plumb_report_raised(table, operation, object);
  }
}

// Angles and projection of vectors of any length (angles.cpp).
template <Element E>
struct NGeometry {
  static double Cos(const E* a, size_t na, const E* b, size_t nb) noexcept;
  static double Sin(const E* a, size_t na, const E* b, size_t nb) noexcept;
  static void Project(E* x, size_t nx, E* y, size_t ny) noexcept;
};

// The text of vectors (text.cpp). Print lets the writer's exceptions pass.
template <Element E>
struct NText {
  static void Print(plumb_Wr* wr, const E* a, size_t na, const char* lp, const char* sep,
                    const char* rp, Fmt<E> fmt);
  static char* ToText(const E* a, size_t na) noexcept;
};

template <Element E>
struct NBody : NGeometry<E>, NText<E> {};

// Gaussian elimination of matrices of any shape (elimination.cpp).
template <Element E>
struct MxNElimination {
  static void Triangularize(E* m, size_t rows, size_t cols, void* zero) noexcept;
};

// The text of matrices (text.cpp).
template <Element E>
struct MxNText {
  static void Print(plumb_Wr* wr, const E* m, size_t rows, size_t cols, const char* olp,
                    const char* osep, const char* orp, const char* ilp, const char* isep,
                    const char* irp, Fmt<E> fmt, uint8_t align);
  static char* ToText(const E* m, size_t rows, size_t cols) noexcept;
};

template <Element E>
struct MxNBody : MxNElimination<E>, MxNText<E> {};

// Inverse and linear solve of square matrices of any order (solve.cpp).
template <Element E>
struct NxNBody {
  static int Inv(const E* m, size_t n, E* r) noexcept;
  static int Solve(const E* m, size_t n, const E* b, size_t cols, E* x) noexcept;
};

// The same solve with an estimate of the reciprocal condition number in the
// 1-norm (solve.cpp).
template <Element E>
struct NxNCondBody {
  static int Solve(const E* m, size_t n, const E* b, size_t cols, E* x, double* rcond) noexcept;
};

// Unit and normal draws from a random source (random.cpp).
struct RandomBody {
  static float UnitReal(plumb_RandomSource* rnd) noexcept;
  static double UnitLongReal(plumb_RandomSource* rnd) noexcept;
  static float NormalReal(plumb_RandomSource* rnd) noexcept;
  static double NormalLongReal(plumb_RandomSource* rnd) noexcept;
};

}  // namespace plumb::platform
