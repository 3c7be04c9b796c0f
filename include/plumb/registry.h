/* plumb: the registry of table families, interface tables and modules.
 *
 * Three lists say everything the boundary is made of; nothing else in the
 * library, its C and C++ headers, its Python package or its tests lists them
 * again:
 *   - the families: the entry list of each family of interface tables, with
 *     the record each parameter points at;
 *   - PLUMB_TABLES: every interface table, with its family, its precision, its
 *     shape and its name text;
 *   - PLUMB_MODULES: every module, with the tables it fills and the body that
 *     fills them.
 * abi.h makes the C structures and declarations from them; the library's
 * descriptors, tables and per-processor entry points are written out from
 * them by src/frame/descriptors.py (checked in, and compared by a test); the
 * C++ front, the tests and the Python package walk them. docs/adding-a-family.md
 * says, step by step, how a family is added. */
#ifndef PLUMB_REGISTRY_H
#define PLUMB_REGISTRY_H

#ifdef PLUMB_PLATFORM_BUILD
#error "the host runtime knows no geometry: it is compiled without the registry"
#endif

/* ---- The families: X(name, result, (parameters), (records)), in entry
 * order. E is the element type, F the format type of the element precision.
 * Each family gives one table type per precision, plumb_<Family>Table_f and
 * _d.
 *
 * (records) names, for each parameter in order, what it points at, in terms
 * of the shape n of the table (PLUMB_TABLES): the number of components of a
 * vector, the order of a matrix, the dimension of homogeneous geometry (2 the
 * plane, 3 space). The element type is the parameter's own (E, float or
 * double), so a record's precision is the table's unless the parameter says
 * float or double. PLUMB_RECORD_<record>(n) is the number of elements of
 * each record but _:
 *   _       no record: a scalar, an index, a writer, a source, text
 *   count   no record: the number of records of a batch
 *   vec     n elements: a vector; in homogeneous geometry a Cartesian point
 *   mat     n x n elements, row by row: a matrix
 *   point   n + 1 elements, weight first: a homogeneous point, or a
 *           hyperplane (a line of the plane, a plane of space)
 *   line    6 elements (k01 k02 k12 k03 k13 k23): a line of space (n = 3)
 *   hmat    (n + 1) x (n + 1) elements: a matrix of homogeneous coordinates
 *   pmap    2 x (n + 1) x (n + 1) elements: a map, dir then inv
 *   rvec    n - 1 elements: a vector of the space a quaternion (a vec of
 *           n = 4, scalar part first) turns
 *   rmat    (n - 1) x (n - 1) elements: a rotation matrix of that space
 *   vecs, mats, points, rvecs, rmats   count records of vec, mat, point,
 *           rvec, rmat, one after the other
 *   reals   count doubles, one per record
 *   signs   count ints, one Sign per record
 *   view    a view of the outside services, its size given by the counts
 *           that follow it
 * A record without s (vec, mat, pmap) in a batch entry is one record shared
 * by every element of the batch. */
#define PLUMB_RECORD_vec(n) (n)
#define PLUMB_RECORD_mat(n) ((n) * (n))
#define PLUMB_RECORD_point(n) ((n) + 1)
#define PLUMB_RECORD_line(n) 6
#define PLUMB_RECORD_hmat(n) (((n) + 1) * ((n) + 1))
#define PLUMB_RECORD_pmap(n) (2 * ((n) + 1) * ((n) + 1))
#define PLUMB_RECORD_rvec(n) ((n) - 1)
#define PLUMB_RECORD_rmat(n) (((n) - 1) * ((n) - 1))
#define PLUMB_RECORD_vecs(n) PLUMB_RECORD_vec(n)
#define PLUMB_RECORD_mats(n) PLUMB_RECORD_mat(n)
#define PLUMB_RECORD_points(n) PLUMB_RECORD_point(n)
#define PLUMB_RECORD_rvecs(n) PLUMB_RECORD_rvec(n)
#define PLUMB_RECORD_rmats(n) PLUMB_RECORD_rmat(n)
#define PLUMB_RECORD_reals(n) 1
#define PLUMB_RECORD_signs(n) 1
/* Every record above, for the tools that meet records by name (the
 * descriptors' script, the fuzzer, the Python package): X(record, each),
 * each 1 where a batch entry takes count of the record, 0 where it takes one. */
#define PLUMB_RECORDS(X)                                                                   \
  X(vec, 0) X(mat, 0) X(point, 0) X(line, 0) X(hmat, 0) X(pmap, 0) X(rvec, 0) X(rmat, 0) \
  X(vecs, 1) X(mats, 1) X(points, 1) X(rvecs, 1) X(rmats, 1) X(reals, 1) X(signs, 1)

