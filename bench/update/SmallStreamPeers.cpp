// Whole small bzip2 streams decoded on the calling thread, as an update run
// unpacks most of a client's files: libbz2's streaming decompressor against
// the engine's decoder with no helper threads (ParallelBzip2Decoder on the
// calling thread, our block decoder), alternately stream by stream, from
// memory into an MD5.
//
// usage: arvenhold_bench_small DIRECTORY [RUNS]
// Decodes every file below DIRECTORY that begins as a bzip2 stream (each
// must be one whole stream).
// Prints each side's median wall-clock and CPU seconds and the engine's
// speed as a multiple of libbz2's; on a busy machine the CPU figure is the
// one to trust. Exit status 1 when the two disagree on a stream.
#include "update/bzip2/BzDecompressor.h"
#include "update/bzip2/ParallelBzip2Decoder.h"
#include "TimedSide.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace arvenhold::update;
using namespace arvenhold::bzip2;
namespace bzip2 = arvenhold::bzip2;

void decodeWithLibbz2(const std::string& stream, Md5& md5) {
    BzDecompressor decompressor;
    bz_stream& bz = decompressor.stream();
    bz.next_in = const_cast<char*>(stream.data());
    bz.avail_in = static_cast<unsigned>(stream.size());
    std::array<char, 128 * 1024> piece;
    for (;;) {
        bz.next_out = piece.data();
        bz.avail_out = static_cast<unsigned>(piece.size());
        const int result = BZ2_bzDecompress(&bz);
        if (result != BZ_OK && result != BZ_STREAM_END) throw DecodeError("libbz2 refused a stream");
        md5.update(piece.data(), piece.size() - bz.avail_out);
        if (result == BZ_STREAM_END) return;
    }
}

void decodeOnCallingThread(const std::string& stream, Md5& md5) {
    ParallelBzip2Decoder decoder([&](const char* data, std::size_t size) { md5.update(data, size); },
                                 [] { return false; }, ParallelBzip2Decoder::callingThreadOnly);
    decoder.push(stream.data(), stream.size());
    decoder.finish();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s DIRECTORY [RUNS]\n", argv[0]);
        return 2;
    }
    const int runs = argc == 3 ? std::max(1, std::atoi(argv[2])) : 3;
    std::vector<std::string> streams;
    std::size_t bytes = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(argv[1])) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::string stream{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (stream.rfind("BZh", 0) != 0) continue;
        bytes += stream.size();
        streams.push_back(std::move(stream));
    }
    arvenhold::bench::TimedSide libbz2;
    arvenhold::bench::TimedSide ours;
    try {
        for (int i = 0; i < runs; ++i) {
            for (const std::string& stream : streams) {
                libbz2.time([&](Md5& md5) { decodeWithLibbz2(stream, md5); });
                ours.time([&](Md5& md5) { decodeOnCallingThread(stream, md5); });
            }
            if (libbz2.endRun() != ours.endRun()) {
                std::fprintf(stderr, "the decoders disagree\n");
                return 1;
            }
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    std::printf("%zu streams, %.1f MiB compressed, %d runs each, one thread\n", streams.size(), bytes / 1048576.0,
                runs);
    std::printf("libbz2 streaming:       wall %.3f s, cpu %.3f s\n", libbz2.medianWall(), libbz2.medianCpu());
    std::printf("ours, calling thread:   wall %.3f s, cpu %.3f s\n", ours.medianWall(), ours.medianCpu());
    std::printf("small-stream decoder speed / libbz2, wall: %.2f\n", libbz2.medianWall() / ours.medianWall());
    std::printf("small-stream decoder speed / libbz2, cpu: %.2f\n", libbz2.medianCpu() / ours.medianCpu());
    return 0;
}
