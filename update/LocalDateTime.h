#pragma once

#include <chrono>
#include <string>

namespace arvenhold::update {

// The date and the time of a moment in the locale's formats (strftime "%x %X"
// in local time): the date, one blank, the time. The program sets LC_TIME from
// the user's environment once at start.
std::string localDateTimeText(std::chrono::system_clock::time_point moment);

}  // namespace arvenhold::update
