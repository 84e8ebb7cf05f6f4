#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fixtures.h"
#include "formats/cursor_set.h"
#include "formats/description.h"
#include "formats/tga_reader.h"

// The set table's sources of each animated cursor hold to the drawing
// rules both ways: a change to one source changes the frames of exactly the
// cursors that list it.
namespace {

// A cursor's output: its description block and the bytes of its frames.
struct cursor_output {
    gaf_gadget block;
    std::vector<std::vector<unsigned char>> frames;
    bool operator==(const cursor_output& other) const {
        if (frames != other.frames || block.frames.size() != other.block.frames.size()) return false;
        for (std::size_t i = 0; i < block.frames.size(); ++i) {
            const gaf_frame& a = block.frames[i];
            const gaf_frame& b = other.block.frames[i];
            if (a.x_pos != b.x_pos || a.y_pos != b.y_pos || a.filename != b.filename) return false;
        }
        return true;
    }
};

std::map<std::string, cursor_output> outputs_of(const std::string& dir) {
    const gaf_read got = read_gaf(read_text(dir + "/cursors.gaf.txt"));
    const gaf_file& file = got.file;
    EXPECT_TRUE(got.problem.empty()) << got.line << ": " << got.problem;
    std::map<std::string, cursor_output> outputs;
    for (const gaf_gadget& gadget : file.gadgets) {
        cursor_output& output = outputs[gadget.name];
        output.block = gadget;
        for (const gaf_frame& frame : gadget.frames) output.frames.push_back(read_bytes(dir + "/" + frame.filename));
    }
    return outputs;
}

// A change of a source, made on its decoded pixels.
using source_edit = tga_pixels (*)(const tga_pixels&);

// Every visible pixel takes other colours; alpha stays.
tga_pixels recoloured(const tga_pixels& source) {
    tga_pixels out = source;
    for (std::uint32_t& pixel : out.argb)
        if (pixel >> 24 != 0) pixel ^= 0x00a5c35a;
    return out;
}

// One column and one row more: the last ones repeated.
tga_pixels grown(const tga_pixels& source) {
    tga_pixels out;
    out.w = source.w + 1;
    out.h = source.h + 1;
    for (int y = 0; y < out.h; ++y)
        for (int x = 0; x < out.w; ++x)
            out.argb.push_back(source.argb[std::min(y, source.h - 1) * source.w + std::min(x, source.w - 1)]);
    return out;
}

std::set<std::string> cursors_listing(source_id id) {
    std::set<std::string> names;
    for (const set_cursor& cursor : cursor_set())
        for (source_id listed : cursor.sources)
            if (listed == id) names.insert(cursor.name);
    return names;
}

std::set<std::string> changed_cursors(const std::map<std::string, cursor_output>& before,
                                      const std::map<std::string, cursor_output>& after) {
    std::set<std::string> names;
    for (const auto& [name, output] : before)
        if (!after.count(name) || !(after.at(name) == output)) names.insert(name);
    return names;
}

class CursorSources : public testing::Test {
protected:
    // Runs a copy of the set in dir_/set with source id changed by edit and
    // returns the cursors whose output differs from the plain run's.
    std::set<std::string> changed_by(source_id id, source_edit edit) {
        const std::string edited = dir_ + "/edited";
        std::string err;
        EXPECT_EQ(run_in(dir_, "rm -rf edited && cp -a set edited"), 0);
        const std::string image = edited + "/" + source_tga(id);
        const tga_pixels source = decode_tga(read_bytes(image), tga_kind::generated);
        EXPECT_EQ(source.problem, "");
        const tga_pixels changed = edit(source);
        write_file(image, tga_bytes(changed.w, changed.h, changed.argb));
        EXPECT_EQ(run_in(edited, headless + " --quiet", &err), 0) << err;
        return changed_cursors(plain_, outputs_of(edited));
    }

    void expect_table_holds() {
        std::string err;
        ASSERT_EQ(run_in(dir_, "cp -a set plain"), 0);
        ASSERT_EQ(run_in(dir_ + "/plain", headless + " --quiet", &err), 0) << err;
        plain_ = outputs_of(dir_ + "/plain");
        for (int id = 0; id < source_count; ++id) {
            SCOPED_TRACE(source_names[id]);
            EXPECT_EQ(changed_by(source_id(id), recoloured), cursors_listing(source_id(id))) << "its pixels";
            EXPECT_EQ(changed_by(source_id(id), grown), cursors_listing(source_id(id))) << "its size";
        }
    }

    temp_folder temp_;
    const std::string dir_ = temp_.path;
    std::map<std::string, cursor_output> plain_;
};

TEST_F(CursorSources, ListExactlyWhatTheDefaultSetIsDrawnFrom) {
    std::string err;
    ASSERT_EQ(run_in(dir_, std::string(CURSORS_STARTER_EXE) + " set", &err), 0) << err;
    expect_table_holds();
}

TEST_F(CursorSources, ListExactlyWhatAnOddSetIsDrawnFrom) {
    write_fixture_set(dir_ + "/set", 9, 7);
    expect_table_holds();
}

// Static cursors are drawn from no source; every animated one from its base.
TEST(CursorSourcesTable, AnimatedCursorsListTheirBaseAndStaticOnesNothing) {
    for (const set_cursor& cursor : cursor_set()) {
        SCOPED_TRACE(cursor.name);
        EXPECT_EQ(cursor.sources.empty(), cursor.rule == drawing_rule::none);
        if (cursor.base != source_none) {
            EXPECT_NE(std::find(cursor.sources.begin(), cursor.sources.end(), cursor.base), cursor.sources.end());
        }
        EXPECT_EQ(std::set<source_id>(cursor.sources.begin(), cursor.sources.end()).size(), cursor.sources.size());
    }
}

}  // namespace

namespace {

// The table knows the starter's sprites, pixel for pixel: their soft edges
// are no news, while the same sprite with one pixel changed is told.
TEST(DefaultSprites, TheTableKnowsEachByItsPixels) {
    temp_folder temp;
    std::string err;
    ASSERT_EQ(run_in(temp.path, std::string(CURSORS_STARTER_EXE) + " set", &err), 0) << err;
    for (int id = 0; id < source_count; ++id) {
        const tga_pixels sprite = decode_tga(read_bytes(temp.path + "/set/" + source_tga(source_id(id))), tga_kind::generated);
        ASSERT_EQ(sprite.problem, "");
        EXPECT_EQ(pixels_crc(sprite.w, sprite.h, sprite.argb), default_source_crc[id])
            << source_names[id] << ": 0x" << std::hex << pixels_crc(sprite.w, sprite.h, sprite.argb);
    }
    std::string out;
    ASSERT_EQ(run_capture(temp.path + "/set", headless + " --no-preview", &out, &err), 0) << err;
    EXPECT_EQ(err.find("partly transparent"), std::string::npos) << err;
    const std::string arrow = temp.path + "/set/" + source_tga(source_move_arrow);
    tga_pixels edited = decode_tga(read_bytes(arrow), tga_kind::generated);
    edited.argb[0] ^= 0x00010101;
    write_file(arrow, tga_bytes(edited.w, edited.h, edited.argb));
    ASSERT_EQ(run_capture(temp.path + "/set", headless + " --no-preview", &out, &err), 0) << err;
    EXPECT_NE(err.find("cursors: images/move_arrow.tga: 53 partly transparent pixels, drawn opaque in cursormove and "
                       "cursorpickup"),
              std::string::npos)
        << err;
}

}  // namespace
