/*
 * Converts a time point to whole seconds, then to local calendar time, then to text; strftime
 * returns 0 when the text does not fit, which gives an empty string.
 */
#include "update/LocalDateTime.h"

#include "platform/File.h"

#include <ctime>

namespace arvenhold::update {

std::string localDateTimeText(std::chrono::system_clock::time_point moment) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(moment);
    const std::tm local = platform::localTime(seconds);
    char text[128];
    const std::size_t length = std::strftime(text, sizeof text, "%x %X", &local);
    return std::string(text, length);
}

}  // namespace arvenhold::update
