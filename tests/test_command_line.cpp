/*
 * Checks what the programs do with their command lines. The ScanArguments tests call the scanner
 * directly; the CommandLine tests start the real programs through a shell in a temporary folder of
 * their own and compare exit status, stdout, stderr and the folder's contents. Most are tables of
 * cases run in a loop, with a snapshot taken before a run and compared after it. The starter makes
 * a set, the generator draws it, and the sheet program reads what the generator wrote, so the
 * tests that use all three call them in that order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <map>
#include <set>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "command_line/arguments.h"
#include "fixtures.h"
#include "programs/cursors_options.h"
#include "platform/shell_words.h"

namespace {

using contents = std::map<std::string, std::vector<unsigned char>>;

// Taking DISPLAY out of the environment gives the same run with and without a desktop: the preview
// is off and stderr holds the no_display line, unless --quiet or --no-preview is given. It goes
// through env because the helpers put timeout in front of the command.
const std::string cursors = std::string("env -u DISPLAY ") + CURSORS_EXE;
const std::string starter = CURSORS_STARTER_EXE;
// A std::string, so that the tables below can add it to plain literals with +.
const std::string usage = usage_line;
const std::string no_display = "cursors: no display, preview is off\n";

// What the starter writes, in the order it writes it.
const std::vector<std::string> starter_files = {
    "images/carre.tga",     "images/circle.tga",        "images/blue.tga",          "images/red.tga",
    "images/yellow.tga",    "images/boule6.tga",        "images/boule4.tga",        "images/bigblue.tga",
    "images/broken0.tga",   "images/broken1.tga",       "images/bombes_jaunes.tga", "images/bombes_rouges.tga",
    "images/hourglass.tga", "images/attack_y0.tga",     "images/attack_y1.tga",     "images/attack_y2.tga",
    "images/attack_y3.tga", "images/attack_r0.tga",     "images/attack_r1.tga",     "images/attack_r2.tga",
    "images/attack_r3.tga", "images/move_arrow.tga",    "cursorgrn0.tga",           "cursorred0.tga",
    "cursornormal0.tga",    "cursorselect0.tga",        "cursorselect1.tga",        "cursortoofar0.tga",
    "cursortoofar1.tga",    "pathicon0.tga"};

// The names come out sorted, since contents is a map; an expected list has to be sorted before it
// is compared.
std::vector<std::string> names_in(const contents& folder) {
    std::vector<std::string> names;
    for (const auto& entry : folder) names.push_back(entry.first);
    return names;
}

// The entries of a folder of dir_ that are not below dir_/SET.
contents outside(contents folder, const std::string& set) {
    // erase returns the next entry, so the loop needs no step of its own. For the set "deep/set"
    // this drops "deep/set/", "deep/set/images/" and all below, or a plain file "deep/set", and
    // keeps "deep/". The map was passed by value, so the caller's copy stays whole.
    for (auto it = folder.begin(); it != folder.end();)
        it = it->first.rfind(set + "/", 0) == 0 || it->first + "/" == set + "/" ? folder.erase(it) : std::next(it);
    return folder;
}

// One command line without the program's name, and what the scan must give. options holds those
// met before the problem, if there is one, in the order given; a flag has the value "".
struct scan_case {
    std::vector<std::string> args;
    std::string problem;
    std::vector<std::pair<std::string, std::string>> options;
    std::vector<std::string> operands;
    bool help;
    bool version;
};

// argv points into the strings of c.args, which outlive the call. "program" stands in argv[0],
// where a real command line has the program's name.
void expect_scan(const command_line_rules& rules, const scan_case& c) {
    std::vector<const char*> argv = {"program"};
    for (const std::string& arg : c.args) argv.push_back(arg.c_str());
    const scanned_arguments given = scan_arguments(static_cast<int>(argv.size()), argv.data(), rules);
    std::vector<std::pair<std::string, std::string>> options;
    for (const given_option& option : given.options) options.emplace_back(option.name, option.value);
    EXPECT_EQ(given.problem, c.problem);
    EXPECT_EQ(options, c.options);
    // Operands are compared only for a good command line; after a problem the scan may have
    // collected some, and the tables leave them out.
    if (c.problem.empty()) {
        EXPECT_EQ(given.operands, c.operands);
    }
    EXPECT_EQ(given.help, c.help);
    EXPECT_EQ(given.version, c.version);
}

// The brackets make an empty argument visible in a failure message: "--" followed by "" reads
// [--][].
std::string joined(const std::vector<std::string>& args) {
    std::string line;
    for (const std::string& arg : args) line += "[" + arg + "]";
    return line;
}

// One operand at most and at least, an option with a value and a flag: the
// first thing wrong is the problem, whatever follows; -- ends the options.
TEST(ScanArguments, OneOperandAndTwoOptions) {
    command_line_rules rules;
    // The second string decides the kind of option: with a text the option takes a value, and the
    // text is the problem when the value is missing; with "" it is a flag.
    rules.options = {{"-C", "-C needs a folder"}, {"--flag", ""}};
    rules.fewest_operands = 1;
    rules.too_few_operands = "one is needed";
    rules.most_operands = 1;
    rules.too_many_operands = "only one";
    // The argument after -C is its value whatever it looks like, even --flag or --. A lone - is an
    // operand, and -Cx is not read as -C with the value x. Asking for help or the version waives
    // the missing operand but no other problem. Scanning stops at the first problem, so help is
    // set for "--help --bogus" and not for "--bogus --help".
    const scan_case cases[] = {
        {{}, "one is needed", {}, {}, false, false},
        {{"a"}, "", {}, {"a"}, false, false},
        {{"--help"}, "", {}, {}, true, false},
        {{"-h", "--version"}, "", {}, {}, true, true},
        {{"--version"}, "", {}, {}, false, true},
        {{"-C", "x", "a", "--flag", "-C", "y"}, "", {{"-C", "x"}, {"--flag", ""}, {"-C", "y"}}, {"a"}, false, false},
        {{"-C", "--flag", "a"}, "", {{"-C", "--flag"}}, {"a"}, false, false},
        {{"-C", "--", "a"}, "", {{"-C", "--"}}, {"a"}, false, false},
        {{"a", "-C"}, "-C needs a folder", {}, {}, false, false},
        {{"--", "-a"}, "", {}, {"-a"}, false, false},
        {{"--", "--help"}, "", {}, {"--help"}, false, false},
        {{"--flag", "--", "--flag"}, "", {{"--flag", ""}}, {"--flag"}, false, false},
        {{"--", "--"}, "", {}, {"--"}, false, false},
        {{"--"}, "one is needed", {}, {}, false, false},
        {{"-"}, "", {}, {"-"}, false, false},
        {{"a", "--", "b"}, "only one", {}, {}, false, false},
        {{"--bogus", "a"}, "unknown option --bogus", {}, {}, false, false},
        {{"-x"}, "unknown option -x", {}, {}, false, false},
        {{"-Cx"}, "unknown option -Cx", {}, {}, false, false},
        {{"a", "b", "--bogus"}, "only one", {}, {}, false, false},
        {{"--help", "--bogus"}, "unknown option --bogus", {}, {}, true, false},
        {{"--bogus", "--help"}, "unknown option --bogus", {}, {}, false, false},
        {{""}, "unexpected empty argument", {}, {}, false, false},
        {{"-h", "a", "b"}, "only one", {}, {}, true, false},
    };
    for (const scan_case& c : cases) {
        SCOPED_TRACE(joined(c.args));
        expect_scan(rules, c);
    }
}

// No operand at all: each one is "unexpected argument X".
TEST(ScanArguments, NoOperands) {
    // The operand limits and their messages keep their defaults here, and the cases show what
    // these mean: no operand is allowed, and the problem names the argument itself.
    command_line_rules rules;
    rules.options = {{"--quiet", ""}};
    const scan_case cases[] = {
        {{}, "", {}, {}, false, false},
        {{"--"}, "", {}, {}, false, false},
        {{"--quiet", "--"}, "", {{"--quiet", ""}}, {}, false, false},
        {{"x"}, "unexpected argument x", {}, {}, false, false},
        {{"--", "-x"}, "unexpected argument -x", {}, {}, false, false},
        {{"--", "--quiet"}, "unexpected argument --quiet", {}, {}, false, false},
        {{"--", ""}, "unexpected empty argument", {}, {}, false, false},
    };
    for (const scan_case& c : cases) {
        SCOPED_TRACE(joined(c.args));
        expect_scan(rules, c);
    }
}

// Each test gets a new object and with it a new folder, so tests share no files. make_set runs the
// starter, which writes the sprites but draws nothing. Its ASSERT marks the test as failed but
// returns only from make_set, so the test itself goes on.
class CommandLine : public testing::Test {
protected:
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    // The default set in dir_/FOLDER, ready to run.
    void make_set(const std::string& folder) const { ASSERT_EQ(run_in(dir_, starter + " " + folder), 0) << folder; }
    // Must stay above dir_: members are initialised in the order they are declared, and dir_
    // copies the path from temp_.
    temp_folder temp_;
    const std::string dir_ = temp_.path;
};

// args goes to a shell as it stands, so '' in a case is one empty argument.
struct command_case {
    const char* args;
    int status;
    std::string out;
    std::string err;
};

// A command line that asks for the help or the version, or that is wrong,
// starts no run: the folder holds a set ready to run and stays as it was.
TEST_F(CommandLine, CommandLinesThatStartNoRunTouchNothing) {
    const std::string version = std::string("cursors ") + CURSORS_VERSION + "\n";
    // Status 2 is for a command line that cannot be understood and comes with the usage line;
    // status 1 is for a folder that cannot be used and comes without it. Help wins over a missing
    // folder, as in "--quiet --help -C missing", but not over an unknown option.
    const command_case cases[] = {
        {"--help", 0, help_text, ""},
        {"-h", 0, help_text, ""},
        {"--quiet --help -C missing", 0, help_text, ""},
        {"--version", 0, version, ""},
        {"--no-preview --version", 0, version, ""},
        {"--bogus", 2, "", "cursors: unknown option --bogus\n" + usage},
        {"-q", 2, "", "cursors: unknown option -q\n" + usage},
        {"--help --bogus", 2, "", "cursors: unknown option --bogus\n" + usage},
        {"images", 1, "",
         "cursors: images: holds the source sprites itself (carre.tga, circle.tga, ...): it is the images folder of "
         "a set, not the set; type cursors . (the set's folder)\n"},
        {"a b", 2, "", "cursors: only one folder can be given\n" + usage},
        {"-C . images", 2, "", "cursors: the folder is given twice, with -C and as DIR: give one of them\n" + usage},
        {"missing", 1, "", "cursors: missing: No such file or directory\n"},
        {"''", 2, "", "cursors: unexpected empty argument\n" + usage},
        {"-C", 2, "", "cursors: -C needs a folder\n" + usage},
        {"-C missing", 1, "", "cursors: missing: No such file or directory\n"},
        {"-C images -C missing --quiet", 1, "", "cursors: missing: No such file or directory\n"},
        {"-C images/carre.tga", 1, "", "cursors: images/carre.tga: Not a directory\n"},
    };
    // The set lies in the folder where the program starts, so a run begun by mistake would write
    // its frames there and show up in the comparison.
    make_set(".");
    const contents before = folder_contents(dir_);
    for (const command_case& c : cases) {
        SCOPED_TRACE(c.args);
        std::string out, err;
        EXPECT_EQ(run_capture(dir_, cursors + " " + c.args, &out, &err), c.status);
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(err, c.err);
        // Compared with == inside EXPECT_TRUE, so that a failure does not print the bytes of the
        // files.
        EXPECT_TRUE(folder_contents(dir_) == before);
    }
}

// args is read from run_in, while set is given from dir_: "-C ../deep2/set" started in plain is
// the set deep2/set.
struct run_case {
    const char* args;
    const char* set;     // where the set lies, below dir_
    const char* run_in;  // where the run starts, below dir_
    const char* err;
    const char* out;     // the folder the success line names; "" for none
};

// The success line with the time a run took as "N ms".
std::string with_time_masked(const std::string& line) {
    // The time differs from run to run, so "(12 ms)" becomes "(N ms)" and the rest of the line can
    // be compared exactly.
    return std::regex_replace(line, std::regex("\\([0-9]+ ms\\)"), "(N ms)");
}

// The 287 files are the 286 frames and the description.
std::string success_line(const std::string& folder) {
    return "cursors: " + folder + ": 15 animated cursors, 286 frames and cursors.gaf.txt; 287 files written (N ms)\n";
}

// Success is told in one line on stdout, naming what was written and where,
// unless --quiet.
TEST_F(CommandLine, SuccessIsOneLineOnStdoutUnlessQuiet) {
    // The steps build on each other: the first run writes everything, the second finds every file
    // as it was, and the third comes after one sprite has changed. The sheet program comes last
    // because it reads the description these runs wrote.
    make_set("set");
    std::string out, err;
    const std::string sheet = CURSORS_SHEET_EXE;
    ASSERT_EQ(run_capture(dir_, cursors + " -C set", &out, &err), 0) << err;
    EXPECT_EQ(with_time_masked(out), success_line("set"));
    ASSERT_EQ(run_capture(dir_, cursors + " -C set", &out, &err), 0) << err;
    EXPECT_EQ(with_time_masked(out),
              "cursors: set: 15 animated cursors, 286 frames and cursors.gaf.txt; every file as it was (N ms)\n");
    // Putting another sprite in the place of one source changes only part of the set. The pattern
    // below accepts 32 or 33 files written.
    ASSERT_EQ(run_in(path("set"), "cp images/circle.tga images/move_arrow.tga"), 0);
    ASSERT_EQ(run_capture(dir_, cursors + " -C set", &out, &err), 0) << err;
    EXPECT_TRUE(std::regex_match(with_time_masked(out),
                                 std::regex("cursors: set: 15 animated cursors, 286 frames and cursors.gaf.txt; "
                                            "3[23] of 287 files written, the others as they were \\(N ms\\)\n")))
        << out;
    ASSERT_EQ(run_capture(dir_, cursors + " -C set --quiet", &out, &err), 0) << err;
    EXPECT_EQ(out, "");
    ASSERT_EQ(run_capture(dir_, sheet + " set", &out, &err), 0) << err;
    EXPECT_EQ(out, "cursors-sheet: set/cursors-sheet.png, set/cursors-preview.html\n");
    // The name after -o is taken from the folder where the program starts, not from the set:
    // page.html lands beside set, and it is the only output then.
    ASSERT_EQ(run_capture(dir_, sheet + " set -o page.html", &out, &err), 0) << err;
    EXPECT_EQ(out, "cursors-sheet: page.html\n");
    ASSERT_EQ(run_capture(dir_, sheet + " --quiet set", &out, &err), 0) << err;
    EXPECT_EQ(out, "");
}

// The options that run write the bytes of a run without options; only what
// is printed and where the files go differ.
TEST_F(CommandLine, OptionsOfARunChangeNoByte) {
    // The set in plain is run without options first; its contents are what each case below must
    // match byte for byte.
    make_set("plain");
    std::string out, err;
    ASSERT_EQ(run_capture(path("plain"), cursors, &out, &err), 0);
    EXPECT_EQ(with_time_masked(out), success_line("."));
    EXPECT_EQ(without_soft_pixels(err), no_display);
    const contents expected = folder_contents(path("plain"));
    // Several -C options add up, each read from the one before: "-C deep -C set" is deep/set.
    // --quiet silences the notice about the display as well as the success line. The folder is
    // named on stdout as it was typed, trailing slash included.
    const run_case cases[] = {
        {"--quiet", "quiet", "quiet", "", ""},
        {"--no-preview", "no-preview", "no-preview", "", "."},
        {"--quiet --", "dash", "dash", "", ""},
        {"-C there", "there", ".", "cursors: no display, preview is off\n", "there"},
        {"-C deep -C set --quiet", "deep/set", ".", "", ""},
        {"-C ../deep2/set", "deep2/set", "plain", "cursors: no display, preview is off\n", "../deep2/set"},
        {"operand", "operand", ".", "cursors: no display, preview is off\n", "operand"},
        {"../deep3/set/ --no-preview", "deep3/set", "plain", "", "../deep3/set/"},
        {"--quiet -- deep4/set", "deep4/set", ".", "", ""},
    };
    // The starter makes the set's folder but not its parent, so the parents of the nested sets are
    // made here.
    ASSERT_EQ(run_in(dir_, "mkdir deep deep2 deep3 deep4"), 0);
    for (const run_case& c : cases) {
        SCOPED_TRACE(c.args);
        make_set(c.set);
        // Taken after make_set and before the run, without the set itself: what is left must be
        // the same afterwards, wherever the run started.
        const contents start = outside(folder_contents(path(c.run_in)), c.set);
        EXPECT_EQ(run_capture(path(c.run_in), cursors + " " + c.args, &out, &err), 0);
        EXPECT_EQ(with_time_masked(out), *c.out ? success_line(c.out) : "");
        EXPECT_EQ(without_soft_pixels(err), c.err);
        EXPECT_TRUE(folder_contents(path(c.set)) == expected);
        // When the run starts inside the set there is no outside to compare: the files there are
        // the ones the run writes.
        if (std::string(c.set) != c.run_in) {
            EXPECT_TRUE(outside(folder_contents(path(c.run_in)), c.set) == start);
        }
    }
}

// With a display a run opens its window, and --no-preview never even
// connects to the display (the X server logs every client); both write the
// same bytes.
TEST_F(CommandLine, NoPreviewConnectsToNoDisplay) {
    if (std::system("command -v xvfb-run > /dev/null") != 0) GTEST_SKIP() << "xvfb-run is not installed";
    make_set("windowed");
    make_set("no-preview");
    // -audit 4 has the X server log each client that connects, and -e names the log. The logs go
    // to "..", beside the set folders, so that they do not disturb the comparison at the end. -a
    // lets xvfb-run look for a free display number.
    const std::string xvfb = "xvfb-run -a -n 130 -s '-screen 0 1024x768x24 -audit 4' -e ";
    std::string out, err;
    // CURSORS_EXE is started directly here, since the string cursors would take away the DISPLAY
    // that xvfb-run sets.
    ASSERT_EQ(run_capture(path("windowed"), xvfb + "../windowed.log " + CURSORS_EXE, &out, &err), 0) << err;
    EXPECT_EQ(without_soft_pixels(err), "");
    ASSERT_EQ(run_capture(path("no-preview"), xvfb + "../no-preview.log " + CURSORS_EXE + " --no-preview", &out, &err), 0)
        << err;
    EXPECT_EQ(without_soft_pixels(err), "");
    // This also proves that the log works; without it the missing "connected" in the other log
    // would prove nothing.
    EXPECT_NE(read_text(path("windowed.log")).find("client 1 connected"), std::string::npos);
    EXPECT_EQ(read_text(path("no-preview.log")).find("connected"), std::string::npos) << read_text(path("no-preview.log"));
    EXPECT_TRUE(folder_contents(path("windowed")) == folder_contents(path("no-preview")));
}

TEST_F(CommandLine, StarterWritesTheDefaultSetThatRunsToThePinnedBytes) {
    std::string out, err;
    ASSERT_EQ(run_capture(dir_, starter + " set", &out, &err), 0) << err;
    EXPECT_EQ(out,
              "cursors-starter: wrote the default sprites into set/images/ and the images of the static cursors into "
              "set/\nNext: cursors set   (then edit the sprites in set/images/ and run it again)\n"
              "      cursors --watch set   (draws it again on every save, with a live page to look at)\n"
              "      cursors-sheet set   (its contact sheet and preview page, to look at)\n");
    EXPECT_EQ(err, "");
    std::vector<std::string> expected = starter_files;
    // folder_contents lists folders too, and the sort brings the names into the order of its map.
    expected.push_back("images/");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names_in(folder_contents(path("set"))), expected);
    ASSERT_EQ(run_capture(dir_, cursors + " -C set", &out, &err), 0) << err;
    // The digests cover only the files they list, so the sprites lying in the same folder do not
    // matter.
    EXPECT_TRUE(holds_the_pinned_bytes(path("set")));
}

// A folder that holds files of the artist's own gets the set beside them.
TEST_F(CommandLine, StarterKeepsOtherFilesOfANonEmptyFolder) {
    // The images folder exists as well, so the starter has to write into both folders without
    // taking them as its own.
    ASSERT_EQ(run_in(dir_, "mkdir -p set/images"), 0);
    write_file(path("set/notes.txt"), std::string("notes\n"));
    write_file(path("set/images/draft.png"), std::string("draft\n"));
    std::string out, err;
    ASSERT_EQ(run_capture(dir_, starter + " set/", &out, &err), 0) << err;
    // Only the first line is compared. The folder was typed as "set/", and the slash must not come
    // out doubled.
    EXPECT_EQ(out.substr(0, out.find('\n')),
              "cursors-starter: wrote the default sprites into set/images/ and the images of the static cursors into "
              "set/");
    const contents written = folder_contents(path("set"));
    // The 3 beside the starter's 30 files are images/, notes.txt and images/draft.png.
    EXPECT_EQ(written.size(), starter_files.size() + 3);
    EXPECT_EQ(read_text(path("set/notes.txt")), "notes\n");
    EXPECT_EQ(read_text(path("set/images/draft.png")), "draft\n");
}

// Each command the starter prints, pasted into a shell where it was run,
// is read back as the words meant, whatever the folder's name, and the run
// and the sheet it names do their work on the set it wrote.
TEST_F(CommandLine, StarterPrintsCommandsThatRunPastedIntoAShell) {
    // The folder of the built program goes on PATH further down, because the printed commands name
    // the programs without a path.
    const std::string bin = std::string(CURSORS_EXE).substr(0, std::string(CURSORS_EXE).rfind('/'));
    const std::string sums = std::string(CURSORS_SOURCE_DIR) + "/tests/data/default_run.sha256";
    // Each name holds something a shell would act on if it were printed bare: a space, both kinds
    // of quotes, a leading dash, expansions and operators, a tab. The last has letters outside
    // ASCII as well as a space.
    const char* names[] = {"../my set", "it's \"a\" set", "-dash", "$HOME `id` *;&|<>(){}~ \\ ?", "tab\there", "Josée Łódź"};
    int n = 0;
    for (const std::string name : names) {
        SCOPED_TRACE(name);
        const std::string work = path("work" + std::to_string(n++));
        // The commands run in work/in, so that "../my set" still ends up inside the temporary
        // folder, and each name has a work folder of its own.
        ASSERT_EQ(run_in(dir_, "mkdir -p '" + work + "/in'"), 0);
        // The name travels through a file and "$(cat ../name)", since the helpers build shell
        // lines themselves and a quote in the name would otherwise need quoting for them too.
        write_file(work + "/name", name);
        std::string out, err;
        ASSERT_EQ(run_capture(work + "/in", starter + " -- \"$(cat ../name)\"", &out, &err), 0) << err;
        std::vector<std::string> lines;
        // Takes the command out of a printed line: what stands between "Next:" or the matching
        // indent and the three spaces before the remark in parentheses.
        const std::regex next_line("(?:Next:|     ) (.*)   \\([^\\n]*\\)\\n");
        for (std::sregex_iterator it(out.begin(), out.end(), next_line), end; it != end; ++it)
            lines.push_back((*it)[1]);
        // An ASSERT, because lines[0] to lines[2] are used below.
        ASSERT_EQ(lines.size(), 3u) << out;
        // A folder whose name starts with - must be printed after --, or the program would read it
        // as an option: "-dash" gives [cursors][--][-dash].
        const std::string dashes = name[0] == '-' ? "[--]" : "";
        const std::string words[] = {"[cursors]" + dashes + "[" + name + "]",
                                     "[cursors][--watch]" + dashes + "[" + name + "]",
                                     "[cursors-sheet]" + dashes + "[" + name + "]"};
        // Pasted: each line as a shell reads it from a script.
        const auto paste = [&](const std::string& line, const std::string& before, std::string* printed) {
            // before carries a setup line for the shell, or is empty. The script lies in work,
            // outside the folder it runs in.
            write_file(work + "/pasted.sh", before + line + "\n");
            return run_capture(work + "/in", "env -u DISPLAY PATH='" + bin + "':\"$PATH\" sh ../pasted.sh", printed, &err);
        };
        for (std::size_t i = 0; i < 3; ++i) {
            std::string read_back;
            // set -- turns the printed line into the shell's arguments without running it, and
            // printf repeats its format for each, so the result shows exactly how the shell split
            // the words.
            EXPECT_EQ(paste("printf '[%s]' \"$@\"", "set -- " + lines[i] + "\n", &read_back), 0) << lines[i] << err;
            EXPECT_EQ(read_back, words[i]) << lines[i];
        }
        // From here the commands run for real: the generator first, then the check of its bytes,
        // then the sheet, which needs what the generator wrote. The --watch line is checked only
        // by its words, as a watching run does not end by itself.
        ASSERT_EQ(paste(lines[0], "", &out), 0) << lines[0] << err;
        EXPECT_EQ(paste("cd -- \"$(cat ../name)\" && sha256sum --quiet --strict -c '" + sums + "'", "", &out), 0) << err;
        ASSERT_EQ(paste(lines[2], "", &out), 0) << lines[2] << err;
        EXPECT_FALSE(read_bytes(work + "/in/" + name + "/cursors-sheet.png").empty());
    }
}

// The Command Prompt's quoting, for what the Windows stage cannot name: a
// folder's name there holds no ", and the console is not at hand here. The
// program's runtime reads n backslashes before a " as n / 2.
TEST(ShellWords, CommandPromptWordsAsTheRuntimeReadsThem) {
    // In "C:\my set\" the last backslash is doubled, or it would escape the closing quote. In a\"b
    // the backslash becomes two and the quote gets one more: of the three before the quote, two
    // are read as one backslash and the third makes the quote literal. A percent sign or & is
    // enough to ask for quotes, and an empty word needs them to exist at all; a letter outside
    // ASCII does not.
    const std::pair<std::string, std::string> cases[] = {
        {"C:\\Sets\\mine", "C:\\Sets\\mine"},
        {"C:\\my set\\", "\"C:\\my set\\\\\""},
        {"a\\\"b", "\"a\\\\\\\"b\""},
        {"100%", "\"100%\""},
        {"a&b", "\"a&b\""},
        {"", "\"\""},
        {"Josée", "Josée"},
    };
    for (const auto& [word, quoted] : cases) EXPECT_EQ(command_prompt_word(word), quoted) << word;
}

// A folder named outside ASCII and outside the old Windows code pages: every
// program takes it, writes the same bytes, and names it intact.
TEST_F(CommandLine, EveryProgramTakesAFolderNamedOutsideASCII) {
    const std::string set = "Josée Łódź set";
    std::string out, err;
    ASSERT_EQ(run_capture(dir_, starter + " '" + set + "'", &out, &err), 0) << err;
    // In the sentences the folder is named bare, and in the commands it is quoted because of its
    // spaces.
    EXPECT_EQ(out, "cursors-starter: wrote the default sprites into " + set + "/images/ and the images of the static "
                   "cursors into " + set + "/\nNext: cursors '" + set + "'   (then edit the sprites in " + set +
                   "/images/ and run it again)\n      cursors --watch '" + set +
                   "'   (draws it again on every save, with a live page to look at)\n      cursors-sheet '" + set +
                   "'   (its contact sheet and preview page, to look at)\n");
    ASSERT_EQ(run_capture(dir_, cursors + " -C '" + set + "'", &out, &err), 0) << err;
    EXPECT_TRUE(holds_the_pinned_bytes(path(set)));
    ASSERT_EQ(run_capture(dir_, std::string(CURSORS_SHEET_EXE) + " '" + set + "'", &out, &err), 0) << err;
    EXPECT_FALSE(read_bytes(path(set + "/cursors-sheet.png")).empty());
    EXPECT_FALSE(read_bytes(path(set + "/cursors-preview.html")).empty());
    // A static cursor's image is spoiled only after the set and its sheet are checked; the sheet
    // program must then name that file with the folder's letters intact.
    write_file(path(set + "/cursorgrn0.tga"), std::string("not a TGA file, 33 bytes of text\n"));
    EXPECT_EQ(run_capture(dir_, std::string(CURSORS_SHEET_EXE) + " '" + set + "'", &out, &err), 3);
    EXPECT_NE(err.find("cursors-sheet: " + set + "/cursorgrn0.tga: "), std::string::npos) << err;
    EXPECT_EQ(run_capture(dir_, cursors + " -C '" + set + "/none'", &out, &err), 1);
    EXPECT_EQ(err, "cursors: " + set + "/none: No such file or directory\n");
}

// One state of the folder, made by setup, and the answer it must get.
struct refusal {
    const char* what;
    std::string setup;  // shell command in dir_
    const char* args;
    int status;
    std::string err;  // "" for a set already there
};

// Has to match what the starter prints byte for byte, its second line included; the help test also
// expects the help to begin with it.
const std::string starter_usage =
    "Usage: cursors-starter DIR\n  or:  cursors-starter --restore [--force] NAME... DIR\n";

// Anything in the starter's way stops it before it writes a byte; each file
// in the way is named.
TEST_F(CommandLine, StarterRefusesAndWritesNothing) {
    // A link to nothing still counts as a file in the way, though opening it would fail. When
    // several files are in the way, the count comes first and then one line for each. A wrong
    // command line gives status 2 and the usage, and a folder that cannot be used gives status 1.
    const refusal cases[] = {
        {"edited sprite and static image", "mkdir -p set/images && touch set/images/blue.tga set/cursorred0.tga",
         "set", 1,
         "cursors-starter: set: 2 of the 30 files of a set are there already; nothing written: move them away, or "
         "give a new folder\n"
         "cursors-starter: set/images/blue.tga: exists already; nothing written\n"
         "cursors-starter: set/cursorred0.tga: exists already; nothing written\n"},
        {"dangling link", "mkdir -p set/images && ln -s nowhere set/images/move_arrow.tga", "set", 1,
         "cursors-starter: set: 1 of the 30 files of a set is there already; nothing written: move them away, or give "
         "a new folder\n"
         "cursors-starter: set/images/move_arrow.tga: exists already; nothing written\n"},
        {"a whole set", std::string(CURSORS_STARTER_EXE) + " set > /dev/null", "set", 1, ""},
        {"folder is a file", "touch set", "set", 1, "cursors-starter: set: not a folder; nothing written\n"},
        {"images is a file", "mkdir set && touch set/images", "set", 1,
         "cursors-starter: set/images: not a folder; nothing written\n"},
        {"parent missing", "true", "missing/set", 1, "cursors-starter: missing/set: No such file or directory\n"},
        {"no folder", "true", "", 2, "cursors-starter: a folder is needed\n" + starter_usage},
        {"two folders", "true", "a b", 2, "cursors-starter: unexpected argument b\n" + starter_usage},
        {"force without restore", "true", "--force set", 2, "cursors-starter: --force needs --restore\n" + starter_usage},
    };
    for (const refusal& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from an empty folder; dir_ itself has to stay, as the commands start
        // in it.
        empty_folder(dir_);
        ASSERT_EQ(run_in(dir_, c.setup), 0);
        // Taken after setup, so whatever setup made belongs to the state that must not change.
        const contents before = folder_contents(dir_);
        std::string out, err;
        EXPECT_EQ(run_capture(dir_, starter + " " + c.args, &out, &err), c.status);
        EXPECT_EQ(out, "");
        // For a whole set only the first line is checked; the other cases are compared in full.
        if (!c.err.empty())
            EXPECT_EQ(err, c.err);
        else
            EXPECT_EQ(err.substr(0, err.find('\n')), "cursors-starter: set: holds a set already; nothing written: edit "
                                                      "it there (cursors DIR draws it), or give a new folder");
        EXPECT_TRUE(folder_contents(dir_) == before);
    }
}

// A write that fails (here past a file size limit, midway through the first
// image) is named with the system's reason; what the starter made goes, and
// what was there before stays.
TEST_F(CommandLine, StarterThatCannotWriteNamesTheReasonAndLeavesNothing) {
    // With XFSZ ignored, a write past the limit returns an error instead of killing the program,
    // and the ignored signal stays ignored across exec. The line needs sh -c because trap and
    // ulimit are builtins of the shell.
    const std::string limited = "sh -c \"trap '' XFSZ; ulimit -f 2; exec " + starter + " set\"";
    // In the new folder, set itself must be gone afterwards; in the earlier one, set, images and
    // draft.png must stay, with no part of a sprite beside them.
    for (const bool folder_there : {false, true}) {
        SCOPED_TRACE(folder_there ? "into an earlier folder" : "into a new folder");
        empty_folder(dir_);
        if (folder_there) {
            ASSERT_EQ(run_in(dir_, "mkdir -p set/images"), 0);
            write_file(path("set/images/draft.png"), std::string("draft\n"));
        }
        const contents before = folder_contents(dir_);
        std::string out, err;
        EXPECT_EQ(run_capture(dir_, limited, &out, &err), 1);
        EXPECT_EQ(out, "");
        EXPECT_EQ(err, "cursors-starter: set/images/carre.tga: cannot be written: File too large\n");
        EXPECT_TRUE(folder_contents(dir_) == before);
    }
}

TEST_F(CommandLine, StarterHelpAndVersionTouchNothing) {
    std::string out, err;
    EXPECT_EQ(run_capture(dir_, starter + " --help", &out, &err), 0);
    // rfind from position 0 finds the text only at the very start, so the help has to open with
    // the usage.
    EXPECT_EQ(out.rfind(starter_usage, 0), 0u) << out;
    EXPECT_NE(out.find("Exit status:"), std::string::npos);
    EXPECT_EQ(err, "");
    // --version is obeyed although a folder comes before it, and that folder is not made.
    EXPECT_EQ(run_capture(dir_, starter + " set --version", &out, &err), 0);
    EXPECT_EQ(out, std::string("cursors-starter ") + CURSORS_VERSION + "\n");
    EXPECT_TRUE(folder_contents(dir_).empty());
}

// The three programs, as the tests start them, with the usage line each
// prints under a bad command line.
struct program {
    const char* name;
    std::string command;
    const char* usage;
};

// Must stay below cursors and starter: strings with dynamic initialisation in one file are set up
// from top to bottom, and the table copies these two.
const program programs[] = {
    {"cursors", cursors, usage_line},
    {"cursors-sheet", CURSORS_SHEET_EXE, "Usage: cursors-sheet [DIR] [-o FILE]... [--quiet]\n"},
    {"cursors-starter", starter, "Usage: cursors-starter DIR\n  or:  cursors-starter --restore [--force] NAME... DIR\n"},
};

// name has to be one of the three in the table; the result of the search is used without a check.
const program& program_named(const std::string& name) {
    return *std::find_if(std::begin(programs), std::end(programs),
                         [&](const program& p) { return p.name == name; });
}

// problem leaves out the program's name and the usage line, which the test adds around it.
struct bad_line {
    const char* program;
    const char* args;
    const char* problem;
};

// A bad command line gets the same answer from every program: status 2,
// the problem and the usage line on stderr, and not a byte changed, even
// where the rest of the line would have run. The folder holds a set ready
// to run, and in set/ one that has run, ready for the sheet.
TEST_F(CommandLine, EveryProgramRefusesABadCommandLineAndTouchesNothing) {
    // After -- even --help is an operand, so "-- set --help" gives two folders. A request for help
    // or the version does not excuse an unknown option, whether it comes before or after it. Lines
    // such as "set --bogus" would be a good run but for one word.
    const bad_line cases[] = {
        {"cursors", "--bogus", "unknown option --bogus"},
        {"cursors", "--quiet -x", "unknown option -x"},
        {"cursors", "--help --bogus", "unknown option --bogus"},
        {"cursors", "-C", "-C needs a folder"},
        {"cursors", "set other", "only one folder can be given"},
        {"cursors", "-- set -x", "only one folder can be given"},
        {"cursors", "--quiet -- set --help", "only one folder can be given"},
        {"cursors", "-C set set", "the folder is given twice, with -C and as DIR: give one of them"},
        {"cursors", "--depfile", "--depfile needs a file name"},
        {"cursors", "--watch --depfile set/d", "--depfile does not go with --watch"},
        {"cursors-starter", "--restore fresh", "--restore needs the names of the sprites to put back, then the folder"},
        {"cursors-starter", "--restore bleu fresh", "no default image is named bleu: give a source (carre, circle, "
                                                    "blue, ..., move_arrow) or a static cursor's image "
                                                    "(cursorgrn0.tga, ..., pathicon0.tga)"},
        {"cursors-starter", "--force blue fresh", "--force needs --restore"},
        {"cursors-sheet", "set --bogus", "unknown option --bogus"},
        {"cursors-sheet", "-x set", "unknown option -x"},
        {"cursors-sheet", "--version -x", "unknown option -x"},
        {"cursors-sheet", "set -o", "-o needs a file name"},
        {"cursors-sheet", "-o set/s.txt set", "-o set/s.txt: the name must end in .png (the sheet) or .html (the page)"},
        {"cursors-sheet", "set set", "only one folder can be given"},
        {"cursors-sheet", "set -- -x", "only one folder can be given"},
        {"cursors-sheet", "''", "unexpected empty argument"},
        {"cursors-starter", "--bogus fresh", "unknown option --bogus"},
        {"cursors-starter", "fresh -f", "unknown option -f"},
        {"cursors-starter", "fresh --help -f", "unknown option -f"},
        {"cursors-starter", "", "a folder is needed"},
        {"cursors-starter", "--", "a folder is needed"},
        {"cursors-starter", "fresh other", "unexpected argument other"},
        {"cursors-starter", "fresh -- -x", "unexpected argument -x"},
        {"cursors-starter", "''", "unexpected empty argument"},
    };
    make_set(".");
    make_set("set");
    // Only set/ is drawn, which gives the sheet program a description to read; the set in dir_
    // stays undrawn, so a run started there would leave new files.
    ASSERT_EQ(run_in(path("set"), cursors), 0);
    const contents before = folder_contents(dir_);
    for (const bad_line& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.args);
        const program& p = program_named(c.program);
        std::string out, err;
        EXPECT_EQ(run_capture(dir_, p.command + " " + c.args, &out, &err), 2);
        EXPECT_EQ(out, "");
        // The whole of stderr is compared, so nothing may be printed before the problem or after
        // the usage.
        EXPECT_EQ(err, std::string(c.program) + ": " + c.problem + "\n" + p.usage);
        EXPECT_TRUE(folder_contents(dir_) == before);
    }
}

// --help and -h print the help, --version the version, on stdout; neither
// runs the rest of the line.
TEST_F(CommandLine, EveryProgramAnswersHelpAndVersionAndTouchesNothing) {
    make_set(".");
    const contents before = folder_contents(dir_);
    for (const program& p : programs) {
        SCOPED_TRACE(p.name);
        const std::string version = std::string(p.name) + " " + CURSORS_VERSION + "\n";
        // The generator works on the current folder when given none, so it gets no operand here.
        // The others get "fresh", a folder that does not exist, and a starter that ran instead of
        // answering would make it.
        const std::string operand = p.name == std::string("cursors") ? "" : " fresh";
        std::string help, out, err;
        EXPECT_EQ(run_capture(dir_, p.command + " --help", &help, &err), 0);
        EXPECT_EQ(err, "");
        EXPECT_EQ(help.rfind(p.usage, 0), 0u) << help;
        for (const char* line : {"  -h, --help", "  --version", "  --  ", "Exit status:\n  0  "})
            EXPECT_NE(help.find(line), std::string::npos) << line;
        // With both options on the line, the help is what gets printed.
        const std::pair<std::string, std::string> answers[] = {
            {" -h", help}, {operand + " --help", help}, {" --help --version", help},
            {" --version", version}, {operand + " --version", version}};
        for (const auto& [args, answer] : answers) {
            SCOPED_TRACE(args);
            EXPECT_EQ(run_capture(dir_, p.command + args, &out, &err), 0);
            EXPECT_EQ(out, answer);
            EXPECT_EQ(err, "");
        }
        EXPECT_TRUE(folder_contents(dir_) == before);
    }
}

// The cases share one folder and run in order, so written means new since the case before, not
// since the start of the test.
struct dash_case {
    const char* program;
    const char* args;
    int status;
    const char* err;                  // what it prints on stderr
    std::set<std::string> written;    // the new entries of dir_
};

// After -- an argument that starts with - is an operand: a folder to read
// or to write into, named as given.
TEST_F(CommandLine, DoubleDashEndsTheOptions) {
    std::set<std::string> starter_set = {"-set/", "-set/images/"};
    for (const std::string& name : starter_files) starter_set.insert("-set/" + name);
    std::set<std::string> help_set;
    // "-set" has 4 characters, so substr(4) keeps the path from the slash on:
    // "-set/images/blue.tga" becomes "--help/images/blue.tga".
    for (const std::string& name : starter_set) help_set.insert("--help" + name.substr(4));
    const dash_case cases[] = {
        {"cursors-starter", "-- -set", 0, "", starter_set},
        {"cursors-starter", "-- --help", 0, "", help_set},
        {"cursors-sheet", "-- -missing", 1, "cursors-sheet: -missing/cursors.gaf.txt: No such file or directory (run cursors there first: it draws the set and writes this)\n", {}},
        {"cursors-sheet", "-- -run", 0, "", {"-run/cursors-sheet.png", "-run/cursors-preview.html"}},
        {"cursors-sheet", "-o -run/s.png -- -run", 0, "", {"-run/s.png"}},
        {"cursors", "--quiet -C -run --", 0, "", {}},
        {"cursors", "--quiet -- -run", 0, "", {}},
    };
    // The starter needs -- to take -run as a folder, while on the next line -C takes it as its
    // value without.
    ASSERT_EQ(run_in(dir_, starter + " -- -run"), 0);
    // This run draws the set, so the two generator cases in the table find every file there
    // already and add none.
    ASSERT_EQ(run_in(dir_, cursors + " --quiet -C -run"), 0);
    for (const dash_case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.args);
        const contents before = folder_contents(dir_);
        std::string out, err;
        EXPECT_EQ(run_capture(dir_, program_named(c.program).command + " " + c.args, &out, &err), c.status);
        EXPECT_EQ(err, c.err);
        const contents after = folder_contents(dir_);
        std::set<std::string> written;
        for (const auto& [name, bytes] : after) {
            const auto earlier = before.find(name);
            // A file that was there before must keep its bytes, and only a new name goes into
            // written.
            if (earlier == before.end()) written.insert(name);
            else EXPECT_EQ(earlier->second, bytes) << name;
        }
        EXPECT_EQ(written, c.written);
        // The loop sees only what exists now, so it cannot notice a file that is gone. The count
        // can: the old entries and the new ones must add up.
        EXPECT_EQ(after.size(), before.size() + written.size());
    }
}

}  // namespace

namespace {

// The manual pages are made from --help by help2man, which keeps a list
// item's lines in one paragraph only when they line up with its text: a
// line that does not starts a paragraph of its own in mid-sentence.
TEST(ManualPages, EveryItemOfTheHelpIsOneParagraph) {
    // Skipped rather than failed where help2man is missing, as it is a tool of the system and not
    // part of the programs.
    if (std::system("command -v help2man > /dev/null") != 0) GTEST_SKIP() << "help2man is not installed";
    for (const char* exe : {CURSORS_EXE, CURSORS_SHEET_EXE, CURSORS_STARTER_EXE}) {
        SCOPED_TRACE(exe);
        temp_folder temp;
        std::string page, err;
        ASSERT_EQ(run_capture(temp.path, std::string("help2man --no-info --version-string=1 ") + exe, &page, &err), 0)
            << err;
        // .IP starts a new indented paragraph in a manual page, so one at the start of a line
        // means that an item was broken in two.
        EXPECT_EQ(page.find("\n.IP"), std::string::npos) << page;
    }
    temp_folder temp;
    std::string page, err;
    ASSERT_EQ(run_capture(temp.path, std::string("help2man --no-info --version-string=1 ") + CURSORS_EXE, &page, &err), 0);
    // The item spans several lines of the help and must come out as lines that follow each other
    // directly, with no macro in between. The page writes the hyphen of Ctrl-C as \-.
    EXPECT_NE(page.find("\n128+N\nstopped by signal N (130 for Ctrl\\-C) before the final moves, the\nearlier set kept, "
                        "or once they were done\n"),
              std::string::npos)
        << page;
}

}  // namespace
