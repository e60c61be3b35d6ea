#pragma once

#include "core/ServiceHosts.h"

#include <filesystem>

namespace arvenhold::app {

// The optional service settings file "Arvenhold.ini" beside the executable.
// Its section [Service] may name DownloadHost, CustomListHost and WebHost;
// each one present and not empty replaces the host of the build. A missing or
// unreadable file changes nothing.
core::ServiceHosts applyServiceSettingsFile(core::ServiceHosts hosts, const std::filesystem::path& file);

// The file's place: the directory of the running executable + "Arvenhold.ini".
std::filesystem::path serviceSettingsFileBesideExecutable();

}  // namespace arvenhold::app
