// The explorer pane's logic without its widgets: whether its list keeps its
// entries or is refilled, which entry is selected, how each clickable label
// follows its menu item, and where an entry's number and name are drawn.
#pragma once

#include <string>
#include <vector>

namespace vro {

// What Refresh does to the list: with as many entries as recordings each
// entry's text is replaced (Refill false); otherwise the list is cleared and
// refilled with Texts and nothing is selected first. Select is the entry to
// select afterwards (-1: none), set only when it differs from the selected
// one, so that the selection never activates anything.
struct TExplorerListPlan {
    bool Refill = false;
    std::vector<std::string> Texts;
    int Select = -1;
    bool ChangeSelection = false;
};
TExplorerListPlan PlanExplorerList(int entryCount, int selected, std::vector<std::string> names, int activeIndex);

// A menu item as the explorer reads it, and the label it gives.
struct TMenuItemState {
    std::string Caption; // with its "&" accelerator marks
    bool Visible = true;
    bool Enabled = true;
    bool Checked = false;
};
struct TExplorerLabelState {
    std::string Caption;
    bool Visible = true;
    bool Enabled = true;
    bool Bold = false;
    bool operator==(const TExplorerLabelState&) const = default;
};
// "&Open..." -> "Open..."; "&&" stays one "&".
std::string WithoutAccelerator(const std::string& caption);
TExplorerLabelState ExplorerLabelOf(const TMenuItemState& item);

// One list entry in a row from left to right: with w the width of "XXX"
// and h = w / 2, the number ("1.") is right-aligned in [left, left + w),
// the name runs from left + w + h to 2 pixels before the right edge.
struct TExplorerEntryGeometry {
    int NumberLeft = 0;
    int NumberRight = 0;
    int TextLeft = 0;
    int TextRight = 0;
};
TExplorerEntryGeometry ExplorerEntryGeometry(int left, int right, int widthOfXxx);
std::string ExplorerEntryNumber(int index);

} // namespace vro
