// One planned cat visit, and the events of a visit.
//
// A visit at time t with n = "cat_eat_count" and d = "cat_eat_interval" has
// n + 2 events, event i due at t + i * d: 0 arrive, 1..n eat, n + 1 leave.
// It lasts from t up to and including its leave second t + d * (n + 1).
#pragma once

#include <cstdint>

struct CatSchedule {
  int64_t time = 0;  // seconds since the epoch, when the cat arrives
  int level = 0;     // cat level 0-5
};
