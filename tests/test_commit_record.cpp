/*
 * The record that lets an interrupted commit be finished or undone is tested here on real files in
 * a temporary folder. record_commit notes the names in the staging folder and tells which earlier
 * files it kept, replace_file then plays the moves of a run, and finish_commit or undo_moves takes
 * over from that point. Paths are relative, so the tests depend on the working directory that
 * SetUp sets.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "fixtures.h"
#include "generator/commit_record.h"
#include "platform/file_system.h"

namespace {

// A folder with an earlier set (a.tga, cursors.gaf.txt) and a staging
// folder holding the new one (a.tga, b.tga, cursors.gaf.txt).
class CommitRecord : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(chdir(dir_.c_str()), 0);
        lay_folder();
    }
    // Also called between the rounds of a test, so it first clears what the last round left. On
    // the first call there is nothing to clear, and both removals must report no problem then as
    // well. b.tga has to be absent, since the earlier set has none.
    void lay_folder() {
        ASSERT_EQ(remove_tree("staging"), "");
        ASSERT_EQ(remove_file("b.tga"), "");
        write_file("a.tga", std::string("earlier a, 17 byt"));
        write_file("cursors.gaf.txt", std::string("earlier description"));
        ASSERT_EQ(make_folder("staging"), "");
        for (const std::string& name : names_) write_file("staging/" + name, "new " + name);
    }
    // What each name holds (or "none"), beside what the earlier set held.
    static std::string held(const std::string& name) { return file_exists(name) ? read_text(name) : "none"; }
    // Repeats the texts that lay_folder writes; the two must be changed together.
    static std::string earlier(const std::string& name) {
        return name == "a.tga" ? "earlier a, 17 byt" : name == "cursors.gaf.txt" ? "earlier description" : "none";
    }
    // The working directory belongs to the whole process, so the test steps out of the folder
    // before temp_ is destroyed.
    void TearDown() override {
        ASSERT_EQ(chdir("/"), 0);
    }
    temp_folder temp_;
    const std::string dir_ = temp_.path;
    // Declared before commits_, which copies it as its first entry.
    const std::vector<std::string> names_ = {"a.tga", "b.tga", "cursors.gaf.txt"};
    // Commits of all the files or of some, those that changed: the
    // description among them or not.
    const std::vector<std::vector<std::string>> commits_ = {
        names_, {"a.tga", "b.tga"}, {"b.tga", "cursors.gaf.txt"}, {"a.tga"}, {"b.tga"}};
};

TEST_F(CommitRecord, IsReadBackWholeOrNotAtAll) {
    EXPECT_FALSE(read_commit_record("staging").found);
    const recorded_moves recorded = record_commit("staging", names_);
    EXPECT_EQ(recorded.problem, "");
    // The middle one is none because b.tga is new: there is no earlier file to keep, and an undo
    // has to remove it.
    EXPECT_EQ(recorded.earlier,
              (std::vector<earlier_file>{earlier_file::kept, earlier_file::none, earlier_file::kept}));
    const recorded_commit record = read_commit_record("staging");
    EXPECT_TRUE(record.found);
    EXPECT_EQ(record.problem, "");
    EXPECT_EQ(record.names, names_);
    // In turn: the end line is missing, a name is empty, the heading is missing, and the text is
    // empty.
    const char* const damaged[] = {"cursors commit\na.tga\n", "cursors commit\na.tga\n\nend\n", "a.tga\nend\n", ""};
    for (const char* text : damaged) {
        SCOPED_TRACE(text);
        write_file("staging/commit", std::string(text));
        EXPECT_EQ(read_commit_record("staging").problem, "not the record of a commit");
    }
}

// A run stopped after its first move: the next finishes the rest, moves
// nothing twice, and leaves the files the commit did not name as they were.
TEST_F(CommitRecord, FinishingAnInterruptedCommitMovesWhatIsLeft) {
    for (const std::vector<std::string>& commit : commits_) {
        SCOPED_TRACE(commit.size() == 1 ? commit[0] : commit[0] + " and more");
        lay_folder();
        ASSERT_EQ(record_commit("staging", commit).problem, "");
        // Plays the single move made before the stop. The staged file is now gone, and
        // finish_commit has to accept that for the first name.
        ASSERT_EQ(replace_file("staging/" + commit[0], commit[0]), "");
        const recorded_commit record = read_commit_record("staging");
        EXPECT_EQ(record.names, commit);
        EXPECT_FALSE(failed(finish_commit("staging", record.names)));
        for (const std::string& name : names_) {
            // Files outside the commit have new versions in staging too, so moving by folder
            // contents instead of by recorded names would fail here.
            const bool named = std::find(commit.begin(), commit.end(), name) != commit.end();
            EXPECT_EQ(held(name), named ? "new " + name : earlier(name)) << name;
        }
    }
}

TEST_F(CommitRecord, UndoPutsBackTheEarlierFilesAndRemovesNewOnes) {
    const recorded_moves recorded = record_commit("staging", names_);
    ASSERT_EQ(replace_file("staging/a.tga", "a.tga"), "");
    ASSERT_EQ(replace_file("staging/b.tga", "b.tga"), "");
    std::vector<earlier_file> unkept = recorded.earlier;
    // Pretends that the earlier a.tga was lost. The undo must then refuse as a whole: b.tga still
    // holds its new text, although that move could have been undone.
    unkept[0] = earlier_file::not_kept;
    EXPECT_EQ(undo_moves("staging", names_, unkept, 2), "a.tga: its earlier file could not be kept");
    EXPECT_EQ(read_text("b.tga"), "new b.tga");
    for (const std::vector<std::string>& commit : commits_) {
        SCOPED_TRACE(commit.size() == 1 ? commit[0] : commit[0] + " and more");
        lay_folder();
        const recorded_moves kept = record_commit("staging", commit);
        ASSERT_EQ(kept.problem, "");
        for (const std::string& name : commit) ASSERT_EQ(replace_file("staging/" + name, name), "");
        // The last argument is the number of moves made, here all of them; the call above passed 2
        // of 3.
        EXPECT_EQ(undo_moves("staging", commit, kept.earlier, commit.size()), "");
        for (const std::string& name : names_) EXPECT_EQ(held(name), earlier(name)) << name;
    }
}

}  // namespace
