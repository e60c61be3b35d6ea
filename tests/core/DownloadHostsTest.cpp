/*
 * Checks how a comma list becomes one download host with mirrors, and how rate texts with an
 * optional K, M or G suffix become numbers.
 */
#include "core/ServiceHosts.h"
#include "core/TransferRate.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace arvenhold::core {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(DownloadHosts, CommaListGivesTheHostAndItsMirrorsInOrder) {
    ServiceHosts hosts;
    hosts.downloadHost = "build.example";
    // Blanks around names are trimmed and the empty entry is dropped; the first name replaces the
    // earlier host.
    hosts.setDownloadHosts(" a.example:8080 , b.example,, c.example ");
    EXPECT_EQ(hosts.downloadHost, "a.example:8080");
    EXPECT_THAT(hosts.mirrorDownloadHosts, ElementsAre("b.example", "c.example"));
    EXPECT_EQ(hosts.patchListBaseUrl(2), "http://a.example:8080/patchlist_2/");
    EXPECT_THAT(hosts.mirrorPatchListBaseUrls(2),
                ElementsAre("http://b.example/patchlist_2/", "http://c.example/patchlist_2/"));
    EXPECT_THAT(hosts.mirrorPatchListBaseUrls(5), IsEmpty());

    // A list without a single name must leave the earlier host in place.
    for (const char* nothing : {"", " , ,"}) {
        ServiceHosts kept;
        kept.downloadHost = "build.example";
        kept.setDownloadHosts(nothing);
        EXPECT_EQ(kept.downloadHost, "build.example") << nothing;
        EXPECT_THAT(kept.mirrorDownloadHosts, IsEmpty());
    }
}

TEST(DownloadHosts, TransferRates) {
    // Suffixes are powers of 1024 in either case, so 800K gives 819200. The number in the last row
    // fits 64 bits by itself but overflows once multiplied by 1024 cubed.
    const std::vector<std::pair<const char*, std::optional<std::int64_t>>> cases = {
        {"0", 0},
        {"1500", 1500},
        {"800K", 800 * 1024},
        {"5M", 5 * 1024 * 1024},
        {"10m", 10 * 1024 * 1024},
        {"2G", 2LL * 1024 * 1024 * 1024},
        {"", std::nullopt},
        {"M", std::nullopt},
        {"5 M", std::nullopt},
        {"-5M", std::nullopt},
        {"5MB", std::nullopt},
        {"1.5M", std::nullopt},
        {"999999999999999999G", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(parseTransferRate(text), expected) << text;
}

}  // namespace
}  // namespace arvenhold::core
