/*
 * Lists the recovery store's orphaned entries in a checkable tree, each row holding its entry id
 * under a private data role. Restore and Discard gather the checked ids and hand them to
 * ForEachChecked, which runs the matching core call on each and then refills the list from the
 * store, so rows that failed reappear. Errors from all ids are shown together in one message after
 * the refill, and the dialog accepts itself once the store lists nothing. The two action buttons
 * are enabled only while at least one row is checked, tracked through itemChanged.
 */
#include "app/main/recoveryform.h"

#include "app/dialogs/messagedialog.h"
#include "app/look/apptext.h"

#include "core/manager/recordingmanager.h"
#include "core/recovery/recoverystore.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QVBoxLayout>

namespace vro::app {

namespace {

// The id sits one role past UserRole, apart from the shown name; CheckedIds reads it back from
// column 0.
constexpr int kIdRole = Qt::UserRole + 1;

QString Q(const std::string& s) { return QString::fromStdString(s); }

} // namespace

TRecoveryForm::TRecoveryForm(vro::TRecoveryStore& store, vro::TRecordingManager& documents, QWidget* parent)
    : QDialog(parent), store_(store), documents_(documents)
{
    setObjectName(QStringLiteral("TRecoveryForm"));
    setWindowTitle(Txt(1391)); // Recover measurements
    auto* outer = new QVBoxLayout(this);
    InfoLabel = new QLabel(Txt(1392), this);
    InfoLabel->setObjectName(QStringLiteral("InfoLabel"));
    InfoLabel->setWordWrap(true);
    outer->addWidget(InfoLabel);

    List = new QTreeWidget(this);
    List->setObjectName(QStringLiteral("EntryList"));
    List->setRootIsDecorated(false);
    List->setHeaderLabels({Txt(1393), Txt(1394), Txt(1395), Txt(1396), Txt(1397)});
    List->header()->setStretchLastSection(false);
    List->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    outer->addWidget(List, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    RestoreButton = new QPushButton(Txt(1400), this);
    RestoreButton->setObjectName(QStringLiteral("RestoreButton"));
    DiscardButton = new QPushButton(Txt(1401), this);
    DiscardButton->setObjectName(QStringLiteral("DiscardButton"));
    LaterButton = new QPushButton(Txt(1402), this);
    LaterButton->setObjectName(QStringLiteral("LaterButton"));
    for (QPushButton* b : {RestoreButton, DiscardButton, LaterButton})
        buttons->addWidget(b);
    outer->addLayout(buttons);
    RestoreButton->setDefault(true);

    connect(RestoreButton, &QPushButton::clicked, this, &TRecoveryForm::RestoreChecked);
    connect(DiscardButton, &QPushButton::clicked, this, &TRecoveryForm::DiscardChecked);
    connect(LaterButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(List, &QTreeWidget::itemChanged, this, &TRecoveryForm::UpdateButtons);
    resize(640, 320);
    Fill();
}

void TRecoveryForm::Fill()
{
    // Blocked because clear and setCheckState would emit itemChanged for every row; the single
    // UpdateButtons call at the end covers the whole refill.
    const QSignalBlocker block(List);
    List->clear();
    const QLocale locale;
    for (const auto& e : store_.Orphaned()) {
        auto* item = new QTreeWidgetItem(List);
        item->setData(0, kIdRole, Q(e.Id));
        item->setText(0, Q(e.Name));
        item->setText(1, Txt(e.Origin == vro::TRecoveryOrigin::Online ? 1399 : 1398));
        // A creation time that does not parse as ISO date is shown as its raw string instead of a
        // local short date.
        const QDateTime created = QDateTime::fromString(Q(e.Created), Qt::ISODate);
        item->setText(2, created.isValid() ? locale.toString(created.toLocalTime(), QLocale::ShortFormat)
                                           : Q(e.Created));
        item->setText(3, locale.toString(e.Channels));
        item->setText(4, locale.toString(static_cast<qlonglong>(e.Samples)));
        item->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(4, Qt::AlignRight | Qt::AlignVCenter);
        // Every row starts checked, so after a partial failure the remaining rows come back
        // checked again.
        item->setCheckState(0, Qt::Checked);
    }
    // Column 0 stretches (set in the constructor), so sizing to contents starts at column 1.
    for (int c = 1; c < List->columnCount(); ++c)
        List->resizeColumnToContents(c);
    UpdateButtons();
}

std::vector<std::string> TRecoveryForm::CheckedIds() const
{
    std::vector<std::string> ids;
    for (int i = 0; i < List->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = List->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked)
            ids.push_back(item->data(0, kIdRole).toString().toStdString());
    }
    return ids;
}

void TRecoveryForm::UpdateButtons()
{
    // Walks every row on each item change; with no row checked both action buttons go disabled.
    const bool any = !CheckedIds().empty();
    RestoreButton->setEnabled(any);
    DiscardButton->setEnabled(any);
}

void TRecoveryForm::ForEachChecked(const std::vector<std::string>& ids,
                                   const std::function<void(const std::string&)>& action)
{
    // Each id's exception is caught on its own, so one failing id does not stop the rest; only
    // std::exception types are collected.
    QStringList failures;
    for (const auto& id : ids) {
        try {
            action(id);
        } catch (const std::exception& e) {
            failures << Q(e.what());
        }
    }
    // Refilled before the message so the list already shows what remained, e.g. 3 checked, 1
    // failed leaves 1 row.
    Fill();
    if (!failures.isEmpty())
        MessageBox(failures.join(QLatin1Char('\n')), {}, MB_OK | MB_ICONERROR);
    // When every entry is gone, e.g. all 3 restored, the row count is 0 and the dialog closes as
    // accepted.
    if (EntryCount() == 0)
        accept();
}

void TRecoveryForm::RestoreChecked()
{
    // With no checked ids the loop does nothing, but the list is still refilled from the store.
    ForEachChecked(CheckedIds(), [this](const std::string& id) { documents_.RestoreRecovery(id); });
}

void TRecoveryForm::DiscardChecked()
{
    const auto ids = CheckedIds();
    if (ids.empty())
        return;
    // 1403: Discard the selected measurements for good?
    if (MessageBox(Txt(1403), {}, MB_YESNO | MB_ICONQUESTION) != mrYes)
        return;
    // Runs only after the question was answered yes; each discarded id disappears from the
    // refilled list.
    ForEachChecked(ids, [this](const std::string& id) { store_.Discard(id); });
}

} // namespace vro::app
