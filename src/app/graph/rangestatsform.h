// The statistics window of the delta tracker: for every drawn channel (but
// the one on the horizontal axis) the figures of the samples between the two
// cursors, recomputed on every move of a cursor, and Copy for a
// spreadsheet. A stay-on-top sizeable tool window; the numbers come from
// core/analysis/rangestats.h over the graph view's pyramid cache.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QWidget>

#include <functional>

#include "core/analysis/rangestats.h"
#include "core/graph/graphview.h"

namespace vro::app {

class TRangeStatsForm : public QWidget {
    Q_OBJECT
public:
    explicit TRangeStatsForm(QWidget* parent = nullptr);

    // The figures between the view's Cursor1 and Cursor2, the time shift as
    // the graph applies it.
    void Update(graph::TGraphicView& view);
    // Puts the table's copy text on the clipboard.
    void Copy();
    const analysis::TRangeStatsTable& Table() const { return table_; }

    QLabel* RangeLabel = nullptr;
    QTableWidget* Grid = nullptr;
    QPushButton* CopyButton = nullptr;

    // The close box: the owner decides (the statistics label's state).
    std::function<void()> OnCloseRequest;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    analysis::TRangeStatsTable table_;
};

} // namespace vro::app
