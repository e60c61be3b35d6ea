// Large files published cut by content: the chunk index beside the stream,
// kept, replaced and removed with it, and the build's report of what a
// launcher holding the previous publish fetches.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <variant>

#include "core/ChunkIndex.h"
#include "core/ContentChunker.h"
#include "core/DeltaRanges.h"
#include "core/PatchListText.h"
#include "core/Sha256.h"
#include "tests/publish/ScratchFiles.h"
#include "tools/publish/PatchListBuilder.h"

namespace arvenhold::publish::testing {
namespace {
namespace fs = std::filesystem;

class IndexedBuild : public ::testing::Test {
protected:
    void SetUp() override {
        pack_ = randomBytes(core::contentCutFrom + (3 << 20), 11);
        writeFile(client / "data/pack.dat", pack_);
        writeFile(client / "readme.txt", "read me");
    }

    BuildReport build() {
        // A rewritten file must get a stat of its own, as on a real client.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        BuildOptions options;
        options.clientDir = client;
        options.outDir = out;
        options.threads = 2;
        return buildPatchList(options);
    }

    fs::path folder() const { return out / "patchlist_1"; }
    fs::path stream() const { return folder() / "data/pack.dat.zip"; }
    fs::path index() const { return folder() / "data/pack.dat.zip.idx"; }

    core::ChunkIndex publishedIndex() const {
        const auto parsed = core::parseChunkIndex(readFile(index()));
        if (const auto* refused = std::get_if<core::ChunkIndexRefusal>(&parsed)) {
            ADD_FAILURE() << refused->reason;
            return {};
        }
        return std::get<core::ChunkIndex>(parsed);
    }

    void rewritePack(std::string bytes) {
        pack_ = std::move(bytes);
        writeFile(client / "data/pack.dat", pack_);
    }

