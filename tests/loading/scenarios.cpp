// How a client may load the library, each way checked:
//   - a function of the client's .preinit_array and the constructor of a
//     library whose constructor runs before plumb's call the tables before
//     the library's own start-up, and find them filled;
//   - a second copy of the library, opened by another path (as a plugin that
//     bundles its own copy, or a foreign-function interface, does) or in a
//     namespace of its own, refers to its own tables: its procedure lists
//     name words of its own tables, the binder checks those, and its entries
//     give the first copy's bits;
//   - where the tables lie: the library's own are read-only after loading
//     (RELRO); a client linked -z norelro (LOADING_NORELRO) keeps its own
//     copies of them writable, the library's stay read-only;
//   - neither shared library reads /proc/self/maps.
// The program defines plumb_bind_module in front of the platform's, to see
// which descriptors the binder is handed and when.
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "plumb/abi.h"

#ifndef LOADING_NORELRO
#define LOADING_NORELRO 0
#endif
#ifndef LOADING_SANITIZED
#define LOADING_SANITIZED 0
#endif

namespace {

int failures = 0;
#define CHECK(condition)                                                      \
  do {                                                                        \
    if (!(condition)) {                                                       \
      std::fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #condition); \
      ++failures;                                                             \
    }                                                                         \
  } while (0)

// The descriptors handed to the binder, in order.
constexpr int kMaxBinds = 512;
const void* bound[kMaxBinds];
int binds = 0;

// What the client's .preinit_array function found.
int pre_binds_seen = -1;
float pre_sum[3];
double pre_dist;

void before_everything(int, char**, char**) {
  pre_binds_seen = binds;
  const float a[3] = {1, 2, 3}, b[3] = {0.5f, 0.25f, 0.125f};
  MI_R3.Add(a, b, pre_sum);
  const double p[4] = {1, 0, 0, 0}, q[4] = {2, 6, 8, 0};
  pre_dist = MI_HLR3.Dist(p, q);
}
__attribute__((section(".preinit_array"), used)) void (*const preinit_entry)(int, char**, char**) = before_everything;

// The names of the modules, from the registry.
std::vector<std::string> module_names() {
  std::vector<std::string> names;
#define LOADING_MODULE_NAME(module, ...) names.push_back("MM_" #module);
  PLUMB_MODULES(LOADING_MODULE_NAME)
#undef LOADING_MODULE_NAME
  return names;
}

const void* base_of(const void* address) {
  Dl_info info;
  return dladdr(address, &info) != 0 ? info.dli_fbase : nullptr;
}

// Whether the address lies in a PT_GNU_RELRO segment of its object (read
// from the object's own program headers, in any namespace): read-only once
// the loader has relocated it.
bool in_relro(const void* address) {
  Dl_info info;
  if (dladdr(address, &info) == 0) return false;
  const auto* base = static_cast<const unsigned char*>(info.dli_fbase);
  const auto* eh = reinterpret_cast<const ElfW(Ehdr)*>(base);
  const auto* ph = reinterpret_cast<const ElfW(Phdr)*>(base + eh->e_phoff);
  uintptr_t bias = 0;
  for (int i = 0; i < eh->e_phnum; ++i) {
    if (ph[i].p_type == PT_LOAD) {
      bias = reinterpret_cast<uintptr_t>(base) - (ph[i].p_vaddr & ~(ph[i].p_align - 1));
      break;
    }
  }
  const uintptr_t at = reinterpret_cast<uintptr_t>(address);
  for (int i = 0; i < eh->e_phnum; ++i) {
    const uintptr_t start = bias + ph[i].p_vaddr;
    if (ph[i].p_type == PT_GNU_RELRO && at >= start && at < start + ph[i].p_memsz) return true;
  }
  return false;
}

// Every triple of every descriptor of a copy names a table word of that copy
// holding an entry point of that copy.
void check_own_tables(void* handle, const char* what) {
  for (const std::string& name : module_names()) {
    const auto* header = static_cast<const plumb_ModuleHeader*>(dlsym(handle, name.c_str()));
    CHECK(header != nullptr);
    if (header == nullptr) return;
    const void* base = base_of(header);
    for (const plumb_ProcTriple* t = header->procedures; t->proc != nullptr; ++t) {
      const char* fault = base_of(t->slot) != base || base_of(t->proc) != base ? "refers to another copy"
                          : std::memcmp(t->slot, &t->proc, sizeof t->proc) != 0 ? "does not hold its procedure"
                          : !in_relro(t->slot)                                    ? "is writable"
                                                                                  : nullptr;
      if (fault != nullptr) {
        std::fprintf(stderr, "%s: %s.%s %s\n", what, name.c_str(), t->name, fault);
        ++failures;
        return;
      }
    }
  }
}

// A few results through a copy's tables, with calls between its tables.
struct Results {
  float sum[3];
  double dist;
  double det;
  double persp[32];
};
Results results_of(void* handle) {
  Results r{};
  const auto& r3 = *static_cast<const plumb_VectorTable_f*>(dlsym(handle, "MI_R3"));
  const auto& hlr3 = *static_cast<const plumb_H3Table_d*>(dlsym(handle, "MI_HLR3"));
  const auto& m3 = *static_cast<const plumb_MatrixTable_f*>(dlsym(handle, "MI_R3x3"));
  const float a[3] = {1, 2, 3}, b[3] = {0.5f, 0.25f, 0.125f};
  r3.Add(a, b, r.sum);
  const double p[4] = {1, 0, 0, 0}, q[4] = {2, 6, 8, 0};
  r.dist = hlr3.Dist(p, q);
  const float m[9] = {0.1f, 0.7f, 0.3f, 1.1f, -0.9f, 0.2f, 0.5f, 0.6f, 1.3f};
  r.det = m3.Det(m);  // through the R3Extras table
  const double obs[4] = {1, 5, 4, 3}, foc[4] = {1, 0, 0, 0}, upp[4] = {1, 0, 0, 9};
  hlr3.PerspMap(obs, foc, upp, r.persp);
  return r;
}

bool same_bits(const Results& a, const Results& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool file_mentions(const char* path, const std::string& text) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return !bytes.empty() && bytes.find(text) != std::string::npos;
}

}  // namespace

