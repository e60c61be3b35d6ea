/*
 * Stores file digests as text between builds, so that a file whose stamp has not changed need not
 * be read again. loadDigestCache reads the text back and accepts it whole or not at all; whatever
 * it refuses becomes an empty cache, for which trustedDigest has no answers. composeDigestCache
 * and parseDigestCache describe the same layout and must change together.
 */
#include "tools/publish/DigestCache.h"

#include <time.h>

#include <algorithm>
#include <charconv>

#include "tools/common/CaughtFailure.h"
#include "tools/publish/FileHelpers.h"

namespace arvenhold::publish {
namespace fs = std::filesystem;

namespace {

// A cache with another first line is refused, so this text has to change with the layout, or older
// caches would be read wrongly.
constexpr std::string_view formatLine = "arvenhold-publish digest cache 1";
constexpr std::int64_t nanosecondsPerSecond = 1'000'000'000;

// Reads the lines of a cache one by one; every accessor fails on a line
// that is not exactly what it expects.
class LineReader {
public:
    explicit LineReader(std::string_view text) : rest_(text) {}

    std::optional<std::string_view> next() {
        const std::size_t end = rest_.find('\n');
        // A last line without its newline counts as cut off and is not returned.
        if (end == std::string_view::npos) return std::nullopt;
        const std::string_view line = rest_.substr(0, end);
        rest_.remove_prefix(end + 1);
        return line;
    }
    bool atEnd() const { return rest_.empty(); }

private:
    std::string_view rest_;
};

// Splits off the text up to the next blank; nothing when there is none.
std::optional<std::string_view> takeWord(std::string_view& line) {
    const std::size_t blank = line.find(' ');
    // A blank at the front is refused too, so fields are separated by exactly one blank.
    if (blank == std::string_view::npos || blank == 0) return std::nullopt;
    const std::string_view word = line.substr(0, blank);
    line.remove_prefix(blank + 1);
    return word;
}

template <typename Number>
std::optional<Number> wholeNumber(std::string_view word) {
    Number value{};
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    // The number must fill the whole word: "12x", an empty word and a value too large for the type
    // all give nothing.
    if (word.empty() || error != std::errc() || end != word.data() + word.size()) return std::nullopt;
    return value;
}

template <typename Number>
std::optional<Number> takeNumber(std::string_view& line) {
    const auto word = takeWord(line);
    return word ? wholeNumber<Number>(*word) : std::nullopt;
}

bool isDigestText(std::string_view text) {
    // Lower-case hex digits are refused.
    return text.size() == 32 && std::all_of(text.begin(), text.end(),
                                            [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); });
}

// "<size> <modified ns> <device> <inode> <DIGEST> <relative path>"
std::optional<std::pair<std::string, DigestCacheEntry>> parseEntry(std::string_view line) {
    DigestCacheEntry entry;
    // Each call takes one field off the front of `line`, so the order of these statements is the
    // order of the fields. The path comes last and is whatever remains, which lets it contain
    // blanks, as in "data/my file.txt".
    const auto size = takeNumber<std::uintmax_t>(line);
    const auto modified = takeNumber<std::int64_t>(line);
    const auto device = takeNumber<std::uint64_t>(line);
    const auto inode = takeNumber<std::uint64_t>(line);
    const auto digest = takeWord(line);
    if (!size || !modified || !device || !inode || !digest || !isDigestText(*digest) || line.empty()) {
        return std::nullopt;
    }
    entry.stamp = {*size, *modified, *device, *inode};
    entry.digest = std::string(*digest);
    return std::make_pair(std::string(line), std::move(entry));
}

std::optional<std::string_view> valueAfter(std::optional<std::string_view> line, std::string_view key) {
    // An empty `line` is accepted here, so callers can pass the result of next() straight in. A
    // key with nothing after it fails.
    if (!line || !line->starts_with(key) || line->size() == key.size()) return std::nullopt;
    return line->substr(key.size());
}

}  // namespace

