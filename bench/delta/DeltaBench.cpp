// The publisher's side of delta updates, measured on the packs that
// arvenhold_bench_delta_packs writes, side by side in one run:
//
//  1. Streams and build time: a pack compressed as the publisher does now
//     (cut by content, one block per chunk, with its index) against the
//     fixed pieces it used before (one 900k block per 719,984 bytes), for
//     the binary pack and the text pack; each way is run ROUNDS times in
//     turn and the fastest run of each counts. Also the index's size per
//     GiB of file.
//  2. Patch size: for each edit of the binary pack, the bytes a launcher
//     holding the base pack fetches (the index and the stream bytes around
//     every block it lacks, as `arvenhold-publish build` reports them)
//     against the ideal (bzip2 -9 of the edit's new bytes alone) and the
//     whole new stream, and the transfer time that makes at 20 MB/s. The
//     launcher's own run (HTTP headers, reading the old file, assembling)
//     is measured on the fetch side.
//
// usage: arvenhold_bench_delta PACKS_DIR [THREADS] [ROUNDS]
//   THREADS: compressing threads (default: one per core); ROUNDS: 3
#include "bench/delta/FixedPieces.h"
#include "core/ChunkIndex.h"
#include "core/DeltaRanges.h"
#include "tools/publish/Bzip2File.h"
#include "tools/publish/DeltaSize.h"
#include "tools/publish/WorkPool.h"

#include <bzlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace arvenhold;

namespace {

constexpr double mib = 1 << 20;
constexpr double linkBytesPerSecond = 20e6;

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s: run arvenhold_bench_delta_packs first\n", file.c_str());
        std::exit(1);
    }
    return {std::istreambuf_iterator<char>(in), {}};
}

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

struct Published {
    std::uint64_t streamBytes = 0;
    double seconds = 1e30;
    std::optional<core::ChunkIndex> index;
};

// The fastest of `rounds` runs of each way, taken in turn.
std::pair<Published, Published> sideBySide(const fs::path& pack, const fs::path& scratch, unsigned threads,
                                           int rounds) {
    Published before;
    Published now;
    for (int round = 0; round < rounds; ++round) {
        auto started = std::chrono::steady_clock::now();
        before.streamBytes = bench::compressInFixedPieces(pack, scratch / "fixed.zip", threads);
        before.seconds = std::min(before.seconds, seconds(std::chrono::steady_clock::now() - started));

        started = std::chrono::steady_clock::now();
        const publish::CompressedFile compressed = publish::compressFileToBzip2(pack, scratch / "cut.zip", threads, {});
        // The publisher writes the index beside the stream: part of its time.
        const std::string index = core::writeChunkIndex(*compressed.index);
        std::ofstream(scratch / "cut.zip.idx", std::ios::binary).write(index.data(), std::streamsize(index.size()));
        now.seconds = std::min(now.seconds, seconds(std::chrono::steady_clock::now() - started));
        now.streamBytes = compressed.compressedSize;
        now.index = compressed.index;
    }
    return {before, now};
}

const char* verdict(bool met) { return met ? "met" : "MISSED"; }

void publisherFigures(const char* name, const fs::path& pack, const fs::path& scratch, unsigned threads, int rounds,
                      double sizeTarget, std::optional<core::ChunkIndex>* keep = nullptr) {
    const auto [before, now] = sideBySide(pack, scratch, threads, rounds);
    const double growth = static_cast<double>(now.streamBytes) / static_cast<double>(before.streamBytes) - 1;
    const double timeRatio = now.seconds / before.seconds;
    const double fileBytes = static_cast<double>(fs::file_size(pack));
    const double indexBytes = static_cast<double>(core::writeChunkIndex(*now.index).size());
    const double indexPerGiB = indexBytes / (fileBytes / (1 << 30)) / 1024;
    std::printf("%s pack, %.0f MiB, %u threads\n", name, fileBytes / mib, threads);
    std::printf(
        "  stream  fixed pieces %12llu bytes   content cuts %12llu bytes   %+.2f %%   (target <= %+.0f %%: %s)\n",
        static_cast<unsigned long long>(before.streamBytes), static_cast<unsigned long long>(now.streamBytes),
        growth * 100, sizeTarget * 100, verdict(growth <= sizeTarget));
    std::printf("  build   fixed pieces %9.2f s       content cuts %9.2f s       %.3f x   (target <= 1.1 x: %s)\n",
                before.seconds, now.seconds, timeRatio, verdict(timeRatio <= 1.1));
    std::printf("  index   %zu chunks, %.0f bytes, %.1f KiB per GiB   (target <= 100 KiB: %s)\n",
                now.index->chunks.size(), indexBytes, indexPerGiB, verdict(indexPerGiB <= 100));
    if (keep) *keep = now.index;
}

