#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace arvenhold::core {

// The status codes that workers set and the status line shows. One text per
// code, the same in both languages.
enum StatusCode : std::int32_t {
    statusNone = -1,
    statusDownload = 0,
    statusCheckingCompleted = 1,
    statusErrorTryLater = 2,
    statusScanOfFiles = 3,
    statusAllFilesUpdated = 4,
    statusCancel = 5,
    statusCanceledUpdates = 6,
    statusPatchUpToDate = 7,
    statusErrorTryLateAgain = 8,
    statusUpdating = 9,
    statusCheckingVersion = 10,
    statusVersionCheckFailed = 11,
    statusWaitForSoftwareUpdate = 12,
    statusRestartNow = 13,
};

// The status line when the release manifest has expired: nothing is
// installed, and the likeliest cause on the player's side is a wrong clock.
inline constexpr const char* updateInformationOutOfDateRussian =
    "Сведения об обновлении устарели, проверьте дату и время.";
inline constexpr const char* updateInformationOutOfDateEnglish =
    "The update information is out of date, check the date and time.";

// The text of a status code; nothing for codes outside 0 to 13.
std::optional<std::string> statusText(std::int32_t code);

// A text that the workers compose in the current language: `russian` for
// language 0, `english` for 1, nothing for any other language.
std::optional<std::string> textInLanguage(std::int32_t language, const char* russian, const char* english);

}  // namespace arvenhold::core
