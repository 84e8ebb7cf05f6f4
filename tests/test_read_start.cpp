/*
 * Checks that read_file_start() returns at most the asked number of bytes from a regular file, and
 * no bytes plus a problem text for a missing name, a folder or a pipe.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures.h"
#include "platform/read_start.h"

namespace {

TEST(ReadStart, ReadsTheFirstBytesOfARegularFileOnly) {
    const temp_folder dir_folder;
    const std::string& dir = dir_folder.path;
    write_file(dir + "/long", std::vector<unsigned char>{9, 8, 7, 6, 5, 4, 3});
    write_file(dir + "/short", std::vector<unsigned char>{1, 2});
    std::filesystem::create_directory(dir + "/folder");
    ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0600), 0);  // opening it to read must not wait for a writer
    struct read_case {
        const char* name;
        std::vector<unsigned char> bytes;
        const char* problem;
    };
    const read_case cases[] = {
        {"long", {9, 8, 7, 6}, ""},
        {"short", {1, 2}, ""},
        {"missing", {}, "No such file or directory"},
        {"folder", {}, "not a regular file"},
        {"pipe", {}, "not a regular file"},
    };
    for (const read_case& c : cases) {
        // With a limit of 4, the 7-byte file gives its first 4 bytes. The 2-byte file gives both
        // of its bytes and an empty problem: ending early is no error.
        const file_start start = read_file_start(dir + "/" + c.name, 4);
        EXPECT_EQ(start.bytes, c.bytes) << c.name;
        EXPECT_EQ(start.problem, c.problem) << c.name;
    }
}

}  // namespace
