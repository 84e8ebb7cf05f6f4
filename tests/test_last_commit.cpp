#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fixtures.h"
#include "formats/cursor_set.h"
#include "formats/last_commit.h"

// The record of the last commit lets a run draw only what changed; its
// outputs are always those of a full run into an empty folder.

namespace {

int shell(const std::string& dir, const std::string& line) {
    return run_in(dir, line);
}

// A raw TGA of w x h pixels, no two alike, from the seed.
void write_tga(const std::string& path, int w, int h, int seed) {
    std::vector<std::uint32_t> argb;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            argb.push_back(static_cast<std::uint32_t>(1 + (x * 29 + y * 13 + seed) % 255) << 24 |
                           static_cast<std::uint32_t>((seed * 37 + x * 5) & 255) << 16 |
                           static_cast<std::uint32_t>((y * 9 + x) & 255) << 8 | ((x * y + seed) & 255));
    write_file(path, tga_bytes(w, h, argb));
}

// Every pixel's blue byte changed, the size kept.
void recolour(const std::string& path) {
    std::vector<unsigned char> bytes = read_bytes(path);
    ASSERT_GT(bytes.size(), 18u);
    for (std::size_t at = 18 + bytes[0]; at + 4 <= bytes.size(); at += 4) bytes[at] ^= 0x5a;
    write_file(path, bytes);
}

std::string version_of_record(const std::string& text) {
    const std::string head = "version ";
    const std::size_t at = text.find(head);
    return at == std::string::npos ? "" : text.substr(at + head.size(), text.find('\n') - at - head.size());
}

class LastCommit : public testing::Test {
protected:
    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    // A set drawn once and its record made anew after its outputs' times
    // were put an hour back, so that no output is within a tick of the
    // record: the next run takes every cursor as recorded.
    void make_recorded_set(const std::string& dir) {
        std::string err;
        ASSERT_EQ(run_in(dir, std::string(CURSORS_STARTER_EXE) + " .", &err), 0) << err;
        ASSERT_EQ(run_in(dir, headless, &err), 0) << err;
        ASSERT_EQ(shell(dir, "touch -d '-1 hour' cursor*.tga cursors.gaf.txt"), 0);
        std::string out;
        ASSERT_EQ(run_capture(dir, headless, &out, &err), 0) << err;
        ASSERT_TRUE(file_exists(dir + "/" + last_commit_record));
        ASSERT_EQ(run_capture(dir, headless, &out, &err), 0) << err;
        ASSERT_NE(out.find("every file as it was"), std::string::npos) << out;
    }

    // What a full run of the folder's sources into an empty folder writes:
    // every output there is in dir with the same bytes.
    void expect_full_run_bytes(const std::string& dir) {
        const temp_folder empty;
        std::string err;
        ASSERT_EQ(run_in(empty.path, std::string(CURSORS_STARTER_EXE) + " .", &err), 0) << err;
        ASSERT_EQ(shell(empty.path, "rm -r images && cp -r '" + dir + "/images' ."), 0);
        ASSERT_EQ(run_in(empty.path, headless, &err), 0) << err;
        const auto full = folder_contents(empty.path);
        const auto here = folder_contents(dir);
        std::size_t compared = 0;
        for (const auto& [name, bytes] : full) {
            const auto found = here.find(name);
            ASSERT_NE(found, here.end()) << name << " is missing";
            EXPECT_TRUE(found->second == bytes) << name << " differs from a full run's";
            ++compared;
        }
        EXPECT_GT(compared, 200u);
        EXPECT_FALSE(file_exists(dir + "/" + staging_folder));
    }

