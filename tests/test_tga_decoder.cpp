/*
 * Tests decoding of hand-made and generated TGA images against pixels known in advance. Helpers
 * make ARGB colours or map indices, tga_file wraps them in a chosen layout, and the result of
 * decode_static_tga and load_static_tga_bytes must match pixel for pixel. Faulty files are made by
 * changing single bytes of good ones, and the whole message is compared. The last test writes
 * files and holds load_generated_tga against load_checked_tga, for the same pixels on success and
 * the same message on refusal.
 */
#include <allegro.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures.h"
#include "formats/tga_check.h"
#include "sheet/frame_images.h"
#include "formats/tga_decoder.h"
#include "tga_fixtures.h"

namespace {

// w x h colours, no two alike, alpha from 30 up (opaque when opaque).
std::vector<std::uint32_t> colours(int w, int h, std::uint32_t seed, bool opaque) {
    std::vector<std::uint32_t> p;
    // The colour step is odd, so modulo 2^24 it gives no repeat in images this small: seed
    // 0x102030 is followed by 0x112337. The unsigned shift keeps eight bits of alpha, so it wraps
    // past 255: pixel 33 of a 7 x 5 image gets 30 + 231 = 261, stored as 5.
    for (int i = 0; i < w * h; ++i)
        p.push_back((opaque ? 0xff000000u : (30u + 7u * i) << 24) | ((seed + 0x010307u * i) & 0xffffffu));
    return p;
}

// An image that uses entries first.. of a map of count entries, with runs.
std::vector<std::uint32_t> indices(int w, int h, int first, int count) {
    std::vector<std::uint32_t> p;
    // Values climb by 1 within a group of three and by 3 between groups, wrapped at count and then
    // shifted by first. With first 3 and count 11 they begin 3, 4, 5, 8, 9, 10, 13, 3, 4, so they
    // stay within entries 3 to 13.
    for (int i = 0; i < w * h; ++i) p.push_back(static_cast<std::uint32_t>(first + (i / 3 * 5 + i % 3) % count));
    return p;
}

// Returns the pixels and passes the message out through problem, so callers must read problem in a
// later statement than the call.
std::vector<std::uint32_t> decoded(const std::vector<unsigned char>& bytes, int& w, int& h, std::string& problem) {
    std::vector<std::uint32_t> argb;
    problem = decode_static_tga(bytes, w, h, argb);
    return argb;
}

// The hand-made images of the static cursors as artists save them: every
// kind the decoder accepts comes out pixel for pixel, rows in reading order.
TEST(TgaDecoder, DecodesTrueColourAndColourMappedImagesRawAndRunLength) {
    const int w = 7;
    const int h = 5;
    std::vector<std::uint32_t> map24 = colours(11, 1, 0x3a1f07, true);
    std::vector<std::uint32_t> map32 = colours(6, 1, 0x52c3e1, false);
    // For true colour, stored and expected are the same pixels. For colour-mapped images stored
    // holds the indices and expected the colours they stand for.
    struct kind {
        const char* name;
        tga_layout layout;
        std::vector<std::uint32_t> stored;
        std::vector<std::uint32_t> expected;
    };
    // A 24-bit file has no alpha, and the decoder must fill in 255, so those cases need opaque
    // colours to compare equal.
    const std::vector<std::uint32_t> opaque = colours(w, h, 0x102030, true);
    const std::vector<std::uint32_t> clear = colours(w, h, 0x405060, false);
    std::vector<std::uint32_t> runs = opaque;
    for (int x = 1; x < 6; ++x) runs[x] = runs[0];  // a run inside the first row
    const std::vector<std::uint32_t> idx24 = indices(w, h, 3, 11);
    const std::vector<std::uint32_t> idx32 = indices(w, h, 0, 6);
    // Looks indices up as the decoder should: entry 0 of the map answers to index first, so with
    // first 3 the index 8 means map[5].
    const auto through = [](const std::vector<std::uint32_t>& idx, const std::vector<std::uint32_t>& map, int first) {
        std::vector<std::uint32_t> p;
        for (std::uint32_t i : idx) p.push_back(map[i - first]);
        return p;
    };
    // A layout gives image type, bits per pixel, whether the top row comes first, first map index,
    // bits per map entry, the map and the ID text. Types 1 and 2 are raw, 9 and 10 run-length.
    const std::vector<kind> kinds = {
        {"24-bit raw from the bottom", {2, 24, false, 0, 24, {}, ""}, opaque, opaque},
        {"24-bit run-length from the top, with an ID", {10, 24, true, 0, 24, {}, "made by hand"}, runs, runs},
        {"32-bit raw from the bottom", {2, 32, false, 0, 24, {}, ""}, clear, clear},
        {"32-bit run-length", {10, 32, true, 0, 24, {}, ""}, clear, clear},
        {"colour-mapped, 24-bit map from index 3", {1, 8, false, 3, 24, map24, ""}, idx24, through(idx24, map24, 3)},
        {"colour-mapped run-length, 32-bit map", {9, 8, true, 0, 32, map32, ""}, idx32, through(idx32, map32, 0)},
    };
    for (const kind& k : kinds) {
        SCOPED_TRACE(k.name);
        const std::vector<unsigned char> bytes = tga_file(w, h, k.layout, k.stored);
        int dw = 0;
        int dh = 0;
        std::string problem;
        EXPECT_EQ(decoded(bytes, dw, dh, problem), k.expected);
        EXPECT_EQ(problem, "");
        EXPECT_EQ(dw, w);
        EXPECT_EQ(dh, h);
        const bitmap_ptr bmp(load_static_tga_bytes(bytes, problem));
        ASSERT_TRUE(bmp);
        // getpixel returns the value in the bitmap's own depth, so comparing with makeacol32 makes
        // sense for 32 bits alone.
        ASSERT_EQ(bitmap_color_depth(bmp.get()), 32);
        for (int i = 0; i < w * h; ++i) {
            const int c = getpixel(bmp.get(), i % w, i / w);
            const std::uint32_t e = k.expected[i];
            ASSERT_EQ(makeacol32((e >> 16) & 255, (e >> 8) & 255, e & 255, e >> 24), c) << i;
        }
    }
}

// Header, colour map and body are checked before a pixel is taken; each
// fault has its own message and nothing is decoded.
TEST(TgaDecoder, RejectsMalformedFilesWithWhatIsWrong) {
    const int w = 5;
    const int h = 3;
    const std::vector<std::uint32_t> map = colours(4, 1, 0x0f1e2d, true);
    // Four map entries from index 2 make 2 to 5 the valid indices. The map takes 12 bytes after
    // the 18-byte header, so the pixels of good_mapped start at offset 30.
    const tga_layout mapped{1, 8, true, 2, 24, map, ""};
    const std::vector<unsigned char> good_mapped = tga_file(w, h, mapped, indices(w, h, 2, 4));
    const std::vector<unsigned char> good_rle = tga_file(w, h, {10, 24, true, 0, 24, {}, ""}, colours(w, h, 1, true));
    struct fault {
        const char* name;
        std::vector<unsigned char> bytes;
        std::string problem;
    };
    std::vector<fault> faults;
    const auto with = [&](const std::vector<unsigned char>& base, std::size_t at, unsigned char value) {
        std::vector<unsigned char> b = base;
        b[at] = value;
        return b;
    };
    faults.push_back({"too short", std::vector<unsigned char>(good_mapped.begin(), good_mapped.begin() + 17),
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
    // Entries 253 to 256 would be needed, one more than an 8-bit index can name.
    faults.push_back({"map past index 255", with(good_mapped, 3, 253),
                      "bad colour map: 4 entries from index 253 (8-bit indices reach 0 to 255)"});
    // 64 entries from index 2 stay below 255 and pass the range check, but need 192 bytes, more
    // than the whole file has.
    faults.push_back({"map longer than the file", with(with(good_mapped, 5, 0x40), 6, 0), "colour map ends early"});
    std::vector<unsigned char> outside = good_mapped;
    // Skips the header and the map of 3 x 4 bytes to reach pixel 7, the middle of row 1.
    outside[18 + 3 * 4 + 7] = 6;
    faults.push_back({"index past the map", outside, "colour index 6 is outside the colour map (entries 2 to 5)"});
    outside.back() = 1;
    // Puts a valid index back, so that the last pixel is the one fault left.
    outside[18 + 3 * 4 + 7] = 2;
    faults.push_back({"index before the map", outside, "colour index 1 is outside the colour map (entries 2 to 5)"});
    faults.push_back({"right to left", with(good_mapped, 17, 0x30), "right-to-left TGA is not supported"});
    faults.push_back({"no width", with(good_rle, 12, 0), "bad TGA size 0 x 3 (1 to 4096 each way)"});
    faults.push_back({"too tall", with(with(good_rle, 14, 0x01), 15, 0x10), "bad TGA size 5 x 4097 (1 to 4096 each way)"});
    faults.push_back({"raw data short", std::vector<unsigned char>(good_mapped.begin(), good_mapped.end() - 1),
                      "TGA pixel data ends early"});
    faults.push_back({"run-length data short", std::vector<unsigned char>(good_rle.begin(), good_rle.end() - 1),
                      "run-length data ends early"});
    // With no ID and no map, the first packet byte is at offset 18.
    std::vector<unsigned char> crossing = tga_file(w, h, {10, 24, true, 0, 24, {}, ""}, std::vector<std::uint32_t>(w * h, 7));
    crossing[18] = 0x80 | 5;  // a run of 6 in a row of 5
    faults.push_back({"packet across a row end", crossing, "run-length packet crosses a row end"});
    for (const fault& f : faults) {
        SCOPED_TRACE(f.name);
        // The -1 is a mark: if the decoder stored a width before it found the fault, the check
        // after the call would see it.
        int dw = -1;
        int dh = -1;
        std::string problem;
        EXPECT_TRUE(decoded(f.bytes, dw, dh, problem).empty());
        EXPECT_EQ(problem, f.problem);
        EXPECT_EQ(dw, -1);
        const bitmap_ptr bmp(load_static_tga_bytes(f.bytes, problem));
        EXPECT_FALSE(bmp);
        EXPECT_EQ(problem, f.problem);
    }
}

// A generated frame passes today's strict check, with its messages, and
// decodes to what the library's loader gives.
TEST(TgaDecoder, GeneratedFramesKeepTheStrictCheckAndLoadAsTheLibraryLoadsThem) {
    const std::string dir = make_temp_dir();
    struct frame {
        const char* name;
        std::vector<unsigned char> bytes;
    };
    std::vector<std::uint32_t> runs = colours(9, 4, 0x667788, false);
    // Makes columns 2 to 7 of row 1 alike, a run of six that begins and ends inside the row.
    for (int x = 2; x < 8; ++x) runs[9 + x] = runs[9 + 2];
    const std::vector<frame> frames = {
        {"raw.tga", tga_bytes(6, 5, colours(6, 5, 0x123456, false))},
        {"bottom_up.tga", tga_file(5, 6, {2, 32, false, 0, 24, {}, ""}, colours(5, 6, 0x0a0b0c, false))},
        {"rle.tga", tga_file(9, 4, {10, 32, true, 0, 24, {}, "id"}, runs)},
    };
    for (const frame& f : frames) {
        SCOPED_TRACE(f.name);
        write_file(dir + "/" + f.name, f.bytes);
        std::string ours_problem;
        std::string library_problem;
        const bitmap_ptr ours(load_generated_tga(dir + "/" + f.name, ours_problem));
        const bitmap_ptr library(load_checked_tga(dir + "/" + f.name, library_problem));
        ASSERT_TRUE(ours) << ours_problem;
        ASSERT_TRUE(library) << library_problem;
        EXPECT_TRUE(same_image(ours.get(), library.get()));
    }
    const std::vector<frame> refused = {
        {"flat.tga", tga_file(3, 2, {2, 24, true, 0, 24, {}, ""}, colours(3, 2, 5, true))},
        {"mapped.tga", tga_file(3, 2, {1, 8, true, 0, 24, colours(6, 1, 9, true), ""}, indices(3, 2, 0, 6))},
    };
    for (const frame& f : refused) {
        SCOPED_TRACE(f.name);
        write_file(dir + "/" + f.name, f.bytes);
        std::string ours_problem;
        std::string library_problem;
        // Wrapping the result frees the bitmap should the loader wrongly return one.
        EXPECT_FALSE(bitmap_ptr(load_generated_tga(dir + "/" + f.name, ours_problem)));
        EXPECT_FALSE(bitmap_ptr(load_checked_tga(dir + "/" + f.name, library_problem)));
        EXPECT_EQ(ours_problem, library_problem);
        // Without this, two loaders that both failed with an empty message would pass.
        EXPECT_NE(ours_problem, "");
    }
    std::string problem;
    EXPECT_FALSE(bitmap_ptr(load_generated_tga(dir + "/none.tga", problem)));
    EXPECT_EQ(problem, "No such file or directory");
    std::filesystem::remove_all(dir);
}

}  // namespace