#define PLUMB_ENTRIES_Vector(X, E, F)                                                         \
  X(Zero, void, (E * r), (vec))                                                               \
  X(All, void, (double x, E* r), (_, vec))                                                    \
  X(Axis, void, (uint8_t i, E* r), (_, vec))                                                  \
  X(Get, double, (const E* a, uint8_t i), (vec, _))                                           \
  X(Set, void, (E * a, uint8_t i, double x), (vec, _, _))                                     \
  X(Add, void, (const E* a, const E* b, E* r), (vec, vec, vec))                               \
  X(Sub, void, (const E* a, const E* b, E* r), (vec, vec, vec))                               \
  X(Neg, void, (const E* a, E* r), (vec, vec))                                                \
  X(Scale, void, (double s, const E* a, E* r), (_, vec, vec))                                 \
  X(Weigh, void, (const double* w, const E* a, E* r), (vec, vec, vec))                        \
  X(Mix, void, (double s, const E* a, double t, const E* b, E* r), (_, vec, _, vec, vec))     \
  X(Norm, double, (const E* a), (vec))                                                        \
  X(LInfNorm, double, (const E* a), (vec))                                                    \
  X(NormSqr, double, (const E* a), (vec))                                                     \
  X(Dist, double, (const E* a, const E* b), (vec, vec))                                       \
  X(DistSqr, double, (const E* a, const E* b), (vec, vec))                                    \
  X(LInfDist, double, (const E* a, const E* b), (vec, vec))                                   \
  X(Dir, void, (const E* a, E* r), (vec, vec))                                                \
  X(LInfDir, void, (const E* a, E* r), (vec, vec))                                            \
  X(Dot, double, (const E* a, const E* b), (vec, vec))                                        \
  X(Cos, double, (const E* a, const E* b), (vec, vec))                                        \
  X(Sin, double, (const E* a, const E* b), (vec, vec))                                        \
  X(Project, void, (const E* a, const E* u, E* r), (vec, vec, vec))                           \
  X(Orthize, void, (const E* a, const E* u, E* r), (vec, vec, vec))                           \
  X(ToReal, void, (const E* a, float* r), (vec, vec))                                         \
  X(ToLongReal, void, (const E* a, double* r), (vec, vec))                                    \
  X(FromReal, void, (const float* c, E* r), (vec, vec))                                       \
  X(FromLongReal, void, (const double* c, E* r), (vec, vec))                                  \
  X(URandom, void, (plumb_RandomSource * rnd, double min, double max, E* r), (_, _, _, vec))  \
  X(NRandom, void, (plumb_RandomSource * rnd, double avg, double dev, E* r), (_, _, _, vec))  \
  X(Print, void, (plumb_Wr * wr, const E* a, const char* lp, const char* sep, const char* rp, \
                  F fmt),                                                                     \
    (_, vec, _, _, _, _))                                                                     \
  X(ToText, char*, (const E* a), (vec))

#define PLUMB_ENTRIES_Vector2Extras(X, E, F)                                    \
  X(Det, double, (const E* a, const E* b), (vec, vec))                          \
  X(Cross, void, (const E* a, E* r), (vec, vec))

#define PLUMB_ENTRIES_Vector3Extras(X, E, F)                                    \
  X(Det, double, (const E* a, const E* b, const E* c), (vec, vec, vec))         \
  X(Cross, void, (const E* a, const E* b, E* r), (vec, vec, vec))

#define PLUMB_ENTRIES_Vector4Extras(X, E, F)                                             \
  X(Det, double, (const E* a, const E* b, const E* c, const E* d), (vec, vec, vec, vec)) \
  X(Cross, void, (const E* a, const E* b, const E* c, E* r), (vec, vec, vec, vec))

#define PLUMB_ENTRIES_Matrix(X, E, F)                                                            \
  X(Null, void, (E * r), (mat))                                                                  \
  X(Identity, void, (E * r), (mat))                                                              \
  X(Get, double, (const E* m, uint8_t i, uint8_t j), (mat, _, _))                                \
  X(Set, void, (E * a, uint8_t i, uint8_t j, double x), (mat, _, _, _))                          \
  X(MapRow, void, (const E* a, const E* m, E* r), (vec, mat, vec))                               \
  X(MapCol, void, (const E* m, const E* a, E* r), (mat, vec, vec))                               \
  X(Mul, void, (const E* m, const E* n, E* r), (mat, mat, mat))                                  \
  X(Det, double, (const E* m), (mat))                                                            \
  X(Inv, void, (const E* m, E* r), (mat, mat))                                                   \
  X(Adj, void, (const E* m, E* r), (mat, mat))                                                   \
  X(ToReal, void, (const E* m, float* r), (mat, mat))                                            \
  X(ToLongReal, void, (const E* m, double* r), (mat, mat))                                       \
  X(FromReal, void, (const float* c, E* r), (mat, mat))                                          \
  X(FromLongReal, void, (const double* c, E* r), (mat, mat))                                     \
  X(Print, void, (plumb_Wr * wr, const E* m, const char* olp, const char* osep, const char* orp, \
                  const char* ilp, const char* isep, const char* irp, F fmt, uint8_t align),     \
    (_, mat, _, _, _, _, _, _, _, _))                                                            \
  X(ToText, char*, (const E* m), (mat))

#define PLUMB_ENTRIES_Matrix2x2Extras(X, E, F)                                  \
  X(Rotation, void, (double angle, double scale, E* r), (_, _, mat))

