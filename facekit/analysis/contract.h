// Debug checks of the requires/ensures comments of the face kit's analysis
// functions. In debug builds a broken requirement prints the condition and
// the values and aborts; in release builds the check compiles away.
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
#define VL_REQUIRE(cond, ...) \
  do {                        \
    (void)sizeof(cond);       \
  } while (0)
#endif
