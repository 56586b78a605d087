// The spectrum window: the averaged spectrum of one drawn channel over the
// graph's visible window, with the choices of window function, segment
// length, overlap, detrend, scale, dB and peak count. It follows the active
// recording, every zoom or pan of the graph and every change of a choice;
// spectra of more than a million samples are computed by a core
// TSpectrumJob on its worker (the newest request wins) while the plot says
// so. A refusal shows in the plot. Copy puts all bins on the clipboard.
//
// The numbers and the plot's geometry come from core/analysis (spectrum.h,
// spectrumview.h); this window only draws and forwards.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QWidget>

#include <memory>
#include <optional>

#include "core/analysis/spectrum.h"

namespace vro {
class TApplicationConfig;
}

namespace vro::app {

class TGraphicFrame;

// The plot: frequency axis, linear or dB values, grid, one column per
// pixel (bins beyond the width drawn as the column's min/max), the peaks
// marked, a message (refusal, "Computing...") in place of the curve.
class TSpectrumPlot : public QWidget {
    Q_OBJECT
public:
    explicit TSpectrumPlot(QWidget* parent = nullptr);
    void SetSpectrum(const analysis::TSpectrum* spectrum);
    void SetMessage(const QString& message);
    QString Message() const { return message_; }
    // The drawing area inside the axes.
    QRect PlotArea() const;
    int HoveredBin() const { return hovered_; }

signals:
    void binHovered(int bin); // -1 when the mouse left the curve

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    const analysis::TSpectrum* spectrum_ = nullptr;
    QString message_;
    int hovered_ = -1;
};

class TSpectrumForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTextBase = 1361;

    // Follows `frame`'s view; the choices are read from and written to
    // `config` (none: defaults, nothing kept).
    TSpectrumForm(TGraphicFrame& frame, TApplicationConfig* config, QWidget* parent = nullptr);
    ~TSpectrumForm() override;

    void ApplyTexts();
    // Recomputes when the recording, the channel, the visible window or a
    // choice changed since the last spectrum.
    void Follow();
    const analysis::TSpectrumOptions& Options() const { return options_; }
    const std::optional<analysis::TSpectrum>& Spectrum() const { return spectrum_; }
    bool Computing() const;
    int Channel() const { return channel_; }
    void Copy();

    QComboBox* ChannelBox = nullptr;
    QComboBox* WindowBox = nullptr;
    QComboBox* SegmentBox = nullptr;
    QSpinBox* OverlapBox = nullptr;
    QComboBox* DetrendBox = nullptr;
    QComboBox* ScaleBox = nullptr;
    QCheckBox* DecibelBox = nullptr;
    QSpinBox* PeakCountBox = nullptr;
    QPushButton* CopyButton = nullptr;
    TSpectrumPlot* Plot = nullptr;
    QListWidget* PeakList = nullptr;
    QLabel* SummaryLabel = nullptr;
    QLabel* ReadoutLabel = nullptr;

signals:
    // A spectrum, refusal or cancel has been shown (tests wait on it).
    void shown();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FillChannels();
    void ShowControls();
    void ReadControls();
    void Show(std::optional<analysis::TSpectrum> spectrum, const QString& message);
    void JobFinished();

    TGraphicFrame& frame_;
    TApplicationConfig* config_;
    analysis::TSpectrumOptions options_;
    int channel_ = -1;
    bool filling_ = false;
    // What the shown (or computing) spectrum was made from.
    struct TSource {
        const void* Recording = nullptr;
        const void* Data = nullptr;
        int Channel = -1;
        std::int32_t First = 0, Last = -1, Count = 0;
        std::uint64_t Print = 0; // the samples' fingerprint: changed in place, computed anew
        analysis::TSpectrumOptions Options;
        bool operator==(const TSource&) const = default;
    };
    std::optional<TSource> source_;
    std::optional<analysis::TSpectrum> spectrum_;
    // Last: the worker stops before the rest of the window goes.
    std::unique_ptr<analysis::TSpectrumJob> job_;
};

} // namespace vro::app
