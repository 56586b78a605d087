/*
 * Two modal dialogs over a graph view's remarks: TRemarkToolForm edits one remark, and
 * TRemarkListForm lists all remarks with check boxes and opens the editor for the selected one.
 * Each form keeps its state in a logic object. Before each logic call the form copies the widget
 * values into it (ToLogic, ChecksToLogic), and afterwards copies the logic's state back into the
 * widgets (FromLogic, Fill). The syncing_ and filling_ flags stop the signals that this copy-back
 * raises from writing into the logic again. The list's rows carry no text: a delegate paints each
 * row from the logic. Logic errors come back as text numbers and are shown by ShowError.
 */
#include "app/graph/remarkforms.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyledItemDelegate>

#include "app/dialogs/messagedialog.h"
#include "app/graph/remarktool.h"
#include "app/look/apptext.h"
#include "app/look/buttonlabel.h"
#include "app/look/captions.h"
#include "app/look/colors.h"
#include "app/look/windowlayout.h"

namespace vro::app {

namespace {

// The colours the colour box offers (values with red in the low byte).
constexpr unsigned kStandardColors[] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0x808080,
                                        0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};

// A 16x12 pixmap in the colour with a one-pixel black frame. drawRect at 15x11 covers the full
// 16x12 pixels.
QIcon Swatch(unsigned bgr)
{
    QPixmap pm(16, 12);
    pm.fill(FromBgr(bgr));
    QPainter p(&pm);
    p.setPen(Qt::black);
    p.drawRect(0, 0, 15, 11);
    return QIcon(pm);
}

QString ColorName(std::int32_t v)
{
    // Only the low 24 bits count, so 0x01000080 gets the same name as 0x000080.
    const QColor c = FromBgr(static_cast<unsigned>(v) & 0xFFFFFFu);
    return c.name(QColor::HexRgb).toUpper();
}

// ShowErrorAndAbort may throw ESilentAbort. It is caught here so that the calling dialog stays
// open for a correction.
void ShowError(int n)
{
    try {
        ShowErrorAndAbort(Txt(n));
    } catch (const ESilentAbort&) {
    }
}

// The list's columns, at these offsets from the row's text start.
constexpr int kNumberRight = 20;
// Example: for a row starting at x=10, the number is right-aligned in 10 to 30, and the columns
// start at 46, 142, 238 and 334. The first three are 80 wide; the last runs to the row's right
// edge, never narrower than 0.
constexpr int kColumns[] = {36, 132, 228, 324};
constexpr int kColumnWidth = 80;

void PaintColumns(QPainter& p, const QRect& r, const QStringList& texts)
{
    const int L = r.left();
    p.save();
    p.drawText(QRect(L, r.top(), kNumberRight, r.height()), Qt::AlignRight | Qt::AlignVCenter, texts.value(0));
    for (int k = 0; k < 4; ++k) {
        const int left = L + kColumns[k];
        const int width = k < 3 ? kColumnWidth : std::max(r.right() - left, 0);
        const QRect cell(left, r.top(), width, r.height());
        // Clipping keeps a long text from running into the next column.
        p.setClipRect(cell);
        QString t = texts.value(k + 1);
        // Line breaks become spaces so a multi-line remark stays on one row. "\r\n" is replaced
        // first so it gives one space, not two.
        t.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
        p.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter, t);
    }
    p.restore();
}

