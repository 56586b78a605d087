/*
 * Shows a live device recording: a frame with an action panel and a graph, a settings dialog for
 * the live display, and a magnifier that turns a dragged rectangle into new axis ranges. Start
 * configures and begins a TOnlineRun, whose worker thread reports only through queued calls to
 * ScheduleRepaint and RunEnded. Paints are throttled by paintTimer_, and every 500 ms the status
 * text is refreshed and the recovery journal ticks. RunEnded joins the worker, hands the
 * measurement to the manager and emits runEnded. The graph and the dialog change run_->Settings
 * directly and call RebuildAxes afterwards, and display settings carry over to the next run
 * through KeptSettings.
 */
#include "app/live/onlineframe.h"

#include "app/dialogs/messagedialog.h"
#include "app/graph/qtgraphcanvas.h"
#include "app/live/currentvaluesframe.h"
#include "app/look/apptext.h"
#include "app/look/buttonlabel.h"
#include "app/look/captions.h"
#include "app/look/colors.h"
#include "app/look/fieldcheck.h"
#include "app/look/windowlayout.h"
#include "core/manager/recordingmanager.h"
#include "core/recovery/recoverystore.h"
#include "core/text/texts.h"
#include "core/values/vro8utils.h"
#include "device/manager/vro8manager.h"
#include "link/dvxv24connector.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>

#include <algorithm>

namespace vro::app {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
QColor ToQ(graph::TRgb c) { return QColor(c.R, c.G, c.B); }

// Height of the X-axis strip below the graph; XBoxHeight returns 0 instead for recording type 2.
constexpr int kXBoxHeight = 40;

// Creates a left-aligned action label with the given object name and appends it to the panel
// layout, so call order is panel order.
TButtonLabel* Action(const char* name, QWidget* parent, QBoxLayout* layout)
{
    auto* l = new TButtonLabel(QString::fromLatin1(name), parent);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    layout->addWidget(l);
    return l;
}

} // namespace

// ---------------------------------------------------------------------------
// TOnlineMagnifier

void TOnlineMagnifier::SetActive(bool on)
{
    // Switching the magnifier either way always drops a drag in progress.
    active_ = on;
    dragging_ = false;
}

void TOnlineMagnifier::Press(QPoint p)
{
    // Presses while the magnifier is inactive are ignored, so Dragging stays false.
    if (!active_)
        return;
    dragging_ = true;
    start_ = end_ = p;
}

void TOnlineMagnifier::Move(QPoint p)
{
    if (dragging_)
        end_ = p;
}

bool TOnlineMagnifier::Release(QPoint p, const QRect& graph)
{
    // Returns true only when a drag was under way and both its start and end lie in the graph
    // rect. The drag ends in every case, so a release outside discards the rectangle.
    if (!dragging_)
        return false;
    dragging_ = false;
    end_ = p;
    return graph.contains(p) && graph.contains(start_);
}

// ---------------------------------------------------------------------------
// TOnlineGraphWidget

TOnlineGraphWidget::TOnlineGraphWidget(TVro8OnlineRecordingFrame& frame, QWidget* parent)
    : QWidget(parent), frame_(frame)
{
    setObjectName(QStringLiteral("OnlineGraph"));
    // paintEvent covers every pixel with image_, so Qt need not clear the widget first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(200, 120);
}

int TOnlineGraphWidget::XBoxHeight() const
{
    const vro::TOnlineRun* run = frame_.Run();
    // Type 2 draws an event log with no X axis, so it needs no strip; with no run the strip is
    // kept.
    return run && run->Choices().RecordingType == 2 ? 0 : kXBoxHeight;
}

QRect TOnlineGraphWidget::GraphRect() const
{
    // The graph rect is at least one pixel high, even when the widget is shorter than the X strip.
    return QRect(axes_.GraphLeft, 0, axes_.GraphWidth, std::max(1, height() - XBoxHeight()));
}

void TOnlineGraphWidget::RebuildAxes()
{
    const vro::TOnlineRun* run = frame_.Run();
    // With no run the whole width is graph and there are no axis boxes.
    if (!run) {
        axes_ = {};
        axes_.GraphWidth = width();
        return;
    }
    const QFontMetrics fm(font());
    // OnlineAxes lays out the Y-axis boxes and X labels, using text widths measured with this
    // widget's font plus 8 pixels each.
    axes_ = vro::OnlineAxes(*run, width(), std::max(1, height() - XBoxHeight()),
                            [&fm](const std::string& s) { return fm.horizontalAdvance(Q(s)) + 8; });
    // Type 2 draws text across the full width, so the axis boxes get no room.
    if (run->Choices().RecordingType == 2) {
        axes_.GraphLeft = 0;
        axes_.GraphWidth = width();
    }
    // The recording follows the graph's width (at most 2048 columns).
    const_cast<vro::TOnlineRun*>(run)->Online().SetRequestedWidth(
        std::clamp(axes_.GraphWidth, 1, vro::TVro8OnlineRecording::kMaxWidth));
}

