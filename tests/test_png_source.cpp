/*
 * Tests the PNG loader by building PNG files in memory, loading them and comparing the result with
 * a bitmap made from the same pixels by the TGA reader. Refusals are checked by their exact
 * message or a phrase from it, and a picture that loads with a remark is told apart by the notice
 * field. To damage files in a controlled way, the helpers walk the chunks, unpack the image data,
 * lengthen or shorten it and pack it again with correct checksums. Loaded bitmaps are raw Allegro
 * pointers, so the tests destroy them themselves.
 */
#include <allegro.h>
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cstdlib>

#include "fixtures.h"
#include "png_fixture.h"
#include "formats/png_source.h"
#include "formats/tga_reader.h"

namespace {

// 7 x 5 with no two pixels alike and alpha from 0 to 255; 5 x 3 (15
// colours) for the 4-bit palette.
std::vector<std::uint32_t> picture(int w, int h) {
    std::vector<std::uint32_t> argb;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Each channel fits its byte at 7 x 5, where n ends at 34: red reaches 241, green
            // falls to 80 and blue ends at 244. The alpha of pixel 7 is 259 % 256 = 3.
            const int n = y * w + x;
            const std::uint32_t alpha = n == 0 ? 0 : n == 1 ? 255 : (n * 37) % 256;
            argb.push_back(alpha << 24 | static_cast<std::uint32_t>(n * 7 + 3) << 16 |
                           static_cast<std::uint32_t>(250 - n * 5) << 8 | static_cast<std::uint32_t>(x * 40 + y));
        }
    return argb;
}

// The caller owns the bitmap returned and has to destroy it. The pixels pass through as_png_holds
// first, so the comparison is with what the given kind can store and not with the raw input.
BITMAP* tga_twin(int w, int h, const std::vector<std::uint32_t>& argb, png_kind kind) {
    const tga_image b = tga_bitmap(tga_bytes(w, h, as_png_holds(argb, kind)), tga_kind::generated);
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and so compiles
    // only in functions returning void.
    EXPECT_NE(b.image, nullptr) << b.problem;
    return b.image;
}

struct kind_case {
    const char* what;
    png_kind kind;
};

TEST(PngSource, EveryKindWithTransparencyLoadsAsItsTgaTwin) {
    const kind_case cases[] = {
        {"RGBA", png_kind::rgba8},
        {"RGBA, 16 bits", png_kind::rgba16},
        {"RGBA, interlaced", png_kind::rgba8_interlaced},
        {"grey and alpha", png_kind::grey_alpha8},
        {"grey and alpha, 16 bits", png_kind::grey_alpha16},
        {"palette with tRNS", png_kind::palette_trns},
        {"4-bit palette with tRNS", png_kind::palette4_trns},
        {"RGB with a transparent colour", png_kind::rgb_trns},
        {"grey with a transparent value", png_kind::grey_trns},
    };
    for (const kind_case& c : cases) {
        SCOPED_TRACE(c.what);
        const int w = c.kind == png_kind::palette4_trns ? 5 : 7;
        const int h = c.kind == png_kind::palette4_trns ? 3 : 5;
        const std::vector<std::uint32_t> argb = picture(w, h);
        const png_source_image loaded = load_png_bytes(png_bytes(w, h, argb, c.kind));
        BITMAP* png = loaded.image;
        const std::string& problem = loaded.problem;
        // Fatal, since the checks below read through the pointer.
        ASSERT_NE(png, nullptr) << problem;
        EXPECT_EQ(problem, "");
        EXPECT_EQ(loaded.notice, "");
        BITMAP* tga = tga_twin(w, h, argb, c.kind);
        EXPECT_EQ(bitmap_color_depth(png), 32);
        EXPECT_TRUE(same_image(png, tga));
        destroy_bitmap(png);
        destroy_bitmap(tga);
    }
}

TEST(PngSource, SizesAtTheLimits) {
    // Only the first entry names std::pair; that fixes the element type of the list, and the bare
    // braces after it convert to it.
    for (const auto& [w, h] : {std::pair{1, 1}, {4096, 2}, {3, 4096}}) {
        const png_source_image loaded = load_png_bytes(png_bytes(w, h, std::vector<std::uint32_t>(w * h, 0x80402010), png_kind::rgba8));
        BITMAP* b = loaded.image;
        const std::string& problem = loaded.problem;
        ASSERT_NE(b, nullptr) << w << " x " << h << ": " << problem;
        EXPECT_EQ(b->w, w);
        EXPECT_EQ(b->h, h);
        // The far corner shows that the last row and column were filled. 0x80402010 is alpha, red,
        // green, blue, while makeacol32 takes alpha last.
        EXPECT_EQ(getpixel(b, w - 1, h - 1), makeacol32(0x40, 0x20, 0x10, 0x80));
        destroy_bitmap(b);
    }
}

