#include <gtest/gtest.h>

#include "core/properties/explorerlist.h"

using namespace vro;

TEST(ExplorerList, SameCountRenamesOtherwiseRefillsUnselected)
{
    // Three entries for three recordings: kept, the active one selected.
    TExplorerListPlan p = PlanExplorerList(3, 0, {"a.vxrf", "b.vxrf", "c.vxrf"}, 2);
    EXPECT_FALSE(p.Refill);
    EXPECT_EQ(p.Select, 2);
    EXPECT_TRUE(p.ChangeSelection);
    // Already selected: the selection is left alone (nothing activates).
    p = PlanExplorerList(3, 2, {"a.vxrf", "b.vxrf", "c.vxrf"}, 2);
    EXPECT_FALSE(p.ChangeSelection);
    // One closed: refilled; the refilled list starts unselected.
    p = PlanExplorerList(3, 1, {"a.vxrf", "c.vxrf"}, 1);
    EXPECT_TRUE(p.Refill);
    EXPECT_EQ(p.Texts, (std::vector<std::string>{"a.vxrf", "c.vxrf"}));
    EXPECT_EQ(p.Select, 1);
    EXPECT_TRUE(p.ChangeSelection);
    // All closed: empty, nothing selected.
    p = PlanExplorerList(1, 0, {}, -1);
    EXPECT_TRUE(p.Refill);
    EXPECT_EQ(p.Select, -1);
    EXPECT_FALSE(p.ChangeSelection);
    // An active index out of range selects nothing.
    p = PlanExplorerList(2, 0, {"a", "b"}, 5);
    EXPECT_EQ(p.Select, -1);
    EXPECT_TRUE(p.ChangeSelection);
}

TEST(ExplorerList, LabelsCopyTheirItemsWithoutAccelerators)
{
    EXPECT_EQ(WithoutAccelerator("&Open..."), "Open...");
    EXPECT_EQ(WithoutAccelerator("Save &all"), "Save all");
    EXPECT_EQ(WithoutAccelerator("Print && export"), "Print & export");
    EXPECT_EQ(WithoutAccelerator("trailing&"), "trailing");
    EXPECT_EQ(ExplorerLabelOf({"&Table", true, true, true}), (TExplorerLabelState{"Table", true, true, true}));
    EXPECT_EQ(ExplorerLabelOf({"&Print...", true, false, false}),
              (TExplorerLabelState{"Print...", true, false, false}));
    EXPECT_EQ(ExplorerLabelOf({"&Merge", false, true, false}).Visible, false);
}

TEST(ExplorerList, EntryNumberThenNameAfterHalfTheWidthAgain)
{
    EXPECT_EQ(ExplorerEntryNumber(0), "1.");
    EXPECT_EQ(ExplorerEntryNumber(11), "12.");
    const TExplorerEntryGeometry g = ExplorerEntryGeometry(4, 200, 21);
    EXPECT_EQ(g.NumberLeft, 4);
    EXPECT_EQ(g.NumberRight, 25);
    EXPECT_EQ(g.TextLeft, 35); // 4 + 21 + 10
    EXPECT_EQ(g.TextRight, 198);
    // Narrower than the number column: the name gets no negative width.
    const TExplorerEntryGeometry narrow = ExplorerEntryGeometry(0, 20, 21);
    EXPECT_EQ(narrow.TextRight, narrow.TextLeft);
}
