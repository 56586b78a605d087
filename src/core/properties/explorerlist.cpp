/*
 * Pure helpers behind the explorer pane: they plan how a refresh updates the list and its
 * selection, turn a menu item into a label state without accelerator marks, and place an entry's
 * number and name. None of them keeps state; the caller applies each returned plan, label or
 * geometry to its widgets.
 */
#include "core/properties/explorerlist.h"

#include <algorithm>

namespace vro {

TExplorerListPlan PlanExplorerList(int entryCount, int selected, std::vector<std::string> names, int activeIndex)
{
    TExplorerListPlan plan;
    // Only a count mismatch forces a refill; with equal counts the entries are kept even when
    // every text changes.
    plan.Refill = entryCount != static_cast<int>(names.size());
    plan.Texts = std::move(names);
    const int count = static_cast<int>(plan.Texts.size());
    // An index outside the names, including any index into an empty list, means no selection.
    plan.Select = activeIndex >= 0 && activeIndex < count ? activeIndex : -1;
    // A refilled list starts without a selection.
    const int before = plan.Refill ? -1 : selected;
    plan.ChangeSelection = plan.Select != before;
    return plan;
}

std::string WithoutAccelerator(const std::string& caption)
{
    std::string out;
    out.reserve(caption.size());
    for (std::size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&') {
            if (i + 1 < caption.size() && caption[i + 1] == '&') {
                out += '&';
                ++i;
            }
            continue;
        }
        out += caption[i];
    }
    return out;
}

TExplorerLabelState ExplorerLabelOf(const TMenuItemState& item)
{
    return {WithoutAccelerator(item.Caption), item.Visible, item.Enabled, item.Checked};
}

TExplorerEntryGeometry ExplorerEntryGeometry(int left, int right, int widthOfXxx)
{
    const int w = std::max(0, widthOfXxx);
    // The gap is half the number column: left 10 and w 30 give the number in 10..40 and the text
    // from 55.
    const int h = w / 2;
    TExplorerEntryGeometry g;
    g.NumberLeft = left;
    g.NumberRight = left + w;
    g.TextLeft = left + w + h;
    g.TextRight = std::max(g.TextLeft, right - 2);
    return g;
}

std::string ExplorerEntryNumber(int index) { return std::to_string(index + 1) + "."; }

} // namespace vro
