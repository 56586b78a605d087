/*
 * Builds the tracker and keyboard-navigator tool windows and turns their input into values that
 * callbacks pass on. TTrackerForm keeps Value1 and Value2 inside MinIndex..MaxIndex, snapped to
 * the chosen Step. Typing, arrow keys, the "<" and ">" labels and the step list all end in
 * SetValue1, SetValue2 or EditChanged, and each of these calls OnChange. The labels work through
 * an event filter and a repeat timer. The settingText_ flag stops the form's own text writes from
 * being read back as typing. TNavigatorForm sets F or S to ±0.1 for each arrow key, and both
 * windows hand their close box to OnCloseRequest when it is set.
 */
#include "app/graph/trackerform.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/look/apptext.h"

namespace vro::app {

namespace {

// The step sizes in step-list order; SetStepIndex uses a list index as an index into this table,
// so the list and the table must keep the same length and order.
constexpr int kSteps[] = {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000};

// Puts a window at `anchor`, limited to its constraints and the work area.
void PlaceWindow(QWidget* w, QPoint anchor, int extraHeight)
{
    // Uses the screen under the anchor, else the primary screen; with neither, a fixed rectangle
    // gives the bounds so the clamping below still works.
    QScreen* screen = QGuiApplication::screenAt(anchor);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
    // extraHeight is added before the limits. The window's maximum and minimum sizes are applied
    // next, and the work area last, so the screen wins over minimumSize.
    QSize s = w->size() + QSize(0, extraHeight);
    s = s.boundedTo(w->maximumSize()).expandedTo(w->minimumSize()).boundedTo(area.size());
    w->resize(s);
    QPoint p = anchor;
    // The upper bound is max(left, right - width), so std::clamp never gets hi < lo when the
    // window is as wide as the area; e.g. area 0..1919 with width 300 clamps x to 0..1619.
    p.setX(std::clamp(p.x(), area.left(), std::max(area.left(), area.right() - s.width())));
    p.setY(std::clamp(p.y(), area.top(), std::max(area.top(), area.bottom() - s.height())));
    w->move(p);
}

// Makes a raised, 20-pixel-wide arrow label. eventFilter reads its object name back: a "Minus"
// prefix steps down and a trailing "2" steps the second cursor, so renaming these labels changes
// what they do.
QLabel* ArrowLabel(const QString& name, const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Raised);
    l->setAlignment(Qt::AlignCenter);
    l->setFixedWidth(20);
    l->setCursor(Qt::PointingHandCursor);
    return l;
}

} // namespace

