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

/* Text results are NUL-terminated strings from malloc; the caller frees them. */

/* ---- Entry lists: X(name, result, (parameters)), in entry order. ---------
 * E is the element type, F the format type of the element precision. */

#define PLUMB_VECTOR_ENTRIES(X, E, F)                                          \
  X(Zero, void, (E * r))                                                       \
  X(All, void, (double x, E* r))                                               \
  X(Axis, void, (uint8_t i, E* r))                                             \
  X(Get, double, (const E* a, uint8_t i))                                      \
  X(Set, void, (E * a, uint8_t i, double x))                                   \
  X(Add, void, (const E* a, const E* b, E* r))                                 \
  X(Sub, void, (const E* a, const E* b, E* r))                                 \
  X(Neg, void, (const E* a, E* r))                                             \
  X(Scale, void, (double s, const E* a, E* r))                                 \
  X(Weigh, void, (const double* w, const E* a, E* r))                          \
  X(Mix, void, (double s, const E* a, double t, const E* b, E* r))             \
  X(Norm, double, (const E* a))                                                \
  X(LInfNorm, double, (const E* a))                                            \
  X(NormSqr, double, (const E* a))                                             \
  X(Dist, double, (const E* a, const E* b))                                    \
  X(DistSqr, double, (const E* a, const E* b))                                 \
  X(LInfDist, double, (const E* a, const E* b))                                \
  X(Dir, void, (const E* a, E* r))                                             \
  X(LInfDir, void, (const E* a, E* r))                                         \
  X(Dot, double, (const E* a, const E* b))                                     \
  X(Cos, double, (const E* a, const E* b))                                     \
  X(Sin, double, (const E* a, const E* b))                                     \
  X(Project, void, (const E* a, const E* u, E* r))                             \
  X(Orthize, void, (const E* a, const E* u, E* r))                             \
  X(ToReal, void, (const E* a, float* r))                                      \
  X(ToLongReal, void, (const E* a, double* r))                                 \
  X(FromReal, void, (const float* c, E* r))                                    \
  X(FromLongReal, void, (const double* c, E* r))                               \
  X(URandom, void, (plumb_RandomSource * rnd, double min, double max, E* r))   \
  X(NRandom, void, (plumb_RandomSource * rnd, double avg, double dev, E* r))   \
  X(Print, void, (plumb_Wr * wr, const E* a, const char* lp, const char* sep,  \
                  const char* rp, F fmt))                                      \
  X(ToText, char*, (const E* a))

#define PLUMB_VECTOR2_EXTRAS_ENTRIES(X, E, F)                                  \
  X(Det, double, (const E* a, const E* b))                                     \
  X(Cross, void, (const E* a, E* r))

#define PLUMB_VECTOR3_EXTRAS_ENTRIES(X, E, F)                                  \
  X(Det, double, (const E* a, const E* b, const E* c))                         \
  X(Cross, void, (const E* a, const E* b, E* r))

#define PLUMB_VECTOR4_EXTRAS_ENTRIES(X, E, F)                                  \
  X(Det, double, (const E* a, const E* b, const E* c, const E* d))             \
  X(Cross, void, (const E* a, const E* b, const E* c, E* r))

#define PLUMB_MATRIX_ENTRIES(X, E, F)                                          \
  X(Null, void, (E * r))                                                       \
  X(Identity, void, (E * r))                                                   \
  X(Get, double, (const E* m, uint8_t i, uint8_t j))                           \
  X(Set, void, (E * a, uint8_t i, uint8_t j, double x))                        \
  X(MapRow, void, (const E* a, const E* m, E* r))                              \
  X(MapCol, void, (const E* m, const E* a, E* r))                              \
  X(Mul, void, (const E* m, const E* n, E* r))                                 \
  X(Det, double, (const E* m))                                                 \
  X(Inv, void, (const E* m, E* r))                                             \
  X(Adj, void, (const E* m, E* r))                                             \
  X(ToReal, void, (const E* m, float* r))                                      \
  X(ToLongReal, void, (const E* m, double* r))                                 \
  X(FromReal, void, (const float* c, E* r))                                    \
  X(FromLongReal, void, (const double* c, E* r))                               \
  X(Print, void, (plumb_Wr * wr, const E* m, const char* olp,                  \
                  const char* osep, const char* orp, const char* ilp,          \
                  const char* isep, const char* irp, F fmt, uint8_t align))    \
  X(ToText, char*, (const E* m))

