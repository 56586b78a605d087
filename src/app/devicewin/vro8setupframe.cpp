/*
 * The settings page of the device window shows six setup blocks in a two-column grid inside a
 * scroll area, each as a title and a summary. A title opens that block's editor, which covers the
 * whole page. The bottom bar loads and saves the settings, either through the recorder's directory
 * or through ".vxsf" files. All of this works on setup_, the settings read from the device.
 * Actions that may change the device set refreshNeeded_, and PeriodicUpdate then reads everything
 * back once no editor is visible. Guarded wraps device operations with a ping hold, a wait cursor
 * and error reporting.
 */
#include "app/devicewin/vro8setupframe.h"

#include "app/devicewin/vroform.h"
#include "app/look/apptext.h"
#include "app/look/buttonlabel.h"
#include "app/look/captions.h"
#include "app/look/colors.h"
#include "app/look/windowlayout.h"
#include "core/text/textformat.h"
#include "core/text/texts.h"
#include "device/manager/vro8manager.h"
#include "device/vro8device.h"
#include "device/window/vro8setupstore.h"
#include "device/window/vro8setupsummary.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QScrollArea>

namespace vro::app {

namespace {

// title and summary are the object names given to the block's clickable label and to its text
// label.
struct TBlockNames {
    TVroSetupBlock block;
    const char* title;
    const char* summary;
};

// The order here fixes where each block sits in the grid: row n / 2, column n % 2. For example,
// Base (n = 3) lands in row 1, column 1, and Can (n = 5) in row 2, column 1.
const TBlockNames kBlocks[] = {
    {TVroSetupBlock::Sensors, "x8xSensorSetupLabel", "SensorSetupStateLabel"},
    {TVroSetupBlock::Triggers, "x9xTriggerSetupLabel", "TriggerSetupStateLabel"},
    {TVroSetupBlock::Recording, "x10xRecordingSetupLabel", "RecordingSetupStateLabel"},
    {TVroSetupBlock::Base, "x71xBaseSetupLabel", "BaseSetupStateLabel"},
    {TVroSetupBlock::Display, "x70xDisplaySetupLabel", "DisplaySetupStateLabel"},
    {TVroSetupBlock::Can, "x80xCanSetupLabel", "CanSetupStateLabel"},
};

// The destructor also runs during stack unwinding, so the cursor is restored when an operation
// throws.
struct TWaitCursor {
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
};

QString Joined(const std::vector<std::string>& lines) { return QString::fromStdString(vro::JoinLines(lines)); }

} // namespace

// A modal list of the recorder's stored settings; a click passes that line's position in the
// filled lines to onChoose.
TVroSettingsListForm::TVroSettingsListForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TVroSettingsListForm"));
    setModal(true);
    setWindowTitle(Txt(1299)); // 1299: Settings in the Vro
    StyleWindowBackground(this);
    resize(340, 300);
    auto* layout = new QVBoxLayout(this);
    auto* caption = new QLabel(Txt(1300), this); // 1300: Please choose your settings
    caption->setObjectName(QStringLiteral("CaptionLabel"));
    layout->addWidget(caption);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("SettingsListBox"));
    layout->addWidget(list_);
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // A click on the placeholder line of an empty list is ignored.
        if (empty_ || !item || !onChoose)
            return;
        onChoose(item->data(Qt::UserRole).toInt());
    });
}

void TVroSettingsListForm::Fill(const std::vector<std::string>& lines)
{
    list_->clear();
    empty_ = lines.empty();
    if (empty_) {
        // The placeholder is only enabled, not selectable, and it carries no index.
        auto* item = new QListWidgetItem(Txt(531), list_); // 531: No valid files available!
        item->setFlags(Qt::ItemIsEnabled);
        return;
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        auto* item = new QListWidgetItem(QString::fromStdString(lines[i]), list_);
        item->setData(Qt::UserRole, static_cast<int>(i));
    }
}