void TOnlineGraphWidget::resizeEvent(QResizeEvent*) { RebuildAxes(); }

void TOnlineGraphWidget::Render()
{
    // The off-screen image is recreated only when the widget size changes.
    if (image_.size() != size())
        image_ = QImage(size(), QImage::Format_RGB32);
    QPainter p(&image_);
    p.fillRect(image_.rect(), MainPanelColor());
    const vro::TOnlineRun* run = frame_.Run();
    const QRect g = GraphRect();
    const bool live = run && run->Live();
    if (run && run->Choices().RecordingType == 2) {
        p.fillRect(g, ToQ(vro::kOnlineBackground));
        if (!live)
            return;
        // Type 2 draws the event-log lines at the tops EventLogLayout computes for the graph
        // height, bold where a line asks for it. Without a live run only the background is drawn.
        const auto lines = vro::EventLogLines(*run);
        const QFontMetrics fm(font());
        const auto tops = vro::EventLogLayout(lines, fm.height(), g.height());
        QFont bold = font();
        bold.setBold(true);
        p.setPen(Qt::black);
        for (std::size_t i = 0; i < tops.size(); ++i) {
            p.setFont(lines[i].Bold ? bold : font());
            p.drawText(QPoint(10, tops[i] + fm.ascent()), Q(lines[i].Text));
        }
        return;
    }
    // Graph (background, grid, curves).
    if (!run) {
        p.fillRect(g, ToQ(vro::kOnlineBackground));
        return;
    }
    {
        // The canvas is offset to the graph's top left and lives in its own block, so its use of p
        // ends before the axes are drawn.
        TQtGraphCanvas canvas(p, g.topLeft());
        vro::PaintOnlineGraph(run->Online(), run->Settings, canvas, g.width(), g.height(), live);
    }
    // Y-axis boxes: left strip, right strip (clipped to what is shown).
    const QFontMetrics fm(font());
    // Draws one strip of axis boxes, clipped to the pixels that fit (shown). Boxes with Channel <
    // 0 are only filled. Each label gets a 4-pixel tick and right-aligned text, and the title is
    // drawn rotated by -90 degrees, centred on the box height.
    auto boxes = [&](const std::vector<vro::TOnlineAxisBox>& list, int stripLeft, int shown) {
        p.save();
        p.setClipRect(QRect(stripLeft, 0, shown, g.height()));
        for (const auto& b : list) {
            const QRect r(stripLeft + b.Left, 0, b.Width, g.height());
            p.fillRect(r, ToQ(vro::kOnlineGrid));
            if (b.Channel < 0)
                continue;
            const QColor c = ToQ(vro::OnlineChannelColor(b.Channel));
            p.setPen(c);
            for (const auto& l : b.Labels) {
                p.drawLine(r.right() - 4, l.Pos, r.right(), l.Pos);
                // Keeps the text inside the box at top and bottom; e.g. Pos 0 with ascent 12 gives
                // y = max(5, 12) = 12, so the text top is 0 rather than above the widget.
                const int y = std::clamp(l.Pos + fm.ascent() / 2 - 1, fm.ascent(), g.height() - 2);
                p.drawText(QRect(r.left() + 16, y - fm.ascent(), b.Width - 22, fm.height()),
                           Qt::AlignRight | Qt::AlignTop, Q(l.Text));
            }
            p.save();
            p.translate(r.left() + 2, r.top() + g.height() / 2);
            p.rotate(-90);
            p.drawText(QRect(-g.height() / 2, 0, g.height(), fm.height()), Qt::AlignCenter, Q(b.Title));
            p.restore();
        }
        p.restore();
    };
    boxes(axes_.Left, 0, axes_.LeftShown);
    // The right strip starts one pixel after the graph's right edge.
    boxes(axes_.Right, g.right() + 1, axes_.RightShown);
    // X-axis box.
    const QRect xr(g.left(), g.bottom() + 1, g.width(), XBoxHeight());
    p.fillRect(xr, ToQ(vro::kOnlineGrid));
    p.setPen(Qt::black);
    for (const auto& l : axes_.XLabels) {
        p.drawLine(g.left() + l.Pos, xr.top(), g.left() + l.Pos, xr.top() + 4);
        p.drawText(QPoint(g.left() + l.Pos + 2, xr.top() + 4 + fm.ascent()), Q(l.Text));
    }
    // The X title sits on a second line below the labels, centred on the graph width.
    p.drawText(QRect(xr.left(), xr.top() + 4 + fm.height(), xr.width(), fm.height()), Qt::AlignCenter, Q(axes_.XTitle));
}

void TOnlineGraphWidget::paintEvent(QPaintEvent*)
{
    // A drag pauses the live painting: the last image stays, the rectangle on top.
    if (!frame_.magnifier_.Dragging() || image_.size() != size()) {
        // paints_ counts only real renders, not repaints that reuse the image during a drag.
        Render();
        ++paints_;
    }
    QPainter p(this);
    p.drawImage(0, 0, image_);
    if (frame_.magnifier_.Dragging()) {
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(frame_.magnifier_.Rect());
    }
    // painted is emitted on every paint, including those that reuse the old image.
    emit frame_.painted();
}

