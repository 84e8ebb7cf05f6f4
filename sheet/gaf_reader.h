#pragma once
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

// Reads the whole text of a cursor description file, accepting exactly the
// layout the generator writes (indentation, sections, braces, key=value;
// lines) and checking the counts it announces. Returns false and fills error
// at the first line that breaks it. Safe for arbitrary bytes.
bool read_gaf(const std::string& text, gaf_file& out, gaf_error& error);