fs::path digestCachePath(const fs::path& outDir, int server) {
    return outDir / std::string(stateFolderName) / ("server-" + std::to_string(server) + ".state");
}

std::optional<std::string> DigestCache::trustedDigest(const std::string& relative, const FileStamp& stamp) const {
    const auto found = entries.find(relative);
    if (found == entries.end() || !(found->second.stamp == stamp)) return std::nullopt;
    // A file changed in the second the recorded build started, or later, may have been written
    // again after it was digested without its stamp showing it. With `startedAt` 100, a change at
    // 99.9 s passes and one at 100.0 s does not.
    if (stamp.modifiedNs >= startedAt * nanosecondsPerSecond) return std::nullopt;
    return found->second.digest;
}

std::int64_t fileClockSeconds() {
    // File times are taken from the coarse clock, which may lag the precise
    // one: reading the precise clock could give a second that a file
    // written just after does not reach.
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    // Dropping the fraction puts the start at or before the real moment, so trustedDigest refuses
    // rather more files than fewer.
    return now.tv_sec;
}

std::string composeDigestCache(const DigestCache& cache) {
    std::string text;
    text += formatLine;
    text += "\nstarted " + std::to_string(cache.startedAt) + "\nclient " + cache.clientFolder + "\n";
    for (const auto& [relative, entry] : cache.entries) {
        const FileStamp& s = entry.stamp;
        text += std::to_string(s.size) + ' ' + std::to_string(s.modifiedNs) + ' ' + std::to_string(s.device) + ' ' +
                std::to_string(s.inode) + ' ' + entry.digest + ' ' + relative + '\n';
    }
    // The closing count lets the parser notice a file that was cut short.
    text += "end " + std::to_string(cache.entries.size()) + "\n";
    return text;
}

std::optional<DigestCache> parseDigestCache(std::string_view text) {
    LineReader lines(text);
    // When there is no line at all, the empty optional also differs from `formatLine`.
    if (lines.next() != formatLine) return std::nullopt;
    const auto started = valueAfter(lines.next(), "started ");
    const auto startedAt = started ? wholeNumber<std::int64_t>(*started) : std::nullopt;
    const auto client = valueAfter(lines.next(), "client ");
    if (!startedAt || !client) return std::nullopt;
    DigestCache cache{std::string(*client), *startedAt, {}};
    while (auto line = lines.next()) {
        // An entry begins with a number, so it cannot be mistaken for the closing line.
        if (auto count = valueAfter(line, "end ")) {
            // An unreadable count is an empty optional and equals no size. Text after the closing
            // line also spoils the cache.
            const bool whole = wholeNumber<std::size_t>(*count) == cache.entries.size() && lines.atEnd();
            return whole ? std::optional(std::move(cache)) : std::nullopt;
        }
        auto entry = parseEntry(*line);
        // A path listed twice makes the insert fail, and with it the whole cache.
        if (!entry || !cache.entries.insert(std::move(*entry)).second) return std::nullopt;
    }
    // The lines ran out before the closing one, so the text is incomplete.
    return std::nullopt;
}

DigestCache loadDigestCache(const fs::path& file, const std::string& clientFolder) {
    std::error_code error;
    // With no file there, as before a first build, the result is an empty cache and nothing is
    // logged.
    if (!fs::is_regular_file(file, error)) return {};
    std::optional<DigestCache> cache;
    try {
        cache = parseDigestCache(readWholeFile(file));
    } catch (const std::runtime_error&) {
        // An unreadable cache costs a full digest of every file, not the build.
        tools::logCaughtFailure("read the digest cache", file.string());
        return {};
    }
    // Entries are keyed by relative path, so those of another client folder would speak of
    // different files.
    if (!cache || cache->clientFolder != clientFolder) return {};
    return std::move(*cache);
}

}  // namespace arvenhold::publish
