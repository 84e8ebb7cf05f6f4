/*
 * Tests reading TGA images in steps: the header from raw bytes, the pixels as ARGB values, and a
 * bitmap from bytes or a file. A tga_kind sets how strict the reading is: generated takes 32-bit
 * true colour, hand_made also 24-bit and colour-mapped images, so several tests run the same bytes
 * under both. Results come back by value with a problem text, which is empty on success; on
 * failure the pixels are empty or the image is null. Returned bitmaps go into a bitmap_ptr, which
 * owns them from then on. The TgaFiles tests work in a temporary folder and also compare with the
 * library's own loader.
 */
#include <allegro.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fixtures.h"
#include "formats/tga_reader.h"
#include "fuzz/library_tga.h"
#include "sheet/frame_images.h"
#include "tga_fixtures.h"

namespace {

using bytes = std::vector<unsigned char>;

// A 3 x 2 image with no two pixels alike.
const std::vector<std::uint32_t> pixels = {0xff102030, 0x80405060, 0x01708090,
                                           0x7fa0b0c0, 0xfed0e0f0, 0x10203040};

// After the 18-byte header come three packets: five bytes at offset 18, five at 23 and thirteen at
// 28, 41 bytes in all. The run-length tests change the packet bytes at 18 and 28 directly, so a
// new body must keep them there or those tests need new offsets.
bytes rle_3x2() {
    bytes d = tga_bytes(3, 2, {});
    // Type 10 is run-length true colour. As tga_bytes was given no pixels, the packets appended
    // below follow the header at once.
    d[2] = 10;
    // Row 0: a run of 2 and one raw pixel; row 1: three raw pixels.
    const unsigned char body[] = {0x81, 1, 2, 3, 255, 0x00, 4, 5, 6, 128,
                                  0x02, 7, 8, 9, 1, 10, 11, 12, 2, 13, 14, 15, 3};
    d.insert(d.end(), std::begin(body), std::end(body));
    return d;
}

// w x h colours, no two alike, alpha from 30 up (opaque when opaque).
std::vector<std::uint32_t> colours(int w, int h, std::uint32_t seed, bool opaque) {
    std::vector<std::uint32_t> p;
    // Each pixel adds 1 to red, 3 to green and 7 to blue, with carries, and the mask cuts the sum
    // to 24 bits. Alpha grows by 7 a pixel and loses its higher bits in the shift, so pixel 32 has
    // 254 and pixel 33 has 261 - 256 = 5.
    for (int i = 0; i < w * h; ++i)
        p.push_back((opaque ? 0xff000000u : (30u + 7u * i) << 24) | ((seed + 0x010307u * i) & 0xffffffu));
    return p;
}

// An image that uses entries first.. of a map of count entries, with runs.
std::vector<std::uint32_t> indices(int w, int h, int first, int count) {
    std::vector<std::uint32_t> p;
    // The remainder is taken before first is added, so results run from first to first + count -
    // 1. For first 2 and count 4 the row begins 2, 3, 4, 3, 4: pixel 3 gives 5 % 4 = 1, plus 2.
    // Neighbours differ for the counts 4, 6 and 11 used here.
    for (int i = 0; i < w * h; ++i) p.push_back(static_cast<std::uint32_t>(first + (i / 3 * 5 + i % 3) % count));
    return p;
}

// Turns an ARGB value into what getpixel gives for a 32-bit bitmap. makeacol32 does not depend on
// the library's current colour depth, as makeacol does.
int library_colour(std::uint32_t argb) {
    return makeacol32((argb >> 16) & 255, (argb >> 8) & 255, argb & 255, argb >> 24);
}

// Keeps the message and drops the pixels, for tests that care about acceptance alone.
std::string problem_of(const bytes& data, tga_kind kind) { return decode_tga(data, kind).problem; }

// Every field of the header comes from its own bytes, numbers little-endian.
TEST(TgaReader, ReadsEachHeaderFieldFromItsBytes) {
    // Both bytes of a number differ, so a swapped order shows: 0x34, 0x12 must read as 0x1234 and
    // 0x05, 0x01 as 0x105. Bytes 8 to 11 hold the image origin, which is not checked here, and the
    // final 99 lies past the header.
    const bytes data = {7, 1, 9, 0x34, 0x12, 0x78, 0x56, 24, 0xaa, 0xbb, 0xcc, 0xdd, 0x05, 0x01, 0x03, 0x02, 8, 0x28, 99};
    const tga_header_read read = read_tga_header(data.data(), data.size());
    ASSERT_EQ(read.problem, "");
    const tga_header& h = read.header;
    EXPECT_EQ(h.id_length, 7);
    EXPECT_EQ(h.map_type, 1);
    EXPECT_EQ(h.image_type, 9);
    EXPECT_EQ(h.map_first, 0x1234);
    EXPECT_EQ(h.map_length, 0x5678);
    EXPECT_EQ(h.map_entry_bits, 24);
    EXPECT_EQ(h.width, 0x105);
    EXPECT_EQ(h.height, 0x203);
    EXPECT_EQ(h.bits_per_pixel, 8);
    EXPECT_EQ(h.descriptor, 0x28);
    // The header needs 18 bytes, so 17 is the longest length that must fail.
    EXPECT_EQ(read_tga_header(data.data(), 17).problem, "not a TGA image (file too short)");
    // With size 0 the pointer must not be read, since it is null.
    EXPECT_EQ(read_tga_header(nullptr, 0).problem, "not a TGA image (file too short)");
}

TEST(TgaReader, SizeMustBeOneToTheLimitEachWay) {
    const std::pair<std::pair<int, int>, const char*> cases[] = {
        {{1, 1}, ""},
        {{4096, 4096}, ""},
        {{0, 2}, "bad TGA size 0 x 2 (1 to 4096 each way)"},
        {{3, 4097}, "bad TGA size 3 x 4097 (1 to 4096 each way)"},
        {{65535, 65535}, "bad TGA size 65535 x 65535 (1 to 4096 each way)"},
    };
    for (const auto& [size, problem] : cases) {
        // The other fields are zero, which no image file would pass with, so this shows that the
        // size check looks at width and height alone.
        tga_header h{};
        h.width = size.first;
        h.height = size.second;
        EXPECT_EQ(tga_size_problem(h), problem) << size.first << " x " << size.second;
    }
}

// A fault and the exact message it must give. spoil is a std::function because the lambdas in one
// table have different types.
struct bad_case {
    const char* what;
    std::function<void(bytes&)> spoil;
    const char* problem;
};

// The generated kind: only what the generator itself writes and reads.
TEST(TgaReader, GeneratedKindRefusesAllButThirtyTwoBitTrueColour) {
    // The valid image is 42 bytes, 18 of header and 24 of pixels. An ID of 40 would put the
    // packets at offset 58, past the end, and the run-length reader must notice that before its
    // first packet byte. For the raw case, an ID of 4 and a cut of three bytes leave 17 bytes
    // where 24 are needed.
    const bad_case cases[] = {
        {"short header", [](auto& d) { d.resize(17); }, "not a TGA image (file too short)"},
        {"colour map", [](auto& d) { d[1] = 1; d[5] = 0x01; d[6] = 0x04; }, "TGA with a colour map is not supported"},
        {"colour-mapped type", [](auto& d) { d[2] = 1; }, "not a true-colour TGA image (type 1)"},
        {"grey type", [](auto& d) { d[2] = 3; }, "not a true-colour TGA image (type 3)"},
        {"24 bits", [](auto& d) { d[16] = 24; }, "not a 32-bit TGA image with alpha (24 bits per pixel)"},
        {"16 bits", [](auto& d) { d[16] = 16; }, "not a 32-bit TGA image with alpha (16 bits per pixel)"},
        {"right to left", [](auto& d) { d[17] |= 0x10; }, "right-to-left TGA is not supported"},
        {"zero width", [](auto& d) { d[12] = 0; }, "bad TGA size 0 x 2 (1 to 4096 each way)"},
        {"zero height", [](auto& d) { d[14] = 0; }, "bad TGA size 3 x 0 (1 to 4096 each way)"},
        {"too wide", [](auto& d) { d[12] = 0x01; d[13] = 0x10; }, "bad TGA size 4097 x 2 (1 to 4096 each way)"},
        {"huge", [](auto& d) { d[12] = d[13] = d[14] = d[15] = 0xff; },
         "bad TGA size 65535 x 65535 (1 to 4096 each way)"},
        {"truncated raw", [](auto& d) { d.pop_back(); }, "TGA pixel data ends early"},
        {"image ID past the end", [](auto& d) { d[0] = 4; d.resize(d.size() - 3); }, "TGA pixel data ends early"},
        {"image ID past the end, run-length", [](auto& d) { d[2] = 10; d[0] = 40; }, "run-length data ends early"},
    };
    for (const bad_case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts from the valid image again, so the faults do not add up.
        bytes d = tga_bytes(3, 2, pixels);
        c.spoil(d);
        const tga_pixels decoded = decode_tga(d, tga_kind::generated);
        EXPECT_EQ(decoded.problem, c.problem);
        // A refused image must not leave part of its pixels behind.
        EXPECT_TRUE(decoded.argb.empty());
    }
}

// Each packet must end inside its row and inside the file, whatever the kind.
TEST(TgaReader, RefusesRunLengthPacketsOutsideRowOrFile) {
    // A packet byte holds its pixel count less one, so 0x83 asks for a run of 4 and 0x03 for 4 raw
    // pixels in a row of 3. Dropping one byte cuts the last alpha value; keeping 28 bytes ends the
    // file exactly after row 0.
    const bad_case cases[] = {
        {"run crosses row end", [](auto& d) { d[18] = 0x83; }, "run-length packet crosses a row end"},
        {"raw packet crosses row end", [](auto& d) { d[28] = 0x03; }, "run-length packet crosses a row end"},
        {"packet data cut", [](auto& d) { d.pop_back(); }, "run-length data ends early"},
        {"packets missing", [](auto& d) { d.resize(28); }, "run-length data ends early"},
    };
    for (const bad_case& c : cases)
        for (const tga_kind kind : {tga_kind::generated, tga_kind::hand_made}) {
            SCOPED_TRACE(c.what);
            bytes d = rle_3x2();
            c.spoil(d);
            EXPECT_EQ(problem_of(d, kind), c.problem);
        }
}

// Another format's data under a .tga name is named by its signature; bytes
// that only begin like one are judged as TGA data.
TEST(TgaReader, GeneratedKindNamesOtherImageFormats) {
    // Fills up with zeros to the wanted size, so header fields beyond the given start read as 0.
    const auto starting = [](const std::string& head, std::size_t size) {
        bytes d(head.begin(), head.end());
        d.resize(size, 0);
        return d;
    };
    const std::pair<bytes, const char*> cases[] = {
        {starting("\x89PNG\r\n\x1a\n", 40), "a PNG image, not TGA data"},
        {starting("\xff\xd8\xff", 40), "a JPEG image, not TGA data"},
        {starting("GIF87a", 40), "a GIF image, not TGA data"},
        {starting("GIF89a", 40), "a GIF image, not TGA data"},
        {starting("BM", 14), "a BMP image, not TGA data"},
        {starting(std::string("RIFF\0\0\0\0WEBP", 12), 40), "a WebP image, not TGA data"},
        {starting("BM", 13), "not a TGA image (file too short)"},
        {starting(std::string("RIFF\0\0\0\0WAVE", 12), 40), "TGA with a colour map is not supported"},
        {starting("\x89PNG", 40), "TGA with a colour map is not supported"},
    };
    for (const auto& [data, problem] : cases) EXPECT_EQ(problem_of(data, tga_kind::generated), problem);
}

TEST(TgaReader, GeneratedKindAcceptsIdFooterAndEitherOrigin) {
    bytes with_id = tga_bytes(3, 2, pixels);
    // The length byte and the three inserted bytes belong together; with one of them missing the
    // pixels would start three bytes off.
    with_id[0] = 3;
    with_id.insert(with_id.begin() + 18, {'a', 'b', 'c'});
    bytes with_footer = tga_bytes(3, 2, pixels);
    // Extra bytes after the pixels must be ignored. These have the length of a TGA footer but not
    // its content.
    with_footer.insert(with_footer.end(), 26, 'x');
    bytes bottom_up = tga_bytes(3, 2, pixels);
    bottom_up[17] = 0x08;
    bytes no_alpha_bits = tga_bytes(3, 2, pixels);
    // Keeps the top origin but declares no alpha bits; the generated kind must accept this too.
    no_alpha_bits[17] = 0x20;
    for (const auto& d : {tga_bytes(3, 2, pixels), with_id, with_footer, bottom_up, no_alpha_bits, rle_3x2()})
        EXPECT_EQ(problem_of(d, tga_kind::generated), "");
}

// The hand-made images of the static cursors as artists save them: every
// kind the hand-made reading accepts comes out pixel for pixel, rows in
// reading order; the generated kind takes only the 32-bit true-colour ones,
// with the same pixels.
TEST(TgaReader, DecodesTrueColourAndColourMappedImagesRawAndRunLength) {
    // Width and height differ, so an image decoded with the two swapped would not pass.
    const int w = 7;
    const int h = 5;
    std::vector<std::uint32_t> map24 = colours(11, 1, 0x3a1f07, true);
    std::vector<std::uint32_t> map32 = colours(6, 1, 0x52c3e1, false);
    // stored goes into the file and expected must come out as ARGB, so they differ for
    // colour-mapped images, where stored holds indices.
    struct kind {
        const char* name;
        tga_layout layout;
        std::vector<std::uint32_t> stored;
        std::vector<std::uint32_t> expected;
        bool generated;  // also read as a generated frame
    };
    const std::vector<std::uint32_t> opaque = colours(w, h, 0x102030, true);
    const std::vector<std::uint32_t> clear = colours(w, h, 0x405060, false);
    // Six equal pixels in a row of seven, so the run ends before the row does.
    std::vector<std::uint32_t> runs = opaque;
    for (int x = 1; x < 6; ++x) runs[x] = runs[0];  // a run inside the first row
    const std::vector<std::uint32_t> idx24 = indices(w, h, 3, 11);
    const std::vector<std::uint32_t> idx32 = indices(w, h, 0, 6);
    // The map begins at index first, not at 0: with first 3, index 13 is map[10], the last of 11
    // entries.
    const auto through = [](const std::vector<std::uint32_t>& idx, const std::vector<std::uint32_t>& map, int first) {
        std::vector<std::uint32_t> p;
        for (std::uint32_t i : idx) p.push_back(map[i - first]);
        return p;
    };
    // The layout values are image type, bits per pixel, top row first or not, first map index,
    // bits per map entry, map and ID. Where the image has no map, the fields for it have no part
    // in the expected result.
    const std::vector<kind> kinds = {
        {"24-bit raw from the bottom", {2, 24, false, 0, 24, {}, ""}, opaque, opaque, false},
        {"24-bit run-length from the top, with an ID", {10, 24, true, 0, 24, {}, "made by hand"}, runs, runs, false},
        {"32-bit raw from the bottom", {2, 32, false, 0, 24, {}, ""}, clear, clear, true},
        {"32-bit run-length", {10, 32, true, 0, 24, {}, ""}, clear, clear, true},
        {"colour-mapped, 24-bit map from index 3", {1, 8, false, 3, 24, map24, ""}, idx24, through(idx24, map24, 3),
         false},
        {"colour-mapped run-length, 32-bit map", {9, 8, true, 0, 32, map32, ""}, idx32, through(idx32, map32, 0),
         false},
    };
    for (const kind& k : kinds) {
        SCOPED_TRACE(k.name);
        const bytes data = tga_file(w, h, k.layout, k.stored);
        const tga_pixels decoded = decode_tga(data, tga_kind::hand_made);
        EXPECT_EQ(decoded.problem, "");
        EXPECT_EQ(decoded.argb, k.expected);
        EXPECT_EQ(decoded.w, w);
        EXPECT_EQ(decoded.h, h);
        // The same bytes under the strict kind: the two 32-bit true-colour cases must decode
        // alike, the other four must give a message.
        const tga_pixels strict = decode_tga(data, tga_kind::generated);
        EXPECT_EQ(strict.problem.empty(), k.generated) << strict.problem;
        if (k.generated) {
            EXPECT_EQ(strict.argb, k.expected);
        }
        const tga_image loaded = tga_bitmap(data, tga_kind::hand_made);
        // loaded.image is a plain pointer, so it goes straight into an owner; loaded.problem can
        // still be read afterwards.
        const bitmap_ptr bmp(loaded.image);
        ASSERT_TRUE(bmp) << loaded.problem;
        ASSERT_EQ(bitmap_color_depth(bmp.get()), 32);
        for (int i = 0; i < w * h; ++i) ASSERT_EQ(library_colour(k.expected[i]), getpixel(bmp.get(), i % w, i / w)) << i;
    }
}

// Header, colour map and body are checked before a pixel is taken; each
// fault has its own message and nothing is decoded.
TEST(TgaReader, HandMadeKindRejectsMalformedFilesWithWhatIsWrong) {
    const int w = 5;
    const int h = 3;
    const std::vector<std::uint32_t> map = colours(4, 1, 0x0f1e2d, true);
    // Indices 2 to 5 are valid. The map starts below neither 0 nor the first entry used, so a
    // fault can be set on either side of it.
    const tga_layout mapped{1, 8, true, 2, 24, map, ""};
    const bytes good_mapped = tga_file(w, h, mapped, indices(w, h, 2, 4));
    const bytes good_rle = tga_file(w, h, {10, 24, true, 0, 24, {}, ""}, colours(w, h, 1, true));
    struct fault {
        const char* name;
        bytes data;
        std::string problem;
    };
    std::vector<fault> faults;
    // Works on a copy, so the good images stay good; nested calls change two bytes, as a 16-bit
    // field needs.
    const auto with = [&](const bytes& base, std::size_t at, unsigned char value) {
        bytes b = base;
        b[at] = value;
        return b;
    };
    faults.push_back({"too short", bytes(good_mapped.begin(), good_mapped.begin() + 17),
                      "not a TGA image (file too short)"});
    faults.push_back({"greyscale", with(good_rle, 2, 3), "not a true-colour or colour-mapped TGA image (type 3)"});
    faults.push_back({"16-bit", with(good_rle, 16, 16), "not a 24- or 32-bit TGA image (16 bits per pixel)"});
    faults.push_back({"true colour with a map", with(good_rle, 1, 1), "TGA with a colour map is not supported"});
    faults.push_back({"mapped without a map", with(good_mapped, 1, 0),
                      "colour-mapped TGA without a colour map (map type 0)"});
    faults.push_back({"16-bit indices", with(good_mapped, 16, 16),
                      "colour-mapped TGA with 16-bit indices is not supported (8 bits only)"});
    faults.push_back({"15-bit map entries", with(good_mapped, 7, 15),
                      "colour map of 15-bit entries is not supported (24 or 32 bits)"});
    faults.push_back({"empty map", with(with(good_mapped, 5, 0), 6, 0),
                      "bad colour map: 0 entries from index 2 (8-bit indices reach 0 to 255)"});
    // The last entry would be 253 + 4 - 1 = 256, just outside what 8 bits can name.
    faults.push_back({"map past index 255", with(good_mapped, 3, 253),
                      "bad colour map: 4 entries from index 253 (8-bit indices reach 0 to 255)"});
    // 64 entries end at index 65, which is in range, so the file length is what must stop it: they
    // need 192 bytes.
    faults.push_back({"map longer than the file", with(with(good_mapped, 5, 0x40), 6, 0), "colour map ends early"});
    // This ID would end at offset 218, beyond the file. The hand-made kind must answer with the
    // message for pixel data although the image is run-length, while the generated kind gives the
    // run-length message for the same kind of fault.
    faults.push_back({"image ID past the end", with(good_rle, 0, 200), "TGA pixel data ends early"});
    bytes outside = good_mapped;
    // Offset 18 + 12 + 7 is pixel 7, as the map takes three bytes for each of its four entries and
    // a pixel is one byte.
    outside[18 + 3 * 4 + 7] = 6;
    faults.push_back({"index past the map", outside, "colour index 6 is outside the colour map (entries 2 to 5)"});
    outside.back() = 1;
    // Pixel 7 becomes valid again; otherwise its index 6 would be reported before the last pixel
    // is reached.
    outside[18 + 3 * 4 + 7] = 2;
    faults.push_back({"index before the map", outside, "colour index 1 is outside the colour map (entries 2 to 5)"});
    faults.push_back({"right to left", with(good_mapped, 17, 0x30), "right-to-left TGA is not supported"});
    faults.push_back({"no width", with(good_rle, 12, 0), "bad TGA size 0 x 3 (1 to 4096 each way)"});
    faults.push_back({"too tall", with(with(good_rle, 14, 0x01), 15, 0x10), "bad TGA size 5 x 4097 (1 to 4096 each way)"});
    faults.push_back({"raw data short", bytes(good_mapped.begin(), good_mapped.end() - 1), "TGA pixel data ends early"});
    faults.push_back({"run-length data short", bytes(good_rle.begin(), good_rle.end() - 1),
                      "run-length data ends early"});
    // Equal pixels throughout keep the colours out of the question; the changed packet byte alone
    // makes the fault.
    bytes crossing = tga_file(w, h, {10, 24, true, 0, 24, {}, ""}, std::vector<std::uint32_t>(w * h, 7));
    crossing[18] = 0x80 | 5;  // a run of 6 in a row of 5
    faults.push_back({"packet across a row end", crossing, "run-length packet crosses a row end"});
    for (const fault& f : faults) {
        SCOPED_TRACE(f.name);
        const tga_pixels decoded = decode_tga(f.data, tga_kind::hand_made);
        EXPECT_EQ(decoded.problem, f.problem);
        EXPECT_TRUE(decoded.argb.empty());
        // A failed decode must report no size either, so a caller can't take a width from a
        // refused file.
        EXPECT_EQ(decoded.w, 0);
        const tga_image loaded = tga_bitmap(f.data, tga_kind::hand_made);
        EXPECT_FALSE(bitmap_ptr(loaded.image));
        EXPECT_EQ(loaded.problem, f.problem);
    }
}

// Gives each test a folder of its own and one way to load from it. dir_ is set from temp_, and
// members are initialised in the order they are declared, so temp_ must stay first.
class TgaFiles : public testing::Test {
protected:
    // A failed load is recorded with its message but does not stop the test, since EXPECT goes on;
    // the caller gets an empty pointer and must ASSERT it before reading pixels.
    bitmap_ptr load(const std::string& name, tga_kind kind = tga_kind::generated) {
        const tga_image loaded = load_tga(dir_ + "/" + name, kind);
        EXPECT_TRUE(loaded.image) << name << ": " << loaded.problem;
        return bitmap_ptr(loaded.image);
    }
    temp_folder temp_;
    const std::string dir_ = temp_.path;
};

TEST_F(TgaFiles, LoadsExactPixelsOfBothOrigins) {
    bytes top = tga_bytes(3, 2, pixels);
    // The pixel bytes stay the same and just the origin bit changes, so the second picture must be
    // the first one upside down.
    bytes bottom = top;
    bottom[17] = 0x08;  // rows stored bottom row first
    write_file(dir_ + "/top.tga", top);
    write_file(dir_ + "/bottom.tga", bottom);
    const bitmap_ptr a = load("top.tga");
    const bitmap_ptr b = load("bottom.tga");
    ASSERT_TRUE(a && b);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            const std::uint32_t p = pixels[y * 3 + x];
            EXPECT_EQ(getpixel(a.get(), x, y), makeacol((p >> 16) & 255, (p >> 8) & 255, p & 255, p >> 24));
            EXPECT_EQ(getpixel(b.get(), x, 1 - y), getpixel(a.get(), x, y));
        }
}

