/*
 * Implements three setup editors on the common frame: sensors, triggers and CAN messages. Each
 * frame owns an editor object from the device layer and switches between a list view and a
 * settings view. The list has one check box and one clickable summary per entry. A click loads
 * that entry's settings into the shared caption/field rows. OK in the list ends the whole editor;
 * OK in the settings validates them and returns to the list. Controls are filled from the editor's
 * fields and read back just before the editor acts. The flags building_, filling_ and box_filling_
 * mute the change handlers while the code itself sets the controls. The sensor and CAN frames poll
 * their editor on a timer while the list shows.
 */
#include "app/setup/itemframes.h"

#include "app/look/apptext.h"
#include "app/look/buttonlabel.h"
#include "device/setup/vro8setup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vro::app {

namespace {

// fromStdString reads the editor's std::string texts as UTF-8.
QString Q(const std::string& s) { return QString::fromStdString(s); }

QLabel* BoldHeading(QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QStringLiteral("HeadingLabel"));
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

// A summary styled as a link, with dark blue text and a hand cursor; the sensor frame's ShowList
// resets both for each row.
TButtonLabel* Summary(const QString& name, QWidget* parent)
{
    auto* l = new TButtonLabel(name, parent);
    l->setCursor(Qt::PointingHandCursor);
    l->setStyleSheet(QStringLiteral("color: #000080;"));
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return l;
}

// The combination drawing of the trigger editor.
class TTriggerDrawingBox : public QWidget {
public:
    // The size is fixed and the painter is not scaled, so the drawing's coordinates are pixels in
    // this box.
    explicit TTriggerDrawingBox(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("CombinationPaintBox"));
        setFixedSize(140, 110);
    }
    // Set by the frame before update(); paintEvent turns it into lines and boxes through
    // Vro8TriggerDrawing.
    int Combination = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0xE0, 0xE0, 0xE0));
        p.setPen(Qt::black);
        const vro::TVro8TriggerDrawing d = vro::Vro8TriggerDrawing(Combination);
        for (const auto& l : d.Lines)
            p.drawLine(l.X1, l.Y1, l.X2, l.Y2);
        for (const auto& b : d.Boxes) {
            // W - 1 and H - 1 because drawRect with a one-pixel pen covers one pixel more than the
            // given size. The text uses the full box, so the "&" is centred inside the frame.
            p.drawRect(b.X, b.Y, b.W - 1, b.H - 1);
            p.drawText(QRect(b.X, b.Y, b.W, b.H), Qt::AlignCenter, QStringLiteral("&"));
        }
    }
};

} // namespace

// ---- sensor ------------------------------------------------------------------------------------

