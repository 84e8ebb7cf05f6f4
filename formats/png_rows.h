#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// The image data of a PNG file (what its IDAT chunks hold): every row
// filtered with the Up filter and the whole deflated by zlib at level 1 into
// one zlib stream. libpng compresses on one core only; this cuts a large
// image into bands of rows, deflates the bands on several threads and joins
// them (each band ends on a byte boundary, the checksum is combined), so the
// bytes depend on the image alone, never on the number of cores.
//
// pack(y, row) must fill row with the row_bytes samples of row y; with
// threads it is called from several threads at once. Gives the stream, or
// what went wrong and none.
struct deflated_rows {
    std::vector<unsigned char> stream;
    std::string problem;
};
deflated_rows deflate_png_rows(int height, std::size_t row_bytes, const std::function<void(int, unsigned char*)>& pack,
                               bool threads);