#define PLUMB_MATRIX2X2_EXTRAS_ENTRIES(X, E, F)                                \
  X(Rotation, void, (double angle, double scale, E* r))

#define PLUMB_MATRIX3X3_EXTRAS_ENTRIES(X, E, F)                                \
  X(Rotation, void, (double angle, const E* axis, double scale, E* r))

#define PLUMB_NO_ENTRIES(X, E, F)

/* Planar homogeneous geometry: Point and Line are 3 elements (weight first),
 * PMap is dir (3x3) then inv (3x3). */
#define PLUMB_H2_ENTRIES(X, E, F)                                              \
  X(FromCartesian, void, (const E* c, E* r))                                   \
  X(ToCartesian, void, (const E* p, E* r))                                     \
  X(Side, int, (const E* p, const E* L))                                       \
  X(Orient, int, (const E* p, const E* q, const E* r))                         \
  X(Join, void, (const E* p, const E* q, E* r))                                \
  X(Meet, void, (const E* K, const E* L, E* r))                                \
  X(Dir, void, (const E* frm, const E* tto, E* r))                             \
  X(Normal, void, (const E* L, E* r))                                          \
  X(MapPoint, void, (const E* p, const E* m, E* r))                            \
  X(MapLine, void, (const E* L, const E* m, E* r))                             \
  X(CompMap, void, (const E* m, const E* n, E* r))

/* Spatial homogeneous geometry: Point and Plane are 4 elements (weight
 * first), Line is 6 (k01 k02 k12 k03 k13 k23), PMap is dir (4x4) then inv. */
#define PLUMB_H3_ENTRIES(X, E, F)                                              \
  X(FromCartesian, void, (const E* c, E* r))                                   \
  X(ToCartesian, void, (const E* p, E* r))                                     \
  X(Side, int, (const E* p, const E* Q))                                       \
  X(Orient, int, (const E* p, const E* q, const E* r, const E* s))             \
  X(LineFromTwoPoints, void, (const E* p, const E* q, E* res))                 \
  X(PlaneFromThreePoints, void, (const E* p, const E* q, const E* r, E* res))  \
  X(PlaneFromLineAndPoint, void, (const E* n, const E* r, E* res))             \
  X(LineFromTwoPlanes, void, (const E* P, const E* Q, E* res))                 \
  X(PointFromThreePlanes, void, (const E* P, const E* Q, const E* R, E* res))  \
  X(PointFromLineAndPlane, void, (const E* n, const E* R, E* res))             \
  X(Dir, void, (const E* frm, const E* tto, E* r))                             \
  X(Dist, double, (const E* a, const E* b))                                    \
  X(DistSqr, double, (const E* a, const E* b))                                 \
  X(Normal, void, (const E* P, E* r))                                          \
  X(MapPoint, void, (const E* p, const E* m, E* r))                            \
  X(InvMapPoint, void, (const E* p, const E* m, E* r))                         \
  X(MapPlane, void, (const E* P, const E* m, E* r))                            \
  X(InvMapPlane, void, (const E* P, const E* m, E* r))                         \
  X(CompMap, void, (const E* m, const E* n, E* r))                             \
  X(InvMap, void, (const E* m, E* r))                                          \
  X(PerspMap, void, (const E* obs, const E* foc, const E* upp, E* r))

/* Outside services, in the platform library. A vector view is (address of
 * component 0, count); a matrix view is (address of [0][0], rows, columns). */
#define PLUMB_N_ENTRIES(X, E, F)                                               \
  X(Cos, double, (const E* a, size_t na, const E* b, size_t nb))               \
  X(Sin, double, (const E* a, size_t na, const E* b, size_t nb))               \
  X(Project, void, (E * x, size_t nx, E* y, size_t ny))                        \
  X(Print, void, (plumb_Wr * wr, const E* a, size_t na, const char* lp,        \
                  const char* sep, const char* rp, F fmt))                     \
  X(ToText, char*, (const E* a, size_t na))

