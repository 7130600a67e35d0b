// Reader of the cascade files ("pbface020machineparam" and the others).
#pragma once

#include <cstddef>

#include "facekit/finder/machine_param.h"

namespace velmora {

enum { kReadOk = 0, kReadCannotOpen = 1, kReadMalformed = 2 };

// requires: m points to a record (contents ignored); path is a file path.
// ensures:  kReadOk: m holds the cascade (parent null, winArea set, scaled
//           coordinates allocated). kReadCannotOpen: "cannot open %s\n" was
//           printed to standard output. kReadMalformed: the reason was
//           logged. On failure m is zeroed and owns nothing. parent is ignored.
int readMachineParamInherit(machineParam* m, const char* path, machineParam* parent);

// The same over bytes in memory; name appears in the log on a refusal.
int readMachineParamMemory(machineParam* m, const unsigned char* bytes, size_t size,
                           const char* name);

}  // namespace velmora