void TOnlineGraphWidget::mousePressEvent(QMouseEvent* e)
{
    // A drag starts only with the left button, with the magnifier on and inside the graph rect.
    if (e->button() == Qt::LeftButton && frame_.magnifier_.Active() && GraphRect().contains(e->pos())) {
        frame_.magnifier_.Press(e->pos());
        update();
    }
}

void TOnlineGraphWidget::mouseMoveEvent(QMouseEvent* e)
{
    if (frame_.magnifier_.Dragging()) {
        frame_.magnifier_.Move(e->pos());
        update();
    }
}

void TOnlineGraphWidget::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || !frame_.magnifier_.Dragging())
        return;
    const QRect g = GraphRect();
    // The rectangle is applied only when Release accepts it and it has height. Each shown channel
    // gets the value range of its top and bottom rows. The X channel gets the range of its left
    // and right columns and is skipped when the rectangle has no width.
    if (frame_.magnifier_.Release(e->pos(), g)) {
        vro::TOnlineRun* run = frame_.Run();
        const QRect r = frame_.magnifier_.Rect();
        if (run && r.height() > 0) {
            auto& s = run->Settings;
            for (int ch = 0; ch < s.ChannelCount; ++ch) {
                // Hidden channels keep their ranges unless they are the X channel.
                if (!(s.Shown >> ch & 1u) && ch != s.XChannel)
                    continue;
                auto& lo = s.LoY[static_cast<std::size_t>(ch)];
                auto& hi = s.HiY[static_cast<std::size_t>(ch)];
                std::pair<std::int32_t, std::int32_t> range;
                if (ch == s.XChannel) {
                    if (r.width() <= 0)
                        continue;
                    range = vro::MagnifierRange(vro::OnlinePixelValue(r.left() - g.left(), g.width(), lo, hi, false),
                                                vro::OnlinePixelValue(r.right() - g.left(), g.width(), lo, hi, false));
                } else {
                    range = vro::MagnifierRange(vro::OnlinePixelValue(r.top() - g.top(), g.height(), lo, hi, true),
                                                vro::OnlinePixelValue(r.bottom() - g.top(), g.height(), lo, hi, true));
                }
                lo = range.first;
                hi = range.second;
            }
            // RebuildAxes lays out the labels for the new ranges and schedules a repaint.
            frame_.RebuildAxes();
        }
    }
    // Repaints even when nothing was applied, so the dotted rectangle disappears.
    update();
}

// ---------------------------------------------------------------------------
// TVro8OnlineRecordingFrame

TVro8OnlineRecordingFrame::TVro8OnlineRecordingFrame(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("TVro8OnlineRecordingFrame"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, MainPanelColor());
    setPalette(pal);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(kOuterMargin, kOuterMargin, kOuterMargin, kOuterMargin);
    outer->setSpacing(kSpacing);
    QFrame* left = MakePanel(QStringLiteral("OnlineLeftPanel"), LeftPanelColor(), this);
    // The left panel holds the actions at a fixed 190 pixels; the graph takes the remaining width
    // (stretch 1).
    left->setFixedWidth(190);
    auto* ll = new QVBoxLayout(left);
    ll->setContentsMargins(4, 8, 4, 8);
    QLabel* title = MakeTitleLabel(QStringLiteral("x0xTitleLabel"), left);
    title->setWordWrap(true);
    ll->addWidget(title);
    ll->addSpacing(6);
    cancel_ = Action("x11xCancelLabel", left, ll);
    settings_ = Action("x13xSettingsLabel", left, ll);
    magnify_ = Action("x14xMagniferLabel", left, ll);
    fullRange_ = Action("x15xFullRangeLabel", left, ll);
    cancelAuto_ = Action("x16xCancelAutoLabel", left, ll);
    trigger_ = Action("x17xTriggerLabel", left, ll);
    ll->addSpacing(10);
    status_ = new QLabel(left);
    status_->setObjectName(QStringLiteral("OnlineStatusLabel"));
    status_->setWordWrap(true);
    ll->addWidget(status_);
    ll->addStretch(1);
    outer->addWidget(left);
    graph_ = new TOnlineGraphWidget(*this, this);
    outer->addWidget(graph_, 1);

    MarkCaptionFrame(this);
    ApplyQtCaptions(this, kTextBase);
    for (TButtonLabel* l : {cancel_, settings_, magnify_, fullRange_, cancelAuto_, trigger_})
        StyleButtonLabel(l);

    paintTimer_.setSingleShot(true);
    // paintTimer_ is single-shot and started by ScheduleRepaint. When it fires, sincePaint_
    // restarts, and the next ScheduleRepaint measures its delay from there.
    connect(&paintTimer_, &QTimer::timeout, this, [this] {
        sincePaint_.restart();
        UpdateStatus();
        graph_->update();
    });
    statusTimer_.setInterval(500);
    connect(&statusTimer_, &QTimer::timeout, this, &TVro8OnlineRecordingFrame::UpdateStatus);
    // A second slot on the same 500 ms timer ticks the recovery journal when one exists.
    connect(&statusTimer_, &QTimer::timeout, this, [this] {
        if (journal_)
            journal_->Tick();
    });
    connect(cancel_, &TButtonLabel::clicked, this, &TVro8OnlineRecordingFrame::End);
    connect(settings_, &TButtonLabel::clicked, this, &TVro8OnlineRecordingFrame::OpenSettings);
    connect(magnify_, &TButtonLabel::clicked, this, &TVro8OnlineRecordingFrame::ToggleMagnifier);
    connect(fullRange_, &TButtonLabel::clicked, this, &TVro8OnlineRecordingFrame::FullSize);
    connect(cancelAuto_, &TButtonLabel::clicked, this, &TVro8OnlineRecordingFrame::EndAutomatic);
    connect(trigger_, &TButtonLabel::clicked, this, &TVro8OnlineRecordingFrame::Trigger);
    sincePaint_.start();
    // The program ends: the worker stops before the connection it reads goes
    // (a run the windows did not end has nothing to keep by then).
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        // Stop is requested and then joined, so the worker has finished before the connection it
        // reads is torn down.
        if (run_) {
            run_->RequestStop();
            run_->Join();
        }
    });
}