// Builds a fresh copy on each call, so a test can cut or damage one without touching another.
std::vector<unsigned char> rgba_7x5() { return png_bytes(7, 5, picture(7, 5), png_kind::rgba8); }

// Offset of the first byte of the chunk of the given type.
std::size_t chunk_at(const std::vector<unsigned char>& d, const char* type) {
    // Starts behind the 8-byte signature. A chunk is a 4-byte length, a 4-byte type, the data and
    // a 4-byte checksum, so the step is 12 plus the length: IHDR at 8 with 13 bytes of data puts
    // the next chunk at 33. The offset returned is that of the length field, not of the type.
    for (std::size_t at = 8; at + 8 <= d.size();) {
        if (std::equal(type, type + 4, d.begin() + at + 4)) return at;
        at += 12 + (static_cast<std::size_t>(d[at]) << 24 | d[at + 1] << 16 | d[at + 2] << 8 | d[at + 3]);
    }
    // The size stands for "not found"; it is no valid offset to read from.
    return d.size();
}

// Reads four bytes without a bounds check, so at + 4 must not pass the end. Bytes 0, 0, 1, 44 give
// 300.
std::uint32_t big_endian(const std::vector<unsigned char>& d, std::size_t at) {
    return static_cast<std::uint32_t>(d[at]) << 24 | d[at + 1] << 16 | d[at + 2] << 8 | d[at + 3];
}

void put_big_endian(std::vector<unsigned char>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(value >> shift));
}

void put_chunk(std::vector<unsigned char>& out, const char* type, const unsigned char* data, std::size_t size) {
    put_big_endian(out, static_cast<std::uint32_t>(size));
    // The checksum covers type and data but not the length, hence a start taken after the length
    // is written. It is an index and not a pointer because the inserts may move the buffer.
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + size);
    put_big_endian(out, static_cast<std::uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

// The file with extra bytes of image data after the rows its header gives
// (or, when extra is below 0, that many fewer), in the same compressed
// stream, cut into IDAT chunks of chunk_size.
std::vector<unsigned char> with_data_beyond(const std::vector<unsigned char>& png, long long extra,
                                            std::size_t chunk_size) {
    std::vector<unsigned char> compressed;
    std::size_t first_idat = 0;
    std::size_t after_idat = 0;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::size_t size = big_endian(png, at);
        if (std::equal(png.begin() + at + 4, png.begin() + at + 8, "IDAT")) {
            // 0 can mean "none yet" because no chunk begins before offset 8.
            if (!first_idat) first_idat = at;
            compressed.insert(compressed.end(), png.begin() + at + 8, png.begin() + at + 8 + size);
            // Overwritten at each IDAT, so it ends up behind the last one; everything from
            // first_idat to here is replaced.
            after_idat = at + 12 + size;
        }
        at += 12 + size;
    }
    std::vector<unsigned char> rows(1 << 20);
    // Goes in as the room available and comes back as the bytes unpacked. The 7 x 5 RGBA picture
    // needs 5 * (1 + 28) = 145, a filter byte leading each row; data larger than the buffer would
    // fail the check below.
    uLongf rows_size = rows.size();
    EXPECT_EQ(uncompress(rows.data(), &rows_size, compressed.data(), compressed.size()), Z_OK);
    rows.resize(rows_size);
    for (long long i = 0; i < extra; ++i) rows.push_back(static_cast<unsigned char>(i * 13 % 251));
    // The amount cut must not exceed the rows: a 1 x 1 RGBA image has 5 bytes in all, so -1 leaves
    // 4.
    if (extra < 0) rows.resize(rows.size() - static_cast<std::size_t>(-extra));
    std::vector<unsigned char> stream(compressBound(rows.size()));
    uLongf stream_size = stream.size();
    // Packing anew gives a complete stream with a matching checksum of its own, so the loader
    // meets a wrong amount of data and not a damaged stream.
    EXPECT_EQ(compress(stream.data(), &stream_size, rows.data(), rows.size()), Z_OK);
    std::vector<unsigned char> out(png.begin(), png.begin() + first_idat);
    // The last chunk takes the remainder: 20 bytes in chunks of 7 become 7, 7 and 6. A chunk_size
    // of 0 would never end.
    for (std::size_t at = 0; at < stream_size; at += chunk_size)
        put_chunk(out, "IDAT", stream.data() + at, std::min(chunk_size, stream_size - at));
    out.insert(out.end(), png.begin() + after_idat, png.end());
    return out;
}

