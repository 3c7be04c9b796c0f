/* plumb: the registry of table families, interface tables and modules.
 *
 * Three lists say everything the boundary is made of; nothing else in the
 * library, its C and C++ headers or its tests lists them again:
 *   - the families: the entry list of each family of interface tables;
 *   - PLUMB_TABLES: every interface table, with its family, its precision and
 *     its name text;
 *   - PLUMB_MODULES: every module, with the tables it fills and the body that
 *     fills them.
 * abi.h makes the C structures and declarations from them; the library's
 * descriptors are written out from them by src/frame/descriptors.py (checked
 * in, and compared by a test); the tests walk them.
 *
 * Adding a family: its entry list below, one line in PLUMB_FAMILIES, its
 * tables in PLUMB_TABLES, its modules in PLUMB_MODULES, and its body. */
#ifndef PLUMB_REGISTRY_H
#define PLUMB_REGISTRY_H

/* ---- The families: X(name, result, (parameters)), in entry order. --------
 * E is the element type, F the format type of the element precision. Each
 * family gives one table type per precision, plumb_<Family>Table_f and _d. */

#define PLUMB_ENTRIES_Vector(X, E, F)                                          \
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

#define PLUMB_ENTRIES_Vector2Extras(X, E, F)                                  \
  X(Det, double, (const E* a, const E* b))                                     \
  X(Cross, void, (const E* a, E* r))

#define PLUMB_ENTRIES_Vector3Extras(X, E, F)                                  \
  X(Det, double, (const E* a, const E* b, const E* c))                         \
  X(Cross, void, (const E* a, const E* b, E* r))

#define PLUMB_ENTRIES_Vector4Extras(X, E, F)                                  \
  X(Det, double, (const E* a, const E* b, const E* c, const E* d))             \
  X(Cross, void, (const E* a, const E* b, const E* c, E* r))

#define PLUMB_ENTRIES_Matrix(X, E, F)                                          \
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

#define PLUMB_ENTRIES_Matrix2x2Extras(X, E, F)                                \
  X(Rotation, void, (double angle, double scale, E* r))

#define PLUMB_ENTRIES_Matrix3x3Extras(X, E, F)                                \
  X(Rotation, void, (double angle, const E* axis, double scale, E* r))

#define PLUMB_ENTRIES_Empty(X, E, F)

/* Planar homogeneous geometry: Point and Line are 3 elements (weight first),
 * PMap is dir (3x3) then inv (3x3). */
#define PLUMB_ENTRIES_H2(X, E, F)                                              \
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
#define PLUMB_ENTRIES_H3(X, E, F)                                              \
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

/* Transpose, sum, difference and scale of square matrices of every order. */
#define PLUMB_ENTRIES_MatrixOps(X, E, F)                                       \
  X(Transpose, void, (const E* m, E* r))                                       \
  X(Add, void, (const E* m, const E* n, E* r))                                 \
  X(Sub, void, (const E* m, const E* n, E* r))                                 \
  X(Scale, void, (double s, const E* m, E* r))

/* Maps of the plane built from their parts: a PMap result (dir, then inv);
 * d, s and c are Cartesian (2 elements), m a 3x3 matrix or, in InvMap, a PMap. */
#define PLUMB_ENTRIES_H2Maps(X, E, F)                                          \
  X(Identity, void, (E * r))                                                   \
  X(Translation, void, (const E* d, E* r))                                     \
  X(Scaling, void, (const E* s, E* r))                                         \
  X(Rotation, void, (double angle, E* r))                                      \
  X(RotationAbout, void, (double angle, const E* c, E* r))                     \
  X(FromMatrix, void, (const E* m, E* r))                                      \
  X(InvMap, void, (const E* m, E* r))

/* Maps of space likewise: d, s, axis and c have 3 elements, m is 4x4. */
#define PLUMB_ENTRIES_H3Maps(X, E, F)                                          \
  X(Identity, void, (E * r))                                                   \
  X(Translation, void, (const E* d, E* r))                                     \
  X(Scaling, void, (const E* s, E* r))                                         \
  X(Rotation, void, (double angle, const E* axis, E* r))                       \
  X(RotationAbout, void, (double angle, const E* axis, const E* c, E* r))      \
  X(FromMatrix, void, (const E* m, E* r))                                      \
  X(InvMap, void, (const E* m, E* r))
