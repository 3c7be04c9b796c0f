/* plumb: the binary boundary.
 *
 * The library exports no functions. Its whole boundary is data: one interface
 * table MI_<interface> per interface and one module descriptor MM_<module> per
 * module. This header describes the tables as C structures with one named field
 * per entry, in entry order, so that C, C++ and any language with a C foreign
 * function interface call every operation through them:
 *
 *     float a[3] = {1, 2, 3}, b[3] = {4, 5, 6}, r[3];
 *     MI_R3.Add(a, b, r);
 *
 * Conventions of every numeric entry: arguments in the order the operation
 * declares them; a vector, matrix or record is a pointer to its first element
 * (matrices row-major, a PMap is dir then inv); a scalar is double; an index is
 * uint8_t; a scalar result is returned as double, a Sign as int; a vector,
 * matrix or record result is written through a pointer to caller storage passed
 * last, which may equal an argument pointer. docs/binary-boundary.md has the
 * whole story. */
#ifndef PLUMB_ABI_H
#define PLUMB_ABI_H

#include <stddef.h>
#include <stdint.h>

/* ---- Linkage. ---------------------------------------------------------------
 * PLUMB_EXPORTED marks the tables and descriptors of libplumb, PLUMB_PLATFORM_API
 * the functions, tables and classes of libplumb_platform. On Windows a client
 * imports them from the DLLs (__declspec(dllimport)); a client that links the
 * static libraries instead defines PLUMB_STATIC before it includes a plumb
 * header (the CMake target plumb::plumb_static defines it for its clients).
 * Elsewhere they are the default visibility. */
#if defined(_WIN32) || defined(__CYGWIN__)
#if defined(PLUMB_BUILDING_LIBRARY) || defined(PLUMB_STATIC)
#define PLUMB_EXPORTED /* the DLL exports the names of its export list */
#else
#define PLUMB_EXPORTED __declspec(dllimport)
#endif
#if defined(PLUMB_BUILDING_PLATFORM)
#define PLUMB_PLATFORM_API __declspec(dllexport)
#elif defined(PLUMB_BUILDING_LIBRARY) || defined(PLUMB_STATIC)
/* The library's objects go into its DLL and into libplumb.a alike: they
 * reach the platform by the linker's import of a name, DLL or not. */
#define PLUMB_PLATFORM_API
#else
#define PLUMB_PLATFORM_API __declspec(dllimport)
#endif
#elif defined(__GNUC__)
#define PLUMB_EXPORTED __attribute__((visibility("default")))
#define PLUMB_PLATFORM_API __attribute__((visibility("default")))
#else
#define PLUMB_EXPORTED
#define PLUMB_PLATFORM_API
#endif