    ScratchFolder scratch;
    fs::path client = scratch / "client";
    fs::path out = scratch / "out";
    std::string pack_;
};

TEST_F(IndexedBuild, TheIndexBesideTheStreamIsBoundToItAndToTheList) {
    const BuildReport report = build();
    EXPECT_FALSE(fs::exists(folder() / "readme.txt.zip.idx")) << "a small file streams whole";
    const core::ChunkIndex index = publishedIndex();
    const std::string streamBytes = readFile(stream());
    EXPECT_EQ(index.streamBytes, streamBytes.size());
    core::Sha256 streamHash;
    streamHash.update(streamBytes);
    EXPECT_EQ(index.streamSha256, streamHash.finish());
    EXPECT_EQ(index.fileBytes, pack_.size());
    const auto listed = core::readPatchListDigests(readFile(folder() / "patchlist.patchl"));
    EXPECT_EQ(update::digestText(index.fileMd5), listed.at("data/pack.dat"));

    // A launcher without the file fetches every new stream whole.
    ASSERT_EQ(report.added.size(), 2u);
    for (std::size_t i = 0; i < report.added.size(); ++i) {
        EXPECT_FALSE(report.addedSizes[i].byDelta) << report.added[i];
        EXPECT_EQ(report.addedSizes[i].fetched, report.addedSizes[i].whole) << report.added[i];
    }
}

TEST_F(IndexedBuild, AChangedPackCostsTheChunksAroundTheChangeAndItsIndex) {
    build();
    const std::uintmax_t indexBefore = fs::file_size(index());
    std::string edited = pack_;
    const std::string patch = randomBytes(100'000, 12);
    edited.replace(edited.size() / 2, patch.size(), patch);
    rewritePack(edited);

    const BuildReport report = build();
    ASSERT_EQ(report.changed, std::vector<std::string>{"data/pack.dat"});
    const FetchSize& size = report.changedSizes[0];
    EXPECT_TRUE(size.byDelta);
    EXPECT_EQ(size.whole, fs::file_size(stream()));
    EXPECT_GT(size.fetched, fs::file_size(index()) + patch.size()) << "random bytes do not compress";
    // The change touches at most a few chunks of at most the maximum each.
    EXPECT_LT(size.fetched, fs::file_size(index()) + 4 * core::chunkerParameters.maximum);
    EXPECT_EQ(publishedIndex().fileBytes, edited.size());
    EXPECT_EQ(fs::file_size(index()), indexBefore) << "the same number of chunks, most of them unchanged";

    std::ostringstream printed;
    printBuildReport(report, printed);
    EXPECT_NE(printed.str().find("changed data/pack.dat (fetch " + std::to_string(size.fetched) +
                                 " bytes by delta of " + std::to_string(size.whole) + ")"),
              std::string::npos)
        << printed.str();
    EXPECT_NE(printed.str().find("a launcher holding the previous publish fetches " + std::to_string(size.fetched) +
                                 " bytes"),
              std::string::npos)
        << printed.str();
}

// The report is the launcher's own plan: the old copy cut and hashed as a
// launcher cuts it, the ranges merged and the whole-stream choice made by
// the one rule, and the index counted, for an edit and for a rewrite of
// most of the file.
TEST_F(IndexedBuild, TheReportIsWhatTheLaunchersPlanFetches) {
    struct Case {
        const char* name;
        std::size_t from;   // share of the file in thousandths where new bytes begin
        std::size_t bytes;  // how many
        bool byDelta;
    };
    const Case cases[] = {
        {"100 KB replaced", 500, 100'000, true},
        {"four fifths rewritten", 100, pack_.size() * 4 / 5, false},
    };
    build();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string old = pack_;
        std::string edited = old;
        edited.replace(old.size() * c.from / 1000, c.bytes, randomBytes(c.bytes, 13));
        rewritePack(edited);
        const BuildReport report = build();
        ASSERT_EQ(report.changedSizes.size(), 1u);

        std::vector<core::HeldChunk> held;
        std::uint64_t offset = 0;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(old.data());
        for (const std::uint32_t length : core::chunkLengths({bytes, old.size()})) {
            held.push_back({offset, length, core::chunkHashOf({bytes + offset, length})});
            offset += length;
        }
        const core::ChunkIndex next = publishedIndex();
        const core::DeltaPlan plan = core::planDelta(next, core::chunkPlaces(next), held);
        const FetchSize& size = report.changedSizes[0];
        EXPECT_EQ(plan.wholeFile, !c.byDelta);
        EXPECT_EQ(size.byDelta, c.byDelta);
        EXPECT_EQ(size.fetched, fs::file_size(index()) + (c.byDelta ? plan.fetchBytes : next.streamBytes));
        EXPECT_EQ(size.whole, next.streamBytes);
    }
}

// A stream published before indexes existed stays as it is until its file
// changes; its successor is indexed, and the report cuts the old stream's
// content as a launcher cuts its old copy.
TEST_F(IndexedBuild, AStreamWithoutIndexStaysWholeUntilItsFileChanges) {
    build();
    fs::remove(index());
    const auto streamBefore = fs::last_write_time(stream());
    const BuildReport unchanged = build();
    EXPECT_TRUE(unchanged.changed.empty());
    EXPECT_FALSE(fs::exists(index()));
    EXPECT_EQ(fs::last_write_time(stream()), streamBefore);

    std::string edited = pack_;
    edited.insert(1000, "inserted near the start");
    rewritePack(edited);
    const BuildReport changed = build();
    EXPECT_TRUE(fs::exists(index()));
    ASSERT_EQ(changed.changedSizes.size(), 1u);
    EXPECT_TRUE(changed.changedSizes[0].byDelta);
    EXPECT_LT(changed.changedSizes[0].fetched, changed.changedSizes[0].whole / 4);
}

TEST_F(IndexedBuild, AnIndexLeavesWithItsStreamOrWhenTheFileShrinks) {
    build();
    ASSERT_TRUE(fs::exists(index()));
    rewritePack(pack_.substr(0, core::contentCutFrom - 1));
    build();
    EXPECT_TRUE(fs::exists(stream()));
    EXPECT_FALSE(fs::exists(index())) << "a stream rewritten whole keeps no index of its predecessor";

    rewritePack(randomBytes(core::contentCutFrom, 13));
    build();
    EXPECT_EQ(publishedIndex().fileBytes, core::contentCutFrom);

    fs::remove(client / "data/pack.dat");
    const BuildReport report = build();
    EXPECT_EQ(report.removed, std::vector<std::string>{"data/pack.dat"});
    EXPECT_FALSE(fs::exists(stream()));
    EXPECT_FALSE(fs::exists(index()));
    EXPECT_FALSE(fs::exists(folder() / "data")) << "the emptied folder goes too";
}

}  // namespace
}  // namespace arvenhold::publish::testing