/* Quaternions: four elements, the scalar part first (w, x, y, z); v and r of
 * Rotate are 3 elements, m and r of FromRotation and ToRotation 3x3, of
 * FromRotation4x4 and ToRotation4x4 4x4 (weight first). */
#define PLUMB_ENTRIES_Quaternion(X, E, F)                                      \
  X(Identity, void, (E * r))                                                   \
  X(FromAxisAngle, void, (double angle, const E* axis, E* r))                  \
  X(FromRotation, void, (const E* m, E* r))                                    \
  X(ToRotation, void, (const E* a, E* r))                                      \
  X(Mul, void, (const E* a, const E* b, E* r))                                 \
  X(Conj, void, (const E* a, E* r))                                            \
  X(Inv, void, (const E* a, E* r))                                             \
  X(Dot, double, (const E* a, const E* b))                                     \
  X(Norm, double, (const E* a))                                                \
  X(NormSqr, double, (const E* a))                                             \
  X(Dir, void, (const E* a, E* r))                                             \
  X(Rotate, void, (const E* a, const E* v, E* r))                              \
  X(Slerp, void, (const E* a, const E* b, double t, E* r))                     \
  X(Nlerp, void, (const E* a, const E* b, double t, E* r))                     \
  X(ToRotation4x4, void, (const E* a, E* r))                                   \
  X(FromRotation4x4, void, (const E* m, E* r))
/* The batches: one operation over count records at once. The arguments of
 * the single entry in its order, each per-element argument a pointer to count
 * contiguous records, a shared argument (the matrix of MapRow, the scalars of
 * Scale and Mix) as in the single entry; then the count; the result array
 * last (doubles for scalar results). Element i of the result is the single
 * entry's result on element i, bit for bit. */
#define PLUMB_ENTRIES_VectorBatch(X, E, F)                                     \
  X(Add, void, (const E* a, const E* b, size_t count, E* r))                   \
  X(Sub, void, (const E* a, const E* b, size_t count, E* r))                   \
  X(Neg, void, (const E* a, size_t count, E* r))                               \
  X(Scale, void, (double s, const E* a, size_t count, E* r))                   \
  X(Mix, void, (double s, const E* a, double t, const E* b, size_t count,      \
                E* r))                                                         \
  X(Norm, void, (const E* a, size_t count, double* r))                         \
  X(NormSqr, void, (const E* a, size_t count, double* r))                      \
  X(Dist, void, (const E* a, const E* b, size_t count, double* r))             \
  X(DistSqr, void, (const E* a, const E* b, size_t count, double* r))          \
  X(Dot, void, (const E* a, const E* b, size_t count, double* r))              \
  X(Dir, void, (const E* a, size_t count, E* r))                               \
  X(Cross, void, (const E* a, const E* b, size_t count, E* r))

#define PLUMB_ENTRIES_MatrixBatch(X, E, F)                                     \
  X(MapRow, void, (const E* a, const E* m, size_t count, E* r))                \
  X(MapCol, void, (const E* m, const E* a, size_t count, E* r))                \
  X(Mul, void, (const E* m, const E* n, size_t count, E* r))                   \
  X(Det, void, (const E* m, size_t count, double* r))                          \
  X(Inv, void, (const E* m, size_t count, E* r))

#define PLUMB_ENTRIES_H2Batch(X, E, F)                                         \
  X(FromCartesian, void, (const E* c, size_t count, E* r))                     \
  X(ToCartesian, void, (const E* p, size_t count, E* r))                       \
  X(MapPoint, void, (const E* p, const E* m, size_t count, E* r))              \
  X(MapLine, void, (const E* L, const E* m, size_t count, E* r))

#define PLUMB_ENTRIES_H3Batch(X, E, F)                                         \
  X(FromCartesian, void, (const E* c, size_t count, E* r))                     \
  X(ToCartesian, void, (const E* p, size_t count, E* r))                       \
  X(MapPoint, void, (const E* p, const E* m, size_t count, E* r))              \
  X(MapPlane, void, (const E* P, const E* m, size_t count, E* r))

/* Exact-sign predicates of Cartesian points: each point a record of 2 (the
 * plane) or 3 (space) elements; the Sign of the exact determinant. */
#define PLUMB_ENTRIES_Exact2(X, E, F)                                          \
  X(Orient, int, (const E* a, const E* b, const E* c))                         \
  X(InCircle, int, (const E* a, const E* b, const E* c, const E* d))

