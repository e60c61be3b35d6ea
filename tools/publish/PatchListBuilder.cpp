/*
 * Builds the streams and the patch list of one server from a client folder, and reports what
 * changed. A run checks the folder, reads the list in force, then digests or compresses the files
 * in parallel under temporary names, and only when all of them succeed renames the streams into
 * place and writes the new list. Obsolete streams go last. Write times tie the steps together: a
 * stream newer than the list is taken as left by an unfinished build, so the list must be written
 * after the streams it names.
 */
#include "tools/publish/PatchListBuilder.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <numeric>
#include <set>
#include <sstream>
#include <system_error>

#include "core/ChunkIndex.h"
#include "core/Md5.h"
#include "core/PatchListText.h"
#include "core/PublishedNames.h"
#include "platform/AtomicFile.h"
#include "platform/File.h"
#include "platform/Terminal.h"
#include "tools/common/ProgressLine.h"
#include "tools/publish/Bzip2File.h"
#include "tools/publish/ClientTree.h"
#include "tools/publish/CriticalPatterns.h"
#include "tools/publish/DeltaSize.h"
#include "tools/publish/DigestCache.h"
#include "tools/publish/FileHelpers.h"
#include "tools/publish/NameRules.h"
#include "tools/publish/PrintablePath.h"
#include "tools/publish/WorkPool.h"

namespace arvenhold::publish {
namespace fs = std::filesystem;

namespace {

enum class Outcome { unchanged, added, changed };

// One per client file, at the same index as in the tree's file list. The functions that combine
// the two rely on this.
struct FileResult {
    Outcome outcome = Outcome::unchanged;
    std::string digest;
    std::uintmax_t streamSize = 0;
    bool compressed = false;
    bool indexed = false;  // a chunk index was written beside the new stream
    FetchSize fetch;       // for an added or changed file
};

fs::path streamPath(const fs::path& folder, const std::string& relative) {
    return folder / core::streamPathFor(relative);
}

fs::path indexPath(const fs::path& folder, const std::string& relative) {
    return folder / core::chunkIndexPathFor(relative);
}

// Writes `bytes` under the fixed temporary name of `target`, renamed later
// together with the rest of the build. Throws std::system_error.
void writeTemporary(const fs::path& target, const std::string& bytes) {
    // The name is derived from the target alone, so the renaming step and the cleanup find the
    // file again without being told about it.
    const fs::path temporary = platform::temporaryNameFor(target);
    const platform::FileDescriptor out = platform::openFile(temporary, platform::FileAccess::createOrTruncate, 0644);
    if (!platform::writeAll(out.get(), bytes.data(), bytes.size()))
        throw std::system_error(errno, std::generic_category(), "cannot write " + temporary.string());
}

// The list that is in force now: digests by path, and when it was written.
struct PublishedList {
    std::map<std::string, std::string> digests;
    // The earliest possible time stands for a missing list, so that no stream or index passes as
    // current against it.
    fs::file_time_type writtenAt = fs::file_time_type::min();
};

PublishedList readPublishedList(const fs::path& listFile) {
    PublishedList list;
    if (!fs::is_regular_file(listFile)) return list;
    list.digests = core::readPatchListDigests(readWholeFile(listFile));
    list.writtenAt = fs::last_write_time(listFile);
    return list;
}

void removeLeftoverTemporaries(const fs::path& folder) {
    if (!fs::is_directory(folder)) return;
    // Collected first and removed afterwards, because it is unspecified whether a running
    // directory walk notices removals.
    std::vector<fs::path> leftovers;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file() && platform::isTemporaryName(entry.path().filename().string())) {
            leftovers.push_back(entry.path());
        }
    }
    for (const auto& path : leftovers) fs::remove(path);
}

// Made for a single run. run() fills cache_ before the threads start, and they share it and the
// published list while each works on a file of its own.
class Build {
public:
    explicit Build(const BuildOptions& options)
        : options_(options), folder_(options.outDir / core::patchListFolder(options.server)) {}

