// Our bzip2 block decoder against libbz2, one thread, in one process: every
// block of one stream is decoded by libbz2 (re-wrapped as a stream of its
// own, as the parallel decoder did before) and by ours, alternately run by
// block by block, from memory into an MD5. run-bench.sh runs it on the
// `bzip2 -9` stream of BIG; it also runs alone on any bzip2 stream.
//
// usage: arvenhold_bench_blocks STREAM [RUNS]
// Prints each side's median wall-clock and CPU seconds and our speed as a
// multiple of libbz2's by both; on a busy machine the CPU figure is the one
// to trust. Exit status 1 when the two disagree on any block's bytes.
#include "update/BlockDecode.h"
#include "update/BlockMagicScanner.h"
#include "update/Bzip2BlockDecoder.h"
#include "update/Bzip2Format.h"
#include "update/md5.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace arvenhold::update;

struct Block {
    std::uint64_t from;
    std::uint64_t to;
};

struct Timings {
    std::vector<double> wall;
    std::vector<double> cpu;
};

using BlockDecoderFunction = std::function<bool(const Block&, const BlockOutput&)>;

// One side of the comparison: its decoder, the digest of all it gave and
// the time it took in the current run.
struct Side {
    BlockDecoderFunction decode;
    Timings timings;
    Md5 md5;
    double wall = 0;
    double cpu = 0;

    bool decodeTimed(const Block& block) {
        const auto start = std::chrono::steady_clock::now();
        const std::clock_t cpuStart = std::clock();
        const bool ok = decode(block, [&](const char* data, std::size_t size) {
            md5.update(data, size);
            return true;
        });
        cpu += static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return ok;
    }
    Digest endRun() {
        timings.wall.push_back(wall);
        timings.cpu.push_back(cpu);
        wall = cpu = 0;
        return md5.finish();
    }
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[(values.size() - 1) / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s STREAM [RUNS]\n", argv[0]);
        return 2;
    }
    const int runs = argc == 3 ? std::max(1, std::atoi(argv[2])) : 3;
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<std::uint8_t> stream{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (stream.size() < bzip2::headerBytes || !bzip2::isLevel(static_cast<char>(stream[3]))) {
        std::fprintf(stderr, "%s is not a bzip2 stream\n", argv[1]);
        return 1;
    }
    const char level = static_cast<char>(stream[3]);
    std::vector<BlockMagicScanner::Match> magics;
    BlockMagicScanner(bzip2::headerBits)
        .feed(stream.data() + bzip2::headerBytes, stream.size() - bzip2::headerBytes, magics);
    std::vector<Block> blocks;
    for (std::size_t i = 0; i + 1 < magics.size(); ++i)
        if (magics[i].kind == BlockMagicScanner::Kind::Block) blocks.push_back({magics[i].bit, magics[i + 1].bit});

    bzip2::BlockDecoder decoder;
    const BlockDecoderFunction oursDecode = [&](const Block& b, const BlockOutput& output) {
        return decoder.decode(stream.data(), stream.size(), b.from, b.to, level - '0', output) == BlockStatus::Ok;
    };
    const BlockDecoderFunction libbz2Decode = [&](const Block& b, const BlockOutput& output) {
        return decodeWithLibbz2(stream.data(), stream.size(), b.from, b.to, level, output);
    };
    // Block by block, alternately, so that a change in the machine's load
    // weighs on both sides alike.
    Side libbz2{libbz2Decode, {}, {}};
    Side ours{oursDecode, {}, {}};
    for (int i = 0; i < runs; ++i) {
        for (const Block& block : blocks) {
            if (!libbz2.decodeTimed(block) || !ours.decodeTimed(block)) {
                std::fprintf(stderr, "a block failed (a magic inside a block? not a benchmark stream)\n");
                return 1;
            }
        }
        if (libbz2.endRun() != ours.endRun()) {
            std::fprintf(stderr, "the decoders disagree\n");
            return 1;
        }
    }
    const Timings& oursTimes = ours.timings;
    const Timings& libbz2Times = libbz2.timings;
    std::printf("%zu blocks of level %c, %d runs each, one thread\n", blocks.size(), level, runs);
    std::printf("libbz2 (re-wrapped): wall %.3f s, cpu %.3f s\n", median(libbz2Times.wall), median(libbz2Times.cpu));
    std::printf("ours:                wall %.3f s, cpu %.3f s\n", median(oursTimes.wall), median(oursTimes.cpu));
    std::printf("block decoder speed / libbz2, wall: %.2f\n", median(libbz2Times.wall) / median(oursTimes.wall));
    std::printf("block decoder speed / libbz2, cpu: %.2f\n", median(libbz2Times.cpu) / median(oursTimes.cpu));
    return 0;
}
