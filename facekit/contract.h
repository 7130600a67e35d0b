// Debug checks of the face kit's requires/ensures comments. In debug builds a
// broken requirement prints the condition and the values, then aborts; in
// release builds the check compiles away (the condition stays in an
// unevaluated operand, so what it names counts as used).
#pragma once

#include <cstdio>
#include <cstdlib>

#ifndef NDEBUG
#define VL_REQUIRE(cond, ...)                                                  \
  do {                                                                         \
    if (!(cond)) {                                                             \
      std::fprintf(stderr, "%s:%d: requires %s: ", __FILE__, __LINE__, #cond); \
      std::fprintf(stderr, __VA_ARGS__);                                       \
      std::fputc('\n', stderr);                                                \
      std::abort();                                                            \
    }                                                                          \
  } while (0)
#else
#define VL_REQUIRE(cond, ...)     \
  do {                            \
    (void)sizeof((cond) ? 1 : 0); \
  } while (0)
#endif
