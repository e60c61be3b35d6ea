// The terminal progress line both tools draw: its text, and that it writes
// nothing unless shown and leaves nothing behind.
#include "tools/common/ProgressLine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace arvenhold::tools {
namespace {

constexpr std::uint64_t MiB = 1024 * 1024;

TEST(ProgressLine, TextShowsFilesBytesSpeedAndTimeLeft) {
    struct Case {
        ProgressFigures figures;
        double elapsed;
        std::string text;
    };
    const Case cases[] = {
        // Nothing done yet: no speed, no time left.
        {{0, 0, 0, 0}, 0, "0 B  0 B/s  ETA --:--:--"},
        // Bytes total known: share and time left from the bytes.
        {{3, 10, 12 * MiB, 40 * MiB}, 3, "files 3/10  12.0 MiB of 40.0 MiB (30%)  4.0 MiB/s  ETA 0:00:07"},
        // Bytes total unknown: time left from the files.
        {{1, 4, 1536, 0}, 2, "files 1/4  1.5 KiB  768 B/s  ETA 0:00:06"},
        {{2, 2, 3ull << 30, 0}, 3600, "files 2/2  3.0 GiB  873.8 KiB/s  ETA 0:00:00"},
        // More done than announced never shows a negative time or over 100 %.
        {{0, 0, 50 * MiB, 40 * MiB}, 10, "50.0 MiB of 40.0 MiB (100%)  5.0 MiB/s  ETA 0:00:00"},
        // Hours.
        {{0, 0, 1 * MiB, 10000 * MiB}, 1, "1.0 MiB of 9.8 GiB (0%)  1.0 MiB/s  ETA 2:46:39"},
    };
    for (const auto& c : cases) EXPECT_EQ(progressText(c.figures, c.elapsed), c.text);
}

std::string contentOf(std::FILE* file) {
    std::fflush(file);
    std::rewind(file);
    std::string text;
    for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
    return text;
}

TEST(ProgressLine, DrawsOnlyWhenShownAndErasesItself) {
    std::FILE* hidden = std::tmpfile();
    std::FILE* shown = std::tmpfile();
    ASSERT_TRUE(hidden && shown);
    {
        ProgressLine quiet(hidden, false);
        ProgressLine line(shown, true, "publishing");
        for (ProgressLine* each : {&quiet, &line}) {
            each->setFiles(0, 2);
            each->addBytes(5);
            each->addFiles(1);
            each->clear();
            each->redraw();
        }
    }
    EXPECT_EQ(contentOf(hidden), "");
    const std::string drawn = contentOf(shown);
    // The first change draws at once, redraw() again; the end erases.
    EXPECT_EQ(drawn.find("\r\033[Kpublishing  files 0/2  0 B"), 0u) << drawn;
    EXPECT_NE(drawn.find("\r\033[Kpublishing  files 1/2  5 B"), std::string::npos) << drawn;
    EXPECT_TRUE(drawn.ends_with("\r\033[K")) << drawn;
    std::fclose(hidden);
    std::fclose(shown);
}

}  // namespace
}  // namespace arvenhold::tools