#define PLUMB_ENTRIES_Matrix3x3Extras(X, E, F)                                           \
  X(Rotation, void, (double angle, const E* axis, double scale, E* r), (_, vec, _, mat))

#define PLUMB_ENTRIES_Empty(X, E, F)

/* Planar homogeneous geometry: Point and Line are 3 elements (weight first),
 * PMap is dir (3x3) then inv (3x3). */
#define PLUMB_ENTRIES_H2(X, E, F)                                               \
  X(FromCartesian, void, (const E* c, E* r), (vec, point))                      \
  X(ToCartesian, void, (const E* p, E* r), (point, vec))                        \
  X(Side, int, (const E* p, const E* L), (point, point))                        \
  X(Orient, int, (const E* p, const E* q, const E* r), (point, point, point))   \
  X(Join, void, (const E* p, const E* q, E* r), (point, point, point))          \
  X(Meet, void, (const E* K, const E* L, E* r), (point, point, point))          \
  X(Dir, void, (const E* frm, const E* tto, E* r), (point, point, vec))         \
  X(Normal, void, (const E* L, E* r), (point, vec))                             \
  X(MapPoint, void, (const E* p, const E* m, E* r), (point, pmap, point))       \
  X(MapLine, void, (const E* L, const E* m, E* r), (point, pmap, point))        \
  X(CompMap, void, (const E* m, const E* n, E* r), (pmap, pmap, pmap))

/* Spatial homogeneous geometry: Point and Plane are 4 elements (weight
 * first), Line is 6 (k01 k02 k12 k03 k13 k23), PMap is dir (4x4) then inv. */
#define PLUMB_ENTRIES_H3(X, E, F)                                                                \
  X(FromCartesian, void, (const E* c, E* r), (vec, point))                                       \
  X(ToCartesian, void, (const E* p, E* r), (point, vec))                                         \
  X(Side, int, (const E* p, const E* Q), (point, point))                                         \
  X(Orient, int, (const E* p, const E* q, const E* r, const E* s), (point, point, point, point)) \
  X(LineFromTwoPoints, void, (const E* p, const E* q, E* res), (point, point, line))             \
  X(PlaneFromThreePoints, void, (const E* p, const E* q, const E* r, E* res),                    \
    (point, point, point, point))                                                                \
  X(PlaneFromLineAndPoint, void, (const E* n, const E* r, E* res), (line, point, point))         \
  X(LineFromTwoPlanes, void, (const E* P, const E* Q, E* res), (point, point, line))             \
  X(PointFromThreePlanes, void, (const E* P, const E* Q, const E* R, E* res),                    \
    (point, point, point, point))                                                                \
  X(PointFromLineAndPlane, void, (const E* n, const E* R, E* res), (line, point, point))         \
  X(Dir, void, (const E* frm, const E* tto, E* r), (point, point, vec))                          \
  X(Dist, double, (const E* a, const E* b), (point, point))                                      \
  X(DistSqr, double, (const E* a, const E* b), (point, point))                                   \
  X(Normal, void, (const E* P, E* r), (point, vec))                                              \
  X(MapPoint, void, (const E* p, const E* m, E* r), (point, pmap, point))                        \
  X(InvMapPoint, void, (const E* p, const E* m, E* r), (point, pmap, point))                     \
  X(MapPlane, void, (const E* P, const E* m, E* r), (point, pmap, point))                        \
  X(InvMapPlane, void, (const E* P, const E* m, E* r), (point, pmap, point))                     \
  X(CompMap, void, (const E* m, const E* n, E* r), (pmap, pmap, pmap))                           \
  X(InvMap, void, (const E* m, E* r), (pmap, pmap))                                              \
  X(PerspMap, void, (const E* obs, const E* foc, const E* upp, E* r),                            \
    (point, point, point, pmap))

/* Transpose, sum, difference and scale of square matrices of every order. */
#define PLUMB_ENTRIES_MatrixOps(X, E, F)                                        \
  X(Transpose, void, (const E* m, E* r), (mat, mat))                            \
  X(Add, void, (const E* m, const E* n, E* r), (mat, mat, mat))                 \
  X(Sub, void, (const E* m, const E* n, E* r), (mat, mat, mat))                 \
  X(Scale, void, (double s, const E* m, E* r), (_, mat, mat))

/* Maps of the plane built from their parts: a PMap result (dir, then inv);
 * d, s and c are Cartesian (2 elements), m a 3x3 matrix or, in InvMap, a PMap. */
#define PLUMB_ENTRIES_H2Maps(X, E, F)                                           \
  X(Identity, void, (E * r), (pmap))                                            \
  X(Translation, void, (const E* d, E* r), (vec, pmap))                         \
  X(Scaling, void, (const E* s, E* r), (vec, pmap))                             \
  X(Rotation, void, (double angle, E* r), (_, pmap))                            \
  X(RotationAbout, void, (double angle, const E* c, E* r), (_, vec, pmap))      \
  X(FromMatrix, void, (const E* m, E* r), (hmat, pmap))                         \
  X(InvMap, void, (const E* m, E* r), (pmap, pmap))