#define PLUMB_MXN_ENTRIES(X, E, F)                                             \
  X(Triangularize, void, (E * m, size_t rows, size_t cols, void* zero))        \
  X(Print, void, (plumb_Wr * wr, const E* m, size_t rows, size_t cols,         \
                  const char* olp, const char* osep, const char* orp,          \
                  const char* ilp, const char* isep, const char* irp, F fmt,   \
                  uint8_t align))                                              \
  X(ToText, char*, (const E* m, size_t rows, size_t cols))

#define PLUMB_RANDOM_REAL_ENTRIES(X, E, F)                                     \
  X(UnitReal, float, (plumb_RandomSource * rnd))                               \
  X(UnitLongReal, double, (plumb_RandomSource * rnd))

#define PLUMB_GAUSS_RANDOM_ENTRIES(X, E, F)                                    \
  X(NormalReal, float, (plumb_RandomSource * rnd))                             \
  X(NormalLongReal, double, (plumb_RandomSource * rnd))

/* ---- Table layouts. ------------------------------------------------------
 * Word 0 points at the table's name (stored in the table, after the entries),
 * words 1 to 10 are reserved and null, word 11 + k is entry k: null until the
 * library is bound, and null for good where no module supplies the operation. */

#define PLUMB_NAME_TEXT_SIZE 32
#define PLUMB_FIELD(name, result, params) result(*name) params;
#define PLUMB_TABLE_STRUCT(TYPE, LIST, E, F)                                   \
  typedef struct TYPE {                                                        \
    const char* name;                                                          \
    void* reserved[10];                                                        \
    LIST(PLUMB_FIELD, E, F)                                                    \
    char name_text[PLUMB_NAME_TEXT_SIZE];                                      \
  } TYPE;

PLUMB_TABLE_STRUCT(plumb_VectorTable_f, PLUMB_VECTOR_ENTRIES, float, plumb_RealFmt)
PLUMB_TABLE_STRUCT(plumb_VectorTable_d, PLUMB_VECTOR_ENTRIES, double, plumb_LongRealFmt)
PLUMB_TABLE_STRUCT(plumb_Vector2ExtrasTable_f, PLUMB_VECTOR2_EXTRAS_ENTRIES, float, plumb_RealFmt)
PLUMB_TABLE_STRUCT(plumb_Vector2ExtrasTable_d, PLUMB_VECTOR2_EXTRAS_ENTRIES, double, plumb_LongRealFmt)
PLUMB_TABLE_STRUCT(plumb_Vector3ExtrasTable_f, PLUMB_VECTOR3_EXTRAS_ENTRIES, float, plumb_RealFmt)
PLUMB_TABLE_STRUCT(plumb_Vector3ExtrasTable_d, PLUMB_VECTOR3_EXTRAS_ENTRIES, double, plumb_LongRealFmt)
PLUMB_TABLE_STRUCT(plumb_Vector4ExtrasTable_f, PLUMB_VECTOR4_EXTRAS_ENTRIES, float, plumb_RealFmt)
PLUMB_TABLE_STRUCT(plumb_Vector4ExtrasTable_d, PLUMB_VECTOR4_EXTRAS_ENTRIES, double, plumb_LongRealFmt)
PLUMB_TABLE_STRUCT(plumb_MatrixTable_f, PLUMB_MATRIX_ENTRIES, float, plumb_RealFmt)
PLUMB_TABLE_STRUCT(plumb_MatrixTable_d, PLUMB_MATRIX_ENTRIES, double, plumb_LongRealFmt)
PLUMB_TABLE_STRUCT(plumb_Matrix2x2ExtrasTable_f, PLUMB_MATRIX2X2_EXTRAS_ENTRIES, float, plumb_RealFmt)
PLUMB_TABLE_STRUCT(plumb_Matrix2x2ExtrasTable_d, PLUMB_MATRIX2X2_EXTRAS_ENTRIES, double, plumb_LongRealFmt)
PLUMB_TABLE_STRUCT(plumb_Matrix3x3ExtrasTable_f, PLUMB_MATRIX3X3_EXTRAS_ENTRIES, float, plumb_RealFmt)
PLUMB_TABLE_STRUCT(plumb_Matrix3x3ExtrasTable_d, PLUMB_MATRIX3X3_EXTRAS_ENTRIES, double, plumb_LongRealFmt)
PLUMB_TABLE_STRUCT(plumb_EmptyTable, PLUMB_NO_ENTRIES, float, plumb_RealFmt)
PLUMB_TABLE_STRUCT(plumb_H2Table_f, PLUMB_H2_ENTRIES, float, plumb_RealFmt)
PLUMB_TABLE_STRUCT(plumb_H2Table_d, PLUMB_H2_ENTRIES, double, plumb_LongRealFmt)
PLUMB_TABLE_STRUCT(plumb_H3Table_f, PLUMB_H3_ENTRIES, float, plumb_RealFmt)
PLUMB_TABLE_STRUCT(plumb_H3Table_d, PLUMB_H3_ENTRIES, double, plumb_LongRealFmt)
PLUMB_TABLE_STRUCT(plumb_NTable_f, PLUMB_N_ENTRIES, float, plumb_RealFmt)
PLUMB_TABLE_STRUCT(plumb_NTable_d, PLUMB_N_ENTRIES, double, plumb_LongRealFmt)
PLUMB_TABLE_STRUCT(plumb_MxNTable_f, PLUMB_MXN_ENTRIES, float, plumb_RealFmt)
PLUMB_TABLE_STRUCT(plumb_MxNTable_d, PLUMB_MXN_ENTRIES, double, plumb_LongRealFmt)
PLUMB_TABLE_STRUCT(plumb_RandomRealTable, PLUMB_RANDOM_REAL_ENTRIES, float, plumb_RealFmt)
PLUMB_TABLE_STRUCT(plumb_GaussRandomTable, PLUMB_GAUSS_RANDOM_ENTRIES, float, plumb_RealFmt)