extern "C" {

// In front of the platform's binder: notes the descriptor, then checks it
// with the platform's own.
void plumb_bind_module(const void* module_descriptor) {
  if (binds < kMaxBinds) bound[binds] = module_descriptor;
  ++binds;
  static auto* platform = reinterpret_cast<void (*)(const void*)>(dlsym(RTLD_NEXT, "plumb_bind_module"));
  platform(module_descriptor);
}

int loading_binds_so_far() { return binds; }

extern int early_ran, early_binds_seen;
extern double early_dist;
extern float early_sum[3];
}

int main() {
  const std::vector<std::string> modules = module_names();
  const int count = static_cast<int>(modules.size());
  void* first = dlopen(PLUMB_LIBRARY_FILE, RTLD_NOW | RTLD_NOLOAD);
  CHECK(first != nullptr);
  const Results reference = results_of(first);

  // Before the library's start-up: the tables are filled already.
  CHECK(pre_binds_seen == 0);
  CHECK(std::memcmp(pre_sum, reference.sum, sizeof pre_sum) == 0);
  CHECK(std::memcmp(&pre_dist, &reference.dist, sizeof pre_dist) == 0);
  CHECK(early_ran == 1);
  CHECK(early_binds_seen == 0);
  CHECK(std::memcmp(early_sum, reference.sum, sizeof early_sum) == 0);
  CHECK(std::memcmp(&early_dist, &reference.dist, sizeof early_dist) == 0);

  // The start-up handed the binder the library's own descriptors.
  CHECK(binds == count);
  for (int i = 0; i < count && i < binds; ++i) CHECK(bound[i] == dlsym(first, modules[i].c_str()));
  check_own_tables(first, "the first copy");

  // Where the client's view of a table lies: the same object, or the copy
  // its linker made in the client (a copy relocation).
  const void* client_table = &MI_R3;
  const void* library_table = dlsym(first, "MI_R3");
  CHECK(in_relro(library_table));
  if (client_table != library_table) {
    CHECK(std::memcmp(client_table, library_table, sizeof MI_R3) == 0);
    CHECK(in_relro(client_table) == !LOADING_NORELRO);
  }
  std::printf("client's MI_R3: %s, %s\n", client_table == library_table ? "the library's" : "a copy in the client",
              in_relro(client_table) ? "read-only" : "writable");

  // A client linked -z norelro that writes its own copies of the rotation
  // extras changes nothing the library computes: the maps reach the rotation
  // by their own code, never through a table by its exported name.
  if (LOADING_NORELRO && &MI_LR2x2Extras != dlsym(first, "MI_LR2x2Extras")) {
    double before2[18], before3[32], after2[18], after3[32];
    const double axis[3] = {0, 0, 1};
    MI_HLR2Maps.Rotation(0.877583, before2);
    MI_HLR3Maps.Rotation(0.877583, axis, before3);
    void (*const fake2)(double, double, double*) = [](double, double, double* r) {
      for (int i = 0; i < 4; ++i) r[i] = 42;
    };
    void (*const fake3)(double, const double*, double, double*) = [](double, const double*, double, double* r) {
      for (int i = 0; i < 9; ++i) r[i] = 42;
    };
    std::memcpy(reinterpret_cast<char*>(const_cast<plumb_Matrix2x2ExtrasTable_d*>(&MI_LR2x2Extras)) +
                    offsetof(plumb_Matrix2x2ExtrasTable_d, Rotation),
                &fake2, sizeof fake2);
    std::memcpy(reinterpret_cast<char*>(const_cast<plumb_Matrix3x3ExtrasTable_d*>(&MI_LR3x3Extras)) +
                    offsetof(plumb_Matrix3x3ExtrasTable_d, Rotation),
                &fake3, sizeof fake3);
    MI_HLR2Maps.Rotation(0.877583, after2);
    MI_HLR3Maps.Rotation(0.877583, axis, after3);
    CHECK(std::memcmp(before2, after2, sizeof before2) == 0);
    CHECK(std::memcmp(before3, after3, sizeof before3) == 0);
    double r[4];
    MI_LR2x2Extras.Rotation(0.5, 1, r);
    CHECK(r[0] == 42);  // the client's own copy calls what the client wrote
    std::printf("the client's writable copies of the rotation extras leave the maps alone\n");
  }

  // A second copy by another path, as a plugin's bundled copy is.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("plumb-copy-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path copy = dir / "libplumb.so.1";
  std::filesystem::copy_file(PLUMB_LIBRARY_FILE, copy, std::filesystem::copy_options::overwrite_existing);
  void* second = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
  CHECK(second != nullptr);
  if (second != nullptr) {
    CHECK(second != first);
    CHECK(dlsym(second, "MI_R3") != library_table);
    CHECK(binds == 2 * count);
    for (int i = 0; i < count && count + i < binds; ++i) CHECK(bound[count + i] == dlsym(second, modules[i].c_str()));
    check_own_tables(second, "a copy opened by another path");
    CHECK(same_bits(results_of(second), reference));
  }

  // A copy in a namespace of its own, with its own platform layer. (Not in
  // a sanitized build: a second sanitizer runtime in another namespace
  // refuses to start.)
  if (!LOADING_SANITIZED) {
    void* other = dlmopen(LM_ID_NEWLM, copy.c_str(), RTLD_NOW | RTLD_LOCAL);
    CHECK(other != nullptr);
    if (other != nullptr) {
      check_own_tables(other, "a copy in another namespace");
      CHECK(same_bits(results_of(other), reference));
    }
  }
  std::filesystem::remove_all(dir);

  // The binder needs no view of the process's mappings.
  CHECK(!file_mentions(PLUMB_LIBRARY_FILE, "/proc/self"));
  CHECK(!file_mentions(PLUMB_PLATFORM_FILE, "/proc/self"));

  if (failures == 0) std::printf("loading scenarios: ok\n");
  return failures == 0 ? 0 : 1;
}
