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
#include "update/bzip2/BlockDecode.h"
#include "update/bzip2/BlockMagicScanner.h"
#include "update/bzip2/Bzip2BlockDecoder.h"
#include "update/bzip2/Bzip2Format.h"
#include "TimedSide.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace arvenhold::update;
using namespace arvenhold::bzip2;
namespace bzip2 = arvenhold::bzip2;

struct Block {
    std::uint64_t from;
    std::uint64_t to;
};

using BlockDecoderFunction = std::function<bool(const Block&, const BlockOutput&)>;

bool decodeInto(const BlockDecoderFunction& decode, const Block& block, Md5& md5) {
    return decode(block, [&](const char* data, std::size_t size) {
        md5.update(data, size);
        return true;
    });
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
    arvenhold::bench::TimedSide libbz2;
    arvenhold::bench::TimedSide ours;
    for (int i = 0; i < runs; ++i) {
        for (const Block& block : blocks) {
            bool ok = true;
            libbz2.time([&](Md5& md5) { ok = decodeInto(libbz2Decode, block, md5); });
            ours.time([&](Md5& md5) { ok = decodeInto(oursDecode, block, md5) && ok; });
            if (!ok) {
                std::fprintf(stderr, "a block failed (a magic inside a block? not a benchmark stream)\n");
                return 1;
            }
        }
        if (libbz2.endRun() != ours.endRun()) {
            std::fprintf(stderr, "the decoders disagree\n");
            return 1;
        }
    }
    std::printf("%zu blocks of level %c, %d runs each, one thread\n", blocks.size(), level, runs);
    std::printf("libbz2 (re-wrapped): wall %.3f s, cpu %.3f s\n", libbz2.medianWall(), libbz2.medianCpu());
    std::printf("ours:                wall %.3f s, cpu %.3f s\n", ours.medianWall(), ours.medianCpu());
    std::printf("block decoder speed / libbz2, wall: %.2f\n", libbz2.medianWall() / ours.medianWall());
    std::printf("block decoder speed / libbz2, cpu: %.2f\n", libbz2.medianCpu() / ours.medianCpu());
    return 0;
}
