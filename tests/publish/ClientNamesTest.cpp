// The publisher lists only files that the launcher will install, and the
// launcher refuses only what the publisher would not list: for names made of
// characters a URL carries, both sides must give the same verdict.
#include <gtest/gtest.h>

#include "core/ClientPath.h"
#include "core/PatchListText.h"
#include "tests/common/TempDir.h"
#include "tools/publish/NameRules.h"

namespace arvenhold::publish {
namespace {

struct NameCase {
    const char* relative;  // as the publisher sees it: forward slashes
    bool usable;
};

constexpr NameCase nameCases[] = {
    {"system/game.exe", true}, {"CONSOLE.dll", true},     {"com10.txt", true},
    {"COM0.txt", false},       {"lpt0", false},           {"nul_file", true},
    {".hidden/a..b", true},    {"data/con-x.pak", true},  {"CON", false},
    {"nul.txt", false},        {"sub/Con.tar.gz", false}, {"Aux.tar.gz/file", false},
    {"com1", false},           {"LPT9.log", false},       {"prn", false},
    {"name.", false},          {"dir./file", false},
};

TEST(ClientNames, EngineAndPublisherGiveTheSameVerdict) {
    testing::TempDir client;
    for (const auto& c : nameCases) {
        const bool installed = core::localPathFor(client.path(), core::listPath(c.relative)).has_value();
        const bool published = unpublishableNames({c.relative}).empty();
        EXPECT_EQ(installed, c.usable) << "engine: " << c.relative;
        EXPECT_EQ(published, c.usable) << "publisher: " << c.relative;
    }
}

// Windows ignores blanks before the extension of a device name; the
// publisher names the device as its reason, not only the blank.
TEST(ClientNames, DeviceNamesWithBlanksBeforeTheDotAreDevicesToBoth) {
    testing::TempDir client;
    for (const char* relative : {"AUX .txt", "sub/con  .log", "NUL "}) {
        EXPECT_FALSE(core::localPathFor(client.path(), core::listPath(relative))) << relative;
        const auto messages = unpublishableNames({relative});
        ASSERT_EQ(messages.size(), 1u) << relative;
        EXPECT_NE(messages[0].find("is a Windows device name"), std::string::npos) << messages[0];
    }
}

}  // namespace
}  // namespace arvenhold::publish
