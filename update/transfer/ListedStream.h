#pragma once

#include "core/ReleaseManifest.h"
#include "platform/HttpClient.h"
#include "update/transfer/ResilientDownload.h"
#include "update/transfer/StreamFile.h"

#include <filesystem>

namespace arvenhold::update {

// Fetches the stream that a signed release lists as `listed` into `file`
// (whose bytes lie in the file `stored`)
// through the run's resilient download: by its hash ("by-hash/sha256/<hex>"
// below the root of each download host, which all serve the same publish),
// with its retries, mirrors and resumes, continuing the bytes `file` kept
// from an earlier run.
//
// A host that sends more bytes than listed serves another file: it is left
// for the run (WrongStreamFromHost) and the next host starts over from byte
// 0. Once a transfer ends, the SHA-256 of the whole file (the bytes kept
// from earlier runs included) must be the listed one. When it is not and
// one host sent the whole stream, that host is left for the run and the
// next one sends the file from byte 0; otherwise (or from the last host)
// the file is fetched once more from byte 0 (a kept stream spoilt by a bad
// mirror or on the disk must not spoil the file for good), and a further
// mismatch throws core::TrustRefused. The stream file hears of the start-over
// as of any answer, so an unpack that follows it starts over too.
//
// `fetched`: a transfer of at most the listed bytes into `file` ended
// already (a host answered a range with the whole stream); its content is
// checked first, as that of the first fetch.
//
// Worker thread only. Throws what the resilient download throws, and
// std::system_error when `stored` cannot be read back.
void fetchListedStream(ResilientDownload& downloads, platform::HttpClient& client, const core::ManifestFile& listed,
                       StreamFile& file, const std::filesystem::path& stored, bool fetched = false);

}  // namespace arvenhold::update
