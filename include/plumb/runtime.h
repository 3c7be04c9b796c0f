/* plumb's host runtime, in libplumb_platform.so: the binding of the library's
 * tables, the fault reports and what becomes of them, and the report of an
 * exception that a caller's object raised into an operation. C and C++.
 *
 * A fault report (module descriptor, fault code 16 * site + kind) goes, on the
 * thread that made it:
 *   1. into the innermost fault scope open on that thread, if there is one:
 *      the scope records it and the operation returns as after any handled
 *      fault (its result storage unwritten, a scalar result a quiet NaN);
 *   2. else to the hook installed with plumb_set_fault_hook (plumb/abi.h);
 *   3. else to the default report: the operation and the reason in words on
 *      standard error, every output stream flushed, then abort().
 * docs/services.md tells the whole story. */
#ifndef PLUMB_RUNTIME_H
#define PLUMB_RUNTIME_H

#include <stddef.h>

#include "plumb/abi.h"

#ifdef __cplusplus
#include <optional>
#include <string>
extern "C" {
#define PLUMB_NORETURN [[noreturn]]
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define PLUMB_NORETURN _Noreturn
#elif defined(__GNUC__)
#define PLUMB_NORETURN __attribute__((noreturn))
#else
#define PLUMB_NORETURN
#endif

/* ---- Binding. -------------------------------------------------------------
 * Checks that every table word a descriptor's procedure list names holds its
 * entry point (the loader fills the tables from their constant initialisers);
 * a mismatch aborts with the module and entry named. The library runs it for
 * every module when it is loaded; a client does not call it. */
PLUMB_PLATFORM_API void plumb_bind_module(const void* module_descriptor);

/* ---- Fault reports. -------------------------------------------------------
 * The library's modules report a failed check through plumb_report_fault. The
 * kinds of plumb/abi.h (0 a failed check, 1 an index out of range, 3 the
 * first failed element of a batch) come from the library; kind 2 from a platform service whose caller's random source
 * gave no usable draw (the "module" is then the service's table, MI_GaussRandom,
 * whose word 0 names it as a descriptor's does). */
enum { PLUMB_FAULT_RANDOM_SOURCE = 2 };

PLUMB_PLATFORM_API void plumb_report_fault(const void* module_descriptor, int fault_code);

/* A report with its words: the operation that failed ("PerspMap") and the
 * failed condition ("the focus point's weight is not positive"), static
 * strings. The library's checks report this way, so that the runtime names
 * every report without knowing the library's modules; a report without words
 * (plumb_report_fault) is described as one the runtime has no words for. */
PLUMB_PLATFORM_API void plumb_report_check(const void* module_descriptor, int fault_code, const char* operation,
                                           const char* reason);

/* A fault in words. The strings are static: they stay valid for the life of
 * the process. */
typedef struct plumb_Fault {
  const void* module;    /* the descriptor MM_<module> (or service table) that reported it */
  char module_name[24];  /* its name up to " => ": "HLR3", "R6x6", "GaussRandom" */
  const char* operation; /* "PerspMap", "Get"; "?" where the runtime does not know the code */
  const char* reason;    /* "the focus point's weight is not positive" */
  int code;              /* the fault code, 16 * site + kind */
} plumb_Fault;

/* Names the operation and the reason of a report: of the last report made on
 * the calling thread (the one a hook is handling) its words; of a report
 * without words, or any other, "?" and "a fault the runtime has no words for"
 * (but the runtime's own reports of MI_GaussRandom). */
PLUMB_PLATFORM_API void plumb_fault_describe(const void* module_descriptor, int fault_code, plumb_Fault* fault);

/* Writes "HR3.PerspMap: <reason> (fault code 0x11B0)" into text as snprintf
 * does (at most size bytes, NUL included) and returns the length of the whole
 * line. */
PLUMB_PLATFORM_API size_t plumb_fault_text(const plumb_Fault* fault, char* text, size_t size);

/* ---- Fault scopes. --------------------------------------------------------
 * A scope is storage of the caller's, open on one thread from begin to end.
 * While it is the innermost scope open on its thread, every fault reported
 * on that thread is recorded in it and goes nowhere else: not to an outer
 * scope, not to the hook. The other threads are not affected. Read a scope
 * with plumb_fault_scope_query; its fields are the runtime's. */
typedef struct plumb_FaultScope {
  size_t count;                   /* faults recorded since begin or clear */
  plumb_Fault first;              /* the first of them */
  struct plumb_FaultScope* outer; /* the scope it nests in */
} plumb_FaultScope;

/* Opens the scope on the calling thread, inside the scopes open there. */
PLUMB_PLATFORM_API void plumb_fault_scope_begin(plumb_FaultScope* scope);
/* Closes the scope, and every scope opened inside it that is still open.
 * Ending a scope that is not open on the calling thread is a runtime error
 * (reported, then abort()). */
PLUMB_PLATFORM_API void plumb_fault_scope_end(plumb_FaultScope* scope);
/* The number of faults recorded; when there is one and first is not null,
 * copies the first of them into *first. */
PLUMB_PLATFORM_API size_t plumb_fault_scope_query(const plumb_FaultScope* scope, plumb_Fault* first);
/* Forgets the faults recorded so far; the scope stays open. */
PLUMB_PLATFORM_API void plumb_fault_scope_clear(plumb_FaultScope* scope);

/* ---- Floating-point scopes. ---------------------------------------------
 * Every entry computes in the library's arithmetic, whatever the caller set
 * (docs/precision.md); where the caller's rounding direction, flush-to-zero
 * or denormals-are-zero differ, each call switches and back. A scope switches
 * the calling thread once for a block of calls: begin keeps the thread's
 * floating-point controls in the scope and sets the library's (round to
 * nearest, subnormals kept, every exception masked; the flags as they were),
 * so that every call inside takes the common path; end sets the kept
 * controls back and leaves the flags raised inside the scope raised. Other
 * threads are not affected. Scopes nest; ending one also ends the scopes
 * opened inside it that are still open. Beginning a scope that is open, or
 * ending one that is not open on the calling thread, is a runtime error
 * (reported, then abort()). Its fields are the runtime's. */
typedef struct plumb_FpScope {
  unsigned long long controls;  /* the thread's, when the scope began */
  struct plumb_FpScope* outer;  /* the scope it nests in */
} plumb_FpScope;

PLUMB_PLATFORM_API void plumb_fp_scope_begin(plumb_FpScope* scope);
PLUMB_PLATFORM_API void plumb_fp_scope_end(plumb_FpScope* scope);

/* ---- Runtime errors. ------------------------------------------------------
 * No operation lets an exception pass but Print (which passes the writer's
 * plumb::Wr::Failure and plumb::Thread::Alerted). Where a caller's object (a
 * random source, a writer, a fault hook) raises anything else into an
 * operation, the library or the platform calls this from inside the handler
 * that caught it: it names the operation (the name of `named`, a descriptor
 * or table, then `operation`), the object and the exception on standard
 * error, flushes every output stream and aborts. Clients do not call it. */
PLUMB_NORETURN PLUMB_PLATFORM_API void plumb_report_raised(const void* named, const char* operation, const char* object);
/* The same from a handler of another C++ runtime than the platform's (the
 * Windows DLLs each hold a copy of their own): `rethrow` rethrows the
 * exception being handled (in C++, `[] { throw; }`), which the runtime then
 * catches itself to name it. */
PLUMB_NORETURN PLUMB_PLATFORM_API void plumb_report_raised_from(const void* named, const char* operation,
                                                                const char* object, void (*rethrow)(void));

#ifdef __cplusplus
}  // extern "C"

