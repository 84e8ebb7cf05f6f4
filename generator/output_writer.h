#pragma once
#include <string>
#include <vector>

// How a run's files reach the disk. Every file is first written whole into
// the staging folder inside the working folder; when all of them are there,
// each existing target is checked and then all are moved into place by
// rename, the description last. A run that fails or is killed before the
// moves leaves every earlier file as it was, and at most the staging folder,
// which the next run clears. All failures end the run (fail in failure.h).

// The staging folder, inside the working folder.
extern const char* const staging_folder;

// Takes the working folder's lock for the rest of the process (a second run
// stops here) and clears a staging folder that an earlier run left behind.
void lock_output_folder();

// Creates an empty staging folder.
void open_staging();

// Writes a frame image or the description, whole, into the staging folder.
void stage_frame(const std::string& name, const std::vector<unsigned char>& bytes);
void stage_description(const std::string& text);

// Checks every target of the staged files, moves them into place in the
// order they were staged and removes the staging folder.
void commit_output();

// Removes the staging folder and forgets the staged files; never fails.
void discard_staging();
