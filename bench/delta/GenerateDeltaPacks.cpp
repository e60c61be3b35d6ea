// Writes the packs of the delta benchmark from real content found on this
// machine: a pack of binary files (shared libraries) and a pack of text
// (headers), and the binary pack's four successors, whose new bytes are
// programs:
//
//   replace  1 MiB in the middle replaced by other binary bytes
//   insert   64 KiB of other binary bytes inserted 1 MiB from the start
//   append   20 MiB of other binary bytes appended
//   all      all three edits
//
// Each goes into a client folder of its own, DIR/<name>/pack.dat, so that a
// publish of DIR/base followed by one of DIR/<edit> is a release that changes
// one pack; the edits' new bytes alone go to DIR/changes/<edit>.bin, whose
// bzip2 size is the ideal a delta is measured against. The files read are
// taken in path order, so the same machine gives the same packs.
//
// usage: arvenhold_bench_delta_packs DIR [BINARY_MIB] [TEXT_MIB]
//   BINARY_MIB 256 (default), TEXT_MIB 64 (default); the sources are
//   /usr/lib/x86_64-linux-gnu (or ARVENHOLD_BENCH_BINARY_FROM), /usr/bin
//   (or ARVENHOLD_BENCH_EDITS_FROM) and /usr/include (or
//   ARVENHOLD_BENCH_TEXT_FROM).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t mib = 1 << 20;
constexpr std::size_t replacedBytes = 1 * mib;
constexpr std::size_t insertedBytes = 64 * 1024;
constexpr std::size_t insertedAt = 1 * mib;
constexpr std::size_t appendedBytes = 20 * mib;

bool wanted(const fs::path& path, bool text) {
    if (!text) return true;
    const auto extension = path.extension();
    return extension == ".h" || extension == ".hpp" || extension == ".hh" || extension == ".def";
}

// `size` bytes of the regular files below `folder`, in path order, leaving
// out every file whose content is in `avoid` (by its hash); the hashes of
// the contents taken go into `taken`. A pack may hold a file twice, as game
// packs do, but an edit's bytes must be new to the pack.
std::string collect(const fs::path& folder, std::size_t size, bool text, const std::set<std::size_t>& avoid,
                    std::set<std::size_t>& taken) {
    std::vector<fs::path> files;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, error);
         it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (error) break;
        if (it->is_regular_file(error) && !it->is_symlink(error) && wanted(it->path(), text))
            files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    std::string bytes;
    bytes.reserve(size);
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        if (!in) continue;
        const std::string content{std::istreambuf_iterator<char>(in), {}};
        const std::size_t hash = std::hash<std::string>{}(content);
        if (content.empty() || avoid.count(hash)) continue;
        taken.insert(hash);
        bytes += content;
        if (bytes.size() >= size) break;
    }
    if (bytes.size() < size) {
        std::fprintf(stderr, "%s holds only %zu of the %zu bytes wanted\n", folder.c_str(), bytes.size(), size);
        std::exit(1);
    }
    bytes.resize(size);
    return bytes;
}

void write(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", file.c_str());
        std::exit(1);
    }
}

const char* sourceOr(const char* variable, const char* fallback) {
    const char* given = std::getenv(variable);
    return given && *given ? given : fallback;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: %s DIR [BINARY_MIB] [TEXT_MIB]\n", argv[0]);
        return 2;
    }
    const fs::path dir = argv[1];
    const std::size_t binaryBytes = (argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 256) * mib;
    const std::size_t textBytes = (argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 64) * mib;
    if (binaryBytes < 4 * replacedBytes || textBytes == 0) {
        std::fprintf(stderr, "the binary pack needs at least 4 MiB, the text pack a byte\n");
        return 2;
    }

    // The edits' bytes are programs, other files than the pack's libraries.
    std::set<std::size_t> inPack;
    std::set<std::size_t> unused;
    const std::string base =
        collect(sourceOr("ARVENHOLD_BENCH_BINARY_FROM", "/usr/lib/x86_64-linux-gnu"), binaryBytes, false, {}, inPack);
    const std::string edits = collect(sourceOr("ARVENHOLD_BENCH_EDITS_FROM", "/usr/bin"),
                                      replacedBytes + insertedBytes + appendedBytes, false, inPack, unused);
    const std::string replacement = edits.substr(0, replacedBytes);
    const std::string inserted = edits.substr(replacedBytes, insertedBytes);
    const std::string appended = edits.substr(replacedBytes + insertedBytes, appendedBytes);

    auto replace = [&](std::string pack) { return pack.replace(binaryBytes / 2, replacedBytes, replacement); };
    auto insert = [&](std::string pack) { return pack.insert(insertedAt, inserted); };
    auto append = [&](std::string pack) { return pack + appended; };

    write(dir / "base/pack.dat", base);
    write(dir / "replace/pack.dat", replace(base));
    write(dir / "insert/pack.dat", insert(base));
    write(dir / "append/pack.dat", append(base));
    // The replacement first, at the middle of the original bytes, then the
    // insertion before it and the append after everything.
    write(dir / "all/pack.dat", append(insert(replace(base))));
    write(dir / "changes/replace.bin", replacement);
    write(dir / "changes/insert.bin", inserted);
    write(dir / "changes/append.bin", appended);
    write(dir / "changes/all.bin", replacement + inserted + appended);

    write(dir / "text/pack.txt",
          collect(sourceOr("ARVENHOLD_BENCH_TEXT_FROM", "/usr/include"), textBytes, true, {}, unused));
    std::printf("wrote the packs below %s (binary %zu MiB, text %zu MiB)\n", dir.c_str(), binaryBytes / mib,
                textBytes / mib);
    return 0;
}
