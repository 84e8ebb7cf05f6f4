// cursors-sheet's outputs as a user picks them, and the preview page's file
// as written; how the page behaves in a browser is tested in tests/browser.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "command_line/exit_status.h"
#include "fixtures.h"
#include "page/live_set.h"

namespace {

std::vector<std::uint32_t> unique_pixels(int w, int h, std::uint32_t seed) {
    std::vector<std::uint32_t> p;
    for (int i = 0; i < w * h; ++i) p.push_back(((60u + 7u * i) << 24) | ((seed + 0x0b1d27u * i) & 0xffffffu));
    return p;
}

std::size_t count_of(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

std::set<std::string> files_in(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

class PreviewPageTest : public testing::Test {
protected:
    void SetUp() override {
        write_file(dir + "/a0.tga", tga_bytes(5, 3, unique_pixels(5, 3, 0x123456)));
        write_file(dir + "/a1.tga", tga_bytes(3, 4, unique_pixels(3, 4, 0x654321)));
        // the same pixels as a0 in a file of another name
        write_file(dir + "/a2.tga", tga_bytes(5, 3, unique_pixels(5, 3, 0x123456)));
    }

    temp_folder temp_;
    const std::string dir = temp_.path;
};

const std::string sheet_exe = CURSORS_SHEET_EXE;

TEST_F(PreviewPageTest, EachOutputKindFromItsEnding) {
    write_file(dir + "/cursors.gaf.txt", description_of({{"one", {{1, 1, "a0.tga"}}}}));
    struct call {
        std::string args;
        std::set<std::string> written;
    };
    const std::vector<call> calls = {
        {"", {"cursors-sheet.png", "cursors-preview.html"}},
        {"-o p.html", {"p.html"}},
        {"-o s.png", {"s.png"}},
        {". -o sub.png.html", {"sub.png.html"}},
        {"-o p.html -o s.png -o q.html", {"p.html", "s.png", "q.html"}},
    };
    const std::set<std::string> inputs = files_in(dir);
    for (const call& c : calls) {
        SCOPED_TRACE(c.args);
        for (const std::string& name : files_in(dir))
            if (!inputs.count(name)) std::filesystem::remove(dir + "/" + name);
        std::string err;
        EXPECT_EQ(run_in(dir, sheet_exe + " " + c.args, &err), 0) << err;
        EXPECT_EQ(err, "");
        std::set<std::string> written;
        for (const std::string& name : files_in(dir))
            if (!inputs.count(name)) written.insert(name);
        EXPECT_EQ(written, c.written);
    }
    const std::string page = read_text(dir + "/p.html");
    EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_EQ(read_text(dir + "/q.html"), page);

    // anything else is a usage error and nothing is written
    for (const std::string name : {"p.txt", "p", "p.htm", ".html", "P.PNG"}) {
        std::string err;
        EXPECT_EQ(run_in(dir, sheet_exe + " -o " + name + " -o x.html", &err), 2) << name;
        EXPECT_EQ(err.substr(0, err.find('\n')),
                  "cursors-sheet: -o " + name + ": the name must end in .png (the sheet) or .html (the page)");
        EXPECT_FALSE(file_exists(dir + "/x.html"));
    }
}

TEST_F(PreviewPageTest, MissingAndBadImagesAreToldOnceForBothOutputs) {
    write_file(dir + "/bad.tga", std::string("no image at all"));
    write_file(dir + "/cursors.gaf.txt",
               description_of({{"one", {{1, 1, "a0.tga"}, {0, 0, "missing.tga"}, {0, 0, "bad.tga"}}},
                                 {"two", {{0, 0, "missing.tga"}}}}));
    std::string err;
    EXPECT_EQ(run_in(dir, sheet_exe, &err), 3);
    EXPECT_EQ(err,
              "cursors-sheet: missing.tga: No such file or directory\n"
              "cursors-sheet: bad.tga: not a TGA image (file too short)\n");
    EXPECT_TRUE(file_exists(dir + "/cursors-sheet.png"));
    const std::string page = read_text(dir + "/cursors-preview.html");
    EXPECT_EQ(count_of(page, "\"problem\":\"No such file or directory\""), 2u);
    EXPECT_EQ(count_of(page, "\"problem\":\"not a TGA image (file too short)\""), 1u);
}

TEST_F(PreviewPageTest, EncodesEachDistinctFrameOnce) {
    // a0 twice at one place, a2 (a0's pixels) at the same place, a0 at
    // another place, a1: four distinct padded frames of five
    write_file(dir + "/cursors.gaf.txt",
               description_of({{"one", {{1, 1, "a0.tga"}, {1, 1, "a0.tga"}, {1, 1, "a2.tga"}, {2, 1, "a0.tga"},
                                          {0, 0, "a1.tga"}}},
                                 {"two", {{1, 1, "a0.tga"}}}}));
    std::string err;
    ASSERT_EQ(run_in(dir, sheet_exe + " -o p.html", &err), 0) << err;
    const std::string page = read_text(dir + "/p.html");
    // the second gadget's box differs, so its frame is padded anew
    EXPECT_EQ(count_of(page, "data:image/png;base64,"), 4u);
    EXPECT_EQ(count_of(page, "\"image\":0}"), 3u);
}

// The live page's server keeps the pictures it encoded: a set read with
// them is the set read afresh, only the pictures it has not seen are
// encoded, and it keeps the pictures of the last set alone.
TEST_F(PreviewPageTest, TheLivePageEncodesOnlyThePicturesItHasNotSeen) {
    write_file(dir + "/cursors.gaf.txt",
               description_of({{"one", {{1, 1, "a0.tga"}, {0, 0, "a1.tga"}, {1, 1, "a2.tga"}}},
                                 {"two", {{1, 1, "a0.tga"}, {0, 0, "missing.tga"}}}}));
    encoded_pictures known;
    std::vector<std::string> before;
    for (const std::uint32_t seed : {0x654321u, 0x1f2e3du}) {
        SCOPED_TRACE(seed);
        write_file(dir + "/a1.tga", tga_bytes(3, 4, unique_pixels(3, 4, seed)));
        const live_set_read kept = read_live_set(dir, &known);
        const live_set_read afresh = read_live_set(dir);
        ASSERT_TRUE(kept.set && afresh.set) << kept.problem_line << afresh.problem_line;
        EXPECT_EQ(kept.set->gadgets, afresh.set->gadgets);
        EXPECT_EQ(kept.set->images, afresh.set->images);
        EXPECT_EQ(kept.set->hashes, afresh.set->hashes);
        // a0 and a2 padded in one's box, a1, a0 in two's, the placeholder
        ASSERT_EQ(afresh.set->images.size(), 4u);
        EXPECT_EQ(known.size(), 4u);
        if (!before.empty()) {
            EXPECT_EQ(afresh.set->images[0], before[0]);
            EXPECT_NE(afresh.set->images[1], before[1]);
        }
        before = afresh.set->images;
    }
    // Pictures it knows are taken as they are, not encoded again.
    for (auto& [pixels, url] : known) url = "data:image/png;base64,known" + std::to_string(pixels.size());
    const live_set_read kept = read_live_set(dir, &known);
    ASSERT_TRUE(kept.set) << kept.problem_line;
    for (const std::string& url : kept.set->images) EXPECT_EQ(url.rfind("data:image/png;base64,known", 0), 0u);
    EXPECT_EQ(known.size(), 4u);
}

TEST_F(PreviewPageTest, NamesCannotBreakOutOfThePage) {
    write_file(dir + "/cursors.gaf.txt", description_of({{"x</script><b>\"&'", {{1, 1, "a0.tga"}}}}));
    std::string err;
    ASSERT_EQ(run_in(dir, sheet_exe + " -o p.html", &err), 0) << err;
    const std::string page = read_text(dir + "/p.html");
    EXPECT_EQ(count_of(page, "</script>"), 3u);  // the data, the encoders, the script
    EXPECT_EQ(count_of(page, "<b>"), 0u);
    EXPECT_EQ(count_of(page, "\"name\":\"x\\u003c/script\\u003e\\u003cb\\u003e\\\"\\u0026'\""), 1u);

    // as long as a name may be: the page holds it whole, the sheet is drawn
    std::string longest;
    while (longest.size() < 255) longest += "<&>"[longest.size() % 3];
    std::string escaped;
    for (std::size_t i = 0; i < longest.size(); ++i) escaped += std::string("\\u003c\\u0026\\u003e").substr(i % 3 * 6, 6);
    write_file(dir + "/cursors.gaf.txt", description_of({{longest, {{1, 1, "a0.tga"}}}}));
    ASSERT_EQ(run_in(dir, sheet_exe, &err), 0) << err;
    EXPECT_EQ(err, "");
    EXPECT_TRUE(file_exists(dir + "/cursors-sheet.png"));
    EXPECT_EQ(count_of(read_text(dir + "/cursors-preview.html"), "\"name\":\"" + escaped + "\""), 1u);
}

TEST_F(PreviewPageTest, AFailedWriteLeavesTheEarlierPageAndNoTemporaryFile) {
    write_file(dir + "/cursors.gaf.txt", description_of({{"one", {{1, 1, "a0.tga"}}}}));
    std::string err;
    ASSERT_EQ(run_in(dir, sheet_exe + " -o p.html", &err), 0) << err;
    const std::vector<unsigned char> earlier = read_bytes(dir + "/p.html");
    const std::set<std::string> before = files_in(dir);

    // a malformed description: nothing is written
    write_file(dir + "/cursors.gaf.txt", description_of({{"one", {{1, 1, "a1.tga"}}}}) + "extra\n");
    EXPECT_EQ(run_in(dir, sheet_exe + " -o p.html", &err), 1);
    EXPECT_EQ(read_bytes(dir + "/p.html"), earlier);

    // a page that cannot replace what is there (a folder) or has no folder
    write_file(dir + "/cursors.gaf.txt", description_of({{"one", {{1, 1, "a1.tga"}}}}));
    std::filesystem::create_directory(dir + "/taken.html");
    EXPECT_EQ(run_in(dir, sheet_exe + " -o taken.html -o p.png", &err), 1);
    EXPECT_EQ(err, "cursors-sheet: taken.html: cannot be written: Is a directory\n");
    EXPECT_TRUE(file_exists(dir + "/p.png"));
    EXPECT_EQ(run_in(dir, sheet_exe + " -o nowhere/p.html", &err), 1);
    EXPECT_EQ(err, "cursors-sheet: nowhere/p.html: cannot be written: No such file or directory\n");
    std::set<std::string> after = files_in(dir);
    after.erase("p.png");
    after.erase("taken.html");
    EXPECT_EQ(after, before);
    EXPECT_EQ(read_bytes(dir + "/p.html"), earlier);
}

// Each padded frame is encoded once, so one large image at many hotspots
// makes as many large pictures: past 2^28 pixels of them in all the page is
// refused before any is encoded, and an earlier page is kept. (The
// generator's largest set stays under 183 million, all its frames apart.)
TEST_F(PreviewPageTest, RefusesAPageOfTooManyPixelsAndKeepsTheEarlierPage) {
    write_file(dir + "/big.tga", tga_bytes(1800, 1799, unique_pixels(1800, 1799, 0x0a0b0c)));
    write_file(dir + "/cursors.gaf.txt", description_of({{"one", {{1, 1, "a0.tga"}}}}));
    std::string err;
    ASSERT_EQ(run_in(dir, sheet_exe + " -o p.html", &err), 0) << err;
    const std::vector<unsigned char> earlier = read_bytes(dir + "/p.html");
    const std::set<std::string> before = files_in(dir);
    // 100 places around the image: 100 pictures of 1850 x 1801
    gadget_entry many{"many", {}};
    for (int i = 0; i < 100; ++i) many.frames.push_back({-1 - i % 50, -1 - i / 50, "big.tga"});
    write_file(dir + "/cursors.gaf.txt", description_of({{"one", {{1, 1, "a0.tga"}}}, many}));
    EXPECT_EQ(run_in(dir, sheet_exe + " -o p.html", &err), 1);
    EXPECT_EQ(err, "cursors-sheet: p.html: the page would be too large (more than 268435456 pixels of frames)\n");
    EXPECT_EQ(read_bytes(dir + "/p.html"), earlier);
    EXPECT_EQ(files_in(dir), before);
}

// A set no sheet can hold still has its page, with every frame in its strips:
// on its own it is written as asked, beside the sheet only the sheet is told.
TEST_F(PreviewPageTest, ASetTooLargeForASheetStillHasItsPage) {
    write_file(dir + "/t.tga", tga_bytes(7, 41, unique_pixels(7, 41, 0x2a4c6e)));
    struct large_set {
        std::string what;
        std::vector<gadget_entry> cursors;
    };
    std::vector<std::uint32_t> column;
    for (int y = 0; y < 4096; ++y) column.push_back(0xff000000u | static_cast<std::uint32_t>(y * 7919));
    write_file(dir + "/tall.tga", tga_bytes(1, 4096, column));
    std::vector<gadget_entry> many;
    std::vector<gadget_entry> tall;
    for (int g = 0; g < 200; ++g) many.push_back({"c" + std::to_string(g), {{3, 20, "t.tga"}}});
    for (int g = 0; g < 5; ++g) tall.push_back({"t" + std::to_string(g), {{0, g, "tall.tga"}, {0, 0, "a1.tga"}}});
    const std::vector<large_set> sets = {
        {"5 cursors of two frames 4096 pixels tall", tall},
        {"200 cursors of one frame", many},
    };
    const std::string too_large = "the sheet would be too large (more than 16000 pixels each way or 67108864 "
                                  "pixels, even at 1x with frames left out)\n";
    for (const large_set& set : sets) {
        SCOPED_TRACE(set.what);
        write_file(dir + "/cursors.gaf.txt", description_of(set.cursors));
        std::string err;
        EXPECT_EQ(run_in(dir, sheet_exe + " -o p.html", &err), exit_done);
        EXPECT_EQ(err, "");
        const std::string page = read_text(dir + "/p.html");
        EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
        // every cursor of a set has as many frames as the first
        const std::string strip = "\"head\":" + std::to_string(set.cursors[0].frames.size()) + ",\"tail\":0,";
        EXPECT_EQ(count_of(page, strip), set.cursors.size());

        std::filesystem::remove(dir + "/p.html");
        EXPECT_EQ(run_in(dir, sheet_exe, &err), exit_problem);
        EXPECT_EQ(err, "cursors-sheet: cursors-sheet.png: " + too_large);
        EXPECT_FALSE(file_exists(dir + "/cursors-sheet.png"));
        EXPECT_EQ(read_text(dir + "/cursors-preview.html"), page);
        std::filesystem::remove(dir + "/cursors-preview.html");
    }
}

}  // namespace