// Lays out the step list and the first cursor row. In two-cursor mode it adds a second row, the
// difference line and the Statistics link. The edits and arrow labels get this form as their event
// filter, so arrow keys and mouse presses on them reach HandleKey and StepOnce.
TTrackerForm::TTrackerForm(bool twoCursors, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), twoCursors_(twoCursors)
{
    setObjectName(QStringLiteral("TTrackerForm"));
    setWindowTitle(Txt(twoCursors ? 231 : 227)); // 231: Track difference; 227: Track
    setMinimumSize(240, 88);
    setMaximumSize(420, 280);
    auto* g = new QGridLayout(this);
    g->setContentsMargins(4, 4, 4, 4);
    auto* stepLabel = new QLabel(Txt(228), this); // 228: Step
    stepLabel->setObjectName(QStringLiteral("x1xStepLabel"));
    StepSizeCombo = new QComboBox(this);
    StepSizeCombo->setObjectName(QStringLiteral("StepSizeCombo"));
    // Items are added in kSteps order, so a combo index equals a kSteps index.
    for (int s : kSteps)
        StepSizeCombo->addItem(QString::number(s));
    g->addWidget(stepLabel, 0, 0);
    g->addWidget(StepSizeCombo, 0, 1, 1, 3);

    // 230: Measured values index A:; 229: Measured value index:
    auto* valueLabel = new QLabel(Txt(twoCursors ? 230 : 229), this);
    valueLabel->setObjectName(QStringLiteral("x2xValueLabel"));
    auto* minus = ArrowLabel(QStringLiteral("MinusLabel"), QStringLiteral("<"), this);
    auto* plus = ArrowLabel(QStringLiteral("PlusLabel"), QStringLiteral(">"), this);
    Edit = new QLineEdit(this);
    Edit->setObjectName(QStringLiteral("Edit"));
    TimeLabel = new QLabel(this);
    TimeLabel->setObjectName(QStringLiteral("TimeLabel"));
    g->addWidget(valueLabel, 1, 0);
    g->addWidget(minus, 1, 1);
    g->addWidget(Edit, 1, 2);
    g->addWidget(plus, 1, 3);
    g->addWidget(TimeLabel, 1, 4);
    QList<QLabel*> arrows{minus, plus};
    if (twoCursors) {
        auto* valueLabel2 = new QLabel(Txt(233), this); // 233: Measured values index B:
        valueLabel2->setObjectName(QStringLiteral("x6xValueLabel"));
        auto* minus2 = ArrowLabel(QStringLiteral("MinusLabel2"), QStringLiteral("<"), this);
        auto* plus2 = ArrowLabel(QStringLiteral("PlusLabel2"), QStringLiteral(">"), this);
        Edit1 = new QLineEdit(this);
        Edit1->setObjectName(QStringLiteral("Edit1"));
        TimeLabel2 = new QLabel(this);
        TimeLabel2->setObjectName(QStringLiteral("TimeLabel2"));
        auto* diffCaption = new QLabel(Txt(232), this); // 232: Difference:
        diffCaption->setObjectName(QStringLiteral("x5xDiffTimeCaptionLabel"));
        DiffTimeLabel = new QLabel(this);
        DiffTimeLabel->setObjectName(QStringLiteral("DiffTimeLabel"));
        g->addWidget(valueLabel2, 2, 0);
        g->addWidget(minus2, 2, 1);
        g->addWidget(Edit1, 2, 2);
        g->addWidget(plus2, 2, 3);
        g->addWidget(TimeLabel2, 2, 4);
        g->addWidget(diffCaption, 3, 0);
        g->addWidget(DiffTimeLabel, 3, 2, 1, 3);
        // The translated text is HTML-escaped before it goes into the link markup, so its
        // characters cannot break the anchor.
        StatisticsLabel = new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(Txt(1341).toHtmlEscaped()), this);
        StatisticsLabel->setObjectName(QStringLiteral("StatisticsLabel")); // 1341: Statistics
        StatisticsLabel->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
        StatisticsLabel->setCursor(Qt::PointingHandCursor);
        // OnStatisticsClick is looked up at click time, so the tool may assign it after
        // construction.
        connect(StatisticsLabel, &QLabel::linkActivated, this, [this] {
            if (OnStatisticsClick)
                OnStatisticsClick();
        });
        g->addWidget(StatisticsLabel, 4, 0, 1, 5);
        arrows << minus2 << plus2;
        connect(Edit1, &QLineEdit::textChanged, this, [this] { EditChanged(1); });
        Edit1->installEventFilter(this);
    }
    resize(300, twoCursors ? 150 : 88);
    for (QLabel* a : arrows)
        a->installEventFilter(this);
    Edit->installEventFilter(this);
    connect(Edit, &QLineEdit::textChanged, this, [this] { EditChanged(0); });
    // A new list index goes to SetStepIndex, which re-snaps the active cursor to the new step and
    // notifies.
    connect(StepSizeCombo, &QComboBox::currentIndexChanged, this, [this](int i) { SetStepIndex(i); });
    repeat_.setSingleShot(false);
    // A press starts the timer at 1000 ms. Its first timeout drops the interval to 50 ms, so a
    // held label gives one step, a pause, then a step every 50 ms until the release stops the
    // timer.
    connect(&repeat_, &QTimer::timeout, this, [this] {
        repeat_.setInterval(50);
        StepOnce(Direction, ActiveValue);
    });
}

void TTrackerForm::showEvent(QShowEvent* event)
{
    // Each showing starts at step 1 going upward. Signals are blocked while the combo is reset, so
    // SetStepIndex does not run and move a cursor.
    Step = 1;
    Direction = 1;
    StepSizeCombo->blockSignals(true);
    StepSizeCombo->setCurrentIndex(0);
    StepSizeCombo->blockSignals(false);
    QWidget::showEvent(event);
}