class TRemarkRowDelegate : public QStyledItemDelegate {
public:
    TRemarkRowDelegate(graph::TRemarkListLogic& logic, QObject* parent) : QStyledItemDelegate(parent), logic_(logic) {}
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem o(option);
        initStyleOption(&o, index);
        // The style draws only the background, selection and focus; the text columns are painted
        // by hand below.
        o.text.clear();
        const QWidget* w = option.widget;
        QStyle* style = w ? w->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &o, p, w);
        const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &o, w);
        p->save();
        p->setPen(o.palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        // In placeholder mode there is a single row, which shows the text of Row(0) shifted 40
        // pixels instead of the columns.
        if (logic_.Placeholder()) {
            p->drawText(option.rect.adjusted(40, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                        QString::fromStdString(logic_.Row(0).Text));
        } else {
            // The row's texts come from the logic by index, because the list items hold only flags
            // and check states.
            const graph::TRemarkRow row = logic_.Row(index.row());
            PaintColumns(*p, text,
                         {QString::fromStdString(row.Number), QString::fromStdString(row.XAxis),
                          QString::fromStdString(row.Anchor), QString::fromStdString(row.Position),
                          QString::fromStdString(row.Text)});
        }
        p->restore();
    }

private:
    graph::TRemarkListLogic& logic_;
};

// The header above the list: the column titles 20 to the right, 3 down.
class THeaderBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        PaintColumns(p, rect().adjusted(20, 3, 0, 0), {Txt(267), Txt(268), Txt(269), Txt(272), Txt(270)});
    }
};

} // namespace

// ---- TRemarkToolForm