/* Maps of space likewise: d, s, axis and c have 3 elements, m is 4x4. */
#define PLUMB_ENTRIES_H3Maps(X, E, F)                                                          \
  X(Identity, void, (E * r), (pmap))                                                           \
  X(Translation, void, (const E* d, E* r), (vec, pmap))                                        \
  X(Scaling, void, (const E* s, E* r), (vec, pmap))                                            \
  X(Rotation, void, (double angle, const E* axis, E* r), (_, vec, pmap))                       \
  X(RotationAbout, void, (double angle, const E* axis, const E* c, E* r), (_, vec, vec, pmap)) \
  X(FromMatrix, void, (const E* m, E* r), (hmat, pmap))                                        \
  X(InvMap, void, (const E* m, E* r), (pmap, pmap))
/* Quaternions: four elements, the scalar part first (w, x, y, z); v and r of
 * Rotate are 3 elements, m and r of FromRotation and ToRotation 3x3, of
 * FromRotation4x4 and ToRotation4x4 4x4 (weight first). */
#define PLUMB_ENTRIES_Quaternion(X, E, F)                                       \
  X(Identity, void, (E * r), (vec))                                             \
  X(FromAxisAngle, void, (double angle, const E* axis, E* r), (_, rvec, vec))   \
  X(FromRotation, void, (const E* m, E* r), (rmat, vec))                        \
  X(ToRotation, void, (const E* a, E* r), (vec, rmat))                          \
  X(Mul, void, (const E* a, const E* b, E* r), (vec, vec, vec))                 \
  X(Conj, void, (const E* a, E* r), (vec, vec))                                 \
  X(Inv, void, (const E* a, E* r), (vec, vec))                                  \
  X(Dot, double, (const E* a, const E* b), (vec, vec))                          \
  X(Norm, double, (const E* a), (vec))                                          \
  X(NormSqr, double, (const E* a), (vec))                                       \
  X(Dir, void, (const E* a, E* r), (vec, vec))                                  \
  X(Rotate, void, (const E* a, const E* v, E* r), (vec, rvec, rvec))            \
  X(Slerp, void, (const E* a, const E* b, double t, E* r), (vec, vec, _, vec))  \
  X(Nlerp, void, (const E* a, const E* b, double t, E* r), (vec, vec, _, vec))  \
  X(ToRotation4x4, void, (const E* a, E* r), (vec, mat))                        \
  X(FromRotation4x4, void, (const E* m, E* r), (mat, vec))
/* The batches: one operation over count records at once. The arguments of
 * the single entry in its order, each per-element argument a pointer to count
 * contiguous records, a shared argument (the matrix of MapRow, the scalars of
 * Scale and Mix) as in the single entry; then the count; the result array
 * last (doubles for scalar results). Element i of the result is the single
 * entry's result on element i, bit for bit. */
#define PLUMB_ENTRIES_VectorBatch(X, E, F)                                                     \
  X(Add, void, (const E* a, const E* b, size_t count, E* r), (vecs, vecs, count, vecs))        \
  X(Sub, void, (const E* a, const E* b, size_t count, E* r), (vecs, vecs, count, vecs))        \
  X(Neg, void, (const E* a, size_t count, E* r), (vecs, count, vecs))                          \
  X(Scale, void, (double s, const E* a, size_t count, E* r), (_, vecs, count, vecs))           \
  X(Mix, void, (double s, const E* a, double t, const E* b, size_t count, E* r),               \
    (_, vecs, _, vecs, count, vecs))                                                           \
  X(Norm, void, (const E* a, size_t count, double* r), (vecs, count, reals))                   \
  X(NormSqr, void, (const E* a, size_t count, double* r), (vecs, count, reals))                \
  X(Dist, void, (const E* a, const E* b, size_t count, double* r), (vecs, vecs, count, reals)) \
  X(DistSqr, void, (const E* a, const E* b, size_t count, double* r),                          \
    (vecs, vecs, count, reals))                                                                \
  X(Dot, void, (const E* a, const E* b, size_t count, double* r), (vecs, vecs, count, reals))  \
  X(Dir, void, (const E* a, size_t count, E* r), (vecs, count, vecs))                          \
  X(Cross, void, (const E* a, const E* b, size_t count, E* r), (vecs, vecs, count, vecs))

#define PLUMB_ENTRIES_MatrixBatch(X, E, F)                                                \
  X(MapRow, void, (const E* a, const E* m, size_t count, E* r), (vecs, mat, count, vecs)) \
  X(MapCol, void, (const E* m, const E* a, size_t count, E* r), (mat, vecs, count, vecs)) \
  X(Mul, void, (const E* m, const E* n, size_t count, E* r), (mats, mats, count, mats))   \
  X(Det, void, (const E* m, size_t count, double* r), (mats, count, reals))               \
  X(Inv, void, (const E* m, size_t count, E* r), (mats, count, mats))