TVro8SensorSetupFrame::TVro8SensorSetupFrame(vro::TVro8Setup& setup, bool readBlock, QWidget* parent)
    : TVroEditorFrame(QStringLiteral("TVro8SensorSetupFrame"), vro::TVro8SensorEditor::TextBase, setup, parent),
      editor_(setup), readBlock_(readBlock)
{
    auto* hint = new QLabel(this);
    hint->setObjectName(QStringLiteral("x2xHintLabel"));
    // Inserting at 0, 1 and 2 puts the hint, the channel list and the heading above the rows panel
    // that the base frame added.
    MainLayout()->insertWidget(0, hint);
    list_ = new QWidget(this);
    list_->setObjectName(QStringLiteral("ListPanel"));
    listGrid_ = new QGridLayout(list_);
    listGrid_->setVerticalSpacing(5);
    listGrid_->setColumnStretch(1, 1);
    MainLayout()->insertWidget(1, list_);
    heading_ = BoldHeading(this);
    MainLayout()->insertWidget(2, heading_);
    name_ = AddEdit(QStringLiteral("x15xNameLabel"), QStringLiteral("NameEdit"));
    name_->setMaxLength(32);
    mode_ = AddCombo(QStringLiteral("x17xModeLabel"), QStringLiteral("ModusComboBox"));
    signal_ = AddCombo(QStringLiteral("x16xSignalLabel"), QStringLiteral("InputSignalComboBox"));
    lo_ = AddEdit(QStringLiteral("x18xLoRangeLabel"), QStringLiteral("LoRangeEdit"));
    hi_ = AddEdit(QStringLiteral("x19xHiRangeLabel"), QStringLiteral("HiRangeEdit"));
    unit_ = AddCombo(QStringLiteral("x20xUnitLabel"), QStringLiteral("UnitComboBox"));
    decimals_ = AddCombo(QStringLiteral("x21xDecimalsLabel"), QStringLiteral("x44x47xDecimalFormatComboBox"));
    volume_ = AddEdit(QStringLiteral("x28xVolumeLabel"), QStringLiteral("VolEdit"));
    pressure_ = AddEdit(QStringLiteral("x29xPressureLabel"), QStringLiteral("PressureEdit"));
    factor_ = AddEdit(QStringLiteral("x32xFactorLabel"), QStringLiteral("FactorEdit"));
    // The stretch after the rows keeps them at the top of the panel.
    MainLayout()->addStretch(1);
    // Called after every row exists, so each caption label receives its text.
    ApplyCaptions();
    connect(mode_, &QComboBox::currentIndexChanged, this, [this](int) {
        if (building_)
            return;
        // A new mode can change the applicable rows and units. So the current inputs go into the
        // editor first, then the editor recomputes, and the settings view is rebuilt.
        TakeSettings();
        editor_.ModeChanged();
        ShowSettings();
    });
    connect(decimals_, &QComboBox::currentIndexChanged, this, [this](int) {
        if (building_)
            return;
        // The editor reformats the volume for the new decimal format, and only that field is
        // written back.
        TakeSettings();
        editor_.DecimalsChanged();
        const QSignalBlocker b(volume_);
        volume_->setText(Q(editor_.Volume));
    });
    // Every 3 s RefreshTick updates the list from the recorder.
    timer_.setInterval(3000);
    connect(&timer_, &QTimer::timeout, this, [this] { RefreshTick(); });
}

bool TVro8SensorSetupFrame::Open()
{
    building_ = true;
    // The list is shown even after a failed read, but polling starts only on success.
    const bool ok = Guarded([this] { editor_.Open(readBlock_); });
    building_ = false;
    ShowList();
    if (ok)
        timer_.start();
    return ok;
}

void TVro8SensorSetupFrame::RefreshTick()
{
    // Polling skips the settings view; the timer keeps running and tries again on the next tick.
    if (editor_.InSettings())
        return;
    // Stopped during the read. After a failure it stays stopped, so polling ends at the first
    // reported error instead of repeating the report on every tick.
    timer_.stop();
    if (Guarded([this] { editor_.Refresh(); })) {
        ShowList();
        timer_.start();
    }
}

