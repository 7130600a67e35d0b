/*
 * Turns numbers and times into display text, written into a string the caller passes in. The four
 * calendar formatters share one helper that breaks a time into local fields, while the digit
 * grouping functions print plain digits first and then insert separators from the right. Nothing
 * is kept between calls. A time or number that cannot be converted leaves an empty text.
 */
#include "game/state/text_util.h"

#include <cstdio>
#include <ctime>

namespace {

// The unit words for 10^4, 10^8, 10^12 and 10^16; a 64-bit count has at most
// 20 digits, so the larger words never appear.
const char* const kUnitWords[] = {"万", "億", "兆", "京"};

// Fills the caller's struct rather than the library's shared one; false when the year does not fit
// in std::tm.
bool localTime(int64_t t, std::tm* out) {
  const std::time_t value = static_cast<std::time_t>(t);
  return localtime_r(&value, out) != nullptr;
}

// The flags choose which arguments follow format, so the two must agree: six numbers for date and
// time, three for either alone.
void formatLocal(std::string& out, int64_t t, const char* format, bool date, bool time) {
  std::tm tm{};
  if (!localTime(t, &tm)) {
    out.clear();
    return;
  }
  char buffer[64];
  if (date && time) {
    std::snprintf(buffer, sizeof buffer, format, tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                  tm.tm_min, tm.tm_sec);
  } else if (date) {
    std::snprintf(buffer, sizeof buffer, format, tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  } else {
    std::snprintf(buffer, sizeof buffer, format, tm.tm_hour, tm.tm_min, tm.tm_sec);
  }
  out = buffer;
}

// Inserts separator every three digits left of position end, stopping at
// the position floor.
void groupDigits(std::string& text, size_t end, size_t floor, const std::string& separator) {
  // 1234567 gets separators at 4 and then at 1. The strict comparison keeps 123456 from starting
  // with one, and a floor of 1 keeps -123 from becoming -,123.
  while (end >= 3 && end - 3 > floor) {
    end -= 3;
    text.insert(end, separator);
  }
}

}  // namespace

void TextUtil::replace(std::string& text, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  size_t at = 0;
  while ((at = text.find(from, at)) != std::string::npos) {
    text.replace(at, from.size(), to);
    // Resuming behind the inserted text ends the loop even when to contains from: replacing a by
    // aa turns aba into aabaa.
    at += to.size();
  }
}

void TextUtil::formatYYYYMMDD(std::string& out, int64_t t) { formatLocal(out, t, "%d%02d%02d", true, false); }

void TextUtil::formatDateTime(std::string& out, int64_t t) {
  formatLocal(out, t, "%d/%02d/%02d %02d:%02d:%02d", true, true);
}

void TextUtil::formatDate(std::string& out, int64_t t) { formatLocal(out, t, "%d/%02d/%02d", true, false); }

void TextUtil::formatTime(std::string& out, int64_t t) { formatLocal(out, t, "%02d:%02d:%02d", false, true); }

void TextUtil::formatTimeString(std::string& out, int64_t seconds) {
  // Hours are not wrapped into days: 90000 seconds give 25時間00分00秒.
  const long long h = seconds / 3600;
  const long long m = (seconds / 60) % 60;
  const long long r = seconds % 60;
  char buffer[96];
  out.clear();
  if (h != 0) {
    std::snprintf(buffer, sizeof buffer, "%lld時間", h);
    out += buffer;
  }
  if (h != 0 || m != 0) {
    std::snprintf(buffer, sizeof buffer, "%02lld分%02lld秒", m, r);
  } else {
    std::snprintf(buffer, sizeof buffer, "%lld秒", r);
  }
  out += buffer;
}

void TextUtil::seperateByKanji(std::string& out, unsigned long long n) {
  out = std::to_string(n);
  const size_t length = out.size();
  // Inserting from the right keeps the positions on the left valid.
  for (size_t k = 0; k < sizeof kUnitWords / sizeof kUnitWords[0]; ++k) {
    const size_t digits = 4 * (k + 1);
    // length counts the digits alone, so the bytes of words already inserted do not matter:
    // 123456789 is cut at 5, then at 1. Stopping here keeps a unit word from leading the text, so
    // 9999 stays bare.
    if (length <= digits) break;
    out.insert(length - digits, kUnitWords[k]);
  }
}

void TextUtil::seperateByCommaF(std::string& out, double x, int decimals) {
  if (decimals < 0) decimals = 0;
  if (decimals > 30) decimals = 30;
  // This call only measures, because a large double can print hundreds of digits.
  const int needed = std::snprintf(nullptr, 0, "%.*f", decimals, x);
  if (needed <= 0) {
    out.clear();
    return;
  }
  // The extra byte takes the terminator snprintf writes; the resize below drops it again.
  std::string text(static_cast<size_t>(needed) + 1, '\0');
  std::snprintf(&text[0], text.size(), "%.*f", decimals, x);
  text.resize(static_cast<size_t>(needed));
  size_t point = text.find('.');
  if (point == std::string::npos) point = text.size();
  // Only the digits before the point are grouped: 1234.5 with two decimals becomes 1,234.50.
  groupDigits(text, point, (!text.empty() && text[0] == '-') ? 1 : 0, ",");
  out = text;
}

void TextUtil::seperateByComma(std::string& out, unsigned long long n) {
  out = std::to_string(n);
  groupDigits(out, out.size(), 0, ",");
}