/* Every interface table of the library: X(interface, table type, name text). */
#define PLUMB_TABLES(X) \
  X(R2, plumb_VectorTable_f, "R2 => Vector") \
  X(R3, plumb_VectorTable_f, "R3 => Vector") \
  X(R4, plumb_VectorTable_f, "R4 => Vector") \
  X(R5, plumb_VectorTable_f, "R5 => Vector") \
  X(R6, plumb_VectorTable_f, "R6 => Vector") \
  X(R2Extras, plumb_Vector2ExtrasTable_f, "R2Extras => Vector2Extras") \
  X(R3Extras, plumb_Vector3ExtrasTable_f, "R3Extras => Vector3Extras") \
  X(R4Extras, plumb_Vector4ExtrasTable_f, "R4Extras => Vector4Extras") \
  X(R2x2, plumb_MatrixTable_f, "R2x2 => Matrix") \
  X(R3x3, plumb_MatrixTable_f, "R3x3 => Matrix") \
  X(R4x4, plumb_MatrixTable_f, "R4x4 => Matrix") \
  X(R6x6, plumb_MatrixTable_f, "R6x6 => Matrix") \
  X(R2x2Extras, plumb_Matrix2x2ExtrasTable_f, "R2x2Extras => Matrix2x2Extras") \
  X(R3x3Extras, plumb_Matrix3x3ExtrasTable_f, "R3x3Extras => Matrix3x3Extras") \
  X(R4x4Extras, plumb_EmptyTable, "R4x4Extras => Matrix4x4Extras") \
  X(R2Rep, plumb_EmptyTable, "R2Rep") \
  X(R3Rep, plumb_EmptyTable, "R3Rep") \
  X(R4Rep, plumb_EmptyTable, "R4Rep") \
  X(R5Rep, plumb_EmptyTable, "R5Rep") \
  X(R6Rep, plumb_EmptyTable, "R6Rep") \
  X(R2x2Rep, plumb_EmptyTable, "R2x2Rep") \
  X(R3x3Rep, plumb_EmptyTable, "R3x3Rep") \
  X(R4x4Rep, plumb_EmptyTable, "R4x4Rep") \
  X(R6x6Rep, plumb_EmptyTable, "R6x6Rep") \
  X(LR2, plumb_VectorTable_d, "LR2 => Vector") \
  X(LR3, plumb_VectorTable_d, "LR3 => Vector") \
  X(LR4, plumb_VectorTable_d, "LR4 => Vector") \
  X(LR5, plumb_VectorTable_d, "LR5 => Vector") \
  X(LR6, plumb_VectorTable_d, "LR6 => Vector") \
  X(LR2Extras, plumb_Vector2ExtrasTable_d, "LR2Extras => Vector2Extras") \
  X(LR3Extras, plumb_Vector3ExtrasTable_d, "LR3Extras => Vector3Extras") \
  X(LR4Extras, plumb_Vector4ExtrasTable_d, "LR4Extras => Vector4Extras") \
  X(LR2x2, plumb_MatrixTable_d, "LR2x2 => Matrix") \
  X(LR3x3, plumb_MatrixTable_d, "LR3x3 => Matrix") \
  X(LR4x4, plumb_MatrixTable_d, "LR4x4 => Matrix") \
  X(LR6x6, plumb_MatrixTable_d, "LR6x6 => Matrix") \
  X(LR2x2Extras, plumb_Matrix2x2ExtrasTable_d, "LR2x2Extras => Matrix2x2Extras") \
  X(LR3x3Extras, plumb_Matrix3x3ExtrasTable_d, "LR3x3Extras => Matrix3x3Extras") \
  X(LR4x4Extras, plumb_EmptyTable, "LR4x4Extras => Matrix4x4Extras") \
  X(LR2Rep, plumb_EmptyTable, "LR2Rep") \
  X(LR3Rep, plumb_EmptyTable, "LR3Rep") \
  X(LR4Rep, plumb_EmptyTable, "LR4Rep") \
  X(LR5Rep, plumb_EmptyTable, "LR5Rep") \
  X(LR6Rep, plumb_EmptyTable, "LR6Rep") \
  X(LR2x2Rep, plumb_EmptyTable, "LR2x2Rep") \
  X(LR3x3Rep, plumb_EmptyTable, "LR3x3Rep") \
  X(LR4x4Rep, plumb_EmptyTable, "LR4x4Rep") \
  X(LR6x6Rep, plumb_EmptyTable, "LR6x6Rep") \
  X(HR2, plumb_H2Table_f, "HR2") \
  X(HLR2, plumb_H2Table_d, "HLR2") \
  X(HR3, plumb_H3Table_f, "HR3") \
  X(HLR3, plumb_H3Table_d, "HLR3")

