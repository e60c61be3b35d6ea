#include "platform/ScriptPath.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

namespace arvenhold::platform {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32

std::wstring fromConsoleCodePage(const std::string& bytes) {
    const int length = MultiByteToWideChar(GetOEMCP(), 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(GetOEMCP(), 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), length);
    return wide;
}

// cmd reads a batch file in the console code page: the bytes read back there
// as the same folder. Plain ASCII has a form in every code page; the Latin
// name has one in the western ones (Wine's is 437).
TEST(ScriptBytesOfPath, AreTheConsoleCodePagesFormOfThePath) {
    const struct {
        const char* name;
        const wchar_t* path;
        bool everywhere;
    } cases[] = {{"ASCII", L"C:\\Games\\My Game 100% & more", true},
                 {"Latin", L"C:\\Spi\u00e9le\\\u00c4rger", GetOEMCP() == 437 || GetOEMCP() == 850}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bytes = scriptBytesOfPath(fs::path(c.path));
        if (c.everywhere) {
            ASSERT_TRUE(bytes.has_value());
        }
        if (bytes) {
            EXPECT_EQ(fromConsoleCodePage(*bytes), c.path);
        }
    }
}

// A character the code page has no form for would become a stand-in such as
// "?", naming another folder (or a pattern).
TEST(ScriptBytesOfPath, AreRefusedForACharacterTheCodePageLacks) {
    CPINFO info{};
    ASSERT_TRUE(GetCPInfo(GetOEMCP(), &info));
    if (info.MaxCharSize != 1) GTEST_SKIP() << "the console code page has forms for this character";
    EXPECT_FALSE(scriptBytesOfPath(fs::path(L"C:\\Games\\\u4e2d\u6587")).has_value());
}

#else

// The shell takes a name's bytes as they are, valid UTF-8 or not.
TEST(ScriptBytesOfPath, AreTheNamesOwnBytes) {
    for (const std::string path : {"/games/My Game 100% & more", "/games/Spi\xC3\xA9le", "/games/\xFF\xFE raw"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(scriptBytesOfPath(fs::path(path)), path);
    }
}

#endif

}  // namespace
}  // namespace arvenhold::platform
