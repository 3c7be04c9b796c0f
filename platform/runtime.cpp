// The host runtime: binding of module descriptors and the fault hook.
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "plumb/abi.h"
#include "plumb/platform.h"

namespace {

const char* kind_text(int kind) {
  switch (kind) {
    case PLUMB_FAULT_ASSERTION:
      return "failed assertion";
    case PLUMB_FAULT_INDEX_RANGE:
      return "index out of range";
    default:
      return "unknown kind";
  }
}

void default_hook(const void* module_descriptor, int fault_code) {
  const auto* header = static_cast<const plumb_ModuleHeader*>(module_descriptor);
  const char* name = header != nullptr && header->name != nullptr ? header->name : "?";
  std::fprintf(stderr, "plumb: fault in module %s: code 0x%X (site %d, %s)\n", name,
               static_cast<unsigned>(fault_code), fault_code / 16, kind_text(fault_code % 16));
  std::fflush(stderr);
  std::abort();
}

std::atomic<plumb_fault_hook> current_hook{&default_hook};

// The tables are constant data: the loader has made their pages read-only
// (RELRO) by the time the library's binding runs, in the library or, after a
// copy relocation, in the client. The binder opens a page for writing while
// it stores into it and closes it again. A page that is writable anyway
// (a build without RELRO) is written as it is and left alone.
class PageWriter {
 public:
  PageWriter() : page_(static_cast<uintptr_t>(sysconf(_SC_PAGESIZE))) {}
  PageWriter(const PageWriter&) = delete;
  PageWriter& operator=(const PageWriter&) = delete;
  ~PageWriter() { close(); }

  void open_for(void* word) {
    const uintptr_t page = reinterpret_cast<uintptr_t>(word) / page_ * page_;
    if (page == open_) return;
    close();
    if (is_writable(page)) return;
    protect(page, PROT_READ | PROT_WRITE);
    open_ = page;
  }

 private:
  void close() {
    if (open_ != 0) protect(open_, PROT_READ);
    open_ = 0;
  }
  void protect(uintptr_t page, int prot) const {
    if (mprotect(reinterpret_cast<void*>(page), page_, prot) != 0) {
      std::perror("plumb: cannot bind the interface tables");
      std::abort();
    }
  }
  // Whether the mapping that holds the page is writable now.
  static bool is_writable(uintptr_t page) {
    std::FILE* maps = std::fopen("/proc/self/maps", "r");
    if (maps == nullptr) return false;
    bool writable = false;
    unsigned long begin = 0, end = 0;
    char perms[8] = {};
    char line[512];
    while (std::fgets(line, sizeof line, maps) != nullptr) {
      if (std::sscanf(line, "%lx-%lx %7s", &begin, &end, perms) == 3 && page >= begin && page < end) {
        writable = perms[1] == 'w';
        break;
      }
    }
    std::fclose(maps);
    return writable;
  }

  uintptr_t page_;
  uintptr_t open_ = 0;
};

}  // namespace

extern "C" {

plumb_fault_hook plumb_set_fault_hook(plumb_fault_hook hook) {
  return current_hook.exchange(hook != nullptr ? hook : &default_hook);
}

void plumb_report_fault(const void* module_descriptor, int fault_code) {
  current_hook.load()(module_descriptor, fault_code);
}

void plumb_bind_module(const void* module_descriptor) {
  const auto* header = static_cast<const plumb_ModuleHeader*>(module_descriptor);
  PageWriter pages;
  for (const plumb_ProcTriple* t = header->procedures; t->proc != nullptr; ++t) {
    pages.open_for(t->slot);
    // The slot is a function pointer word; copy the word, whatever its type.
    std::memcpy(t->slot, &t->proc, sizeof t->proc);
  }
}
}
