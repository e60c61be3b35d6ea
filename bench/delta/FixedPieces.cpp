/*
 * Reads the source one window at a time, compresses the window's pieces in parallel and hands the
 * blocks to one joiner, whose bytes go to the target after each window. The joiner and the MD5
 * live across windows, so both see the file in order.
 */
#include "bench/delta/FixedPieces.h"

#include "core/Md5.h"
#include "tools/publish/WorkPool.h"
#include "update/bzip2/StreamJoiner.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace arvenhold::bench {

std::uint64_t compressInFixedPieces(const std::filesystem::path& source, const std::filesystem::path& target,
                                    unsigned threads) {
    std::ifstream in(source, std::ios::binary);
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!in || !out) {
        std::fprintf(stderr, "cannot open %s or %s\n", source.c_str(), target.c_str());
        std::exit(1);
    }
    const std::size_t piece = bzip2::singleBlockInput;
    std::vector<char> window(4 * std::max(threads, 1u) * piece);
    update::Md5 md5;
    bzip2::StreamJoiner joiner;
    std::uint64_t written = 0;
    auto writeJoined = [&] {
        const std::string bytes = joiner.takeBytes();
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        written += bytes.size();
    };
    for (;;) {
        in.read(window.data(), static_cast<std::streamsize>(window.size()));
        const auto n = static_cast<std::size_t>(in.gcount());
        if (n == 0) break;
        md5.update(window.data(), n);
        // Rounds up so that a short tail gets a block of its own: 1,500,000 bytes make three
        // blocks, the last from 60,032 bytes.
        std::vector<bzip2::CompressedBlock> blocks((n + piece - 1) / piece);
        publish::runInParallel(blocks.size(), threads, [&](std::size_t i) {
            blocks[i] = bzip2::compressBlock(window.data() + i * piece, std::min(piece, n - i * piece));
        });
        // Threads finish in any order, but each filled its own slot, so joining by index keeps
        // file order.
        for (const auto& block : blocks) joiner.add(block);
        writeJoined();
        // A short read is the end of the file; a file that ends exactly on a window stops at the
        // empty read instead.
        if (n < window.size()) break;
    }
    joiner.finish();
    writeJoined();
    md5.finish();
    if (!out.flush()) {
        std::fprintf(stderr, "cannot write %s\n", target.c_str());
        std::exit(1);
    }
    return written;
}

}  // namespace arvenhold::bench
