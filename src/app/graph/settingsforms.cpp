/*
 * Builds two modal settings dialogs. TSettingsForm shows a tab bar over a stack of two panels: tab
 * 0 is the general panel (time ranges, date option, left and right Y axis channel lists, X axis
 * and min/max choice), and each later tab refills one shared channel panel for channel tab - 1.
 * Leaving a page hands its controls to the settings logic, which may refuse and keep the user on
 * that page. OK first checks the current page, then runs the logic's overall check, and only then
 * writes back. TScaleSettingsForm reads two combo boxes from the view's scale settings and stores
 * them back on OK. Item delegates and icons draw the colour and line-style samples.
 */
#include "app/graph/settingsforms.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QVBoxLayout>

#include "app/dialogs/messagedialog.h"
#include "app/graph/qtgraphcanvas.h"
#include "app/look/apptext.h"
#include "app/look/buttonlabel.h"
#include "app/look/captions.h"
#include "app/look/fieldcheck.h"
#include "app/look/windowlayout.h"

namespace vro::app {

namespace {

// Base text numbers for each dialog's title (Txt) and for ApplyQtCaptions.
constexpr int kSettingsBase = 192;
constexpr int kScaleBase = 386;

QLabel* Caption(const QString& name, QWidget* parent) { return Named<QLabel>(name, parent); }

// The colour entries: a square sample as high as the entry, inset by 1;
// framed black when the colour is light, else white when selected and in
// its own colour when not; the name 5 pixels to the right.
class TColorDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The selected state decides both the background and the text colour of the entry.
        const bool selected = option.state & QStyle::State_Selected;
        p->save();
        p->fillRect(option.rect, option.palette.color(selected ? QPalette::Highlight : QPalette::Base));
        const QColor c = ToQColor(graph::ChannelColorTable(index.row()));
        const QRect r = option.rect;
        // The sample is the row height minus 2 on each side: a 16-pixel row gives a 14x14 square
        // at offset (1, 1).
        const QRect sample(r.left() + 1, r.top() + 1, r.height() - 2, r.height() - 2);
        p->fillRect(sample, c);
        // A colour counts as light when any component is above 192. Yellow (255, 255, 0) therefore
        // gets a black frame, while dark red (128, 0, 0) is framed in its own colour, or in white
        // when selected.
        const bool light = c.red() > 192 || c.green() > 192 || c.blue() > 192;
        p->setPen(light ? QColor(Qt::black) : selected ? QColor(Qt::white) : c);
        p->drawRect(sample.adjusted(0, 0, -1, -1));
        p->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        p->drawText(r.adjusted(r.height() + 5, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                    index.data(Qt::DisplayRole).toString());
        p->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        // The extra width holds the square sample (as wide as the row is high) and the 5-pixel
        // gap; rows are at least 16 pixels high.
        return {s.width() + s.height() + 5, std::max(s.height(), 16)};
    }
};

// The line-style entries: style 0 and 2 a line from x + 5 to x + 35 at the
// middle, styles 1 and 2 two hollow squares; the name from x + 40.
class TStyleDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        p->save();
        p->fillRect(option.rect, option.palette.color(selected ? QPalette::Highlight : QPalette::Base));
        const QColor ink = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        p->setPen(ink);
        const int x = option.rect.left(), mid = option.rect.center().y();
        const int style = index.row();
        // The row number is the style: 0 draws only the line, 1 only the squares, and 2 both.
        if (style != 1)
            p->drawLine(x + 5, mid, x + 35, mid);
        if (style != 0) {
            p->drawRect(x + 10, mid - 2, 5, 5);
            p->drawRect(x + 25, mid - 2, 5, 5);
        }
        p->drawText(option.rect.adjusted(40, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                    index.data(Qt::DisplayRole).toString());
        p->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        // The 40 extra pixels hold the drawn sample in front of the name.
        return {s.width() + 40, std::max(s.height(), 16)};
    }
};

