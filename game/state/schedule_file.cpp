/*
 * Converts the visit plan to text and back, with read() and write() as thin file layers over
 * parse() and format(). A line that cannot be used is dropped on its own, and the lines around it
 * still count.
 */
#include "game/state/schedule_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/engine/file_utils.h"

namespace schedule_file {

namespace {

constexpr int kMaxLevel = 5;

// One field with base detection; an empty field is 0.
bool parseField(const std::string& field, long long* value) {
  if (field.empty()) {
    *value = 0;
    return true;
  }
  // strtoll signals overflow through errno and does not clear it, so a value left from an earlier
  // call would refuse a good field.
  errno = 0;
  char* end = nullptr;
  *value = std::strtoll(field.c_str(), &end, 0);
  // Both pointer tests are needed: the first refuses a field without digits, the second one with
  // text after the number, such as "12x".
  return errno == 0 && end != field.c_str() && *end == '\0';
}

}  // namespace

std::vector<CatSchedule> parse(const std::string& text) {
  std::vector<CatSchedule> plan;
  size_t start = 0;
  // The limit counts accepted visits, so skipped lines use up no place.
  while (start < text.size() && plan.size() < kMaxPlannedVisits) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    if (line.empty()) continue;
    const size_t comma = line.find(',');
    // Without a comma, substr takes the whole line: "3" is level 3 at time 0.
    const std::string levelField = line.substr(0, comma);
    const std::string timeField = comma == std::string::npos ? std::string() : line.substr(comma + 1);
    long long level = 0;
    long long time = 0;
    if (!parseField(levelField, &level) || !parseField(timeField, &time)) continue;
    if (level < 0 || level > kMaxLevel || time < 0 || time > kMaxVisitTime) continue;
    plan.push_back(CatSchedule{time, static_cast<int>(level)});
  }
  return plan;
}

std::string format(const std::vector<CatSchedule>& plan) {
  std::string text;
  char line[64];
  for (const CatSchedule& visit : plan) {
    std::snprintf(line, sizeof line, "%d,%lld\n", visit.level, static_cast<long long>(visit.time));
    text += line;
  }
  return text;
}

std::vector<CatSchedule> read(const std::string& path) {
  std::string text;
  if (!engine::FileUtils::getInstance()->readFile(path, &text)) return {};
  return parse(text);
}

bool write(const std::string& path, const std::vector<CatSchedule>& plan) {
  return engine::FileUtils::writeFileAtomically(path, format(plan));
}

}  // namespace schedule_file
