/*
 * Shows a recorder's directory on the left and the files of a local folder on the right, with
 * actions to transfer between them, open, delete and refresh. The base frame keeps one TListState
 * per list (index 0 recorder, 1 folder) holding its lines, sort column, direction and name head.
 * Fill turns those lines into tree items whose kLineRole data indexes back into the lines, so a
 * selection maps to a directory index or a file path. The two subclasses, for stored settings and
 * for recordings, supply RefreshDevice and the transfer and delete actions. Open must run once, as
 * each subclass constructor does it: it loads the folder and naming option from the config, and
 * the destructor writes them back only after it. A transfer disables the form and drives a
 * progress form through hooks that pump events.
 */
#include "app/devicewin/filemanagerframe.h"

#include "app/devicewin/vroform.h"
#include "app/dialogs/messagedialog.h"
#include "app/dialogs/progressform.h"
#include "app/look/apptext.h"
#include "app/look/buttonlabel.h"
#include "app/look/captions.h"
#include "app/look/colors.h"
#include "app/look/windowlayout.h"
#include "app/main/documents.h"
#include "core/config/applicationconfig.h"
#include "core/recording/recording.h"
#include "core/text/textformat.h"
#include "core/text/texts.h"
#include "core/values/dvxdatetime.h"
#include "core/values/listfolder.h"
#include "device/files/vrorecordtransfer.h"
#include "device/files/vrosetuptransfer.h"
#include "device/manager/vro8manager.h"
#include "device/setup/vro8setup.h"
#include "device/vro8device.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCollator>
#include <QComboBox>
#include <QEventLoop>
#include <QTimer>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTreeWidget>

