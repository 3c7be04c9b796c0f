// The do-nothing calls of the benchmark (call_floor.cpp).
#pragma once

#include <vector>

using FloorFn = void (*)(const double*, double*);
struct FloorCall {
  const char* name;  // "indirect" (bare), "entry" (the library's wrapper), then the candidates
  FloorFn fn;
};
std::vector<FloorCall> floor_calls();
