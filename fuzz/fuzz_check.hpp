#pragma once
// A failed property check ends the fuzz run, so libFuzzer keeps the input that broke it.

#include <cstdio>
#include <cstdlib>

inline void require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}