TVro8OnlineRecordingFrame::~TVro8OnlineRecordingFrame()
{
    // The worker must not outlive the frame it reports to.
    if (run_) {
        // RequestStop lets the worker leave its loop; Join then waits for it, so no queued call
        // can arrive for a destroyed frame.
        run_->RequestStop();
        run_->Join();
    }
}

std::optional<vro::TOnlineDisplaySettings>& TVro8OnlineRecordingFrame::KeptSettings()
{
    // A single function-local value shared by all frames. RunEnded stores each run's display
    // settings here and Start passes them to Configure, so the next run opens with the last
    // display; it stays empty until a run has ended.
    static std::optional<vro::TOnlineDisplaySettings> kept;
    return kept;
}

// A run object remains after its run ends; only Active tells whether it is still recording.
bool TVro8OnlineRecordingFrame::Running() const { return run_ && run_->Active(); }

int TVro8OnlineRecordingFrame::PaintCount() const { return graph_->PaintCount(); }

bool TVro8OnlineRecordingFrame::Start(vro::TVro8Manager& manager, bool saveToFile, bool repeat,
                                      const vro::TOnlineChoices& choices, bool automatic)
{
    // Refuses while a run is active; an ended run object is simply replaced below.
    if (Running())
        return false;
    manager_ = &manager;
    saveToFile_ = saveToFile;
    automatic_ = automatic;
    lastFile_.clear();
    lastBuilt_ = false;
    // The frame is shown and its layout activated before Configure, so graph_->width() is the real
    // width. The recording is sized to that width minus two axis boxes, limited to 1..kMaxWidth.
    show();
    if (layout())
        layout()->activate();
    run_ = std::make_unique<vro::TOnlineRun>(manager.Device());
    try {
        run_->Configure(choices,
                        std::clamp(graph_->width() - 2 * vro::kOnlineAxisBox, 1, vro::TVro8OnlineRecording::kMaxWidth),
                        KeptSettings());
    } catch (const vro::EDvxV24Error&) {
        run_.reset();
        hide();
        ReportDeviceError();
        if (OnDeviceError)
            OnDeviceError();
        return false;
    } catch (const std::exception& e) {
        run_.reset();
        hide();
        MessageBox(Q(e.what()), {}, MB_OK | MB_ICONERROR);
        return false;
    }
    RebuildAxes();
    UpdateActions();
    manager.RecordingComment = choices.Comment;
    // Both worker callbacks only queue a call onto this object's thread, so widgets and timers are
    // touched there and never from the worker.
    run_->Begin(
        repeat,
        [this] {
            QMetaObject::invokeMethod(
                this, [this] { ScheduleRepaint(); }, Qt::QueuedConnection);
        },
        [this] {
            QMetaObject::invokeMethod(
                this, [this] { RunEnded(); }, Qt::QueuedConnection);
        });
    // A journal is created only when the manager has a recording manager that keeps recovery
    // copies, and its warnings appear as message boxes.
    journal_.reset();
    if (vro::TRecordingManager* docs = manager.RecordingManager(); docs && docs->KeepsRecoveryCopies())
        journal_ = std::make_unique<vro::TOnlineJournal>(
            docs->Recovery->Store(), run_->Online(), manager.Device().Measurement, choices.Comment,
            Txt(1399).toStdString(), [this](const std::string& message) {
                MessageBox(QString::fromStdString(message), {}, MB_OK | MB_ICONWARNING);
            });
    statusTimer_.start();
    // The first picture a moment after the start (a timer, the thread is running).
    QTimer::singleShot(50, this, [this] { graph_->update(); });
    return true;
}