std::uint64_t bzip2Size(const std::string& bytes) {
    std::vector<char> out(bytes.size() + bytes.size() / 100 + 1024);
    auto length = static_cast<unsigned>(out.size());
    if (BZ2_bzBuffToBuffCompress(out.data(), &length, const_cast<char*>(bytes.data()),
                                 static_cast<unsigned>(bytes.size()), 9, 0, 0) != BZ_OK) {
        std::fprintf(stderr, "bzip2 failed\n");
        std::exit(1);
    }
    return length;
}

struct Edit {
    const char* name;
    double idealFactor;  // at most this times the ideal (0: no such target)
    double mibCap;       // at most this many MiB (0: no such target)
    double timeShare;    // transfer at most this share of the whole stream's
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: %s PACKS_DIR [THREADS] [ROUNDS]\n", argv[0]);
        return 2;
    }
    const fs::path packs = argv[1];
    const unsigned threads =
        argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)) : publish::defaultThreadCount();
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 3;
    const fs::path scratch = packs / "bench-scratch";
    fs::create_directories(scratch);

    std::optional<core::ChunkIndex> baseIndex;
    publisherFigures("binary", packs / "base/pack.dat", scratch, threads, rounds, 0.01, &baseIndex);
    publisherFigures("text", packs / "text/pack.txt", scratch, threads, rounds, 0.06);

    const std::vector<core::HeldChunk> held = core::heldChunksOf(*baseIndex);
    const Edit edits[] = {
        {"replace", 1.5, 0.8, 0.5},
        {"insert", 0, 0.6, 0.5},
        {"append", 1.1, 0, 0.8},
        {"all", 1.15, 0, 0},
    };
    std::printf("patch of the binary pack: what a launcher holding the base pack fetches (index + ranges)\n");
    for (const Edit& edit : edits) {
        const fs::path pack = packs / edit.name / "pack.dat";
        const publish::CompressedFile next = publish::compressFileToBzip2(pack, scratch / "next.zip", threads, {});
        const std::uint64_t indexBytes = core::writeChunkIndex(*next.index).size();
        const core::DeltaPlan plan = core::planDelta(*next.index, core::chunkPlaces(*next.index), held);
        const std::uint64_t fetched = core::deltaFetchBytes(plan, *next.index, indexBytes);
        const std::uint64_t ideal = bzip2Size(readAll(packs / "changes" / (std::string(edit.name) + ".bin")));
        const double toIdeal = static_cast<double>(fetched) / static_cast<double>(ideal);
        const double share = static_cast<double>(fetched) / static_cast<double>(next.compressedSize);
        std::printf(
            "  %-8s fetch %10llu bytes (%.2f MiB)  ideal %10llu  %.2f x ideal  whole %10llu  %.3f of whole"
            "  at 20 MB/s %.2f s against %.2f s\n",
            edit.name, static_cast<unsigned long long>(fetched), static_cast<double>(fetched) / mib,
            static_cast<unsigned long long>(ideal), toIdeal, static_cast<unsigned long long>(next.compressedSize),
            share, static_cast<double>(fetched) / linkBytesPerSecond,
            static_cast<double>(next.compressedSize) / linkBytesPerSecond);
        if (edit.idealFactor > 0)
            std::printf("           target <= %.2f x ideal: %s\n", edit.idealFactor,
                        verdict(toIdeal <= edit.idealFactor));
        if (edit.mibCap > 0)
            std::printf("           target <= %.1f MiB: %s\n", edit.mibCap,
                        verdict(static_cast<double>(fetched) / mib <= edit.mibCap));
        if (edit.timeShare > 0)
            std::printf("           transfer target <= %.1f x whole: %s\n", edit.timeShare,
                        verdict(share <= edit.timeShare));
    }
    fs::remove_all(scratch);
    return 0;
}
