/*
 * Builds the explorer pane and keeps it in step with the main menu. The constructor lays out the
 * list title, the list and two label blocks, wires each label to trigger its QAction, and records
 * every label and action pair in bound_. Refresh applies core's list plan under a signal blocker
 * and then calls RefreshLabels. RefreshLabels copies each bound action's text, visibility, enabled
 * and checked state onto its label through core's ExplorerLabelOf. The frame holds menu_ by
 * reference, so the TMainMenu must outlive it, and its actions and menus must exist before the
 * constructor runs.
 */
#include "app/panes/explorerframe.h"

#include "app/look/apptext.h"
#include "app/look/buttonlabel.h"
#include "app/look/captions.h"
#include "app/look/colors.h"
#include "app/look/windowlayout.h"
#include "app/main/mainmenu.h"
#include "core/properties/explorerlist.h"

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace vro::app {

namespace {

// Converts core's std::string to QString; fromStdString reads the bytes as UTF-8.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// An entry: its number right-aligned in the width of "XXX", the name after
// half that width again, shortened in the middle when too long.
class TEntryDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Lets the style draw the background and the selection, then draws the number and the name
    // itself in the boxes core computes from the item rect and the width of "XXX". The painter
    // state is saved and restored, so the pen set here does not carry over to the next item.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem o = option;
        initStyleOption(&o, index);
        const QString text = o.text;
        // With the text cleared, the style draws only the background, and the name is not drawn
        // twice.
        o.text.clear();
        o.widget->style()->drawControl(QStyle::CE_ItemViewItem, &o, p, o.widget);
        const QFontMetrics fm(o.font);
        // The right edge is passed as right() + 1 because QRect::right() is one pixel less than
        // left() + width().
        const vro::TExplorerEntryGeometry g =
            vro::ExplorerEntryGeometry(o.rect.left(), o.rect.right() + 1, fm.horizontalAdvance(QStringLiteral("XXX")));
        p->save();
        // Follows the selection so the number and the name stay readable on the highlight colour.
        p->setPen(o.palette.color(o.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        const QRect numberBox(g.NumberLeft, o.rect.top(), g.NumberRight - g.NumberLeft, o.rect.height());
        // The number is derived by core from the row index, not from the item text.
        p->drawText(numberBox, Qt::AlignRight | Qt::AlignVCenter, Q(vro::ExplorerEntryNumber(index.row())));
        const QRect textBox(g.TextLeft, o.rect.top(), g.TextRight - g.TextLeft, o.rect.height());
        // Middle elision to the box width keeps both the start and the end of a long name visible.
        p->drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                    fm.elidedText(text, Qt::ElideMiddle, textBox.width()));
        p->restore();
    }
};

} // namespace

TExplorerFrame::TExplorerFrame(const TMainMenu& menu, QWidget* parent) : QWidget(parent), menu_(menu)
{
    setObjectName(QStringLiteral("TExplorerFrame"));
    MarkCaptionFrame(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kSpacing);
    listTopLabel_ = MakeTitleLabel(QStringLiteral("ListTopLabel"), this);
    layout->addWidget(listTopLabel_);
    listBox_ = new QListWidget(this);
    listBox_->setObjectName(QStringLiteral("ListBox"));
    // The delegate has the list as its QObject parent, so it is deleted with the list.
    listBox_->setItemDelegate(new TEntryDelegate(listBox_));
    // One selected row at most, so currentRow is the single active entry that Refresh compares
    // against.
    listBox_->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(listBox_, 1);
    // Only the user's click activates; the selection Refresh sets does not.
    connect(listBox_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { emit activate(listBox_->row(item)); });
    // Emits the row index, not the item, so receivers can index their own list of recordings.
    connect(listBox_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { emit activate(listBox_->row(item)); });
    const TMainMenu& m = menu_;
    // Each pair is a label object name and the menu action it mirrors. The File block widget is
    // never hidden; only its labels follow their actions.
    layout->addWidget(MakeBlock(QStringLiteral("FileTopLabel"), fileTopLabel_,
                                {{"OpenLabel", m.open},
                                 {"SaveLabel", m.save},
                                 {"SaveAsLabel", m.saveAs},
                                 {"SaveAllLabel", m.saveAll},
                                 {"ExportLabel", m.exportOne},
                                 {"PrintLabel", m.print},
                                 {"CloseLabel", m.close},
                                 {"CloseAllLabel", m.closeAll}}));
    // Kept in viewBlock_ so RefreshLabels can show or hide the whole View block at once.
    viewBlock_ = MakeBlock(QStringLiteral("ViewTopLabel"), viewTopLabel_,
                           {{"ViewGraphicLabel", m.viewGraphic},
                            {"ViewTableLabel", m.viewTable},
                            {"ViewPropertiesLabel", m.viewProperties},
                            {"ViewDescriptionLabel", m.viewDescription}});
    layout->addWidget(viewBlock_);
}

