// Debug checks of the finder's requires/ensures contracts: in debug builds a
// failed check prints the expression and the values, then aborts; release
// builds compile them away.
#pragma once

#include <cstdio>
#include <cstdlib>

#ifndef NDEBUG
#define VL_REQUIRE(cond, ...)                                                   \
  do {                                                                          \
    if (!(cond)) {                                                              \
      std::fprintf(stderr, "%s:%d: requirement failed: %s: ", __FILE__,         \
                   __LINE__, #cond);                                            \
      std::fprintf(stderr, __VA_ARGS__);                                        \
      std::fputc('\n', stderr);                                                 \
      std::abort();                                                             \
    }                                                                           \
  } while (0)
#else
#define VL_REQUIRE(cond, ...) \
  do {                        \
  } while (0)
#endif
