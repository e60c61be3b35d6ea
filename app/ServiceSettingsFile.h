#pragma once

#include "core/ServiceHosts.h"

#include <cstdint>
#include <filesystem>

namespace arvenhold::app {

// The optional service settings file "Arvenhold.ini" beside the executable.
// Its section [Service] may name DownloadHost, CustomListHost and WebHost;
// each one present and not empty replaces the host of the build.
// DownloadHost may list several hosts separated by commas: the first is the
// download host, the others its mirrors. A missing or unreadable file
// changes nothing.
core::ServiceHosts applyServiceSettingsFile(core::ServiceHosts hosts, const std::filesystem::path& file);

// [Network] MaxRate of the same file ("5M", "800K", bytes per second): the
// cap on the download rate, 0 for none (also when missing or not a rate,
// which is logged).
std::int64_t maxDownloadRate(const std::filesystem::path& file);

// The file's place: the directory of the running executable + "Arvenhold.ini".
std::filesystem::path serviceSettingsFileBesideExecutable();

}  // namespace arvenhold::app