namespace vro::app {

namespace {

// Holds the row's index into its list's lines. Sorting reorders the lines and Fill rebuilds the
// rows, so rows are never used as indices. The placeholder row carries no such data.
constexpr int kLineRole = Qt::UserRole;

// Two flat columns, name and date, with multiple selection. The header is hidden because
// TButtonLabels above each list act as sort heads.
QTreeWidget* MakeList(const QString& name, QWidget* parent)
{
    auto* list = new QTreeWidget(parent);
    list->setObjectName(name);
    list->setColumnCount(2);
    list->setHeaderHidden(true);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setUniformRowHeights(true);
    return list;
}

int CollatorCompare(const std::string& a, const std::string& b)
{
    // Built once and shared by every sort. It compares the way the user's locale orders text,
    // keeping case distinct.
    static const QCollator collator = [] {
        QCollator c;
        c.setCaseSensitivity(Qt::CaseSensitive);
        return c;
    }();
    return collator.compare(QString::fromStdString(a), QString::fromStdString(b));
}

} // namespace

TDvxFileManagerFrame::TDvxFileManagerFrame(TVroForm& form, QWidget* parent, const QString& objectName)
    : TVroPageFrame(form, parent)
{
    setObjectName(objectName);
    MarkCaptionFrame(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(kSpacing);
    auto* top = MakePanel(QStringLiteral("TopPanel"), TopPanelColor(), this);
    auto* topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(8, 4, 8, 4);
    title_ = MakeTitleLabel(QStringLiteral("TitleLabel"), top);
    topLayout->addWidget(title_);
    outer->addWidget(top);

    auto* middle = new QWidget(this);
    auto* h = new QHBoxLayout(middle);
    h->setContentsMargins(6, 4, 6, 4);
    // Builds one list with its two sort heads. `which` selects the TListState, and the name head
    // is kept so Fill can size it over the name column. Delete key presses on the list go to
    // eventFilter.
    const auto column = [&](QTreeWidget*& list, const QString& listName, const char* nameLabel, const char* dateLabel,
                            int which, QWidget* above) {
        auto* box = new QWidget(middle);
        auto* v = new QVBoxLayout(box);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(2);
        if (above)
            v->addWidget(above);
        auto* heads = new QWidget(box);
        auto* hh = new QHBoxLayout(heads);
        hh->setContentsMargins(0, 0, 0, 0);
        hh->setSpacing(0);
        auto* byName = new TButtonLabel(QString::fromLatin1(nameLabel), heads);
        auto* byDate = new TButtonLabel(QString::fromLatin1(dateLabel), heads);
        byName->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        byDate->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        hh->addWidget(byName);
        hh->addWidget(byDate, 1);
        lists_[which].nameHead = byName;
        v->addWidget(heads);
        list = MakeList(listName, box);
        v->addWidget(list, 1);
        connect(byName, &TButtonLabel::clicked, this, [this, which] { SortBy(which, 0); });
        connect(byDate, &TButtonLabel::clicked, this, [this, which] { SortBy(which, 1); });
        list->installEventFilter(this);
        connect(list, &QTreeWidget::itemSelectionChanged, this, &TDvxFileManagerFrame::RefreshButtons);
        return box;
    };
    h->addWidget(column(sensorList_, QStringLiteral("SensorListBox"), "x8xSensorNameNumberLabel",
                        "x7xSensorDateTimeLabel", 0, nullptr),
                 1);
    auto* arrows = new QWidget(middle);
    auto* av = new QVBoxLayout(arrows);
    av->addStretch(1);
    toFolder_ = new TButtonLabel(QStringLiteral("SensorToFolderButton"), arrows);
    toFolder_->setText(QStringLiteral(">"));
    toSensor_ = new TButtonLabel(QStringLiteral("FolderToSensorButton"), arrows);
    toSensor_->setText(QStringLiteral("<"));
    av->addWidget(toFolder_);
    av->addWidget(toSensor_);
    av->addStretch(1);
    h->addWidget(arrows);
    auto* pathRow = new QWidget(middle);
    auto* ph = new QHBoxLayout(pathRow);
    ph->setContentsMargins(0, 0, 0, 0);
    folderLabel_ = new QLabel(pathRow);
    folderLabel_->setObjectName(QStringLiteral("FolderPathLabel"));
    // Plain text keeps a folder path from being read as markup.
    folderLabel_->setTextFormat(Qt::PlainText);
    auto* choose = new TButtonLabel(QStringLiteral("NewFolderPathSpeedButton"), pathRow);
    choose->setText(QStringLiteral("..."));
    ph->addWidget(folderLabel_, 1);
    ph->addWidget(choose);
    h->addWidget(column(folderList_, QStringLiteral("FolderListBox"), "x6xFolderNameLabel", "x7xFolderDateTimeLabel", 1,
                        pathRow),
                 1);
    outer->addWidget(middle, 1);

    option_ = new QComboBox(this);
    option_->setObjectName(QStringLiteral("x25x28xNewNameOptionComboBox"));
    outer->addWidget(option_);

    auto* bottom = MakePanel(QStringLiteral("BottomPanel"), BottomPanelColor(), this);
    bottom->setFixedHeight(kLineHeight + 10);
    auto* bh = new QHBoxLayout(bottom);
    bh->setContentsMargins(4, 2, 4, 2);
    bh->addStretch(1);
    open_ = new TButtonLabel(QStringLiteral("x1xOpenLabel"), bottom);
    delete_ = new TButtonLabel(QStringLiteral("x2xDeleteLabel"), bottom);
    refresh_ = new TButtonLabel(QStringLiteral("x3xUpdateLabel"), bottom);
    bh->addWidget(open_);
    bh->addWidget(delete_);
    bh->addWidget(refresh_);
    // The frame's Back and Backup actions are not offered on these pages:
    // created for the frame's set of controls and hidden.
    for (const char* name : {"BackLabel", "BackupLabel"}) {
        auto* hidden = new TButtonLabel(QString::fromLatin1(name), bottom);
        // Placeholder text is the name without "Label", so "BackLabel" becomes "Back" and
        // "BackupLabel" becomes "Backup".
        hidden->setText(QString::fromLatin1(name).chopped(5));
        hidden->hide();
        bh->addWidget(hidden);
    }
    outer->addWidget(bottom);

    // Captions are applied after every child exists, so all labels, the hidden ones included, are
    // reached.
    ApplyQtCaptions(this, kTextBase);
    for (TButtonLabel* l : findChildren<TButtonLabel*>())
        StyleButtonLabel(l);
    progress_ = new TDvxProgressForm(this);

    connect(toFolder_, &TButtonLabel::clicked, this, [this] { SensorToFolder(); });
    connect(toSensor_, &TButtonLabel::clicked, this, [this] { FolderToSensor(); });
    connect(open_, &TButtonLabel::clicked, this, [this] { OpenSelected(); });
    connect(delete_, &TButtonLabel::clicked, this, [this] { DeleteSelected(); });
    connect(refresh_, &TButtonLabel::clicked, this, [this] { Update(); });
    connect(choose, &TButtonLabel::clicked, this, [this] {
        const QString dir = QFileDialog::getExistingDirectory(this, {}, QDir::currentPath());
        // A cancelled dialog returns an empty string and changes nothing.
        if (dir.isEmpty())
            return;
        SetFolder(dir);
        QDir::setCurrent(dir);
        Update();
    });
}

TDvxFileManagerFrame::~TDvxFileManagerFrame()
{
    // A page never opened has no loaded folder, so it leaves the stored settings alone.
    if (!opened_)
        return;
    // Closing the page keeps the folder and the naming option.
    vro::TIniList& ini = Form().Config().List();
    ini.SelectSection("Folders");
    ini.WriteString("SensorRecordingFolder", folder_.toStdString());
    ini.SelectSection("CommentOptions");
    ini.WriteInt("RecordingNameOption", NameOption());
}

void TDvxFileManagerFrame::Open()
{
    const vro::TIniList& ini = Form().Config().List();
    // Without a stored folder the current folder is used. A stored path that is no longer a folder
    // is handled by RefreshFolder.
    folder_ =
        QString::fromStdString(ini.ReadString("Folders", "SensorRecordingFolder", QDir::currentPath().toStdString()));
    if (QFileInfo(folder_).isDir())
        QDir::setCurrent(folder_);
    SetNameOption(ini.ReadInt("CommentOptions", "RecordingNameOption", 0));
    opened_ = true;
    Update();
}

// An empty box reports -1, which is read as option 0.
int TDvxFileManagerFrame::NameOption() const { return std::max(0, option_->currentIndex()); }
// Stored values outside 0..3 are clamped; 7 becomes 3.
void TDvxFileManagerFrame::SetNameOption(int option) { option_->setCurrentIndex(std::clamp(option, 0, 3)); }

void TDvxFileManagerFrame::SetFolder(const QString& folder)
{
    folder_ = folder;
    folderLabel_->setText(folder);
}

void TDvxFileManagerFrame::Update()
{
    try {
        // The ping hold lasts only while the recorder is read. Any std::exception empties the
        // recorder list and is reported through the form, and the folder side is still refreshed.
        const vro::TVroPingHold hold = Form().HoldPing();
        RefreshDevice();
    } catch (const std::exception&) {
        SetDeviceLines({});
        DeviceError();
    }
    RefreshFolder();
    RefreshButtons();
}

void TDvxFileManagerFrame::RefreshFolder()
{
    if (!QFileInfo(folder_).isDir()) {
        // The missing folder is named in the message before the home folder replaces it.
        MessageBox(QString::fromStdString(vro::FormatMessage(vro::text(548), {folder_.toStdString()})), {},
                   MB_OK | MB_ICONINFORMATION);
        // A program folder is not writable here: the home folder instead.
        folder_ = QDir::homePath();
        QDir::setCurrent(folder_);
    }
    SetFolder(folder_);
    std::vector<vro::TFolderFile> files;
    vro::ListFolder(folder_.toStdString(), Extension().toStdString(), files);
    std::vector<vro::TVroListLine> lines;
    for (const vro::TFolderFile& f : files) {
        vro::TVroListLine l;
        l.Name = f.Name;
        l.DateTime = f.DateTime;
        // Keeps the full path so a selection can be opened or deleted without knowing the folder.
        l.Path = (std::filesystem::path(folder_.toStdString()) / f.Name).string();
        lines.push_back(std::move(l));
    }
    lists_[1].lines = std::move(lines);
    Fill(1);
}

void TDvxFileManagerFrame::SetDeviceLines(std::vector<vro::TVroListLine> lines)
{
    lists_[0].lines = std::move(lines);
    Fill(0);
}

void TDvxFileManagerFrame::Fill(int which)
{
    TListState& st = lists_[which];
    // A negative column leaves the lines in the order they arrived.
    if (st.column >= 0)
        vro::SortVroLines(st.lines, st.column == 0 ? vro::TVroSortColumn::Name : vro::TVroSortColumn::Date,
                          st.descending, CollatorCompare);
    QTreeWidget* list = which == 0 ? sensorList_ : folderList_;
    // Blocking signals stops clear and insert from firing a selection change per item.
    // RefreshButtons runs once at the end instead.
    const QSignalBlocker block(list);
    list->clear();
    if (st.lines.empty()) {
        // 531: No valid files available!
        auto* item = new QTreeWidgetItem(list, QStringList{Txt(531) + QLatin1Char('\t')});
        // Enabled but not selectable, and without kLineRole data, so the selection readers skip
        // it.
        item->setFlags(Qt::ItemIsEnabled);
    }
    for (std::size_t i = 0; i < st.lines.size(); ++i) {
        const vro::TVroListLine& l = st.lines[i];
        QString name = QString::fromStdString(l.Name);
        if (l.HasNumber)
            name = QStringLiteral("%1-%2").arg(name).arg(l.Number, 5, 10, QLatin1Char('0'));
        // Both lists in the user's date form; a recorder entry without a date shows "---".
        const QString date = l.HasNumber && l.DateTime <= 0
                                 ? QStringLiteral("---")
                                 : QString::fromStdString(vro::DvxDateTimeToText(l.DateTime));
        auto* item = new QTreeWidgetItem(list, QStringList{name, date});
        item->setData(0, kLineRole, static_cast<int>(i));
    }
    list->resizeColumnToContents(0);
    list->resizeColumnToContents(1);
    // The column labels stand over their columns.
    const int nameWidth = std::max(list->columnWidth(0), st.nameHead->sizeHint().width());
    list->setColumnWidth(0, nameWidth);
    st.nameHead->setFixedWidth(nameWidth + list->frameWidth());
    RefreshButtons();
}

void TDvxFileManagerFrame::SortBy(int which, int column)
{
    TListState& st = lists_[which];
    // Clicking the same head flips the direction, and another head starts ascending. Name
    // ascending, then name again, gives descending; then date gives date ascending.
    st.descending = st.column == column ? !st.descending : false;
    st.column = column;
    Fill(which);
}

std::vector<int> TDvxFileManagerFrame::SelectedEntries() const
{
    std::vector<int> out;
    for (QTreeWidgetItem* item : sensorList_->selectedItems()) {
        const QVariant v = item->data(0, kLineRole);
        if (v.isValid())
            out.push_back(lists_[0].lines[static_cast<std::size_t>(v.toInt())].Index);
    }
    // Sorted ascending, whatever the displayed order or the order of selection.
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<QString> TDvxFileManagerFrame::SelectedFiles() const
{
    std::vector<QString> out;
    // Walks the rows top to bottom, so paths come in displayed order.
    for (int i = 0; i < folderList_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = folderList_->topLevelItem(i);
        const QVariant v = item->data(0, kLineRole);
        if (item->isSelected() && v.isValid())
            out.push_back(QString::fromStdString(lists_[1].lines[static_cast<std::size_t>(v.toInt())].Path));
    }
    return out;
}

void TDvxFileManagerFrame::RefreshButtons()
{
    // Open and Delete follow a selection in either list. The arrow buttons are not touched here.
    const bool any = !SelectedEntries().empty() || !SelectedFiles().empty();
    open_->setEnabled(any);
    delete_->setEnabled(any);
}

void TDvxFileManagerFrame::PeriodicUpdate() { RefreshButtons(); }

bool TDvxFileManagerFrame::IsTransferShown() const { return progress_->isVisible(); }

bool TDvxFileManagerFrame::eventFilter(QObject* watched, QEvent* event)
{
    // Delete on either list runs the page's delete action and consumes the key.
    if ((watched == sensorList_ || watched == folderList_) && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        DeleteSelected();
        return true;
    }
    return TVroPageFrame::eventFilter(watched, event);
}

void TDvxFileManagerFrame::DeleteSelectedFiles()
{
    const std::vector<QString> files = SelectedFiles();
    if (files.empty())
        return;
    bool ok = true;
    for (const QString& f : files)
        ok = QFile::remove(f) && ok;
    // The folder list is refreshed before the message, so it already shows what is left.
    RefreshFolder();
    if (ok)
        MessageBox(Txt(538), {}, MB_OK | MB_ICONINFORMATION); // 538: The selected file(s) was/were deleted success...
    else
        MessageBox(Txt(539), {}, MB_OK | MB_ICONERROR); // 539: The selected file(s) could not be deleted.
}

void TDvxFileManagerFrame::DeviceError() { Form().ReportDeviceError(); }

TDvxProgressForm& TDvxFileManagerFrame::StartProgress(const QString& title)
{
    // The form is disabled so nothing else can be started during a transfer, and the progress form
    // is enabled explicitly after it. Every StartProgress is paired with EndProgress in the
    // callers.
    Form().setEnabled(false);
    progress_->setEnabled(true);
    progress_->Begin(title, true, true);
    progress_->show();
    return *progress_;
}

void TDvxFileManagerFrame::EndProgress()
{
    progress_->Finish();
    Form().setEnabled(true);
}

// ---- stored settings ----------------------------------------------------------------------------

TVroSetupFileManagerFrame::TVroSetupFileManagerFrame(TVroForm& form, QWidget* parent)
    : TDvxFileManagerFrame(form, parent, QStringLiteral("TVroSetupFileManagerFrame"))
{
    // The settings object for this recorder, used by both transfer directions.
    setup_ = std::make_unique<vro::TVro8Setup>(form.Manager().Device());
    // Stored settings are not opened as documents: the page has no Open
    // action, so the label would do nothing.
    OpenLabel()->hide();
    // 1288: Manage settings
    title_->setText(QString::fromStdString(form.Manager().GetDescription()) + QStringLiteral(" - ") + Txt(1288));
    // Open runs here rather than in the base constructor because it reaches RefreshDevice, which
    // in the base constructor would not dispatch to this class.
    Open();
}

TVroSetupFileManagerFrame::~TVroSetupFileManagerFrame() = default;

void TVroSetupFileManagerFrame::RefreshDevice()
{
    vro::TVro8Directory& dir = Form().Manager().Device().Directory;
    dir.RefreshSetups();
    std::vector<vro::TVroListLine> lines;
    for (int i = 0; i < dir.Count(); ++i) {
        const vro::TVro8Entry& e = dir.Entry(i);
        vro::TVroListLine l;
        l.Name = e.Name;
        l.Number = e.Number;
        l.HasNumber = true;
        // The recorder's date counts seconds, turned into days after DvxDate2000; 86400 gives
        // DvxDate2000 + 1. A zero date becomes 0.0, which Fill shows as "---".
        l.DateTime = e.Date ? vro::DvxDate2000 + e.Date / 86400.0 : 0.0;
        // The directory position is what SelectedEntries hands to the transfers.
        l.Index = i;
        lines.push_back(std::move(l));
    }
    SetDeviceLines(std::move(lines));
}

namespace {

vro::TVroTransferProgress ProgressHooks(TDvxProgressForm& p)
{
    vro::TVroTransferProgress hooks;
    // The hooks hold the progress form by reference and must not outlive it. Positions arrive
    // 1-based, so item 3 of 5 shows 2 of 5 done. processEvents keeps the form painted and its
    // abort readable.
    hooks.onItem = [&p](int position, int count, const std::string& name) {
        p.SetTotal(position - 1, count, QString::fromStdString(name));
        QApplication::processEvents();
    };
    hooks.aborted = [&p] {
        QApplication::processEvents();
        return p.IsAborted();
    };
    hooks.onRestore = [&p] {
        p.SetTotal(1, 1, Txt(1294)); // 1294: The current settings of the device are being...
        QApplication::processEvents();
    };
    return hooks;
}

} // namespace

void TVroSetupFileManagerFrame::SensorToFolder()
{
    const std::vector<int> entries = SelectedEntries();
    if (entries.empty())
        return;
    vro::TVroNaming naming;
    naming.Option = NameOption();
    // A cancelled naming question starts nothing.
    if (!vro::AskNaming(*ui, naming))
        return;
    const vro::TVroPingHold hold = Form().HoldPing();
    TDvxProgressForm& p = StartProgress(Txt(1287)); // 1287: Transferring settings...
    vro::TVroTransferReport report;
    bool deviceError = false;
    try {
        report = vro::SetupsToFolder(*setup_, Form().Manager().Device().Directory, entries, Folder().toStdString(),
                                     naming, *ui, ProgressHooks(p));
        // A failed restore of the recorder's own settings counts as a device error, like an
        // exception. The device error skips Update, and EndProgress runs first on both paths.
        deviceError = report.Result == vro::TVroTransferResult::RestoreFailed;
    } catch (const std::exception&) {
        deviceError = true;
    }
    EndProgress();
    if (deviceError) {
        DeviceError();
        return;
    }
    Update();
}

void TVroSetupFileManagerFrame::FolderToSensor()
{
    const std::vector<QString> files = SelectedFiles();
    if (files.empty())
        return;
    vro::TVroNaming naming;
    naming.Option = NameOption();
    // Only the option that asks for a new name shows a question; cancelling it starts nothing.
    if (naming.Option == vro::noNewName && !vro::AskNewName(*ui, naming.NewName))
        return;
    std::vector<std::filesystem::path> paths;
    for (const QString& f : files)
        paths.emplace_back(f.toStdString());
    const vro::TVroPingHold hold = Form().HoldPing();
    TDvxProgressForm& p = StartProgress(Txt(1287)); // 1287: Transferring settings...
    vro::TVroTransferReport report;
    bool deviceError = false;
    try {
        report = vro::FilesToSetups(*setup_, Form().Manager().Device().Directory, paths, naming, *ui, ProgressHooks(p));
        deviceError = report.Result == vro::TVroTransferResult::RestoreFailed;
    } catch (const std::exception&) {
        deviceError = true;
    }
    EndProgress();
    if (deviceError) {
        DeviceError();
        return;
    }
    Update();
}

void TVroSetupFileManagerFrame::DeleteSelected()
{
    const std::vector<int> entries = SelectedEntries();
    const bool anyFile = !SelectedFiles().empty();
    if (entries.empty() && !anyFile)
        return;
    // One question covers both lists. Files go first, with their own result message, then the
    // recorder entries.
    if (!ui->AskYesNo(vro::text(1296)))
        return;
    DeleteSelectedFiles();
    if (!entries.empty()) {
        const vro::TVroPingHold hold = Form().HoldPing();
        vro::DeleteEntries(Form().Manager().Device().Directory, Form().Manager().Device().Connector(), entries, 1295,
                           *ui);
    }
    Update();
}

// ---- recordings ---------------------------------------------------------------------------------

TVroRecordFileManagerFrame::TVroRecordFileManagerFrame(TVroForm& form, QWidget* parent)
    : TDvxFileManagerFrame(form, parent, QStringLiteral("TVroRecordFileManagerFrame"))
{
    ToSensorButton()->hide(); // recordings are not written into the recorder
    // 549: Recordings
    title_->setText(QString::fromStdString(form.Manager().GetDescription()) + QStringLiteral(" - ") + Txt(549));
    Open();
}

void TVroRecordFileManagerFrame::RefreshDevice()
{
    vro::TVro8Directory& dir = Form().Manager().Device().Directory;
    dir.RefreshRecordings();
    std::vector<vro::TVroListLine> lines;
    for (int i = 0; i < dir.Count(); ++i) {
        const vro::TVro8Entry& e = dir.Entry(i);
        vro::TVroListLine l;
        l.Name = e.Name;
        l.Number = e.Number;
        l.HasNumber = true;
        l.DateTime = e.Date ? vro::DvxDate2000 + e.Date / 86400.0 : 0.0;
        l.Index = i;
        lines.push_back(std::move(l));
    }
    SetDeviceLines(std::move(lines));
}

namespace {

// The page's questions, with a failure also written into the total line.
class TTransferUi : public vro::IVroFilesUi {
public:
    // Forwards each question to the page's UI. ShowError also puts the error into the progress
    // form's total line as 0 of 1.
    TTransferUi(vro::IVroFilesUi& inner, TDvxProgressForm& progress) : inner_(inner), progress_(progress) {}
    std::optional<std::string> AskText(const std::string& p, const std::string& i) override
    {
        return inner_.AskText(p, i);
    }
    bool AskYesNo(const std::string& q) override { return inner_.AskYesNo(q); }
    void ShowError(const std::string& t) override
    {
        progress_.SetTotal(0, 1, QString::fromStdString(t));
        inner_.ShowError(t);
    }
    void ShowInformation(const std::string& t) override { inner_.ShowInformation(t); }
    int AskTemplate(std::string& pattern) override { return inner_.AskTemplate(pattern); }

private:
    vro::IVroFilesUi& inner_;
    TDvxProgressForm& progress_;
};

} // namespace

void TVroRecordFileManagerFrame::Transfer(bool openMode)
{
    const std::vector<int> entries = SelectedEntries();
    if (entries.empty())
        return;
    vro::TVroNaming naming;
    naming.Option = NameOption();
    // Opening takes recordings as they are, so only saving asks for names.
    if (!openMode && !vro::AskNaming(*ui, naming))
        return;
    const vro::TVroPingHold hold = Form().HoldPing();
    TDvxProgressForm& p = StartProgress(Txt(550)); // 550: Transferring recording...
    TTransferUi transferUi(*ui, p);
    vro::TVroRecordingHooks hooks;
    QString line;
    hooks.onItem = [&p, &line](int position, int count, const std::string& name) {
        // The total line counts items done, and `line` keeps the item name for the per-mille
        // updates that follow.
        p.SetTotal(position - 1, count,
                   QString::fromStdString(
                       vro::FormatMessage(vro::text(551), {std::to_string(position), std::to_string(count)})));
        line = QString::fromStdString(name);
        p.SetCurrent(0, 1000, line);
    };
    hooks.onProgress = [&p, &line](int perMille) { p.SetCurrent(perMille, 1000, line); };
    // Each pump handles events for up to 20 ms, keeping the window responsive during long reads.
    hooks.pump = [] { QApplication::processEvents(QEventLoop::AllEvents, 20); };
    hooks.aborted = [&p] { return p.IsAborted(); };
    if (openMode)
        hooks.deliver = [this](const vro::TDeviceRecordingData& d) { Form().ReceiveRecording(d); };
    const vro::TVroTransferReport report =
        vro::RecordingsToFolder(Form().Manager().Device(), entries, Folder().toStdString(), naming, transferUi, hooks);
    if (report.Result == vro::TVroTransferResult::Aborted) {
        // After an abort the selection is cleared; other results leave it as it was.
        SensorList()->clearSelection();
    } else if (report.Result == vro::TVroTransferResult::Done) {
        RefreshFolder();
        // The finished window stays a moment before it closes.
        QEventLoop wait;
        // A local loop waits finishHoldMs while events still run and the form stays disabled.
        QTimer::singleShot(finishHoldMs, &wait, &QEventLoop::quit);
        wait.exec();
    }
    EndProgress();
    RefreshButtons();
}

void TVroRecordFileManagerFrame::OpenSelected()
{
    const std::vector<QString> files = SelectedFiles();
    // Files open only when the form has documents. A file that opened gets the reference applied
    // when UseReferenceReceive is set. Selected recorder entries are transferred either way.
    if (TDocuments* docs = Form().Documents()) {
        vro::TRecordingManager& m = docs->Manager();
        for (const QString& f : files)
            if (vro::TRecording* r = m.OpenFile(f.toStdString()); r && m.UseReferenceReceive)
                m.ApplyReference(m.IndexOf(r));
    }
    if (!SelectedEntries().empty())
        Transfer(true);
}

void TVroRecordFileManagerFrame::DeleteSelected()
{
    const std::vector<int> entries = SelectedEntries();
    const bool anyFile = !SelectedFiles().empty();
    if (entries.empty() && !anyFile)
        return;
    // One question covers both lists, with the same order as for stored settings.
    if (!ui->AskYesNo(vro::text(557)))
        return;
    DeleteSelectedFiles();
    if (!entries.empty()) {
        const vro::TVroPingHold hold = Form().HoldPing();
        vro::DeleteEntries(Form().Manager().Device().Directory, Form().Manager().Device().Connector(), entries, 556,
                           *ui);
    }
    Update();
}

} // namespace vro::app
