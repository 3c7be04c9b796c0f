// The traits that bodies are instantiated with.
//
// plumb::modules::<module> (written from the registry into modules.inc): the
// module's element type E, its shape n (components, order or dimension),
// own(), its descriptor under the library's own name (frame/own.h), which
// holds its constants, and descriptor(), the descriptor as a client sees it,
// which a fault report names. A body reads nothing else of its instance.
#pragma once

#include "frame/own.h"
#include "plumb/abi.h"

#include "frame/modules.inc"

namespace plumb::frame {

// A module's traits in one instruction-set variant (src/batch/variant.cpp):
// the same traits under another type, so that each variant's instances of a
// body are its own and compiled for its instruction set only.
template <class M, class Isa>
struct InVariant : M {};

// The element type and shape alone, for a body that one operation calls
// directly (the matrix rows' determinant, the vectors and matrices of the
// homogeneous geometry): its arithmetic is the module's, and it reports no
// fault, which such a body could not name a module for.
template <class Elem, int N>
struct Shape {
  using E = Elem;
  static constexpr int n = N;
};

}  // namespace plumb::frame