#define PLUMB_ENTRIES_H2Batch(X, E, F)                                                           \
  X(FromCartesian, void, (const E* c, size_t count, E* r), (vecs, count, points))                \
  X(ToCartesian, void, (const E* p, size_t count, E* r), (points, count, vecs))                  \
  X(MapPoint, void, (const E* p, const E* m, size_t count, E* r), (points, pmap, count, points)) \
  X(MapLine, void, (const E* L, const E* m, size_t count, E* r), (points, pmap, count, points))

#define PLUMB_ENTRIES_H3Batch(X, E, F)                                                           \
  X(FromCartesian, void, (const E* c, size_t count, E* r), (vecs, count, points))                \
  X(ToCartesian, void, (const E* p, size_t count, E* r), (points, count, vecs))                  \
  X(MapPoint, void, (const E* p, const E* m, size_t count, E* r), (points, pmap, count, points)) \
  X(MapPlane, void, (const E* P, const E* m, size_t count, E* r), (points, pmap, count, points))

/* Exact-sign predicates of Cartesian points: each point a record of 2 (the
 * plane) or 3 (space) elements; the Sign of the exact determinant. */
#define PLUMB_ENTRIES_Exact2(X, E, F)                                                      \
  X(Orient, int, (const E* a, const E* b, const E* c), (vec, vec, vec))                    \
  X(InCircle, int, (const E* a, const E* b, const E* c, const E* d), (vec, vec, vec, vec))

#define PLUMB_ENTRIES_Exact3(X, E, F)                                                    \
  X(Orient, int, (const E* a, const E* b, const E* c, const E* d), (vec, vec, vec, vec)) \
  X(InSphere, int, (const E* a, const E* b, const E* c, const E* d, const E* e),         \
    (vec, vec, vec, vec, vec))

/* The exact Side and Orient of homogeneous records, arguments as in H2, H3. */
#define PLUMB_ENTRIES_H2Exact(X, E, F)                                          \
  X(Side, int, (const E* p, const E* L), (point, point))                        \
  X(Orient, int, (const E* p, const E* q, const E* r), (point, point, point))

#define PLUMB_ENTRIES_H3Exact(X, E, F)                                                           \
  X(Side, int, (const E* p, const E* Q), (point, point))                                         \
  X(Orient, int, (const E* p, const E* q, const E* r, const E* s), (point, point, point, point))

/* Their batches: count records of each point, a Sign (int) per element. */
#define PLUMB_ENTRIES_Exact2Batch(X, E, F)                                                  \
  X(Orient, void, (const E* a, const E* b, const E* c, size_t count, int* r),               \
    (vecs, vecs, vecs, count, signs))                                                       \
  X(InCircle, void, (const E* a, const E* b, const E* c, const E* d, size_t count, int* r), \
    (vecs, vecs, vecs, vecs, count, signs))

#define PLUMB_ENTRIES_Exact3Batch(X, E, F)                                                     \
  X(Orient, void, (const E* a, const E* b, const E* c, const E* d, size_t count, int* r),      \
    (vecs, vecs, vecs, vecs, count, signs))                                                    \
  X(InSphere, void, (const E* a, const E* b, const E* c, const E* d, const E* e, size_t count, \
                     int* r),                                                                  \
    (vecs, vecs, vecs, vecs, vecs, count, signs))

/* Rotate turns many vectors v by one quaternion a (shared); Slerp takes one t
 * for every pair. */
#define PLUMB_ENTRIES_QuaternionBatch(X, E, F)                                              \
  X(Mul, void, (const E* a, const E* b, size_t count, E* r), (vecs, vecs, count, vecs))     \
  X(Rotate, void, (const E* a, const E* v, size_t count, E* r), (vec, rvecs, count, rvecs)) \
  X(Slerp, void, (const E* a, const E* b, double t, size_t count, E* r),                    \
    (vecs, vecs, _, count, vecs))                                                           \
  X(ToRotation, void, (const E* a, size_t count, E* r), (vecs, count, rmats))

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
 * tests' battery: X(interface, family, precision f or d, shape n, name text). The
 * representation tables and the order-4 matrix extras belong to the family
 * Empty, which has one type for both precisions. */