    BuildReport run() {
        // Taken before the folder is scanned, so the start time stored in the cache is not later
        // than the listing of any file.
        const std::int64_t startedAt = fileClockSeconds();
        // A refused client folder throws here, before anything in the output folder is touched.
        const ClientTree tree = checkedTree();
        const CriticalPatterns patterns =
            options_.criticalFile ? CriticalPatterns::fromFile(*options_.criticalFile) : CriticalPatterns();
        // Read before any stream is replaced. The same copy later serves to tell added from
        // changed files and to find the removed ones, when the file on disk is already the new
        // list.
        const PublishedList published = readPublishedList(folder_ / core::patchListName);
        const std::string clientFolder = fs::canonical(options_.clientDir).string();
        cache_ = loadDigestCache(cachePath(), clientFolder);
        removeLeftoverTemporaries(folder_);
        createStreamFolders(tree);

        std::vector<FileResult> results(tree.files.size());
        // A failure removes the temporaries that are left. Streams already renamed stay, but they
        // are newer than the old list, so the next build compresses them again instead of trusting
        // them.
        try {
            publishStreams(tree, published, results);
        } catch (...) {
            removeLeftoverTemporaries(folder_);
            throw;
        }
        const std::vector<core::PatchEntry> list = entries(tree, patterns, results);
        // Written only now, so that it is not older than the streams it names; isCurrentStream
        // would otherwise reject them in the next build. It is rewritten even when nothing
        // changed.
        platform::writeFileAtomically(folder_ / core::patchListName, core::composePatchList(list));
        platform::writeFileAtomically(cachePath(),
                                      composeDigestCache(digestsOf(tree, results, clientFolder, startedAt)));
        BuildReport report = summarise(tree, published, results);
        report.critical = static_cast<std::size_t>(
            std::count_if(list.begin(), list.end(), [](const core::PatchEntry& entry) { return entry.critical; }));
        // Runs after the new list is in force, so a stream that the old list names is not deleted
        // while that list is still the served one.
        report.removed = removeObsoleteStreams(tree, published);
        report.unmatchedPatterns = patterns.unmatched(relativePaths(tree));
        return report;
    }

private:
    ClientTree checkedTree() const {
        if (!fs::is_directory(options_.clientDir)) {
            throw std::runtime_error("the client folder " + options_.clientDir.string() + " does not exist");
        }
        const fs::path client = fs::canonical(options_.clientDir);
        // The output folder may not exist before the first build, which canonical would refuse;
        // the weak form resolves as much of the path as exists.
        const fs::path out = fs::weakly_canonical(options_.outDir);
        // Both directions are tested. An output folder inside the client folder would have its own
        // streams scanned as client files.
        if (isInside(out, client) || isInside(client, out)) {
            throw std::runtime_error("the output folder and the client folder must not lie inside each other");
        }
        ClientTree tree = scanClientTree(client);
        std::vector<std::string> problems = tree.problems;
        for (auto& problem : unpublishableNames(relativePaths(tree))) problems.push_back(std::move(problem));
        // Scan problems and name problems are gathered first, so that one run reports them all.
        if (!problems.empty()) throw BuildRefused(std::move(problems));
        return tree;
    }

    static std::vector<std::string> relativePaths(const ClientTree& tree) {
        std::vector<std::string> paths;
        for (const auto& file : tree.files) paths.push_back(file.relative);
        return paths;
    }

    void createStreamFolders(const ClientTree& tree) const {
        // Starts with the server's folder itself, so that it exists even for an empty client
        // folder. The folders are made before the threads start, which can then write without
        // creating any.
        std::set<fs::path> folders{folder_};
        for (const auto& file : tree.files) folders.insert(streamPath(folder_, file.relative).parent_path());
        for (const auto& folder : folders) fs::create_directories(folder);
    }