void TVro8SensorSetupFrame::BuildList()
{
    // Takes each item out of the grid and deletes its widget, which also drops that widget's
    // connections.
    while (QLayoutItem* item = listGrid_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    int row = 0;
    for (std::size_t i = 0; i < editor_.Rows.size(); ++i) {
        const auto& r = editor_.Rows[i];
        auto* box = new QCheckBox(Q(r.Caption), list_);
        // Channels are named by letter from their index; for example, index 2 gives
        // ChannelCCheckBox. ShowList finds the widgets again by these names.
        box->setObjectName(QStringLiteral("Channel%1CheckBox").arg(QChar('A' + static_cast<int>(i))));
        auto* summary = Summary(QStringLiteral("Channel%1Label").arg(QChar('A' + static_cast<int>(i))), list_);
        listGrid_->addWidget(box, row, 0);
        listGrid_->addWidget(summary, row, 1);
        const int record = static_cast<int>(i);
        // A toggle goes to the recorder at once through the editor. building_ mutes it while
        // ShowList sets the boxes.
        connect(box, &QCheckBox::toggled, this, [this, record](bool on) {
            if (!building_)
                Guarded([this, record, on] { editor_.SetActive(record, on); });
        });
        // The summary always opens the channel's settings; the editor decides whether a channel
        // may be opened.
        connect(summary, &TButtonLabel::clicked, this, [this, record] { OpenSettings(record); });
        ++row;
        for (std::size_t j = 0; j < r.Subs.size(); ++j) {
            auto* sub = new QCheckBox(Q(r.Subs[j].Caption), list_);
            // Sub-channels are numbered from 1 within their channel; for example, the second sub
            // of index 1 is ChannelBSub2CheckBox.
            sub->setObjectName(QStringLiteral("Channel%1Sub%2CheckBox").arg(QChar('A' + record)).arg(j + 1));
            auto* label = new QLabel(Q(r.Subs[j].Label), list_);
            label->setObjectName(QStringLiteral("Channel%1Sub%2Label").arg(QChar('A' + record)).arg(j + 1));
            listGrid_->addWidget(sub, row, 0);
            listGrid_->addWidget(label, row, 1);
            const int s = static_cast<int>(j);
            connect(sub, &QCheckBox::toggled, this, [this, record, s](bool on) {
                if (!building_)
                    Guarded([this, record, s, on] { editor_.SetSubActive(record, s, on); });
            });
            ++row;
        }
    }
    // Records the sub counts the grid was built for; ShowList compares the editor's current counts
    // with these.
    builtSubs_.clear();
    for (const auto& r : editor_.Rows)
        builtSubs_.push_back(r.Subs.size());
}

void TVro8SensorSetupFrame::ShowList()
{
    building_ = true;
    // Rebuilt when the rows changed (smart flags), else only updated.
    std::vector<std::size_t> subs;
    for (const auto& r : editor_.Rows)
        subs.push_back(r.Subs.size());
    // Only a change in the number of channels or of any channel's subs rebuilds the grid. For
    // example, counts {1, 0} after {2, 0} rebuild; equal counts only update texts and states.
    const bool rebuild = subs != builtSubs_;
    if (rebuild)
        BuildList();
    for (std::size_t i = 0; i < editor_.Rows.size(); ++i) {
        const auto& r = editor_.Rows[i];
        const QChar letter('A' + static_cast<int>(i));
        // The lookups by name depend on the grid matching the current rows, which the rebuild
        // check above keeps true.
        list_->findChild<QCheckBox*>(QStringLiteral("Channel%1CheckBox").arg(letter))->setChecked(r.Checked);
        auto* summary = list_->findChild<TButtonLabel*>(QStringLiteral("Channel%1Label").arg(letter));
        summary->setText(Q(r.Summary));
        // A CAN-Bus input is a plain label.
        summary->setEnabled(true);
        summary->setCursor(r.Clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
        summary->setStyleSheet(r.Clickable ? QStringLiteral("color: #000080;") : QString());
        summary->setProperty("vroClickable", r.Clickable);
        for (std::size_t j = 0; j < r.Subs.size(); ++j) {
            auto* sub = list_->findChild<QCheckBox*>(QStringLiteral("Channel%1Sub%2CheckBox").arg(letter).arg(j + 1));
            sub->setChecked(r.Subs[j].Checked);
            sub->setEnabled(r.Subs[j].Enabled);
        }
    }
    building_ = false;
    list_->show();
    // List view: the list and the hint show, and the heading, rows and Cancel are hidden. OK here
    // calls editor_.Ok().
    findChild<QLabel*>(QStringLiteral("x2xHintLabel"))->show();
    heading_->hide();
    RowsPanel()->hide();
    CancelLabel()->hide();
}

bool TVro8SensorSetupFrame::OpenSettings(int record)
{
    // If the editor refuses the channel, the list view stays as it is.
    if (!editor_.OpenSettings(record))
        return false;
    building_ = true;
    heading_->setText(Q(editor_.Heading));
    name_->setText(Q(editor_.Name));
    Fill(decimals_, editor_.Decimals);
    Fill(signal_, editor_.Signal);
    Fill(mode_, editor_.Mode);
    lo_->setText(Q(editor_.LoRange));
    hi_->setText(Q(editor_.HiRange));
    volume_->setText(Q(editor_.Volume));
    pressure_->setText(Q(editor_.Pressure));
    factor_->setText(Q(editor_.Factor));
    building_ = false;
    // Clearing after filling keeps a field refused in an earlier channel from staying marked.
    ClearMarks();
    ShowSettings();
    return true;
}

void TVro8SensorSetupFrame::ShowSettings()
{
    // The unit list is rebuilt on each show because it follows the editor's current state. A
    // free-text unit is edited in place; otherwise the matching entry is selected.
    building_ = true;
    {
        const QSignalBlocker b(unit_);
        unit_->clear();
        for (const std::string& u : editor_.UnitList)
            unit_->addItem(Q(u));
        unit_->setEditable(editor_.UnitFreeText);
        if (editor_.UnitFreeText)
            unit_->setEditText(Q(editor_.Unit));
        else
            unit_->setCurrentText(Q(editor_.Unit));
    }
    building_ = false;
    // The name row always comes first, followed by the editor's rows in the editor's order.
    // PlaceRows also sets the Tab order to match.
    std::vector<std::string> rows{"NameEdit"};
    for (const std::string& r : editor_.SettingsRows())
        rows.push_back(r);
    PlaceRows(rows);
    list_->hide();
    findChild<QLabel*>(QStringLiteral("x2xHintLabel"))->hide();
    heading_->show();
    RowsPanel()->show();
    CancelLabel()->setVisible(editor_.CancelShown());
}

void TVro8SensorSetupFrame::TakeSettings()
{
    // Copies every settings control into the editor, whether its row shows or not. The change
    // handlers call it before asking the editor to recompute.
    editor_.Name = name_->text().toStdString();
    Take(decimals_, editor_.Decimals);
    Take(signal_, editor_.Signal);
    Take(mode_, editor_.Mode);
    editor_.LoRange = lo_->text().toStdString();
    editor_.HiRange = hi_->text().toStdString();
    editor_.Volume = volume_->text().toStdString();
    editor_.Pressure = pressure_->text().toStdString();
    editor_.Factor = factor_->text().toStdString();
    // currentText gives the typed text for a free-text unit and the selected entry otherwise.
    editor_.Unit = unit_->currentText().toStdString();
}

void TVro8SensorSetupFrame::OnOk()
{
    // In the list view OK ends the whole editor. The timer stops and the frame closes only when
    // that call succeeded.
    if (!editor_.InSettings()) {
        if (Guarded([this] { editor_.Ok(); })) {
            timer_.stop();
            Close();
        }
        return;
    }
    TakeSettings();
    ClearMarks();
    vro::TVro8EditResult r;
    // A communication error leaves r empty and ok false, so the settings view stays without a
    // field mark.
    const bool ok = Guarded([this, &r] { r = editor_.SettingsOk(); });
    // Cancel's visibility follows the editor's state after the attempt, refused or not.
    CancelLabel()->setVisible(editor_.CancelShown());
    // The frame returns to the list only when the call went through and no field was refused; a
    // refused field is marked and the settings stay open.
    if (ok && Mark(r))
        ShowList();
}

void TVro8SensorSetupFrame::OnCancel()
{
    // Outside the settings view Cancel does nothing; it is hidden there.
    if (editor_.InSettings()) {
        editor_.SettingsCancel();
        ShowList();
    }
}

// ---- trigger -----------------------------------------------------------------------------------

TVro8TriggerSetupFrame::TVro8TriggerSetupFrame(vro::TVro8Setup& setup, bool readChannels, QWidget* parent)
    : TVroEditorFrame(QStringLiteral("TVro8TriggerSetupFrame"), vro::TVro8TriggerEditor::TextBase, setup, parent),
      editor_(setup), readChannels_(readChannels)
{
    main_ = new QWidget(this);
    main_->setObjectName(QStringLiteral("MainViewPanel"));
    auto* grid = new QGridLayout(main_);
    grid->setColumnStretch(1, 1);
    auto* events = new QLabel(main_);
    events->setObjectName(QStringLiteral("x18xEventsLabel"));
    grid->addWidget(events, 0, 0, 1, 2);
    // Four event slots are always created; ShowMain hides those beyond the editor's event count.
    // The names run from x19xTrigger1CheckBox to x22xTrigger4CheckBox.
    for (int i = 0; i < 4; ++i) {
        boxes_[i] = new QCheckBox(main_);
        boxes_[i]->setObjectName(QStringLiteral("x%1xTrigger%2CheckBox").arg(19 + i).arg(i + 1));
        summaries_[i] = Summary(QStringLiteral("Trigger%1Label").arg(i + 1), main_);
        summaries_[i]->setWordWrap(true);
        grid->addWidget(boxes_[i], 1 + i, 0);
        grid->addWidget(summaries_[i], 1 + i, 1);
        // Each toggle goes to the recorder at once, and the main view is redrawn so the summaries
        // follow. filling_ mutes this while ShowMain sets the boxes.
        connect(boxes_[i], &QCheckBox::toggled, this, [this, i](bool on) {
            if (filling_)
                return;
            Guarded([this, i, on] { editor_.SetActive(i, on); });
            ShowMain();
        });
        connect(summaries_[i], &TButtonLabel::clicked, this, [this, i] { OpenEvent(i); });
    }
    auto* comb = new QLabel(main_);
    comb->setObjectName(QStringLiteral("x6xCombinationLabel"));
    combination_ = new QComboBox(main_);
    combination_->setObjectName(QStringLiteral("x7x11xCommonTriggerComboBox"));
    grid->addWidget(comb, 5, 0);
    // Aligned, so that the fixed-size drawing does not narrow the summaries' column.
    grid->addWidget(combination_, 5, 1, Qt::AlignLeft);
    drawing_ = new TTriggerDrawingBox(main_);
    grid->addWidget(drawing_, 6, 1, Qt::AlignLeft | Qt::AlignTop);
    MainLayout()->insertWidget(0, main_);
    // Only the editor's selection and the drawing change here; no device call is made.
    connect(combination_, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (filling_)
            return;
        editor_.Combination.Select(i);
        static_cast<TTriggerDrawingBox*>(drawing_)->Combination = editor_.Combination.Value();
        drawing_->update();
    });

    heading_ = BoldHeading(this);
    // Index 1 puts the event heading after the main view and before the rows panel.
    MainLayout()->insertWidget(1, heading_);
    source_ = AddCombo(QStringLiteral("x12xSourceLabel"), QStringLiteral("x13x17xSourceComboBox"));
    input_ = AddCombo(QStringLiteral("x29xInputLabel"), QStringLiteral("InputComboBox"));
    edge_ = AddCombo(QStringLiteral("x32xEdgeLabel"), QStringLiteral("EdgeComboBox"));
    valueSensor_ = AddCombo(QStringLiteral("x35xValueSensorLabel"), QStringLiteral("ValueSensorComboBox"));
    valueSub_ = AddCombo(QStringLiteral("x36xValueSubLabel"), QStringLiteral("ValueSubChannelComboBox"));
    value_ = AddEdit(QStringLiteral("x48xValueLabel"), QStringLiteral("ValueEdit"));
    direction_ = AddCombo(QStringLiteral("x49xDirectionLabel"), QStringLiteral("DirectionComboBox"));
    windowSensor_ = AddCombo(QStringLiteral("x35xWindowSensorLabel"), QStringLiteral("WindowSensorComboBox"));
    windowSub_ = AddCombo(QStringLiteral("x36xWindowSubLabel"), QStringLiteral("WindowSubChannelComboBox"));
    lo_ = AddEdit(QStringLiteral("x52xLoLimitLabel"), QStringLiteral("LoLimitEdit"));
    hi_ = AddEdit(QStringLiteral("x53xHiLimitLabel"), QStringLiteral("HiLimitEdit"));
    count_ = AddEdit(QStringLiteral("x37xCountLabel"), QStringLiteral("CountEdit"));
    distance_ = AddCombo(QStringLiteral("x47xDistanceLabel"), QStringLiteral("DistanceComboBox"));
    startMode_ = AddCombo(QStringLiteral("x54xStartModeLabel"), QStringLiteral("StartModeComboBox"));
    startDate_ = AddEdit(QStringLiteral("x69xStartDateLabel"), QStringLiteral("StartDateEdit"));
    startTime_ = AddEdit(QStringLiteral("x70xStartTimeLabel"), QStringLiteral("StartTimeEdit"));
    MainLayout()->addStretch(1);
    ApplyCaptions();
    CancelLabel()->setText(FrameButtonCaption(Txt(910))); // 910: Discard
    // Source and start mode decide which rows apply: the inputs are taken, then ShowEvent refills
    // every list and picks the rows again.
    auto rerow = [this](int) {
        if (filling_)
            return;
        TakeEvent();
        ShowEvent();
    };
    connect(source_, &QComboBox::currentIndexChanged, this, rerow);
    connect(startMode_, &QComboBox::currentIndexChanged, this, rerow);
    // The second value tells ChannelChanged whether the list belongs to the window trigger.
    const std::pair<QComboBox*, bool> channelLists[] = {
        {valueSensor_, false}, {valueSub_, false}, {windowSensor_, true}, {windowSub_, true}};
    for (const auto& [b, window] : channelLists)
        connect(b, &QComboBox::currentIndexChanged, this, [this, window = window](int) {
            if (filling_)
                return;
            TakeEvent();
            editor_.ChannelChanged(window);
            // The new channel sets the editor's value and limit texts. They are written back under
            // filling_ before the rows are shown again.
            filling_ = true;
            value_->setText(Q(editor_.Value));
            lo_->setText(Q(editor_.LoLimit));
            hi_->setText(Q(editor_.HiLimit));
            filling_ = false;
            ShowEvent();
        });
}

bool TVro8TriggerSetupFrame::Open()
{
    const bool ok = Guarded([this] { editor_.Open(readChannels_); });
    // The main view is shown even after a failed read.
    ShowMain();
    return ok;
}

void TVro8TriggerSetupFrame::ShowMain()
{
    filling_ = true;
    const int n = editor_.EventCount();
    for (int i = 0; i < 4; ++i) {
        // A slot shows only when both the event count and the Active list reach it; for example, a
        // count of 3 with 4 flags shows slots 0 to 2.
        const bool has = i < n && i < static_cast<int>(editor_.Active.size());
        boxes_[i]->setVisible(has);
        summaries_[i]->setVisible(has);
        if (has) {
            boxes_[i]->setChecked(editor_.Active[static_cast<std::size_t>(i)]);
            summaries_[i]->setText(Q(editor_.Summaries[static_cast<std::size_t>(i)]));
        }
    }
    Fill(combination_, editor_.Combination);
    auto* d = static_cast<TTriggerDrawingBox*>(drawing_);
    d->Combination = editor_.Combination.Value();
    // The drawing is hidden when Setup().ComVersion() is 5.
    drawing_->setVisible(Setup().ComVersion() != 5);
    drawing_->update();
    filling_ = false;
    main_->show();
    heading_->hide();
    RowsPanel()->hide();
}

void TVro8TriggerSetupFrame::OpenEvent(int event)
{
    editor_.OpenEvent(event);
    // The editor sets the heading, choices and rows for the event; the frame only shows them.
    ShowEvent();
}

void TVro8TriggerSetupFrame::OpenForStart(int event)
{
    editor_.OpenForStart(event);
    ShowEvent();
}

void TVro8TriggerSetupFrame::ShowEvent()
{
    filling_ = true;
    heading_->setText(Q(editor_.Heading));
    Fill(source_, editor_.Source);
    Fill(input_, editor_.Input);
    Fill(edge_, editor_.Edge);
    Fill(valueSensor_, editor_.ValueSensor);
    Fill(valueSub_, editor_.ValueSub);
    Fill(direction_, editor_.Direction);
    Fill(windowSensor_, editor_.WindowSensor);
    Fill(windowSub_, editor_.WindowSub);
    Fill(distance_, editor_.Distance);
    Fill(startMode_, editor_.StartMode);
    value_->setText(Q(editor_.Value));
    lo_->setText(Q(editor_.LoLimit));
    hi_->setText(Q(editor_.HiLimit));
    count_->setText(Q(editor_.Count));
    startDate_->setText(Q(editor_.StartDate));
    startTime_->setText(Q(editor_.StartTime));
    filling_ = false;
    // Rows show in the order they were added; the editor's list only chooses which ones show.
    ShowRows(editor_.EventRows());
    main_->hide();
    heading_->show();
    RowsPanel()->show();
}

void TVro8TriggerSetupFrame::TakeEvent()
{
    Take(source_, editor_.Source);
    Take(input_, editor_.Input);
    Take(edge_, editor_.Edge);
    Take(valueSensor_, editor_.ValueSensor);
    Take(valueSub_, editor_.ValueSub);
    Take(direction_, editor_.Direction);
    Take(windowSensor_, editor_.WindowSensor);
    Take(windowSub_, editor_.WindowSub);
    Take(distance_, editor_.Distance);
    Take(startMode_, editor_.StartMode);
    editor_.Value = value_->text().toStdString();
    editor_.LoLimit = lo_->text().toStdString();
    editor_.HiLimit = hi_->text().toStdString();
    editor_.Count = count_->text().toStdString();
    editor_.StartDate = startDate_->text().toStdString();
    editor_.StartTime = startTime_->text().toStdString();
}

void TVro8TriggerSetupFrame::OnOk()
{
    if (!editor_.InEvent()) {
        // The box states are copied into Active before Ok. The loop is bounded by both the event
        // count and the list size, like ShowMain.
        for (int i = 0; i < editor_.EventCount() && i < static_cast<int>(editor_.Active.size()); ++i)
            editor_.Active[static_cast<std::size_t>(i)] = boxes_[i]->isChecked();
        if (Guarded([this] { editor_.Ok(); }))
            Close();
        return;
    }
    TakeEvent();
    ClearMarks();
    const vro::TVro8EditResult r = editor_.EventOk();
    if (r && r->Message.empty())
        return; // the write failed: the view stays, without a message
    // A refused field is marked and the event view stays open.
    if (!Mark(r))
        return;
    // After an accepted event the editor decides whether the whole frame closes or returns to the
    // main view.
    if (editor_.Closed())
        Close();
    else
        ShowMain();
}

void TVro8TriggerSetupFrame::OnCancel()
{
    // The editor's Cancel says whether to return to the main view; otherwise the frame closes.
    if (editor_.Cancel())
        ShowMain();
    else
        Close();
}

// ---- CAN ---------------------------------------------------------------------------------------

TVro8CanSetupFrame::TVro8CanSetupFrame(vro::TVro8Setup& setup, bool readBlock, QWidget* parent)
    : TVroEditorFrame(QStringLiteral("TVro8CanSetupFrame"), vro::TVro8CanEditor::TextBase, setup, parent),
      editor_(setup), readBlock_(readBlock)
{
    // The message list sits in a scroll area. It gets stretch 1 below, so it takes the free height
    // while it shows.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("ListScrollBox"));
    scroll->setWidgetResizable(true);
    list_ = new QWidget(scroll);
    list_->setObjectName(QStringLiteral("ListPanel"));
    auto* grid = new QGridLayout(list_);
    grid->setColumnStretch(1, 1);
    // Rows are fixed, one per message slot, created once here and named from Message1CheckBox up.
    for (int n = 0; n < vro::TVro8CanSetup::kMessages; ++n) {
        auto* box = new QCheckBox(list_);
        box->setObjectName(QStringLiteral("Message%1CheckBox").arg(n + 1));
        auto* summary = Summary(QStringLiteral("Message%1Label").arg(n + 1), list_);
        grid->addWidget(box, n, 0);
        grid->addWidget(summary, n, 1);
        boxes_.push_back(box);
        summaries_.push_back(summary);
        connect(box, &QCheckBox::toggled, this, [this, n](bool on) {
            // A toggle goes to the recorder at once; box_filling_ mutes it while ShowList sets the
            // boxes.
            if (!box_filling_)
                Guarded([this, n, on] { editor_.SetActive(n, on); });
        });
        connect(summary, &TButtonLabel::clicked, this, [this, n] { OpenSettings(n); });
    }
    scroll->setWidget(list_);
    MainLayout()->insertWidget(0, scroll, 1);
    heading_ = BoldHeading(this);
    MainLayout()->insertWidget(1, heading_);
    name_ = AddEdit(QStringLiteral("x5xNameLabel"), QStringLiteral("NameEdit"));
    lo_ = AddEdit(QStringLiteral("x6xLoRangeLabel"), QStringLiteral("LoRangeEdit"));
    hi_ = AddEdit(QStringLiteral("x7xHiRangeLabel"), QStringLiteral("HiRangeEdit"));
    unit_ = AddEdit(QStringLiteral("x8xUnitLabel"), QStringLiteral("UnitEdit"));
    decimals_ = AddCombo(QStringLiteral("x9xDecimalsLabel"), QStringLiteral("DecimalFormatComboBox"));
    frame_ = AddCombo(QStringLiteral("x14xFrameFormatLabel"), QStringLiteral("FrameFormatComboBox"));
    id_ = AddEdit(QStringLiteral("x17xMessageIdLabel"), QStringLiteral("MessageIdEdit"));
    offset_ = AddEdit(QStringLiteral("x18xDataOffsetLabel"), QStringLiteral("DataOffsetEdit"));
    format_ = AddCombo(QStringLiteral("x19xDataFormatLabel"), QStringLiteral("DataFormatComboBox"));
    order_ = AddCombo(QStringLiteral("x29xByteOrderLabel"), QStringLiteral("ByteOrderComboBox"));
    low_ = AddEdit(QStringLiteral("x32xLowDataLabel"), QStringLiteral("LowDataEdit"));
    high_ = AddEdit(QStringLiteral("x33xHighDataLabel"), QStringLiteral("HighDataEdit"));
    // The settings view's rows stay at the top once the list (stretch 1) is hidden.
    MainLayout()->addStretch(0);
    ApplyCaptions();
    // Polls every second while the list shows; the settings view is skipped.
    timer_.setInterval(1000);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (!editor_.InSettings()) {
            editor_.Refresh();
            ShowList();
        }
    });
}