TEST_F(TgaFiles, LoadsRunLengthEncodedPixels) {
    write_file(dir_ + "/rle.tga", rle_3x2());
    const bitmap_ptr b = load("rle.tga");
    ASSERT_TRUE(b);
    // Colour bytes are stored blue first: 1, 2, 3, 255 is red 3, green 2, blue 1 at full alpha.
    // The run fills columns 0 and 1, the raw packet column 2, and the third packet row 1.
    EXPECT_EQ(getpixel(b.get(), 0, 0), makeacol(3, 2, 1, 255));
    EXPECT_EQ(getpixel(b.get(), 1, 0), makeacol(3, 2, 1, 255));
    EXPECT_EQ(getpixel(b.get(), 2, 0), makeacol(6, 5, 4, 128));
    EXPECT_EQ(getpixel(b.get(), 0, 1), makeacol(9, 8, 7, 1));
    EXPECT_EQ(getpixel(b.get(), 1, 1), makeacol(12, 11, 10, 2));
    EXPECT_EQ(getpixel(b.get(), 2, 1), makeacol(15, 14, 13, 3));
}

TEST_F(TgaFiles, NamesWhatIsWrongWithTheFile) {
    write_file(dir_ + "/grey.tga", [] {
        auto d = tga_bytes(3, 2, pixels);
        d[16] = 8;
        return d;
    }());
    std::filesystem::create_directory(dir_ + "/folder.tga");
    // The size is set without writing the data. 82 MiB is above the 80 MiB that 4096 x 4096 pixels
    // take at five bytes each, a packet byte and four of colour.
    ASSERT_EQ(system(("truncate -s 82M '" + dir_ + "/huge.tga'").c_str()), 0);
    const std::pair<const char*, const char*> cases[] = {
        {"missing.tga", "No such file or directory"},
        {"folder.tga", "not a regular file"},
        {"grey.tga", "not a 32-bit TGA image with alpha (8 bits per pixel)"},
        {"huge.tga", "file too large for a TGA image of at most 4096 x 4096 pixels"},
    };
    for (const auto& [name, expected] : cases)
        for (const tga_kind kind : {tga_kind::generated, tga_kind::hand_made}) {
            // The hand-made kind accepts other depths and words this refusal differently, so the
            // expected text fits the generated kind alone.
            if (kind == tga_kind::hand_made && std::string(name) == "grey.tga") continue;
            const tga_image loaded = load_tga(dir_ + "/" + name, kind);
            EXPECT_FALSE(bitmap_ptr(loaded.image)) << name;
            EXPECT_EQ(loaded.problem, expected) << name;
        }
}

