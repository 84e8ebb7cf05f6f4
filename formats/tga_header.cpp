/*
 * Converts between the raw header bytes and tga_header, using the same offsets in both directions,
 * so values that fit their bytes survive a write and a read unchanged. Neither direction judges
 * whether the values make sense; here only a lack of bytes is a problem.
 */
#include "formats/tga_header.h"

namespace {

// The low byte comes first: 0x2c then 0x01 gives 0x2c + 0x100 = 300.
int word_at(const unsigned char* data, std::size_t at) { return data[at] | data[at + 1] << 8; }

void put_byte(unsigned char* data, std::size_t at, int value) { data[at] = static_cast<unsigned char>(value & 0xff); }

void put_word(unsigned char* data, std::size_t at, int value) {
    put_byte(data, at, value);
    put_byte(data, at + 1, value >> 8);
}

}  // namespace

tga_header_read read_tga_header(const unsigned char* data, std::size_t size) {
    // Has to come before the reads below, which go up to data[17].
    if (size < tga_header_size) return {{}, "not a TGA image (file too short)"};
    tga_header h{};
    h.id_length = data[0];
    h.map_type = data[1];
    h.image_type = data[2];
    h.map_first = word_at(data, 3);
    h.map_length = word_at(data, 5);
    h.map_entry_bits = data[7];
    h.width = word_at(data, 12);
    h.height = word_at(data, 14);
    h.bits_per_pixel = data[16];
    h.descriptor = data[17];
    return {h, ""};
}

void write_tga_header(const tga_header& h, unsigned char* at) {
    put_byte(at, 0, h.id_length);
    put_byte(at, 1, h.map_type);
    put_byte(at, 2, h.image_type);
    put_word(at, 3, h.map_first);
    put_word(at, 5, h.map_length);
    put_byte(at, 7, h.map_entry_bits);
    for (std::size_t place = 8; place < 12; ++place) put_byte(at, place, 0);
    put_word(at, 12, h.width);
    put_word(at, 14, h.height);
    put_byte(at, 16, h.bits_per_pixel);
    put_byte(at, 17, h.descriptor);
}