namespace plumb {

using Fault = plumb_Fault;

// "HR3.PerspMap: the focus point's weight is not positive (fault code 0x11B0)".
inline std::string ToText(const Fault& fault) {
  std::string text(plumb_fault_text(&fault, nullptr, 0), '\0');
  plumb_fault_text(&fault, text.data(), text.size() + 1);
  return text;
}

// A fault scope of the calling thread, open for the life of the object:
//
//   plumb::FaultScope faults;
//   HLR3::PMap view = HLR3::PerspMap(obs, foc, upp);
//   if (auto fault = faults.first()) std::puts(plumb::ToText(*fault).c_str());
//
// Create and destroy it on one thread, innermost last, as any local object.
class FaultScope {
 public:
  FaultScope() noexcept { plumb_fault_scope_begin(&scope_); }
  ~FaultScope() { plumb_fault_scope_end(&scope_); }
  FaultScope(const FaultScope&) = delete;
  FaultScope& operator=(const FaultScope&) = delete;

  // The number of faults recorded since the scope began or was cleared.
  std::size_t count() const noexcept { return plumb_fault_scope_query(&scope_, nullptr); }
  bool empty() const noexcept { return count() == 0; }
  // The first of them, if any.
  std::optional<Fault> first() const noexcept {
    Fault fault;
    if (plumb_fault_scope_query(&scope_, &fault) == 0) return std::nullopt;
    return fault;
  }
  // Forgets the faults recorded so far.
  void clear() noexcept { plumb_fault_scope_clear(&scope_); }

 private:
  plumb_FaultScope scope_;
};

// The library's floating-point environment on the calling thread for the
// life of the object, for a caller that lives in another (flush-to-zero, a
// directed rounding, unmasked exceptions):
//
//   plumb::FpScope library_arithmetic;  // one switch for the whole loop
//   for (auto& p : points) p = HR3::MapPoint(p, view);
//
// Create and destroy it on one thread, innermost last, as any local object.
class FpScope {
 public:
  FpScope() noexcept { plumb_fp_scope_begin(&scope_); }
  ~FpScope() { plumb_fp_scope_end(&scope_); }
  FpScope(const FpScope&) = delete;
  FpScope& operator=(const FpScope&) = delete;

 private:
  plumb_FpScope scope_;
};

}  // namespace plumb
#endif
#undef PLUMB_NORETURN
#endif
