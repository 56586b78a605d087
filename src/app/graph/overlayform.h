// The curve overlay wizard (TCurvesOverlayAssistentForm), modal. Its logic
// is core/graph/overlay.h (TOverlayWizard, TCurveOverlay): page 1 chooses
// the second recording, Next builds the overlay as a new document, page 2
// moves the second recording's curves along the time axis with a slider.
#pragma once

#include <QDialog>

#include <memory>

#include "core/graph/overlay.h"

class QLabel;
class QListWidget;
class QScrollBar;

namespace vro {
class TRecordingManager;
}

namespace vro::app {

class TButtonLabel;
class TGraphicFrame;

class TCurvesOverlayAssistentForm : public QDialog {
    Q_OBJECT
public:
    TCurvesOverlayAssistentForm(TRecordingManager& manager, TGraphicFrame& pane, QWidget* parent = nullptr);
    // The menu command: the refusal (349, 350, 351) in a message box, or
    // the wizard.
    static void Execute(TRecordingManager& manager, TGraphicFrame& pane, QWidget* parent = nullptr);

    graph::TOverlayWizard& Wizard() { return *wizard_; }
    int Page() const { return page_; }

    QWidget* SelectPanel = nullptr;
    QListWidget* ListBox = nullptr;
    QWidget* CurveRulerPanel = nullptr;
    QScrollBar* ScrollBar1 = nullptr;
    TButtonLabel* NextLabel = nullptr;
    TButtonLabel* OkLabel = nullptr;
    TButtonLabel* CancelLabel = nullptr;

    void Next();
    void Complete();
    // Applies the slider's position: the values are copied anew and the
    // graph redraws fully. Moves that arrive during a redraw are coalesced.
    void ApplyPosition();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    TRecordingManager& manager_;
    TGraphicFrame& pane_;
    std::unique_ptr<graph::TOverlayWizard> wizard_;
    int page_ = 1;
    bool applying_ = false;
    bool pending_ = false;
};

} // namespace vro::app
