// The strict reading of a JSON document: picojson's grammar with a parse
// context of our own that refuses what picojson lets by.
//   - nothing but white space may follow the document;
//   - a number beyond a double's range (1e400) is a refusal with its line,
//     never an exception or a silent infinity;
//   - objects and arrays nest at most kMaxJsonDepth deep (picojson's own
//     context does not count objects, so its depth limit can be passed by
//     nesting objects);
//   - an empty text and a NUL byte are refused.
// Every refusal comes with a reason that is not empty.
#pragma once

#include <picojson.h>

#include <cstddef>
#include <string>

constexpr size_t kMaxJsonDepth = 32;

// Parses text[0, length). True with *out the document; false with *error
// the reason (*out unspecified).
bool parseStrictJson(const char* text, size_t length, picojson::value* out, std::string* error);
