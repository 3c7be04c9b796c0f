/* A C client of the kind a Windows compiler of the Microsoft kind builds: it
 * shares no C or C++ runtime with the DLLs. Built with clang for
 * x86_64-pc-windows-msvc and linked by lld-link against the DLLs' import
 * libraries, without any C runtime (no Windows SDK is needed: it writes
 * through kernel32 alone); elsewhere an ordinary C program.
 *
 * It calls operations of every family through the tables, takes text from
 * ToText (freed with plumb_free) and from Print (through a C writer), draws
 * from a C random source, records faults in a scope and through a hook, and
 * folds the bits of every result into a digest, which must be the one every
 * platform gives. */
#include "plumb/abi.h"
#include "plumb/runtime.h"

#if defined(_MSC_VER)
/* No C runtime: the few system calls it needs, and the symbol the compiler
 * asks for where floating point is used. */
__declspec(dllimport) void* __stdcall GetStdHandle(unsigned long handle);
__declspec(dllimport) int __stdcall WriteFile(void* file, const void* data, unsigned long size,
                                              unsigned long* written, void* overlapped);
__declspec(dllimport) __declspec(noreturn) void __stdcall ExitProcess(unsigned int code);
int _fltused;
static void out(const char* s, size_t n) {
  unsigned long written = 0;
  WriteFile(GetStdHandle((unsigned long)-11), s, (unsigned long)n, &written, 0);
}
#else
#include <stdio.h>
static void out(const char* s, size_t n) { fwrite(s, 1, n, stdout); }
#endif

/* The digest every platform gives (recorded on Linux). */
#define EXPECTED_DIGEST 0x0b7872373aa287d7ull

static size_t length(const char* s) {
  size_t n = 0;
  while (s[n] != '\0') ++n;
  return n;
}
static void say(const char* s) { out(s, length(s)); }
static void say_hex(uint64_t x) {
  char c[17];
  for (int i = 15; i >= 0; --i, x >>= 4) c[i] = "0123456789abcdef"[x & 15];
  c[16] = '\n';
  out(c, 17);
}

static uint64_t digest = 0xcbf29ce484222325ull;
static void fold(const void* p, size_t n) {
  for (size_t i = 0; i < n; ++i) digest = (digest ^ ((const unsigned char*)p)[i]) * 0x100000001b3ull;
}
static void fold_d(double x) { fold(&x, sizeof x); }
static void fold_text(const char* s) { fold(s, length(s)); }

static int failures = 0;
static void check(int ok, const char* what) {
  if (!ok) {
    say("check failed: ");
    say(what);
    say("\n");
    ++failures;
  }
}

static int same_text(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) ++a, ++b;
  return *a == *b;
}

/* A C writer into a buffer of the client's. */
typedef struct Text {
  char c[512];
  size_t n;
} Text;
static int put_text(void* context, const char* text, size_t n) {
  Text* t = (Text*)context;
  if (t->n + n >= sizeof t->c) return 1;
  for (size_t i = 0; i < n; ++i) t->c[t->n++] = text[i];
  t->c[t->n] = '\0';
  return 0;
}

/* A C random source: xorshift64*, the client's own. */
static uint64_t next64(void* context) {
  uint64_t* s = (uint64_t*)context;
  *s ^= *s >> 12;
  *s ^= *s << 25;
  *s ^= *s >> 27;
  return *s * 0x2545F4914F6CDD1Dull;
}

static int last_code;
static void remember(const void* module, int code) {
  (void)module;
  last_code = code;
}

