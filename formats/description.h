#pragma once
// cursors.gaf.txt, the description of a set that the game's packer reads:
// both sides of the format.
#include <cstddef>
#include <string>
#include <vector>

// One frame block of cursors.gaf.txt.
struct gaf_frame {
    int number;
    int x_pos;
    int y_pos;
    std::string filename;
};

// One gadget block: its number (1, 2, ...), cursor name and frame blocks.
struct gaf_gadget {
    int number;
    std::string name;
    std::vector<gaf_frame> frames;
};

struct gaf_file {
    std::string archive;
    std::vector<gaf_gadget> gadgets;
};

// The text of a description, exactly as the reader takes it: the header
// naming the archive and the number of gadgets, then every gadget with its
// frame blocks, whole lines ending in a single LF.
std::string description_text(const gaf_file& file);

// The most a description may hold. The generator's largest set, made from a
// blue source of max_image_side (4096) rows, has 22 gadgets, 24 576 frames
// in its teleport cursor and 24 776 in all, and names of at most 23
// characters; these leave it room, and keep what a crafted text can make the
// sheet and the page hold near what such a set costs. 255 characters is
// also the longest name of a file that common file systems take.
constexpr int max_gaf_gadgets = 1000;
constexpr int max_gaf_frames_per_gadget = 32768;
constexpr int max_gaf_frames = 65536;            // in all
constexpr std::size_t max_gaf_name_length = 255;  // a cursor's name, a file's name

// Reads the whole text of a cursor description file, accepting exactly the
// layout the generator writes (indentation, sections, braces, key=value;
// lines), checking the counts it announces and the caps above. Safe for
// arbitrary bytes.
struct gaf_read {
    gaf_file file;         // empty when there is a problem
    std::size_t line = 0;  // the first line that breaks the format, from 1
    std::string problem;   // what was expected there; "" when it is whole
};
gaf_read read_gaf(const std::string& text);
