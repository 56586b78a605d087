/*
 * Draws the averaged spectrum of one channel and keeps it in step with the graph and with the
 * form's choices. TSpectrumPlot only paints a spectrum it is handed by pointer and reports the bin
 * under the mouse; TSpectrumForm owns that spectrum, the options and a TSpectrumJob. Every control
 * change goes through ReadControls, which stores the options and writes them to the config, and
 * then Follow. Follow compares a TSource built from the recording, channel, visible range, sample
 * fingerprint and options with the last one, and recomputes only when they differ. Small inputs
 * are computed inline; large ones go to the job, whose completion is queued back to the form's
 * thread as JobFinished; both paths end in Show. The filling_ flag mutes the change handlers while
 * the code itself sets the controls.
 */
#include "app/analysis/spectrumform.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/graph/graphicframe.h"
#include "app/look/apptext.h"
#include "app/look/captions.h"
#include "app/main/placement.h"
#include "core/analysis/rangestats.h"
#include "core/analysis/spectrumview.h"
#include "core/config/applicationconfig.h"
#include "core/graph/fingerprint.h"

namespace vro::app {

using namespace vro::analysis;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The left margin holds the y tick labels, which are right-aligned in a box kLeftMargin - 4 wide.
// The bottom margin holds the x tick labels and the axis title, and the top margin holds the value
// unit.
constexpr int kLeftMargin = 64, kRightMargin = 14, kTopMargin = 22, kBottomMargin = 40;

} // namespace

// ---- TSpectrumPlot