#ifndef PLUMB_TABLE_CONST
#define PLUMB_TABLE_CONST const
#endif
#if defined(__GNUC__)
#define PLUMB_EXPORTED __attribute__((visibility("default")))
#else
#define PLUMB_EXPORTED
#endif
#define PLUMB_DECLARE_TABLE(iface, type, text) extern PLUMB_EXPORTED PLUMB_TABLE_CONST type MI_##iface;
PLUMB_TABLES(PLUMB_DECLARE_TABLE)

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

/* ---- Fault reports. ------------------------------------------------------
 * A failed check calls the fault hook with the module's descriptor and a
 * fault code 16 * site + kind. Kind 0 is a failed assertion; kind 1 an index
 * outside 0 .. n-1, with the entry number of the operation as the site. When
 * an installed hook returns, the operation returns without writing its result
 * and a scalar result is a quiet NaN. The default hook prints the report to
 * standard error and aborts. */

enum { PLUMB_FAULT_ASSERTION = 0, PLUMB_FAULT_INDEX_RANGE = 1 };

typedef void (*plumb_fault_hook)(const void* module_descriptor, int fault_code);

/* Installs a hook (null restores the default) and returns the previous one. */
plumb_fault_hook plumb_set_fault_hook(plumb_fault_hook hook);

#ifdef __cplusplus
}
#endif
#endif
