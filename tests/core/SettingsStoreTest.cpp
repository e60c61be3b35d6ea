/*
 * Exercises the settings store that keeps its values in an INI file: defaults, case-insensitive
 * names, strict integers and survival across a reopen. The tests write through the store's own
 * methods and read back through them, without looking at the file's text.
 */
#include "core/IniFileSettingsStore.h"

#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace arvenhold::core {
namespace {

using testing::TempDir;

class IniStore : public ::testing::Test {
protected:
    // The folder "sub" does not exist at first, so the first write has to create it along with the
    // file.
    std::filesystem::path file() const { return dir.path() / "sub" / "patch.ini"; }
    TempDir dir;
};

TEST_F(IniStore, EmptyStoreGivesDefaultsAndCreatesNothing) {
    IniFileSettingsStore store(file());
    EXPECT_EQ(store.ReadInteger("Settings", "language", 1), 1);
    EXPECT_EQ(store.ReadInteger("Settings", "serverNum", 3), 3);
    EXPECT_EQ(store.ReadString("Settings", "lastUpdate2", "unknown"), "unknown");
    // Reading alone must leave no trace on disk, not even an empty file.
    EXPECT_FALSE(std::filesystem::exists(file()));
}

TEST_F(IniStore, KeysAndSectionsMatchWithoutRegardToCase) {
    IniFileSettingsStore store(file());
    store.WriteInteger("Settings", "Language", 0);
    EXPECT_EQ(store.ReadInteger("Settings", "language", 1), 0);
    EXPECT_EQ(store.ReadInteger("SETTINGS", "LANGUAGE", 1), 0);
    // The other spelling has to replace the value written as "Language". A second entry would let
    // the old 0 show through.
    store.WriteInteger("settings", "language", 1);
    EXPECT_EQ(store.ReadInteger("Settings", "Language", 5), 1);
}

TEST_F(IniStore, IntegersThatAreNotDecimalTextGiveTheDefault) {
    IniFileSettingsStore store(file());
    struct Case {
        const char* text;
        int expected;
    };
    // Blanks, a plus sign or trailing letters make the whole text invalid; no leading digits are
    // salvaged from "4x". Both ends of the 32-bit range are read, while 2147483648, one above it,
    // gives the default 3 and does not wrap. The LL suffix makes the type of the lowest value
    // explicit before it is narrowed to int.
    const Case cases[] = {{"-2", -2},        {"0", 0},
                          {"4", 4},          {"", 3},
                          {"abc", 3},        {"4x", 3},
                          {" 4", 3},         {"4 ", 3},
                          {"+4", 3},         {"2147483647", 2147483647},
                          {"2147483648", 3}, {"-2147483648", -2147483648LL}};
    for (const auto& c : cases) {
        store.WriteString("Settings", "serverNum", c.text);
        EXPECT_EQ(store.ReadInteger("Settings", "serverNum", 3), c.expected) << '"' << c.text << '"';
    }
}

TEST_F(IniStore, EmptyTextIsReturnedAsEmptyNotAsTheDefault) {
    IniFileSettingsStore store(file());
    store.WriteString("Settings", "ClientDirectory1", "");
    // The default is for a missing key only, so a user can clear a value on purpose.
    EXPECT_EQ(store.ReadString("Settings", "ClientDirectory1", "/default"), "");
}

TEST_F(IniStore, ReopenedStoreSeesEveryWrite) {
    {
        // The inner block destroys the first store, so the second one can know these values only
        // from the file.
        IniFileSettingsStore store(file());
        // Brackets, an equals sign and backslashes have a meaning in INI text but must come back
        // unchanged.
        store.WriteString("Settings", "ClientDirectory1", "C:\\Games\\client [1]\\=x");
        // A real line break next to a backslash followed by the letter n: the stored form has to
        // keep the two apart.
        store.WriteString("Settings", "lastUpdate1", "line\r\nbreak\\n");
        store.WriteInteger("Settings", "serverNum", 2);
        store.WriteString("Other", "key", "value");
    }
    IniFileSettingsStore reopened(file());
    EXPECT_EQ(reopened.ReadString("Settings", "ClientDirectory1", ""), "C:\\Games\\client [1]\\=x");
    EXPECT_EQ(reopened.ReadString("Settings", "lastUpdate1", ""), "line\r\nbreak\\n");
    EXPECT_EQ(reopened.ReadInteger("Settings", "serverNum", 3), 2);
    EXPECT_EQ(reopened.ReadString("Other", "key", ""), "value");
    // The key exists in "Other" only, so a lookup must not cross sections.
    EXPECT_EQ(reopened.ReadString("Settings", "key", "none"), "none");
}

}  // namespace
}  // namespace arvenhold::core
