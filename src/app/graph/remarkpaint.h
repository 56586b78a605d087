// Painting the remarks over the graph: DrawRemarks draws every remark over
// the copied curve bitmap (never into it, so a remark change needs no full
// redraw); each drawn frame becomes the remark's BoxRect. Qt Gui only, so
// that the benchmark programs draw remarks without the widgets.
#pragma once

#include <QFont>
#include <QPainter>
#include <QRect>

#include "core/graph/remarks.h"

namespace vro::app {

QRect ToQRect(const graph::TRect& r);
// A rectangle's outline inside its bounds (Qt draws the right and bottom
// edges one pixel further out).
void OutlineRect(QPainter& p, const graph::TRect& r, const QColor& c);

// Draws remark i (its frame becomes the remark's BoxRect) and all remarks.
void DrawRemark(graph::TGraphicView& view, int i, QPainter& p);
void DrawRemarks(graph::TGraphicView& view, QPainter& p);
// The font a remark is drawn in (size limited to 6..60).
QFont RemarkFont(int size, bool bold, bool italic, bool underline);

} // namespace vro::app