bool TVro8CanSetupFrame::Open()
{
    const bool ok = Guarded([this] { editor_.Open(readBlock_); });
    ShowList();
    timer_.start();
    return ok;
}

void TVro8CanSetupFrame::ShowList()
{
    box_filling_ = true;
    // Bounded by both the editor's rows and the created boxes, so at most kMessages rows are
    // filled.
    for (std::size_t n = 0; n < editor_.Rows.size() && n < boxes_.size(); ++n) {
        boxes_[n]->setText(Q(editor_.Rows[n].Caption));
        boxes_[n]->setChecked(editor_.Rows[n].Checked);
        summaries_[n]->setText(Q(editor_.Rows[n].Summary));
    }
    box_filling_ = false;
    findChild<QScrollArea*>(QStringLiteral("ListScrollBox"))->show();
    heading_->hide();
    RowsPanel()->hide();
    CancelLabel()->hide();
}

void TVro8CanSetupFrame::OpenSettings(int message)
{
    editor_.OpenSettings(message);
    // Every field is filled from the editor, old marks are cleared, and then the settings view is
    // shown.
    heading_->setText(Q(editor_.Heading));
    name_->setText(Q(editor_.Name));
    lo_->setText(Q(editor_.LoRange));
    hi_->setText(Q(editor_.HiRange));
    unit_->setText(Q(editor_.Unit));
    Fill(decimals_, editor_.Decimals);
    Fill(frame_, editor_.FrameFormat);
    id_->setText(Q(editor_.MessageId));
    offset_->setText(Q(editor_.DataOffset));
    Fill(format_, editor_.DataFormat);
    Fill(order_, editor_.ByteOrder);
    low_->setText(Q(editor_.LowData));
    high_->setText(Q(editor_.HighData));
    ClearMarks();
    ShowSettings();
}

