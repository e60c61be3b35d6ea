#include "update/bzip2/RunLengthDecoder.h"

#include "update/bzip2/Bzip2Crc.h"

#include <cstring>

namespace arvenhold::bzip2 {
namespace {

constexpr int countAfter = 4;  // equal bytes before a count byte

// Collects output bytes in the piece and passes each full one on.
class PieceWriter {
public:
    PieceWriter(std::vector<std::uint8_t>& piece, const BlockOutput& output) : piece_(piece), output_(output) {}

    bool put(std::uint8_t byte) {
        piece_[used_++] = byte;
        return used_ < piece_.size() || flush();
    }
    bool repeat(std::uint8_t byte, std::size_t count) {
        while (count > 0) {
            const std::size_t part = std::min(count, piece_.size() - used_);
            std::memset(piece_.data() + used_, byte, part);
            used_ += part;
            count -= part;
            if (used_ == piece_.size() && !flush()) return false;
        }
        return true;
    }
    bool flush() {
        crc_.update(piece_.data(), used_);
        const bool more = used_ == 0 || output_(reinterpret_cast<const char*>(piece_.data()), used_);
        used_ = 0;
        return more;
    }
    std::uint32_t crc() const { return crc_.value(); }

private:
    std::vector<std::uint8_t>& piece_;
    const BlockOutput& output_;
    std::size_t used_ = 0;
    Crc crc_;
};

}  // namespace

BlockStatus undoRunLength(const std::vector<TextPiece>& text, std::uint32_t crc, std::vector<std::uint8_t>& piece,
                          const BlockOutput& output) {
    PieceWriter writer(piece, output);
    int previous = -1;  // no byte: the next one starts a run
    int run = 0;
    for (const TextPiece& in : text) {
        for (std::uint32_t i = 0; i < in.size; ++i) {
            const std::uint8_t byte = in.data[i];
            if (run == countAfter) {
                if (!writer.repeat(static_cast<std::uint8_t>(previous), byte)) return BlockStatus::Stopped;
                previous = -1;
                run = 0;
                continue;
            }
            run = byte == previous ? run + 1 : 1;
            previous = byte;
            if (!writer.put(byte)) return BlockStatus::Stopped;
        }
    }
    if (run == countAfter) return BlockStatus::Damaged;
    if (!writer.flush()) return BlockStatus::Stopped;
    return writer.crc() == crc ? BlockStatus::Ok : BlockStatus::Damaged;
}

}  // namespace arvenhold::bzip2
