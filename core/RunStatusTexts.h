#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace arvenhold::core {

// A status-line text that an update run composes in the player's language
// (the closing texts are status codes, core/StatusTexts.h).
struct RunText {
    const char* russian;
    const char* english;
};

inline constexpr RunText listErrorText{"Произошла ошибка, попробуйте позже.", "An error occurred, try again later."};
inline constexpr RunText scanText{"Идет проверка файлов, пожалуйста подождите!", "Scan of files, please wait"};
inline constexpr RunText downloadText{"Скачиваю : ", "Download : "};  // followed by the file's name
inline constexpr RunText installText{"Обновляю : ", "Updating : "};   // followed by the file's name
inline constexpr RunText downloadStoppedText{"Отмена", "Cancel"};
inline constexpr RunText directoryBusyText{"Эта папка уже обновляется.", "Another update of this folder is under way."};
// The signed release manifest has expired: nothing is installed, and the
// likeliest cause on the player's side is a wrong clock.
inline constexpr RunText updateInformationExpiredText{
    "Сведения об обновлении устарели, проверьте дату и время.",
    "The update information is out of date, check the date and time."};
inline constexpr RunText generalErrorText{"Ошибка, пожайлуйста попробуйте позже!", "Error, please try late again"};

// The text an update run last composed for the status line; empty when a run
// begins. The window and the headless patcher keep one each. Not thread-safe:
// one thread (the main thread) uses it.
class RunStatusLine {
public:
    // Composes `text` in `language` followed by `name` and returns it. For a
    // language other than 0 and 1 the text stays as it was.
    const std::string& compose(std::int32_t language, const RunText& text, std::string_view name = {});
    // The last text composed; shown once more just before a closing code.
    const std::string& last() const { return text_; }
    void clear() { text_.clear(); }

private:
    std::string text_;
};

}  // namespace arvenhold::core