TSpectrumPlot::TSpectrumPlot(QWidget* parent) : QWidget(parent)
{
    // Mouse tracking makes mouseMoveEvent arrive without a pressed button, which the hover readout
    // needs. The opaque-paint attribute is sound because paintEvent fills the whole rect first.
    setObjectName(QStringLiteral("SpectrumPlot"));
    setMouseTracking(true);
    setMinimumSize(320, 200);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// The plot does not own the spectrum; the form points it into its own std::optional. The hover is
// reset because the old bin index may not exist in the new spectrum. No binHovered is emitted
// here.
void TSpectrumPlot::SetSpectrum(const TSpectrum* spectrum)
{
    spectrum_ = spectrum;
    hovered_ = -1;
    update();
}

void TSpectrumPlot::SetMessage(const QString& message)
{
    message_ = message;
    update();
}

// Each side is kept at least 2 so the (width - 1) and (height - 1) scales in paintEvent never
// reach zero. For example, a widget 70 wide gives 70 - 64 - 14 = -8, which becomes 2.
QRect TSpectrumPlot::PlotArea() const
{
    return QRect(kLeftMargin, kTopMargin, std::max(width() - kLeftMargin - kRightMargin, 2),
                 std::max(height() - kTopMargin - kBottomMargin, 2));
}

void TSpectrumPlot::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    const QRect area = PlotArea();
    p.fillRect(area, Qt::white);
    const QFontMetrics fm(font());
    // A curve needs a spectrum, no message and at least two values. Otherwise fmax is 1 and the
    // range is 0..1, so xOf and yOf still have a non-zero span.
    const bool curve = spectrum_ && message_.isEmpty() && spectrum_->Values.size() > 1;
    const double fmax = curve ? spectrum_->Frequency(spectrum_->Values.size() - 1) : 1.0;
    const auto [vlo, vhi] = curve ? SpectrumValueRange(spectrum_->Values, spectrum_->Options.Decibel)
                                  : std::pair<double, double>{0.0, 1.0};
    // Maps 0..fmax onto the area's pixel columns. With an area 800 wide, fmax / 2 lands at left +
    // 399.5.
    auto xOf = [&](double f) { return area.left() + f / fmax * (area.width() - 1); };
    auto yOf = [&](double v) {
        // The clamp keeps values outside vlo..vhi on the area's edge instead of drawing into the
        // margins.
        const double t = std::clamp((v - vlo) / (vhi - vlo), 0.0, 1.0);
        return area.bottom() - t * (area.height() - 1);
    };
    // Grid and tick labels.
    const QPen gridPen(QColor(220, 220, 220));
    // Asks for about one tick per 90 px across and one per 36 px down, with at least 2 each; an
    // area 822 wide asks for 9.
    const auto xTicks = SpectrumAxisTicks(0, fmax, std::max(2, area.width() / 90));
    const auto yTicks = SpectrumAxisTicks(vlo, vhi, std::max(2, area.height() / 36));
    if (curve) {
        // The tick spacing is passed to SpectrumTickText. A single tick falls back to the full
        // span.
        const double xStep = xTicks.size() > 1 ? xTicks[1] - xTicks[0] : fmax;
        for (double f : xTicks) {
            const int x = static_cast<int>(std::lround(xOf(f)));
            p.setPen(gridPen);
            p.drawLine(x, area.top(), x, area.bottom());
            p.setPen(palette().windowText().color());
            const QString t = Q(SpectrumTickText(f, xStep));
            // A 100 px box centred on the tick, just below the area.
            p.drawText(QRect(x - 50, area.bottom() + 3, 100, fm.height()), Qt::AlignHCenter | Qt::AlignTop, t);
        }
        const double yStep = yTicks.size() > 1 ? yTicks[1] - yTicks[0] : vhi - vlo;
        for (double v : yTicks) {
            const int y = static_cast<int>(std::lround(yOf(v)));
            p.setPen(gridPen);
            p.drawLine(area.left(), y, area.right(), y);
            p.setPen(palette().windowText().color());
            p.drawText(QRect(0, y - fm.height() / 2, kLeftMargin - 4, fm.height()), Qt::AlignRight | Qt::AlignVCenter,
                       Q(SpectrumTickText(v, yStep)));
        }
        p.drawText(QRect(4, 2, width() - 8, kTopMargin - 4), Qt::AlignLeft | Qt::AlignVCenter,
                   Q(spectrum_->ValueUnit));
    }
    p.setPen(palette().windowText().color());
    // The frequency title is drawn even when only a message is shown.
    p.drawText(QRect(area.left(), height() - fm.height() - 2, area.width(), fm.height()), Qt::AlignHCenter,
               Txt(1382) + QStringLiteral(" [Hz]")); // 1382: Frequency
    p.setPen(QColor(120, 120, 120));
    // Shrinking by one pixel keeps the 1-px outline inside the area rather than one pixel past its
    // right and bottom.
    p.drawRect(area.adjusted(0, 0, -1, -1));
    // This branch is also taken with an empty message when the spectrum has fewer than two values;
    // the area then stays blank.
    if (!curve) {
        p.setPen(palette().windowText().color());
        p.drawText(area.adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap, message_);
        return;
    }
    // The curve: one column per pixel, from the lowest to the highest bin on it.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(QColor(0, 70, 170), 1));
    // One column per pixel, each column giving the min and max of the bins that fall on it.
    const auto columns = SpectrumColumns(spectrum_->Values, area.width());
    QPointF last;
    for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
        const auto& col = columns[static_cast<std::size_t>(c)];
        const double x = area.left() + c;
        const QPointF top(x, yOf(col.Max)), bottom(x, yOf(col.Min));
        if (c > 0)
            p.drawLine(last, QPointF(x, std::clamp(last.y(), top.y(), bottom.y())));
        p.drawLine(top, bottom);
        last = QPointF(x, yOf((col.Min + col.Max) / 2));
    }
    // Peaks, the largest labelled by their frequency.
    p.setRenderHint(QPainter::Antialiasing, true);
    // Every peak in the spectrum gets a circle and a label. The label shows the frequency to 5
    // significant digits.
    for (std::size_t i = 0; i < spectrum_->Peaks.size(); ++i) {
        const auto& pk = spectrum_->Peaks[i];
        const QPointF at(xOf(pk.Frequency), yOf(pk.Value));
        p.setPen(QPen(QColor(200, 30, 30), 1.5));
        p.drawEllipse(at, 3.5, 3.5);
        const QString t = Q(SignificantText(pk.Frequency, 5, DvxFormatSettings()));
        // The label's baseline is kept at least one ascent below the area top, so a peak near the
        // top is not labelled up into the margin.
        p.drawText(QPointF(at.x() + 6, std::max(at.y() - 4, area.top() + double(fm.ascent()))), t);
    }
    // The bound check keeps a stale hover index from reaching past the values.
    if (hovered_ >= 0 && hovered_ < static_cast<int>(spectrum_->Values.size())) {
        p.setPen(QPen(QColor(90, 90, 90), 1, Qt::DashLine));
        const double x = xOf(spectrum_->Frequency(static_cast<std::size_t>(hovered_)));
        p.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
    }
}

// Converts the x offset inside the area into a bin through SpectrumBinAt. Outside the area,
// without a spectrum or while a message shows, the bin is -1. The repaint and signal happen only
// when the bin changes, not on every pixel moved.
void TSpectrumPlot::mouseMoveEvent(QMouseEvent* event)
{
    const QRect area = PlotArea();
    int bin = -1;
    if (spectrum_ && message_.isEmpty() && area.contains(event->position().toPoint()))
        bin = SpectrumBinAt(event->position().toPoint().x() - area.left(), area.width(),
                            static_cast<int>(spectrum_->Values.size()));
    if (bin != hovered_) {
        hovered_ = bin;
        update();
        emit binHovered(bin);
    }
}