void TTrackerForm::Notify()
{
    if (OnChange)
        OnChange();
}

namespace {
// Rounds v to the nearest multiple of step, then clamps it to lo..max(lo, hi), so a window with hi
// < lo gives lo. Example: v=137 with step 50 gives 150; with hi=120 the result is 120, which is
// off the step grid.
std::int32_t Snap(std::int64_t v, std::int32_t step, std::int32_t lo, std::int32_t hi)
{
    if (step > 1)
        v = static_cast<std::int64_t>(std::nearbyint(static_cast<double>(v) / step)) * step;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, lo, std::max(lo, hi)));
}
} // namespace

void TTrackerForm::SetValue1(std::int32_t v, bool notify)
{
    Value1 = Snap(v, Step, MinIndex, MaxIndex);
    // settingText_ makes EditChanged ignore the textChanged signal this setText emits, so a value
    // set by code is not parsed back and does not notify a second time.
    settingText_ = true;
    Edit->setText(QString::number(Value1));
    settingText_ = false;
    if (notify)
        Notify();
}

void TTrackerForm::SetValue2(std::int32_t v, bool notify)
{
    Value2 = Snap(v, Step, MinIndex, MaxIndex);
    // Edit1 exists only in two-cursor mode; without it Value2 is still stored and notified.
    if (Edit1) {
        settingText_ = true;
        Edit1->setText(QString::number(Value2));
        settingText_ = false;
    }
    if (notify)
        Notify();
}

// Text that does not parse (empty, letters, a lone minus) is ignored and the value is left
// unchanged. A number is clamped to the window but not snapped to the step. The edit keeps showing
// what was typed even when the stored value was clamped.
void TTrackerForm::EditChanged(int which)
{
    if (settingText_)
        return;
    // The field typed into is read (and becomes the active cursor).
    QLineEdit* e = which == 0 ? Edit : Edit1;
    bool ok = false;
    const qlonglong n = e->text().trimmed().toLongLong(&ok);
    if (!ok)
        return;
    ActiveValue = which;
    const auto v = static_cast<std::int32_t>(std::clamp<qlonglong>(n, MinIndex, std::max(MinIndex, MaxIndex)));
    (which == 0 ? Value1 : Value2) = v;
    Notify();
}

void TTrackerForm::SetStepIndex(int index)
{
    // Indexes outside kSteps, such as -1 from a cleared combo, are ignored.
    if (index < 0 || index >= static_cast<int>(std::size(kSteps)))
        return;
    Step = kSteps[index];
    // When code calls this with a new index, the combo is moved with signals blocked so this
    // method is not entered again.
    if (StepSizeCombo->currentIndex() != index) {
        StepSizeCombo->blockSignals(true);
        StepSizeCombo->setCurrentIndex(index);
        StepSizeCombo->blockSignals(false);
    }
    // The active cursor is re-snapped to the new step, which notifies; e.g. Value1=137 with index
    // 5 (step 50) becomes 150.
    if (ActiveValue == 1)
        SetValue2(Value2);
    else
        SetValue1(Value1);
}

void TTrackerForm::StepOnce(int direction, int activeValue)
{
    // Stores the direction and cursor so the repeat timer's later calls step the same cursor the
    // same way.
    ActiveValue = activeValue;
    Direction = direction;
    if (activeValue == 1)
        SetValue2(Value2 + Direction * Step);
    else
        SetValue1(Value1 + Direction * Step);
}

// Arrow keys always move the first cursor by one step, whichever cursor is active: Left and Down
// go down, Up and Right go up. Selecting the text afterwards lets the next typed number replace
// it.
bool TTrackerForm::HandleKey(int key)
{
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Down: SetValue1(Value1 - Step); break;
    case Qt::Key_Up:
    case Qt::Key_Right: SetValue1(Value1 + Step); break;
    default: return false;
    }
    Edit->selectAll();
    return true;
}