#define PLUMB_ENTRIES_Exact3(X, E, F)                                          \
  X(Orient, int, (const E* a, const E* b, const E* c, const E* d))             \
  X(InSphere, int, (const E* a, const E* b, const E* c, const E* d,            \
                    const E* e))

/* The exact Side and Orient of homogeneous records, arguments as in H2, H3. */
#define PLUMB_ENTRIES_H2Exact(X, E, F)                                         \
  X(Side, int, (const E* p, const E* L))                                       \
  X(Orient, int, (const E* p, const E* q, const E* r))

#define PLUMB_ENTRIES_H3Exact(X, E, F)                                         \
  X(Side, int, (const E* p, const E* Q))                                       \
  X(Orient, int, (const E* p, const E* q, const E* r, const E* s))

/* Their batches: count records of each point, a Sign (int) per element. */
#define PLUMB_ENTRIES_Exact2Batch(X, E, F)                                     \
  X(Orient, void, (const E* a, const E* b, const E* c, size_t count, int* r))  \
  X(InCircle, void, (const E* a, const E* b, const E* c, const E* d,           \
                     size_t count, int* r))

#define PLUMB_ENTRIES_Exact3Batch(X, E, F)                                     \
  X(Orient, void, (const E* a, const E* b, const E* c, const E* d,             \
                   size_t count, int* r))                                      \
  X(InSphere, void, (const E* a, const E* b, const E* c, const E* d,           \
                     const E* e, size_t count, int* r))

/* Rotate turns many vectors v by one quaternion a (shared); Slerp takes one t
 * for every pair. */
#define PLUMB_ENTRIES_QuaternionBatch(X, E, F)                                 \
  X(Mul, void, (const E* a, const E* b, size_t count, E* r))                   \
  X(Rotate, void, (const E* a, const E* v, size_t count, E* r))                \
  X(Slerp, void, (const E* a, const E* b, double t, size_t count, E* r))       \
  X(ToRotation, void, (const E* a, size_t count, E* r))

/* Every family of the library, for both precisions: X(family). */
#define PLUMB_FAMILIES(X)                                                      \
  X(Vector) X(Vector2Extras) X(Vector3Extras) X(Vector4Extras)                 \
  X(Matrix) X(Matrix2x2Extras) X(Matrix3x3Extras)                              \
  X(H2) X(H3)                                                                  \
  X(MatrixOps) X(H2Maps) X(H3Maps)                                             \
  X(VectorBatch) X(MatrixBatch) X(H2Batch) X(H3Batch)                         \
  X(Exact2) X(Exact3) X(H2Exact) X(H3Exact) X(Exact2Batch) X(Exact3Batch)      \
  X(Quaternion) X(QuaternionBatch)

/* Every interface table of the library, in this order also the order of the
 * tests' battery: X(interface, family, precision f or d, name text). The
 * representation tables and the order-4 matrix extras belong to the family
 * Empty, which has one type for both precisions. */
