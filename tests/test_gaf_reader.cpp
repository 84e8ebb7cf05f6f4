/*
 * Checks that read_gaf turns a cursor description back into gadgets and frames, and that it
 * refuses malformed text with an exact line number and message. Several tests start from
 * valid_lines: with_line swaps or drops one of its 33 lines and the result goes to read_gaf. The
 * tests of the size caps and of the writers build a gaf_file in memory instead, print it with
 * description_text and read that text back. An empty problem in the gaf_read means success, and a
 * refusal must come with no gadgets. The line numbers in the cases count from 1 and follow the
 * layout of valid_lines, so a line added or moved there shifts them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "formats/cursor_set.h"
#include "formats/description.h"
#include "formats/image_limits.h"

namespace {

// Two gadgets, with the extreme hotspots an int can hold.
const std::vector<std::string> valid_lines = {
    "[gadget0]",                          // 1
    "{",                                  // 2
    "    filename=cursors.gaf;",          // 3
    "    entries=2;",                     // 4
    "}",                                  // 5
    "[gadget1]",                          // 6
    "{",                                  // 7
    "    frames=2;",                      // 8
    "    name=cursorselect;",             // 9
    "    [frame0]",                       // 10
    "    {",                              // 11
    "        XPos=10;",                   // 12
    "        YPos=-11;",                  // 13
    "        filename=cursorselect0.tga;",  // 14
    "    }",                              // 15
    "    [frame1]",                       // 16
    "    {",                              // 17
    "        XPos=0;",                    // 18
    "        YPos=2147483647;",           // 19
    "        filename=cursorselect1.tga;",  // 20
    "    }",                              // 21
    "}",                                  // 22
    "[gadget2]",                          // 23
    "{",                                  // 24
    "    frames=1;",                      // 25
    "    name=pathicon;",                 // 26
    "    [frame0]",                       // 27
    "    {",                              // 28
    "        XPos=-2147483648;",          // 29
    "        YPos=5;",                    // 30
    "        filename=pathicon0.tga;",    // 31
    "    }",                              // 32
    "}",                                  // 33
};

// The valid text with line n (from 1) replaced; the replacement may hold
// several lines, or none when remove is set.
std::string with_line(std::size_t n, const std::string& replacement, bool remove = false) {
    std::string text;
    for (std::size_t i = 0; i < valid_lines.size(); ++i) {
        if (i + 1 != n)
            text += valid_lines[i] + "\n";
        else if (!remove)
            text += replacement + "\n";
    }
    return text;
}

// No i + 1 equals 0, so nothing is replaced and the empty replacement goes unused.
std::string valid_text() { return with_line(0, ""); }

// One edit of the valid text and the refusal it must cause. The fields are filled by position in
// malformed_cases, so their order matters.
struct malformed_case {
    std::size_t line;  // line to replace
    std::string replacement;
    // When set, replacement is ignored; an empty replacement without it leaves an empty line
    // instead.
    bool remove;
    std::size_t error_line;
    // Compared whole, so a change of wording in the reader must be repeated here.
    std::string message;
};

// One message serves every reason a file name is refused for, except its length, which has a
// message of its own.
const char bare_name[] =
    "expected a plain file name (printable characters without spaces or any of ;/\\:<>\"|?*, not starting or "
    "ending with \".\", not a device name such as CON or NUL) after \"filename=\"";
// A badly written count and one past the cap share this message: "02", "-1" and "1001" all get it.
const char gadget_count[] = "expected a gadget count from 0 to 1000 after \"entries=\"";
const char frame_count_msg[] = "expected a frame count from 0 to 32768 after \"frames=\"";
// The range is that of a 32-bit int, both ends included; valid_lines uses each end once, and the
// cases below go one past the lower end.
const char x_number[] = "expected a whole number from -2147483648 to 2147483647 after \"XPos=\"";
const char y_number[] = "expected a whole number from -2147483648 to 2147483647 after \"YPos=\"";

// Each entry breaks one thing, so the first line that fails is known. Quoted text shows control
// bytes escaped and is cut after 60 characters, as the 70 x's show. The "{\0" case passes its
// length of 2, since a plain literal would end at the zero byte. 4294967298 is 2^32 + 2, which
// would pass for 2 if it were cut to 32 bits. The long file names have 252 + 4 = 256 characters,
// one past the cap.
const std::vector<malformed_case> malformed_cases = {
    // section and brace lines, exactly, with their indentation
    {1, "[gadget1]", false, 1, "expected \"[gadget0]\", found \"[gadget1]\""},
    {1, " [gadget0]", false, 1, "expected \"[gadget0]\", found \" [gadget0]\""},
    {2, "{ ", false, 2, "expected \"{\", found \"{ \""},
    {2, "{\r", false, 2, "expected \"{\", found \"{\\r\""},
    {2, std::string("{\0", 2), false, 2, "expected \"{\", found \"{\\x00\""},
    {2, std::string(70, 'x'), false, 2, "expected \"{\", found \"" + std::string(60, 'x') + "...\""},
    {5, "", true, 5, "expected \"}\", found \"[gadget1]\""},
    {6, "\n[gadget1]", false, 6, "expected \"[gadget1]\", found \"\""},
    {6, "[gadget2]", false, 6, "expected \"[gadget1]\", found \"[gadget2]\""},
    {23, "[gadget1]", false, 23, "expected \"[gadget2]\", found \"[gadget1]\""},
    {10, "    [frame1]", false, 10, "expected \"    [frame0]\", found \"    [frame1]\""},
    {10, "[frame0]", false, 10, "expected \"    [frame0]\", found \"[frame0]\""},
    {11, "\t{", false, 11, "expected \"    {\", found \"\\t{\""},
    {15, "        }", false, 15, "expected \"    }\", found \"        }\""},
    {22, "", true, 22, "expected \"}\", found \"[gadget2]\""},
    {33, "}\n", false, 34, "expected the end of the file (the header has entries=2), found \"\""},
    // key lines: key, "=", value, ";" in their order and indentation
    {3, "    filename = cursors.gaf;", false, 3,
     "expected \"    filename=<file name>;\", found \"    filename = cursors.gaf;\""},
    {3, "    filename=;", false, 3, bare_name},
    {8, "    name=cursorselect;\n    frames=2;", false, 8,
     "expected \"    frames=<frame count>;\", found \"    name=cursorselect;\""},
    {9, "    name=cursor select;", false, 9,
     "expected a cursor name (printable characters, no spaces or \";\") after \"name=\""},
    {9, "    name=a;b;", false, 9, "expected a cursor name (printable characters, no spaces or \";\") after \"name=\""},
    {12, "        YPos=10;", false, 12, "expected \"        XPos=<number>;\", found \"        YPos=10;\""},
    {12, "        XPos=10", false, 12, "expected \"        XPos=<number>;\", found \"        XPos=10\""},
    {12, "       XPos=10;", false, 12, "expected \"        XPos=<number>;\", found \"       XPos=10;\""},
    {14, "        file=cursorselect0.tga;", false, 14,
     "expected \"        filename=<file name>;\", found \"        file=cursorselect0.tga;\""},
    // numbers as an int is written, within an int
    {4, "    entries=02;", false, 4, gadget_count},
    {4, "    entries=+2;", false, 4, gadget_count},
    {4, "    entries=-1;", false, 4, gadget_count},
    {4, "    entries=2147483648;", false, 4, gadget_count},
    {4, "    entries=99999999999999999999999999999;", false, 4, gadget_count},
    {8, "    frames=2x;", false, 8, frame_count_msg},
    {8, "    frames=4294967298;", false, 8, frame_count_msg},
    // the caps on what a description holds
    {4, "    entries=1001;", false, 4, gadget_count},
    {4, "    entries=2147483647;", false, 4, gadget_count},
    {8, "    frames=32769;", false, 8, frame_count_msg},
    {8, "    frames=2147483647;", false, 8, frame_count_msg},
    {9, "    name=" + std::string(256, 'n') + ";", false, 9,
     "expected a cursor name of at most 255 characters after \"name=\""},
    {3, "    filename=" + std::string(252, 'a') + ".gaf;", false, 3,
     "expected a file name of at most 255 characters after \"filename=\""},
    {14, "        filename=" + std::string(252, 'f') + ".tga;", false, 14,
     "expected a file name of at most 255 characters after \"filename=\""},
    {12, "        XPos=1O;", false, 12, x_number},
    {12, "        XPos=-0;", false, 12, x_number},
    {12, "        XPos=-;", false, 12, x_number},
    {13, "        YPos=-2147483649;", false, 13, y_number},
    {13, "        YPos=007;", false, 13, y_number},
    // file names stay inside the folder
    {14, "        filename=../cursorselect0.tga;", false, 14, bare_name},
    {14, "        filename=images/carre.tga;", false, 14, bare_name},
    {14, "        filename=/etc/passwd;", false, 14, bare_name},
    {14, "        filename=.hidden.tga;", false, 14, bare_name},
    {14, "        filename=a\x01.tga;", false, 14, bare_name},
    {14, "        filename=a\xc3\xa9.tga;", false, 14, bare_name},
    // nor on Windows, where more characters part a path and some names are devices
    {14, "        filename=a\\..\\..\\secret.tga;", false, 14, bare_name},
    {14, "        filename=C:secret.tga;", false, 14, bare_name},
    {14, "        filename=a<b>.tga;", false, 14, bare_name},
    {14, "        filename=a\"b|c.tga;", false, 14, bare_name},
    {14, "        filename=what?.tga;", false, 14, bare_name},
    {14, "        filename=*.tga;", false, 14, bare_name},
    {14, "        filename=frame.;", false, 14, bare_name},
    {14, "        filename=nul.tga;", false, 14, bare_name},
    {14, "        filename=CON;", false, 14, bare_name},
    {14, "        filename=Com7.tga.tga;", false, 14, bare_name},
    {14, "        filename=lpt1;", false, 14, bare_name},
    // the counts the text announces
    {4, "    entries=3;", false, 34, "expected \"[gadget3]\" (the header has entries=3), found the end of the file"},
    {4, "    entries=1000;", false, 34,
     "expected \"[gadget3]\" (the header has entries=1000), found the end of the file"},
    {4, "    entries=1;", false, 23, "expected the end of the file (the header has entries=1), found \"[gadget2]\""},
    {4, "    entries=0;", false, 6, "expected the end of the file (the header has entries=0), found \"[gadget1]\""},
    {8, "    frames=3;", false, 22, "expected \"    [frame2]\" (the gadget has frames=3), found \"}\""},
    {8, "    frames=32768;", false, 22,
     "expected \"    [frame2]\" (the gadget has frames=32768), found \"}\""},
    {8, "    frames=1;", false, 16, "expected \"}\" (the gadget has frames=1), found \"    [frame1]\""},
    {25, "    frames=0;", false, 27, "expected \"}\" (the gadget has frames=0), found \"    [frame0]\""},
};

// The checks are EXPECTs, so one failing case does not hide the ones after it, and the trace names
// the edit at fault.
TEST(GafReader, RejectsEachMalformedLineWithItsNumberAndWhatWasExpected) {
    for (const malformed_case& c : malformed_cases) {
        SCOPED_TRACE("line " + std::to_string(c.line) + " as \"" + c.replacement + "\"");
        const gaf_read got = read_gaf(with_line(c.line, c.replacement, c.remove));
        const gaf_file& file = got.file;
        EXPECT_FALSE(got.problem.empty());
        EXPECT_EQ(got.line, c.error_line);
        EXPECT_EQ(got.problem, c.message);
        EXPECT_TRUE(file.gadgets.empty());
    }
}

// The counterpart of the device cases above: "nul.tga" and "Com7.tga.tga" are refused because the
// part before the first dot is a device name in any case of letters. Here that part is only close
// to one: com0 has no digit from 1 to 9, lpt10 has a digit too many, and console and auxiliary
// merely begin like one. The last two names hold an inner dot and unusual but allowed characters.
TEST(GafReader, TakesNamesThatOnlyLookLikeDevices) {
    for (const char* name : {"com0.tga", "console.tga", "lpt10.tga", "auxiliary.tga", "a.b.tga", "-x_y+z~.tga"}) {
        SCOPED_TRACE(name);
        const gaf_read got = read_gaf(with_line(14, std::string("        filename=") + name + ";"));
        const gaf_file& file = got.file;
        EXPECT_TRUE(got.problem.empty()) << got.problem;
        // An ASSERT, since the next line indexes into the gadgets and would read out of bounds if
        // the text had been refused.
        ASSERT_EQ(file.gadgets.size(), 2u);
        EXPECT_EQ(file.gadgets[0].frames[0].filename, name);
    }
}

TEST(GafReader, RejectsTextThatEndsEarlyOrWithoutItsLastLineFeed) {
    const std::string text = valid_text();
    struct ending {
        std::string text;
        std::size_t line;
        std::string message;
    };
    const std::vector<ending> endings = {
        {"", 1, "expected \"[gadget0]\", found the end of the file"},
        {text.substr(0, text.find("    [frame1]")), 16, "expected \"    [frame1]\", found the end of the file"},
        {text.substr(0, text.find("    }\n    [frame1]")), 15, "expected \"    }\", found the end of the file"},
        {text.substr(0, text.find("[gadget2]") + 8), 23, "expected \"[gadget2]\", found \"[gadget2\""},
        {text.substr(0, text.find("[gadget2]")), 23,
         "expected \"[gadget2]\" (the header has entries=2), found the end of the file"},
        {text.substr(0, text.size() - 1), 33, "expected a line feed at the end of the line"},
    };
    for (const ending& e : endings) {
        // The length tells the cases apart without printing whole texts.
        SCOPED_TRACE(e.text.size());
        const gaf_read got = read_gaf(e.text);
        EXPECT_EQ(got.line, e.line);
        EXPECT_EQ(got.problem, e.message);
        EXPECT_TRUE(got.file.gadgets.empty() && got.file.archive.empty());
    }
    // Only a line feed ends a line, so with Windows line ends the carriage return counts as
    // content and the first line already fails.
    std::string crlf;
    for (const std::string& line : valid_lines) crlf += line + "\r\n";
    const gaf_read got = read_gaf(crlf);
    EXPECT_EQ(got.line, 1u);
    EXPECT_EQ(got.problem, "expected \"[gadget0]\", found \"[gadget0]\\r\"");
}

// The sizes are ASSERTed before anything is indexed, while the values are EXPECTed so that one
// wrong value does not hide the rest.
TEST(GafReader, ReadsEveryValueOfAValidText) {
    const gaf_read got = read_gaf(valid_text());
    const gaf_file& file = got.file;
    ASSERT_TRUE(got.problem.empty()) << got.line << ": " << got.problem;
    EXPECT_EQ(file.archive, "cursors.gaf");
    ASSERT_EQ(file.gadgets.size(), 2u);
    const gaf_gadget& select = file.gadgets[0];
    // Gadgets count from 1, because "[gadget0]" is the header and is not stored; frames count from
    // 0. The header's entries=2 likewise leaves the header out.
    EXPECT_EQ(select.number, 1);
    EXPECT_EQ(select.name, "cursorselect");
    ASSERT_EQ(select.frames.size(), 2u);
    EXPECT_EQ(select.frames[0].number, 0);
    EXPECT_EQ(select.frames[0].x_pos, 10);
    EXPECT_EQ(select.frames[0].y_pos, -11);
    EXPECT_EQ(select.frames[0].filename, "cursorselect0.tga");
    EXPECT_EQ(select.frames[1].number, 1);
    EXPECT_EQ(select.frames[1].x_pos, 0);
    EXPECT_EQ(select.frames[1].y_pos, 2147483647);
    EXPECT_EQ(select.frames[1].filename, "cursorselect1.tga");
    const gaf_gadget& path = file.gadgets[1];
    EXPECT_EQ(path.number, 2);
    EXPECT_EQ(path.name, "pathicon");
    ASSERT_EQ(path.frames.size(), 1u);
    // 2147483648 is past a 32-bit int, so the literal is a long long and the comparison is made in
    // that wider type.
    EXPECT_EQ(path.frames[0].x_pos, -2147483648LL);
    EXPECT_EQ(path.frames[0].y_pos, 5);
    EXPECT_EQ(path.frames[0].filename, "pathicon0.tga");

    // A gadget may have no frames: its closing brace then follows the name, and it still counts as
    // one of the entries.
    const std::string empty_set = "[gadget0]\n{\n    filename=x.gaf;\n    entries=1;\n}\n"
                                  "[gadget1]\n{\n    frames=0;\n    name=none;\n}\n";
    const gaf_read empty = read_gaf(empty_set);
    ASSERT_TRUE(empty.problem.empty()) << empty.line << ": " << empty.problem;
    ASSERT_EQ(empty.file.gadgets.size(), 1u);
    EXPECT_TRUE(empty.file.gadgets[0].frames.empty());
}

// A set of gadgets with these frame counts, names of name_length
// characters and frame file names of file_length.
gaf_file set_of(const std::vector<int>& frames, std::size_t name_length = 6, std::size_t file_length = 16) {
    // The caller must give lengths that hold the fixed parts, since the subtractions below are
    // unsigned and would wrap to a huge count.
    gaf_file file{"cursors.gaf", {}};
    for (const int count : frames) {
        // Taken before the gadget is added, so the first is 1, as the reader numbers them.
        const int number = static_cast<int>(file.gadgets.size()) + 1;
        std::string name = "c" + std::to_string(number);
        // Gadget 1 with length 6 becomes "c1nnnn"; gadget 1000 still fits, as "c1000n".
        name += std::string(name_length - name.size(), 'n');
        file.gadgets.push_back({number, name, {}});
        for (int i = 0; i < count; ++i) {
            const std::string stem = std::to_string(number) + "-" + std::to_string(i);
            // The 4 is the length of ".tga". Frame 0 of gadget 1 at length 16 has the stem "1-0",
            // so 16 - 3 - 4 = 9 f's follow it.
            const std::string filename = stem + std::string(file_length - stem.size() - 4, 'f') + ".tga";
            // Small hotspots of both signs that vary from frame to frame: x runs from -3 to 3 and
            // y from -5 to 5.
            file.gadgets.back().frames.push_back({i, i % 7 - 3, 5 - i % 11, filename});
        }
    }
    return file;
}

// The line of gadget n's "frames=" (from 0) in the text of a set of gadgets
// with these frame counts.
std::size_t frames_line(const std::vector<int>& frames, std::size_t n) {
    // The header block takes 5 lines. A gadget takes 5 of its own and 6 for each frame, and its
    // "frames=" is the third. In valid_lines, a first gadget of 2 frames puts the second gadget's
    // count at 5 + 5 + 12 + 3 = 25.
    std::size_t line = 5;
    for (std::size_t g = 0; g < n; ++g) line += 5 + 6 * static_cast<std::size_t>(frames[g]);
    return line + 3;
}

// Up to its caps a description is read; past them it is refused at the line
// that passes one, before the rest of the text is looked at.
TEST(GafReader, TakesTheMostADescriptionMayHoldAndNoMore) {
    const std::string names_over = "expected a cursor name of at most 255 characters after \"name=\"";
    const std::string files_over = "expected a file name of at most 255 characters after \"filename=\"";
    // The upper bound in the message shrinks to what the set has left: after 32768 + 32000 = 64768
    // frames it is 65536 - 64768 = 768.
    const auto frames_over = [](int left, int before) {
        return "expected a frame count from 0 to " + std::to_string(left) +
               " after \"frames=\" (a set has at most 65536 frames; the gadgets before have " + std::to_string(before) +
               ")";
    };
    // Frame counts to build a set from, the lengths of its names, and the outcome.
    struct cap_case {
        std::vector<int> frames;
        std::size_t name_length, file_length;
        std::size_t error_line;  // 0: read
        std::string message;
    };
    const std::vector<int> thousand(1000, 1);
    const std::vector<cap_case> cases = {
        {{32768, 32768}, 6, 16, 0, ""},
        {{32768, 32768, 0}, 6, 16, 0, ""},
        {{32768, 32768, 1}, 6, 16, frames_line({32768, 32768}, 2), frames_over(0, 65536)},
        {{32768, 32000, 769}, 6, 16, frames_line({32768, 32000}, 2), frames_over(768, 64768)},
        {{32768, 32000, 768}, 6, 16, 0, ""},
        {{3, 2}, 255, 255, 0, ""},
        {{3, 2}, 256, 255, 9, names_over},
        {{3, 2}, 255, 256, 14, files_over},
        {thousand, 6, 16, 0, ""},
    };
    for (const cap_case& c : cases) {
        // c refers into the vector, so its distance from the first element is the case's index; a
        // loop over copies would break this.
        SCOPED_TRACE("case " + std::to_string(&c - cases.data()));
        const gaf_file written = set_of(c.frames, c.name_length, c.file_length);
        const gaf_read got = read_gaf(description_text(written));
        const gaf_file& file = got.file;
        const bool read = got.problem.empty();
        EXPECT_EQ(read, c.error_line == 0) << got.line << ": " << got.problem;
        // Also covers success, where the line must be 0.
        EXPECT_EQ(got.line, c.error_line);
        EXPECT_EQ(got.problem, c.message);
        EXPECT_EQ(file.gadgets.size(), read ? c.frames.size() : 0u);
        if (read) {
            // Writing the set again and comparing the texts covers every value the text holds
            // without a walk through up to 65536 frames.
            EXPECT_EQ(description_text(file), description_text(written));
        }
    }
}

// The reader takes what the generator's own writers produce: the 22 entries,
// static frames as they are and made-up hotspots for the generated ones,
// for a blue source of 16 rows and of the most an image may have.
TEST(GafReader, ReadsWhatTheDescriptionWritersWrite) {
    // The two heights matter because the teleport cursor's frame count grows with the blue rows.
    for (const int blue_rows : {16, max_image_side}) {
        SCOPED_TRACE(blue_rows);
        gaf_file written{"cursors.gaf", {}};
        int gadget = 1;
        std::size_t all_frames = 0;
        for (const set_cursor& entry : cursor_set()) {
            const int frames = frame_count(entry, blue_rows);
            all_frames += static_cast<std::size_t>(frames);
            written.gadgets.push_back({gadget++, entry.name, {}});
            for (int i = 0; i < frames; ++i) {
                // Drawn entries have no fixed frames to copy from, so their hotspots come from a
                // formula that the checks below must repeat exactly; x = 7 - 3i turns negative
                // from frame 3 on.
                if (entry.rule != drawing_rule::none)
                    written.gadgets.back().frames.push_back(
                        {i, 7 - 3 * i, i - 12, std::string(entry.name) + std::to_string(i) + ".tga"});
                else
                    written.gadgets.back().frames.push_back(
                        {i, entry.fixed[i].x_pos, entry.fixed[i].y_pos, entry.fixed[i].filename});
            }
        }
        const std::string text = description_text(written);

        const gaf_read got = read_gaf(text);
        const gaf_file& file = got.file;
        ASSERT_TRUE(got.problem.empty()) << got.line << ": " << got.problem;
        // Must hold before the loop, which indexes both the gadgets and cursor_set() by g.
        ASSERT_EQ(file.gadgets.size(), 22u);
        for (std::size_t g = 0; g < 22; ++g) {
            const set_cursor& entry = cursor_set()[g];
            const gaf_gadget& read = file.gadgets[g];
            SCOPED_TRACE(entry.name);
            EXPECT_EQ(read.name, entry.name);
            // The frame count read is checked first, since it bounds the loop below and the
            // indexing of entry.fixed.
            ASSERT_EQ(read.frames.size(), static_cast<std::size_t>(frame_count(entry, blue_rows)));
            for (std::size_t i = 0; i < read.frames.size(); ++i) {
                const int n = static_cast<int>(i);
                const bool drawn = entry.rule != drawing_rule::none;
                EXPECT_EQ(read.frames[i].x_pos, drawn ? 7 - 3 * n : entry.fixed[i].x_pos);
                EXPECT_EQ(read.frames[i].y_pos, drawn ? n - 12 : entry.fixed[i].y_pos);
            }
        }
        EXPECT_EQ(file.gadgets[16].frames[1].filename, "cursorselect1.tga");
        // The indexes 14 and 16 rest on the order of cursor_set(), so reordering the set means
        // changing them.
        const auto teleport = static_cast<std::size_t>(teleport_frames_per_blue_row * blue_rows);
        ASSERT_EQ(file.gadgets[14].frames.size(), teleport);
        EXPECT_EQ(file.gadgets[14].frames[teleport - 1].filename,
                  "cursorteleport" + std::to_string(teleport - 1) + ".tga");
        // The other 21 cursors add up to 200 frames at either height; only the teleport cursor
        // scales.
        EXPECT_EQ(all_frames, 200 + teleport);
    }
}

// Arbitrary bytes: a few thousand damaged copies of a valid text. Each is
// either read or rejected at a line that exists (or just past the last).
TEST(GafReader, SurvivesDamagedText) {
    const std::string text = valid_text();
    // Bytes the format gives a meaning to, and some it has no place for, such as a zero byte and
    // 0xff. The list adds no closing zero, so sizeof gives exactly the number of pieces.
    const char pieces[] = {'\n', '\0', ' ', ';', '=', '-', '9', '0', '[', '{', '}', '\r', '\xff', '/'};
    // A fixed seed gives the same sequence of numbers on each run, so a failure can be repeated.
    std::uint32_t state = 12345;
    auto next = [&state] {
        // Unsigned arithmetic wraps at 2^32, which this generator relies on. Its low bits repeat
        // after a few steps, the lowest merely alternating, so the bottom 8 are dropped before the
        // small remainders are taken.
        state = state * 1103515245u + 12345u;
        return state >> 8;
    };
    for (int round = 0; round < 4000; ++round) {
        std::string damaged = text;
        const int edits = 1 + static_cast<int>(next() % 4);
        // Erasing can shorten the text, and a remainder by a size of 0 would be undefined, so the
        // loop stops at an empty one.
        for (int e = 0; e < edits && !damaged.empty(); ++e) {
            const std::size_t at = next() % damaged.size();
            const char piece = pieces[next() % sizeof pieces];
            switch (next() % 4) {
                case 0: damaged[at] = piece; break;
                case 1: damaged.insert(at, 1, piece); break;
                // Erases 1 to 12 bytes, or fewer near the end, where erase stops by itself.
                case 2: damaged.erase(at, 1 + next() % 12); break;
                // Repeats up to 39 bytes from elsewhere in the text, which can double whole lines.
                // substr makes a copy first, so the string is not inserted from itself while it
                // changes.
                default: damaged.insert(at, damaged.substr(next() % damaged.size(), next() % 40)); break;
            }
        }
        std::size_t lines = 0;
        for (char ch : damaged) lines += ch == '\n';
        const gaf_read got = read_gaf(damaged);
        // Some damage leaves a valid text, such as XPos=10 turned into XPos=90, so success is not
        // a failure here.
        if (got.problem.empty()) continue;
        ASSERT_GE(got.line, 1u);
        // With n line feeds there are n whole lines and perhaps an unfinished one, n + 1; an error
        // at the end of the file may lie one past that.
        ASSERT_LE(got.line, lines + 2);
        // rfind from position 0 can match only at the start, so this tests for a prefix.
        ASSERT_EQ(got.problem.rfind("expected ", 0), 0u) << got.problem;
    }
}

}  // namespace
