// The published version text as compared: the model drops one leading UTF-8
// byte order mark, then blanks, tabs and line breaks at both ends. Padding
// a normalised text again with a mark and blanks never changes what it is
// compared as, so a hand-edited Version.txt cannot trigger a reinstall.
#include "core/VersionText.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string model(std::string_view text) {
    if (text.substr(0, 3) == byteOrderMark) text = text.substr(3);
    while (!text.empty() && isBlank(text.front())) text = text.substr(1);
    while (!text.empty() && isBlank(text.back())) text = text.substr(0, text.size() - 1);
    return std::string(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using arvenhold::core::normalizedVersionText;
    if (size == 0) return 0;
    // The first byte chooses the padding tried around the result.
    const std::string padding[] = {"", " ", "\r\n", "\t \n", " \r\n\r\n"};
    const std::string& before = padding[data[0] % 5];
    const std::string& after = padding[data[0] / 5 % 5];
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

    const std::string normal = normalizedVersionText(text);
    FUZZ_CHECK(normal == model(text));
    FUZZ_CHECK(text.find(normal) != std::string_view::npos);
    if (!normal.empty()) FUZZ_CHECK(!isBlank(normal.front()) && !isBlank(normal.back()));
    if (std::string_view(normal).starts_with(byteOrderMark)) return 0;
    FUZZ_CHECK(normalizedVersionText(before + normal + after) == normal);
    FUZZ_CHECK(normalizedVersionText(std::string(byteOrderMark) + before + normal + after) == normal);
    return 0;
}
