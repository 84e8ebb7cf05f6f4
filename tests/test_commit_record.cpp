#include <gtest/gtest.h>
#include <unistd.h>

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
        write_file("a.tga", std::string("earlier a, 17 byt"));
        write_file("cursors.gaf.txt", std::string("earlier description"));
        ASSERT_EQ(make_folder("staging"), "");
        for (const std::string& name : names_) write_file("staging/" + name, "new " + name);
    }
    void TearDown() override {
        ASSERT_EQ(chdir("/"), 0);
    }
    temp_folder temp_;
    const std::string dir_ = temp_.path;
    const std::vector<std::string> names_ = {"a.tga", "b.tga", "cursors.gaf.txt"};
};

TEST_F(CommitRecord, IsReadBackWholeOrNotAtAll) {
    EXPECT_FALSE(read_commit_record("staging").found);
    const recorded_moves recorded = record_commit("staging", names_);
    EXPECT_EQ(recorded.problem, "");
    EXPECT_EQ(recorded.earlier,
              (std::vector<earlier_file>{earlier_file::kept, earlier_file::none, earlier_file::kept}));
    const recorded_commit record = read_commit_record("staging");
    EXPECT_TRUE(record.found);
    EXPECT_EQ(record.problem, "");
    EXPECT_EQ(record.names, names_);
    const char* const damaged[] = {"cursors commit\na.tga\n", "cursors commit\na.tga\n\nend\n", "a.tga\nend\n", ""};
    for (const char* text : damaged) {
        SCOPED_TRACE(text);
        write_file("staging/commit", std::string(text));
        EXPECT_EQ(read_commit_record("staging").problem, "not the record of a commit");
    }
}

// A run stopped after its first move: the next finishes the rest, and moves
// nothing twice.
TEST_F(CommitRecord, FinishingAnInterruptedCommitMovesWhatIsLeft) {
    ASSERT_EQ(record_commit("staging", names_).problem, "");
    ASSERT_EQ(replace_file("staging/a.tga", "a.tga"), "");
    EXPECT_FALSE(failed(finish_commit("staging", read_commit_record("staging").names)));
    for (const std::string& name : names_) EXPECT_EQ(read_text(name), "new " + name);
}

TEST_F(CommitRecord, UndoPutsBackTheEarlierFilesAndRemovesNewOnes) {
    const recorded_moves recorded = record_commit("staging", names_);
    ASSERT_EQ(replace_file("staging/a.tga", "a.tga"), "");
    ASSERT_EQ(replace_file("staging/b.tga", "b.tga"), "");
    std::vector<earlier_file> unkept = recorded.earlier;
    unkept[0] = earlier_file::not_kept;
    EXPECT_EQ(undo_moves("staging", names_, unkept, 2), "a.tga: its earlier file could not be kept");
    EXPECT_EQ(read_text("b.tga"), "new b.tga");
    EXPECT_EQ(undo_moves("staging", names_, recorded.earlier, 2), "");
    EXPECT_EQ(read_text("a.tga"), "earlier a, 17 byt");
    EXPECT_FALSE(file_exists("b.tga"));
    EXPECT_EQ(read_text("cursors.gaf.txt"), "earlier description");
}

}  // namespace
