#include "core/PatchList.h"

namespace arvenhold::core {
namespace {

// 1-based position of the first critical character: just after the heading.
constexpr std::size_t criticalStart = patchListHeadingLength + 1;
// The normal section starts this many characters after the marker's first
// one: the marker and its CR LF.
constexpr std::size_t normalOffset = normalSectionMarker.size() + 2;
// Where the tail starts when the list has no marker.
constexpr std::size_t tailStartWithoutMarker = 10;

std::string_view trimControlAndBlank(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32) text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32) text.remove_suffix(1);
    return text;
}

// Characters from the 1-based `position` on, at most `count` of them.
std::string_view stretch(std::string_view text, std::size_t position, std::size_t count = std::string_view::npos) {
    if (position == 0 || position > text.size()) return {};
    return text.substr(position - 1, count);
}

}  // namespace

PatchSections cutPatchList(const TextList& listF) {
    const std::string text = joinLinesWithCrLf(listF);
    const auto found = text.find(normalSectionMarker);
    const std::size_t marker = found == std::string::npos ? 0 : found + 1;

    PatchSections sections;
    if (marker > criticalStart)
        sections.critical =
            splitTextIntoLines(trimControlAndBlank(stretch(text, criticalStart, marker - criticalStart)));

    const std::size_t tailStart = marker == 0 ? tailStartWithoutMarker : marker + normalOffset;
    const std::string_view tail = trimControlAndBlank(stretch(text, tailStart));
    sections.normal = splitTextIntoLines(joinLinesWithCrLf(sections.critical) + std::string(tail));
    return sections;
}

}  // namespace arvenhold::core
