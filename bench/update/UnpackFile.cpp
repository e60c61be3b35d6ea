// Unpacks one bzip2 stream into a file exactly as an update run installs a
// downloaded file: decompressed, digested while written, renamed into place
// only when the digest matches. run-bench.sh times it against `bzip2 -dc`.
//
// usage: arvenhold_bench_unpack COMPRESSED TARGET DIGEST
//   DIGEST is the 32 hexadecimal digits of the unpacked file's MD5.
#include "update/unpack/Unpacker.h"
#include "core/Md5.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s COMPRESSED TARGET DIGEST\n", argv[0]);
        return 2;
    }
    const auto expected = arvenhold::update::parseDigestText(argv[3]);
    if (!expected) {
        std::fprintf(stderr, "DIGEST must be 32 hexadecimal digits\n");
        return 2;
    }
    try {
        arvenhold::update::unpackVerified(argv[1], argv[2], *expected);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