TRemarkToolForm::TRemarkToolForm(graph::TGraphicView& view, int index, int x, int y, QWidget* parent)
    : QDialog(parent), logic_(view, index, x, y)
{
    setObjectName(QStringLiteral("TRemarkToolForm"));
    TDialogFrame frame = BuildDialogFrame(this, Txt(238));
    auto* g = new QGridLayout(frame.main);
    VisibleCheckBox = Named<QCheckBox>(QStringLiteral("x5xVisibleCheckBox"), frame.main);
    g->addWidget(VisibleCheckBox, 0, 0, 1, 2);
    g->addWidget(Named<QLabel>(QStringLiteral("x1xInfoLabel"), frame.main), 1, 0, 1, 2);
    TextMemo = Named<QPlainTextEdit>(QStringLiteral("TextMemo"), frame.main);
    TextMemo->setMinimumSize(260, 90);
    g->addWidget(TextMemo, 2, 0, 1, 2);
    auto* hint = Named<QLabel>(QStringLiteral("x4xHintLabel"), frame.main);
    g->addWidget(hint, 3, 0, 1, 2);

    auto* style = new QGridLayout;
    style->addWidget(Named<QLabel>(QStringLiteral("x3xSizeLabel"), frame.main), 0, 0);
    TextSizeComboBox = Named<QComboBox>(QStringLiteral("TextSizeComboBox"), frame.main);
    // Editable, so sizes missing from the list can be typed; the typed text goes to the logic as
    // SizeText.
    TextSizeComboBox->setEditable(true);
    TextSizeComboBox->addItems({"6", "8", "10", "12", "14", "16", "18"});
    style->addWidget(TextSizeComboBox, 0, 1);
    style->addWidget(Named<QLabel>(QStringLiteral("x11xColorLabel"), frame.main), 1, 0);
    TextColorBox = Named<QComboBox>(QStringLiteral("TextColorBox"), frame.main);
    for (const unsigned c : kStandardColors)
        TextColorBox->addItem(Swatch(c), ColorName(static_cast<std::int32_t>(c)), QVariant::fromValue(qint64(c)));
    style->addWidget(TextColorBox, 1, 1);
    BoldCheckBox = Named<QCheckBox>(QStringLiteral("x14xBoldCheckBox"), frame.main);
    ItalicCheckBox = Named<QCheckBox>(QStringLiteral("x15xItalicCheckBox"), frame.main);
    UnderlineCheckBox = Named<QCheckBox>(QStringLiteral("x16xUnderlineCheckBox"), frame.main);
    style->addWidget(BoldCheckBox, 2, 0);
    style->addWidget(ItalicCheckBox, 2, 1);
    style->addWidget(UnderlineCheckBox, 3, 0);
    DefaultLabel = new TButtonLabel(QStringLiteral("x7xDefaultLabel"), frame.main);
    style->addWidget(DefaultLabel, 3, 1);
    g->addLayout(style, 4, 0);

    auto* anchor = new QVBoxLayout;
    AnchorCheckBox = Named<QCheckBox>(QStringLiteral("x9xAnchorCheckBox"), frame.main);
    anchor->addWidget(AnchorCheckBox);
    ValueLabel = Named<QLabel>(QStringLiteral("ValueLabel"), frame.main);
    anchor->addWidget(ValueLabel);
    CheckListBox1 = Named<QListWidget>(QStringLiteral("CheckListBox1"), frame.main);
    CheckListBox1->setMinimumWidth(200);
    anchor->addWidget(CheckListBox1);
    g->addLayout(anchor, 4, 1);

    DeleteLabel = new TButtonLabel(QStringLiteral("x8xDeleteLabel"), frame.bottom);
    frame.bottomLayout->insertWidget(0, DeleteLabel);
    OkLabel = AddBottomButton(frame, QStringLiteral("OkLabel"));
    CancelLabel = AddBottomButton(frame, QStringLiteral("CancelLabel"));
    ApplyQtCaptions(this, 238);
    StyleButtonLabel(DefaultLabel);
    StyleButtonLabel(DeleteLabel);
    // Delete is offered only for an existing remark.
    DeleteLabel->setVisible(!logic_.IsNew());

    const auto& rec = *view.Recording;
    for (int c = 0; c < static_cast<int>(logic_.Channels.size()); ++c) {
        auto* item = new QListWidgetItem(QString::fromStdString(logic_.Channels[static_cast<std::size_t>(c)].Name),
                                         CheckListBox1);
        // Channels that are not Enabled lack ItemIsEnabled: they show their check state greyed out
        // and cannot be toggled.
        Qt::ItemFlags f = Qt::ItemIsUserCheckable | Qt::ItemIsSelectable;
        if (logic_.Channels[static_cast<std::size_t>(c)].Enabled)
            f |= Qt::ItemIsEnabled;
        item->setFlags(f);
        (void)rec;
    }
    // Called after the items exist, because FromLogic sets the check state of each item by its
    // index into Channels.
    FromLogic();

    // Each handler runs ToLogic, then the logic call, then FromLogic. Without ToLogic first,
    // FromLogic would overwrite unsaved typing and style changes with the logic's older values.
    connect(AnchorCheckBox, &QCheckBox::clicked, this, [this](bool on) {
        ToLogic();
        logic_.SetAnchorBox(on);
        FromLogic();
    });
    connect(CheckListBox1, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        // FromLogic's setCheckState emits itemChanged, and this guard keeps that from calling back
        // into the logic.
        if (syncing_)
            return;
        ToLogic();
        logic_.CheckChannel(CheckListBox1->row(item), item->checkState() == Qt::Checked);
        FromLogic();
    });
    connect(CheckListBox1, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!syncing_)
            logic_.Selected = row;
    });
    for (QCheckBox* b : {BoldCheckBox, ItalicCheckBox, UnderlineCheckBox})
        connect(b, &QCheckBox::toggled, this, &TRemarkToolForm::UpdatePreview);
    connect(TextSizeComboBox, &QComboBox::currentTextChanged, this, &TRemarkToolForm::UpdatePreview);
    connect(TextColorBox, &QComboBox::currentIndexChanged, this, &TRemarkToolForm::UpdatePreview);
    connect(DefaultLabel, &TButtonLabel::clicked, this, &TRemarkToolForm::SetDefault);
    connect(DeleteLabel, &TButtonLabel::clicked, this, &TRemarkToolForm::Delete);
    connect(OkLabel, &TButtonLabel::clicked, this, &TRemarkToolForm::Ok);
    connect(CancelLabel, &TButtonLabel::clicked, this, &QDialog::reject);
}