TVro8SetupFrame::TVro8SetupFrame(TVroForm& form, QWidget* parent) : TVroPageFrame(form, parent)
{
    setObjectName(QStringLiteral("TVro8SetupFrame"));
    MarkCaptionFrame(this);
    setup_ = std::make_unique<vro::TVro8Setup>(form.Manager().Device());
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(kSpacing);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("SetupScrollBox"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* inner = MakePanel(QStringLiteral("SetupPanel"), MainPanelColor(), scroll);
    auto* grid = new QGridLayout(inner);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(8);
    int n = 0;
    for (const TBlockNames& b : kBlocks) {
        auto* block = new QWidget(inner);
        auto* v = new QVBoxLayout(block);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(2);
        auto* title = new TButtonLabel(QString::fromLatin1(b.title), block);
        title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        auto* summary = new QLabel(block);
        summary->setObjectName(QString::fromLatin1(b.summary));
        summary->setTextFormat(Qt::PlainText);
        summary->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
        v->addWidget(title);
        v->addWidget(summary);
        v->addStretch(1);
        titles_[static_cast<int>(b.block)] = title;
        summaries_[static_cast<int>(b.block)] = summary;
        // With six blocks the grid uses rows 0 to 2.
        grid->addWidget(block, n / 2, n % 2, Qt::AlignTop);
        if (b.block == TVroSetupBlock::Can)
            canBlock_ = block;
        const TVroSetupBlock which = b.block;
        connect(title, &TButtonLabel::clicked, this, [this, which] { OpenEditor(which); });
        ++n;
    }
    // Row 3 takes the spare height, so the blocks stay packed at the top.
    grid->setRowStretch(3, 1);
    scroll->setWidget(inner);
    outer->addWidget(scroll, 1);

    auto* bottom = MakePanel(QStringLiteral("BottomPanel"), BottomPanelColor(), this);
    bottom->setFixedHeight(kLineHeight + 10);
    auto* h = new QHBoxLayout(bottom);
    h->setContentsMargins(4, 2, 4, 2);
    h->addStretch(1);
    const std::pair<const char*, void (TVro8SetupFrame::*)()> actions[] = {
        {"x1xLoadFromDirLabel", &TVro8SetupFrame::LoadFromDirectory},
        {"x2xSaveToDirLabel", &TVro8SetupFrame::SaveToDirectory},
    };
    for (const auto& [name, fn] : actions) {
        auto* label = new TButtonLabel(QString::fromLatin1(name), bottom);
        h->addWidget(label);
        connect(label, &TButtonLabel::clicked, this, fn);
    }
    auto* loadFile = new TButtonLabel(QStringLiteral("x3xLoadFromFileLabel"), bottom);
    auto* saveFile = new TButtonLabel(QStringLiteral("x4xSaveToFileLabel"), bottom);
    h->addWidget(loadFile);
    h->addWidget(saveFile);
    // Lambdas call these with no file name, and an empty name makes each method ask through a file
    // dialog.
    connect(loadFile, &TButtonLabel::clicked, this, [this] { LoadFromFile(); });
    connect(saveFile, &TButtonLabel::clicked, this, [this] { SaveToFile(); });
    outer->addWidget(bottom);

    ApplyQtCaptions(this, kTextBase);
    for (TButtonLabel* l : bottom->findChildren<TButtonLabel*>())
        StyleButtonLabel(l);
    for (const TBlockNames& b : kBlocks) {
        TButtonLabel* title = titles_[static_cast<int>(b.block)];
        QFont f = title->font();
        // Blocks without an editor factory keep a disabled title; every title is made bold either
        // way.
        if (VroSetupEditor(b.block)) {
            StyleButtonLabel(title);
        } else {
            title->setEnabled(false);
        }
        f.setBold(true);
        title->setFont(f);
    }
    // This is the first visibility guess; RebuildSummaries later sets it from the summary's
    // HasCan.
    canBlock_->setVisible(setup_->ComVersion() == 4);
    // Errors of the first refresh have been reported; the page stays.
    try {
        // Refresh has already reported the error before rethrowing.
        Refresh();
    } catch (const std::exception&) {
    }
}

TVro8SetupFrame::~TVro8SetupFrame()
{
    // editor_ is read through data(), so an editor that is already gone is not deleted twice.
    if (editor_)
        delete editor_.data();
}

bool TVro8SetupFrame::Guarded(const std::function<void()>& op)
{
    // The hold is taken before the try, so it lasts for the whole operation and the report, while
    // the wait cursor ends with op.
    const vro::TVroPingHold hold = Form().HoldPing();
    try {
        TWaitCursor wait;
        op();
        return true;
    } catch (const std::exception&) {
        // The false result lets callers skip the steps that depend on success.
        Form().ReportDeviceError();
        return false;
    }
}

void TVro8SetupFrame::Refresh()
{
    const vro::TVroPingHold hold = Form().HoldPing();
    try {
        TWaitCursor wait;
        setup_->ReadAll();
        Form().Manager().Device().Directory.RefreshSetups();
        RebuildSummaries();
    } catch (const std::exception&) {
        // refreshNeeded_ is cleared on failure too, so PeriodicUpdate does not retry on every
        // tick; the rethrow lets callers decide.
        Form().ReportDeviceError();
        refreshNeeded_ = false;
        throw;
    }
    refreshNeeded_ = false;
}

void TVro8SetupFrame::RebuildSummaries()
{
    vro::TVro8Device& device = Form().Manager().Device();
    vro::TVro8SubChannelText sub;
    // Without a device that has been identified, sub stays empty and the summary gets no
    // sub-channel texts.
    if (setup_->HasDevice() && device.Identified())
        sub = [&device](int input, int j) { return device.SetupBlocks.SubChannelText(input, j); };
    const vro::TVro8SetupSummary s = vro::SetupSummary(*setup_, sub);
    summaries_[0]->setText(Joined(s.SensorSetup));
    summaries_[1]->setText(Joined(s.TriggerSetup));
    summaries_[2]->setText(Joined(s.RecordingSetup));
    summaries_[3]->setText(Joined(s.BaseSetup));
    summaries_[4]->setText(Joined(s.DisplaySetup));
    summaries_[5]->setText(Joined(s.CanSetup));
    canBlock_->setVisible(s.HasCan);
}

void TVro8SetupFrame::PeriodicUpdate()
{
    // The refresh waits while an editor is visible; its errors are already reported, so they are
    // dropped here.
    if (refreshNeeded_ && !(editor_ && editor_->isVisible())) {
        try {
            Refresh();
        } catch (const std::exception&) {
        }
    }
}

void TVro8SetupFrame::OpenEditor(TVroSetupBlock block)
{
    const TVroSetupEditorFactory factory = VroSetupEditor(block);
    if (!factory)
        return;
    if (editor_)
        delete editor_.data();
    // Set before the editor opens, so the settings are read back at the first tick after the
    // editor is hidden.
    refreshNeeded_ = true;
    editor_ = factory(*this, this);
    if (editor_) {
        // The editor covers the page; resizeEvent keeps it matched to the page's size.
        editor_->setGeometry(rect());
        editor_->show();
        editor_->raise();
    }
}

void TVro8SetupFrame::resizeEvent(QResizeEvent* event)
{
    TVroPageFrame::resizeEvent(event);
    if (editor_)
        editor_->setGeometry(rect());
}

TVroSettingsListForm* TVro8SetupFrame::PrepareSettingsList()
{
    vro::TVro8Directory& dir = Form().Manager().Device().Directory;
    std::vector<std::string> lines;
    // Lines look like "Name, Nr.3"; a line's position equals its entry's position in
    // dir.Entries(), which is the index onChoose gets.
    if (!Guarded([&] {
            dir.RefreshSetups();
            for (const vro::TVro8Entry& e : dir.Entries())
                lines.push_back(e.Name + ", Nr." + std::to_string(e.Number));
        }))
        return nullptr;
    // The form is made once and reused; each call refills it.
    if (!listForm_) {
        listForm_ = new TVroSettingsListForm(this);
        listForm_->onChoose = [this](int index) {
            refreshNeeded_ = true;
            // Summaries are rebuilt only on success, but the list closes either way.
            if (Guarded([&] { setup_->LoadFromDirectory(index); }))
                RebuildSummaries();
            listForm_->accept();
        };
    }
    listForm_->Fill(lines);
    // Centred on the device window.
    const QRect owner = Form().frameGeometry();
    listForm_->move(owner.center() - listForm_->rect().center());
    return listForm_;
}

void TVro8SetupFrame::LoadFromDirectory()
{
    if (TVroSettingsListForm* list = PrepareSettingsList())
        list->exec();
}

void TVro8SetupFrame::SaveToDirectory()
{
    refreshNeeded_ = true;
    // The store may write to the recorder, so a read-back is requested first.
    Guarded([&] { vro::SaveSetupToDirectory(*setup_, Form().Manager().Device().Directory, *ui); });
}

void TVro8SetupFrame::LoadFromFile(QString fileName)
{
    if (fileName.isEmpty())
        fileName = QFileDialog::getOpenFileName(this, {}, QDir::currentPath(), QStringLiteral("*.vxsf"));
    if (fileName.isEmpty())
        return;
    // The same text 7 message, with the name, covers both a wrong extension and a failed load.
    const std::string cantOpen = vro::FormatMessage(vro::text(7), {fileName.toStdString()});
    if (!fileName.endsWith(QStringLiteral(".vxsf"))) {
        ui->ShowError(cantOpen);
        return;
    }
    try {
        setup_->LoadFromFile(fileName.toStdString());
    } catch (const std::exception&) {
        ui->ShowError(cantOpen);
        return;
    }
    refreshNeeded_ = true;
    // On success the summaries show the loaded file at once, then the settings are written to the
    // device; refreshNeeded_ makes the next tick read back what the device keeps.
    RebuildSummaries();
    Guarded([&] { setup_->WriteAll(); });
}

void TVro8SetupFrame::SaveToFile(QString fileName)
{
    if (fileName.isEmpty())
        fileName = QFileDialog::getSaveFileName(this, {}, QDir::currentPath(), QStringLiteral("*.vxsf"), nullptr,
                                                QFileDialog::DontConfirmOverwrite);
    if (fileName.isEmpty())
        return;
    if (!fileName.endsWith(QStringLiteral(".vxsf")))
        fileName += QStringLiteral(".vxsf");
    if (QFileInfo::exists(fileName) && !ui->AskYesNo(vro::FormatMessage(vro::text(751), {fileName.toStdString()})))
        return;
    try {
        setup_->SaveToFile(fileName.toStdString());
    } catch (const std::exception& e) {
        // A file save involves no device, so the exception's own text is shown instead of the
        // device error report.
        ui->ShowError(e.what());
    }
}

} // namespace vro::app