#define PLUMB_TABLES(X) \
  X(R2, Vector, f, 2, "R2 => Vector") \
  X(R3, Vector, f, 3, "R3 => Vector") \
  X(R4, Vector, f, 4, "R4 => Vector") \
  X(R5, Vector, f, 5, "R5 => Vector") \
  X(R6, Vector, f, 6, "R6 => Vector") \
  X(R2Extras, Vector2Extras, f, 2, "R2Extras => Vector2Extras") \
  X(R3Extras, Vector3Extras, f, 3, "R3Extras => Vector3Extras") \
  X(R4Extras, Vector4Extras, f, 4, "R4Extras => Vector4Extras") \
  X(R2x2, Matrix, f, 2, "R2x2 => Matrix") \
  X(R3x3, Matrix, f, 3, "R3x3 => Matrix") \
  X(R4x4, Matrix, f, 4, "R4x4 => Matrix") \
  X(R6x6, Matrix, f, 6, "R6x6 => Matrix") \
  X(R2x2Extras, Matrix2x2Extras, f, 2, "R2x2Extras => Matrix2x2Extras") \
  X(R3x3Extras, Matrix3x3Extras, f, 3, "R3x3Extras => Matrix3x3Extras") \
  X(R4x4Extras, Empty, f, 4, "R4x4Extras => Matrix4x4Extras") \
  X(R2Rep, Empty, f, 2, "R2Rep") \
  X(R3Rep, Empty, f, 3, "R3Rep") \
  X(R4Rep, Empty, f, 4, "R4Rep") \
  X(R5Rep, Empty, f, 5, "R5Rep") \
  X(R6Rep, Empty, f, 6, "R6Rep") \
  X(R2x2Rep, Empty, f, 2, "R2x2Rep") \
  X(R3x3Rep, Empty, f, 3, "R3x3Rep") \
  X(R4x4Rep, Empty, f, 4, "R4x4Rep") \
  X(R6x6Rep, Empty, f, 6, "R6x6Rep") \
  X(LR2, Vector, d, 2, "LR2 => Vector") \
  X(LR3, Vector, d, 3, "LR3 => Vector") \
  X(LR4, Vector, d, 4, "LR4 => Vector") \
  X(LR5, Vector, d, 5, "LR5 => Vector") \
  X(LR6, Vector, d, 6, "LR6 => Vector") \
  X(LR2Extras, Vector2Extras, d, 2, "LR2Extras => Vector2Extras") \
  X(LR3Extras, Vector3Extras, d, 3, "LR3Extras => Vector3Extras") \
  X(LR4Extras, Vector4Extras, d, 4, "LR4Extras => Vector4Extras") \
  X(LR2x2, Matrix, d, 2, "LR2x2 => Matrix") \
  X(LR3x3, Matrix, d, 3, "LR3x3 => Matrix") \
  X(LR4x4, Matrix, d, 4, "LR4x4 => Matrix") \
  X(LR6x6, Matrix, d, 6, "LR6x6 => Matrix") \
  X(LR2x2Extras, Matrix2x2Extras, d, 2, "LR2x2Extras => Matrix2x2Extras") \
  X(LR3x3Extras, Matrix3x3Extras, d, 3, "LR3x3Extras => Matrix3x3Extras") \
  X(LR4x4Extras, Empty, d, 4, "LR4x4Extras => Matrix4x4Extras") \
  X(LR2Rep, Empty, d, 2, "LR2Rep") \
  X(LR3Rep, Empty, d, 3, "LR3Rep") \
  X(LR4Rep, Empty, d, 4, "LR4Rep") \
  X(LR5Rep, Empty, d, 5, "LR5Rep") \
  X(LR6Rep, Empty, d, 6, "LR6Rep") \
  X(LR2x2Rep, Empty, d, 2, "LR2x2Rep") \
  X(LR3x3Rep, Empty, d, 3, "LR3x3Rep") \
  X(LR4x4Rep, Empty, d, 4, "LR4x4Rep") \
  X(LR6x6Rep, Empty, d, 6, "LR6x6Rep") \
  X(HR2, H2, f, 2, "HR2") \
  X(HLR2, H2, d, 2, "HLR2") \
  X(HR3, H3, f, 3, "HR3") \
  X(HLR3, H3, d, 3, "HLR3") \
  X(R2x2Ops, MatrixOps, f, 2, "R2x2Ops => MatrixOps") \
  X(R3x3Ops, MatrixOps, f, 3, "R3x3Ops => MatrixOps") \
  X(R4x4Ops, MatrixOps, f, 4, "R4x4Ops => MatrixOps") \
  X(R6x6Ops, MatrixOps, f, 6, "R6x6Ops => MatrixOps") \
  X(LR2x2Ops, MatrixOps, d, 2, "LR2x2Ops => MatrixOps") \
  X(LR3x3Ops, MatrixOps, d, 3, "LR3x3Ops => MatrixOps") \
  X(LR4x4Ops, MatrixOps, d, 4, "LR4x4Ops => MatrixOps") \
  X(LR6x6Ops, MatrixOps, d, 6, "LR6x6Ops => MatrixOps") \
  X(HR2Maps, H2Maps, f, 2, "HR2Maps") \
  X(HLR2Maps, H2Maps, d, 2, "HLR2Maps") \
  X(HR3Maps, H3Maps, f, 3, "HR3Maps") \
  X(HLR3Maps, H3Maps, d, 3, "HLR3Maps") \
  X(R2Batch, VectorBatch, f, 2, "R2Batch => VectorBatch") \
  X(R3Batch, VectorBatch, f, 3, "R3Batch => VectorBatch") \
  X(R4Batch, VectorBatch, f, 4, "R4Batch => VectorBatch") \
  X(R5Batch, VectorBatch, f, 5, "R5Batch => VectorBatch") \
  X(R6Batch, VectorBatch, f, 6, "R6Batch => VectorBatch") \
  X(LR2Batch, VectorBatch, d, 2, "LR2Batch => VectorBatch") \
  X(LR3Batch, VectorBatch, d, 3, "LR3Batch => VectorBatch") \
  X(LR4Batch, VectorBatch, d, 4, "LR4Batch => VectorBatch") \
  X(LR5Batch, VectorBatch, d, 5, "LR5Batch => VectorBatch") \
  X(LR6Batch, VectorBatch, d, 6, "LR6Batch => VectorBatch") \
  X(R2x2Batch, MatrixBatch, f, 2, "R2x2Batch => MatrixBatch") \
  X(R3x3Batch, MatrixBatch, f, 3, "R3x3Batch => MatrixBatch") \
  X(R4x4Batch, MatrixBatch, f, 4, "R4x4Batch => MatrixBatch") \
  X(LR2x2Batch, MatrixBatch, d, 2, "LR2x2Batch => MatrixBatch") \
  X(LR3x3Batch, MatrixBatch, d, 3, "LR3x3Batch => MatrixBatch") \
  X(LR4x4Batch, MatrixBatch, d, 4, "LR4x4Batch => MatrixBatch") \
  X(HR2Batch, H2Batch, f, 2, "HR2Batch => HomogeneousBatch") \
  X(HLR2Batch, H2Batch, d, 2, "HLR2Batch => HomogeneousBatch") \
  X(HR3Batch, H3Batch, f, 3, "HR3Batch => HomogeneousBatch") \
  X(HLR3Batch, H3Batch, d, 3, "HLR3Batch => HomogeneousBatch") \
  X(R2Exact, Exact2, f, 2, "R2Exact => Exact2") \
  X(LR2Exact, Exact2, d, 2, "LR2Exact => Exact2") \
  X(R3Exact, Exact3, f, 3, "R3Exact => Exact3") \
  X(LR3Exact, Exact3, d, 3, "LR3Exact => Exact3") \
  X(HR2Exact, H2Exact, f, 2, "HR2Exact") \
  X(HLR2Exact, H2Exact, d, 2, "HLR2Exact") \
  X(HR3Exact, H3Exact, f, 3, "HR3Exact") \
  X(HLR3Exact, H3Exact, d, 3, "HLR3Exact") \
  X(R2ExactBatch, Exact2Batch, f, 2, "R2ExactBatch => Exact2Batch") \
  X(LR2ExactBatch, Exact2Batch, d, 2, "LR2ExactBatch => Exact2Batch") \
  X(R3ExactBatch, Exact3Batch, f, 3, "R3ExactBatch => Exact3Batch") \
  X(LR3ExactBatch, Exact3Batch, d, 3, "LR3ExactBatch => Exact3Batch") \
  X(Q, Quaternion, f, 4, "Q => Quaternion") \
  X(LQ, Quaternion, d, 4, "LQ => Quaternion") \
  X(QBatch, QuaternionBatch, f, 4, "QBatch => QuaternionBatch") \
  X(LQBatch, QuaternionBatch, d, 4, "LQBatch => QuaternionBatch")