// The samples of the closed boxes (the open lists draw their own).
QIcon ColorSample(int index)
{
    // Closed-box icons are 14x14 and framed at the pixmap edge. The frame only shows on light
    // colours, because a dark colour gets a frame in its own colour and has no selected variant
    // here.
    QPixmap pm(14, 14);
    const QColor c = ToQColor(graph::ChannelColorTable(index));
    pm.fill(c);
    QPainter p(&pm);
    const bool light = c.red() > 192 || c.green() > 192 || c.blue() > 192;
    p.setPen(light ? QColor(Qt::black) : c);
    p.drawRect(0, 0, 13, 13);
    return QIcon(pm);
}

QIcon StyleSample(int style)
{
    // The 36x14 pixmap matches the icon size set on StyleComboBox; the line runs at its vertical
    // middle, y = 7.
    QPixmap pm(36, 14);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::black);
    if (style != 1)
        p.drawLine(1, 7, 35, 7);
    if (style != 0) {
        p.drawRect(6, 5, 5, 5);
        p.drawRect(21, 5, 5, 5);
    }
    return QIcon(pm);
}

QListWidget* CheckList(const QString& name, QWidget* parent)
{
    auto* l = Named<QListWidget>(name, parent);
    // Minimum size of each Y axis channel list.
    l->setMinimumSize(150, 90);
    return l;
}

} // namespace

// ---- TSettingsForm

TSettingsForm::TSettingsForm(graph::TGraphicView& view, int n, QWidget* parent) : QDialog(parent), logic_(view)
{
    setObjectName(QStringLiteral("TSettingsForm"));
    TDialogFrame frame = BuildDialogFrame(this, Txt(kSettingsBase));
    auto* box = new QVBoxLayout(frame.main);
    PageControl = Named<QTabBar>(QStringLiteral("PageControl"), frame.main);
    PageControl->setExpanding(false);
    PageControl->setUsesScrollButtons(true);
    // One tab per logic page; ShowPage treats tab 0 as the general page and tab k as channel k -
    // 1.
    for (int p = 0; p < logic_.PageCount(); ++p)
        PageControl->addTab(QString::fromStdString(logic_.PageCaption(p)));
    box->addWidget(PageControl);
    Pages = Named<QStackedWidget>(QStringLiteral("Pages"), frame.main);
    GeneralPanel = BuildGeneralPanel();
    SettingsPanel = BuildChannelPanel();
    Pages->addWidget(GeneralPanel);
    Pages->addWidget(SettingsPanel);
    box->addWidget(Pages, 1);
    OkLabel = AddBottomButton(frame, QStringLiteral("OkLabel"));
    CancelLabel = AddBottomButton(frame, QStringLiteral("CancelLabel"));
    // Captions are applied only after every named widget exists.
    ApplyQtCaptions(this, kSettingsBase);
    connect(OkLabel, &TButtonLabel::clicked, this, &TSettingsForm::Ok);
    connect(CancelLabel, &TButtonLabel::clicked, this, &QDialog::reject);
    connect(PageControl, &QTabBar::currentChanged, this, [this](int page) {
        // switching_ mutes this handler while the code moves the tab bar itself; reselecting the
        // current page does nothing.
        if (switching_ || page == page_)
            return;
        // The tab bar has already moved: back to the page left when its
        // check fails.
        if (!LeavePage()) {
            // The move back is muted, or it would run LeavePage again for the page the user is
            // trying to reach.
            switching_ = true;
            PageControl->setCurrentIndex(page_);
            switching_ = false;
            return;
        }
        ShowPage(page);
    });
    // The general controls are filled once here; the channel panel is refilled on every ShowPage.
    FillGeneral();
    const int first = logic_.PageFor(n);
    // The initial selection is muted so no page check runs before any page has been shown.
    // ShowPage is called directly, which also covers the case where the bar already stands on the
    // first page and emits no signal.
    switching_ = true;
    PageControl->setCurrentIndex(first);
    switching_ = false;
    ShowPage(first);
}

