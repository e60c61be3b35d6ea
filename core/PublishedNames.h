#pragma once

#include <string>
#include <string_view>

namespace arvenhold::core {

// The names under which the download host and the custom list host serve
// what the publisher writes and the launcher fetches. Both sides build every
// name and URL path from these, so they cannot drift apart.
inline constexpr std::string_view patchListName = "patchlist.patchl";
inline constexpr std::string_view serverListName = "Settings.txt";
inline constexpr std::string_view versionTextName = "Version.txt";
inline constexpr std::string_view successorName = "new_version.new";
// Appended to the successor's name for its detached signature.
inline constexpr std::string_view signatureSuffix = ".sig";
// Appended to a listed file's path for the bzip2 stream that carries it
// ("system/game.exe" is served as "system/game.exe.zip").
inline constexpr std::string_view streamSuffix = ".zip";
// Appended to a stream's name for the chunk index published beside it
// ("system/pack.dat.zip.idx").
inline constexpr std::string_view chunkIndexSuffix = ".idx";
// The custom lists are numbered 1 to this.
inline constexpr int customListCount = 3;

// "patchlist_<server>": the folder of a server's patch list and streams.
std::string patchListFolder(int server);

// "<path>.zip": the stream of the listed file `path`, relative to its
// server's patch list folder.
std::string streamPathFor(std::string_view path);

// "<path>.zip.idx": the chunk index of the listed file `path`'s stream.
std::string chunkIndexPathFor(std::string_view path);
// Whether a published file's name is that of a chunk index ("*.zip.idx").
bool isChunkIndexName(std::string_view name);

// "custom_patchlist<list>/list.patchl", relative to the custom list host's root.
std::string customListPath(int list);

}  // namespace arvenhold::core
