#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "fixtures.h"
#include "formats/commit_record_text.h"
#include "generator/commit_record.h"
#include "platform/file_system.h"

namespace {

const std::string staging = ".cursors-staging";

// A set folder with an earlier set (two frames and the description) and a
// staging folder holding the new one (three frames and the description).
class CommitRecord : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(chdir(dir_.c_str()), 0);
        lay_folder();
    }
    void lay_folder() {
        ASSERT_EQ(remove_tree(staging), "");
        ASSERT_EQ(remove_file("cursormove2.tga"), "");
        for (const std::string& name : names_)
            if (earlier(name) != "none") write_file(name, earlier(name));
        ASSERT_EQ(make_private_folder(staging), "");
        for (const std::string& name : names_) write_file(staging + "/" + name, "new " + name);
    }
    // What each name holds (or "none"), beside what the earlier set held.
    static std::string held(const std::string& name) { return file_exists(name) ? read_text(name) : "none"; }
    static std::string earlier(const std::string& name) {
        return name == "cursormove2.tga" ? "none" : "earlier " + name + std::string(name.size() % 5, '+');
    }
    void expect_set(const std::vector<std::string>& commit, bool new_one) {
        for (const std::string& name : names_) {
            const bool named = std::find(commit.begin(), commit.end(), name) != commit.end();
            EXPECT_EQ(held(name), named && new_one ? "new " + name : earlier(name)) << name;
        }
    }
    void TearDown() override { ASSERT_EQ(chdir("/"), 0); }
    temp_folder temp_;
    const std::string dir_ = temp_.path;
    const std::vector<std::string> names_ = {"cursormove0.tga", "cursormove1.tga", "cursormove2.tga", "cursors.gaf.txt"};
    // Commits of all the files or of some, those that changed: the
    // description among them or not, a new frame among them or not.
    const std::vector<std::vector<std::string>> commits_ = {
        names_, {"cursormove0.tga", "cursormove2.tga"}, {"cursormove2.tga", "cursors.gaf.txt"}, {"cursormove1.tga"}};
};

TEST_F(CommitRecord, IsReadBackWholeAndDamagedOnesAreRefused) {
    EXPECT_FALSE(read_commit_record(staging).found);
    const recorded_moves recorded = record_commit(staging, names_, 1);
    EXPECT_EQ(recorded.problem, "");
    EXPECT_EQ(recorded.plan.earlier, (std::vector<earlier_file>{earlier_file::kept, earlier_file::kept,
                                                                earlier_file::none, earlier_file::kept}));
    const recorded_commit record = read_commit_record(staging);
    EXPECT_TRUE(record.found);
    EXPECT_FALSE(failed(record.refused)) << record.refused.problem;
    EXPECT_EQ(record.plan.names, names_);
    EXPECT_EQ(record.plan.state, commit_state::forward);
    const std::string whole = read_text(staging + "/commit");
    const std::string damaged[] = {
        whole.substr(0, whole.size() / 2),                   // cut short
        whole.substr(0, whole.size() - 1),                   // its last line cut
        "cursors commit\ncursormove0.tga\nend\n",            // an older layout
        std::string("cursors commit\n\0\x01\xff\n", 19),     // binary
        "",
    };
    for (const std::string& text : damaged) {
        SCOPED_TRACE(text);
        write_file(staging + "/commit", text);
        const recorded_commit read = read_commit_record(staging);
        EXPECT_TRUE(read.found);
        EXPECT_EQ(read.refused.file, staging + "/commit");
        EXPECT_EQ(read.refused.problem.rfind("not the record of a commit", 0), 0u) << read.refused.problem;
    }
    // A line changed: the digest no longer matches.
    std::string changed = whole;
    changed.replace(changed.find("none cursormove2"), 4, "kept");
    write_file(staging + "/commit", changed);
    EXPECT_EQ(read_commit_record(staging).refused.problem,
              "not the record of a commit (its digest does not match its lines)");
}

// A run stopped after its first move: the next finishes the rest, moves
// nothing twice, leaves the files the commit did not name as they were, and
// removes the record.
TEST_F(CommitRecord, FinishingAnInterruptedCommitMovesWhatIsLeft) {
    for (const std::vector<std::string>& commit : commits_) {
        SCOPED_TRACE(commit[0] + " and " + std::to_string(commit.size() - 1) + " more");
        lay_folder();
        ASSERT_EQ(record_commit(staging, commit, 1).problem, "");
        ASSERT_EQ(replace_file(staging + "/" + commit[0], commit[0]), "");
        const recorded_commit record = read_commit_record(staging);
        ASSERT_FALSE(failed(record.refused)) << record.refused.problem;
        EXPECT_EQ(record.plan.names, commit);
        const finished_commit finished = finish_commit(staging, record.plan);
        EXPECT_FALSE(failed(finished.problem)) << finished.problem.problem;
        EXPECT_EQ(finished.moved, commit.size() - 1);
        expect_set(commit, true);
        EXPECT_FALSE(file_exists(staging + "/commit"));
        EXPECT_EQ(commit_left_unfinished("."), "");
    }
}