QWidget* TSettingsForm::BuildChannelPanel()
{
    auto* panel = Named<QWidget>(QStringLiteral("SettingsPanel"), Pages);
    auto* g = new QGridLayout(panel);
    int row = 0;
    g->addWidget(Caption(QStringLiteral("x2xCustomNameLabel"), panel), row, 0);
    CustomNameEdit = Named<QLineEdit>(QStringLiteral("CustomNameEdit"), panel);
    g->addWidget(CustomNameEdit, row++, 1, 1, 4);
    // Columns: caption, low edit, "to" label, high edit, unit label. toNumber keeps the label
    // names distinct: 1 to 3 here and 4 to 5 on the general panel.
    const auto rangeRow = [&](const QString& caption, QLineEdit*& lo, const QString& loName, QLineEdit*& hi,
                              const QString& hiName, int toNumber) {
        g->addWidget(Caption(caption, panel), row, 0);
        lo = Named<QLineEdit>(loName, panel);
        hi = Named<QLineEdit>(hiName, panel);
        lo->setMaximumWidth(110);
        hi->setMaximumWidth(110);
        g->addWidget(lo, row, 1);
        g->addWidget(Caption(QStringLiteral("x12xToLabel%1").arg(toNumber), panel), row, 2);
        g->addWidget(hi, row, 3);
        g->addWidget(Caption(QStringLiteral("UnitLabel%1").arg(toNumber), panel), row, 4);
        ++row;
    };
    rangeRow(QStringLiteral("x3xDeviceRangeLabel"), DeviceLoRangeEdit, QStringLiteral("DeviceLoRangeEdit"),
             DeviceHiRangeEdit, QStringLiteral("DeviceHiRangeEdit"), 1);
    // The device range is shown only; LeavePage never reads these two edits.
    DeviceLoRangeEdit->setReadOnly(true);
    DeviceHiRangeEdit->setReadOnly(true);
    rangeRow(QStringLiteral("x4xFullRangeLabel"), FullLoRangeEdit, QStringLiteral("FullLoRangeEdit"), FullHiRangeEdit,
             QStringLiteral("FullHiRangeEdit"), 2);
    rangeRow(QStringLiteral("x5xCurrentRangeLabel"), CurrentLoRangeEdit, QStringLiteral("CurrentLoRangeEdit"),
             CurrentHiRangeEdit, QStringLiteral("CurrentHiRangeEdit"), 3);
    ActiveCheckBox = Named<QCheckBox>(QStringLiteral("x6xActiveCheckBox"), panel);
    g->addWidget(ActiveCheckBox, row++, 1, 1, 4);
    g->addWidget(Caption(QStringLiteral("x7xColorLabel"), panel), row, 0);
    ColorComboBox = Named<QComboBox>(QStringLiteral("ColorComboBox"), panel);
    ColorComboBox->setItemDelegate(new TColorDelegate(ColorComboBox));
    // Ten colour entries; entry i is painted with ChannelColorTable(i) both in the open list and
    // in its icon.
    for (int i = 0; i < 10; ++i)
        ColorComboBox->addItem(ColorSample(i), Txt(44 + i));
    g->addWidget(ColorComboBox, row++, 1, 1, 3);
    g->addWidget(Caption(QStringLiteral("x8xStyleLabel"), panel), row, 0);
    StyleComboBox = Named<QComboBox>(QStringLiteral("StyleComboBox"), panel);
    StyleComboBox->setItemDelegate(new TStyleDelegate(StyleComboBox));
    StyleComboBox->setIconSize(QSize(36, 14));
    for (int i = 0; i < 3; ++i)
        StyleComboBox->addItem(StyleSample(i), Txt(54 + i));
    g->addWidget(StyleComboBox, row++, 1, 1, 3);
    // SensMinMaxLabel is created and hidden but never put in the layout; FillChannel sets whether
    // the checkbox is visible for each channel.
    SensMinMaxLabel = Caption(QStringLiteral("SensMinMaxLabel"), panel);
    SensMinMaxCheckBox = Named<QCheckBox>(QStringLiteral("x22xSensMinMaxCheckBox"), panel);
    g->addWidget(SensMinMaxCheckBox, row++, 1, 1, 4);
    SensMinMaxLabel->hide();
    g->addWidget(Caption(QStringLiteral("x9xCommentLabel"), panel), row, 0, Qt::AlignTop);
    CommentMemo = Named<QPlainTextEdit>(QStringLiteral("CommentMemo"), panel);
    CommentMemo->setMinimumHeight(70);
    g->addWidget(CommentMemo, row++, 1, 1, 4);
    // Column 4, the unit labels, takes the spare width.
    g->setColumnStretch(4, 1);
    return panel;
}

