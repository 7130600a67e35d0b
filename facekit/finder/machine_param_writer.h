// Writer of cascade files: the one producer of the format that
// machine_param_reader.cpp describes and reads.
#pragma once

#include <cstddef>
#include <cstdint>

#include "facekit/finder/machine_param.h"

namespace velmora {

// requires: m is a sound record (checkMachineParam gives null).
// ensures:  the size in bytes of m's file, or 0 when m is not sound.
size_t machineParamFileSize(const machineParam* m);

// requires: out has capacity bytes.
// ensures:  out's first machineParamFileSize(m) bytes hold m's file; returns
//           0, or 1 when m is not sound or capacity is too small (out then
//           unchanged).
int encodeMachineParam(const machineParam* m, unsigned char* out, size_t capacity);

// requires: m is a record; path is a file path.
// ensures:  0: the file at path holds m, written whole (through a temporary
//           beside it, renamed into place). 1: m is not sound or the file
//           could not be written; the reason is logged and no file at path
//           was changed.
int writeMachineParam(const machineParam* m, const char* path);

}  // namespace velmora