// Each variant of one encoding holds the same picture, whatever its origin,
// image ID or footer; each hand-made kind the same raw or run-length encoded.
TEST_F(TgaFiles, FuzzSeedImagesLoadAlike) {
    // The seed program must succeed first, as the loads below depend on the files it leaves in the
    // folder.
    ASSERT_EQ(run_in(dir_, std::string(MAKE_SEEDS_EXE) + " ."), 0);
    for (const char* kind : {"raw", "rle"}) {
        const bitmap_ptr first = load(std::string(kind) + "-top.tga");
        ASSERT_TRUE(first);
        for (const char* origin : {"-top", "-bottom"})
            for (const char* extra : {"", "-id", "-footer", "-id-footer"}) {
                const std::string name = std::string(kind) + origin + extra + ".tga";
                const bitmap_ptr b = load(name);
                ASSERT_TRUE(b);
                EXPECT_TRUE(same_image(first.get(), b.get())) << name;
            }
    }
    // The names are built as hand-24-raw.tga and hand-24-rle.tga; these need the hand-made kind
    // because the generated one refuses 24-bit and colour-mapped images.
    for (const char* kind : {"24", "map24", "map32"}) {
        const bitmap_ptr raw = load(std::string("hand-") + kind + "-raw.tga", tga_kind::hand_made);
        const bitmap_ptr rle = load(std::string("hand-") + kind + "-rle.tga", tga_kind::hand_made);
        ASSERT_TRUE(raw && rle);
        EXPECT_TRUE(same_image(raw.get(), rle.get())) << kind;
    }
}