static int run(void) {
  check(same_text(MI_R3.name, "R3 => Vector"), "MI_R3's name");
  check(same_text(plumb_module_header(&MM_HLR3)->name, "HLR3"), "MM_HLR3's name");

  /* Vectors, single and double. */
  const float a[3] = {1, 2, 3}, b[3] = {-4, 0.5f, 2};
  float r[3];
  MI_R3Extras.Cross(a, b, r);
  fold(r, sizeof r);
  MI_R3.Dir(a, r);
  fold(r, sizeof r);
  const double u[4] = {1e-300, 3, -4, 12}, v[4] = {0.1, 0.2, 0.3, 0.4};
  double s[4];
  fold_d(MI_LR4.Norm(u));
  fold_d(MI_LR4.Cos(u, v));
  MI_LR4.Mix(0.25, u, -3, v, s);
  fold(s, sizeof s);

  /* Matrices: a rotation, its product and inverse. */
  const double axis[3] = {1, 2, 2};
  double m[9], mm[9], inv[9];
  MI_LR3x3Extras.Rotation(0.7, axis, 1.0 / 3, m);
  MI_LR3x3.Mul(m, m, mm);
  MI_LR3x3.Inv(mm, inv);
  fold(m, sizeof m);
  fold(inv, sizeof inv);
  fold_d(MI_LR3x3.Det(mm));
  const float q[16] = {2, 0, 0, 1, 0, 3, 0, 2, 0, 0, 4, 3, 0, 0, 0, 1};
  float qi[16];
  MI_R4x4.Inv(q, qi);
  fold(qi, sizeof qi);

  /* Homogeneous geometry: the plane through three points, a perspective map. */
  const double p0[4] = {1, 0, 0, 0}, p1[4] = {1, 1, 0, 0}, p2[4] = {2, 0, 2, 2};
  double plane[4], view[32], image[4];
  MI_HLR3.PlaneFromThreePoints(p0, p1, p2, plane);
  fold(plane, sizeof plane);
  const double obs[4] = {1, 4, -6, 9}, foc[4] = {1, 0, 0, 0}, upp[4] = {0, 0, 0, 1};
  MI_HLR3.PerspMap(obs, foc, upp, view);
  MI_HLR3.MapPoint(p2, view, image);
  fold(image, sizeof image);

  /* A batch: three dot products at once, the same bits as three single calls. */
  const double rows[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, -1, -2, -3};
  double dots[3];
  MI_LR3Batch.Dot(rows, rows + 3, 3, dots);
  fold(dots, sizeof dots);
  check(dots[0] == MI_LR3.Dot(rows, rows + 3), "batch Dot against the single Dot");

  /* Text: ToText's string is the platform's, freed by plumb_free; Print
   * writes to a C writer. */
  char* text = MI_LR4.ToText(u);
  check(text != 0 && same_text(text, "(1e-300, 3, -4, 12)"), "LR4.ToText");
  if (text != 0) fold_text(text);
  plumb_free(text);
  Text t;  /* (not zeroed whole: without a C runtime there is no memset) */
  t.n = 0;
  t.c[0] = '\0';
  plumb_CWriter w = {put_text, &t, 0, {0}};
  const plumb_RealFmt fmt = {PLUMB_FMT_FIXED, 3};
  MI_R3.Print(plumb_c_writer(&w), r, "<", "; ", ">", fmt);
  check(w.failed == 0, "the C writer took the text");
  fold_text(t.c);

  /* A C random source. */
  uint64_t state = 88172645463325252ull;
  plumb_CRandom source = {next64, &state, {0}};
  double g[3];
  MI_LR3.NRandom(plumb_c_random(&source), 10.0, 2.0, g);
  fold(g, sizeof g);

  /* Faults: recorded by a scope, then by a hook. */
  plumb_FaultScope scope;
  plumb_fault_scope_begin(&scope);
  const double at_infinity[3] = {0, 1, 2};
  double c[2] = {7, 7};
  MI_HLR2.ToCartesian(at_infinity, c);
  plumb_Fault fault;
  const size_t count = plumb_fault_scope_query(&scope, &fault);
  plumb_fault_scope_end(&scope);
  check(count == 1 && fault.code == 0x110 && c[0] == 7, "the fault scope recorded ToCartesian's fault");
  plumb_fault_hook previous = plumb_set_fault_hook(remember);
  const double x = MI_R3.Get(a, 7);
  plumb_set_fault_hook(previous);
  check(last_code == 0x31 && x != x, "the hook took Get's index fault");

  say("digest ");
  say_hex(digest);
  check(digest == EXPECTED_DIGEST, "the digest of the results");
  say(failures == 0 ? "client: ok\n" : "client: FAILED\n");
  return failures;
}

#if defined(_MSC_VER)
void start(void) { ExitProcess((unsigned int)run()); }
#else
int main(void) { return run(); }
#endif
