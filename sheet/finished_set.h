#pragma once
#include <string>

#include "command_line/report.h"
#include "formats/committed_set.h"
#include "formats/description.h"
#include "platform/file_system.h"
#include "sheet/frame_images.h"

// How long a reader of a set folder waits for a run of cursors to finish
// writing it.
constexpr int writer_wait_ms = 5000;

// A finished set as cursors-sheet, its preview page and the live page read
// it, or why it cannot be read. Nothing is decoded yet: the images hold the
// size of every frame file whose header gives one (read_frame_sizes).
struct finished_set {
    gaf_file file;
    frame_images images;
    file_problem problem;  // the folder, or DIR/cursors.gaf.txt[:LINE], and what is wrong; "" when read
    folder_lock lock;      // the folder's shared lock; the caller releases it when done reading
};

// Takes folder's lock shared (a run that is writing it is waited for up to
// wait_ms; a folder that cannot be locked, one of someone else's or
// a missing one, is read as it is, and the reading tells what is wrong),
// refuses a folder where a run's commit is unfinished, reads the
// description with the strict reader and every frame file's header. With
// committed, the set a run has just committed there: its description and
// the frames whose bytes it holds are taken from it, not read back.
finished_set read_finished_set(const std::string& folder, const committed_set* committed = nullptr,
                               int wait_ms = writer_wait_ms);
