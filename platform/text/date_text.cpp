#include "date_text.h"

#include <cmath>
#include <cstdio>

namespace cvplat::date_detail {

namespace {

constexpr double kFirstDay = -657434.0;  // 1 January 100
constexpr double kLastDay = 2958465.0;   // 31 December 9999
constexpr long long kSecondsPerDay = 24 * 60 * 60;
// Day 0 of DATE counted from 1 January 1970.
constexpr long long kDay0FromUnixEpoch = -25569;

struct CivilDate {
  long long year;
  unsigned month;
  unsigned day;
};

// Proleptic Gregorian calendar date of a day counted from 1 January 1970, by eras of 400 years
// that start on 1 March so that the leap day falls at the end of each year.
CivilDate FromDays(long long days) {
  days += 719468;  // from 1 March of year 0
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const long long dayOfEra = days - era * 146097;
  const long long yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const long long shiftedMonth = (5 * dayOfYear + 2) / 153;  // 0 is March
  const auto day = static_cast<unsigned>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
  const auto month = static_cast<unsigned>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
  return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

}  // namespace

bool IsValidDate(double date) {
  return date > kFirstDay - 1 && date < kLastDay + 1;
}

bool FormatDate(double date, std::string* out) {
  if (!IsValidDate(date)) return false;
  // Before day 0 the whole part counts backwards but the fraction is still the time of day.
  const double whole = std::trunc(date);
  long long day = static_cast<long long>(whole);
  long long seconds = std::llround(std::fabs(date - whole) * kSecondsPerDay);
  if (seconds == kSecondsPerDay) {
    seconds = 0;
    ++day;  // the calendar day after, whichever way the whole part counts
  }
  const bool showDate = day != 0;
  const bool showTime = seconds != 0 || !showDate;

  char text[64];
  int length = 0;
  if (showDate) {
    const CivilDate civil = FromDays(day + kDay0FromUnixEpoch);
    length = std::snprintf(text, sizeof text, "%u/%u/%04lld", civil.month, civil.day, civil.year);
  }
  if (showTime) {
    const long long hour = seconds / 3600;
    const long long hour12 = hour % 12 == 0 ? 12 : hour % 12;
    length += std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length),
                            "%s%lld:%02lld:%02lld %s", showDate ? " " : "", hour12,
                            seconds / 60 % 60, seconds % 60, hour < 12 ? "AM" : "PM");
  }
  out->assign(text, static_cast<std::size_t>(length));
  return true;
}

}  // namespace cvplat::date_detail