void TVro8CanSetupFrame::ShowSettings()
{
    // All rows show: this frame never hides CAN settings rows by other choices.
    ShowAllRows();
    findChild<QScrollArea*>(QStringLiteral("ListScrollBox"))->hide();
    heading_->show();
    RowsPanel()->show();
    CancelLabel()->setVisible(editor_.CancelShown());
}

void TVro8CanSetupFrame::OnOk()
{
    if (!editor_.InSettings()) {
        if (Guarded([this] { editor_.Ok(); })) {
            timer_.stop();
            Close();
        }
        return;
    }
    // Every input is copied into the editor before validation, as the sensor frame does in
    // TakeSettings.
    editor_.Name = name_->text().toStdString();
    editor_.LoRange = lo_->text().toStdString();
    editor_.HiRange = hi_->text().toStdString();
    editor_.Unit = unit_->text().toStdString();
    Take(decimals_, editor_.Decimals);
    Take(frame_, editor_.FrameFormat);
    editor_.MessageId = id_->text().toStdString();
    editor_.DataOffset = offset_->text().toStdString();
    Take(format_, editor_.DataFormat);
    Take(order_, editor_.ByteOrder);
    editor_.LowData = low_->text().toStdString();
    editor_.HighData = high_->text().toStdString();
    ClearMarks();
    vro::TVro8EditResult r;
    const bool ok = Guarded([this, &r] { r = editor_.SettingsOk(); });
    CancelLabel()->setVisible(editor_.CancelShown());
    // The frame returns to the list only when the call went through and no field was refused.
    if (ok && Mark(r))
        ShowList();
}

void TVro8CanSetupFrame::OnCancel()
{
    // Outside the settings view Cancel does nothing; it is hidden there.
    if (editor_.InSettings()) {
        editor_.SettingsCancel();
        ShowList();
    }
}

} // namespace vro::app
