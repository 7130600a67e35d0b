// Texts the interface shows: digit grouping, Japanese unit words, local
// dates and times, remaining times. Each helper replaces what out held.
// Times are seconds since the epoch, shown in the local time zone.
#pragma once

#include <cstdint>
#include <string>

class TextUtil {
 public:
  // Replaces every occurrence of from by to; the inserted text is never
  // searched again. An empty from replaces nothing.
  static void replace(std::string& text, const std::string& from, const std::string& to);

  static void formatYYYYMMDD(std::string& out, int64_t t);   // 20140305
  static void formatDateTime(std::string& out, int64_t t);   // 2014/03/05 09:07:02
  static void formatDate(std::string& out, int64_t t);       // 2014/03/05
  static void formatTime(std::string& out, int64_t t);       // 09:07:02
  // 1時間02分05秒, 02分05秒, 59秒.
  static void formatTimeString(std::string& out, int64_t seconds);
  // 1億2345万6789.
  static void seperateByKanji(std::string& out, unsigned long long n);
  // x with that many decimals, the integer digits grouped by ",".
  static void seperateByCommaF(std::string& out, double x, int decimals);
  // 1,234,567.
  static void seperateByComma(std::string& out, unsigned long long n);
};