#define PLUMB_TABLES(X) \
  X(R2, Vector, f, "R2 => Vector") \
  X(R3, Vector, f, "R3 => Vector") \
  X(R4, Vector, f, "R4 => Vector") \
  X(R5, Vector, f, "R5 => Vector") \
  X(R6, Vector, f, "R6 => Vector") \
  X(R2Extras, Vector2Extras, f, "R2Extras => Vector2Extras") \
  X(R3Extras, Vector3Extras, f, "R3Extras => Vector3Extras") \
  X(R4Extras, Vector4Extras, f, "R4Extras => Vector4Extras") \
  X(R2x2, Matrix, f, "R2x2 => Matrix") \
  X(R3x3, Matrix, f, "R3x3 => Matrix") \
  X(R4x4, Matrix, f, "R4x4 => Matrix") \
  X(R6x6, Matrix, f, "R6x6 => Matrix") \
  X(R2x2Extras, Matrix2x2Extras, f, "R2x2Extras => Matrix2x2Extras") \
  X(R3x3Extras, Matrix3x3Extras, f, "R3x3Extras => Matrix3x3Extras") \
  X(R4x4Extras, Empty, f, "R4x4Extras => Matrix4x4Extras") \
  X(R2Rep, Empty, f, "R2Rep") \
  X(R3Rep, Empty, f, "R3Rep") \
  X(R4Rep, Empty, f, "R4Rep") \
  X(R5Rep, Empty, f, "R5Rep") \
  X(R6Rep, Empty, f, "R6Rep") \
  X(R2x2Rep, Empty, f, "R2x2Rep") \
  X(R3x3Rep, Empty, f, "R3x3Rep") \
  X(R4x4Rep, Empty, f, "R4x4Rep") \
  X(R6x6Rep, Empty, f, "R6x6Rep") \
  X(LR2, Vector, d, "LR2 => Vector") \
  X(LR3, Vector, d, "LR3 => Vector") \
  X(LR4, Vector, d, "LR4 => Vector") \
  X(LR5, Vector, d, "LR5 => Vector") \
  X(LR6, Vector, d, "LR6 => Vector") \
  X(LR2Extras, Vector2Extras, d, "LR2Extras => Vector2Extras") \
  X(LR3Extras, Vector3Extras, d, "LR3Extras => Vector3Extras") \
  X(LR4Extras, Vector4Extras, d, "LR4Extras => Vector4Extras") \
  X(LR2x2, Matrix, d, "LR2x2 => Matrix") \
  X(LR3x3, Matrix, d, "LR3x3 => Matrix") \
  X(LR4x4, Matrix, d, "LR4x4 => Matrix") \
  X(LR6x6, Matrix, d, "LR6x6 => Matrix") \
  X(LR2x2Extras, Matrix2x2Extras, d, "LR2x2Extras => Matrix2x2Extras") \
  X(LR3x3Extras, Matrix3x3Extras, d, "LR3x3Extras => Matrix3x3Extras") \
  X(LR4x4Extras, Empty, d, "LR4x4Extras => Matrix4x4Extras") \
  X(LR2Rep, Empty, d, "LR2Rep") \
  X(LR3Rep, Empty, d, "LR3Rep") \
  X(LR4Rep, Empty, d, "LR4Rep") \
  X(LR5Rep, Empty, d, "LR5Rep") \
  X(LR6Rep, Empty, d, "LR6Rep") \
  X(LR2x2Rep, Empty, d, "LR2x2Rep") \
  X(LR3x3Rep, Empty, d, "LR3x3Rep") \
  X(LR4x4Rep, Empty, d, "LR4x4Rep") \
  X(LR6x6Rep, Empty, d, "LR6x6Rep") \
  X(HR2, H2, f, "HR2") \
  X(HLR2, H2, d, "HLR2") \
  X(HR3, H3, f, "HR3") \
  X(HLR3, H3, d, "HLR3") \
  X(R2x2Ops, MatrixOps, f, "R2x2Ops => MatrixOps") \
  X(R3x3Ops, MatrixOps, f, "R3x3Ops => MatrixOps") \
  X(R4x4Ops, MatrixOps, f, "R4x4Ops => MatrixOps") \
  X(R6x6Ops, MatrixOps, f, "R6x6Ops => MatrixOps") \
  X(LR2x2Ops, MatrixOps, d, "LR2x2Ops => MatrixOps") \
  X(LR3x3Ops, MatrixOps, d, "LR3x3Ops => MatrixOps") \
  X(LR4x4Ops, MatrixOps, d, "LR4x4Ops => MatrixOps") \
  X(LR6x6Ops, MatrixOps, d, "LR6x6Ops => MatrixOps") \
  X(HR2Maps, H2Maps, f, "HR2Maps") \
  X(HLR2Maps, H2Maps, d, "HLR2Maps") \
  X(HR3Maps, H3Maps, f, "HR3Maps") \
  X(HLR3Maps, H3Maps, d, "HLR3Maps") \
  X(R2Batch, VectorBatch, f, "R2Batch => VectorBatch") \
  X(R3Batch, VectorBatch, f, "R3Batch => VectorBatch") \
  X(R4Batch, VectorBatch, f, "R4Batch => VectorBatch") \
  X(R5Batch, VectorBatch, f, "R5Batch => VectorBatch") \
  X(R6Batch, VectorBatch, f, "R6Batch => VectorBatch") \
  X(LR2Batch, VectorBatch, d, "LR2Batch => VectorBatch") \
  X(LR3Batch, VectorBatch, d, "LR3Batch => VectorBatch") \
  X(LR4Batch, VectorBatch, d, "LR4Batch => VectorBatch") \
  X(LR5Batch, VectorBatch, d, "LR5Batch => VectorBatch") \
  X(LR6Batch, VectorBatch, d, "LR6Batch => VectorBatch") \
  X(R2x2Batch, MatrixBatch, f, "R2x2Batch => MatrixBatch") \
  X(R3x3Batch, MatrixBatch, f, "R3x3Batch => MatrixBatch") \
  X(R4x4Batch, MatrixBatch, f, "R4x4Batch => MatrixBatch") \
  X(LR2x2Batch, MatrixBatch, d, "LR2x2Batch => MatrixBatch") \
  X(LR3x3Batch, MatrixBatch, d, "LR3x3Batch => MatrixBatch") \
  X(LR4x4Batch, MatrixBatch, d, "LR4x4Batch => MatrixBatch") \
  X(HR2Batch, H2Batch, f, "HR2Batch => HomogeneousBatch") \
  X(HLR2Batch, H2Batch, d, "HLR2Batch => HomogeneousBatch") \
  X(HR3Batch, H3Batch, f, "HR3Batch => HomogeneousBatch") \
  X(HLR3Batch, H3Batch, d, "HLR3Batch => HomogeneousBatch") \
  X(R2Exact, Exact2, f, "R2Exact => Exact2") \
  X(LR2Exact, Exact2, d, "LR2Exact => Exact2") \
  X(R3Exact, Exact3, f, "R3Exact => Exact3") \
  X(LR3Exact, Exact3, d, "LR3Exact => Exact3") \
  X(HR2Exact, H2Exact, f, "HR2Exact") \
  X(HLR2Exact, H2Exact, d, "HLR2Exact") \
  X(HR3Exact, H3Exact, f, "HR3Exact") \
  X(HLR3Exact, H3Exact, d, "HLR3Exact") \
  X(R2ExactBatch, Exact2Batch, f, "R2ExactBatch => Exact2Batch") \
  X(LR2ExactBatch, Exact2Batch, d, "LR2ExactBatch => Exact2Batch") \
  X(R3ExactBatch, Exact3Batch, f, "R3ExactBatch => Exact3Batch") \
  X(LR3ExactBatch, Exact3Batch, d, "LR3ExactBatch => Exact3Batch") \
  X(Q, Quaternion, f, "Q => Quaternion") \
  X(LQ, Quaternion, d, "LQ => Quaternion") \
  X(QBatch, QuaternionBatch, f, "QBatch => QuaternionBatch") \
  X(LQBatch, QuaternionBatch, d, "LQBatch => QuaternionBatch")

