/*
 * Runs the command-line tools through the shell in a temporary folder and checks their exit
 * status, output and the wording of their messages. Each test begins with a set written by the
 * starter, damages it on purpose, runs a tool on it and then acts on the message until a run
 * succeeds. Snapshots of whole folders show what a command changed or left alone. A freshly made
 * set or a list of checksums serves as the measure of a mended one, so a change to the default set
 * or to a message has to be matched here.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fixtures.h"
#include "png_fixture.h"

// The mistakes of a first hour with the tools: each is named with what to
// do, and doing what the message says mends it.
namespace {

using contents = std::map<std::string, std::vector<unsigned char>>;

// Taking DISPLAY out of the environment gives the same result on a desktop and on a machine
// without one. It is also why runs without --quiet are expected to print the no_display notice.
const std::string cursors = std::string("env -u DISPLAY ") + CURSORS_EXE;
const std::string sheet = CURSORS_SHEET_EXE;
const std::string starter = CURSORS_STARTER_EXE;
const std::string no_display = "cursors: no display, preview is off\n";
// sha256sum -c looks up relative names from the folder it runs in, so the tests run it inside the
// set.
const std::string sums = std::string(CURSORS_SOURCE_DIR) + "/tests/data/default_run.sha256";

class Mistakes : public testing::Test {
protected:
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    temp_folder temp_;
    // Members are initialised in the order they are declared, so temp_ must stay above dir_, which
    // copies its path.
    const std::string dir_ = temp_.path;
};

// One row of the table: a mistake made in a drawn set, the exact message it must bring, and the
// way out that the message offers. The shell's "true" stands in make or mend where no file has to
// change.
struct mistake {
    const char* what;
    const char* make;     // shell, in the set's folder, after a default run
    const char* where;    // where the command starts, below dir_
    std::string command;  // the program and its arguments
    int status;
    std::string err;
    const char* mend;     // what the message asks for, run where the command ran
    std::string mended;   // the command that then works, with status 0
};

// The folder mistaken for the set, and names that miss a source's name:
// what the tools say, and the command or the rename the line gives, which
// then works. A source's line names one file it likely meant, at most.
TEST_F(Mistakes, EachIsNamedWithWhatMendsIt) {
    // Left open inside the parenthesis: each row that uses it adds its own suggestion and the
    // closing bracket.
    const std::string missing_yellow = "cursors: images/yellow.tga: No such file or directory (nor is there images/yellow.png";
    // A folder mistaken for the set is refused before the display notice, so those rows expect the
    // one line, even under --quiet. Two -C options add up: set, then images, gives set/images.
    // With yellow_new.tga, yellow (1).tga and yellowish.tga all present, yellow (1).tga alone is
    // suggested. The suggested name keeps the kind of file but not its capitals: "red copy 2.png"
    // becomes red.png, red_new.TGA becomes red.tga. A name that belongs to another source, such as
    // broken0.tga for broken1.tga, is not suggested.
    const mistake cases[] = {
        {"run in images/", "true", "set/images", cursors, 1,
         "cursors: .: holds the source sprites itself (carre.tga, circle.tga, ...): it is the images folder of a set, "
         "not the set; type cursors .. (the set's folder)\n",
         "true", cursors + " --quiet .."},
        {"images/ given", "true", ".", cursors + " --quiet set/images/", 1,
         "cursors: set/images/: holds the source sprites itself (carre.tga, circle.tga, ...): it is the images "
         "folder of a set, not the set; type cursors set (the set's folder)\n",
         "true", cursors + " --quiet set"},
        {"images/ given to -C", "true", ".", cursors + " -C set -C images", 1,
         "cursors: set/images: holds the source sprites itself (carre.tga, circle.tga, ...): it is the images folder "
         "of a set, not the set; type cursors set (the set's folder)\n",
         "true", cursors + " --quiet set"},
        {"sheet in images/", "true", "set/images", sheet, 1,
         "cursors-sheet: .: holds the source sprites itself (carre.tga, circle.tga, ...): it is the images folder of "
         "a set, not the set; type cursors-sheet .. (the set's folder)\n",
         "true", sheet + " --quiet .."},
        {"sheet given images/", "true", ".", sheet + " 'set/images'", 1,
         "cursors-sheet: set/images: holds the source sprites itself (carre.tga, circle.tga, ...): it is the images "
         "folder of a set, not the set; type cursors-sheet set (the set's folder)\n",
         "true", sheet + " --quiet set"},
        {"sheet given an images/ with one PNG source", "rm images/*.tga && touch images/move_arrow.png", ".",
         sheet + " set/images", 1,
         "cursors-sheet: set/images: holds the source sprites itself (move_arrow.png): it is the images folder of a "
         "set, not the set; type cursors-sheet set (the set's folder)\n",
         "true", sheet + " --quiet set"},
        {"an editor's copy", "mv images/yellow.tga 'images/yellow copy.tga'", "set", cursors, 1,
         no_display + missing_yellow + "; is images/yellow copy.tga the one meant? name it images/yellow.tga)\n",
         "mv 'images/yellow copy.tga' images/yellow.tga", cursors + " --quiet"},
        {"the closest of two copies", "mv images/yellow.tga 'images/yellow_new.tga' && cp images/yellow_new.tga "
                                      "'images/yellow (1).tga' && cp images/yellow_new.tga images/yellowish.tga",
         "set", cursors, 1,
         no_display + missing_yellow + "; is images/yellow (1).tga the one meant? name it images/yellow.tga)\n",
         "mv 'images/yellow (1).tga' images/yellow.tga", cursors + " --quiet"},
        {"_new, its extension in capitals", "mv images/red.tga images/red_new.TGA", "set", cursors, 1,
         no_display + "cursors: images/red.tga: No such file or directory (nor is there images/red.png; is "
                      "images/red_new.TGA the one meant? name it images/red.tga)\n",
         "mv images/red_new.TGA images/red.tga", cursors + " --quiet"},
        {"-1", "mv images/hourglass.tga images/hourglass-1.tga", "set", cursors, 1,
         no_display + "cursors: images/hourglass.tga: No such file or directory (nor is there images/hourglass.png; "
                      "is images/hourglass-1.tga the one meant? name it images/hourglass.tga)\n",
         "mv images/hourglass-1.tga images/hourglass.tga", cursors + " --quiet"},
        {"a copy, in PNG", "rm images/red.tga && cp ../red.png 'images/red copy 2.png'", "set", cursors, 1,
         no_display + "cursors: images/red.tga: No such file or directory (nor is there images/red.png; is "
                      "images/red copy 2.png the one meant? name it images/red.png)\n",
         "mv 'images/red copy 2.png' images/red.png", cursors + " --quiet"},
        {"another separator", "mv images/move_arrow.tga images/move-arrow.tga", "set", cursors, 1,
         no_display + "cursors: images/move_arrow.tga: No such file or directory (nor is there images/move_arrow.png; "
                      "is images/move-arrow.tga the one meant? name it images/move_arrow.tga)\n",
         "mv images/move-arrow.tga images/move_arrow.tga", cursors + " --quiet"},
        {"two letters swapped", "mv images/bombes_rouges.tga images/bombes_rogues.tga", "set", cursors, 1,
         no_display + "cursors: images/bombes_rouges.tga: No such file or directory (nor is there "
                      "images/bombes_rouges.png; is images/bombes_rogues.tga the one meant? name it "
                      "images/bombes_rouges.tga)\n",
         "mv images/bombes_rogues.tga images/bombes_rouges.tga", cursors + " --quiet"},
        {"another source is never the one meant", "rm images/broken1.tga images/attack_y3.tga && touch images/notes.txt",
         "set", cursors, 1,
         no_display + "cursors: images/broken1.tga: No such file or directory (nor is there images/broken1.png)\n"
                      "cursors: images/attack_y3.tga: No such file or directory (nor is there images/attack_y3.png)\n",
         "cp images/broken0.tga images/broken1.tga && cp images/attack_y2.tga images/attack_y3.tga",
         cursors + " --quiet"},
        {"nothing near", "mv images/blue.tga images/sky.tga", "set", cursors, 1,
         no_display + "cursors: images/blue.tga: No such file or directory (nor is there images/blue.png)\n",
         "mv images/sky.tga images/blue.tga", cursors + " --quiet"},
    };
    std::vector<std::uint32_t> red;
    // Across the 35 pixels the top byte climbs by 7 from 16 to 254, the next stays 255, and the
    // low two reach 34 and 102. No byte overflows into its neighbour, so all pixels differ.
    for (std::uint32_t i = 0; i < 7 * 5; ++i) red.push_back(0x10ff0000u + i * 0x07000103u);
    for (const mistake& c : cases) {
        SCOPED_TRACE(c.what);
        // Every row starts from nothing, so the damage or the mend of one row cannot help or spoil
        // the next.
        empty_folder(dir_);
        // The set is drawn once before the mistake, so its frames exist already and a failed run
        // that touched them would show.
        ASSERT_EQ(run_in(dir_, starter + " set > /dev/null && " + cursors + " --quiet set"), 0);
        // This lies beside the set, not in it; the row about a PNG copy fetches it as ../red.png.
        // It is written before the snapshot and so is part of it.
        write_file(path("red.png"), png_bytes(7, 5, red, png_kind::rgba8));
        ASSERT_EQ(run_in(path("set"), c.make), 0);
        // Taken after the mistake is made, so that the comparison below covers the tool's run
        // alone.
        const contents before = folder_contents(dir_);
        std::string out, err;
        EXPECT_EQ(run_capture(path(c.where), c.command, &out, &err), c.status);
        EXPECT_EQ(out, "");
        EXPECT_EQ(err, c.err);
        // A refused run must leave no trace: no new file, no frame drawn in part, no source
        // renamed for the user.
        EXPECT_TRUE(folder_contents(dir_) == before);
        // The paths in a message are relative to where the command ran, so the mend has to run
        // there too.
        ASSERT_EQ(run_in(path(c.where), c.mend), 0);
        EXPECT_EQ(run_capture(path(c.where), c.mended, &out, &err), 0) << err;
        // The mended commands carry --quiet, so not even the display notice may appear.
        EXPECT_EQ(err, "");
    }
}

// A default sprite or static image put back alone: the names, with or
// without folder and extension; an image there already is named and kept
// unless --force, which replaces it, a link in its place, and a source's
// .png.
TEST_F(Mistakes, RestorePutsBackTheNamedDefaultsAlone) {
    // Two identical sets: fresh is the reference and is not edited by the test, while set takes
    // the damage.
    ASSERT_EQ(run_in(dir_, starter + " fresh > /dev/null && " + starter + " set > /dev/null"), 0);
    const contents fresh = folder_contents(path("fresh"));
    std::string out, err;
    // The set was edited, then two files lost.
    write_file(path("set/images/red.tga"), std::string("an edited red\n"));
    // One source and one image outside images/ are lost, so restoring has to find both places from
    // bare names.
    ASSERT_EQ(run_in(path("set"), "rm images/blue.tga cursornormal0.tga"), 0);
    // A single run reports the missing source and the unreadable one together instead of stopping
    // at the first.
    EXPECT_EQ(run_capture(path("set"), cursors, &out, &err), 1);
    EXPECT_EQ(err, no_display + "cursors: images/blue.tga: No such file or directory (nor is there images/blue.png)\n"
                                "cursors: images/red.tga: not a TGA image (file too short)\n")
        << err;
    // Two of 30 files are gone, and the edited red still counts as there, which gives 28. Just the
    // first line of the message is compared.
    EXPECT_EQ(run_capture(dir_, starter + " set", &out, &err), 1);
    EXPECT_EQ(err.substr(0, err.find('\n')),
              "cursors-starter: set: 28 of the 30 files of a set are there already; nothing written: move them away, "
              "or give a new folder");
    // "blue" has neither folder nor extension and leads to images/blue.tga; "cursornormal0.tga"
    // leads to the set's own folder.
    EXPECT_EQ(run_capture(dir_, starter + " --restore blue cursornormal0.tga set", &out, &err), 0) << err;
    EXPECT_EQ(out, "cursors-starter: put back the default set/images/blue.tga, set/cursornormal0.tga\n"
                   "Next: cursors set   (draws the set again)\n");
    EXPECT_EQ(err, "");
    EXPECT_EQ(read_bytes(path("set/images/blue.tga")), fresh.at("images/blue.tga"));
    EXPECT_EQ(read_bytes(path("set/cursornormal0.tga")), fresh.at("cursornormal0.tga"));
    // The edited red was not named on the command line, so it must survive the restore.
    EXPECT_EQ(read_text(path("set/images/red.tga")), "an edited red\n");

    // In the way: named, nothing written, the edited files kept.
    ASSERT_EQ(run_in(path("set"), "mv images/move_arrow.tga images/move_arrow.png && rm images/circle.tga && "
                                  "ln -s ../../fresh/images/circle.tga images/circle.tga"),
              0);
    // The snapshot takes in fresh as well as set, so a write that went through the circle.tga link
    // to its target would be seen.
    const contents edited = folder_contents(dir_);
    // The second row has three names in the way and expects three lines, so the check goes on past
    // the first. The third names a .png, which blocks the default .tga although that file itself
    // is missing.
    struct refusal {
        const char* args;
        std::string err;
    } refusals[] = {
        {"--restore red set", "cursors-starter: set/images/red.tga: exists already; nothing written (--force replaces it)\n"},
        {"--restore images/red.tga circle pathicon0 set",
         "cursors-starter: set/images/red.tga: exists already; nothing written (--force replaces it)\n"
         "cursors-starter: set/images/circle.tga: exists already; nothing written (--force replaces it)\n"
         "cursors-starter: set/pathicon0.tga: exists already; nothing written (--force replaces it)\n"},
        {"--restore move_arrow.png set",
         "cursors-starter: set/images/move_arrow.png: exists already, and cursors refuses both .tga and .png; "
         "nothing written (--force replaces it with the default .tga)\n"},
        {"--restore blue nowhere", "cursors-starter: nowhere: no such folder; nothing written (the set's folder "
                                   "comes last: cursors-starter --restore NAME... DIR)\n"},
    };
    for (const refusal& c : refusals) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(run_capture(dir_, starter + " " + c.args, &out, &err), 1);
        EXPECT_EQ(out, "");
        EXPECT_EQ(err, c.err);
        EXPECT_TRUE(folder_contents(dir_) == edited);
    }
    // --force replaces each, the link itself (not what it points to), and
    // the .png of a source goes with its default .tga.
    EXPECT_EQ(run_capture(dir_, starter + " --restore --force red circle move_arrow set", &out, &err), 0) << err;
    EXPECT_EQ(err, "");
    // An unchanged fresh cannot by itself tell a replaced link from one written through, since
    // both would leave the same bytes there; it does show that the target was neither removed nor
    // altered.
    EXPECT_TRUE(folder_contents(path("fresh")) == fresh);
    // Equal maps mean equal names as well as equal bytes, so a move_arrow.png left behind would
    // fail here.
    EXPECT_TRUE(folder_contents(path("set")) == fresh);
    EXPECT_EQ(run_capture(path("set"), cursors + " --quiet", &out, &err), 0) << err;
    // --quiet makes sha256sum print mismatches but no OK lines, and --strict also fails on a badly
    // formed line in the list.
    EXPECT_EQ(run_in(path("set"), "sha256sum --quiet --strict -c '" + sums + "'", &err), 0) << err;
}

// After a taller blue, the frames past the new count: the notice names the
// option, and the option removes exactly those, regular files of the set's
// folder alone, in one line with their number; what it may not remove is
// told and stays.
TEST_F(Mistakes, RemoveStaleRemovesExactlyTheStaleFrames) {
    ASSERT_EQ(run_in(dir_, starter + " set > /dev/null && " + starter + " fresh > /dev/null"), 0);
    // fresh is drawn with the default sources and never sees the taller blue, so it shows what the
    // set should hold once the stale frames are gone.
    ASSERT_EQ(run_in(path("fresh"), cursors + " --quiet"), 0);
    // Kept so that the very same bytes can be put back after the larger set is drawn.
    const std::vector<unsigned char> blue = read_bytes(path("set/images/blue.tga"));
    std::vector<std::uint32_t> argb;
    // The product wraps at 32 bits and the shift leaves 24, so the top byte stays ff and each
    // pixel is opaque. Pixel 1 is 0x9e3779b1 >> 8, which gives 0xff9e3779.
    for (int i = 0; i < 16 * 30; ++i) argb.push_back(0xff000000u | (static_cast<std::uint32_t>(i) * 2654435761u >> 8));
    write_file(path("set/images/blue.tga"), tga_bytes(16, 30, argb));
    // This run writes the extra frames, cursorteleport96.tga to cursorteleport179.tga. Putting the
    // old blue back afterwards is what makes them stale.
    ASSERT_EQ(run_in(path("set"), cursors + " --quiet"), 0);
    write_file(path("set/images/blue.tga"), blue);
    // Beside the 84 stale frames: names like theirs that are none, a link
    // and a folder named as stale frames, and one in images/.
    ASSERT_EQ(run_in(path("set"), "echo old > cursorhourglass8.tga && echo other > cursormove08.tga && "
                                  "echo other > cursormove9.png && echo other > cursorteleport.tga && "
                                  "echo kept > ../outside.tga && ln -s ../outside.tga cursorteleport300.tga && "
                                  "mkdir cursorteleport301.tga && echo other > images/cursorteleport400.tga"),
              0);
    std::string out, err;
    // The count of 86 is the 84 real frames plus the link 300 and the folder 301. The range names
    // its first and last member and does not promise the numbers between: 180 to 299 do not exist.
    // A leading zero, a .png, a missing number or a place in images/ keeps a name out.
    EXPECT_EQ(run_capture(path("set"), cursors, &out, &err), 0);
    EXPECT_EQ(without_soft_pixels(err), no_display +
                       "cursors: cursorteleport96.tga to cursorteleport301.tga: 86 frame files of an earlier, larger "
                       "set, not named in cursors.gaf.txt (cursors --remove-stale removes them)\n"
                       "cursors: cursorhourglass8.tga: a frame file of an earlier, larger set, not named in "
                       "cursors.gaf.txt (cursors --remove-stale removes it)\n");
    // On Unix, removing a file depends on the folder's permissions, not the file's own. The
    // refusal expected next therefore has to come from the tool looking at the file itself.
    ASSERT_EQ(run_in(path("set"), "chmod a-w cursorteleport179.tga"), 0);
    EXPECT_EQ(run_capture(path("set"), cursors + " --remove-stale", &out, &err), 1);
    // Frames 96 to 178 are 83 files, and cursorhourglass8.tga makes 84. One protected file does
    // not stop the others from going, but it does turn the status to 1.
    EXPECT_EQ(out, "cursors: removed 84 frame files of an earlier, larger set: cursorteleport96.tga to "
                   "cursorteleport178.tga, cursorhourglass8.tga\n");
    // Three are left: 179, 300 and 301. The hint about --remove-stale is gone from the line, since
    // the option was already given.
    EXPECT_EQ(without_soft_pixels(err), no_display + "cursors: cursorteleport179.tga: cannot be removed: Permission denied\n"
                                "cursors: cursorteleport179.tga to cursorteleport301.tga: 3 frame files of an "
                                "earlier, larger set, not named in cursors.gaf.txt\n");
    contents left = folder_contents(path("set"));
    for (const char* kept : {"cursorteleport179.tga", "cursormove08.tga", "cursormove9.png", "cursorteleport.tga",
                             "cursorteleport300.tga", "cursorteleport301.tga/", "images/cursorteleport400.tga"}) {
        // erase returns 1 only if the name was there, so this both proves that the file was kept
        // and takes it out before the comparison below. The slash after cursorteleport301.tga
        // marks a folder.
        EXPECT_EQ(left.erase(kept), 1u) << kept;
    }
    // With the kept names taken out, nothing may differ from fresh: no stale frame left over and
    // no current one removed.
    EXPECT_TRUE(left == folder_contents(path("fresh")));
    // The link's target lies outside the set and must keep its text.
    EXPECT_EQ(read_text(path("outside.tga")), "kept\n");
    // What is left is told without the option; a second run has nothing to remove.
    ASSERT_EQ(run_in(path("set"), "chmod u+w cursorteleport179.tga"), 0);
    // The link and the folder still cannot go, but they are merely told, so the status is 0 here,
    // unlike with the protected file.
    EXPECT_EQ(run_capture(path("set"), cursors + " --remove-stale", &out, &err), 0);
    EXPECT_EQ(out.substr(0, out.find('\n')),
              "cursors: removed 1 frame file of an earlier, larger set: cursorteleport179.tga");
    EXPECT_EQ(without_soft_pixels(err), no_display + "cursors: cursorteleport300.tga to cursorteleport301.tga: 2 frame files of an "
                                "earlier, larger set, not named in cursors.gaf.txt\n");
    // With no regular stale file left, the run removes nothing, and --quiet also silences the
    // notice about the link and the folder.
    EXPECT_EQ(run_capture(path("set"), cursors + " --remove-stale --quiet", &out, &err), 0);
    EXPECT_EQ(out + err, "");
    // The link and the folder are still in the set; sha256sum looks at the files in its list and
    // ignores extra ones.
    EXPECT_EQ(run_in(path("set"), "sha256sum --quiet --strict -c '" + sums + "'", &err), 0) << err;
}

}  // namespace
