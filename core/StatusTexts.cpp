/*
 * Turns status codes and language numbers into the text to show. Both functions give nothing for a
 * number they do not know, so callers must handle an empty result.
 */
#include "core/StatusTexts.h"

#include <array>

namespace arvenhold::core {

std::optional<std::string> statusText(std::int32_t code) {
    // The position in this table is the code, so the order must follow StatusCode. Keep the size
    // equal to the number of texts: a missing one would leave a null pointer that still passes the
    // range check below.
    static constexpr std::array<const char*, 14> texts = {
        "Download",
        "Checking successfully completed!",
        "An error occurred, try again later.",
        "Scan of files, please wait.",
        "All files were successfully updated!",
        "Cancel",
        "You canceled Updates.",
        "Your patch is up to date.",
        "Error, please try late again!",
        "Updating",
        "Checking program version...",
        "An error occurred while trying to update.",
        "Wait for the software update!",
        "The program restart now.",
    };
    // The negative test comes first because statusNone is -1, which the cast below would turn into
    // a huge index.
    if (code < 0 || code >= static_cast<std::int32_t>(texts.size())) return std::nullopt;
    return texts[static_cast<std::size_t>(code)];
}

std::optional<std::string> textInLanguage(std::int32_t language, const char* russian, const char* english) {
    if (language == 0) return russian;
    if (language == 1) return english;
    return std::nullopt;
}

}  // namespace arvenhold::core