void TSpectrumPlot::leaveEvent(QEvent*)
{
    if (hovered_ != -1) {
        hovered_ = -1;
        update();
        emit binHovered(-1);
    }
}

// ---- TSpectrumForm

TSpectrumForm::TSpectrumForm(TGraphicFrame& frame, TApplicationConfig* config, QWidget* parent)
    : QWidget(parent, Qt::Window), frame_(frame), config_(config)
{
    setObjectName(QStringLiteral("TSpectrumForm"));
    setMinimumSize(560, 360);
    auto* grid = new QGridLayout;
    auto label = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    auto combo = [this](const char* name) {
        auto* c = new QComboBox(this);
        c->setObjectName(QString::fromLatin1(name));
        return c;
    };
    ChannelBox = combo("ChannelComboBox");
    ChannelBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    WindowBox = combo("x3x7xWindowComboBox");
    SegmentBox = combo("SegmentComboBox");
    // Item 0 carries data 0, read back by ReadControls as the automatic segment length; ApplyTexts
    // gives it its text.
    SegmentBox->addItem(QString(), 0);
    // Powers of two from the minimum to the maximum segment, each doubling the last.
    for (int l = kSpectrumMinSegment; l <= kSpectrumMaxSegment; l *= 2)
        SegmentBox->addItem(QString::number(l), l);
    OverlapBox = new QSpinBox(this);
    OverlapBox->setObjectName(QStringLiteral("OverlapSpinEdit"));
    OverlapBox->setRange(0, kSpectrumMaxOverlap);
    OverlapBox->setSuffix(QStringLiteral(" %"));
    DetrendBox = combo("x12x14xDetrendComboBox");
    ScaleBox = combo("x16x18xScaleComboBox");
    DecibelBox = new QCheckBox(this);
    DecibelBox->setObjectName(QStringLiteral("x19xDecibelCheckBox"));
    PeakCountBox = new QSpinBox(this);
    PeakCountBox->setObjectName(QStringLiteral("PeakCountSpinEdit"));
    PeakCountBox->setRange(0, 50);
    CopyButton = new QPushButton(this);
    CopyButton->setObjectName(QStringLiteral("x22xCopyButton"));
    grid->addWidget(label("x1xChannelLabel"), 0, 0);
    grid->addWidget(ChannelBox, 0, 1);
    grid->addWidget(label("x2xWindowLabel"), 0, 2);
    grid->addWidget(WindowBox, 0, 3);
    grid->addWidget(label("x8xSegmentLabel"), 0, 4);
    grid->addWidget(SegmentBox, 0, 5);
    grid->addWidget(label("x10xOverlapLabel"), 0, 6);
    grid->addWidget(OverlapBox, 0, 7);
    grid->addWidget(label("x11xDetrendLabel"), 1, 0);
    grid->addWidget(DetrendBox, 1, 1);
    grid->addWidget(label("x15xScaleLabel"), 1, 2);
    grid->addWidget(ScaleBox, 1, 3);
    grid->addWidget(DecibelBox, 1, 4, 1, 2);
    grid->addWidget(label("x20xPeaksLabel"), 1, 6);
    grid->addWidget(PeakCountBox, 1, 7);
    grid->setColumnStretch(8, 1);
    grid->addWidget(CopyButton, 1, 9);

    Plot = new TSpectrumPlot(this);
    PeakList = new QListWidget(this);
    PeakList->setObjectName(QStringLiteral("PeakList"));
    PeakList->setFixedWidth(190);
    SummaryLabel = new QLabel(this);
    SummaryLabel->setObjectName(QStringLiteral("SummaryLabel"));
    ReadoutLabel = new QLabel(this);
    ReadoutLabel->setObjectName(QStringLiteral("ReadoutLabel"));
    ReadoutLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto* middle = new QHBoxLayout;
    middle->addWidget(Plot, 1);
    middle->addWidget(PeakList);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(SummaryLabel, 1);
    bottom->addWidget(ReadoutLabel);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(6, 6, 6, 6);
    v->addLayout(grid);
    v->addLayout(middle, 1);
    v->addLayout(bottom);
    resize(900, 540);

    // The stored options are read before ApplyTexts, so ShowControls puts them into the boxes.
    // Without a config the defaults stand.
    if (config_)
        options_ = ReadSpectrumSettings(config_->List());
    ApplyTexts();
    const auto changed = [this] {
        // While filling_ is set, programmatic changes to the boxes neither overwrite options_ nor
        // write the config nor recompute.
        if (filling_)
            return;
        ReadControls();
        Follow();
    };
    for (QComboBox* c : {WindowBox, SegmentBox, DetrendBox, ScaleBox})
        connect(c, &QComboBox::currentIndexChanged, this, changed);
    for (QSpinBox* s : {OverlapBox, PeakCountBox})
        connect(s, &QSpinBox::valueChanged, this, changed);
    connect(DecibelBox, &QCheckBox::toggled, this, changed);
    connect(ChannelBox, &QComboBox::currentIndexChanged, this, [this] {
        if (filling_)
            return;
        // A channel change reads only the channel, not the other controls.
        channel_ = ChannelBox->currentData().toInt();
        Follow();
    });
    connect(CopyButton, &QPushButton::clicked, this, [this] { Copy(); });
    connect(Plot, &TSpectrumPlot::binHovered, this, [this](int bin) {
        ReadoutLabel->setText(spectrum_ ? Q(SpectrumBinText(*spectrum_, bin)) : QString());
    });
    // Each zoom or pan of the graph reaches Follow; Follow returns early when nothing it depends
    // on changed.
    connect(&frame_, &TGraphicFrame::viewChanged, this, [this] { Follow(); });
    job_ = std::make_unique<TSpectrumJob>(
        [this] { QMetaObject::invokeMethod(this, [this] { JobFinished(); }, Qt::QueuedConnection); });
    Follow();
}

