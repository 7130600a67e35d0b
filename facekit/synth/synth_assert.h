// Debug checks of the make-over's requires/ensures contracts: in debug builds
// a failed check prints the expression and the values, then aborts; release
// builds compile them away.
#pragma once

#include <cstdio>
#include <cstdlib>

#ifndef NDEBUG
#define VLM_REQUIRE(cond, ...)                                                  \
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
// The condition stays in an unevaluated operand, so what it names counts as used.
#define VLM_REQUIRE(cond, ...)    \
  do {                            \
    (void)sizeof((cond) ? 1 : 0); \
  } while (0)
#endif
