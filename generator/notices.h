#pragma once
#include <ostream>
#include <string>

struct BITMAP;

// Notices: what a run goes on past but an artist should know, one line each,
// "cursors: ..." on stderr. They never change a byte of the output, and
// --quiet silences them all.
void set_quiet(bool quiet);

// Prints a notice at once (the preview's state, at start-up).
void notice(const std::string& text);

// Remembers a loaded source for the notice of a source larger than the canvas.
void note_source(const std::string& path, const BITMAP* image);
// Remembers a frame of cursor `name` whose drawing reaches the canvas's
// border, where it is cut; call it with the canvas before the frame is saved.
void note_frame(const BITMAP* canvas, const std::string& name, int i);

// Prints the notices of a finished run, at most one line of each kind per
// cursor or source, and forgets them: the sources larger than the canvas, the
// cursors with frames cut at its edge, the static cursors' images named in
// cursors.gaf.txt but absent from the working folder, and the frame files of
// an earlier, larger set that the description no longer names. Call it once
// everything is written.
void print_notices();
void print_notices(std::ostream& out);