/* Every module of the library, in binding order:
 *   X(module, name text, element, n, constants, group, ...)
 * constants: the type (over element and n) of the constants the module keeps
 * in its descriptor, or none. A group is one interface the module fills, in
 * definition order (extras first): (interface, body) fills every entry;
 * (interface, body, without Entry ...) leaves the entries named null. The
 * batch modules' body batch::Entries holds, for each module, the entry points
 * that the loader resolves to the variant chosen for the processor; the
 * bodies ...WithFast... take some single entries from such variants
 * (src/batch/singles.h). */
#define PLUMB_MODULES(X) \
  X(R2, "R2", float, 2, vectors::VectorConstants, (R2Extras, vectors::ExtrasBody), (R2, vectors::VectorBody)) \
  X(R3, "R3", float, 3, vectors::VectorConstants, (R3Extras, vectors::ExtrasBodyWithFastCross), (R3, vectors::VectorBodyWithFastDotDir)) \
  X(R4, "R4", float, 4, vectors::VectorConstants, (R4Extras, vectors::ExtrasBodyWithFastDet), (R4, vectors::VectorBody)) \
  X(LR2, "LR2", double, 2, vectors::VectorConstants, (LR2Extras, vectors::ExtrasBody), (LR2, vectors::VectorBody)) \
  X(LR3, "LR3", double, 3, vectors::VectorConstants, (LR3Extras, vectors::ExtrasBodyWithFastCross), (LR3, vectors::VectorBodyWithFastDot)) \
  X(LR4, "LR4", double, 4, vectors::VectorConstants, (LR4Extras, vectors::ExtrasBodyWithFastDet), (LR4, vectors::VectorBody)) \
  X(R5, "R5 => Vector", float, 5, vectors::VectorConstants, (R5, vectors::VectorBody)) \
  X(R6, "R6 => Vector", float, 6, vectors::VectorConstants, (R6, vectors::VectorBody)) \
  X(LR5, "LR5 => Vector", double, 5, vectors::VectorConstants, (LR5, vectors::VectorBody)) \
  X(LR6, "LR6 => Vector", double, 6, vectors::VectorConstants, (LR6, vectors::VectorBody)) \
  X(R2x2, "R2x2", float, 2, matrices::MatrixConstants, (R2x2Extras, matrices::RotationBody), (R2x2, matrices::MatrixBody)) \
  X(R3x3, "R3x3", float, 3, matrices::MatrixConstants, (R3x3Extras, matrices::RotationBody), (R3x3, matrices::MatrixBody)) \
  X(R4x4, "R4x4", float, 4, matrices::MatrixConstants, (R4x4, matrices::MatrixBodyWithFastProducts)) \
  X(R6x6, "R6x6 => Matrix", float, 6, none, \
    (R6x6, matrices::MatrixBody, without Null Identity ToReal ToLongReal FromReal FromLongReal)) \
  X(LR2x2, "LR2x2", double, 2, matrices::MatrixConstants, (LR2x2Extras, matrices::RotationBody), (LR2x2, matrices::MatrixBody)) \
  X(LR3x3, "LR3x3", double, 3, matrices::MatrixConstants, (LR3x3Extras, matrices::RotationBody), (LR3x3, matrices::MatrixBody)) \
  X(LR4x4, "LR4x4", double, 4, matrices::MatrixConstants, (LR4x4, matrices::MatrixBodyWithFastProducts)) \
  X(LR6x6, "LR6x6 => Matrix", double, 6, none, \
    (LR6x6, matrices::MatrixBody, without Null Identity ToReal ToLongReal FromReal FromLongReal)) \
  X(HR2, "HR2", float, 2, none, (HR2, homogeneous::PlanarBody)) \
  X(HLR2, "HLR2", double, 2, none, (HLR2, homogeneous::PlanarBody)) \
  X(HR3, "HR3", float, 3, none, (HR3, homogeneous::SpatialBody)) \
  X(HLR3, "HLR3", double, 3, none, (HLR3, homogeneous::SpatialBody)) \
  X(R2x2Ops, "R2x2Ops => MatrixOps", float, 2, none, (R2x2Ops, matrices::OpsBody)) \
  X(R3x3Ops, "R3x3Ops => MatrixOps", float, 3, none, (R3x3Ops, matrices::OpsBody)) \
  X(R4x4Ops, "R4x4Ops => MatrixOps", float, 4, none, (R4x4Ops, matrices::OpsBody)) \
  X(R6x6Ops, "R6x6Ops => MatrixOps", float, 6, none, (R6x6Ops, matrices::OpsBody)) \
  X(LR2x2Ops, "LR2x2Ops => MatrixOps", double, 2, none, (LR2x2Ops, matrices::OpsBody)) \
  X(LR3x3Ops, "LR3x3Ops => MatrixOps", double, 3, none, (LR3x3Ops, matrices::OpsBody)) \
  X(LR4x4Ops, "LR4x4Ops => MatrixOps", double, 4, none, (LR4x4Ops, matrices::OpsBody)) \
  X(LR6x6Ops, "LR6x6Ops => MatrixOps", double, 6, none, (LR6x6Ops, matrices::OpsBody)) \
  X(HR2Maps, "HR2Maps", float, 2, none, (HR2Maps, homogeneous::PlanarMapsBody)) \
  X(HLR2Maps, "HLR2Maps", double, 2, none, (HLR2Maps, homogeneous::PlanarMapsBody)) \
  X(HR3Maps, "HR3Maps", float, 3, none, (HR3Maps, homogeneous::SpatialMapsBody)) \
  X(HLR3Maps, "HLR3Maps", double, 3, none, (HLR3Maps, homogeneous::SpatialMapsBody)) \
  X(R2Batch, "R2Batch => VectorBatch", float, 2, none, (R2Batch, batch::Entries, without Cross)) \
  X(R3Batch, "R3Batch => VectorBatch", float, 3, none, (R3Batch, batch::Entries)) \
  X(R4Batch, "R4Batch => VectorBatch", float, 4, none, (R4Batch, batch::Entries, without Cross)) \
  X(R5Batch, "R5Batch => VectorBatch", float, 5, none, (R5Batch, batch::Entries, without Cross)) \
  X(R6Batch, "R6Batch => VectorBatch", float, 6, none, (R6Batch, batch::Entries, without Cross)) \
  X(LR2Batch, "LR2Batch => VectorBatch", double, 2, none, (LR2Batch, batch::Entries, without Cross)) \
  X(LR3Batch, "LR3Batch => VectorBatch", double, 3, none, (LR3Batch, batch::Entries)) \
  X(LR4Batch, "LR4Batch => VectorBatch", double, 4, none, (LR4Batch, batch::Entries, without Cross)) \
  X(LR5Batch, "LR5Batch => VectorBatch", double, 5, none, (LR5Batch, batch::Entries, without Cross)) \
  X(LR6Batch, "LR6Batch => VectorBatch", double, 6, none, (LR6Batch, batch::Entries, without Cross)) \
  X(R2x2Batch, "R2x2Batch => MatrixBatch", float, 2, none, (R2x2Batch, batch::Entries)) \
  X(R3x3Batch, "R3x3Batch => MatrixBatch", float, 3, none, (R3x3Batch, batch::Entries)) \
  X(R4x4Batch, "R4x4Batch => MatrixBatch", float, 4, none, (R4x4Batch, batch::Entries)) \
  X(LR2x2Batch, "LR2x2Batch => MatrixBatch", double, 2, none, (LR2x2Batch, batch::Entries)) \
  X(LR3x3Batch, "LR3x3Batch => MatrixBatch", double, 3, none, (LR3x3Batch, batch::Entries)) \
  X(LR4x4Batch, "LR4x4Batch => MatrixBatch", double, 4, none, (LR4x4Batch, batch::Entries)) \
  X(HR2Batch, "HR2Batch => HomogeneousBatch", float, 2, none, (HR2Batch, batch::Entries)) \
  X(HLR2Batch, "HLR2Batch => HomogeneousBatch", double, 2, none, (HLR2Batch, batch::Entries)) \
  X(HR3Batch, "HR3Batch => HomogeneousBatch", float, 3, none, (HR3Batch, batch::Entries)) \
  X(HLR3Batch, "HLR3Batch => HomogeneousBatch", double, 3, none, (HLR3Batch, batch::Entries)) \
  X(R2Exact, "R2Exact => Exact2", float, 2, none, (R2Exact, exact::PlaneBody)) \
  X(LR2Exact, "LR2Exact => Exact2", double, 2, none, (LR2Exact, exact::PlaneBody)) \
  X(R3Exact, "R3Exact => Exact3", float, 3, none, (R3Exact, exact::SpaceBody)) \
  X(LR3Exact, "LR3Exact => Exact3", double, 3, none, (LR3Exact, exact::SpaceBody)) \
  X(HR2Exact, "HR2Exact", float, 2, none, (HR2Exact, exact::HPlaneBody)) \
  X(HLR2Exact, "HLR2Exact", double, 2, none, (HLR2Exact, exact::HPlaneBody)) \
  X(HR3Exact, "HR3Exact", float, 3, none, (HR3Exact, exact::HSpaceBody)) \
  X(HLR3Exact, "HLR3Exact", double, 3, none, (HLR3Exact, exact::HSpaceBody)) \
  X(R2ExactBatch, "R2ExactBatch => Exact2Batch", float, 2, none, (R2ExactBatch, exact::PlaneBatchBody)) \
  X(LR2ExactBatch, "LR2ExactBatch => Exact2Batch", double, 2, none, (LR2ExactBatch, exact::PlaneBatchBody)) \
  X(R3ExactBatch, "R3ExactBatch => Exact3Batch", float, 3, none, (R3ExactBatch, exact::SpaceBatchBody)) \
  X(LR3ExactBatch, "LR3ExactBatch => Exact3Batch", double, 3, none, (LR3ExactBatch, exact::SpaceBatchBody)) \
  X(Q, "Q => Quaternion", float, 4, quaternions::QuaternionConstants, (Q, quaternions::QuaternionBody)) \
  X(LQ, "LQ => Quaternion", double, 4, quaternions::QuaternionConstants, (LQ, quaternions::QuaternionBody)) \
  X(QBatch, "QBatch => QuaternionBatch", float, 4, none, (QBatch, batch::Entries)) \
  X(LQBatch, "LQBatch => QuaternionBatch", double, 4, none, (LQBatch, batch::Entries))

#endif
