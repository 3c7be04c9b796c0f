// The fault reporter of a module: a failed check hands the module's
// descriptor, a fault code and the check's words to the host runtime
// (plumb_report_check of plumb/runtime.h), which hands the report to the
// thread's fault scope, the fault hook or its default report. The words live
// here and beside each check, not in the runtime: it knows no module.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "plumb/abi.h"

extern "C" PLUMB_PLATFORM_API void plumb_report_check(const void* module_descriptor, int fault_code,
                                                     const char* operation, const char* reason);

namespace plumb::frame {

constexpr int fault_code(int site, int kind) { return 16 * site + kind; }

// The entry number of an entry of a table type, read off its layout: entry k
// is word 11 + k.
#define PLUMB_ENTRY_NUMBER(TABLE, entry) \
  static_cast<int>(offsetof(TABLE, entry) / sizeof(void*) - 11)

// A check of an operation: the site of its fault code (fixed per check and
// part of the boundary: docs/binary-boundary.md lists every code), the
// operation and the failed condition in words.
struct Check {
  int site;
  const char* operation;
  const char* reason;
};

// M names the module: M::descriptor() is its MM_ object as a client sees it.
template <class M>
void report_fault(const Check& check, int kind = PLUMB_FAULT_ASSERTION) noexcept {
  plumb_report_check(&M::descriptor(), fault_code(check.site, kind), check.operation, check.reason);
}

// "an index outside 0 .. n-1", or for a matrix "a row or column index
// outside 0 .. n-1", as static text.
template <int n, bool kMatrix>
constexpr auto index_words() {
  static_assert(n >= 1 && n <= 100);
  constexpr std::string_view start = kMatrix ? "a row or column index outside 0 .. " : "an index outside 0 .. ";
  std::array<char, 48> text{};
  std::size_t at = 0;
  for (char c : start) text[at++] = c;
  if (n - 1 >= 10) text[at++] = static_cast<char>('0' + (n - 1) / 10);
  text[at++] = static_cast<char>('0' + (n - 1) % 10);
  return text;
}
template <int n, bool kMatrix>
inline constexpr auto kIndexWords = index_words<n, kMatrix>();

// An index must lie in 0 .. n-1; the site of a range fault is the entry
// number of the operation that received the index. The caller returns at
// once when this is false, writing nothing.
template <class M, int n, bool kMatrix = false>
bool index_in_range(uint8_t i, int entry, const char* operation) noexcept {
  if (i < n) return true;
  report_fault<M>(Check{entry, operation, kIndexWords<n, kMatrix>.data()}, PLUMB_FAULT_INDEX_RANGE);
  return false;
}

}  // namespace plumb::frame
