/*
 * Replaces the stored line only when a text is chosen; the returned reference changes with the
 * next compose or clear.
 */
#include "core/RunStatusTexts.h"

#include "core/StatusTexts.h"

namespace arvenhold::core {

const std::string& RunStatusLine::compose(std::int32_t language, const RunText& text, std::string_view name) {
    if (auto chosen = textInLanguage(language, text.russian, text.english)) text_ = *chosen + std::string(name);
    return text_;
}

}  // namespace arvenhold::core