void TVro8OnlineRecordingFrame::ScheduleRepaint()
{
    if (!run_)
        return;
    // TakeNotice runs for every notice, but at most one paint is pending, because a running timer
    // absorbs further notices.
    run_->TakeNotice();
    if (paintTimer_.isActive())
        return;
    // At most 50 paints a second.
    paintTimer_.start(static_cast<int>(std::max<qint64>(0, 20 - sincePaint_.elapsed())));
}

void TVro8OnlineRecordingFrame::RunEnded()
{
    // Once per run: the worker's queued end notice may arrive after
    // EndAndWait has already finished the run.
    if (!run_ || !run_->Active())
        return;
    // Joining first means the worker no longer writes to the run while it is read below.
    run_->Join();
    paintTimer_.stop();
    statusTimer_.stop();
    if (journal_)
        journal_->Finish();
    // Kept only when the measurement could not be taken over: a saved file
    // or a document (with a recovery copy of its own) replaces it.
    bool keepJournal = false;
    // Display settings are kept whatever the end reason.
    KeptSettings() = run_->Settings;
    bool seriesEnded = false;
    const vro::EOnlineEnd reason = run_->EndReason();
    if (reason == vro::EOnlineEnd::StartFailed) {
        ReportDeviceError();
        if (OnDeviceError)
            OnDeviceError();
        // seriesEnded tells receivers of runEnded that the automatic series cannot go on: after a
        // failed start, a failed save or a broken link.
        seriesEnded = true;
    } else {
        const std::int32_t count = run_->Online().HandOverCount();
        // Only a run that received values and knows its manager is built into a recording. The
        // wait cursor is restored on every path out of the try.
        if (count > 0 && manager_) {
            status_->setText(Txt(1246)); // 1246: Please wait, the measurement is being saved...
            QApplication::setOverrideCursor(Qt::WaitCursor);
            run_->StoreSettingsInRecording();
            try {
                lastFile_ = Q(manager_->BuildOnlineRecording(saveToFile_, count));
                lastBuilt_ = true;
                QApplication::restoreOverrideCursor();
            } catch (const vro::EVro8SaveFailed& e) {
                QApplication::restoreOverrideCursor();
                // The measurement joined the documents unsaved, with its own copy.
                // 758: The file %s could not be saved.
                MessageBox(Txt(758).replace(QStringLiteral("%s"), Q(e.FileName)), {}, MB_OK | MB_ICONERROR);
                seriesEnded = true;
            } catch (const std::exception&) {
                QApplication::restoreOverrideCursor();
                // On other failures the journal stays as the only copy of the measurement.
                keepJournal = true;
                MessageBox(Txt(482), {}, MB_OK | MB_ICONERROR); // 482: Error while reading the recordings
                seriesEnded = true;
            }
        }
        // A broken link is reported after the values received so far have been handed over.
        if (reason == vro::EOnlineEnd::LinkBroken) {
            // 1250: The transfer of the measured values was i...; 696: Device error
            MessageBox(Txt(1250), Txt(696), MB_OK | MB_ICONERROR);
            if (OnDeviceError)
                OnDeviceError();
            seriesEnded = true;
        }
    }
    if (journal_ && !keepJournal)
        journal_->Remove();
    journal_.reset();
    // The magnifier is switched off before hiding, so the next run starts without it.
    SwitchMagnifierOff();
    hide();
    emit runEnded(seriesEnded);
}

void TVro8OnlineRecordingFrame::EndAndWait()
{
    if (!Running())
        return;
    run_->RequestStop();
    // Calls RunEnded directly instead of waiting for the worker's queued notice, so the run is
    // fully finished when this returns.
    RunEnded(); // joins the worker
}

void TVro8OnlineRecordingFrame::End()
{
    SwitchMagnifierOff();
    // Only requests the stop; RunEnded follows when the worker's queued end notice arrives.
    if (run_)
        run_->RequestStop();
}

void TVro8OnlineRecordingFrame::EndAutomatic()
{
    SwitchMagnifierOff();
    // Ends only the automatic series: the label is hidden and automaticEnded emitted, while the
    // current run goes on.
    cancelAuto_->hide();
    automatic_ = false;
    emit automaticEnded();
}

void TVro8OnlineRecordingFrame::Trigger()
{
    SwitchMagnifierOff();
    if (run_)
        run_->Trigger();
    // Refreshes the trigger's enabled state after the trigger was used.
    UpdateActions();
}

void TVro8OnlineRecordingFrame::OpenSettings()
{
    SwitchMagnifierOff();
    // The dialog edits run_->Settings directly, so it opens only while a run object exists.
    if (!run_)
        return;
    TVro8OnlineSettingsForm form(*this, this);
    form.exec();
}