QWidget* TSettingsForm::BuildGeneralPanel()
{
    auto* panel = Named<QWidget>(QStringLiteral("GeneralPanel"), Pages);
    auto* g = new QGridLayout(panel);
    // The time unit text is read once and shared by both time range rows.
    const QString timeUnit = QString::fromStdString(logic_.TimeUnitText());
    int row = 0;
    const auto rangeRow = [&](const QString& caption, QLineEdit*& lo, const QString& loName, QLineEdit*& hi,
                              const QString& hiName, int toNumber) {
        g->addWidget(Caption(caption, panel), row, 0);
        lo = Named<QLineEdit>(loName, panel);
        hi = Named<QLineEdit>(hiName, panel);
        g->addWidget(lo, row, 1);
        g->addWidget(Caption(QStringLiteral("x12xToLabel%1").arg(toNumber), panel), row, 2);
        g->addWidget(hi, row, 3);
        auto* unit = Caption(QStringLiteral("TimeUnitLabel%1").arg(toNumber), panel);
        unit->setText(timeUnit);
        g->addWidget(unit, row, 4);
        ++row;
    };
    rangeRow(QStringLiteral("x10xTimeFullRangeLabel"), TimeFullLoRangeEdit, QStringLiteral("TimeFullLoRangeEdit"),
             TimeFullHiRangeEdit, QStringLiteral("TimeFullHiRangeEdit"), 4);
    // The full time range is display only; FillGeneral fills it from logic_.TimeFullLoText and
    // TimeFullHiText.
    TimeFullLoRangeEdit->setReadOnly(true);
    TimeFullHiRangeEdit->setReadOnly(true);
    rangeRow(QStringLiteral("x11xTimeCurrentRangeLabel"), TimeCurrentLoRangeEdit,
             QStringLiteral("TimeCurrentLoRangeEdit"), TimeCurrentHiRangeEdit, QStringLiteral("TimeCurrentHiRangeEdit"),
             5);
    TimeWithDateCheckBox = Named<QCheckBox>(QStringLiteral("x13xTimeWithDateCheckBox"), panel);
    g->addWidget(TimeWithDateCheckBox, row++, 1, 1, 4);
    // Whether the date option shows is decided once, when the panel is built.
    TimeWithDateCheckBox->setVisible(logic_.ShowsWithDate());

    auto* axes = new QGridLayout;
    axes->addWidget(Caption(QStringLiteral("x14xLeftYAxisLabel"), panel), 0, 0);
    axes->addWidget(Caption(QStringLiteral("x15xRightYAxisLabel"), panel), 0, 1);
    LeftYAxisCheckListBox = CheckList(QStringLiteral("LeftYAxisCheckListBox"), panel);
    RightYAxisCheckListBox = CheckList(QStringLiteral("RightYAxisCheckListBox"), panel);
    axes->addWidget(LeftYAxisCheckListBox, 1, 0);
    axes->addWidget(RightYAxisCheckListBox, 1, 1);
    g->addLayout(axes, row++, 0, 1, 5);

    g->addWidget(Caption(QStringLiteral("x16xXAxisLabel"), panel), row, 0);
    XAxisComboBox = Named<QComboBox>(QStringLiteral("XAxisComboBox"), panel);
    // Entry 0 is time, and entry c + 1 is channel c, so an X axis index of -1 (time) maps to combo
    // entry 0.
    XAxisComboBox->addItem(QString::fromStdString(logic_.TimeTitle()));
    for (int c = 0; c < logic_.ChannelCount(); ++c)
        XAxisComboBox->addItem(QString::fromStdString(logic_.Channel(c).Name));
    g->addWidget(XAxisComboBox, row++, 1, 1, 3);
    MinMaxLabel = Caption(QStringLiteral("x17xMinMaxLabel"), panel);
    g->addWidget(MinMaxLabel, row, 0);
    MinMaxComboBox = Named<QComboBox>(QStringLiteral("x18x20xMinMaxComboBox"), panel);
    g->addWidget(MinMaxComboBox, row++, 1, 1, 3);
    MinMaxLabel->setVisible(logic_.ShowsMinMax());
    MinMaxComboBox->setVisible(logic_.ShowsMinMax());
    g->setColumnStretch(4, 1);
    // The stretch row below the last control keeps the controls packed at the top.
    g->setRowStretch(row, 1);
    // Each X axis change re-evaluates which Y axis entries are enabled.
    connect(XAxisComboBox, &QComboBox::currentIndexChanged, this, [this] { FollowXAxis(); });
    return panel;
}

