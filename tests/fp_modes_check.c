/* The floating-point modes of a process that loads the library: round to
 * nearest, subnormals kept (neither flush-to-zero nor denormals-are-zero),
 * as the C library starts every process. Built with PLUMB_LIBRARY_FILE it
 * loads the library by dlopen and compares the modes before and after;
 * built without, it is linked with the library, which loads before main. */
#include <stdint.h>
#include <stdio.h>

#include "plumb/abi.h"

#ifdef PLUMB_LIBRARY_FILE
#ifdef _WIN32
#include <windows.h>
#define dlopen(file, mode) ((void*)LoadLibraryA(file))
#define dlsym(library, name) ((void*)GetProcAddress((HMODULE)(library), name))
#define dlerror() "LoadLibrary failed"
#else
#include <dlfcn.h>
#endif
#endif

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
/* MXCSR without its exception flags: FTZ (bit 15), the rounding mode (13-14),
 * the exception masks (7-12), DAZ (bit 6). */
static uint64_t modes(void) { return _mm_getcsr() & 0xFFC0u; }
static const uint64_t kFlushBits = 0x8000u | 0x0040u, kRoundingBits = 0x6000u;
#elif defined(__aarch64__)
/* FPCR: FZ (bit 24), the rounding mode (22-23), the trap enables. */
static uint64_t modes(void) {
  uint64_t fpcr;
  __asm__ volatile("mrs %0, fpcr" : "=r"(fpcr));
  return fpcr;
}
static const uint64_t kFlushBits = UINT64_C(1) << 24, kRoundingBits = UINT64_C(3) << 22;
#else
#error "the floating-point modes of this machine are not known here"
#endif

/* 2^-1070 halved is 2^-1071, a subnormal; flushed, it would be 0. */
static int subnormals_kept(void) {
  volatile double tiny = 0x1p-1070;
  volatile double half = tiny * 0.5;
  return half == 0x1p-1071;
}

static int check(const char* when, uint64_t m) {
  int ok = 1;
  if (m & kFlushBits) {
    printf("%s: flush-to-zero or denormals-are-zero is set (modes 0x%llx)\n", when, (unsigned long long)m);
    ok = 0;
  }
  if (m & kRoundingBits) {
    printf("%s: not rounding to nearest (modes 0x%llx)\n", when, (unsigned long long)m);
    ok = 0;
  }
  if (!subnormals_kept()) {
    printf("%s: a subnormal product became zero\n", when);
    ok = 0;
  }
  return ok;
}

int main(void) {
  int ok = 1;
#ifdef PLUMB_LIBRARY_FILE
  const uint64_t before = modes();
  ok &= check("before loading", before);
  void* lib = dlopen(PLUMB_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
  if (lib == NULL) {
    printf("cannot load %s: %s\n", PLUMB_LIBRARY_FILE, dlerror());
    return 1;
  }
  const uint64_t after = modes();
  ok &= check("after dlopen", after);
  if (after != before) {
    printf("loading changed the modes from 0x%llx to 0x%llx\n", (unsigned long long)before,
           (unsigned long long)after);
    ok = 0;
  }
  ok &= dlsym(lib, "MI_LR3") != NULL;
#else
  ok &= check("linked with the library", modes());
  ok &= MI_LR3.Norm != 0;
#endif
  printf("%s\n", ok ? "floating-point modes: ok" : "floating-point modes: changed");
  return ok ? 0 : 1;
}
