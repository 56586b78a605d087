// The graph settings dialog (TSettingsForm) and the scale settings dialog
// (TScaleSettingsForm), both modal. Their logic is core/graph/graphsettings.h:
// the forms copy their controls to and from TSettingsLogic's pages and show
// its verdicts on the fields.
#pragma once

#include <QDialog>

#include <memory>

#include "core/graph/graphsettings.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QStackedWidget;
class QTabBar;

namespace vro::app {

class TButtonLabel;

class TSettingsForm : public QDialog {
    Q_OBJECT
public:
    // Opens on the page OpenSettings(n) names (General for -2, -1 and an n
    // naming no channel).
    TSettingsForm(graph::TGraphicView& view, int n, QWidget* parent = nullptr);
    // OpenSettings(n): true after OK (the recording was written back).
    static bool Execute(graph::TGraphicView& view, int n, QWidget* parent = nullptr);

    graph::TSettingsLogic& Logic() { return logic_; }
    int CurrentPage() const { return page_; }
    // Changes the tab as a click would: the page left is checked first and
    // a failed check keeps it. Returns whether the tab changed.
    bool SelectPage(int page);
    // OK: leaves the current page, the OK check, the write-back.
    void Ok();

    QTabBar* PageControl = nullptr;
    QStackedWidget* Pages = nullptr;
    QWidget* GeneralPanel = nullptr;
    QWidget* SettingsPanel = nullptr;
    // Channel page
    QLineEdit* CustomNameEdit = nullptr;
    QLineEdit* DeviceLoRangeEdit = nullptr;
    QLineEdit* DeviceHiRangeEdit = nullptr;
    QLineEdit* FullLoRangeEdit = nullptr;
    QLineEdit* FullHiRangeEdit = nullptr;
    QLineEdit* CurrentLoRangeEdit = nullptr;
    QLineEdit* CurrentHiRangeEdit = nullptr;
    QCheckBox* ActiveCheckBox = nullptr;
    QComboBox* ColorComboBox = nullptr;
    QComboBox* StyleComboBox = nullptr;
    QPlainTextEdit* CommentMemo = nullptr;
    QCheckBox* SensMinMaxCheckBox = nullptr;
    QLabel* SensMinMaxLabel = nullptr;
    // General page
    QLineEdit* TimeFullLoRangeEdit = nullptr;
    QLineEdit* TimeFullHiRangeEdit = nullptr;
    QLineEdit* TimeCurrentLoRangeEdit = nullptr;
    QLineEdit* TimeCurrentHiRangeEdit = nullptr;
    QCheckBox* TimeWithDateCheckBox = nullptr;
    QListWidget* LeftYAxisCheckListBox = nullptr;
    QListWidget* RightYAxisCheckListBox = nullptr;
    QComboBox* XAxisComboBox = nullptr;
    QComboBox* MinMaxComboBox = nullptr;
    QLabel* MinMaxLabel = nullptr;
    TButtonLabel* OkLabel = nullptr;
    TButtonLabel* CancelLabel = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* BuildChannelPanel();
    QWidget* BuildGeneralPanel();
    void ShowPage(int page);
    void FillChannel(int c);
    void FillGeneral();
    void FollowXAxis();
    // Checks and stores the shown page; false (the field marked) when it fails.
    bool LeavePage();
    QLineEdit* FieldNamed(const std::string& name) const;

    graph::TSettingsLogic logic_;
    int page_ = 0;
    bool switching_ = false;
};

class TScaleSettingsForm : public QDialog {
    Q_OBJECT
public:
    TScaleSettingsForm(graph::TGraphicView& view, QWidget* parent = nullptr);
    // True after OK (the view holds the choices).
    static bool Execute(graph::TGraphicView& view, QWidget* parent = nullptr);

    QComboBox* RasterComboBox = nullptr;
    QComboBox* TogetherComboBox = nullptr;
    TButtonLabel* OkLabel = nullptr;
    TButtonLabel* CancelLabel = nullptr;

    void Ok();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    graph::TGraphicView& view_;
};

} // namespace vro::app
