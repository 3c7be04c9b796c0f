// The procedures of the variant entries (frame/variants.h) for one
// instruction set: every one the body's own operation, inlined whole into a
// procedure of the variant's, in the library's floating-point environment.
//
// Compiled once per variant and part (CMakeLists.txt): PLUMB_ISA_TAG names
// the instruction set (Baseline, Avx2 or Avx512, batch/isa.h), PLUMB_ISA_NAME
// its name in the procedures' names (plumb_avx2_R3_Dot), PLUMB_PART which
// part of batch/variants.inc this unit compiles. None of the variants is
// compiled with the FMA instruction set, so no multiply can be fused with an
// add, and the loops and straight-line code run independent elements side
// by side in vector lanes, each with its own sequence of steps: the results
// of the variants are the same bits.
#include "batch/isa.h"
#include "frame/modules.h"
#include "frame/variants.h"
#include "plumb/abi.h"

#if !defined(PLUMB_ISA_TAG) || !defined(PLUMB_ISA_NAME) || !defined(PLUMB_PART)
#error "compiled by CMakeLists.txt once per variant and part"
#endif

#define PLUMB_ISA plumb::batch::PLUMB_ISA_TAG
// Every call inside is inlined, so that a variant runs only code compiled for
// its own instruction set.
#define PLUMB_VARIANT_PROCEDURE extern "C" PLUMB_HIDDEN __attribute__((flatten))
#define PLUMB_VARIANT_NAME(isa, name) plumb_##isa##_##name
#define PLUMB_VARIANT_NAMED(isa, name) PLUMB_VARIANT_NAME(isa, name)
#define PLUMB_VARIANT(name) PLUMB_VARIANT_NAMED(PLUMB_ISA_NAME, name)

// The bodies of every folder with variant entries (<folder>/bodies.h), then
// the procedures.
#include "batch/variants.inc"
