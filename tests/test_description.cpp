#include <gtest/gtest.h>

#include <sstream>

#include "context.h"
#include "description.h"

namespace {

class Description : public testing::Test {
protected:
    void SetUp() override {
        saved_ = ctx;
        ctx.file = &out_;
    }
    void TearDown() override { ctx = saved_; }
    std::ostringstream out_;
    context saved_;
};

TEST_F(Description, HeaderIsFixed) {
    write_header();
    EXPECT_EQ(out_.str(), "[gadget0]\n{\n    filename=cursors.gaf;\n    entries=22;\n}\n");
}

TEST_F(Description, GadgetWithTwoFramesIsWrittenLineByLine) {
    begin_gadget(3, 2, "cursorselect");
    write_frame_block(0, 10, 11, "cursorselect0.tga");
    write_frame_block(1, 10, 11, "cursorselect1.tga");
    end_gadget();
    EXPECT_EQ(out_.str(),
              "[gadget3]\n{\n    frames=2;\n    name=cursorselect;\n"
              "    [frame0]\n    {\n        XPos=10;\n        YPos=11;\n        filename=cursorselect0.tga;\n    }\n"
              "    [frame1]\n    {\n        XPos=10;\n        YPos=11;\n        filename=cursorselect1.tga;\n    }\n"
              "}\n");
}

TEST_F(Description, NegativeHotspotAndLongFrameNumbers) {
    begin_gadget(15, 96, "cursorteleport");
    write_frame_block(23, -6, -14, "cursorteleport23.tga");
    EXPECT_EQ(out_.str(),
              "[gadget15]\n{\n    frames=96;\n    name=cursorteleport;\n"
              "    [frame23]\n    {\n        XPos=-6;\n        YPos=-14;\n        filename=cursorteleport23.tga;\n    }\n");
}

}  // namespace
