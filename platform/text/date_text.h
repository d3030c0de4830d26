// DATE values: their valid range, and their text as the en-US locale writes it.
#pragma once

#include <string>

namespace cvplat::date_detail {

// From 1 January 100 to the last moment of 31 December 9999: whole parts -657434 to 2958465.
// NaN is outside.
bool IsValidDate(double date);

// "M/d/yyyy h:mm:ss AM", rounded to the second. Midnight leaves the time out, and 30 December
// 1899 (day 0) leaves the date out, unless the time is midnight too: that is "12:00:00 AM".
// False for a date outside the valid range.
bool FormatDate(double date, std::string* out);

}  // namespace cvplat::date_detail
