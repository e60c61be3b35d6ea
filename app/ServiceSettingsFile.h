#pragma once

#include "core/ServiceHosts.h"

#include <cstdint>
#include <filesystem>
#include <vector>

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

// Every place of "Arvenhold.ini", in the order they apply: the machine's
// (/etc/arvenhold/, for a packaged launcher in /usr/bin, which has no file
// beside it), the one beside the executable, and the user's own
// (~/.config/arvenhold/ or %APPDATA%\Arvenhold\). A later file wins over an
// earlier one for each setting it names. Any thread.
std::vector<std::filesystem::path> serviceSettingsFiles();

// The hosts of the build overridden by each file in turn.
core::ServiceHosts applyServiceSettingsFiles(core::ServiceHosts hosts, const std::vector<std::filesystem::path>& files);

// The rate cap of the last file that names a rate (0, none, without one).
std::int64_t maxDownloadRate(const std::vector<std::filesystem::path>& files);

}  // namespace arvenhold::app
