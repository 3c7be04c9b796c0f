// The batch modules of the registry (include/plumb/registry.h), each an
// instance of one batch body over its element type and shape, with the
// entries it has.
#pragma once

#include "batch/batch.h"

// The entries of each batch body, in entry order: OPS(X, module) gives
// X(module, entry) for each.
#define PLUMB_VECTOR_BATCH_OPS(X, M)                                                                        \
  X(M, Add) X(M, Sub) X(M, Neg) X(M, Scale) X(M, Mix) X(M, Norm) X(M, NormSqr) X(M, Dist) X(M, DistSqr) \
  X(M, Dot) X(M, Dir)
#define PLUMB_VECTOR3_BATCH_OPS(X, M) PLUMB_VECTOR_BATCH_OPS(X, M) X(M, Cross)
#define PLUMB_MATRIX_BATCH_OPS(X, M) X(M, MapRow) X(M, MapCol) X(M, Mul) X(M, Det) X(M, Inv)
#define PLUMB_H2_BATCH_OPS(X, M) X(M, FromCartesian) X(M, ToCartesian) X(M, MapPoint) X(M, MapLine)
#define PLUMB_H3_BATCH_OPS(X, M) X(M, FromCartesian) X(M, ToCartesian) X(M, MapPoint) X(M, MapPlane)
#define PLUMB_QUATERNION_BATCH_OPS(X, M) X(M, Mul) X(M, Rotate) X(M, Slerp) X(M, ToRotation)

// X(module, body, element, shape, entries); shape is the number of
// components, the order, or the dimension (2 the plane, 3 space). The
// registry lists the same modules: a module missing from either fails to
// compile (batch/modules.cpp).
#define PLUMB_BATCH_MODULES(X)                                                   \
  X(R2Batch, VectorBatch, float, 2, PLUMB_VECTOR_BATCH_OPS)                      \
  X(R3Batch, VectorBatch, float, 3, PLUMB_VECTOR3_BATCH_OPS)                     \
  X(R4Batch, VectorBatch, float, 4, PLUMB_VECTOR_BATCH_OPS)                      \
  X(R5Batch, VectorBatch, float, 5, PLUMB_VECTOR_BATCH_OPS)                      \
  X(R6Batch, VectorBatch, float, 6, PLUMB_VECTOR_BATCH_OPS)                      \
  X(LR2Batch, VectorBatch, double, 2, PLUMB_VECTOR_BATCH_OPS)                    \
  X(LR3Batch, VectorBatch, double, 3, PLUMB_VECTOR3_BATCH_OPS)                   \
  X(LR4Batch, VectorBatch, double, 4, PLUMB_VECTOR_BATCH_OPS)                    \
  X(LR5Batch, VectorBatch, double, 5, PLUMB_VECTOR_BATCH_OPS)                    \
  X(LR6Batch, VectorBatch, double, 6, PLUMB_VECTOR_BATCH_OPS)                    \
  X(R2x2Batch, MatrixBatch, float, 2, PLUMB_MATRIX_BATCH_OPS)                    \
  X(R3x3Batch, MatrixBatch, float, 3, PLUMB_MATRIX_BATCH_OPS)                    \
  X(R4x4Batch, MatrixBatch, float, 4, PLUMB_MATRIX_BATCH_OPS)                    \
  X(LR2x2Batch, MatrixBatch, double, 2, PLUMB_MATRIX_BATCH_OPS)                  \
  X(LR3x3Batch, MatrixBatch, double, 3, PLUMB_MATRIX_BATCH_OPS)                  \
  X(LR4x4Batch, MatrixBatch, double, 4, PLUMB_MATRIX_BATCH_OPS)                  \
  X(HR2Batch, HomogeneousBatch, float, 2, PLUMB_H2_BATCH_OPS)                    \
  X(HLR2Batch, HomogeneousBatch, double, 2, PLUMB_H2_BATCH_OPS)                  \
  X(HR3Batch, HomogeneousBatch, float, 3, PLUMB_H3_BATCH_OPS)                    \
  X(HLR3Batch, HomogeneousBatch, double, 3, PLUMB_H3_BATCH_OPS)                  \
  X(QBatch, QuaternionBatch, float, 4, PLUMB_QUATERNION_BATCH_OPS)               \
  X(LQBatch, QuaternionBatch, double, 4, PLUMB_QUATERNION_BATCH_OPS)

namespace plumb::batch {

// The traits of a batch module inside its variants: element type, shape, and
// the address of its descriptor for fault reports (defined beside the
// descriptor, so that the variants need not see its type).
#define PLUMB_BATCH_TRAITS(NAME, BODY, ELEM, N, OPS)  \
  struct NAME##Traits {                               \
    using E = ELEM;                                   \
    static constexpr int n = N;                       \
    static const void* descriptor_address() noexcept; \
  };
PLUMB_BATCH_MODULES(PLUMB_BATCH_TRAITS)
#undef PLUMB_BATCH_TRAITS

}  // namespace plumb::batch

// Every batch body compiled for one instruction set (in that variant's own
// translation unit), or declared as compiled elsewhere (`extern`).
#define PLUMB_BATCH_INSTANCE(NAME, BODY, ELEM, N, OPS) template struct BODY<NAME##Traits, PLUMB_BATCH_ISA>;
#define PLUMB_BATCH_EXTERN_INSTANCE(NAME, BODY, ELEM, N, OPS) \
  extern template struct BODY<NAME##Traits, PLUMB_BATCH_ISA>;