// Destroys the job in the body, before any member or child widget is torn down.
TSpectrumForm::~TSpectrumForm() { job_.reset(); }

void TSpectrumForm::ApplyTexts()
{
    // Captions and ShowControls change the boxes. filling_ keeps those changes from reaching
    // ReadControls and Follow.
    filling_ = true;
    ApplyQtCaptions(this, kTextBase);
    setWindowTitle(Txt(1361)); // 1361: Spectrum
    SegmentBox->setItemText(0, Txt(1370)); // 1370: Automatic
    ShowControls();
    filling_ = false;
    if (spectrum_)
        SummaryLabel->setText(Q(SpectrumSummaryText(*spectrum_)));
    Plot->update();
}

void TSpectrumForm::ShowControls()
{
    // The old flag is saved and restored, so a call from ApplyTexts leaves filling_ set for its
    // caller.
    const bool was = filling_;
    filling_ = true;
    WindowBox->setCurrentIndex(static_cast<int>(options_.Window));
    // A segment length not in the list makes findData return -1, and index 0, Automatic, is shown
    // instead. options_ keeps the stored value until the next ReadControls.
    SegmentBox->setCurrentIndex(std::max(SegmentBox->findData(options_.Segment), 0));
    OverlapBox->setValue(options_.Overlap);
    DetrendBox->setCurrentIndex(static_cast<int>(options_.Detrend));
    ScaleBox->setCurrentIndex(static_cast<int>(options_.Scale));
    DecibelBox->setChecked(options_.Decibel);
    PeakCountBox->setValue(options_.PeakCount);
    filling_ = was;
}

void TSpectrumForm::ReadControls()
{
    // An empty box reports index -1. Taking the max with 0 keeps the enum casts at their first
    // value.
    options_.Window = static_cast<TSpectrumWindow>(std::max(WindowBox->currentIndex(), 0));
    options_.Segment = SegmentBox->currentData().toInt();
    options_.Overlap = OverlapBox->value();
    options_.Detrend = static_cast<TSpectrumDetrend>(std::max(DetrendBox->currentIndex(), 0));
    options_.Scale = static_cast<TSpectrumScale>(std::max(ScaleBox->currentIndex(), 0));
    options_.Decibel = DecibelBox->isChecked();
    options_.PeakCount = PeakCountBox->value();
    // Every change is written to the config at once.
    if (config_)
        WriteSpectrumSettings(config_->List(), options_);
}