void TVro8OnlineRecordingFrame::ToggleMagnifier()
{
    magnifier_.SetActive(!magnifier_.Active());
    // A bold caption and the cross cursor on the graph show that the magnifier is on.
    QFont f = magnify_->font();
    f.setBold(magnifier_.Active());
    magnify_->setFont(f);
    if (magnifier_.Active())
        graph_->setCursor(Qt::CrossCursor);
    else
        graph_->unsetCursor();
}

void TVro8OnlineRecordingFrame::SwitchMagnifierOff()
{
    // Every other action calls this first, so a pending magnifier does not outlive a click
    // elsewhere.
    if (magnifier_.Active())
        ToggleMagnifier();
}

void TVro8OnlineRecordingFrame::FullSize()
{
    SwitchMagnifierOff();
    if (!run_)
        return;
    auto& s = run_->Settings;
    const auto& channels = run_->Channels();
    // Each shown channel gets DisplayRangeOf its device range and hidden ones keep theirs; the
    // loop stops at the smaller of ChannelCount and the channel list.
    for (int ch = 0; ch < s.ChannelCount && ch < static_cast<int>(channels.size()); ++ch) {
        if (!(s.Shown >> ch & 1u))
            continue;
        const auto [lo, hi] = vro::DisplayRangeOf(channels[static_cast<std::size_t>(ch)].LoRange,
                                                  channels[static_cast<std::size_t>(ch)].HiRange);
        s.LoY[static_cast<std::size_t>(ch)] = lo;
        s.HiY[static_cast<std::size_t>(ch)] = hi;
    }
    RebuildAxes();
}

void TVro8OnlineRecordingFrame::RebuildAxes()
{
    graph_->RebuildAxes();
    graph_->update();
}

void TVro8OnlineRecordingFrame::resizeEvent(QResizeEvent* event)
{
    // The base handler runs first, then the axes are laid out again for the frame's new size.
    QFrame::resizeEvent(event);
    graph_->RebuildAxes();
}

void TVro8OnlineRecordingFrame::UpdateActions()
{
    const int type = run_ ? run_->Choices().RecordingType : 0;
    // Type 2 has no curves, so the curve actions are hidden; cancel-automatic shows only in an
    // automatic series.
    const bool curves = type != 2;
    settings_->setVisible(curves);
    magnify_->setVisible(curves);
    fullRange_->setVisible(curves);
    cancelAuto_->setVisible(curves && automatic_);
    // The trigger is shown for runs with hand triggers and a type other than 0, and enabled only
    // while CanTrigger holds.
    const bool hand = run_ && run_->HandTriggers() != 0 && type != 0;
    trigger_->setVisible(hand);
    trigger_->setEnabled(hand && run_->CanTrigger());
}

void TVro8OnlineRecordingFrame::UpdateStatus()
{
    if (!run_)
        return;
    const auto& o = run_->Online();
    // Now and StartTime differ in days, hence the factor 86400. Negative times show as 0, and a
    // run that is not live shows 0:00:00.
    const double seconds = run_->Live() ? (o.Now() - o.StartTime()) * 86400.0 : 0.0;
    const auto s = static_cast<long long>(std::max(0.0, seconds));
    // 1252: Measurement is running; 1244: Measuring time:
    status_->setText(Txt(1252) + QStringLiteral("\n") + Txt(1244) + QLatin1Char(' ') +
                     QStringLiteral("%1:%2:%3")
                         .arg(s / 3600)
                         .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
                         .arg(s % 60, 2, 10, QLatin1Char('0')) +
                     QStringLiteral("\n") + Txt(1245) + QLatin1Char(' ') +
                     QString::number(o.RecordCount())); // 1245: Measured values recei...
    // While the trigger is visible, its enabled state follows CanTrigger on every tick.
    if (trigger_->isVisible())
        trigger_->setEnabled(run_->CanTrigger());
}

// ---------------------------------------------------------------------------
// TVro8OnlineSettingsForm

