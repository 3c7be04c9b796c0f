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

// The library's checks report with their words (plumb_report_check): the
// operation and the reason travel with the report, from beside the check
// that failed, and the runtime keeps no list of the library's checks. The
// last report made on each thread keeps them, for plumb_fault_describe while
// the report is handled (in the hook) or afterwards. The runtime's own report
// (a random source that gives no usable draw, from MI_GaussRandom) has its
// words here.
struct Report {
  const void* module = nullptr;
  int code = -1;
  const char* operation = nullptr;
  const char* reason = nullptr;
};
thread_local Report last_report;

#define PLUMB_ENTRY_NAME(name, result, params, records) #name,
constexpr const char* kGaussEntries[] = {PLUMB_GAUSS_RANDOM_ENTRIES(PLUMB_ENTRY_NAME, float, plumb_RealFmt)};
#undef PLUMB_ENTRY_NAME
constexpr const char* kNoDraw =
    "the random source gave no point inside the unit disc in 64 pairs of draws (are its draws constant?)";
constexpr const char* kUnknown = "a fault the runtime has no words for";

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
  const Report& report = last_report;
  if (report.module == module && report.code == code && report.operation != nullptr) {
    fault.operation = report.operation;
    fault.reason = report.reason != nullptr ? report.reason : kUnknown;
    return;
  }
  const int site = code / 16;
  if (code % 16 == PLUMB_FAULT_RANDOM_SOURCE && module == &MI_GaussRandom &&
      static_cast<size_t>(site) < std::size(kGaussEntries)) {
    fault.operation = kGaussEntries[site];
    fault.reason = kNoDraw;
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
  plumb_report_check(module_descriptor, fault_code, nullptr, nullptr);
}

void plumb_report_check(const void* module_descriptor, int fault_code, const char* operation, const char* reason) {
  last_report = Report{module_descriptor, fault_code, operation, reason};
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
