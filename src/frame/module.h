// What a module's descriptor and tables are made of (src/<subsystem>/
// descriptors.inc, written from the registry by src/frame/descriptors.py,
// spells each one out).
#pragma once

#include "arith/environment.h"
#include "frame/modules.h"
#include "frame/own.h"
#include "frame/variants.h"
#include "plumb/abi.h"

// The part of a subsystem's modules a unit compiles (CMakeLists.txt); 0, all.
#ifndef PLUMB_PART
#define PLUMB_PART 0
#endif

namespace plumb::frame {

// A triple of the procedure list: the entry point, its operation name and the
// table word the binder stores it into. Typed by the entry, so that the whole
// descriptor is a constant initialiser; laid out as plumb_ProcTriple.
template <class F>
struct Triple {
  F proc;
  const char* name;
  const F* slot;  // a word of a constant table, written by the binder only
};

// The null triple that ends the procedure list.
struct EndTriple {
  const void* proc;
  const char* name;
  void* slot;
};

static_assert(sizeof(Triple<void (*)()>) == sizeof(plumb_ProcTriple));
static_assert(sizeof(EndTriple) == sizeof(plumb_ProcTriple));

}  // namespace plumb::frame