    // Digests every file and compresses those that are new or changed, the
    // largest first so that the threads run out of work at about the same time.
    void publishStreams(const ClientTree& tree, const PublishedList& published, std::vector<FileResult>& results) {
        std::vector<std::size_t> order(tree.files.size());
        // Filled with 0, 1, 2 and so on, then sorted by size: files of 5, 90 and 20 bytes give the
        // order 1, 2, 0. The files and results themselves are not moved.
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return tree.files[a].stamp.size > tree.files[b].stamp.size;
        });
        // The typed zero makes the sum a uintmax_t; a plain 0 would add up in an int.
        const std::uintmax_t total =
            std::accumulate(tree.files.begin(), tree.files.end(), std::uintmax_t{0},
                            [](std::uintmax_t sum, const ClientFile& f) { return sum + f.stamp.size; });
        tools::ProgressLine progress(stderr, platform::isTerminal(stderr), "publishing");
        progress.setFiles(0, tree.files.size());
        progress.setBytes(0, total);
        // Each task writes only the slot of its own file, at the original index, so the results
        // need no lock. The progress line is shared by all tasks.
        runInParallel(order.size(), options_.threads, [&](std::size_t i) {
            results[order[i]] = publishOne(tree.files[order[i]], published, progress);
        });
        // Brings the new data to disk before the renames below, so that a crash cannot leave a
        // final name pointing to content that was never written. One flush serves the whole build,
        // and none is needed when nothing was compressed.
        if (std::any_of(results.begin(), results.end(), [](const FileResult& r) { return r.compressed; })) {
            platform::flushFileSystem(folder_);
        }
        // A stream and its index go into place together; an index left by
        // an earlier stream of the file goes with the stream it described.
        for (std::size_t i = 0; i < results.size(); ++i) {
            const auto& relative = tree.files[i].relative;
            const fs::path index = indexPath(folder_, relative);
            if (!results[i].compressed) {
                // The file is unchanged and keeps its stream; its index stays only if it is as old
                // as the list or older. Removing an index that does not exist is no error.
                if (!isCurrentStream(index, published)) fs::remove(index);
                continue;
            }
            const fs::path stream = streamPath(folder_, relative);
            fs::rename(platform::temporaryNameFor(stream), stream);
            if (results[i].indexed) {
                fs::rename(platform::temporaryNameFor(index), index);
            } else {
                fs::remove(index);
            }
        }
    }

    FileResult publishOne(const ClientFile& file, const PublishedList& published, tools::ProgressLine& progress) const {
        const fs::path stream = streamPath(folder_, file.relative);
        const auto listed = published.digests.find(file.relative);
        FileResult result;
        // Decided by the old list alone. A listed file whose stream is missing or newer than the
        // list therefore counts as changed even when its digest is the same.
        result.outcome = listed == published.digests.end() ? Outcome::added : Outcome::changed;
        // Both tests come before the digest, which may mean reading the whole file. Without a
        // usable stream the file is compressed in any case, and that yields the digest too.
        if (listed != published.digests.end() && isCurrentStream(stream, published)) {
            result.digest = currentDigest(file);
            if (result.digest == listed->second) {
                // The full size is added although the file may not have been read, because the
                // total was summed over all files.
                progress.addBytes(file.stamp.size);
                progress.addFiles(1);
                return {Outcome::unchanged, result.digest, fs::file_size(stream), false};
            }
        }
        const CompressedFile compressed =
            compressFileToBzip2(file.source, platform::temporaryNameFor(stream), options_.threads,
                                [&](std::size_t bytes) { progress.addBytes(bytes); });
        progress.addFiles(1);
        // The digest comes from the compression itself, so the list describes the bytes that went
        // into the stream even if the file has changed since the scan.
        result.digest = update::digestText(compressed.digest);
        result.streamSize = compressed.compressedSize;
        result.compressed = true;
        // The default is the whole stream, which holds for an added file and for one without a
        // chunk index.
        result.fetch = {compressed.compressedSize, compressed.compressedSize, false};
        if (compressed.index) {
            const std::string index = core::writeChunkIndex(*compressed.index);
            writeTemporary(indexPath(folder_, file.relative), index);
            result.indexed = true;
            // Only a changed file has an earlier stream to compare with. That stream is still in
            // place here, because this function writes under temporary names and the renames wait
            // until every file is done.
            if (result.outcome == Outcome::changed) {
                result.fetch = fetchFromPrevious(file.relative, published, *compressed.index, index.size());
            }
        }
        return result;
    }

    // What a launcher holding the listed file fetches for its new content,
    // by the launcher's own plan: the index and the ranges of the chunks it
    // lacks, or the index and the whole stream when the plan says so; the
    // stream alone when the previous stream cannot be read.
    FetchSize fetchFromPrevious(const std::string& relative, const PublishedList& published,
                                const core::ChunkIndex& next, std::size_t indexBytes) const {
        const FetchSize whole{next.streamBytes, next.streamBytes, false};
        const fs::path stream = streamPath(folder_, relative);
        const fs::path index = indexPath(folder_, relative);
        if (!isCurrentStream(stream, published)) return whole;
        // An index newer than the list may describe another stream, so an empty path is passed in
        // its place.
        const auto held = previousChunks(stream, isCurrentStream(index, published) ? index : fs::path());
        if (!held) return whole;
        const core::DeltaPlan plan = core::planDelta(next, core::chunkPlaces(next), *held);
        return {core::deltaFetchBytes(plan, next, indexBytes), next.streamBytes, !plan.wholeFile};
    }

    // The digest the cache holds for an unchanged stat, else the file's own.
    std::string currentDigest(const ClientFile& file) const {
        // A hit spares reading the file. The cache is asked with the stamp from the scan, so a
        // file whose stat has changed is digested anew.
        if (auto known = cache_.trustedDigest(file.relative, file.stamp)) return std::move(*known);
        return update::digestText(update::fileDigest(file.source));
    }

    fs::path cachePath() const { return digestCachePath(options_.outDir, options_.server); }

    // What the next build may take from this one: each file's stat as the
    // folder was listed (before it was read) and the digest now published.
    static DigestCache digestsOf(const ClientTree& tree, const std::vector<FileResult>& results,
                                 const std::string& clientFolder, std::int64_t startedAt) {
        // Pairing the earlier stat with the later digest is deliberate: a file that changed in
        // between shows a different stat next time, and its entry is then not used.
        DigestCache cache{clientFolder, startedAt, {}};
        for (std::size_t i = 0; i < tree.files.size(); ++i) {
            cache.entries.emplace(tree.files[i].relative, DigestCacheEntry{tree.files[i].stamp, results[i].digest});
        }
        return cache;
    }

    // A stream written after the list in force was written belongs to a
    // build that did not finish; its content is not what the list says.
    static bool isCurrentStream(const fs::path& stream, const PublishedList& published) {
        std::error_code error;
        // A missing file sets the error code instead of throwing and so counts as not current.
        const auto writtenAt = fs::last_write_time(stream, error);
        // Equal times count as current, since a stream and the list can be written within one tick
        // of the file system's clock.
        return !error && fs::is_regular_file(stream) && writtenAt <= published.writtenAt;
    }

    static std::vector<core::PatchEntry> entries(const ClientTree& tree, const CriticalPatterns& patterns,
                                                 const std::vector<FileResult>& results) {
        std::vector<core::PatchEntry> list;
        for (std::size_t i = 0; i < tree.files.size(); ++i) {
            list.push_back(
                {core::listPath(tree.files[i].relative), results[i].digest, patterns.matches(tree.files[i].relative)});
        }
        return list;
    }

    static BuildReport summarise(const ClientTree& tree, const PublishedList& published,
                                 const std::vector<FileResult>& results) {
        BuildReport report;
        for (std::size_t i = 0; i < tree.files.size(); ++i) {
            const auto& file = tree.files[i];
            const auto& result = results[i];
            report.clientBytes += file.stamp.size;
            report.streamBytes += result.streamSize;
            // The compressed sums cover only the work of this run, while the two sums above cover
            // every published file.
            if (result.compressed) {
                report.compressedFrom += file.stamp.size;
                report.compressedTo += result.streamSize;
            }
            if (result.outcome == Outcome::unchanged) ++report.unchanged;
            const bool known = published.digests.count(file.relative) > 0;
            // A path and its fetch size are appended together, so the two vectors stay aligned;
            // printList pairs them by index.
            if (result.outcome != Outcome::unchanged) {
                (known ? report.changed : report.added).push_back(file.relative);
                (known ? report.changedSizes : report.addedSizes).push_back(result.fetch);
            }
        }
        return report;
    }

    // Removes every stream that the new list does not name, then the folders
    // that this leaves empty. Returns the paths that the old list named and
    // the new one does not.
    std::vector<std::string> removeObsoleteStreams(const ClientTree& tree, const PublishedList& published) const {
        // Built from folder_ in the same way as the paths the walk below returns, so that the two
        // compare equal. The list's own path is included as well.
        std::set<fs::path> wanted{folder_ / core::patchListName};
        for (const auto& file : tree.files) {
            wanted.insert(streamPath(folder_, file.relative));
            wanted.insert(indexPath(folder_, file.relative));
        }
        std::vector<fs::path> obsolete;
        std::vector<fs::path> folders;
        // Only streams and chunk indexes are candidates for removal; any other file stays and
        // keeps its folder from being removed.
        for (const auto& entry : fs::recursive_directory_iterator(folder_)) {
            if (entry.is_directory()) {
                folders.push_back(entry.path());
            } else if ((entry.path().extension() == core::streamSuffix ||
                        core::isChunkIndexName(entry.path().filename().string())) &&
                       !wanted.count(entry.path())) {
                obsolete.push_back(entry.path());
            }
        }
        for (const auto& path : obsolete) fs::remove(path);
        // Sorting through reverse iterators gives descending order, which puts "a/b" before "a". A
        // parent is thus tested after its subfolders are gone and can itself be found empty.
        std::sort(folders.rbegin(), folders.rend());
        for (const auto& folder : folders) {
            if (fs::is_empty(folder)) fs::remove(folder);
        }
        std::set<std::string> current;
        for (const auto& file : tree.files) current.insert(file.relative);
        std::vector<std::string> removed;
        // Compares the two lists and not the files deleted above, so a stray stream that no list
        // named is deleted without being reported.
        for (const auto& [path, digest] : published.digests) {
            if (!current.count(path)) removed.push_back(path);
        }
        return removed;
    }

    // A reference, so the options must outlive the object. buildPatchList meets this by using the
    // object within a single expression.
    const BuildOptions& options_;
    fs::path folder_;
    DigestCache cache_;
};