// Image data past the last row is not decoded: the picture is the one the
// rows give, and a notice names what was left aside.
TEST(PngSource, DataPastTheLastRowIsANotice) {
    const kind_case cases[] = {{"RGBA", png_kind::rgba8}, {"RGBA, interlaced", png_kind::rgba8_interlaced}};
    const std::vector<std::uint32_t> argb = picture(7, 5);
    for (const kind_case& c : cases)
        for (const std::size_t chunk_size : {std::size_t{7}, std::size_t{1} << 16}) {
            SCOPED_TRACE(std::string(c.what) + ", IDAT chunks of " + std::to_string(chunk_size));
            const std::vector<unsigned char> plain = png_bytes(7, 5, argb, c.kind);
            // With nothing added the file is only repacked, which shows that a notice further down
            // comes from the extra data and not from the rebuilding.
            const png_source_image same = load_png_bytes(with_data_beyond(plain, 0, chunk_size));
            ASSERT_NE(same.image, nullptr) << same.problem;
            EXPECT_EQ(same.notice, "");
            const png_source_image loaded = load_png_bytes(with_data_beyond(plain, 300000, chunk_size));
            ASSERT_NE(loaded.image, nullptr) << loaded.problem;
            EXPECT_EQ(loaded.problem, "");
            // The 5 is the height of the picture for the interlaced kind too, although its passes
            // hold 11 shorter rows between them.
            EXPECT_EQ(loaded.notice, "its image data goes on past the 5 rows its header gives; the rest is not read");
            BITMAP* tga = tga_twin(7, 5, argb, c.kind);
            EXPECT_TRUE(same_image(loaded.image, tga));
            destroy_bitmap(tga);
            destroy_bitmap(loaded.image);
            destroy_bitmap(same.image);
        }
}

// An interlaced image of every small size, where passes have no pixels:
// each loads as its twin, and one byte short of its rows is refused.
TEST(PngSource, InterlacedAtEverySmallSize) {
    // Interlacing works on blocks of 8 x 8, so 9 reaches into a second block. At 1 x 1 only the
    // first pass has a pixel; widths up to 4 leave the second pass empty, heights up to 4 the
    // third.
    for (int w = 1; w <= 9; ++w)
        for (int h = 1; h <= 9; ++h) {
            SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
            const std::vector<std::uint32_t> argb = picture(w, h);
            const std::vector<unsigned char> bytes = png_bytes(w, h, argb, png_kind::rgba8_interlaced);
            const png_source_image loaded = load_png_bytes(bytes);
            ASSERT_NE(loaded.image, nullptr) << loaded.problem;
            BITMAP* tga = tga_twin(w, h, argb, png_kind::rgba8_interlaced);
            EXPECT_TRUE(same_image(loaded.image, tga));
            destroy_bitmap(tga);
            destroy_bitmap(loaded.image);
            const png_source_image short_one = load_png_bytes(with_data_beyond(bytes, -1, 5));
            EXPECT_EQ(short_one.image, nullptr);
            EXPECT_EQ(short_one.problem, "PNG data ends early");
        }
}

struct bad_case {
    const char* what;
    std::vector<unsigned char> bytes;
    std::string problem;
};

const std::string save_with_alpha = ": save it with an alpha channel, transparent where the map shows through";