TVro8OnlineSettingsForm::TVro8OnlineSettingsForm(TVro8OnlineRecordingFrame& frame, QWidget* parent)
    : QDialog(parent), frame_(frame)
{
    setObjectName(QStringLiteral("TVro8OnlineSettingsForm"));
    TDialogFrame f = BuildDialogFrame(this, Txt(kTextBase));
    auto* main = new QVBoxLayout(f.main);
    main->setContentsMargins(8, 8, 8, 8);
    // The dialog is opened only by OpenSettings after its run check; all rows are indexed by
    // channel, up to kMaxChannels.
    vro::TOnlineRun& run = *frame.Run();
    const auto& s = run.Settings;
    const auto& channels = run.Channels();
    const int count = std::min<int>(static_cast<int>(channels.size()), vro::TOnlineDisplaySettings::kMaxChannels);

    auto* top = new QGridLayout;
    auto label = [&](const char* name, int row, int col) {
        auto* l = new QLabel(f.main);
        l->setObjectName(QString::fromLatin1(name));
        top->addWidget(l, row, col);
    };
    label("x1xXAxisLabel", 0, 0);
    xAxis_ = new QComboBox(f.main);
    xAxis_->setObjectName(QStringLiteral("XAxisComboBox"));
    xAxis_->addItem(Txt(1265)); // 1265: Time
    // Channels are offered as X axis only when there is more than one.
    if (count > 1)
        for (int c = 0; c < count; ++c)
            xAxis_->addItem(Q(channels[static_cast<std::size_t>(c)].Name));
    // Item 0 is Time and channel c is item c + 1, so with a single channel an X channel falls back
    // to Time.
    xAxis_->setCurrentIndex(s.XChannel >= 0 && count > 1 ? s.XChannel + 1 : 0);
    top->addWidget(xAxis_, 1, 0);
    label("x2xDisplayModeLabel", 0, 1);
    mode_ = new QComboBox(f.main);
    mode_->setObjectName(QStringLiteral("x15x16xRoundComboBox"));
    top->addWidget(mode_, 1, 1);
    label("x3xLeftYAxisLabel", 2, 0);
    label("x4xRightYAxisLabel", 2, 1);
    left_ = new QListWidget(f.main);
    left_->setObjectName(QStringLiteral("LeftYAxisCheckListBox"));
    right_ = new QListWidget(f.main);
    right_->setObjectName(QStringLiteral("RightYAxisCheckListBox"));
    for (int c = 0; c < count; ++c) {
        for (QListWidget* list : {left_, right_}) {
            auto* item = new QListWidgetItem(Q(channels[static_cast<std::size_t>(c)].Name), list);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            const std::uint32_t set = list == left_ ? s.LeftAxis : s.RightAxis;
            item->setCheckState(set >> c & 1u ? Qt::Checked : Qt::Unchecked);
        }
    }
    left_->setMaximumHeight(120);
    right_->setMaximumHeight(120);
    top->addWidget(left_, 3, 0);
    top->addWidget(right_, 3, 1);
    main->addLayout(top);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    auto heading = [&](const char* name, int col) {
        QLabel* l = MakeTitleLabel(QString::fromLatin1(name), f.main);
        // The current-range heading spans both the lo and the hi column.
        grid->addWidget(l, 0, col, 1, col == 0 ? 1 : (col == 1 ? 2 : 1));
    };
    heading("x10xChannelsLabel", 0);
    heading("x11xCurrentRangeLabel", 1);
    heading("x12xCompleteRangeLabel", 3);
    for (int c = 0; c < count; ++c) {
        const auto& ch = channels[static_cast<std::size_t>(c)];
        auto* box = new QCheckBox(Q(ch.Name), f.main);
        box->setObjectName(QStringLiteral("ShownCheckBox%1").arg(c));
        box->setChecked(s.Shown >> c & 1u);
        auto* lo = new QLineEdit(Q(RawToText(s.LoY[static_cast<std::size_t>(c)], ch.Decimals)), f.main);
        auto* hi = new QLineEdit(Q(RawToText(s.HiY[static_cast<std::size_t>(c)], ch.Decimals)), f.main);
        lo->setObjectName(QStringLiteral("LoEdit%1").arg(c));
        hi->setObjectName(QStringLiteral("HiEdit%1").arg(c));
        for (QLineEdit* e : {lo, hi})
            e->setFixedSize(80, 20);
        auto* range = new QLabel(
            Txt(1272) + QLatin1Char(' ') + Q(RawToText(ch.LoRange, ch.Decimals)) + QStringLiteral("  ") + // 1272: Min:
                Txt(1273) + QLatin1Char(' ') + Q(RawToText(ch.HiRange, ch.Decimals)) +                    // 1273: Max:
                QStringLiteral("   [") + Q(ch.Unit) + QLatin1Char(']'),
            f.main);
        range->setMinimumWidth(145);
        grid->addWidget(box, c + 1, 0);
        grid->addWidget(lo, c + 1, 1);
        grid->addWidget(hi, c + 1, 2);
        grid->addWidget(range, c + 1, 3);
        shown_ << box;
        lo_ << lo;
        hi_ << hi;
    }
    grid->setRowStretch(count + 1, 1); // the rows stay at the top of a tall dialog
    auto* rows = new QWidget(f.main);
    rows->setLayout(grid);
    auto* scroll = new QScrollArea(f.main);
    scroll->setWidget(rows);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    main->addWidget(scroll, 1);

    auto* ok = AddBottomButton(f, QStringLiteral("OkLabel"));
    auto* cancel = AddBottomButton(f, QStringLiteral("CancelLabel"));
    auto* apply = AddBottomButton(f, QStringLiteral("ApplyLabel"));
    ApplyQtCaptions(this, kTextBase);
    setWindowTitle(Txt(kTextBase));
    // DisplayMode 1 selects the second item; any other value selects the first.
    mode_->setCurrentIndex(s.DisplayMode == 1 ? 1 : 0);
    // Only type 0 offers a display mode, so the combo and its label are hidden for other types.
    const bool simple = run.Choices().RecordingType == 0;
    mode_->setVisible(simple);
    if (QWidget* l = findChild<QLabel*>(QStringLiteral("x2xDisplayModeLabel")))
        l->setVisible(simple);
    // Runs before the connect, so the X channel's rows start disabled without a signal.
    XAxisChanged();
    connect(xAxis_, &QComboBox::currentIndexChanged, this, &TVro8OnlineSettingsForm::XAxisChanged);
    connect(ok, &TButtonLabel::clicked, this, [this] {
        if (Apply())
            accept();
    });
    connect(apply, &TButtonLabel::clicked, this, [this] { Apply(); });
    connect(cancel, &TButtonLabel::clicked, this, &QDialog::reject);
    // The height grows by 28 per channel from 260, capped at 720; e.g. 8 channels give 484.
    resize(640, std::min(720, 260 + count * 28));
}

