// The N-dimensional vector and matrix services of the platform, which the
// library calls for text, for the generic five- and six-component vectors and
// for the 6x6 determinant (docs/services.md). Tables laid out like the
// library's, filled from the start; their entry lists are in plumb/abi.h.
// C and C++.
#ifndef PLUMB_NDIM_H
#define PLUMB_NDIM_H

#include "plumb/abi.h"

#ifdef __cplusplus
extern "C" {
#endif
extern PLUMB_PLATFORM_API const plumb_NTable_f MI_RN;
extern PLUMB_PLATFORM_API const plumb_NTable_d MI_LRN;
extern PLUMB_PLATFORM_API const plumb_MxNTable_f MI_RMxN;
extern PLUMB_PLATFORM_API const plumb_MxNTable_d MI_LRMxN;
/* Inverse and linear solve of any order; statuses in plumb/solve.h. */
extern PLUMB_PLATFORM_API const plumb_NxNTable_f MI_RNxN;
extern PLUMB_PLATFORM_API const plumb_NxNTable_d MI_LRNxN;
/* The solve with an estimate of the condition; statuses in plumb/solve.h. */
extern PLUMB_PLATFORM_API const plumb_NxNCondTable_f MI_RNxNCond;
extern PLUMB_PLATFORM_API const plumb_NxNCondTable_d MI_LRNxNCond;
#ifdef __cplusplus
}
#endif
#endif
