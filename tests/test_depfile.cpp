#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fixtures.h"
#include "formats/cursor_set.h"
#include "png_fixture.h"

// cursors --depfile FILE for the build tools: what it writes, and real make
// and ninja running cursors again after a source changes, and only then.
namespace {

const std::string cursors = std::string("env -u DISPLAY ") + CURSORS_EXE;
const std::string starter = CURSORS_STARTER_EXE;

class Depfile : public testing::Test {
protected:
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    int runs() const { return file_exists(path("runs.log")) ? static_cast<int>(read_text(path("runs.log")).size() / 4) : 0; }
    temp_folder temp_;
    const std::string dir_ = temp_.path;
};

const char* const static_images[] = {"cursorgrn0.tga",    "cursorselect0.tga", "cursorselect1.tga",
                                     "cursorred0.tga",    "cursornormal0.tga", "cursortoofar0.tga",
                                     "cursortoofar1.tga", "pathicon0.tga"};

// The description as the target, the sources read and the static images
// there as its prerequisites, each an empty rule too; names as seen from
// where cursors started, spaces and $ escaped. A run that fails leaves an
// earlier file as it was.
TEST_F(Depfile, NamesWhatTheRunReadAsCompilersDo) {
    ASSERT_EQ(run_in(dir_, starter + " 'my set$' > /dev/null && rm 'my set$/pathicon0.tga'"), 0);
    ASSERT_EQ(run_in(dir_, "mv 'my set$/images/boule4.tga' 'my set$/images/boule4.png'"), 0);
    std::vector<std::uint32_t> dot;
    for (std::uint32_t i = 0; i < 5 * 3; ++i) dot.push_back(0x80000000u + i * 0x00030507u);
    write_file(path("my set$/images/boule4.png"), png_bytes(5, 3, dot, png_kind::rgba8));
    std::string out, err;
    ASSERT_EQ(run_capture(dir_, cursors + " --quiet --depfile deps.d 'my set$'", &out, &err), 0) << err;
    std::vector<std::string> prerequisites;
    for (const char* name : source_names)
        prerequisites.push_back(std::string("my\\ set$$/images/") + name + (name == std::string("boule4") ? ".png" : ".tga"));
    for (const char* image : static_images)
        if (image != std::string("pathicon0.tga")) prerequisites.push_back(std::string("my\\ set$$/") + image);
    std::string expected = "my\\ set$$/cursors.gaf.txt:";
    for (const std::string& name : prerequisites) expected += " \\\n " + name;
    expected += "\n";
    for (const std::string& name : prerequisites) expected += "\n" + name + ":\n";
    EXPECT_EQ(read_text(path("deps.d")), expected);
    // From inside the set, -C and a FILE elsewhere: the names as seen from
    // where it started.
    ASSERT_EQ(run_capture(path("my set$/images"), cursors + " --quiet -C .. --depfile ../../deps2.d", &out, &err), 0)
        << err;
    EXPECT_EQ(read_text(path("deps2.d")).rfind("../cursors.gaf.txt: \\\n ../images/carre.tga \\\n", 0), 0u)
        << read_text(path("deps2.d"));
    ASSERT_EQ(run_in(dir_, "rm 'my set$/images/red.tga'"), 0);
    EXPECT_EQ(run_capture(dir_, cursors + " --quiet --depfile deps.d 'my set$'", &out, &err), 1);
    EXPECT_EQ(read_text(path("deps.d")), expected);
}

struct build_tool {
    const char* name;
    const char* build;  // the command that builds, in dir_
    const char* rules;  // the build file's name
    std::string text;   // the rules
    const char* set;    // the set's folder
};

// The code block of the README after the line that ends in `label`, its
// four spaces of indent taken off.
std::string readme_block(const std::string& label) {
    const std::string readme = read_text(std::string(CURSORS_SOURCE_DIR) + "/README.md");
    std::size_t at = readme.find(label + "\n\n");
    if (at == std::string::npos) return "";
    at += label.size() + 2;
    std::string block;
    while (at < readme.size() && readme.compare(at, 4, "    ") == 0) {
        const std::size_t end = readme.find('\n', at);
        block += readme.substr(at + 4, end - at - 4) + "\n";
        at = end + 1;
    }
    return block;
}

// The make and ninja rules the README shows, as they are, and one with a
// folder named with a space and a $, in real make and ninja: the first
// build runs cursors, the next runs nothing; after a touch of a source, or
// of a static image, one run and then nothing again; a source saved under
// its other extension, the same. The cursors they run is found on the PATH:
// one that counts its runs.
TEST_F(Depfile, MakeAndNinjaRunCursorsAgainOnlyAfterAChange) {
    const build_tool tools[] = {
        {"make", "make --no-print-directory -s", "Makefile", readme_block("Make:"), "my-set"},
        {"ninja", "ninja --quiet", "build.ninja", readme_block("Ninja:"), "my-set"},
        {"ninja", "ninja --quiet", "build.ninja",
         "rule cursors\n"
         "  command = cursors 'my set$$' --quiet --depfile $out.d\n"
         "  depfile = $out.d\n"
         "  deps = gcc\n"
         "  restat = 1\n"
         "build my$ set$$/cursors.gaf.txt: cursors\n",
         "my set$"},
    };
    EXPECT_NE(tools[0].text.find("\tcursors my-set --quiet --depfile my-set/cursors.d\n"), std::string::npos)
        << tools[0].text;
    EXPECT_NE(tools[1].text.find("restat = 1\n"), std::string::npos) << tools[1].text;
    std::vector<std::uint32_t> blue;
    for (std::uint32_t i = 0; i < 9 * 4; ++i) blue.push_back(0xff000000u + i * 0x00070b0du);
    for (const build_tool& tool : tools) {
        SCOPED_TRACE(std::string(tool.name) + " " + tool.set);
        const std::string version = std::string(tool.name) + " --version > /dev/null 2>&1";
        if (std::system(version.c_str()) != 0) {
            ADD_FAILURE() << tool.name << " is not installed (scripts/setup.sh --tests installs it)";
            continue;
        }
        empty_folder(dir_);
        ASSERT_EQ(run_in(dir_, starter + " '" + tool.set + "' > /dev/null && mkdir bin"), 0);
        write_file(path("bin/cursors"), "#!/bin/sh\necho run >> '" + path("runs.log") + "'\nexec " + cursors +
                                            " \"$@\"\n");
        ASSERT_EQ(run_in(dir_, "chmod +x bin/cursors"), 0);
        write_file(path(tool.rules), tool.text);
        const std::string set = std::string("'") + tool.set + "/";
        const std::pair<std::string, int> steps[] = {
            {"true", 1},
            {"true", 1},
            {"touch " + set + "images/blue.tga'", 2},
            {"true", 2},
            {"touch " + set + "cursorred0.tga'", 3},
            {"true", 3},
            {"rm " + set + "images/blue.tga' && cp blue.png " + set + "images/blue.png'", 4},
            {"true", 4},
        };
        write_file(path("blue.png"), png_bytes(9, 4, blue, png_kind::rgba8));
        const std::string build = "env PATH='" + path("bin") + "':\"$PATH\" " + tool.build;
        for (const auto& [change, expected_runs] : steps) {
            SCOPED_TRACE(change);
            ASSERT_EQ(run_in(dir_, change), 0);
            std::string out, err;
            EXPECT_EQ(run_capture(dir_, build, &out, &err), 0) << out << err;
            EXPECT_EQ(runs(), expected_runs) << out << err;
        }
        EXPECT_TRUE(file_exists(path(std::string(tool.set) + "/cursorteleport23.tga")));
    }
}

}  // namespace
