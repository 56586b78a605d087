// The options dialog: a two-column value list with the language (a pick
// list of the three language names) and the working folder (with a "..."
// folder chooser). OK runs core's TOptionsSettings::Ok; its folder question
// and its errors are this dialog's message boxes.
#pragma once

#include "core/config/optionssettings.h"

#include <QDialog>

#include <functional>
#include <memory>

class QComboBox;
class QLineEdit;
class QTableWidget;
class QToolButton;

namespace vro::app {

class TOptionsSettingsForm : public QDialog, private vro::IOptionsUi {
    Q_OBJECT
public:
    static constexpr int kTextBase = 137;

    // `applyTexts` runs after the language was stored (the main window relabels).
    TOptionsSettingsForm(vro::TApplicationConfig& config, std::function<void()> applyTexts, QWidget* parent = nullptr);
    ~TOptionsSettingsForm() override;

    QTableWidget* ValueList() const { return list_; }
    QComboBox* LanguageBox() const { return language_; }
    QLineEdit* FolderEdit() const { return folder_; }
    QToolButton* FolderButton() const { return folderButton_; }

    // OK: closes on success, else stays open (an error was shown).
    void Ok();
    void ChooseFolder();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    vro::TCreateFolderAnswer AskCreateFolder(const std::string& question) override;

    std::unique_ptr<vro::TOptionsSettings> settings_;
    QTableWidget* list_ = nullptr;
    QComboBox* language_ = nullptr;
    QLineEdit* folder_ = nullptr;
    QToolButton* folderButton_ = nullptr;
};

} // namespace vro::app
