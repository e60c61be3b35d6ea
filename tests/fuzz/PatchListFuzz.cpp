// Patch-list cutting and entry splitting against a small model of the rules:
// the text is the lines each ended by CR LF; the critical section is what lies
// between the ten-character heading and "[NORMAL]"; the normal section starts
// just past the marker and its CR LF (without a marker: at the heading's
// tenth character); both are trimmed of characters up to code 32; the normal
// list is the critical entries followed by the normal section's lines.
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/ModelLines.h"
#include "core/LineSeparetor.h"
#include "core/PatchList.h"
#include "core/TextList.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using arvenhold::fuzz::modelLines;
using Lines = std::vector<std::string>;

bool isTrimmed(unsigned char c) { return c <= 32; }

std::string trimmed(std::string text) {
    const auto first = std::find_if_not(text.begin(), text.end(), isTrimmed);
    const auto last = std::find_if_not(text.rbegin(), text.rend(), isTrimmed).base();
    return first < last ? std::string(first, last) : std::string();
}

std::string from(const std::string& text, std::size_t index) { return index < text.size() ? text.substr(index) : ""; }

struct ModelSections {
    Lines critical;
    Lines normal;
};

ModelSections modelCut(const Lines& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    const std::size_t marker = text.find("[NORMAL]");
    ModelSections model;
    std::string normalText;
    if (marker == std::string::npos) {
        normalText = from(text, 9);
    } else {
        if (marker > 10) model.critical = modelLines(trimmed(text.substr(10, marker - 10)));
        normalText = from(text, marker + 10);
    }
    std::string joined;
    for (const auto& line : model.critical) joined += line + "\r\n";
    model.normal = modelLines(joined + trimmed(normalText));
    return model;
}

void checkSplitLine(const std::string& line) {
    const auto [path, rest] = arvenhold::core::splitLine(line);
    const auto separator = line.find(';');
    if (separator == std::string::npos) {
        FUZZ_CHECK(path.empty() && rest == line);
    } else {
        FUZZ_CHECK(path.find(';') == std::string::npos);
        FUZZ_CHECK(path + ";" + rest == line);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const Lines lines = arvenhold::core::splitTextIntoLines(text);
    FUZZ_CHECK(lines == modelLines(text));

    const auto sections = arvenhold::core::cutPatchList(lines);
    const ModelSections model = modelCut(lines);
    FUZZ_CHECK(sections.critical == model.critical);
    FUZZ_CHECK(sections.normal == model.normal);
    FUZZ_CHECK(sections.normal.size() >= sections.critical.size());
    FUZZ_CHECK(std::equal(sections.critical.begin(), sections.critical.end(), sections.normal.begin()));
    for (const auto& line : sections.normal) {
        FUZZ_CHECK(line.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos);
        checkSplitLine(line);
    }
    return 0;
}
