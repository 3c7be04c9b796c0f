// The fault reporter of a module: a failed check hands the module's
// descriptor and a fault code to the host runtime's fault hook.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plumb/abi.h"

extern "C" PLUMB_PLATFORM_API void plumb_report_fault(const void* module_descriptor, int fault_code);

namespace plumb::frame {

constexpr int fault_code(int site, int kind) { return 16 * site + kind; }

// The entry number of an entry of a table type, read off its layout: entry k
// is word 11 + k.
#define PLUMB_ENTRY_NUMBER(TABLE, entry) \
  static_cast<int>(offsetof(TABLE, entry) / sizeof(void*) - 11)

// M names the module: M::descriptor() is its MM_ object.
template <class M>
void report_fault(int site, int kind) noexcept {
  plumb_report_fault(&M::descriptor(), fault_code(site, kind));
}

// An index must lie in 0 .. n-1; the site of a range fault is the entry
// number of the operation that received the index. The caller returns at
// once when this is false, writing nothing.
template <class M>
bool index_in_range(uint8_t i, int n, int entry) noexcept {
  if (i < n) return true;
  report_fault<M>(entry, PLUMB_FAULT_INDEX_RANGE);
  return false;
}

}  // namespace plumb::frame
