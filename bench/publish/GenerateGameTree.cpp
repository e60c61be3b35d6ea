// Writes a game-like client tree for the publishing benchmark: many small
// files, some of a few MB, a few of hundreds of MB; every file partly random
// bytes and partly repeated words, so it compresses about as well as game
// data does. The same scale gives the same bytes on every run.
//
// usage: arvenhold_bench_game_tree DIR [SCALE]
//   SCALE 1 (default) makes about 20,000 files and 2 GiB; 0.1 a tenth of both.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// xorshift64*: fast and deterministic; quality is ample for test data.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
    std::uint64_t next() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return state_ * 0x2545F4914F6CDD1Dull;
    }
    std::uint64_t below(std::uint64_t bound) { return next() % bound; }

private:
    std::uint64_t state_;
};

std::vector<std::string> vocabulary(Random& random) {
    std::vector<std::string> words(600);
    for (auto& word : words) {
        const std::size_t length = 2 + random.below(9);
        for (std::size_t i = 0; i < length; ++i) word += static_cast<char>('a' + random.below(26));
    }
    return words;
}

// 64 KiB pieces: about 40 % random bytes, the rest words and numbers.
void fillPiece(std::string& piece, Random& random, const std::vector<std::string>& words) {
    piece.clear();
    const std::size_t size = 64 * 1024;
    if (random.below(10) < 4) {
        piece.resize(size);
        for (std::size_t i = 0; i + 8 <= size; i += 8) {
            const std::uint64_t value = random.next();
            std::copy_n(reinterpret_cast<const char*>(&value), 8, piece.data() + i);
        }
        return;
    }
    while (piece.size() < size) {
        piece += words[random.below(words.size())];
        piece += random.below(12) == 0 ? '\n' : ' ';
        if (random.below(20) == 0) piece += std::to_string(random.below(100000));
    }
    piece.resize(size);
}

void writeFile(const fs::path& file, std::uint64_t size, Random& random, const std::vector<std::string>& words) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    std::string piece;
    for (std::uint64_t written = 0; written < size;) {
        fillPiece(piece, random, words);
        const std::uint64_t count = std::min<std::uint64_t>(piece.size(), size - written);
        out.write(piece.data(), static_cast<std::streamsize>(count));
        written += count;
    }
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", file.c_str());
        std::exit(1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DIR [SCALE]\n", argv[0]);
        return 2;
    }
    const fs::path root = argv[1];
    const double scale = argc > 2 ? std::atof(argv[2]) : 1.0;
    if (!(scale > 0)) {
        std::fprintf(stderr, "SCALE must be a positive number\n");
        return 2;
    }
    Random random(20240601);
    const std::vector<std::string> words = vocabulary(random);
    std::uint64_t files = 0;
    std::uint64_t bytes = 0;
    auto make = [&](const fs::path& relative, std::uint64_t size) {
        writeFile(root / relative, size, random, words);
        ++files;
        bytes += size;
    };
    const auto scaled = [&](double value) { return static_cast<std::uint64_t>(value * scale); };

    // A few large archives (650 MB at scale 1).
    const std::uint64_t large[] = {300'000'000, 200'000'000, 150'000'000};
    for (std::size_t i = 0; i < 3; ++i) make("data/archive" + std::to_string(i) + ".pak", scaled(double(large[i])));
    // Some MB-sized files (about 800 MB).
    for (std::uint64_t i = 0, n = std::max<std::uint64_t>(1, scaled(100)); i < n; ++i) {
        make("data/textures/pack" + std::to_string(i) + ".tex", 1'000'000 + random.below(15'000'000));
    }
    // Many small files (about 600 MB) in a few hundred folders.
    for (std::uint64_t i = 0, n = std::max<std::uint64_t>(1, scaled(19'900)); i < n; ++i) {
        const std::string folder = "data/objects/set" + std::to_string(i % 300) + "/";
        make(folder + "obj" + std::to_string(i) + ".bin", 256 + random.below(60'000));
    }
    std::printf("%ju files, %ju bytes in %s\n", static_cast<std::uintmax_t>(files), static_cast<std::uintmax_t>(bytes),
                root.c_str());
    return 0;
}
