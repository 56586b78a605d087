// The spectrum window under the offscreen platform: it follows the graph's
// visible window, the channel, every choice and the active recording; long
// windows go to the worker and only the newest result shows; refusals show
// in the plot; captions in three languages; the choices are kept.
#include <QApplication>
#include <QClipboard>
#include <QtTest>

#include <cmath>
#include <numbers>

#include "app/analysis/spectrumform.h"
#include "app/graph/graphicframe.h"
#include "core/analysis/spectrum.h"
#include "core/analysis/spectrumview.h"
#include "core/config/applicationconfig.h"
#include "core/config/configkeys.h"
#include "core/text/texts.h"

using namespace vro;
using namespace vro::app;
using namespace vro::analysis;

namespace {

// 1 ms samples; channel c holds a tone of (c + 1) · 125 Hz, amplitude 2.5.
std::unique_ptr<TRecording> MakeRecording(int channels, int samples)
{
    auto r = std::make_unique<TRecording>();
    r->ChannelCount = channels;
    r->RecordCount = samples;
    r->SampleRate = 3; // 1 ms
    r->CreateChannelObjects();
    for (int c = 0; c < channels; ++c) {
        auto& ch = r->Channel(c);
        ch.DeviceName = "Pump " + std::to_string(c + 1);
        ch.MeasureUnit = "bar";
        ch.Decimals = 3;
        ch.FullLoRange = ch.CurrentLoRange = -5000;
        ch.FullHiRange = ch.CurrentHiRange = 5000;
        for (int i = 0; i < samples; ++i)
            ch.Values[static_cast<std::size_t>(i)] =
                static_cast<std::int32_t>(std::lround(2500 * std::sin(2 * std::numbers::pi * 0.125 * (c + 1) * i)));
    }
    r->LeftYAxis = 1;
    r->Time->ResetRange();
    r->FileName = "/tmp/spectrum.vxrf";
    return r;
}

} // namespace

class SpectrumFormTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TRecording> rec;
    std::unique_ptr<TGraphicFrame> frame;
    std::unique_ptr<TApplicationConfig> config;

    void Open(int channels, int samples)
    {
        rec = MakeRecording(channels, samples);
        frame = std::make_unique<TGraphicFrame>();
        frame->resize(800, 500);
        frame->SetRecording(rec.get());
        frame->ProcessChanges();
        config = std::make_unique<TApplicationConfig>(
            QDir::temp().filePath(QStringLiteral("vro-spectrum-test.xml")).toStdString());
    }

    // Zooms the graph to samples a..b as the view's tools do.
    void Zoom(std::int32_t a, std::int32_t b)
    {
        rec->Time->SetRange(a, b);
        frame->View().MarkChanged();
        frame->ProcessChanges();
    }

