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

// Where the text breaks the format: its line (from 1) and what was expected.
struct gaf_error {
    std::size_t line = 0;
    std::string message;
};

// The text of a description, exactly as the reader takes it: the header
// naming the archive and the number of gadgets, then every gadget with its
// frame blocks, whole lines ending in a single LF.
std::string description_text(const gaf_file& file);

// Reads the whole text of a cursor description file, accepting exactly the
// layout the generator writes (indentation, sections, braces, key=value;
// lines) and checking the counts it announces. Returns false and fills error
// at the first line that breaks it. Safe for arbitrary bytes.
bool read_gaf(const std::string& text, gaf_file& out, gaf_error& error);
