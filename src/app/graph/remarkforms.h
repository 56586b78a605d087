// The remark editor (TRemarkToolForm) and the remark list (TRemarkListForm),
// both modal. Their logic is core/graph/remarks.h (TRemarkEditorLogic,
// TRemarkListLogic); the forms hold controls and copy them to and from it.
#pragma once

#include <QDialog>

#include "core/graph/remarks.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QWidget;

namespace vro::app {

class TButtonLabel;

class TRemarkToolForm : public QDialog {
    Q_OBJECT
public:
    // index -1: a new remark; (x, y) the position point or -1, -1.
    TRemarkToolForm(graph::TGraphicView& view, int index, int x, int y, QWidget* parent = nullptr);
    // EditRemark: true after OK or Delete; without a recording nothing opens.
    static bool Execute(graph::TGraphicView& view, int index, int x, int y, QWidget* parent = nullptr);

    graph::TRemarkEditorLogic& Logic() { return logic_; }

    QCheckBox* VisibleCheckBox = nullptr;
    QPlainTextEdit* TextMemo = nullptr;
    QComboBox* TextSizeComboBox = nullptr;
    QComboBox* TextColorBox = nullptr;
    QCheckBox* BoldCheckBox = nullptr;
    QCheckBox* ItalicCheckBox = nullptr;
    QCheckBox* UnderlineCheckBox = nullptr;
    TButtonLabel* DefaultLabel = nullptr;
    QCheckBox* AnchorCheckBox = nullptr;
    QLabel* ValueLabel = nullptr;
    QListWidget* CheckListBox1 = nullptr;
    TButtonLabel* DeleteLabel = nullptr;
    TButtonLabel* OkLabel = nullptr;
    TButtonLabel* CancelLabel = nullptr;

    // OK: the checks; an error keeps the dialog open.
    void Ok();
    void Delete();
    void SetDefault();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ToLogic();
    void FromLogic();
    void UpdatePreview();
    std::int32_t ColorValue() const;
    graph::TRemarkEditorLogic logic_;
    bool syncing_ = false;
};

class TRemarkListForm : public QDialog {
    Q_OBJECT
public:
    explicit TRemarkListForm(graph::TGraphicView& view, QWidget* parent = nullptr);
    // ShowRemarkList: true after OK; without a recording nothing opens.
    static bool Execute(graph::TGraphicView& view, QWidget* parent = nullptr);

    graph::TRemarkListLogic& Logic() { return logic_; }
    QListWidget* ListBox = nullptr;
    QWidget* PaintBox = nullptr;
    QPlainTextEdit* RemarkMemo = nullptr;
    TButtonLabel* EditLabel = nullptr;
    TButtonLabel* OkLabel = nullptr;
    TButtonLabel* CancelLabel = nullptr;

    void Edit();
    void Ok();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    void Fill();
    void ChecksToLogic();
    void ShowSelected();
    graph::TGraphicView& view_;
    graph::TRemarkListLogic logic_;
    bool filling_ = false;
    bool closing_ = false;
};

} // namespace vro::app