private slots:
    void init() { SelectTextLanguage("en"); }

    void cleanup()
    {
        frame.reset();
        rec.reset();
        config.reset();
    }

    void followsTheViewTheChannelAndTheChoices()
    {
        Open(2, 20000);
        TSpectrumForm form(*frame, config.get());
        QVERIFY(form.Spectrum());
        QCOMPARE(form.ChannelBox->count(), 2);
        QCOMPARE(form.Channel(), 0);
        const TSpectrum& s = *form.Spectrum();
        QCOMPARE(s.Samples, std::int64_t{20000});
        QCOMPARE(s.Segment, 16384);
        QCOMPARE(s.Peaks[0].Frequency, 125.0);
        QVERIFY(std::fabs(s.Peaks[0].Value - 2.5) < 1e-3);
        QCOMPARE(form.PeakList->count(), static_cast<int>(s.Peaks.size()));
        QCOMPARE(form.PeakList->item(0)->text().toStdString(), SpectrumBinText(s, s.Peaks[0].Bin));
        QCOMPARE(form.SummaryLabel->text().toStdString(), SpectrumSummaryText(s));
        QVERIFY(form.Plot->Message().isEmpty());

        // A zoom of the graph: the spectrum of the new window.
        Zoom(1000, 5999);
        QCOMPARE(form.Spectrum()->First, 1000);
        QCOMPARE(form.Spectrum()->Samples, std::int64_t{5000});
        QCOMPARE(form.Spectrum()->Segment, 4096);

        // The other channel, then the choices; each is written to the settings.
        form.ChannelBox->setCurrentIndex(1);
        QCOMPARE(form.Spectrum()->Channel, 1);
        QCOMPARE(form.Spectrum()->Peaks[0].Frequency, 250.0);
        form.WindowBox->setCurrentIndex(static_cast<int>(TSpectrumWindow::FlatTop));
        form.SegmentBox->setCurrentIndex(form.SegmentBox->findData(1024));
        form.OverlapBox->setValue(75);
        form.ScaleBox->setCurrentIndex(static_cast<int>(TSpectrumScale::Psd));
        form.DecibelBox->setChecked(true);
        form.PeakCountBox->setValue(2);
        const TSpectrum& t = *form.Spectrum();
        QCOMPARE(t.Options.Window, TSpectrumWindow::FlatTop);
        QCOMPARE(t.Segment, 1024);
        QCOMPARE(t.Step, 256);
        QCOMPARE(t.ValueUnit, std::string("dB"));
        QVERIFY(t.Peaks.size() <= 2u);
        const TSpectrum direct = ComputeSpectrum(*rec, 1, 1000, 5999, form.Options());
        QCOMPARE(t.Values, direct.Values);
        QCOMPARE(cfg::Read(config->List(), cfg::kSpectrumWindow), 4);
        QCOMPARE(cfg::Read(config->List(), cfg::kSpectrumSegment), 1024);
        QCOMPARE(cfg::Read(config->List(), cfg::kSpectrumOverlap), 75);
        QCOMPARE(cfg::Read(config->List(), cfg::kSpectrumScale), 2);
        QVERIFY(cfg::Read(config->List(), cfg::kSpectrumDecibel));
        QCOMPARE(cfg::Read(config->List(), cfg::kSpectrumPeakCount), 2);

        // A window too narrow: the refusal shows in the plot.
        Zoom(100, 150);
        QVERIFY(!form.Spectrum());
        QCOMPARE(form.Plot->Message().toStdString(), text(1385));
        QVERIFY(!form.CopyButton->isEnabled());

        // Another recording: its channels, its spectrum.
        auto other = MakeRecording(3, 4096);
        frame->SetRecording(other.get());
        QCOMPARE(form.ChannelBox->count(), 3);
        QVERIFY(form.Spectrum());
        QCOMPARE(form.Spectrum()->Samples, std::int64_t{4096});
        frame->SetRecording(nullptr);
        QVERIFY(!form.Spectrum());
        QCOMPARE(form.ChannelBox->count(), 0);
        frame->SetRecording(rec.get());

        // Samples changed in place (a filter, a formula): computed anew.
        Zoom(0, 19999);
        QVERIFY(form.Spectrum());
        const double before = form.Spectrum()->Peaks[0].Value;
        for (auto& v : rec->Channel(form.Channel()).Values)
            v *= 2;
        frame->DataChanged(form.Channel());
        QVERIFY(std::fabs(form.Spectrum()->Peaks[0].Value - before - 20 * std::log10(2.0)) < 1e-9);

        // Copy: every bin; the readout under the mouse.
        form.Copy();
        QCOMPARE(QGuiApplication::clipboard()->text().toStdString(), SpectrumCopyText(*form.Spectrum()));
        form.resize(900, 540);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QRect area = form.Plot->PlotArea();
        const QPointF at(area.left() + area.width() / 2, area.center().y());
        QMouseEvent move(QEvent::MouseMove, at, form.Plot->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(form.Plot, &move);
        QVERIFY(form.Plot->HoveredBin() > 0);
        QCOMPARE(form.ReadoutLabel->text().toStdString(), SpectrumBinText(*form.Spectrum(), form.Plot->HoveredBin()));
    }

    void longWindowsRunOnTheWorkerAndTheNewestWins()
    {
        Open(1, 3000000);
        TSpectrumForm form(*frame, nullptr);
        // Above a million samples: computing, then the result.
        QVERIFY(form.Computing() || form.Spectrum());
        if (form.Computing()) {
            QVERIFY(!form.Spectrum());
            QCOMPARE(form.Plot->Message().toStdString(), text(1387));
        }
        QTRY_VERIFY_WITH_TIMEOUT(!form.Computing() && form.Spectrum(), 120000);
        QCOMPARE(form.Spectrum()->Samples, std::int64_t{3000000});
        // Two zooms in a row and a choice: only the last request shows.
        Zoom(0, 2000000);
        Zoom(500000, 1999999);
        form.WindowBox->setCurrentIndex(static_cast<int>(TSpectrumWindow::Blackman));
        QTRY_VERIFY_WITH_TIMEOUT(!form.Computing() && form.Spectrum(), 120000);
        QCOMPARE(form.Spectrum()->First, 500000);
        QCOMPARE(form.Spectrum()->Samples, std::int64_t{1500000});
        QCOMPARE(form.Spectrum()->Options.Window, TSpectrumWindow::Blackman);
        // Back below the limit while one may run: computed at once, and
        // the worker's request is withdrawn.
        Zoom(0, 2999999);
        Zoom(0, 99999);
        QVERIFY(!form.Computing());
        QCOMPARE(form.Spectrum()->Samples, std::int64_t{100000});
    }

    void captionsAndSettings()
    {
        Open(1, 5000);
        TSpectrumOptions o;
        o.Window = TSpectrumWindow::Hamming;
        o.Segment = 256;
        o.Overlap = 10;
        o.Detrend = TSpectrumDetrend::Linear;
        o.Scale = TSpectrumScale::Rms;
        o.Decibel = true;
        o.PeakCount = 7;
        WriteSpectrumSettings(config->List(), o);
        for (const char* code : {"de", "fr", "en"}) {
            SelectTextLanguage(code);
            TSpectrumForm form(*frame, config.get());
            QCOMPARE(form.windowTitle().toStdString(), text(1361));
            QCOMPARE(form.WindowBox->itemText(4).toStdString(), text(1368));
            QCOMPARE(form.DetrendBox->itemText(2).toStdString(), text(1375));
            QCOMPARE(form.ScaleBox->itemText(2).toStdString(), text(1379));
            QCOMPARE(form.SegmentBox->itemText(0).toStdString(), text(1370));
            QCOMPARE(form.DecibelBox->text().toStdString(), text(1380));
            QCOMPARE(form.CopyButton->text().toStdString(), text(1383));
            QCOMPARE(form.findChild<QLabel*>(QStringLiteral("x2xWindowLabel"))->text().toStdString(), text(1363));
            // The kept choices are on the controls and in the spectrum.
            QCOMPARE(form.Options(), o);
            QCOMPARE(form.SegmentBox->currentData().toInt(), 256);
            QCOMPARE(form.DetrendBox->currentIndex(), 2);
            QVERIFY(form.DecibelBox->isChecked());
            QCOMPARE(form.Spectrum()->Options, o);
        }
        // Values out of range read as the defaults.
        TIniList& list = config->List();
        list.SelectSection("SpectrumSettings");
        list.WriteInt("Window", 9);
        list.WriteInt("Segment", 100);
        list.WriteInt("Overlap", 90);
        list.WriteInt("Detrend", -1);
        list.WriteInt("Scale", 3);
        list.WriteInt("PeakCount", 1000);
        TSpectrumOptions defaults;
        defaults.Decibel = true; // a yes/no has no value out of range
        QCOMPARE(ReadSpectrumSettings(list), defaults);
    }
};

QTEST_MAIN(SpectrumFormTest)
#include "spectrumform_test.moc"
