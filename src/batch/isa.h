// The instruction sets the per-processor variants are compiled for: each a
// type that keeps a variant's instances of the bodies apart from the others'
// (src/batch/variant.cpp; the choice among them: src/frame/processor.h).
#pragma once

namespace plumb::batch {

struct Baseline {};
struct Avx2 {};
struct Avx512 {};

}  // namespace plumb::batch
