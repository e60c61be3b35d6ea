// The server list reader against a model of its rules: an optional UTF-8
// byte order mark, then exactly five lines; the first, without blanks and
// tabs around it, is an optional minus sign and decimal digits within the
// 32-bit range; the other four are the names as they stand.
#include "core/ServerList.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/ModelLines.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace {

std::optional<std::int32_t> modelCount(std::string line) {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.erase(0, 1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
    const bool negative = !line.empty() && line.front() == '-';
    const std::string digits = negative ? line.substr(1) : line;
    if (digits.empty()) return std::nullopt;
    std::int64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) return std::nullopt;
    }
    if (negative) value = -value;
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view body(reinterpret_cast<const char*>(data), size);
    const auto lines = arvenhold::core::serverListLines(body);
    if (body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3);
    FUZZ_CHECK(lines == arvenhold::fuzz::modelLines(body));

    const auto list = arvenhold::core::readServerList(lines);
    const auto count = lines.size() == 5 ? modelCount(lines[0]) : std::nullopt;
    FUZZ_CHECK(list.has_value() == count.has_value());
    if (!list) return 0;
    FUZZ_CHECK(list->count == *count);
    for (std::size_t i = 0; i < 4; ++i) FUZZ_CHECK(list->names[i] == lines[i + 1]);
    for (int tab = 1; tab <= 4; ++tab)
        FUZZ_CHECK(arvenhold::core::serverTabShown(tab, list->count) == (tab == 1 || tab <= list->count));
    return 0;
}
