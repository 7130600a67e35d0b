// The stored visit plan ("schedule.txt"): any text reads as a plan of at
// most kMaxPlannedVisits valid visits, and the plan written back reads as
// the same plan.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/state/schedule_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::vector<CatSchedule> plan = schedule_file::parse(text);
  if (plan.size() > schedule_file::kMaxPlannedVisits) std::abort();
  for (const CatSchedule& visit : plan) {
    if (visit.level < 0 || visit.level > 5 || visit.time < 0 || visit.time > schedule_file::kMaxVisitTime) std::abort();
  }
  const std::vector<CatSchedule> again = schedule_file::parse(schedule_file::format(plan));
  if (again.size() != plan.size()) std::abort();
  for (size_t i = 0; i < plan.size(); ++i) {
    if (again[i].time != plan[i].time || again[i].level != plan[i].level) std::abort();
  }
  return 0;
}