void TSettingsForm::FillGeneral()
{
    const graph::TGeneralPage p = logic_.GeneralTexts();
    TimeFullLoRangeEdit->setText(QString::fromStdString(logic_.TimeFullLoText));
    TimeFullHiRangeEdit->setText(QString::fromStdString(logic_.TimeFullHiText));
    TimeCurrentLoRangeEdit->setText(QString::fromStdString(p.TimeCurrentLoRange));
    TimeCurrentHiRangeEdit->setText(QString::fromStdString(p.TimeCurrentHiRange));
    TimeWithDateCheckBox->setChecked(p.WithDate);
    for (auto* list : {LeftYAxisCheckListBox, RightYAxisCheckListBox}) {
        // Bit c of the mask puts channel c on that axis; a mask of 5 (binary 101) checks channels
        // 0 and 2.
        const std::int32_t bits = list == LeftYAxisCheckListBox ? p.LeftYAxis : p.RightYAxis;
        list->clear();
        for (int c = 0; c < logic_.ChannelCount(); ++c) {
            auto* item = new QListWidgetItem(QString::fromStdString(logic_.Channel(c).Name), list);
            // The unsigned cast lets bit 31 shift like every other bit.
            item->setCheckState((static_cast<std::uint32_t>(bits) >> c) & 1u ? Qt::Checked : Qt::Unchecked);
        }
    }
    XAxisComboBox->setCurrentIndex(p.XAxisIndex + 1);
    MinMaxComboBox->setCurrentIndex(p.ShowTableMinMax);
    // setCurrentIndex signals only when the index actually changes, so the enabling is refreshed
    // explicitly here.
    FollowXAxis();
}

void TSettingsForm::FollowXAxis()
{
    const int x = XAxisComboBox->currentIndex() - 1;
    for (auto* list : {LeftYAxisCheckListBox, RightYAxisCheckListBox})
        for (int c = 0; c < list->count(); ++c) {
            QListWidgetItem* item = list->item(c);
            // A disabled entry keeps its check state, and LeavePage reads the check state of every
            // entry, enabled or not.
            Qt::ItemFlags f = Qt::ItemIsUserCheckable | Qt::ItemIsSelectable;
            if (logic_.AxisEntryEnabled(c, x))
                f |= Qt::ItemIsEnabled;
            item->setFlags(f);
        }
}

void TSettingsForm::FillChannel(int c)
{
    const graph::TChannelPage p = logic_.ChannelTexts(c);
    const graph::TSensorSettings& s = logic_.Channel(c);
    CustomNameEdit->setText(QString::fromStdString(p.CustomName));
    DeviceLoRangeEdit->setText(QString::fromStdString(logic_.DeviceRangeText(c, false)));
    DeviceHiRangeEdit->setText(QString::fromStdString(logic_.DeviceRangeText(c, true)));
    FullLoRangeEdit->setText(QString::fromStdString(p.FullLoRange));
    FullHiRangeEdit->setText(QString::fromStdString(p.FullHiRange));
    CurrentLoRangeEdit->setText(QString::fromStdString(p.CurrentLoRange));
    CurrentHiRangeEdit->setText(QString::fromStdString(p.CurrentHiRange));
    // All channels share these edits, so error marks left by another channel's page are cleared.
    for (QLineEdit* e : {FullLoRangeEdit, FullHiRangeEdit, CurrentLoRangeEdit, CurrentHiRangeEdit})
        MarkFieldValid(e, true);
    // The unit labels are found by the names rangeRow gave them; a name that is not found is
    // skipped.
    for (int k = 1; k <= 3; ++k)
        if (auto* unit = SettingsPanel->findChild<QLabel*>(QStringLiteral("UnitLabel%1").arg(k)))
            unit->setText(QString::fromStdString(s.UnitText));
    ActiveCheckBox->setChecked(p.Visible);
    ColorComboBox->setCurrentIndex(p.ColorIndex);
    StyleComboBox->setCurrentIndex(p.Style);
    CommentMemo->setPlainText(QString::fromStdString(p.Comment));
    SensMinMaxCheckBox->setChecked(p.ShowMinMax);
    SensMinMaxCheckBox->setVisible(logic_.ShowsMinMax());
}

