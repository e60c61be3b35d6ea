/*
 * Writes a count of seconds as a fixed-form UTC text and reads it back. Reading checks the shape,
 * then the calendar date, and finally writes the result again and compares, so each accepted time
 * has exactly one spelling.
 */
#include "core/UtcTimeText.h"

#include <chrono>
#include <cstdio>

#include "core/FieldLines.h"

namespace arvenhold::core {

std::string utcTimeText(std::int64_t secondsSinceEpoch) {
    using namespace std::chrono;
    const sys_seconds time{seconds{secondsSinceEpoch}};
    // floor rounds down before 1970 too, which keeps the clock part from going negative: -1 gives
    // midnight of 1969-12-31 and 86399 seconds, written as 23:59:59.
    const auto midnight = floor<days>(time);
    const year_month_day date{midnight};
    const hh_mm_ss clock{time - midnight};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()));
    return text;
}

std::int64_t parseUtcTimeText(std::string_view text) {
    using namespace std::chrono;
    constexpr std::string_view pattern = "dddd-dd-ddTdd:dd:ddZ";
    // Equal length is established first, so pattern[i] stays in range; the loop ends at the first
    // character that does not fit.
    bool shaped = text.size() == pattern.size();
    for (std::size_t i = 0; shaped && i < text.size(); ++i) {
        shaped = pattern[i] == 'd' ? (text[i] >= '0' && text[i] <= '9') : text[i] == pattern[i];
    }
    if (!shaped) throw DocumentFormatError("the time " + std::string(text) + " is not written YYYY-MM-DDTHH:MM:SSZ");
    // Needs no digit check of its own, because the shape test has already proved that these
    // positions hold digits.
    auto number = [&](std::size_t at, std::size_t length) {
        int value = 0;
        for (char c : text.substr(at, length)) value = value * 10 + (c - '0');
        return value;
    };
    const year_month_day date{year{number(0, 4)}, month{static_cast<unsigned>(number(5, 2))},
                              day{static_cast<unsigned>(number(8, 2))}};
    // Catches dates such as February 30, which year_month_day can hold but which have no valid day
    // count.
    if (!date.ok()) throw DocumentFormatError("the date of " + std::string(text) + " does not exist");
    const std::int64_t secondsSinceEpoch =
        sys_days{date}.time_since_epoch() / seconds{1} + number(11, 2) * 3600 + number(14, 2) * 60 + number(17, 2);
    // Out-of-range clock fields (25 o'clock, minute 61) do not write back the same.
    if (utcTimeText(secondsSinceEpoch) != text) {
        throw DocumentFormatError("the time " + std::string(text) + " does not exist");
    }
    return secondsSinceEpoch;
}

}  // namespace arvenhold::core
