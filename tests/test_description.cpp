/*
 * Compares the description text of small hand-built sets with the exact text expected, down to
 * indentation and line order, so a change to the layout shows up here. The header block gadget0 is
 * made from the set itself and the numbered gadgets follow it.
 */
#include <gtest/gtest.h>

#include "formats/description.h"

namespace {

TEST(Description, TextOfAGadgetWithTwoFramesAndOfOneWithNegativeHotspots) {
    // The numbers 15 and 23 show that block titles use the stored numbers rather than positions,
    // while entries=2 and frames=1 count what is there.
    const gaf_file file{"cursors.gaf",
                        {{3, "cursorselect", {{0, 10, 11, "cursorselect0.tga"}, {1, 10, 11, "cursorselect1.tga"}}},
                         {15, "cursorteleport", {{23, -6, -14, "cursorteleport23.tga"}}}}};
    EXPECT_EQ(description_text(file),
              "[gadget0]\n{\n    filename=cursors.gaf;\n    entries=2;\n}\n"
              "[gadget3]\n{\n    frames=2;\n    name=cursorselect;\n"
              "    [frame0]\n    {\n        XPos=10;\n        YPos=11;\n        filename=cursorselect0.tga;\n    }\n"
              "    [frame1]\n    {\n        XPos=10;\n        YPos=11;\n        filename=cursorselect1.tga;\n    }\n"
              "}\n"
              "[gadget15]\n{\n    frames=1;\n    name=cursorteleport;\n"
              "    [frame23]\n    {\n        XPos=-6;\n        YPos=-14;\n        filename=cursorteleport23.tga;\n    }\n"
              "}\n");
}

TEST(Description, EmptyGadgetHasNoFrameBlocks) {
    EXPECT_EQ(description_text({"cursors.gaf", {{1, "none", {}}}}),
              "[gadget0]\n{\n    filename=cursors.gaf;\n    entries=1;\n}\n"
              "[gadget1]\n{\n    frames=0;\n    name=none;\n}\n");
}

}  // namespace