void TTrackerForm::keyPressEvent(QKeyEvent* event)
{
    if (HandleKey(event->key()))
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

// Among the watched objects only the arrow labels are QLabels, so any label event here is a "<" or
// ">" press. Key presses on the edits go to HandleKey and are consumed when they are arrow keys,
// so the line edit never moves its caret for them.
bool TTrackerForm::eventFilter(QObject* watched, QEvent* event)
{
    if (auto* label = qobject_cast<QLabel*>(watched)) {
        const QString n = label->objectName();
        if (event->type() == QEvent::MouseButtonPress) {
            label->setFrameShadow(QFrame::Sunken);
            // Direction and cursor come from the object name; e.g. "MinusLabel2" steps the second
            // cursor down by one step.
            StepOnce(n.startsWith(QLatin1String("Minus")) ? -1 : 1, n.endsWith(QLatin1Char('2')) ? 1 : 0);
            repeat_.start(1000);
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            // Releasing stops the repeat, so the next press starts again with the one-second wait.
            repeat_.stop();
            label->setFrameShadow(QFrame::Raised);
            return true;
        }
    } else if (event->type() == QEvent::KeyPress) {
        if (HandleKey(static_cast<QKeyEvent*>(event)->key()))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TTrackerForm::closeEvent(QCloseEvent* event)
{
    // The close box switches the tool off; the tool then destroys the window.
    if (OnCloseRequest) {
        // Ignoring the event keeps the window open and leaves the decision to OnCloseRequest;
        // without that callback the close goes through normally.
        event->ignore();
        OnCloseRequest();
        return;
    }
    QWidget::closeEvent(event);
}

// Grows the window by 20 pixels of height, then fits it to the screen.
void TTrackerForm::PlaceAt(QPoint anchor) { PlaceWindow(this, anchor, 20); }

// ---- TNavigatorForm

TNavigatorForm::TNavigatorForm(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("TNavigatorForm"));
    setWindowTitle(Txt(234)); // 234: Keyboard navigation
    setMinimumSize(80, 80);
    setMaximumSize(400, 280);
    // StrongFocus lets the window take keyboard focus, so arrow keys reach keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    auto* v = new QVBoxLayout(this);
    auto* l1 = new QLabel(Txt(235), this); // 235: The display detail can be moved around with t...
    auto* l2 = new QLabel(Txt(236), this); // 236: you can zoom in and out with the Shift key +...
    l1->setWordWrap(true);
    l2->setWordWrap(true);
    v->addWidget(l1);
    v->addWidget(l2);
    resize(300, 90);
}

bool TNavigatorForm::HandleKey(int key, Qt::KeyboardModifiers modifiers)
{
    // F and S are reset on every call, so after an arrow key exactly one of them is ±0.1 and after
    // any other key both are 0.
    F = S = 0;
    switch (key) {
    case Qt::Key_Left: F = -0.1; break;
    case Qt::Key_Right: F = 0.1; break;
    case Qt::Key_Up: S = -0.1; break;
    case Qt::Key_Down: S = 0.1; break;
    default: return false;
    }
    // ShiftZoom is true only for Shift without Ctrl or Alt; e.g. Shift+Ctrl gives false.
    ShiftZoom = (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == Qt::ShiftModifier;
    if ((F != 0 || S != 0) && OnChange)
        OnChange();
    return true;
}

void TNavigatorForm::keyPressEvent(QKeyEvent* event)
{
    HandleKey(event->key(), event->modifiers());
    // Every key is accepted, including those HandleKey rejects, so none reach the parent widget.
    event->accept();
}

void TNavigatorForm::closeEvent(QCloseEvent* event)
{
    if (OnCloseRequest) {
        event->ignore();
        OnCloseRequest();
        return;
    }
    QWidget::closeEvent(event);
}

void TNavigatorForm::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange) {
        // wasActive_ makes only a loss of focus after the window had focus count; a deactivation
        // before the first activation does nothing.
        if (isActiveWindow())
            wasActive_ = true;
        else if (wasActive_ && OnCloseRequest) {
            // Losing the focus ends keyboard navigation.
            wasActive_ = false;
            // The callback is copied and queued, so it runs after this activation change has been
            // handled, not in the middle of it.
            QMetaObject::invokeMethod(
                this, [cb = OnCloseRequest] { cb(); }, Qt::QueuedConnection);
        }
    }
    QWidget::changeEvent(event);
}

// Unlike the tracker, no extra height is added before placing.
void TNavigatorForm::PlaceAt(QPoint anchor) { PlaceWindow(this, anchor, 0); }

} // namespace vro::app
