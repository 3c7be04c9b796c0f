/* A C client: calls the library through the tables that plumb/abi.h
 * describes as C structures, one named field per entry.
 *
 *     cc -std=c11 c_client.c $(pkg-config --cflags --libs plumb) */
#include <math.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "plumb/abi.h"

/* The C view of the layout: word 11 + k is entry k. */
#define WORD(k) ((k) * sizeof(void*))
_Static_assert(offsetof(plumb_VectorTable_f, Zero) == WORD(11), "vector entry 0");
_Static_assert(offsetof(plumb_VectorTable_f, Add) == WORD(16), "vector entry 5");
_Static_assert(offsetof(plumb_VectorTable_d, ToText) == WORD(42), "vector entry 31");
_Static_assert(offsetof(plumb_MatrixTable_f, Inv) == WORD(19), "matrix entry 8");
_Static_assert(offsetof(plumb_H3Table_d, PerspMap) == WORD(31), "HLR3 entry 20");
_Static_assert(offsetof(plumb_Vector4ExtrasTable_f, Cross) == WORD(12), "extras entry 1");
_Static_assert(sizeof(plumb_EmptyTable) == WORD(11) + PLUMB_NAME_TEXT_SIZE, "no entries");

static int failures = 0;
#define CHECK(cond)                                                  \
  do {                                                               \
    if (!(cond)) {                                                   \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                    \
    }                                                                \
  } while (0)

int main(void) {
  float a[3] = {1, 2, 3}, b[3] = {4, 5, 6}, r[3];
  MI_R3.Add(a, b, r);
  CHECK(r[0] == 5 && r[1] == 7 && r[2] == 9);
  CHECK(MI_R3.Dot(a, b) == 32.0);
  CHECK(strcmp(MI_R3.name, "R3 => Vector") == 0);

  double m[9], inv[9];
  MI_LR3x3.Identity(m);
  m[1] = 2.0;
  MI_LR3x3.Inv(m, inv);
  CHECK(inv[1] == -2.0 && MI_LR3x3.Det(m) == 1.0);

  char* text = MI_LR2.ToText(m);
  CHECK(text != NULL && strcmp(text, "(1, 2)") == 0);
  plumb_free(text); /* the platform allocated it */

  double p[4] = {1, 0, 0, 10}, q[4];
  MI_HLR3.FromCartesian(&p[1], q);
  CHECK(q[0] == 1.0 && q[3] == 10.0);
  CHECK(MI_R6x6.Identity == NULL);

  printf("%d passed, %d failed\n", failures == 0 ? 1 : 0, failures == 0 ? 0 : 1);
  return failures == 0 ? 0 : 1;
}
