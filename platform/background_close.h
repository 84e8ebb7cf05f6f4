#pragma once
#include <string>

#include "platform/file_problem.h"

// Written files are closed on a background thread, which first starts
// their write-back to the disk. A rename over an existing file makes the
// system write the renamed file's data out first (so that a crash cannot
// leave an empty file in place of the old one); started here as each file
// is staged, that work is done while the run draws on, not inside the
// final moves. At most a few dozen files wait at a time.

// Takes fd, open on the file at path, and closes it later (at once, here,
// when no thread can be started).
void close_in_background(int fd, const std::string& path);

// Waits until every file handed over is closed. None when all closed
// cleanly, else the first failure: that file's path and the reason.
file_problem wait_for_background_closes();