void TSettingsForm::ShowPage(int page)
{
    page_ = page;
    if (page == 0) {
        // The axis lists follow the visibility chosen on the channel pages.
        FollowXAxis();
        Pages->setCurrentWidget(GeneralPanel);
    } else {
        FillChannel(page - 1);
        Pages->setCurrentWidget(SettingsPanel);
    }
}

QLineEdit* TSettingsForm::FieldNamed(const std::string& name) const
{
    // A field name gains the suffix "Edit": FullLoRange finds FullLoRangeEdit. An unknown name
    // returns null.
    return findChild<QLineEdit*>(QString::fromStdString(name) + QStringLiteral("Edit"));
}

bool TSettingsForm::LeavePage()
{
    graph::TPageVerdict verdict;
    if (page_ == 0) {
        graph::TGeneralPage p = logic_.GeneralTexts();
        // Both masks are rebuilt from zero. Only the first 32 entries fit in the 32-bit masks; any
        // entries beyond that are ignored.
        p.LeftYAxis = p.RightYAxis = 0;
        for (int c = 0; c < LeftYAxisCheckListBox->count() && c < 32; ++c) {
            if (LeftYAxisCheckListBox->item(c)->checkState() == Qt::Checked)
                p.LeftYAxis |= static_cast<std::int32_t>(1u << c);
            if (RightYAxisCheckListBox->item(c)->checkState() == Qt::Checked)
                p.RightYAxis |= static_cast<std::int32_t>(1u << c);
        }
        p.XAxisIndex = XAxisComboBox->currentIndex() - 1;
        p.WithDate = TimeWithDateCheckBox->isChecked();
        // currentIndex is -1 when no entry is current; that case is stored as 0.
        p.ShowTableMinMax = std::max(MinMaxComboBox->currentIndex(), 0);
        p.TimeCurrentLoRange = TimeCurrentLoRangeEdit->text().toStdString();
        p.TimeCurrentHiRange = TimeCurrentHiRangeEdit->text().toStdString();
        // After a passing check the time range texts are copied back from p, so any rewriting
        // LeaveGeneralPage does to them shows up in the edits.
        verdict = logic_.LeaveGeneralPage(p);
        if (verdict.Ok()) {
            TimeCurrentLoRangeEdit->setText(QString::fromStdString(p.TimeCurrentLoRange));
            TimeCurrentHiRangeEdit->setText(QString::fromStdString(p.TimeCurrentHiRange));
        }
    } else {
        // The channel page is rebuilt from the controls into a fresh struct; the page index minus
        // 1 is the channel.
        graph::TChannelPage p;
        p.CustomName = CustomNameEdit->text().toStdString();
        p.Comment = CommentMemo->toPlainText().toStdString();
        p.FullLoRange = FullLoRangeEdit->text().toStdString();
        p.FullHiRange = FullHiRangeEdit->text().toStdString();
        p.CurrentLoRange = CurrentLoRangeEdit->text().toStdString();
        p.CurrentHiRange = CurrentHiRangeEdit->text().toStdString();
        p.ColorIndex = ColorComboBox->currentIndex();
        p.Style = StyleComboBox->currentIndex();
        p.Visible = ActiveCheckBox->isChecked();
        p.ShowMinMax = SensMinMaxCheckBox->isChecked();
        verdict = logic_.LeaveChannelPage(page_ - 1, p);
    }
    if (verdict.Ok()) {
        // Success clears the error marks on every editable line edit of both panels.
        for (QLineEdit* e : findChildren<QLineEdit*>())
            if (!e->isReadOnly())
                MarkFieldValid(e, true);
        return true;
    }
    QLineEdit* field = FieldNamed(verdict.Field);
    // A verdict that names a known field is reported at that edit through CheckField, whose result
    // becomes this method's result.
    if (field)
        return CheckField(field, QString::fromStdString(verdict.Message));
    MessageBox(QString::fromStdString(verdict.Message), {}, MB_OK | MB_ICONERROR);
    return false;
}

