// The remark tool on the graph control: TRemark is tool 8, which places,
// moves, resizes, re-anchors and edits remarks by mouse. The decisions live
// in core/graph/remarks.h; this widget side only paints the figures from the
// tool's state and opens the editor the logic asks for. The remarks
// themselves are painted by app/graph/remarkpaint.h.
#pragma once

#include <QPainter>

#include "app/graph/graphtools.h"
#include "app/graph/remarkpaint.h"
#include "core/graph/remarks.h"

namespace vro::app {

class TGraph;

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
