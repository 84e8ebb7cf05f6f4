#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/background_close.h"
#include "platform/file_system.h"
#include "fixtures.h"

namespace {

int open_descriptors() {
    int count = 0;
    DIR* d = opendir("/proc/self/fd");
    for (dirent* e = d ? readdir(d) : nullptr; e; e = readdir(d)) count += e->d_name[0] != '.';
    if (d) closedir(d);
    return count;
}

// Files of unequal sizes whose bytes differ from one file to the next.
std::vector<unsigned char> file_bytes(int i) {
    std::vector<unsigned char> bytes(static_cast<std::size_t>(17 + 13 * i));
    for (std::size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<unsigned char>(i * 7 + k * 3 + 1);
    return bytes;
}

// Many more files than may wait at once: never more than a few dozen stay
// open, and once waited for, every one is closed and holds its bytes.
TEST(BackgroundClose, WrittenFilesAreWholeAndNoneStaysOpen) {
    const temp_folder dir_folder;
    const std::string& dir = dir_folder.path;
    const int before = open_descriptors();
    const int files = 1000;
    int most_open = 0;
    for (int i = 0; i < files; ++i) {
        const std::vector<unsigned char> bytes = file_bytes(i);
        ASSERT_EQ(write_whole_file(dir + "/" + std::to_string(i), bytes.data(), bytes.size()).problem, "");
        most_open = std::max(most_open, open_descriptors() - before);
    }
    const file_problem closed = close_written_files();
    EXPECT_EQ(closed.file, "");
    EXPECT_EQ(closed.problem, "");
    EXPECT_LE(most_open, 40);
    EXPECT_EQ(open_descriptors(), before);
    for (int i = 0; i < files; ++i) EXPECT_EQ(read_bytes(dir + "/" + std::to_string(i)), file_bytes(i)) << i;
}

// The first failure is the one reported, once; the files after it are
// still closed.
TEST(BackgroundClose, AFailedCloseIsReportedWithItsPath) {
    const int unused = 1000, also_unused = 1001;
    ASSERT_EQ(fcntl(unused, F_GETFD), -1);
    ASSERT_EQ(fcntl(also_unused, F_GETFD), -1);
    const int good = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const int later = open("/dev/null", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(good, 0);
    close_in_background(good, "staging/good.tga");
    close_in_background(unused, "staging/bad.tga");
    close_in_background(also_unused, "staging/worse.tga");
    close_in_background(later, "staging/later.tga");
    const file_problem first = wait_for_background_closes();
    EXPECT_EQ(first.problem, std::strerror(EBADF));
    EXPECT_EQ(first.file, "staging/bad.tga");
    EXPECT_EQ(fcntl(later, F_GETFD), -1);
    const file_problem again = wait_for_background_closes();
    EXPECT_EQ(again.problem, "");
    EXPECT_EQ(again.file, "");
}

}  // namespace