std::int32_t TRemarkToolForm::ColorValue() const
{
    // The round trip through uint32 keeps all 32 bits: 0xFFFFFF is stored as 16777215 and comes
    // back as the same int32.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(TextColorBox->currentData().toLongLong()));
}

void TRemarkToolForm::FromLogic()
{
    syncing_ = true;
    VisibleCheckBox->setChecked(logic_.VisibleBox);
    // setPlainText resets the cursor and the undo history, so the text is replaced only when it
    // really differs.
    if (TextMemo->toPlainText().toStdString() != logic_.Text)
        TextMemo->setPlainText(QString::fromStdString(logic_.Text));
    AnchorCheckBox->setChecked(logic_.AnchorBox);
    AnchorCheckBox->setEnabled(logic_.AnchorBoxEnabled);
    BoldCheckBox->setChecked(logic_.Bold);
    ItalicCheckBox->setChecked(logic_.Italic);
    UnderlineCheckBox->setChecked(logic_.Underline);
    TextSizeComboBox->setCurrentText(QString::fromStdString(logic_.SizeText));
    // A colour that is none of the standard ones is offered as well, so that
    // OK without a change keeps it.
    int k = -1;
    // All 32 bits are compared, and the last matching item wins.
    for (int i = 0; i < TextColorBox->count(); ++i)
        if (static_cast<std::int32_t>(static_cast<std::uint32_t>(TextColorBox->itemData(i).toLongLong())) ==
            logic_.Color)
            k = i;
    // The appended item matches on the next call, so repeated calls never add the same colour
    // twice.
    if (k < 0) {
        const auto u = static_cast<std::uint32_t>(logic_.Color);
        TextColorBox->addItem(Swatch(u & 0xFFFFFFu), ColorName(logic_.Color), QVariant::fromValue(qint64(u)));
        k = TextColorBox->count() - 1;
    }
    TextColorBox->setCurrentIndex(k);
    for (int c = 0; c < CheckListBox1->count(); ++c)
        CheckListBox1->item(c)->setCheckState(logic_.Channels[static_cast<std::size_t>(c)].Checked ? Qt::Checked
                                                                                                   : Qt::Unchecked);
    // A negative Selected leaves the current row as it is.
    if (logic_.Selected >= 0)
        CheckListBox1->setCurrentRow(logic_.Selected);
    CheckListBox1->setEnabled(logic_.ChannelListEnabled);
    ValueLabel->setEnabled(logic_.ChannelListEnabled);
    ValueLabel->setText(QString::fromStdString(logic_.ValueLine()));
    // Cleared before UpdatePreview, which returns early while syncing_ is set, so the preview is
    // redrawn once with all values in place.
    syncing_ = false;
    UpdatePreview();
}

void TRemarkToolForm::ToLogic()
{
    logic_.VisibleBox = VisibleCheckBox->isChecked();
    logic_.Text = TextMemo->toPlainText().toStdString();
    logic_.Bold = BoldCheckBox->isChecked();
    logic_.Italic = ItalicCheckBox->isChecked();
    logic_.Underline = UnderlineCheckBox->isChecked();
    logic_.SizeText = TextSizeComboBox->currentText().toStdString();
    logic_.Color = ColorValue();
}

void TRemarkToolForm::UpdatePreview()
{
    // While FromLogic sets widgets one by one, each signal would preview a half-updated state, so
    // the preview waits for the single call at its end.
    if (syncing_)
        return;
    QFont f = RemarkFont(graph::PreviewFontSize(TextSizeComboBox->currentText().toStdString()),
                         BoldCheckBox->isChecked(), ItalicCheckBox->isChecked(), UnderlineCheckBox->isChecked());
    TextMemo->setFont(f);
    QPalette pal = TextMemo->palette();
    // The memo's text shows the chosen colour, using its low 24 bits.
    pal.setColor(QPalette::Text, FromBgr(static_cast<unsigned>(ColorValue()) & 0xFFFFFFu));
    TextMemo->setPalette(pal);
}

