/*
 * Builds the statistics tool window and refills it from a TRangeStatsTable each time Update is
 * called with the graph view. Update gives the table the recording, the channels from
 * StatisticsChannels, both cursors, the time-shift flag and the view's pyramids, then copies its
 * captions, rows and range line into the grid. Copy reads the same table, so it copies what Update
 * last computed. When OnCloseRequest is set, the close box is handed to it.
 */
#include "app/graph/rangestatsform.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

#include "app/look/apptext.h"

namespace vro::app {

TRangeStatsForm::TRangeStatsForm(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("TRangeStatsForm"));
    setWindowTitle(Txt(1341)); // 1341: Statistics
    setMinimumSize(320, 120);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(4, 4, 4, 4);
    RangeLabel = new QLabel(this);
    RangeLabel->setObjectName(QStringLiteral("RangeLabel"));
    Grid = new QTableWidget(this);
    Grid->setObjectName(QStringLiteral("StatisticsGrid"));
    Grid->setColumnCount(analysis::TRangeStatsTable::ColumnCount);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->verticalHeader()->setVisible(false);
    // The row height follows the font, plus 4 pixels.
    Grid->verticalHeader()->setDefaultSectionSize(Grid->fontMetrics().height() + 4);
    Grid->setSelectionMode(QAbstractItemView::NoSelection);
    CopyButton = new QPushButton(Txt(1354), this); // 1354: Copy
    CopyButton->setObjectName(QStringLiteral("CopyButton"));
    connect(CopyButton, &QPushButton::clicked, this, [this] { Copy(); });
    auto* top = new QHBoxLayout;
    top->addWidget(RangeLabel, 1);
    top->addWidget(CopyButton);
    v->addLayout(top);
    v->addWidget(Grid, 1);
    resize(760, 180);
}

void TRangeStatsForm::Update(graph::TGraphicView& view)
{
    // Without a recording, the grid and label are emptied and table_ is left unchanged.
    if (!view.Recording) {
        Grid->setRowCount(0);
        RangeLabel->clear();
        return;
    }
    table_.Update(*view.Recording, analysis::StatisticsChannels(view), view.Cursor1, view.Cursor2,
                  view.Recording->TimeShiftActive, view.Pyramids());
    const auto captions = table_.Captions();
    QStringList labels;
    for (const auto& c : captions)
        labels << QString::fromStdString(c);
    Grid->setHorizontalHeaderLabels(labels);
    const auto& rows = table_.Rows();
    Grid->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        for (int c = 0; c < analysis::TRangeStatsTable::ColumnCount; ++c) {
            const QString text = QString::fromStdString(rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]);
            // Cells are reused across updates and created only for new rows. Rows beyond the new
            // count are dropped by setRowCount.
            QTableWidgetItem* item = Grid->item(r, c);
            if (!item) {
                item = new QTableWidgetItem;
                // Numbers right-aligned, the channel's name left.
                item->setTextAlignment(c == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter);
                Grid->setItem(r, c, item);
            }
            // Setting the text only when it differs avoids needless changes on every cursor move.
            if (item->text() != text)
                item->setText(text);
        }
    }
    // Texts grow and shrink as the cursors move: no cell is cut.
    Grid->resizeColumnsToContents();
    RangeLabel->setText(QString::fromStdString(table_.RangeLine()));
}

void TRangeStatsForm::Copy()
{
    if (QClipboard* clip = QGuiApplication::clipboard())
        clip->setText(QString::fromStdString(table_.CopyText()));
}

void TRangeStatsForm::closeEvent(QCloseEvent* event)
{
    // The close is ignored and the owner decides what happens, for example hiding the window.
    // Without a handler, the window closes normally.
    if (OnCloseRequest) {
        event->ignore();
        OnCloseRequest();
        return;
    }
    QWidget::closeEvent(event);
}

} // namespace vro::app
