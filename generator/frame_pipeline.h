#pragma once
#include <string>

struct BITMAP;

// Clears the canvas and draws base (if any) centred on it.
void start_frame(BITMAP* base);
// Copies the canvas to the preview window's top-left corner (no-op headless).
void show_frame();
// Crops and saves the canvas as NAMEi.tga and writes its frame block.
void output_frame(const std::string& name, int i);
// Saves the smallest box of bmp holding every visible pixel as the run's
// file filename (into the staging folder, see output_writer.h); X and Y come
// in as a point of bmp and leave in the saved image's coordinates. A bitmap
// without visible pixels saves the 1 x 1 box at (X, Y).
void save_image(BITMAP* bmp, const std::string& filename, int& X, int& Y);
