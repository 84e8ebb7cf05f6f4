#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fixtures.h"

// A long run shows how far it is on a terminal: one line rewritten in
// place, cleared when the run ends; nothing on a file or with --quiet. The
// terminal is a pseudo-terminal that script(1) makes.

namespace {

// A command line run with its stdout and stderr on a pseudo-terminal; what
// the terminal showed is in out.
std::string on_terminal(const std::string& command) { return "script -qefc \"" + command + "\" /dev/null"; }

// The texts the line showed, each as written after its carriage return.
std::vector<std::string> progress_texts(const std::string& shown, const std::string& start) {
    std::vector<std::string> texts;
    for (std::size_t at = shown.find("\r" + start); at != std::string::npos; at = shown.find("\r" + start, at + 1)) {
        const std::size_t end = shown.find_first_of("\r\n", at + 1);
        texts.push_back(shown.substr(at + 1, end - at - 1));
    }
    return texts;
}

class ProgressLine : public testing::Test {
protected:
    // The default sprites with blue 4096 rows high: the teleport cursor's
    // 24 576 frames take seconds.
    void SetUp() override {
        std::string err;
        ASSERT_EQ(run_in(dir_, std::string(CURSORS_STARTER_EXE) + " .", &err), 0) << err;
        std::vector<std::uint32_t> argb;
        for (int y = 0; y < 4096; ++y)
            for (int x = 0; x < 5; ++x) argb.push_back((1u + (x * 7 + y) % 255) << 24 | (y & 255) << 8 | (x * 40));
        write_file(dir_ + "/images/blue.tga", tga_bytes(5, 4096, argb));
    }
    temp_folder temp_;
    const std::string dir_ = temp_.path;
};

TEST_F(ProgressLine, LongRunShowsOneLineOnATerminalAndClearsIt) {
    std::string out, err;
    ASSERT_EQ(run_capture(dir_, on_terminal(headless), &out, &err), 0) << err;
    const std::vector<std::string> texts = progress_texts(out, "cursors: drawing ");
    ASSERT_FALSE(texts.empty()) << out.substr(0, 2000);
    for (const std::string& text : texts)
        EXPECT_TRUE(text.find(" of 24766 frames") != std::string::npos && text.size() < 80) << text;
    EXPECT_NE(std::find_if(texts.begin(), texts.end(),
                           [](const std::string& text) { return text.rfind("cursors: drawing cursorteleport, ", 0) == 0; }),
              texts.end());
    // The last one blanked out before the rest is printed, and nothing of it
    // after the run's own lines.
    const std::size_t last = out.rfind("\rcursors: drawing ");
    const std::size_t blank = out.find('\r', last + 1);
    ASSERT_NE(blank, std::string::npos);
    EXPECT_EQ(out.substr(blank, texts.back().size() + 2), "\r" + std::string(texts.back().size(), ' ') + "\r");
    EXPECT_NE(out.find("24767 files written", blank), std::string::npos) << out.substr(blank, 500);
    const auto drawn_on_terminal = folder_contents(dir_);

    // The same run with stderr on a file, and with --quiet on the terminal:
    // no line, and the same files.
    empty_folder(dir_);
    SetUp();
    ASSERT_EQ(run_in(dir_, headless, &err), 0) << err;
    EXPECT_EQ(err.find('\r'), std::string::npos);
    EXPECT_EQ(err.find("drawing"), std::string::npos);
    EXPECT_TRUE(folder_contents(dir_) == drawn_on_terminal);
    ASSERT_EQ(run_capture(dir_, "rm cursorteleport*.tga && " + on_terminal(headless + " --quiet"), &out, &err), 0)
        << err;
    EXPECT_EQ(out.find("drawing"), std::string::npos) << out.substr(0, 500);
    EXPECT_TRUE(folder_contents(dir_) == drawn_on_terminal);
}

TEST_F(ProgressLine, SheetOfALargeSetShowsOneLineOnATerminal) {
    std::string out, err;
    ASSERT_EQ(run_in(dir_, headless, &err), 0) << err;
    ASSERT_EQ(run_capture(dir_, on_terminal(std::string(CURSORS_SHEET_EXE) + " -o page.html -o sheet.png"), &out, &err),
              0)
        << err;
    const std::vector<std::string> texts = progress_texts(out, "cursors-sheet: ");
    ASSERT_FALSE(texts.empty()) << out.substr(0, 2000);
    bool frames_told = false;
    for (const std::string& text : texts)
        frames_told = frames_told || (text.rfind("cursors-sheet: reading frame", 0) == 0 &&
                                      text.find(" of 24776") != std::string::npos);
    EXPECT_TRUE(frames_told) << texts.front();
    EXPECT_NE(out.find("cursors-sheet: page.html, sheet.png"), std::string::npos);
    ASSERT_EQ(run_in(dir_, std::string(CURSORS_SHEET_EXE) + " -o page2.html", &err), 0) << err;
    EXPECT_EQ(err.find('\r'), std::string::npos);
    EXPECT_EQ(read_bytes(dir_ + "/page2.html"), read_bytes(dir_ + "/page.html"));
}

}  // namespace
