// The stored visit plan, "schedule.txt" in the writable directory.
//
// Format: one line per visit in plan order, "<level>,<time>\n", both
// decimal, no header. The reader also takes "0x" hexadecimal and
// leading-zero octal fields, reads an empty field as 0, and skips lines
// whose level is not a cat level (0-5), whose time is not within
// 0..kMaxVisitTime or whose fields are not numbers. At most kMaxPlannedVisits
// visits are read; lines after them are ignored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/state/cat_schedule.h"

namespace schedule_file {

constexpr const char* kFileName = "schedule.txt";

// The most visits a plan holds: as many as local notifications can
// announce, 200 repelled by held toys (ids 100-299) and 700 others (ids
// 300-999).
constexpr size_t kMaxPlannedVisits = 900;
// The latest visit time in seconds (the year 36812): times in milliseconds
// and with a visit's length added stay far inside 64 bits.
constexpr int64_t kMaxVisitTime = int64_t(1) << 40;

// The plan a text holds.
std::vector<CatSchedule> parse(const std::string& text);
// The text of a plan.
std::string format(const std::vector<CatSchedule>& plan);

// Reads the file at path; a missing or unreadable file is an empty plan.
std::vector<CatSchedule> read(const std::string& path);
// Replaces the file at path atomically; false when it cannot be written.
bool write(const std::string& path, const std::vector<CatSchedule>& plan);

}  // namespace schedule_file
