// TRecoveryForm: the measurements a program left unsaved when it ended
// unexpectedly (the orphaned entries of the recovery store), with a check
// mark each. Restore opens the checked ones as unsaved documents under this
// program's lock; Discard removes them after question 1403; Later closes the
// window and keeps them for the next start or File > Recover measurements.
//
// The logic is the core's: TRecoveryStore lists and discards,
// TRecordingManager::RestoreRecovery restores; `vro recover` does the same.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include <functional>
#include <string>
#include <vector>

namespace vro {
class TRecordingManager;
class TRecoveryStore;
} // namespace vro

namespace vro::app {

class TRecoveryForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTextBase = 1391;

    TRecoveryForm(vro::TRecoveryStore& store, vro::TRecordingManager& documents, QWidget* parent = nullptr);

    // Reads the orphaned entries again (all checked).
    void Fill();
    std::vector<std::string> CheckedIds() const;
    // Restores the checked entries; the ones that failed stay in the list.
    void RestoreChecked();
    // Question 1403, then the checked entries go.
    void DiscardChecked();
    int EntryCount() const { return List->topLevelItemCount(); }

    QLabel* InfoLabel = nullptr;
    QTreeWidget* List = nullptr;
    QPushButton* RestoreButton = nullptr;
    QPushButton* DiscardButton = nullptr;
    QPushButton* LaterButton = nullptr;

private:
    void UpdateButtons();
    // Runs `action` on each id, then lists the entries anew, shows what
    // failed, and closes once none is left.
    void ForEachChecked(const std::vector<std::string>& ids, const std::function<void(const std::string&)>& action);

    vro::TRecoveryStore& store_;
    vro::TRecordingManager& documents_;
};

} // namespace vro::app
