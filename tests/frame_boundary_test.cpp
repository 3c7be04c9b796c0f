// The exported boundary as clients see it: the dynamic symbol table, the
// tables and descriptors, binding, read-only tables and the fault hook.
#include <gtest/gtest.h>
#if defined(_WIN32)
#include <windows.h>
#undef interface  // the COM headers' keyword; a plain name here
#else
#include <dlfcn.h>
#include <elf.h>
#include <unistd.h>
#endif

#include <cerrno>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "plumb/abi.h"
#include "plumb/platform.h"
#include "support.h"
#include "prelude.h"
#if defined(_WIN32)
#include "pe_file.h"
#else
#include "elf_file.h"
#endif

namespace {

using namespace plumb::test::prelude;

// ---- the tables, as data ---------------------------------------------------

struct TableInfo {
  std::string interface;
  const void* table;
  std::size_t size;
  std::string name;
  std::vector<std::string> entries;  // entry names, in entry order
};

// An object of the library as the library itself holds it. A client's
// linker may have made its own copy of a table or descriptor (a copy
// relocation), which &MI_R3 then names; the words inside every table and
// descriptor point into the library's own objects.
#if defined(_WIN32)
const void* library_object(const char* symbol) {
  static HMODULE library = GetModuleHandleA(std::strrchr(PLUMB_LIBRARY_FILE, '/') + 1);
  return library == nullptr ? nullptr : reinterpret_cast<const void*>(GetProcAddress(library, symbol));
}
#else
const void* library_object(const char* symbol) {
  static void* library = dlopen(PLUMB_LIBRARY_FILE, RTLD_NOW | RTLD_NOLOAD);
  return library == nullptr ? nullptr : dlsym(library, symbol);
}
#endif

// Every table of the registry with the names of its entries.
const std::vector<TableInfo>& tables() {
  static const std::vector<TableInfo> all = [] {
    std::vector<TableInfo> v;
#define PLUMB_ENTRY_NAME(name, result, params, records) #name,
#define PLUMB_TABLE_INFO(iface, family, precision, n, text)      \
  v.push_back({#iface, library_object("MI_" #iface), sizeof(MI_##iface), text, \
               {PLUMB_ENTRIES_##family(PLUMB_ENTRY_NAME, PLUMB_ELEM_##precision, PLUMB_FMT_##precision)}});
    PLUMB_TABLES(PLUMB_TABLE_INFO)
#undef PLUMB_TABLE_INFO
#undef PLUMB_ENTRY_NAME
    return v;
  }();
  return all;
}

const void* word(const void* object, std::size_t k) {
  const void* w;
  std::memcpy(&w, static_cast<const char*>(object) + k * sizeof(void*), sizeof w);
  return w;
}

// Entries that no module fills: the constants and conversions of order 6,
// and the batch Cross of vectors other than three components.
bool stays_null(const std::string& interface, const std::string& entry) {
  static const std::set<std::string> order6 = {"Null", "Identity", "ToReal", "ToLongReal", "FromReal", "FromLongReal"};
  static const std::set<std::string> vector_batches = {"R2Batch", "R4Batch", "R5Batch", "R6Batch",
                                                       "LR2Batch", "LR4Batch", "LR5Batch", "LR6Batch"};
  if (vector_batches.count(interface) != 0) return entry == "Cross";
  return (interface == "R6x6" || interface == "LR6x6") && order6.count(entry) != 0;
}

TEST(Tables, HeaderNamesTheInterfaceAndKeepsTheReservedWordsNull) {
  // The 52 tables of the documented instances, and any added to the registry since.
  ASSERT_GE(tables().size(), 52u);
  for (const TableInfo& t : tables()) {
    SCOPED_TRACE(t.interface);
    const char* name = static_cast<const char*>(word(t.table, 0));
    EXPECT_EQ(std::string(name), t.name);
    // The name is stored in the table itself, after the entries.
    const char* first_after_entries = static_cast<const char*>(t.table) + (11 + t.entries.size()) * sizeof(void*);
    EXPECT_GE(name, first_after_entries);
    EXPECT_LT(name, static_cast<const char*>(t.table) + t.size);
    for (std::size_t k = 1; k <= 10; ++k) EXPECT_EQ(word(t.table, k), nullptr) << "word " << k;
  }
}

TEST(Tables, EveryEntryIsBoundButThoseNoModuleSupplies) {
  for (const TableInfo& t : tables()) {
    for (std::size_t k = 0; k < t.entries.size(); ++k) {
      SCOPED_TRACE(t.interface + "." + t.entries[k]);
      if (stays_null(t.interface, t.entries[k])) {
        EXPECT_EQ(word(t.table, 11 + k), nullptr);
      } else {
        EXPECT_NE(word(t.table, 11 + k), nullptr);
      }
    }
  }
}

TEST(Tables, RepresentationAndOrderFourExtrasTablesHaveNoEntries) {
  for (const TableInfo& t : tables()) {
    const bool empty = t.interface.ends_with("Rep") || t.interface == "R4x4Extras" || t.interface == "LR4x4Extras";
    EXPECT_EQ(t.entries.empty(), empty) << t.interface;
  }
  EXPECT_EQ(sizeof(plumb_EmptyTable), 11 * sizeof(void*) + PLUMB_NAME_TEXT_SIZE);
}

// ---- the module descriptors ---------------------------------------------

struct ModuleInfo {
  const plumb_ModuleHeader* descriptor;
  std::string name;
  std::vector<std::string> interfaces;  // in definition order: extras first
};

// The interfaces of a module's groups in the registry, "(R2Extras, body),
// (R2, body)": the first name in each pair of parentheses.
std::vector<std::string> group_interfaces(const std::string& groups) {
  std::vector<std::string> v;
  for (std::size_t at = groups.find('('); at != std::string::npos; at = groups.find('(', at + 1)) {
    const std::size_t end = groups.find_first_of(", )", at + 1);
    v.push_back(groups.substr(at + 1, end - at - 1));
  }
  return v;
}

const std::vector<ModuleInfo>& modules() {
  static const std::vector<ModuleInfo> all = [] {
    std::vector<ModuleInfo> v;
#define PLUMB_MODULE_INFO(module, text, element, n, constants, ...) \
  v.push_back({plumb_module_header(library_object("MM_" #module)), text, group_interfaces(#__VA_ARGS__)});
    PLUMB_MODULES(PLUMB_MODULE_INFO)
#undef PLUMB_MODULE_INFO
    return v;
  }();
  return all;
}

// The registry holds the modules the library is documented to have, first
// and in this order, each filling the interfaces documented for it; modules
// added since follow them.
TEST(Modules, TheRegistryListsEveryModuleWithItsInterfaces) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> documented = {
      {"R2", {"R2Extras", "R2"}},       {"R3", {"R3Extras", "R3"}},
      {"R4", {"R4Extras", "R4"}},       {"LR2", {"LR2Extras", "LR2"}},
      {"LR3", {"LR3Extras", "LR3"}},   {"LR4", {"LR4Extras", "LR4"}},
      {"R5 => Vector", {"R5"}},         {"R6 => Vector", {"R6"}},
      {"LR5 => Vector", {"LR5"}},      {"LR6 => Vector", {"LR6"}},
      {"R2x2", {"R2x2Extras", "R2x2"}}, {"R3x3", {"R3x3Extras", "R3x3"}},
      {"R4x4", {"R4x4"}},             {"R6x6 => Matrix", {"R6x6"}},
      {"LR2x2", {"LR2x2Extras", "LR2x2"}}, {"LR3x3", {"LR3x3Extras", "LR3x3"}},
      {"LR4x4", {"LR4x4"}},          {"LR6x6 => Matrix", {"LR6x6"}},
      {"HR2", {"HR2"}},                {"HLR2", {"HLR2"}},
      {"HR3", {"HR3"}},                {"HLR3", {"HLR3"}},
  };
  ASSERT_GE(modules().size(), documented.size());
  for (std::size_t i = 0; i < documented.size(); ++i) {
    EXPECT_EQ(modules()[i].name, documented[i].first);
    EXPECT_EQ(modules()[i].interfaces, documented[i].second) << documented[i].first;
  }
}

// Beside every vector module, every matrix module of order 2 to 4 and every
// homogeneous module, its batch module, filling its batch table.
TEST(Modules, EveryVectorMatrixAndHomogeneousModuleHasItsBatchModule) {
  std::vector<std::pair<std::string, std::string>> batches;  // name text, table
  for (const char* m : {"R2", "R3", "R4", "R5", "R6", "LR2", "LR3", "LR4", "LR5", "LR6"}) {
    batches.push_back({std::string(m) + "Batch => VectorBatch", std::string(m) + "Batch"});
  }
  for (const char* m : {"R2x2", "R3x3", "R4x4", "LR2x2", "LR3x3", "LR4x4"}) {
    batches.push_back({std::string(m) + "Batch => MatrixBatch", std::string(m) + "Batch"});
  }
  for (const char* m : {"HR2", "HLR2", "HR3", "HLR3"}) {
    batches.push_back({std::string(m) + "Batch => HomogeneousBatch", std::string(m) + "Batch"});
  }
  for (const auto& batch : batches) {
    const std::string& name = batch.first;
    const auto found = std::find_if(modules().begin(), modules().end(),
                                    [&](const ModuleInfo& m) { return m.name == name; });
    ASSERT_NE(found, modules().end()) << name;
    EXPECT_EQ(found->interfaces, std::vector<std::string>{batch.second}) << name;
  }
}

const TableInfo& table_named(const std::string& interface) {
  for (const TableInfo& t : tables()) {
    if (t.interface == interface) return t;
  }
  throw std::runtime_error("no table " + interface);
}

TEST(Modules, HeaderNamesTheModuleAndPointsAtTheProcedureList) {
  for (const ModuleInfo& m : modules()) {
    SCOPED_TRACE(m.name);
    ASSERT_NE(m.descriptor, nullptr);
    EXPECT_EQ(std::string(m.descriptor->name), m.name);
    for (std::size_t k : {1, 2, 3, 4, 6, 7, 8, 9, 10}) EXPECT_EQ(word(m.descriptor, k), nullptr) << "word " << k;
    EXPECT_EQ(word(m.descriptor, 5), m.descriptor->procedures);
  }
}

// The procedure list names, in the reverse of the definition order, every
// entry the module fills, and binding stored each entry point where the list
// says.
TEST(Modules, ProcedureListIsTheReverseDefinitionOrderAndMatchesTheTables) {
  for (const ModuleInfo& m : modules()) {
    SCOPED_TRACE(m.name);
    ASSERT_NE(m.descriptor, nullptr);
    std::vector<std::pair<const void*, std::string>> defined;  // slot, name
    for (const std::string& interface : m.interfaces) {
      const TableInfo& t = table_named(interface);
      for (std::size_t k = 0; k < t.entries.size(); ++k) {
        if (stays_null(interface, t.entries[k])) continue;
        defined.emplace_back(static_cast<const char*>(t.table) + (11 + k) * sizeof(void*), t.entries[k]);
      }
    }
    std::vector<const plumb_ProcTriple*> list;
    for (const plumb_ProcTriple* p = m.descriptor->procedures; p->proc != nullptr; ++p) list.push_back(p);
    ASSERT_EQ(list.size(), defined.size());
    EXPECT_EQ(list.back()[1].name, nullptr);
    EXPECT_EQ(list.back()[1].slot, nullptr);
    for (std::size_t i = 0; i < list.size(); ++i) {
      const auto& [slot, name] = defined[defined.size() - 1 - i];
      EXPECT_EQ(list[i]->slot, slot) << name;
      EXPECT_EQ(std::string(list[i]->name), name);
      EXPECT_EQ(word(list[i]->slot, 0), list[i]->proc) << name;
      // The operation names are stored in the descriptor.
      EXPECT_GT(static_cast<const void*>(list[i]->name), static_cast<const void*>(m.descriptor));
      EXPECT_LT(static_cast<const void*>(list[i]->name), static_cast<const void*>(m.descriptor->name));
    }
  }
}

// What the client reaches under the exported names holds the words of the
// library's own objects, whether it is the library's object or the client's
// copy of it.
TEST(Tables, TheClientsViewHoldsTheLibrarysWords) {
  for (const TableInfo& t : tables()) {
    ASSERT_NE(t.table, nullptr) << t.interface;
  }
  EXPECT_EQ(std::memcmp(&MI_R3, library_object("MI_R3"), sizeof MI_R3), 0);
  EXPECT_EQ(std::memcmp(&MI_HLR3, library_object("MI_HLR3"), sizeof MI_HLR3), 0);
}

#if defined(_WIN32)
// The loader leaves the library's tables read-only: their pages are neither
// writable nor copied on write.
TEST(Tables, AreReadOnlyAfterLoading) {
  for (const TableInfo& t : tables()) {
    SCOPED_TRACE(t.interface);
    MEMORY_BASIC_INFORMATION page{};
    ASSERT_EQ(VirtualQuery(t.table, &page, sizeof page), sizeof page);
    EXPECT_EQ(page.Protect, static_cast<DWORD>(PAGE_READONLY));
  }
}
#else
// The loader leaves the library's tables read-only: the kernel refuses to
// store into them (read(2) into a table word fails with EFAULT, and so
// nothing is written).
TEST(Tables, AreReadOnlyAfterLoading) {
  for (const TableInfo& t : tables()) {
    SCOPED_TRACE(t.interface);
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    void* const first_word = const_cast<void*>(t.table);
    ASSERT_EQ(write(pipe_ends[1], t.table, sizeof(void*)), static_cast<ssize_t>(sizeof(void*)));
    errno = 0;
    EXPECT_EQ(read(pipe_ends[0], first_word, sizeof(void*)), -1);
    EXPECT_EQ(errno, EFAULT);
    close(pipe_ends[0]);
    close(pipe_ends[1]);
  }
}
#endif

// The tables hold their entries from the start; binding checks them against
// the procedure lists and stops the program at a word that disagrees.
TEST(BindingDeathTest, ATableWordThatDisagreesWithItsProcedureListIsALoudFault) {
  static void (*const word)() = nullptr;
  static const plumb_ProcTriple list[] = {{reinterpret_cast<const void*>(&std::abort), "Stop",
                                           const_cast<void (**)()>(&word)},
                                          {nullptr, nullptr, nullptr}};
  static const plumb_ModuleHeader descriptor = {"Broken", {}, list, {}};
  EXPECT_DEATH(plumb_bind_module(&descriptor), "plumb: module Broken: table entry Stop does not hold its procedure");
  plumb_bind_module(&MM_R3);  // the library's own lists agree with its tables
}

// The order of the tables (the battery's order, docs/binary-boundary.md): the
// homogeneous geometry, then the matrix operations, then the maps, then the
// batches (then whatever the registry added since).
TEST(Registry, TablesComeInTheDocumentedOrder) {
  const auto at = [](const std::string& interface) {
    const auto& all = tables();
    for (std::size_t i = 0; i < all.size(); ++i) {
      if (all[i].interface == interface) return i;
    }
    return all.size();
  };
  EXPECT_LT(at("HLR3"), at("R2x2Ops"));
  EXPECT_LT(at("LR6x6Ops"), at("HR2Maps"));
  EXPECT_LT(at("HLR3Maps"), at("R2Batch"));
  EXPECT_LT(at("HLR3Batch"), tables().size());
}

#if defined(_WIN32)
// ---- the export tables of the DLLs --------------------------------------------

TEST(SharedLibrary, ExportsOnlyTheTablesAndDescriptorsAsData) {
  std::set<std::string> expected;
  for (const TableInfo& t : tables()) expected.insert("MI_" + t.interface);
#define PLUMB_MODULE_NAME(module, ...) expected.insert("MM_" #module);
  PLUMB_MODULES(PLUMB_MODULE_NAME)
#undef PLUMB_MODULE_NAME
  std::set<std::string> names;
  for (const auto& e : plumb::test::PeFile(PLUMB_LIBRARY_FILE).exports()) {
    EXPECT_TRUE(expected.count(e.name)) << e.name;
    EXPECT_TRUE(e.data) << e.name;
    names.insert(e.name);
  }
  EXPECT_EQ(names, expected);
}

// The platform's DLL exports its C functions and tables and the C++ classes
// of its headers, nothing of the C and C++ runtimes it holds.
TEST(SharedLibrary, PlatformExportsOnlyItsOwnNames) {
  const auto exports = plumb::test::PeFile(PLUMB_PLATFORM_FILE).exports();
  std::set<std::string> names;
  for (const auto& e : exports) {
    names.insert(e.name);
    const bool own = e.name.starts_with("plumb_") || e.name.starts_with("MI_") ||
                     e.name.starts_with("_ZN5plumb") || e.name.starts_with("_ZTVN5plumb") ||
                     e.name.starts_with("_ZTIN5plumb") || e.name.starts_with("_ZTSN5plumb");
    EXPECT_TRUE(own) << e.name;
  }
  for (const char* name :
       {"plumb_set_fault_hook", "plumb_fault_scope_begin", "plumb_report_check", "MI_RN", "MI_GaussRandom"}) {
    EXPECT_TRUE(names.count(name)) << name;
  }
}
#else
// ---- the dynamic symbol table of libplumb.so --------------------------------

TEST(SharedLibrary, DefinesOnlyTheTablesAndDescriptorsAsData) {
  const plumb::test::ElfFile library(PLUMB_LIBRARY_FILE);
  ASSERT_TRUE(library.valid()) << PLUMB_LIBRARY_FILE;
  std::size_t defined = 0;
  std::set<std::string> names;
  for (const auto& s : library.symbols(SHT_DYNSYM)) {
    // Local symbols bind nothing (the aarch64 linker puts section symbols here).
    if (!s.defined || s.bind == STB_LOCAL || s.name.empty()) continue;
    if (s.value == 0 && s.name == "PLUMB_1") continue;  // the version node
    ++defined;
    names.insert(s.name);
    EXPECT_TRUE(s.name.starts_with("MI_") || s.name.starts_with("MM_")) << s.name;
    EXPECT_EQ(s.type, STT_OBJECT) << s.name;
  }
  EXPECT_EQ(defined, tables().size() + modules().size());
  EXPECT_TRUE(names.count("MI_R3") && names.count("MM_HLR3") && names.count("MI_LR6x6Rep"));
}

// The library reaches its own tables by its own names: no dynamic relocation
// names a table it defines, so no client, other library or second copy that
// binds those names elsewhere changes what the library calls. The one kind
// that names its descriptors is the address a fault report passes, which is
// the descriptor as the client sees it (docs/binary-boundary.md): a GOT word,
// never a word of a table or descriptor.
TEST(SharedLibrary, NoDynamicRelocationNamesItsOwnTables) {
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PLUMB_TEST_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(PLUMB_TEST_UNDER_ASAN)
  GTEST_SKIP() << "AddressSanitizer's list of the library's globals names each by its address";
#endif
  const plumb::test::ElfFile library(PLUMB_LIBRARY_FILE);
  ASSERT_TRUE(library.valid()) << PLUMB_LIBRARY_FILE;
  std::set<std::string> own;
  for (const auto& s : library.symbols(SHT_DYNSYM)) {
    if (s.defined) own.insert(s.name.substr(0, s.name.find('@')));
  }
#if defined(__x86_64__)
  constexpr uint32_t kGotWord = R_X86_64_GLOB_DAT;
#elif defined(__aarch64__)
  constexpr uint32_t kGotWord = R_AARCH64_GLOB_DAT;
#endif
  int relocations = 0;
  for (const auto& r : library.dynamic_relocations()) {
    ++relocations;
    if (!own.count(r.symbol)) continue;
    EXPECT_FALSE(r.symbol.starts_with("MI_")) << "a relocation names the library's own " << r.symbol;
    if (r.symbol.starts_with("MM_")) {
      EXPECT_EQ(r.type, kGotWord) << r.symbol;
    }
  }
  EXPECT_GT(relocations, 0);
}
#endif

// ---- faults -------------------------------------------------------------------

TEST(FaultHook, InstalledHookReturnsThePreviousOne) {
  auto first = [](const void*, int) {};
  plumb_fault_hook before = plumb_set_fault_hook(first);
  EXPECT_EQ(plumb_set_fault_hook(before), +first);
}

TEST(FaultHook, IndexOutOfRangeIsReportedWithTheModuleAndWritesNothing) {
  FaultRecorder recorder;
  float a[3] = {1, 2, 3};
  MI_R3.Set(a, 3, 9.0);
  const double got = MI_R3.Get(a, 200);
  float r[3] = {7, 7, 7};
  MI_R3.Axis(3, r);
  EXPECT_TRUE(std::isnan(got));
  EXPECT_EQ(a[0] + a[1] + a[2], 6.0f);
  EXPECT_EQ(r[0] + r[1] + r[2], 21.0f);
  ASSERT_EQ(FaultRecorder::reports().size(), 3u);
  const int codes[] = {16 * 4 + PLUMB_FAULT_INDEX_RANGE, 16 * 3 + PLUMB_FAULT_INDEX_RANGE,
                       16 * 2 + PLUMB_FAULT_INDEX_RANGE};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(FaultRecorder::reports()[i].module, &MM_R3);
    EXPECT_EQ(FaultRecorder::reports()[i].code, codes[i]);
  }
}

TEST(FaultHookDeathTest, DefaultHookNamesModuleCodeAndMeaningThenAborts) {
  float m[4] = {};
  EXPECT_DEATH(MI_R2x2.Set(m, 0, 2, 1.0), "fault in module R2x2: code 0x31 \\(site 3, index out of range\\)");
}

}  // namespace