void TSpectrumForm::FillChannels()
{
    const graph::TGraphicView& v = frame_.View();
    const std::vector<int> channels = StatisticsChannels(v);
    QStringList names;
    for (int c : channels) {
        const auto& ch = v.Recording->Channel(c);
        names << Q(ch.MeasureUnit.empty() ? ch.GetName() : ch.GetName() + " [" + ch.MeasureUnit + "]");
    }
    // The chosen channel stays if it is still offered; otherwise the first channel is taken, or -1
    // when there is none.
    if (std::find(channels.begin(), channels.end(), channel_) == channels.end())
        channel_ = channels.empty() ? -1 : channels.front();
    QStringList shown;
    for (int i = 0; i < ChannelBox->count(); ++i)
        shown << ChannelBox->itemText(i) + QString::number(ChannelBox->itemData(i).toInt());
    QStringList wanted;
    for (std::size_t i = 0; i < channels.size(); ++i)
        wanted << names[static_cast<int>(i)] + QString::number(channels[i]);
    const bool was = filling_;
    filling_ = true;
    if (shown != wanted) {
        ChannelBox->clear();
        for (std::size_t i = 0; i < channels.size(); ++i)
            ChannelBox->addItem(names[static_cast<int>(i)], channels[i]);
    }
    // findData(-1) finds nothing, which leaves the box with no selection.
    ChannelBox->setCurrentIndex(ChannelBox->findData(channel_));
    filling_ = was;
}

bool TSpectrumForm::Computing() const { return job_ && job_->Busy(); }

void TSpectrumForm::Follow()
{
    graph::TGraphicView& v = frame_.View();
    TRecording* r = v.Recording;
    if (r)
        FillChannels();
    else {
        const bool was = filling_;
        filling_ = true;
        ChannelBox->clear();
        filling_ = was;
        channel_ = -1;
    }
    if (!r || channel_ < 0) {
        // Cancelling stops a pending worker result from replacing the empty view. Show still emits
        // shown.
        job_->Cancel();
        source_.reset();
        Show(std::nullopt, QString());
        return;
    }
    const auto [first, last] = VisibleSpectrumRange(*r, channel_);
    const TSpectrumInput input = SpectrumInputOf(*r, channel_, first, last);
    // The data pointer and count catch a reallocated or resized channel. The fingerprint catches
    // samples changed in place.
    const TSource source{r,     r->Channel(channel_).Values.data(), channel_, first, last, r->RecordCount,
                         graph::SampleFingerprint(input.Raw), options_};
    if (source_ == source)
        return;
    // The source is stored before computing, so a refused input is not retried until something
    // changes.
    source_ = source;
    if (static_cast<std::int64_t>(input.Raw.size()) > kSpectrumWorkerSamples) {
        // The worker computes over its own copy: the recording may change meanwhile.
        job_->Start(std::vector<std::int32_t>(input.Raw.begin(), input.Raw.end()), input, options_);
        spectrum_.reset();
        Plot->SetSpectrum(nullptr);
        Plot->SetMessage(Txt(1387)); // 1387: Computing the spectrum...
        PeakList->clear();
        SummaryLabel->clear();
        ReadoutLabel->clear();
        return;
    }
    // A running worker is cancelled so its late result cannot overwrite this inline one.
    job_->Cancel();
    try {
        Show(ComputeSpectrum(input, options_), QString());
    } catch (const ESpectrumRefused& e) {
        Show(std::nullopt, QString::fromUtf8(e.what()));
    }
}

void TSpectrumForm::JobFinished()
{
    auto out = job_->Take();
    // An empty result means there is nothing to show, and the current display stays.
    if (!out)
        return;
    if (out->Spectrum)
        Show(std::move(out->Spectrum), QString());
    else
        Show(std::nullopt, Q(out->Message));
}

void TSpectrumForm::Show(std::optional<TSpectrum> spectrum, const QString& message)
{
    // The plot is pointed into spectrum_ only after the assignment, so it never keeps a pointer
    // into the replaced value.
    spectrum_ = std::move(spectrum);
    Plot->SetSpectrum(spectrum_ ? &*spectrum_ : nullptr);
    Plot->SetMessage(message);
    PeakList->clear();
    ReadoutLabel->clear();
    if (spectrum_) {
        for (const TSpectrumPeak& p : spectrum_->Peaks)
            PeakList->addItem(Q(SpectrumBinText(*spectrum_, p.Bin)));
        SummaryLabel->setText(Q(SpectrumSummaryText(*spectrum_)));
    } else {
        SummaryLabel->clear();
    }
    // Copy is enabled only while a spectrum is shown.
    CopyButton->setEnabled(spectrum_.has_value());
    emit shown();
}

void TSpectrumForm::Copy()
{
    if (!spectrum_)
        return;
    if (QClipboard* clip = QGuiApplication::clipboard())
        clip->setText(Q(SpectrumCopyText(*spectrum_)));
}

void TSpectrumForm::closeEvent(QCloseEvent* event)
{
    if (config_)
        StoreWindowPlacement(*config_, QStringLiteral("SpectrumForm"), this);
    // Cancels the job so a closed window stops computing. Placement is stored only with a config.
    job_->Cancel();
    QWidget::closeEvent(event);
}

} // namespace vro::app