TEST(PngSource, RefusesWhatIsNoSourceImage) {
    const std::vector<std::uint32_t> p = picture(7, 5);
    std::vector<unsigned char> cut_in_data = rgba_7x5();
    // Length and type take 8 of the 20 bytes, so 12 bytes of image data remain.
    cut_in_data.resize(chunk_at(cut_in_data, "IDAT") + 20);
    std::vector<unsigned char> no_end = rgba_7x5();
    // All image data is still there; the missing end chunk alone has to be enough for a refusal.
    no_end.resize(chunk_at(no_end, "IEND"));
    std::vector<unsigned char> bad_crc = rgba_7x5();
    const std::size_t idat = chunk_at(bad_crc, "IDAT");
    // Skips the 8 bytes of length and type and then the data. Only the low two bytes of the length
    // are used, which holds for data under 65536 bytes. The data stays intact, so the mismatch is
    // in the checksum alone.
    bad_crc[idat + 8 + (bad_crc[idat + 2] << 8 | bad_crc[idat + 3])] ^= 1;  // the checksum's first byte
    std::vector<unsigned char> jpeg = {0xff, 0xd8, 0xff, 0xe0, 0, 16, 'J', 'F', 'I', 'F', 0};
    const std::vector<unsigned char> interlaced = png_bytes(7, 5, p, png_kind::rgba8_interlaced);
    const bad_case cases[] = {
        {"RGB", png_bytes(7, 5, p, png_kind::rgb8), "not a PNG image with alpha (RGB, no transparency)" + save_with_alpha},
        {"grey", png_bytes(7, 5, p, png_kind::grey8), "not a PNG image with alpha (grey, no transparency)" + save_with_alpha},
        {"palette", png_bytes(7, 5, p, png_kind::palette), "not a PNG image with alpha (palette, no transparency)" + save_with_alpha},
        {"too wide", png_bytes(4097, 1, std::vector<std::uint32_t>(4097), png_kind::rgba8),
         "bad PNG size 4097 x 1 (1 to 4096 each way)"},
        {"too high", png_bytes(2, 4097, std::vector<std::uint32_t>(2 * 4097), png_kind::rgba8),
         "bad PNG size 2 x 4097 (1 to 4096 each way)"},
        {"cut in the image data", cut_in_data, "PNG data ends early"},
        {"cut before its end chunk", no_end, "PNG data ends early"},
        {"image data short of the last row", with_data_beyond(rgba_7x5(), -3, 1 << 16), "PNG data ends early"},
        {"image data short of the last pass", with_data_beyond(interlaced, -3, 1 << 16), "PNG data ends early"},
        {"cut in the signature", {0x89, 'P', 'N', 'G'}, "not a PNG image"},
        {"damaged image data", bad_crc, "bad PNG data (IDAT: CRC error)"},
        {"TGA data", tga_bytes(7, 5, p), "not a PNG image"},
        {"JPEG data", jpeg, "a JPEG image, not PNG data"},
    };
    for (const bad_case& c : cases) {
        SCOPED_TRACE(c.what);
        const png_source_image loaded = load_png_bytes(c.bytes);
        EXPECT_EQ(loaded.image, nullptr);
        EXPECT_EQ(loaded.problem, c.problem);
    }
}

TEST(PngSource, FileTooLargeIsNotRead) {
    const temp_folder dir_folder;
    // Refers into dir_folder, which therefore has to outlive it.
    const std::string& dir = dir_folder.path;
    // 150M is 157286400 bytes, more than 4096 x 4096 pixels take unpacked at 16 bits a channel
    // (134217728). truncate only sets the length, so no such amount of data is written.
    ASSERT_EQ(std::system(("truncate -s 150M '" + dir + "/huge.png'").c_str()), 0);
    const png_source_image huge = load_checked_png(dir + "/huge.png");
    EXPECT_EQ(huge.image, nullptr);
    EXPECT_EQ(huge.problem, "file too large for a PNG image of at most 4096 x 4096 pixels");
    // A good file in the same folder shows that the refusal above was due to the size and not to
    // the path.
    write_file(dir + "/fine.png", rgba_7x5());
    const png_source_image fine = load_checked_png(dir + "/fine.png");
    EXPECT_NE(fine.image, nullptr) << fine.problem;
    if (fine.image) destroy_bitmap(fine.image);
}

}  // namespace

namespace {

// The image fuzzer's PNG seeds: those of a kind a run reads load as the
// 5 x 3 picture, the others are refused for want of transparency.
TEST(PngSource, FuzzSeedImages) {
    const temp_folder dir_folder;
    const std::string& dir = dir_folder.path;
    // Fatal, because every load below needs the files this run writes into the folder.
    ASSERT_EQ(run_in(dir, std::string(MAKE_SEEDS_EXE) + " ."), 0);
    int seeds = 0;
    for (const char* name : {"rgba8", "rgba16", "rgba8-interlaced", "grey-alpha8", "grey-alpha16", "palette-trns",
                             "palette4-trns", "rgb-trns", "grey-trns", "refused-rgb8", "refused-grey8", "refused-palette"}) {
        SCOPED_TRACE(name);
        const png_source_image loaded = load_checked_png(dir + "/" + name + ".png");
        BITMAP* b = loaded.image;
        const std::string& problem = loaded.problem;
        // rfind with position 0 can match only at the start, which makes it a prefix test.
        if (std::string(name).rfind("refused-", 0) == 0) {
            EXPECT_EQ(b, nullptr);
            EXPECT_NE(problem.find("no transparency"), std::string::npos) << problem;
        } else {
            ASSERT_NE(b, nullptr) << problem;
            EXPECT_EQ(b->w, 5);
            EXPECT_EQ(b->h, 3);
        }
        if (b) destroy_bitmap(b);
        ++seeds;
    }
    // The folder must hold exactly as many PNG files as there are names above, so a seed added to
    // the generator but not to the list fails here.
    EXPECT_EQ(run_in(dir, "test $(ls *.png | wc -l) -eq " + std::to_string(seeds)), 0);
}

}  // namespace
