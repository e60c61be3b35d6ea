/*
 * Builds a run's status line and keeps it; when no text is chosen for the language, the previous
 * line stays.
 */
#include "app/RunStatusTexts.h"

#include "app/StatusTexts.h"

namespace arvenhold::app {

const std::string& RunStatusLine::compose(std::int32_t language, const RunText& text, std::string_view name) {
    if (auto chosen = textInLanguage(language, text.russian, text.english)) text_ = *chosen + std::string(name);
    return text_;
}

}  // namespace arvenhold::app