std::string mebibytes(std::uintmax_t bytes) {
    std::ostringstream text;
    text.setf(std::ios::fixed);
    text.precision(1);
    // The cast comes before the division, which would otherwise drop the fraction: 1572864 bytes
    // give "1.5 MiB".
    text << static_cast<double>(bytes) / (1 << 20) << " MiB";
    return text.str();
}

std::string fetchText(const FetchSize& size) {
    std::string text = "fetch " + std::to_string(size.fetched) + " bytes";
    // A delta reads like "fetch 1200 bytes by delta of 50000", the second number being the size of
    // the whole stream.
    if (size.byDelta) text += " by delta of " + std::to_string(size.whole);
    return text;
}

constexpr std::size_t shownAtMost = 20;

void printList(std::ostream& out, const char* label, const std::vector<std::string>& paths,
               const std::vector<FetchSize>& sizes = {}) {
    // With 25 paths the first 20 are printed and the line after the loop says that 5 more follow.
    for (std::size_t i = 0; i < paths.size() && i < shownAtMost; ++i) {
        out << "  " << label << " " << shown(paths[i]);
        // The removed paths come without sizes, so the text in brackets is left out for them.
        if (i < sizes.size()) out << " (" << fetchText(sizes[i]) << ")";
        out << "\n";
    }
    if (paths.size() > shownAtMost) out << "  ... and " << paths.size() - shownAtMost << " more " << label << "\n";
}

}  // namespace