bool TSettingsForm::SelectPage(int page)
{
    // Out-of-range pages are refused without touching the tab bar.
    if (page < 0 || page >= PageControl->count())
        return false;
    PageControl->setCurrentIndex(page);
    // Moving the bar runs the change handler, which may refuse to leave the current page; page_
    // equals page only if the switch happened or the page was already current.
    return page_ == page;
}

void TSettingsForm::Ok()
{
    // The current page's own check runs first; a nonzero OkCheck result is the number of the error
    // text to show.
    if (!LeavePage())
        return;
    if (const int n = logic_.OkCheck()) {
        try {
            ShowErrorAndAbort(Txt(n));
        } catch (const ESilentAbort&) {
        }
        return;
    }
    // Write-back happens only after both checks pass; Cancel closes through reject without it.
    logic_.WriteBack();
    accept();
}

void TSettingsForm::keyPressEvent(QKeyEvent* event)
{
    // Enter inside the comment memo inserts a line break instead of confirming the dialog.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !CommentMemo->hasFocus()) {
        Ok();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TSettingsForm::Execute(graph::TGraphicView& view, int n, QWidget* parent)
{
    // Without a recording no dialog opens and the result is false.
    if (!view.Recording)
        return false;
    TSettingsForm f(view, n, parent);
    return f.exec() == QDialog::Accepted;
}

// ---- TScaleSettingsForm

TScaleSettingsForm::TScaleSettingsForm(graph::TGraphicView& view, QWidget* parent) : QDialog(parent), view_(view)
{
    setObjectName(QStringLiteral("TScaleSettingsForm"));
    TDialogFrame frame = BuildDialogFrame(this, Txt(kScaleBase));
    auto* box = new QVBoxLayout(frame.main);
    RasterComboBox = Named<QComboBox>(QStringLiteral("x1x5xRasterComboBox"), frame.main);
    TogetherComboBox = Named<QComboBox>(QStringLiteral("x6x7xTogetherComboBox"), frame.main);
    RasterComboBox->setMinimumWidth(320);
    box->addWidget(RasterComboBox);
    box->addWidget(TogetherComboBox);
    box->addStretch(1);
    OkLabel = AddBottomButton(frame, QStringLiteral("OkLabel"));
    CancelLabel = AddBottomButton(frame, QStringLiteral("CancelLabel"));
    ApplyQtCaptions(this, kScaleBase);
    // The stored raster value is used directly as the combo index, and Together as entry 0 or 1.
    const graph::TScaleSettings s = graph::TScaleSettings::From(view);
    RasterComboBox->setCurrentIndex(s.Raster);
    TogetherComboBox->setCurrentIndex(s.Together ? 1 : 0);
    connect(OkLabel, &TButtonLabel::clicked, this, &TScaleSettingsForm::Ok);
    connect(CancelLabel, &TButtonLabel::clicked, this, &QDialog::reject);
}

void TScaleSettingsForm::Ok()
{
    graph::TScaleSettings s;
    s.Raster = RasterComboBox->currentIndex();
    s.Together = TogetherComboBox->currentIndex() == 1;
    // The values are stored into the view without any check, then the dialog closes as accepted.
    s.Store(view_);
    accept();
}

void TScaleSettingsForm::keyPressEvent(QKeyEvent* event)
{
    // Enter always confirms, since this dialog has no multi-line field.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Ok();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TScaleSettingsForm::Execute(graph::TGraphicView& view, QWidget* parent)
{
    TScaleSettingsForm f(view, parent);
    return f.exec() == QDialog::Accepted;
}

} // namespace vro::app
