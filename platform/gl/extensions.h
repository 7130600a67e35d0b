// What the current GL context offers beyond ES 2.
#pragma once

namespace gl {

// Whether the current context lists the extension by its whole name.
bool hasExtension(const char* name);

// Whether the current context is ES 3.0 or later (it then has the core
// functions of ES 3, whatever was asked for when it was made).
bool isEs3OrLater();

}  // namespace gl