// Heading is a reference to one of the frame's label pointers and is filled here, so ApplyTexts
// can later reset that heading's text.
QWidget* TExplorerFrame::MakeBlock(const QString& headingName, QLabel*& heading,
                                   const std::vector<std::pair<const char*, QAction*>>& labels)
{
    auto* block = new QWidget(this);
    auto* v = new QVBoxLayout(block);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(kSpacing);
    heading = MakeTitleLabel(headingName, block);
    heading->setFixedHeight(kLineHeight);
    v->addWidget(heading);
    for (const auto& [name, action] : labels) {
        auto* label = new TButtonLabel(QString::fromLatin1(name), block);
        // Each label is one spacing shorter than a line, so a label plus the layout spacing takes
        // one line height.
        label->setFixedHeight(kLineHeight - kSpacing);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        v->addWidget(label);
        // The label triggers the same QAction as the menu item, so the menu's handler runs on a
        // click.
        connect(label, &TButtonLabel::clicked, action, &QAction::trigger);
        // bound_ keeps the creation order: File labels first, then View labels. Label and
        // RefreshLabels both scan it.
        bound_.push_back({label, action});
    }
    return block;
}

// A linear scan by object name that returns the first match, or nullptr for a name that is in
// neither block.
TButtonLabel* TExplorerFrame::Label(const QString& objectName) const
{
    for (const TBound& b : bound_)
        if (b.label->objectName() == objectName)
            return b.label;
    return nullptr;
}

void TExplorerFrame::Refresh(const std::vector<std::string>& names, int activeIndex)
{
    // Blocks listBox_ signals for the whole method, so clear, addItem and setCurrentRow emit no
    // selection signals while the list is rebuilt.
    const QSignalBlocker block(listBox_);
    // The plan compares the current row count and selection with the new names and active index.
    // Core decides whether to refill and what to select.
    const vro::TExplorerListPlan plan =
        vro::PlanExplorerList(listBox_->count(), listBox_->currentRow(), names, activeIndex);
    if (plan.Refill) {
        listBox_->clear();
        for (const std::string& t : plan.Texts)
            listBox_->addItem(Q(t));
        // The refilled list starts unselected; only the plan's ChangeSelection below picks a row.
        listBox_->setCurrentRow(-1);
    } else {
        // Without a refill, Texts is read with one entry per current row. Only texts that changed
        // are set, so unchanged rows are not touched.
        for (int i = 0; i < listBox_->count(); ++i)
            if (listBox_->item(i)->text() != Q(plan.Texts[static_cast<std::size_t>(i)]))
                listBox_->item(i)->setText(Q(plan.Texts[static_cast<std::size_t>(i)]));
    }
    if (plan.ChangeSelection)
        listBox_->setCurrentRow(plan.Select);
    // Runs on every Refresh, since a change of active recording can change the state of the
    // mirrored actions.
    RefreshLabels();
}

void TExplorerFrame::RefreshLabels()
{
    for (const TBound& b : bound_) {
        // Core turns the action's text, visibility, enabled and checked flags into a caption,
        // visibility, enabled state and bold flag for the label.
        const vro::TExplorerLabelState s = vro::ExplorerLabelOf(
            {b.action->text().toStdString(), b.action->isVisible(), b.action->isEnabled(), b.action->isChecked()});
        const QString caption = FrameButtonCaption(Q(s.Caption));
        // The caption and the font are set only when they differ, which avoids needless relayouts
        // on each refresh.
        if (b.label->text() != caption)
            b.label->setText(caption);
        b.label->setVisible(s.Visible);
        b.label->setEnabled(s.Enabled);
        if (b.label->font().bold() != s.Bold) {
            QFont f = b.label->font();
            f.setBold(s.Bold);
            b.label->setFont(f);
        }
    }
    // The View block shows while the Graph menu does.
    viewBlock_->setVisible(menu_.graphic->menuAction()->isVisible());
}

// The headings take the File and View menu titles through core's WithoutAccelerator, so they match
// the menu titles. RefreshLabels runs after StyleButtonLabel, so captions and bold state are
// applied after restyling.
void TExplorerFrame::ApplyTexts()
{
    listTopLabel_->setText(Txt(kListHeadingText));
    fileTopLabel_->setText(Q(vro::WithoutAccelerator(menu_.file->title().toStdString())));
    viewTopLabel_->setText(Q(vro::WithoutAccelerator(menu_.view->title().toStdString())));
    for (const TBound& b : bound_)
        StyleButtonLabel(b.label);
    RefreshLabels();
}

} // namespace vro::app