void TRemarkToolForm::Ok()
{
    ToLogic();
    // A nonzero result is the text number of an error: the message is shown and the dialog stays
    // open. Zero accepts.
    if (const int n = logic_.Ok()) {
        ShowError(n);
        return;
    }
    accept();
}

void TRemarkToolForm::Delete()
{
    // No ToLogic here: unsaved edits do not matter to a deleted remark.
    logic_.Delete();
    accept();
}

void TRemarkToolForm::SetDefault()
{
    // The current widget values become the default; the dialog stays open after the message (text
    // 248).
    ToLogic();
    logic_.SetDefault();
    MessageBox(Txt(248), windowTitle(), MB_OK | MB_ICONINFORMATION);
}

void TRemarkToolForm::keyPressEvent(QKeyEvent* event)
{
    // Return inside the memo inserts a line break; anywhere else it runs Ok, so the check in
    // logic_.Ok applies.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !TextMemo->hasFocus()) {
        Ok();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TRemarkToolForm::Execute(graph::TGraphicView& view, int index, int x, int y, QWidget* parent)
{
    // The constructor dereferences view.Recording, so this check must come first; without a
    // recording no dialog opens.
    if (!view.Recording)
        return false;
    TRemarkToolForm f(view, index, x, y, parent);
    // True only when Ok succeeded or Delete ran.
    return f.exec() == QDialog::Accepted;
}

// ---- TRemarkListForm

TRemarkListForm::TRemarkListForm(graph::TGraphicView& view, QWidget* parent)
    : QDialog(parent), view_(view), logic_(view)
{
    setObjectName(QStringLiteral("TRemarkListForm"));
    TDialogFrame frame = BuildDialogFrame(this, Txt(264));
    auto* g = new QVBoxLayout(frame.main);
    PaintBox = new THeaderBox(frame.main);
    PaintBox->setObjectName(QStringLiteral("PaintBox"));
    PaintBox->setFixedHeight(20);
    g->addWidget(PaintBox);
    ListBox = Named<QListWidget>(QStringLiteral("ListBox"), frame.main);
    // The delegate reads the rows from logic_, the form's member, by reference.
    ListBox->setItemDelegate(new TRemarkRowDelegate(logic_, ListBox));
    ListBox->setMinimumSize(560, 180);
    g->addWidget(ListBox, 1);
    g->addWidget(Named<QLabel>(QStringLiteral("x1xInfoLabel"), frame.main));
    RemarkMemo = Named<QPlainTextEdit>(QStringLiteral("RemarkMemo"), frame.main);
    RemarkMemo->setReadOnly(true);
    RemarkMemo->setMaximumHeight(100);
    g->addWidget(RemarkMemo);
    EditLabel = new TButtonLabel(QStringLiteral("x2xEditLabel"), frame.bottom);
    frame.bottomLayout->insertWidget(0, EditLabel);
    OkLabel = AddBottomButton(frame, QStringLiteral("OkLabel"));
    CancelLabel = AddBottomButton(frame, QStringLiteral("CancelLabel"));
    ApplyQtCaptions(this, 264);
    StyleButtonLabel(EditLabel);
    // Fill runs before the connections exist, so its item changes reach no handler.
    Fill();
    connect(ListBox, &QListWidget::currentRowChanged, this, [this] { ShowSelected(); });
    connect(ListBox, &QListWidget::itemDoubleClicked, this, [this] { Edit(); });
    connect(ListBox, &QListWidget::itemChanged, this, [this] {
        if (!filling_)
            ChecksToLogic();
    });
    connect(EditLabel, &TButtonLabel::clicked, this, &TRemarkListForm::Edit);
    connect(OkLabel, &TButtonLabel::clicked, this, &TRemarkListForm::Ok);
    connect(CancelLabel, &TButtonLabel::clicked, this, [this] {
        // Marks a real cancel, so the reject override below does not turn it into Ok.
        closing_ = true;
        QDialog::reject();
    });
}

void TRemarkListForm::Fill()
{
    filling_ = true;
    // The logic is refilled from the view and the list is rebuilt from scratch.
    logic_.Fill();
    ListBox->clear();
    RemarkMemo->clear();
    EditLabel->setVisible(logic_.EditVisible());
    // The placeholder is one enabled but unselectable item; the delegate paints its text.
    if (logic_.Placeholder()) {
        auto* item = new QListWidgetItem(ListBox);
        item->setFlags(Qt::ItemIsEnabled);
    } else {
        for (int i = 0; i < logic_.RowCount(); ++i) {
            auto* item = new QListWidgetItem(ListBox);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            item->setCheckState(logic_.Checks[static_cast<std::size_t>(i)] ? Qt::Checked : Qt::Unchecked);
        }
        // The resulting currentRowChanged is ignored while filling_ is set, and ShowSelected is
        // called explicitly afterwards.
        ListBox->setCurrentRow(0);
    }
    filling_ = false;
    ShowSelected();
}

void TRemarkListForm::ChecksToLogic()
{
    if (logic_.Placeholder())
        return;
    // Bounded by both counts, so a mismatch between list and logic cannot index past either.
    for (int i = 0; i < ListBox->count() && i < static_cast<int>(logic_.Checks.size()); ++i)
        logic_.Checks[static_cast<std::size_t>(i)] = ListBox->item(i)->checkState() == Qt::Checked;
}

void TRemarkListForm::ShowSelected()
{
    if (filling_ || logic_.Placeholder())
        return;
    const int row = ListBox->currentRow();
    logic_.Selected = row;
    // A row with no remark, or no current row (-1), just clears the memo.
    if (row < 0 || row >= view_.RemarkCount()) {
        RemarkMemo->clear();
        return;
    }
    // List row i shows remark i of the recording, in the remark's own font, style and colour.
    const TRemarkData& r = view_.Recording->Remarks[static_cast<std::size_t>(row)];
    RemarkMemo->setFont(RemarkFont(r.FontSize, r.IsBold, r.IsItalic, r.IsUnderlined));
    QPalette pal = RemarkMemo->palette();
    pal.setColor(QPalette::Text, FromBgr(static_cast<unsigned>(r.FontColor) & 0xFFFFFFu));
    RemarkMemo->setPalette(pal);
    RemarkMemo->setPlainText(QString::fromStdString(graph::RemarkTextForEditor(r.Comment)));
}

void TRemarkListForm::Edit()
{
    // The check boxes are saved into the logic before BeginEdit and before Fill rebuilds the list
    // after editing.
    ChecksToLogic();
    if (!logic_.BeginEdit())
        return;
    // After the editor closes, accepted or not, the list is rebuilt, since the remark may have
    // changed or been deleted.
    TRemarkToolForm::Execute(view_, logic_.Selected, -1, -1, this);
    Fill();
}

void TRemarkListForm::Ok()
{
    ChecksToLogic();
    // Ok writes the check states through the logic and then accepts.
    logic_.WriteChecks();
    closing_ = true;
    accept();
}

void TRemarkListForm::reject()
{
    // Escape is OK here: the marks are written.
    if (closing_) {
        // Only Cancel, or Ok's own path, reaches the plain reject; Escape and the close box both
        // arrive here first and write the checks.
        QDialog::reject();
        return;
    }
    Ok();
}

void TRemarkListForm::keyPressEvent(QKeyEvent* event)
{
    // Return and Enter always mean OK here, even while the list has focus.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Ok();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TRemarkListForm::Execute(graph::TGraphicView& view, QWidget* parent)
{
    // Without a recording, no dialog opens and the result is false.
    if (!view.Recording)
        return false;
    TRemarkListForm f(view, parent);
    return f.exec() == QDialog::Accepted;
}

} // namespace vro::app
