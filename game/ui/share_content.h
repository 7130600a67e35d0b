// What a share carries: the configured text with the creatures born
// ("***") and the production rate ("**") filled in, the link and the
// picture of the current gate level. Also the analytics label of the share
// events: the day of the first birth as YYYYMMDD.
#pragma once

#include <string>

struct ShareContent {
  std::string text;
  std::string link;
  std::string picture;
};

ShareContent buildShareContent();
// The rate to the nearest tenth: "12.3" for 12.34, "13.0" for 12.96, the
// whole part grouped by unit words.
std::string shareRateText(double rate);
std::string firstBirthLabel();