// A generated frame decodes to what the library's own loader gives, pixel
// for pixel; what only the hand-made reading takes, the generated refuses.
TEST_F(TgaFiles, GeneratedFramesLoadAsTheLibraryLoadsThem) {
    std::vector<std::uint32_t> runs = colours(9, 4, 0x667788, false);
    // Row 1 starts at pixel 9; its columns 2 to 7 take the colour of column 2, giving a run
    // between differing pixels.
    for (int x = 2; x < 8; ++x) runs[9 + x] = runs[9 + 2];
    const std::pair<const char*, bytes> frames[] = {
        {"raw.tga", tga_bytes(6, 5, colours(6, 5, 0x123456, false))},
        {"bottom_up.tga", tga_file(5, 6, {2, 32, false, 0, 24, {}, ""}, colours(5, 6, 0x0a0b0c, false))},
        {"rle.tga", tga_file(9, 4, {10, 32, true, 0, 24, {}, "id"}, runs)},
        {"rle_3x2.tga", rle_3x2()},
    };
    for (const auto& [name, data] : frames) {
        SCOPED_TRACE(name);
        write_file(dir_ + "/" + name, data);
        const bitmap_ptr ours = load(name);
        // The library reads the bytes from memory while our reader takes the file, so both start
        // from the same data by different ways.
        const bitmap_ptr library(load_with_library(data));
        ASSERT_TRUE(ours && library);
        EXPECT_EQ(bitmap_color_depth(library.get()), 32);
        EXPECT_TRUE(same_image(ours.get(), library.get()));
        // The hand-made kind must give the same picture for a generated frame, so widening one
        // kind must not change the shared pixels.
        EXPECT_TRUE(same_image(ours.get(), load(name, tga_kind::hand_made).get()));
    }
    const std::pair<const char*, bytes> refused[] = {
        {"flat.tga", tga_file(3, 2, {2, 24, true, 0, 24, {}, ""}, colours(3, 2, 5, true))},
        {"mapped.tga", tga_file(3, 2, {1, 8, true, 0, 24, colours(6, 1, 9, true), ""}, indices(3, 2, 0, 6))},
    };
    // Matched to refused by position, so a new case needs an entry at the same place in both
    // arrays.
    const char* const problems[] = {"not a 32-bit TGA image with alpha (24 bits per pixel)",
                                    "TGA with a colour map is not supported"};
    for (std::size_t i = 0; i < std::size(refused); ++i) {
        const auto& [name, data] = refused[i];
        SCOPED_TRACE(name);
        write_file(dir_ + "/" + name, data);
        const tga_image loaded = load_tga(dir_ + "/" + name, tga_kind::generated);
        EXPECT_FALSE(bitmap_ptr(loaded.image));
        EXPECT_EQ(loaded.problem, problems[i]);
        // Shows that the file itself is sound and that the refusal above comes from the kind.
        EXPECT_TRUE(load(name, tga_kind::hand_made));
    }
}

}  // namespace