void TVro8OnlineSettingsForm::keyPressEvent(QKeyEvent* event)
{
    // Enter applies and closes only when the fields are valid; otherwise the dialog stays open
    // with the failing field marked.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (Apply())
            accept();
        return;
    }
    QDialog::keyPressEvent(event); // Escape cancels
}

void TVro8OnlineSettingsForm::XAxisChanged()
{
    // The X channel's rows in both lists lose ItemIsEnabled but stay checkable, and Apply ignores
    // disabled rows. With Time (index 0) x is -1 and every row is enabled.
    const int x = xAxis_->currentIndex() - 1;
    for (QListWidget* list : {left_, right_})
        for (int c = 0; c < list->count(); ++c) {
            QListWidgetItem* item = list->item(c);
            item->setFlags(c == x ? Qt::ItemFlags(Qt::ItemIsUserCheckable)
                                  : Qt::ItemFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable));
        }
}

bool TVro8OnlineSettingsForm::Check()
{
    vro::TOnlineRun& run = *frame_.Run();
    std::vector<vro::TOnlineRangeText> fields;
    for (int c = 0; c < lo_.size(); ++c)
        fields.push_back({lo_[c]->text().toStdString(), hi_[c]->text().toStdString()});
    std::vector<std::pair<std::int32_t, std::int32_t>> ranges;
    const vro::TOnlineRangeCheck r = vro::CheckOnlineRanges(fields, run.Channels(), ranges);
    for (int c = 0; c < lo_.size(); ++c) {
        // Every field is unmarked first, so only the field CheckOnlineRanges reports stays marked.
        MarkFieldValid(lo_[c], true);
        MarkFieldValid(hi_[c], true);
    }
    // A Text of 0 means every range passed; otherwise Channel and Upper pick the field that gets
    // the message.
    if (r.Text == 0)
        return true;
    QLineEdit* field = r.Upper ? hi_[r.Channel] : lo_[r.Channel];
    CheckField(field, Txt(r.Text));
    return false;
}

bool TVro8OnlineSettingsForm::Apply()
{
    // Check runs first, and CheckOnlineRanges then parses the same texts again to fill the ranges
    // used below.
    if (!Check())
        return false;
    vro::TOnlineRun& run = *frame_.Run();
    auto& s = run.Settings;
    std::vector<vro::TOnlineRangeText> fields;
    for (int c = 0; c < lo_.size(); ++c)
        fields.push_back({lo_[c]->text().toStdString(), hi_[c]->text().toStdString()});
    std::vector<std::pair<std::int32_t, std::int32_t>> ranges;
    vro::CheckOnlineRanges(fields, run.Channels(), ranges);
    const int x = xAxis_->currentIndex() - 1;
    s.XChannel = x;
    // The masks are rebuilt from zero, so unchecked channels are cleared.
    s.Shown = s.LeftAxis = s.RightAxis = 0;
    for (int c = 0; c < lo_.size(); ++c) {
        if (shown_[c]->isChecked())
            s.Shown |= 1u << c;
        s.LoY[static_cast<std::size_t>(c)] = ranges[static_cast<std::size_t>(c)].first;
        s.HiY[static_cast<std::size_t>(c)] = ranges[static_cast<std::size_t>(c)].second;
        // A disabled row (the X channel) never counts, even when it is checked.
        auto counts = [c](QListWidget* list) {
            const QListWidgetItem* item = list->item(c);
            return (item->flags() & Qt::ItemIsEnabled) && item->checkState() == Qt::Checked;
        };
        if (counts(left_))
            s.LeftAxis |= 1u << c;
        if (counts(right_))
            s.RightAxis |= 1u << c;
    }
    s.DisplayMode = run.Choices().RecordingType == 0 ? mode_->currentIndex() : 0;
    // A channel as X axis shows against it, never in overwrite mode.
    if (s.XChannel >= 0)
        s.DisplayMode = 0;
    // The graph takes the changes at once; Apply leaves the dialog open, and OK closes it only on
    // success.
    frame_.RebuildAxes();
    return true;
}

} // namespace vro::app