#ifdef __cplusplus
namespace plumb {
class Wr;
class RandomSource;
}
typedef plumb::Wr plumb_Wr;
typedef plumb::RandomSource plumb_RandomSource;
extern "C" {
#else
typedef struct plumb_Wr plumb_Wr;                     /* a text writer (C++ only) */
typedef struct plumb_RandomSource plumb_RandomSource; /* a random source (C++ only) */
#endif

/* Number formats of Print. The single and double services take distinct types. */
enum { PLUMB_FMT_SHORTEST = 0, PLUMB_FMT_FIXED = 1, PLUMB_FMT_SCIENTIFIC = 2 };
typedef struct plumb_RealFmt { uint8_t style; uint8_t precision; } plumb_RealFmt;
typedef struct plumb_LongRealFmt { uint8_t style; uint8_t precision; } plumb_LongRealFmt;

/* How matrix Print lines up its columns. */
enum { PLUMB_ALIGN_RIGHT = 0, PLUMB_ALIGN_LEFT = 1, PLUMB_ALIGN_POINT = 2, PLUMB_ALIGN_NONE = 3 };

/* Text results (ToText) are NUL-terminated strings the platform allocates,
 * or null when no memory is left; the caller frees them with plumb_free, which
 * takes null too. (On ELF systems, where every part of a program shares one C
 * library, free() does the same.) */
PLUMB_PLATFORM_API void plumb_free(void* text);

/* ---- Writers and random sources from plain C callbacks. ---------------------
 * Print writes to a plumb_Wr, and URandom, NRandom and the random interfaces
 * draw from a plumb_RandomSource: objects of the platform's C++ classes
 * (plumb/text.h, plumb/random.h). A client that is not C++, or whose C++
 * runtime is not the platform's, makes them from callbacks instead, in
 * storage of its own that must stay where it is while the object is used;
 * nothing is allocated and nothing needs freeing. */

/* A writer: put_text takes each piece of text (not NUL-terminated) and
 * returns 0 when it took it. A nonzero return makes the writer failed: the
 * runtime sets `failed` and drops the rest of that Print, which returns as
 * usual (no exception ever reaches the caller). */
typedef struct plumb_CWriter {
  int (*put_text)(void* context, const char* text, size_t length);
  void* context;
  int failed;       /* the runtime's: set when put_text refused a piece */
  void* object[2];  /* the runtime's: the writer object */
} plumb_CWriter;

/* Makes the writer object of *writer (put_text and context set, failed
 * cleared) and returns it, to pass to Print. */
PLUMB_PLATFORM_API plumb_Wr* plumb_c_writer(plumb_CWriter* writer);

/* A random source: next64 returns 64 fresh random bits. Its uniform draws
 * of [min, max) are those of the platform's seeded source (docs/services.md),
 * made from next64. next64 must not raise or leave by longjmp. */
typedef struct plumb_CRandom {
  uint64_t (*next64)(void* context);
  void* context;
  void* object[2];  /* the runtime's: the source object */
} plumb_CRandom;

/* Makes the source object of *source (next64 and context set) and returns
 * it, to pass to URandom, NRandom and the random interfaces. */
PLUMB_PLATFORM_API plumb_RandomSource* plumb_c_random(plumb_CRandom* source);

/* Outside services, in the platform library. A vector view is (address of
 * component 0, count); a matrix view is (address of [0][0], rows, columns). */
#define PLUMB_N_ENTRIES(X, E, F)                                               \
  X(Cos, double, (const E* a, size_t na, const E* b, size_t nb),               \
    (view, _, view, _))                                                        \
  X(Sin, double, (const E* a, size_t na, const E* b, size_t nb),               \
    (view, _, view, _))                                                        \
  X(Project, void, (E * x, size_t nx, E* y, size_t ny), (view, _, view, _))    \
  X(Print, void, (plumb_Wr * wr, const E* a, size_t na, const char* lp,        \
                  const char* sep, const char* rp, F fmt),                     \
    (_, view, _, _, _, _, _))                                                  \
  X(ToText, char*, (const E* a, size_t na), (view, _))

#define PLUMB_MXN_ENTRIES(X, E, F)                                             \
  X(Triangularize, void, (E * m, size_t rows, size_t cols, void* zero),        \
    (view, _, _, _))                                                           \
  X(Print, void, (plumb_Wr * wr, const E* m, size_t rows, size_t cols,         \
                  const char* olp, const char* osep, const char* orp,          \
                  const char* ilp, const char* isep, const char* irp, F fmt,   \
                  uint8_t align),                                              \
    (_, view, _, _, _, _, _, _, _, _, _, _))                                   \
  X(ToText, char*, (const E* m, size_t rows, size_t cols), (view, _, _))

/* Square matrices of any order n, row by row: Inv and Solve return a status
 * PLUMB_SOLVE_... (plumb/solve.h); b and x are n rows of cols elements. */
#define PLUMB_NXN_ENTRIES(X, E, F)                                             \
  X(Inv, int, (const E* m, size_t n, E* r), (view, _, view))                   \
  X(Solve, int, (const E* m, size_t n, const E* b, size_t cols, E* x),         \
    (view, _, view, _, view))

/* The same solve, and an estimate of the reciprocal of the matrix's condition
 * number in the 1-norm into *rcond (plumb/solve.h). */
#define PLUMB_NXN_COND_ENTRIES(X, E, F)                                        \
  X(Solve, int, (const E* m, size_t n, const E* b, size_t cols, E* x,          \
                 double* rcond),                                               \
    (view, _, view, _, view, _))

#define PLUMB_RANDOM_REAL_ENTRIES(X, E, F)                                     \
  X(UnitReal, float, (plumb_RandomSource * rnd), (_))                          \
  X(UnitLongReal, double, (plumb_RandomSource * rnd), (_))

#define PLUMB_GAUSS_RANDOM_ENTRIES(X, E, F)                                    \
  X(NormalReal, float, (plumb_RandomSource * rnd), (_))                        \
  X(NormalLongReal, double, (plumb_RandomSource * rnd), (_))

/* ---- Table layouts. ------------------------------------------------------
 * Word 0 points at the table's name (stored in the table, after the entries),
 * words 1 to 10 are reserved and null, word 11 + k is entry k: filled by the
 * loader before any code runs, null for good where no module supplies the
 * operation. */

#define PLUMB_NAME_TEXT_SIZE 32
#define PLUMB_FIELD(name, result, params, records) result(*name) params;
#define PLUMB_TABLE_STRUCT(TYPE, LIST, E, F)                                   \
  typedef struct TYPE {                                                        \
    const char* name;                                                          \
    void* reserved[10];                                                        \
    LIST(PLUMB_FIELD, E, F)                                                    \
    char name_text[PLUMB_NAME_TEXT_SIZE];                                      \
  } TYPE;

/* Element type and Print format of each precision. */
#define PLUMB_ELEM_f float
#define PLUMB_ELEM_d double
#define PLUMB_FMT_f plumb_RealFmt
#define PLUMB_FMT_d plumb_LongRealFmt

/* The host runtime (libplumb_platform) is compiled with PLUMB_PLATFORM_BUILD:
 * it sees the layouts, conventions, services and fault reports above and
 * below, and no family, table or module of the registry. */
#ifndef PLUMB_PLATFORM_BUILD
#include "plumb/registry.h"

#define PLUMB_FAMILY_STRUCTS(family)                                                              \
  PLUMB_TABLE_STRUCT(plumb_##family##Table_f, PLUMB_ENTRIES_##family, float, plumb_RealFmt)       \
  PLUMB_TABLE_STRUCT(plumb_##family##Table_d, PLUMB_ENTRIES_##family, double, plumb_LongRealFmt)
PLUMB_FAMILIES(PLUMB_FAMILY_STRUCTS)

/* The tables without entries: one type for both precisions. */
PLUMB_TABLE_STRUCT(plumb_EmptyTable, PLUMB_ENTRIES_Empty, float, plumb_RealFmt)
typedef plumb_EmptyTable plumb_EmptyTable_f;
typedef plumb_EmptyTable plumb_EmptyTable_d;
#endif

/* The table types of the outside services: X(type, entries, E, F). */
#define PLUMB_SERVICE_TABLE_TYPES(X)                                     \
  X(plumb_NTable_f, PLUMB_N_ENTRIES, float, plumb_RealFmt)               \
  X(plumb_NTable_d, PLUMB_N_ENTRIES, double, plumb_LongRealFmt)          \
  X(plumb_MxNTable_f, PLUMB_MXN_ENTRIES, float, plumb_RealFmt)           \
  X(plumb_MxNTable_d, PLUMB_MXN_ENTRIES, double, plumb_LongRealFmt)      \
  X(plumb_NxNTable_f, PLUMB_NXN_ENTRIES, float, plumb_RealFmt)           \
  X(plumb_NxNTable_d, PLUMB_NXN_ENTRIES, double, plumb_LongRealFmt)      \
  X(plumb_RandomRealTable, PLUMB_RANDOM_REAL_ENTRIES, float, plumb_RealFmt) \
  X(plumb_GaussRandomTable, PLUMB_GAUSS_RANDOM_ENTRIES, float, plumb_RealFmt) \
  X(plumb_NxNCondTable_f, PLUMB_NXN_COND_ENTRIES, float, plumb_RealFmt)   \
  X(plumb_NxNCondTable_d, PLUMB_NXN_COND_ENTRIES, double, plumb_LongRealFmt)
PLUMB_SERVICE_TABLE_TYPES(PLUMB_TABLE_STRUCT)

#ifndef PLUMB_TABLE_CONST
#define PLUMB_TABLE_CONST const
#endif

#ifndef PLUMB_PLATFORM_BUILD
/* The type of an interface table of the registry. */
#define PLUMB_TABLE_TYPE(family, precision) plumb_##family##Table_##precision

#define PLUMB_DECLARE_TABLE(iface, family, precision, n, text) \
  extern PLUMB_EXPORTED PLUMB_TABLE_CONST PLUMB_TABLE_TYPE(family, precision) MI_##iface;
PLUMB_TABLES(PLUMB_DECLARE_TABLE)
#undef PLUMB_DECLARE_TABLE
#endif

/* ---- Module descriptors. -------------------------------------------------
 * Word 0 points at the module's name, word 5 at its procedure list; the other
 * header words are null. The procedure list is a run of triples (entry point,
 * operation name, address of the table word the entry point fills), in the
 * reverse of the order the module defines its procedures, ended by a triple
 * whose entry point is null. */

typedef struct plumb_ProcTriple {
  const void* proc;
  const char* name;
  void* slot;
} plumb_ProcTriple;

typedef struct plumb_ModuleHeader {
  const char* name;
  void* reserved_1_4[4];
  const plumb_ProcTriple* procedures;
  void* reserved_6_10[5];
} plumb_ModuleHeader;

/* Every module descriptor MM_<module>, of type struct plumb_<module>Module.
 * The type is complete in the library only; a client reads the header that
 * every descriptor starts with through plumb_module_header. */
#ifndef PLUMB_PLATFORM_BUILD
#define PLUMB_DECLARE_MODULE(module, ...) \
  struct plumb_##module##Module;          \
  extern PLUMB_EXPORTED const struct plumb_##module##Module MM_##module;
PLUMB_MODULES(PLUMB_DECLARE_MODULE)
#undef PLUMB_DECLARE_MODULE
#endif

static inline const plumb_ModuleHeader* plumb_module_header(const void* module_descriptor) {
  return (const plumb_ModuleHeader*)module_descriptor;
}

/* ---- Fault reports. ------------------------------------------------------
 * A failed check calls the fault hook with the module's descriptor and a
 * fault code 16 * site + kind. Kind 0 is a failed assertion; kind 1 an index
 * outside 0 .. n-1, with the entry number of the operation as the site; kind
 * 3 a batch whose elements failed a check, with the index of the first such
 * element as the site (capped at 134217727; each such element's result is
 * NaN, the others are computed, and the batch reports once). When
 * an installed hook returns, the operation returns without writing its result
 * and a scalar result is a quiet NaN. The default hook prints the report to
 * standard error and aborts. */

enum { PLUMB_FAULT_ASSERTION = 0, PLUMB_FAULT_INDEX_RANGE = 1, PLUMB_FAULT_BATCH_ELEMENT = 3 };

typedef void (*plumb_fault_hook)(const void* module_descriptor, int fault_code);

/* Installs a hook (null restores the default) and returns the previous one. */
PLUMB_PLATFORM_API plumb_fault_hook plumb_set_fault_hook(plumb_fault_hook hook);

#ifdef __cplusplus
}
#endif
#endif
