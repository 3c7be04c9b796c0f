// Every interface of the C++ front, instantiated whole: the front must compile
// for a client that imports the tables from the DLLs (plumb/abi.h), which
// reaches them at run time only. Compiled -fsyntax-only by clang for
// x86_64-pc-windows-msvc (tests/CMakeLists.txt) and by every build.
#include <plumb/batch.h>
#include <plumb/exact.h>
#include <plumb/plumb.h>
#include <plumb/quaternions.h>
#include <plumb/solve.h>
#include <plumb/transforms.h>

namespace plumb {
// An explicit instantiation compiles the body of each non-template member, called or not, where
// ordinary use compiles just the members a client calls. An error in a rarely used member thus
// stops the build here. Members that are templates themselves get no body from these lines, and a
// member whose requires clause fails is passed over. Repeating a line with the same arguments is
// an error, so a new table needs exactly one line.
template struct VectorBatchInterface<float, 2, table::R2Batch>;
// Three is the one size whose batch table has a Cross entry; the batch tests expect a null pointer
// there for 2, 4, 5 and 6. A member that only makes sense for one size must still compile, or be
// constrained away, at the other four.
template struct VectorBatchInterface<float, 3, table::R3Batch>;
template struct VectorBatchInterface<float, 4, table::R4Batch>;
template struct VectorBatchInterface<float, 5, table::R5Batch>;
template struct VectorBatchInterface<float, 6, table::R6Batch>;
template struct VectorBatchInterface<double, 2, table::LR2Batch>;
template struct VectorBatchInterface<double, 3, table::LR3Batch>;
template struct VectorBatchInterface<double, 4, table::LR4Batch>;
template struct VectorBatchInterface<double, 5, table::LR5Batch>;
template struct VectorBatchInterface<double, 6, table::LR6Batch>;
// The number is the side N: MapRow takes rows of N elements and Mul takes matrices of N * N, so
// for 3 the records hold 3 and 9.
template struct MatrixBatchInterface<float, 2, table::R2x2Batch>;
template struct MatrixBatchInterface<float, 3, table::R3x3Batch>;
template struct MatrixBatchInterface<float, 4, table::R4x4Batch>;
template struct MatrixBatchInterface<double, 2, table::LR2x2Batch>;
template struct MatrixBatchInterface<double, 3, table::LR3x3Batch>;
template struct MatrixBatchInterface<double, 4, table::LR4x4Batch>;
// Scalar, geometry and table must agree in precision: float goes with HR2 and HR3, double with
// HLR2 and HLR3. Points have one element more than the dimension and a map holds two square
// matrices of that side: 3 and 2 * 3 * 3 = 18 elements in the plane, 4 and 32 in space.
template struct PlanarBatchInterface<float, HR2, table::HR2Batch>;
template struct PlanarBatchInterface<double, HLR2, table::HLR2Batch>;
template struct SpatialBatchInterface<float, HR3, table::HR3Batch>;
template struct SpatialBatchInterface<double, HLR3, table::HLR3Batch>;
// No size is passed, since the records are fixed: 4 elements for a quaternion, 3 for a vector, 9
// for a rotation.
template struct QuaternionBatchInterface<float, table::QBatch>;
template struct QuaternionBatchInterface<double, table::LQBatch>;
template struct Exact2Interface<float, table::R2Exact>;
template struct Exact2Interface<double, table::LR2Exact>;
template struct Exact3Interface<float, table::R3Exact>;
template struct Exact3Interface<double, table::LR3Exact>;
// One template serves both plane and space, so its members must compile for points of 3 and of 4
// elements.
template struct HomogeneousExactInterface<HR2, table::HR2Exact>;
template struct HomogeneousExactInterface<HLR2, table::HLR2Exact>;
template struct HomogeneousExactInterface<HR3, table::HR3Exact>;
template struct HomogeneousExactInterface<HLR3, table::HLR3Exact>;
template struct Exact2BatchInterface<float, table::R2ExactBatch>;
template struct Exact2BatchInterface<double, table::LR2ExactBatch>;
template struct Exact3BatchInterface<float, table::R3ExactBatch>;
template struct Exact3BatchInterface<double, table::LR3ExactBatch>;
template struct PlanarInterface<float>;
template struct PlanarInterface<double>;
template struct SpatialInterface<float>;
template struct SpatialInterface<double>;
template struct MatrixInterface<float, 2>;
template struct MatrixInterface<float, 3>;
template struct MatrixInterface<float, 4>;
template struct MatrixInterface<double, 2>;
template struct MatrixInterface<double, 3>;
template struct MatrixInterface<double, 4>;
template struct Matrix2x2ExtrasInterface<float>;
template struct Matrix2x2ExtrasInterface<double>;
template struct Matrix3x3ExtrasInterface<float>;
template struct Matrix3x3ExtrasInterface<double>;
template struct Matrix4x4ExtrasInterface<float>;
template struct Matrix4x4ExtrasInterface<double>;
template struct QuaternionInterface<float>;
template struct QuaternionInterface<double>;
// The size is no template argument here, so one line per precision is enough.
template struct NxNInterface<float>;
template struct NxNInterface<double>;
template struct PlanarMapsInterface<HR2, table::HR2Maps>;
template struct PlanarMapsInterface<HLR2, table::HLR2Maps>;
template struct SpatialMapsInterface<HR3, table::HR3Maps>;
template struct SpatialMapsInterface<HLR3, table::HLR3Maps>;
template struct VectorInterface<float, 2>;
template struct VectorInterface<float, 3>;
template struct VectorInterface<float, 4>;
template struct VectorInterface<float, 5>;
template struct VectorInterface<float, 6>;
template struct VectorInterface<double, 2>;
template struct VectorInterface<double, 3>;
template struct VectorInterface<double, 4>;
template struct VectorInterface<double, 5>;
template struct VectorInterface<double, 6>;
template struct Vector2ExtrasInterface<float>;
template struct Vector2ExtrasInterface<double>;
template struct Vector3ExtrasInterface<float>;
template struct Vector3ExtrasInterface<double>;
template struct Vector4ExtrasInterface<float>;
template struct Vector4ExtrasInterface<double>;
// Scalar and size are written twice, in the representation and in the table, and the two must
// match.
template struct MatrixOpsInterface<MatrixRep<float, 2>, front_detail::MatrixOpsTable<float, 2>>;
template struct MatrixOpsInterface<MatrixRep<double, 2>, front_detail::MatrixOpsTable<double, 2>>;
template struct MatrixOpsInterface<MatrixRep<float, 3>, front_detail::MatrixOpsTable<float, 3>>;
template struct MatrixOpsInterface<MatrixRep<double, 3>, front_detail::MatrixOpsTable<double, 3>>;
template struct MatrixOpsInterface<MatrixRep<float, 4>, front_detail::MatrixOpsTable<float, 4>>;
template struct MatrixOpsInterface<MatrixRep<double, 4>, front_detail::MatrixOpsTable<double, 4>>;
// Size 6 occurs for matrices in this template alone; the MatrixInterface lines stop at 4.
template struct MatrixOpsInterface<MatrixRep<float, 6>, front_detail::MatrixOpsTable<float, 6>>;
template struct MatrixOpsInterface<MatrixRep<double, 6>, front_detail::MatrixOpsTable<double, 6>>;
}  // namespace plumb