    temp_folder temp_;
    temp_folder other_;
    const std::string dir_ = temp_.path;
};

struct edit {
    const char* what;
    std::function<void(const std::string& dir, const std::string& other)> make;
};

// Each edit of a recorded set, then a run: every output holds the bytes of a
// full run, and a second run after it too.
TEST_F(LastCommit, EveryEditGivesTheBytesOfAFullRun) {
    const std::string images = "/images/";
    const edit edits[] = {
        {"one source", [&](const std::string& dir, const std::string&) { recolour(dir + images + "move_arrow.tga"); }},
        {"two sources",
         [&](const std::string& dir, const std::string&) {
             recolour(dir + images + "move_arrow.tga");
             recolour(dir + images + "hourglass.tga");
         }},
        {"a source resized",
         [&](const std::string& dir, const std::string&) { write_tga(dir + images + "circle.tga", 41, 37, 5); }},
        {"blue taller", [&](const std::string& dir, const std::string&) { write_tga(dir + images + "blue.tga", 9, 23, 7); }},
        {"blue shorter", [&](const std::string& dir, const std::string&) { write_tga(dir + images + "blue.tga", 11, 3, 8); }},
        {"an output edited by hand, its time kept",
         [&](const std::string& dir, const std::string& other) {
             ASSERT_EQ(shell(dir, "cp -p cursorattack3.tga '" + other + "/kept-time' && cp cursorattack4.tga edited && "
                                  "mv edited cursorattack3.tga && touch -r '" + other + "/kept-time' cursorattack3.tga"),
                       0);
         }},
        {"an output cut short in place, its time kept",
         [&](const std::string& dir, const std::string& other) {
             ASSERT_EQ(shell(dir, "cp -p cursorrepair2.tga '" + other + "/kept-time' && truncate -s 40 cursorrepair2.tga && "
                                  "touch -r '" + other + "/kept-time' cursorrepair2.tga"),
                       0);
         }},
        {"an output rewritten in place within the record's own tick, its size and time kept",
         [&](const std::string& dir, const std::string&) {
             // Every output and the record given one time, as when a run
             // writes them all within one tick of a coarse clock; the
             // record's stamps say so too.
             struct stat st {};
             ASSERT_EQ(stat((dir + "/" + last_commit_record).c_str(), &st), 0);
             const long long tick = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
             const std::string text = read_text(dir + "/" + last_commit_record);
             const std::string version = version_of_record(text);
             std::optional<last_commit> read = read_last_commit(text, version);
             ASSERT_TRUE(read);
             last_commit& record = *read;
             for (auto& frames : record.cursors)
                 for (recorded_frame& frame : frames) frame.stamp.modified = tick;
             record.description.modified = tick;
             write_file(dir + "/" + last_commit_record, last_commit_text(record, version));
             char at[64];
             std::snprintf(at, sizeof at, "@%lld.%09lld", tick / 1000000000LL, tick % 1000000000LL);
             const std::string same_time = std::string("touch -d ") + at + " cursor*.tga cursors.gaf.txt " +
                                           last_commit_record;
             ASSERT_EQ(shell(dir, same_time), 0);
             ASSERT_EQ(shell(dir, "printf 'x' | dd of=cursorattack3.tga bs=1 seek=40 conv=notrunc 2> /dev/null && " +
                                      same_time),
                       0);
         }},
        {"an output removed", [&](const std::string& dir, const std::string&) { ASSERT_EQ(shell(dir, "rm cursorrepair5.tga"), 0); }},
        {"the description edited by hand, its time kept",
         [&](const std::string& dir, const std::string& other) {
             ASSERT_EQ(shell(dir, "cp -p cursors.gaf.txt '" + other + "/kept-time' && "
                                  "sed -i 's/XPos=21;/XPos=20;/' cursors.gaf.txt && touch -r '" + other +
                                      "/kept-time' cursors.gaf.txt"),
                       0);
             recolour(dir + images + "hourglass.tga");
         }},
        {"the record truncated",
         [&](const std::string& dir, const std::string&) {
             ASSERT_EQ(shell(dir, std::string("truncate -s 300 ") + last_commit_record), 0);
             recolour(dir + images + "attack_r2.tga");
         }},
        {"the record from another folder",
         [&](const std::string& dir, const std::string& other) {
             // The other folder's outputs are hard links to this one's: the
             // record its run makes names the same stamps, not the same
             // folder.
             ASSERT_EQ(shell(other, "cp -al '" + dir + "/.' . && rm -r images " + last_commit_record + " && cp -r '" +
                                        dir + "/images' ."),
                       0);
             std::string err;
             ASSERT_EQ(run_in(other, headless, &err), 0) << err;
             ASSERT_EQ(shell(dir, std::string("cp --remove-destination '") + other + "/" + last_commit_record + "' ."), 0);
             recolour(dir + images + "move_arrow.tga");
         }},
        {"a record whose hotspot was changed and its check made anew",
         [&](const std::string& dir, const std::string&) {
             const std::string text = read_text(dir + "/" + last_commit_record);
             const std::string version = version_of_record(text);
             std::optional<last_commit> read = read_last_commit(text, version);
             ASSERT_TRUE(read);
             last_commit& record = *read;
             record.cursors[0][2].x_pos += 1;  // cursormove2
             write_file(dir + "/" + last_commit_record, last_commit_text(record, version));
             recolour(dir + images + "hourglass.tga");
         }},
    };
    for (const edit& e : edits) {
        SCOPED_TRACE(e.what);
        empty_folder(dir_);
        empty_folder(other_.path);
        ASSERT_NO_FATAL_FAILURE(make_recorded_set(dir_));
        ASSERT_NO_FATAL_FAILURE(e.make(dir_, other_.path));
        std::string out, err;
        ASSERT_EQ(run_capture(dir_, headless, &out, &err), 0) << err;
        EXPECT_EQ(out.find("every file as it was"), std::string::npos) << out;
        ASSERT_NO_FATAL_FAILURE(expect_full_run_bytes(dir_));
        ASSERT_EQ(run_capture(dir_, headless, &out, &err), 0) << err;
        ASSERT_NO_FATAL_FAILURE(expect_full_run_bytes(dir_));
    }
}

// Unchanged sources and outputs: nothing is drawn or written, and the run
// says so; a record that is a link is neither read nor written through.
TEST_F(LastCommit, UnchangedSetIsLeftAsItIsAndARecordLinkIsNotFollowed) {
    ASSERT_NO_FATAL_FAILURE(make_recorded_set(dir_));
    const auto before = folder_contents(dir_);
    struct stat record_before {};
    ASSERT_EQ(lstat(path(last_commit_record).c_str(), &record_before), 0);
    std::string out, err;
    ASSERT_EQ(run_capture(dir_, headless, &out, &err), 0) << err;
    EXPECT_NE(out.find("every file as it was"), std::string::npos) << out;
    EXPECT_EQ(without_soft_pixels(err), "cursors: no display, preview is off\n");
    EXPECT_TRUE(folder_contents(dir_) == before);
    struct stat record_after {};
    ASSERT_EQ(lstat(path(last_commit_record).c_str(), &record_after), 0);
    EXPECT_EQ(record_after.st_ino, record_before.st_ino) << "the record was written again";
    EXPECT_EQ(record_after.st_mtim.tv_nsec, record_before.st_mtim.tv_nsec) << "the record was written again";

    // The record made a link to a file outside, holding the record's text.
    const std::string outside = other_.path + "/record";
    ASSERT_EQ(shell(dir_, std::string("mv ") + last_commit_record + " '" + outside + "' && ln -s '" + outside + "' " +
                              last_commit_record),
              0);
    const std::vector<unsigned char> outside_bytes = read_bytes(outside);
    recolour(dir_ + "/images/hourglass.tga");
    ASSERT_EQ(run_capture(dir_, headless, &out, &err), 0) << err;
    EXPECT_TRUE(read_bytes(outside) == outside_bytes);
    struct stat st {};
    ASSERT_EQ(lstat(path(last_commit_record).c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << "the link is replaced by a record of the run's own";
    ASSERT_NO_FATAL_FAILURE(expect_full_run_bytes(dir_));
}

// A record is read back exactly as written, and a change to any byte of it
// makes it no record at all.
TEST(LastCommitRecord, ReadsBackWhatItWritesAndRefusesAnyChangedByte) {
    last_commit record;
    record.folder.device = 2049;
    record.folder.id = 77;
    for (int id = 0; id < source_count; ++id)
        record.sources.push_back({std::string("images/") + source_names[id] + (id % 3 ? ".tga" : ".png"),
                                  static_cast<unsigned long long>(100 + id), 0x12345678u + id, 0x9abcdef0u - id});
    int n = 0;
    for (const set_cursor& cursor : cursor_set()) {
        record.cursors.emplace_back();
        if (cursor.rule == drawing_rule::none) continue;
        for (int i = 0; i < frame_count(cursor, 3); ++i, ++n) {
            entry_stamp stamp;
            stamp.regular = true;
            stamp.owned = n % 2 == 0;
            stamp.size = 300 + n;
            stamp.modified = 1700000000123456789LL + n;
            stamp.device = 2049;
            stamp.id = 5000 + n;
            stamp.mode = 0100644;
            record.cursors.back().push_back({n % 129 - 64, 64 - n % 129, n % 7 == 0, stamp});
        }
    }
    record.description = record.cursors[0][0].stamp;
    const std::string text = last_commit_text(record, "9.8.7");
    const std::optional<last_commit> read = read_last_commit(text, "9.8.7");
    ASSERT_TRUE(read);
    EXPECT_EQ(last_commit_text(*read, "9.8.7"), text);
    EXPECT_FALSE(read_last_commit(text, "9.8.8")) << "another version";
    EXPECT_FALSE(read_last_commit(text.substr(0, text.size() - 1), "9.8.7")) << "truncated";
    EXPECT_FALSE(read_last_commit(text + "frame 0 0 0 1 1 1 1 1 1\n", "9.8.7")) << "a line added";
    for (std::size_t at = 0; at < text.size(); at += 7) {
        std::string changed = text;
        changed[at] = changed[at] == '1' ? '2' : '1';
        EXPECT_FALSE(read_last_commit(changed, "9.8.7")) << "byte " << at;
    }
    // A hotspot outside the canvas, with its check made anew.
    record.cursors[0][0].x_pos = 65;
    EXPECT_FALSE(read_last_commit(last_commit_text(record, "9.8.7"), "9.8.7"));
}

}  // namespace
