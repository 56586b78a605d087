// (1) One paint of a 1920 × 1080 graph over its cached curve bitmap with
// 100 visible remarks of three wrapped lines each (every other one anchored
// with "%T: %V"), against the same paint without remarks: hovering over the
// plot repaints this way, so the difference is what remarks cost a hover.
// (2) The curve overlay on a target of 10,000,000 samples with 4 appended
// channels: one slider step (the values copied anew, the appended channels'
// pyramids rebuilt, a full redraw) and a full redraw alone.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "app/graph/qtgraphcanvas.h"
#include "app/graph/remarkpaint.h"
#include "core/graph/graphview.h"
#include "core/graph/overlay.h"
#include "benchrecording.h"
#include "figures.h"

using namespace vro;

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

std::unique_ptr<TRecording> MakeRecording(int channels, int samples)
{
    auto r = bench::MakeBenchRecording(
        {.Channels = channels, .Samples = samples, .Seed = 4711, .PeriodsPerChannel = 1.0});
    r->LeftYAxis = static_cast<std::int32_t>((1u << channels) - 1u);
    return r;
}

struct TRemarkCase {
    std::unique_ptr<TRecording> Recording = MakeRecording(4, 100000);
    graph::TGraphicView View;
    QImage Bitmap{kWidth, kHeight, QImage::Format_RGB32};
    QImage Screen{kWidth, kHeight, QImage::Format_RGB32};
    TRemarkCase()
    {
        for (int k = 0; k < 100; ++k) {
            TRemarkData m;
            m.RemarkId = k + 1;
            m.Visible = true;
            m.FontSize = 8 + k % 3 * 2;
            m.BoxWidth = 140;
            m.Comment = "Remark " + std::to_string(k) + ": a text long enough to wrap onto three lines here";
            if (k % 2) {
                m.XAxisIndex = -1;
                m.IsAnchored = true;
                m.AnchorChannel = k % 4;
                m.AnchorIndex = k * 997;
                m.XPosition = 30;
                m.YPosition = 30;
                m.Comment = "%T: %V " + m.Comment;
            } else {
                m.XAxisIndex = -1;
                m.XPosition = 40 + k * 9;
                m.YPosition = 100 + k * 8;
            }
            Recording->Remarks.push_back(m);
        }
        View.SetRecording(Recording.get());
        View.SetSize(kWidth, kHeight, nullptr);
        QPainter p(&Bitmap);
        app::RenderGraph(View, p, QPoint(0, 0));
    }
};

TRemarkCase& RemarkCase()
{
    static TRemarkCase c;
    return c;
}

void BM_PaintBase(benchmark::State& state)
{
    TRemarkCase& c = RemarkCase();
    for (auto _ : state) {
        QPainter p(&c.Screen);
        p.drawImage(0, 0, c.Bitmap);
    }
}
BENCHMARK(BM_PaintBase)->Repetitions(5)->Unit(benchmark::kMillisecond);

void BM_PaintRemarks(benchmark::State& state)
{
    TRemarkCase& c = RemarkCase();
    int drawn = 0;
    for (auto _ : state) {
        QPainter p(&c.Screen);
        p.drawImage(0, 0, c.Bitmap);
        app::DrawRemarks(c.View, p);
    }
    for (int i = 0; i < c.View.RemarkCount(); ++i)
        drawn += c.View.GetRemarkRect(i).Width() > 0;
    state.counters["drawn"] = drawn;
}
BENCHMARK(BM_PaintRemarks)->Repetitions(5)->Unit(benchmark::kMillisecond);

struct TOverlayCase {
    std::unique_ptr<TRecording> Target = MakeRecording(1, 10000000);
    std::unique_ptr<TRecording> Second = MakeRecording(4, 10000000);
    graph::TGraphicView View;
    QImage Screen{kWidth, kHeight, QImage::Format_RGB32};
    std::unique_ptr<graph::TCurveOverlay> Overlay;
    TOverlayCase()
    {
        Overlay = std::make_unique<graph::TCurveOverlay>(*Target, *Second, kWidth);
        View.SetRecording(Target.get());
        View.SetSize(kWidth, kHeight, nullptr);
        Redraw();
    }
    void Redraw()
    {
        QPainter p(&Screen);
        app::RenderGraph(View, p, QPoint(0, 0));
    }
};

TOverlayCase& OverlayCase()
{
    static TOverlayCase c;
    return c;
}

void BM_OverlayStep(benchmark::State& state)
{
    TOverlayCase& c = OverlayCase();
    const graph::TOverlaySlider& s = c.Overlay->Slider();
    int step = 0;
    for (auto _ : state) {
        // Forth and back by a large step, as a user drags the slider.
        const int p = s.Start + (step++ % 2 ? 0 : s.LargeStep);
        c.Overlay->SetPosition(p);
        c.View.Pyramids().ClearFrom(c.Overlay->FirstAppended() * 3);
        c.Redraw();
    }
}
BENCHMARK(BM_OverlayStep)->Repetitions(3)->Iterations(4)->Unit(benchmark::kMillisecond);

void BM_OverlayRedraw(benchmark::State& state)
{
    TOverlayCase& c = OverlayCase();
    c.Redraw();
    for (auto _ : state)
        c.Redraw();
}
BENCHMARK(BM_OverlayRedraw)->Repetitions(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    auto c = bench::RunAll(argc, argv);
    // With repetitions the median's run name carries "/repeats:N".
    const auto ms = [](const std::map<std::string, double>& times, const std::string& name) {
        for (const auto& [run, sec] : times)
            if (run.rfind(name + "/", 0) == 0 || run == name)
                return sec * 1e3;
        return 0.0;
    };
    // Wall time, and the processor time beside it (steadier on a machine
    // shared with other work).
    struct TFigure {
        const char *Wall, *Cpu, *Run;
    };
    const TFigure figures[] = {{"remark_paint_ms", "remark_paint_cpu_ms", "BM_PaintRemarks"},
                               {"remark_paint_base_ms", "remark_paint_base_cpu_ms", "BM_PaintBase"},
                               {"overlay_step_ms", "overlay_step_cpu_ms", "BM_OverlayStep"},
                               {"overlay_redraw_ms", "overlay_redraw_cpu_ms", "BM_OverlayRedraw"}};
    for (const TFigure& f : figures) {
        bench::Figure(f.Wall, ms(c.seconds, f.Run), "ms");
        bench::Figure(f.Cpu, ms(c.cpuSeconds, f.Run), "ms");
    }
    return 0;
}
