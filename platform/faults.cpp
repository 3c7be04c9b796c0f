// The host runtime's side of faults: where a report goes (the thread's fault
// scope, the installed hook, or the default report), the words for a report,
// and the runtime error that an exception raised into an operation becomes.
#include <cxxabi.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <span>
#include <string_view>

#include "plumb/abi.h"
#include "plumb/random.h"
#include "plumb/runtime.h"

namespace {

// ---- The words for a report -------------------------------------------------

// The entry names of every family, in entry order, from the registry's entry
// lists (each ended by a null, so that a family without entries has an array
// too); a random-source fault's site is its entry in MI_GaussRandom.
#define PLUMB_ENTRY_NAME(name, result, params) #name,
#define PLUMB_FAMILY_ENTRIES(family) \
  constexpr const char* k##family##Entries[] = {PLUMB_ENTRIES_##family(PLUMB_ENTRY_NAME, float, plumb_RealFmt) nullptr};
PLUMB_FAMILIES(PLUMB_FAMILY_ENTRIES)
PLUMB_FAMILY_ENTRIES(Empty)
#undef PLUMB_FAMILY_ENTRIES
constexpr const char* kGaussEntries[] = {PLUMB_GAUSS_RANDOM_ENTRIES(PLUMB_ENTRY_NAME, float, plumb_RealFmt)};
#undef PLUMB_ENTRY_NAME

// The sites of the failed checks (kind 0), fixed for each check of each
// module; the same numbers stand beside the checks in src/homogeneous and
// src/matrices, and the fault tables of docs/ list them. Keyed by the module's
// name, since a site means different checks in HR3 and HLR3.
struct CheckSite {
  std::string_view module;
  int site;
  const char* operation;
  const char* reason;
};

constexpr const char* kWeightZero = "the point has weight zero: a point at infinity has no Cartesian form";
constexpr const char* kFocus = "the focus point's weight is not positive (precondition 1)";
constexpr const char* kObserver = "the observer's weight is negative or not a number (precondition 2)";
constexpr const char* kUp = "the up point's weight is negative or not a number (precondition 3)";
constexpr const char* kLineOfSight =
    "the up point lies on or too near the line of sight, or the observer or the up point is at the "
    "focus point (precondition 4)";
constexpr const char* kNoInverse = "order 6 has no inverse in this interface: every call is a fault";
constexpr const char* kNoAdjugate = "order 6 has no adjugate in this interface: every call is a fault";
constexpr const char* kZeroFactor = "a scale factor is zero: the map has no inverse";
constexpr const char* kZeroAxis = "the rotation axis is zero";
constexpr const char* kZeroQuaternion = "the quaternion is zero, or its squares underflow to zero: it has no inverse, direction or rotation";
constexpr const char* kZeroInterpolation = "the interpolated quaternion is zero: it has no direction";
constexpr const char* kNotRotation =
    "the matrix is not a rotation: its rows are not of length 1 and orthogonal to within 1e-4, or its "
    "determinant is not positive, or it holds an infinity or NaN";
constexpr const char* kNotRotation4x4 =
    "the matrix is not a rotation: its weight row or column is not (1, 0, 0, 0), or its block is not of "
    "rows of length 1 and orthogonal to within 1e-4 with a positive determinant";
constexpr const char* kZeroSharedQuaternion = "the quaternion is zero: it turns no vector, and every result is NaN";
constexpr const char* kNoMatrixInverse =
    "the matrix has no inverse by elimination: singular, infinite or NaN elements, or an overflow";

constexpr CheckSite kCheckSites[] = {
    {"HR2", 17, "ToCartesian", kWeightZero},   {"HLR2", 17, "ToCartesian", kWeightZero},
    {"HR3", 18, "ToCartesian", kWeightZero},   {"HLR3", 18, "ToCartesian", kWeightZero},
    {"HR3", 283, "PerspMap", kFocus},          {"HR3", 284, "PerspMap", kObserver},
    {"HR3", 285, "PerspMap", kUp},             {"HR3", 301, "PerspMap", kLineOfSight},
    {"HLR3", 282, "PerspMap", kFocus},         {"HLR3", 283, "PerspMap", kObserver},
    {"HLR3", 284, "PerspMap", kUp},            {"HLR3", 300, "PerspMap", kLineOfSight},
    {"R6x6", 102, "Inv", kNoInverse},          {"LR6x6", 102, "Inv", kNoInverse},
    {"R6x6", 110, "Adj", kNoAdjugate},         {"LR6x6", 110, "Adj", kNoAdjugate},
    // The maps modules report from the entry number of the operation.
    {"HR2Maps", 2, "Scaling", kZeroFactor},    {"HLR2Maps", 2, "Scaling", kZeroFactor},
    {"HR3Maps", 2, "Scaling", kZeroFactor},    {"HLR3Maps", 2, "Scaling", kZeroFactor},
    {"HR3Maps", 3, "Rotation", kZeroAxis},     {"HLR3Maps", 3, "Rotation", kZeroAxis},
    {"HR3Maps", 4, "RotationAbout", kZeroAxis}, {"HLR3Maps", 4, "RotationAbout", kZeroAxis},
    {"HR2Maps", 5, "FromMatrix", kNoMatrixInverse}, {"HLR2Maps", 5, "FromMatrix", kNoMatrixInverse},
    {"HR3Maps", 5, "FromMatrix", kNoMatrixInverse}, {"HLR3Maps", 5, "FromMatrix", kNoMatrixInverse},
    // The quaternion modules likewise.
    {"Q", 1, "FromAxisAngle", kZeroAxis},         {"LQ", 1, "FromAxisAngle", kZeroAxis},
    {"Q", 2, "FromRotation", kNotRotation},       {"LQ", 2, "FromRotation", kNotRotation},
    {"Q", 3, "ToRotation", kZeroQuaternion},      {"LQ", 3, "ToRotation", kZeroQuaternion},
    {"Q", 6, "Inv", kZeroQuaternion},             {"LQ", 6, "Inv", kZeroQuaternion},
    {"Q", 10, "Dir", kZeroQuaternion},            {"LQ", 10, "Dir", kZeroQuaternion},
    {"Q", 11, "Rotate", kZeroQuaternion},         {"LQ", 11, "Rotate", kZeroQuaternion},
    {"Q", 13, "Nlerp", kZeroInterpolation},       {"LQ", 13, "Nlerp", kZeroInterpolation},
    {"Q", 14, "ToRotation4x4", kZeroQuaternion},  {"LQ", 14, "ToRotation4x4", kZeroQuaternion},
    {"Q", 15, "FromRotation4x4", kNotRotation4x4}, {"LQ", 15, "FromRotation4x4", kNotRotation4x4},
    {"QBatch", 1, "Rotate", kZeroSharedQuaternion}, {"LQBatch", 1, "Rotate", kZeroSharedQuaternion},
};

// What the registry tells of a module for its index faults: the entries of
// the table of its name (an index fault's site is the entry number of the
// operation there), whether that table is a matrix's, and the order.
struct Shape {
  std::string_view name;
  std::span<const char* const> entries;
  bool matrix = false;
  int n = 0;
};

#define PLUMB_TABLE_SHAPE(iface, family, precision, text) \
  {#iface, {k##family##Entries, std::size(k##family##Entries) - 1}, std::string_view(#family) == "Matrix", 0},
constexpr Shape kTableShapes[] = {PLUMB_TABLES(PLUMB_TABLE_SHAPE)};
#undef PLUMB_TABLE_SHAPE

struct ModuleOrder {
  std::string_view name;
  int n;
};
#define PLUMB_MODULE_ORDER(name, text, element, n, ...) {#name, n},
constexpr ModuleOrder kModuleOrders[] = {PLUMB_MODULES(PLUMB_MODULE_ORDER)};
#undef PLUMB_MODULE_ORDER

Shape shape_of(std::string_view name) {
  Shape shape{};
  for (const Shape& table : kTableShapes) {
    if (table.name == name) shape = table;
  }
  for (const ModuleOrder& module : kModuleOrders) {
    if (module.name == name) shape.n = module.n;
  }
  return shape;
}

constexpr const char* kVectorIndex[] = {"an index outside 0 .. 1", "an index outside 0 .. 2",
                                        "an index outside 0 .. 3", "an index outside 0 .. 4",
                                        "an index outside 0 .. 5"};
constexpr const char* kMatrixIndex[] = {
    "a row or column index outside 0 .. 1", "a row or column index outside 0 .. 2",
    "a row or column index outside 0 .. 3", "a row or column index outside 0 .. 4",
    "a row or column index outside 0 .. 5"};
constexpr const char* kNoDraw =
    "the random source gave no point inside the unit disc in 64 pairs of draws (are its draws constant?)";
constexpr const char* kUnknown = "a fault the runtime has no words for";
constexpr const char* kBatchZeroQuaternion =
    "zero quaternions in the batch, the first at the index of the site: their matrices are NaN, the others are "
    "computed";
constexpr const char* kBatchWeightZero =
    "points of weight zero in the batch, the first at the index of the site: their Cartesian coordinates are "
    "NaN, the other points are computed";

// The name of a descriptor or table, from its word 0, up to " => ".
// Descriptors and tables alike hold it in their first word; the word is
// copied, whatever the object's type.
std::string_view name_of(const void* named) {
  if (named == nullptr) return "?";
  const char* text = nullptr;
  std::memcpy(&text, named, sizeof text);
  if (text == nullptr) return "?";
  const std::string_view name(text);
  return name.substr(0, name.find(" => "));
}

const char* kind_text(int kind) {
  switch (kind) {
    case PLUMB_FAULT_ASSERTION:
      return "failed assertion";
    case PLUMB_FAULT_INDEX_RANGE:
      return "index out of range";
    case PLUMB_FAULT_RANDOM_SOURCE:
      return "no usable random draw";
    case PLUMB_FAULT_BATCH_ELEMENT:
      return "first element of a batch that failed a check";
    default:
      return "unknown kind";
  }
}

void describe(const void* module, int code, plumb_Fault& fault) {
  fault = plumb_Fault{};
  fault.module = module;
  fault.code = code;
  fault.operation = "?";
  fault.reason = kUnknown;
  const std::string_view name = name_of(module);
  const size_t kept = std::min(name.size(), sizeof fault.module_name - 1);
  std::memcpy(fault.module_name, name.data(), kept);
  fault.module_name[kept] = '\0';
  if (code < 0) return;
  const int site = code / 16;
  switch (code % 16) {
    case PLUMB_FAULT_ASSERTION:
      for (const CheckSite& check : kCheckSites) {
        if (check.module == name && check.site == site) {
          fault.operation = check.operation;
          fault.reason = check.reason;
        }
      }
      break;
    case PLUMB_FAULT_INDEX_RANGE: {
      const Shape shape = shape_of(name);
      if (static_cast<size_t>(site) >= shape.entries.size() || shape.n < 2 || shape.n > 6) break;
      fault.operation = shape.entries[site];
      fault.reason = (shape.matrix ? kMatrixIndex : kVectorIndex)[shape.n - 2];
      break;
    }
    case PLUMB_FAULT_BATCH_ELEMENT:
      // The batches whose elements are checked: the homogeneous ToCartesian,
      // the weight of each point; the quaternion ToRotation, each quaternion.
      if (name.starts_with('H') && name.ends_with("Batch")) {
        fault.operation = "ToCartesian";
        fault.reason = kBatchWeightZero;
      } else if (name == "QBatch" || name == "LQBatch") {
        fault.operation = "ToRotation";
        fault.reason = kBatchZeroQuaternion;
      }
      break;
    case PLUMB_FAULT_RANDOM_SOURCE:
      if (module != &MI_GaussRandom || static_cast<size_t>(site) >= std::size(kGaussEntries)) break;
      fault.operation = kGaussEntries[site];
      fault.reason = kNoDraw;
      break;
    default:
      break;
  }
}

// ---- Reports on standard error ------------------------------------------

// Whatever the program wrote before is not lost with the process: the C
// streams and the C++ standard streams (which may have buffers of their own).
void flush_output() noexcept {
  try {
    std::cout.flush();
    std::clog.flush();
  } catch (...) {  // a stream set to raise on failure: its text is lost anyway
  }
  std::fflush(nullptr);
}

[[noreturn]] void abort_after(const char* why) noexcept {
  std::fprintf(stderr, "plumb: %s: abort\n", why);
  flush_output();
  std::abort();
}

void default_hook(const void* module_descriptor, int fault_code) {
  flush_output();
  plumb_Fault fault;
  describe(module_descriptor, fault_code, fault);
  char line[512];
  plumb_fault_text(&fault, line, sizeof line);
  std::fprintf(stderr, "plumb: fault in %s\n", line);
  std::fprintf(stderr, "plumb: fault in module %s: code 0x%X (site %d, %s)\n", fault.module_name,
               static_cast<unsigned>(fault_code), fault_code / 16, kind_text(fault_code % 16));
  abort_after("no fault scope is open on the thread and no fault hook is installed");
}

std::atomic<plumb_fault_hook> current_hook{&default_hook};

// The innermost fault scope open on each thread; each scope links to the one
// it nests in.
thread_local plumb_FaultScope* innermost = nullptr;

// Scopes nest a few deep at most, so the walks along the open ones are short.
bool open_here(const plumb_FaultScope* scope) noexcept {
  for (const plumb_FaultScope* open = innermost; open != nullptr; open = open->outer) {
    if (open == scope) return true;
  }
  return false;
}

}  // namespace

extern "C" {

plumb_fault_hook plumb_set_fault_hook(plumb_fault_hook hook) {
  return current_hook.exchange(hook != nullptr ? hook : &default_hook);
}

// Called from operations that raise nothing: a hook's exception ends here.
void plumb_report_fault(const void* module_descriptor, int fault_code) {
  if (plumb_FaultScope* scope = innermost) {
    if (scope->count++ == 0) describe(module_descriptor, fault_code, scope->first);
    return;
  }
  try {
    current_hook.load()(module_descriptor, fault_code);
  } catch (...) {
    plumb_Fault fault;
    describe(module_descriptor, fault_code, fault);
    plumb_report_raised(module_descriptor, fault.operation, "the fault hook");
  }
}

void plumb_fault_describe(const void* module_descriptor, int fault_code, plumb_Fault* fault) {
  if (fault != nullptr) describe(module_descriptor, fault_code, *fault);
}

size_t plumb_fault_text(const plumb_Fault* fault, char* text, size_t size) {
  if (fault == nullptr) return 0;
  const int n = std::snprintf(text, size, "%s.%s: %s (fault code 0x%X)", fault->module_name, fault->operation,
                              fault->reason, static_cast<unsigned>(fault->code));
  return n < 0 ? 0 : static_cast<size_t>(n);
}

void plumb_fault_scope_begin(plumb_FaultScope* scope) {
  if (scope == nullptr) abort_after("plumb_fault_scope_begin without a scope");
  if (open_here(scope)) abort_after("plumb_fault_scope_begin of a scope that is open already");
  scope->count = 0;
  scope->first = plumb_Fault{};
  scope->outer = innermost;
  innermost = scope;
}

void plumb_fault_scope_end(plumb_FaultScope* scope) {
  if (!open_here(scope)) abort_after("plumb_fault_scope_end of a scope that is not open on this thread");
  innermost = scope->outer;
}

size_t plumb_fault_scope_query(const plumb_FaultScope* scope, plumb_Fault* first) {
  if (scope == nullptr) return 0;
  if (scope->count > 0 && first != nullptr) *first = scope->first;
  return scope->count;
}

void plumb_fault_scope_clear(plumb_FaultScope* scope) {
  if (scope == nullptr) return;
  scope->count = 0;
  scope->first = plumb_Fault{};
}

void plumb_report_raised(const void* named, const char* operation, const char* object) {
  flush_output();
  const std::string_view name = name_of(named);
  // The exception's type, and its message where it has one.
  const std::type_info* type = abi::__cxa_current_exception_type();
  char* demangled = nullptr;
  const char* type_name = "an exception of no C++ type";
  if (type != nullptr) {
    int status = 0;
    demangled = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
    type_name = demangled != nullptr ? demangled : type->name();
  }
  const char* what = nullptr;
  if (std::exception_ptr current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
  }
  std::fprintf(stderr, "plumb: runtime error in %.*s.%s: %s raised %s%s%s%s\n", static_cast<int>(name.size()),
               name.data(), operation != nullptr ? operation : "?", object != nullptr ? object : "a callback",
               type_name, what != nullptr ? " (\"" : "", what != nullptr ? what : "", what != nullptr ? "\")" : "");
  std::free(demangled);
  abort_after("no operation but Print lets an exception pass, and Print only the writer's failures");
}

void plumb_report_raised_from(const void* named, const char* operation, const char* object, void (*rethrow)()) {
  try {
    rethrow();
  } catch (...) {
    plumb_report_raised(named, operation, object);
  }
  plumb_report_raised(named, operation, object);  // a rethrow that did not raise
}

}  // extern "C"
