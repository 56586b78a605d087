/*
 * Runs the two-page curves overlay dialog. Page one lists the candidate recordings of a
 * TOverlayWizard; page two shows a scrollbar that moves the overlaid curves. The wizard reaches
 * the recording manager only through the callbacks built by DocumentsOf, and each scrollbar change
 * is pushed into the pane through DataChanged. Execute is the entry point: it needs a recording in
 * the pane and shows an error message instead of the dialog when the wizard refuses.
 */
#include "app/graph/overlayform.h"

#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "app/dialogs/messagedialog.h"
#include "app/graph/graphicframe.h"
#include "app/look/apptext.h"
#include "app/look/buttonlabel.h"
#include "app/look/captions.h"
#include "app/look/windowlayout.h"
#include "core/manager/recordingmanager.h"

namespace vro::app {

namespace {

constexpr int kOverlayBase = 345;

graph::TOverlayDocuments DocumentsOf(TRecordingManager& m)
{
    // The lambdas capture the manager by reference, so it must outlive the wizard that stores
    // them.
    graph::TOverlayDocuments d;
    for (int i = 0; i < m.Count(); ++i)
        d.Open.push_back(&m.Items(i));
    d.Name = [&m](const TRecording& r) { return m.RelativeName(r); };
    d.Extract = [&m]() -> TRecording* {
        const int before = m.Count();
        m.Extract();
        // Extract counts only when the document count grew; the new active document is then
        // returned, otherwise nullptr.
        return m.Count() > before ? m.Active() : nullptr;
    };
    d.Close = [&m](TRecording& r) { m.Close(&r); };
    d.Refresh = [&m] { m.Refresh(); };
    return d;
}

} // namespace

TCurvesOverlayAssistentForm::TCurvesOverlayAssistentForm(TRecordingManager& manager, TGraphicFrame& pane,
                                                         QWidget* parent)
    : QDialog(parent), manager_(manager), pane_(pane)
{
    setObjectName(QStringLiteral("TCurvesOverlayAssistentForm"));
    // Dereferenced without a check; Execute returns earlier when there is no recording.
    TRecording& active = *pane.View().Recording;
    wizard_ = std::make_unique<graph::TOverlayWizard>(active, pane.View().XAxisIndex(), DocumentsOf(manager));
    TDialogFrame frame = BuildDialogFrame(this, Txt(kOverlayBase));
    auto* box = new QVBoxLayout(frame.main);
    SelectPanel = new QWidget(frame.main);
    SelectPanel->setObjectName(QStringLiteral("SelectPanel"));
    auto* select = new QVBoxLayout(SelectPanel);
    auto* selectHint = new QLabel(SelectPanel);
    selectHint->setObjectName(QStringLiteral("x3xSelectHintLabel"));
    select->addWidget(selectHint);
    ListBox = new QListWidget(SelectPanel);
    ListBox->setObjectName(QStringLiteral("ListBox"));
    ListBox->setMinimumSize(380, 140);
    for (const std::string& name : wizard_->CandidateNames())
        ListBox->addItem(QString::fromStdString(name));
    if (ListBox->count() > 0)
        ListBox->setCurrentRow(0);
    select->addWidget(ListBox);
    box->addWidget(SelectPanel);

    CurveRulerPanel = new QWidget(frame.main);
    CurveRulerPanel->setObjectName(QStringLiteral("CurveRulerPanel"));
    auto* ruler = new QVBoxLayout(CurveRulerPanel);
    auto* shiftHint = new QLabel(CurveRulerPanel);
    shiftHint->setObjectName(QStringLiteral("x2xShiftHintLabel"));
    ruler->addWidget(shiftHint);
    ScrollBar1 = new QScrollBar(Qt::Horizontal, CurveRulerPanel);
    ScrollBar1->setObjectName(QStringLiteral("ScrollBar1"));
    ScrollBar1->setMinimumWidth(380);
    ruler->addWidget(ScrollBar1);
    ruler->addStretch(1);
    // The slider page stays hidden until Next succeeds.
    CurveRulerPanel->hide();
    box->addWidget(CurveRulerPanel);

    NextLabel = AddBottomButton(frame, QStringLiteral("NextLabel"));
    OkLabel = AddBottomButton(frame, QStringLiteral("x1xOkLabel"));
    CancelLabel = AddBottomButton(frame, QStringLiteral("CancelLabel"));
    ApplyQtCaptions(this, kOverlayBase);
    OkLabel->hide();
    connect(NextLabel, &TButtonLabel::clicked, this, &TCurvesOverlayAssistentForm::Next);
    connect(OkLabel, &TButtonLabel::clicked, this, &TCurvesOverlayAssistentForm::Complete);
    connect(CancelLabel, &TButtonLabel::clicked, this, &QDialog::reject);
    connect(ScrollBar1, &QScrollBar::valueChanged, this, &TCurvesOverlayAssistentForm::ApplyPosition);
}

void TCurvesOverlayAssistentForm::Next()
{
    if (page_ != 1)
        return;
    // With no row selected (-1) the first candidate is taken.
    wizard_->Selected = std::max(ListBox->currentRow(), 0);
    if (!wizard_->Next(pane_.View().XExtent))
        return;
    // The pane shows T now (the manager made it the active document).
    const graph::TOverlaySlider& s = wizard_->Overlay()->Slider();
    // Signals are blocked while range and value are set, so ApplyPosition does not run before the
    // full DataChanged below.
    ScrollBar1->blockSignals(true);
    ScrollBar1->setRange(s.RangeLow, s.RangeHigh);
    ScrollBar1->setSingleStep(s.SmallStep);
    ScrollBar1->setPageStep(s.LargeStep);
    ScrollBar1->setValue(wizard_->Overlay()->Position());
    ScrollBar1->blockSignals(false);
    pane_.DataChanged();
    page_ = 2;
    SelectPanel->hide();
    CurveRulerPanel->show();
    NextLabel->hide();
    OkLabel->show();
}

void TCurvesOverlayAssistentForm::ApplyPosition()
{
    if (!wizard_->Overlay())
        return;
    // Guards against re-entry: a value change arriving during DataChanged only sets pending_. The
    // loop then repeats until the overlay position matches the scrollbar.
    if (applying_) {
        pending_ = true;
        return;
    }
    applying_ = true;
    do {
        pending_ = false;
        wizard_->Overlay()->SetPosition(ScrollBar1->value());
        // Only the channels from FirstAppended on are rebuilt.
        pane_.DataChanged(wizard_->Overlay()->FirstAppended());
    } while (pending_ && wizard_->Overlay()->Position() != ScrollBar1->value());
    applying_ = false;
}

void TCurvesOverlayAssistentForm::Complete()
{
    if (page_ != 2)
        return;
    wizard_->Complete();
    accept();
}

void TCurvesOverlayAssistentForm::reject()
{
    // Cancel, Escape and closing the window all end here, so the wizard's Cancel runs on every way
    // out except OK.
    wizard_->Cancel();
    QDialog::reject();
}

void TCurvesOverlayAssistentForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter acts as Next on page one and as OK on page two; each of these ignores a call on
        // the wrong page.
        if (page_ == 1)
            Next();
        else
            Complete();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TCurvesOverlayAssistentForm::Execute(TRecordingManager& manager, TGraphicFrame& pane, QWidget* parent)
{
    TRecording* active = pane.View().Recording;
    if (!active)
        return;
    // The active tool is dropped before the dialog opens.
    pane.View().SetTool(0);
    TCurvesOverlayAssistentForm f(manager, pane, parent);
    // A nonzero Refusal is a text number shown as the error message, and the dialog is then not
    // shown.
    if (const int n = f.Wizard().Refusal()) {
        MessageBox(Txt(n), Txt(kOverlayBase), MB_OK | MB_ICONERROR);
        return;
    }
    f.exec();
}

} // namespace vro::app
