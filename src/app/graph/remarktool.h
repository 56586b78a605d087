// Remarks on the graph control: DrawRemarks paints every remark over the
// copied curve bitmap (never into it, so a remark change needs no full
// redraw), and TRemark is tool 8, which places, moves, resizes, re-anchors
// and edits remarks by mouse. The decisions live in core/graph/remarks.h;
// this widget side only paints the figures from the tool's state and opens
// the editor the logic asks for.
#pragma once

#include <QPainter>

#include "app/graph/graphtools.h"
#include "core/graph/remarks.h"

namespace vro::app {

class TGraph;

// Draws remark i (its frame becomes the remark's BoxRect) and all remarks.
void DrawRemark(graph::TGraphicView& view, int i, QPainter& p);
void DrawRemarks(graph::TGraphicView& view, QPainter& p);
// The font a remark is drawn in (size limited to 6..60).
QFont RemarkFont(int size, bool bold, bool italic, bool underline);

class TRemark : public TGraphTool {
public:
    explicit TRemark(TGraph& owner);
    void MouseUp(int x, int y) override;
    void MouseMove(int x, int y) override;
    void MouseDown(int x, int y) override;
    void MouseLeave() override;
    void ShowOverlay(QPainter& p) override;
    void HideReset() override;

    graph::TRemarkToolLogic& Logic() { return logic_; }

private:
    void Apply(const graph::TRemarkToolAnswer& a);
    graph::TRemarkToolLogic logic_;
    // The next paint is the tool's own (its highlights stay).
    bool ownPaint_ = false;
};

} // namespace vro::app