/* Every module of the library, in binding order:
 *   X(module, name text, element, n, constants, group, ...)
 * n is the shape of the tables the module fills (PLUMB_TABLES). constants:
 * the type (over element and n) of the constants the module keeps in its
 * descriptor, or none. A group is one interface the module fills, in
 * definition order (extras first): (interface, body) fills every entry, with
 * the body's operation of the entry's name, instantiated over the module's
 * traits plumb::modules::<module>; options after the body:
 *   without Entry ...   leaves the entries named null;
 *   variants Entry ...  gives the entries named a procedure per instruction-set
 *                       variant, one of which is chosen once for the process
 *                       (docs/batch.md); `variants all` for every entry.
 * A batch body (namespace batch) is instantiated over (module, instruction set)
 * and all its entries are variants. The folder of a module's code is the
 * namespace of its first body (src/vectors, ...). */
#define PLUMB_MODULES(X) \
  X(R2, "R2", float, 2, vectors::VectorConstants, (R2Extras, vectors::ExtrasBody), (R2, vectors::VectorBody)) \
  X(R3, "R3", float, 3, vectors::VectorConstants, (R3Extras, vectors::ExtrasBody, variants Cross), (R3, vectors::VectorBody, variants Dot Dir)) \
  X(R4, "R4", float, 4, vectors::VectorConstants, (R4Extras, vectors::ExtrasBody, variants Det), (R4, vectors::VectorBody)) \
  X(LR2, "LR2", double, 2, vectors::VectorConstants, (LR2Extras, vectors::ExtrasBody), (LR2, vectors::VectorBody)) \
  X(LR3, "LR3", double, 3, vectors::VectorConstants, (LR3Extras, vectors::ExtrasBody, variants Cross), (LR3, vectors::VectorBody, variants Dot)) \
  X(LR4, "LR4", double, 4, vectors::VectorConstants, (LR4Extras, vectors::ExtrasBody, variants Det), (LR4, vectors::VectorBody)) \
  X(R5, "R5 => Vector", float, 5, vectors::VectorConstants, (R5, vectors::VectorBody)) \
  X(R6, "R6 => Vector", float, 6, vectors::VectorConstants, (R6, vectors::VectorBody)) \
  X(LR5, "LR5 => Vector", double, 5, vectors::VectorConstants, (LR5, vectors::VectorBody)) \
  X(LR6, "LR6 => Vector", double, 6, vectors::VectorConstants, (LR6, vectors::VectorBody)) \
  X(R2x2, "R2x2", float, 2, matrices::MatrixConstants, (R2x2Extras, matrices::RotationBody), (R2x2, matrices::MatrixBody)) \
  X(R3x3, "R3x3", float, 3, matrices::MatrixConstants, (R3x3Extras, matrices::RotationBody), (R3x3, matrices::MatrixBody)) \
  X(R4x4, "R4x4", float, 4, matrices::MatrixConstants, (R4x4, matrices::MatrixBody, variants MapRow Mul Det Inv)) \
  X(R6x6, "R6x6 => Matrix", float, 6, none, \
    (R6x6, matrices::MatrixBody, without Null Identity ToReal ToLongReal FromReal FromLongReal)) \
  X(LR2x2, "LR2x2", double, 2, matrices::MatrixConstants, (LR2x2Extras, matrices::RotationBody), (LR2x2, matrices::MatrixBody)) \
  X(LR3x3, "LR3x3", double, 3, matrices::MatrixConstants, (LR3x3Extras, matrices::RotationBody), (LR3x3, matrices::MatrixBody)) \
  X(LR4x4, "LR4x4", double, 4, matrices::MatrixConstants, (LR4x4, matrices::MatrixBody, variants MapRow Mul Det Inv)) \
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
  X(R2Batch, "R2Batch => VectorBatch", float, 2, none, (R2Batch, batch::VectorBatch, variants all, without Cross)) \
  X(R3Batch, "R3Batch => VectorBatch", float, 3, none, (R3Batch, batch::VectorBatch, variants all)) \
  X(R4Batch, "R4Batch => VectorBatch", float, 4, none, (R4Batch, batch::VectorBatch, variants all, without Cross)) \
  X(R5Batch, "R5Batch => VectorBatch", float, 5, none, (R5Batch, batch::VectorBatch, variants all, without Cross)) \
  X(R6Batch, "R6Batch => VectorBatch", float, 6, none, (R6Batch, batch::VectorBatch, variants all, without Cross)) \
  X(LR2Batch, "LR2Batch => VectorBatch", double, 2, none, (LR2Batch, batch::VectorBatch, variants all, without Cross)) \
  X(LR3Batch, "LR3Batch => VectorBatch", double, 3, none, (LR3Batch, batch::VectorBatch, variants all)) \
  X(LR4Batch, "LR4Batch => VectorBatch", double, 4, none, (LR4Batch, batch::VectorBatch, variants all, without Cross)) \
  X(LR5Batch, "LR5Batch => VectorBatch", double, 5, none, (LR5Batch, batch::VectorBatch, variants all, without Cross)) \
  X(LR6Batch, "LR6Batch => VectorBatch", double, 6, none, (LR6Batch, batch::VectorBatch, variants all, without Cross)) \
  X(R2x2Batch, "R2x2Batch => MatrixBatch", float, 2, none, (R2x2Batch, batch::MatrixBatch, variants all)) \
  X(R3x3Batch, "R3x3Batch => MatrixBatch", float, 3, none, (R3x3Batch, batch::MatrixBatch, variants all)) \
  X(R4x4Batch, "R4x4Batch => MatrixBatch", float, 4, none, (R4x4Batch, batch::MatrixBatch, variants all)) \
  X(LR2x2Batch, "LR2x2Batch => MatrixBatch", double, 2, none, (LR2x2Batch, batch::MatrixBatch, variants all)) \
  X(LR3x3Batch, "LR3x3Batch => MatrixBatch", double, 3, none, (LR3x3Batch, batch::MatrixBatch, variants all)) \
  X(LR4x4Batch, "LR4x4Batch => MatrixBatch", double, 4, none, (LR4x4Batch, batch::MatrixBatch, variants all)) \
  X(HR2Batch, "HR2Batch => HomogeneousBatch", float, 2, none, (HR2Batch, batch::HomogeneousBatch, variants all)) \
  X(HLR2Batch, "HLR2Batch => HomogeneousBatch", double, 2, none, (HLR2Batch, batch::HomogeneousBatch, variants all)) \
  X(HR3Batch, "HR3Batch => HomogeneousBatch", float, 3, none, (HR3Batch, batch::HomogeneousBatch, variants all)) \
  X(HLR3Batch, "HLR3Batch => HomogeneousBatch", double, 3, none, (HLR3Batch, batch::HomogeneousBatch, variants all)) \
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
  X(QBatch, "QBatch => QuaternionBatch", float, 4, none, (QBatch, batch::QuaternionBatch, variants all)) \
  X(LQBatch, "LQBatch => QuaternionBatch", double, 4, none, (LQBatch, batch::QuaternionBatch, variants all))

#endif