BuildReport buildPatchList(const BuildOptions& options) { return Build(options).run(); }

void printBuildReport(const BuildReport& report, std::ostream& out) {
    printList(out, "added", report.added, report.addedSizes);
    printList(out, "changed", report.changed, report.changedSizes);
    printList(out, "removed", report.removed);
    for (const auto& pattern : report.unmatchedPatterns)
        out << "  note: critical pattern \"" << pattern << "\" matches no file\n";
    // Removed files are not part of the sum, as the new list no longer holds them.
    const std::size_t files = report.added.size() + report.changed.size() + report.unchanged;
    out << files << " files (" << report.critical << " critical): " << report.added.size() << " added, "
        << report.changed.size() << " changed, " << report.removed.size() << " removed, " << report.unchanged
        << " unchanged\n";
    out << "compressed " << report.compressedFrom << " bytes (" << mebibytes(report.compressedFrom) << ") into "
        << report.compressedTo << " bytes (" << mebibytes(report.compressedTo) << ")\n";
    FetchSize total;
    // An added file enters both sums with its whole stream, so the difference between the two
    // totals is what the deltas of changed files save.
    for (const auto* sizes : {&report.addedSizes, &report.changedSizes}) {
        for (const FetchSize& size : *sizes) {
            total.fetched += size.fetched;
            total.whole += size.whole;
        }
    }
    out << "a launcher holding the previous publish fetches " << total.fetched << " bytes (" << mebibytes(total.fetched)
        << "); the new and changed streams whole are " << total.whole << " bytes (" << mebibytes(total.whole) << ")\n";
    out << "published " << report.clientBytes << " bytes (" << mebibytes(report.clientBytes) << ") as "
        << report.streamBytes << " bytes of streams (" << mebibytes(report.streamBytes) << ")\n";
}

}  // namespace arvenhold::publish