// An undo stopped after any number of files were put back: the record says
// back from before the first, and the next run puts back the rest.
TEST_F(CommitRecord, UndoStoppedAtAnyStepIsFinishedToTheEarlierSet) {
    for (const std::vector<std::string>& commit : commits_) {
        for (std::size_t put_back = 0; put_back <= commit.size(); ++put_back) {
            SCOPED_TRACE(commit[0] + " and " + std::to_string(commit.size() - 1) + " more, " +
                         std::to_string(put_back) + " put back");
            lay_folder();
            recorded_moves recorded = record_commit(staging, commit, 1);
            ASSERT_EQ(recorded.problem, "");
            for (const std::string& name : commit) ASSERT_EQ(replace_file(staging + "/" + name, name), "");
            // What undo_commit does, stopped after put_back files.
            commit_plan back = recorded.plan;
            back.state = commit_state::back;
            write_file(staging + "/commit", commit_record_text(back));
            for (std::size_t i = commit.size(); i-- > commit.size() - put_back;) {
                const std::string& name = commit[i];
                if (earlier(name) == "none")
                    ASSERT_EQ(remove_file(name), "");
                else
                    ASSERT_EQ(replace_file(staging + "/earlier/" + name, name), "");
            }
            EXPECT_NE(commit_left_unfinished("."), "");
            const recorded_commit record = read_commit_record(staging);
            ASSERT_FALSE(failed(record.refused)) << record.refused.problem;
            EXPECT_EQ(record.plan.state, commit_state::back);
            const finished_commit finished = finish_commit(staging, record.plan);
            EXPECT_FALSE(failed(finished.problem)) << finished.problem.problem;
            EXPECT_TRUE(finished.undone);
            expect_set(commit, false);
            EXPECT_FALSE(file_exists(staging + "/commit"));
        }
    }
}

TEST_F(CommitRecord, UndoPutsBackTheEarlierFilesOrNothing) {
    recorded_moves recorded = record_commit(staging, names_, 1);
    ASSERT_EQ(replace_file(staging + "/cursormove0.tga", "cursormove0.tga"), "");
    ASSERT_EQ(replace_file(staging + "/cursormove1.tga", "cursormove1.tga"), "");
    commit_plan unkept = recorded.plan;
    unkept.earlier[0] = earlier_file::not_kept;
    EXPECT_EQ(undo_commit(staging, unkept), "cursormove0.tga: its earlier file could not be kept");
    EXPECT_EQ(read_text("cursormove1.tga"), "new cursormove1.tga");
    EXPECT_EQ(read_commit_record(staging).plan.state, commit_state::forward);
    EXPECT_EQ(undo_commit(staging, recorded.plan), "");
    expect_set(names_, false);
    EXPECT_FALSE(file_exists(staging + "/commit"));
}

// A set whose moves are all done is whole to a reader, whatever is left of
// the record: a done one, or one no run could remove or mark.
TEST_F(CommitRecord, WhatReadersTakeForAWholeSet) {
    EXPECT_EQ(commit_left_unfinished("."), "");
    recorded_moves recorded = record_commit(staging, names_, 1);
    const std::string unfinished = "a run of cursors stopped while moving its files into place, so the folder may "
                                   "hold parts of two sets: run cursors there to finish it";
    EXPECT_EQ(commit_left_unfinished("."), unfinished);
    ASSERT_EQ(replace_file(staging + "/cursormove0.tga", "cursormove0.tga"), "");
    EXPECT_EQ(commit_left_unfinished("."), unfinished);
    for (const std::string& name : names_) replace_file(staging + "/" + name, name);
    EXPECT_EQ(commit_left_unfinished("."), "");
    commit_plan plan = recorded.plan;
    plan.state = commit_state::done;
    write_file(staging + "/commit", commit_record_text(plan));
    EXPECT_EQ(commit_left_unfinished("."), "");
    write_file(staging + "/commit", std::string("damaged"));
    EXPECT_EQ(commit_left_unfinished("."), unfinished);
}

}  // namespace
