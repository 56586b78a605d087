// The printout's cost: one colour graph page of 32 channels on A4 landscape,
// the recording built in memory, (a) 100,000 and (b) 10,000,000 samples per
// channel. A graph page costs a few strokes per page column and channel
// whatever the number of samples: the column extremes come from the min/max
// pyramids, shared with the screen's view when the recording is on screen.
// Figures:
//   print_pdf_ms_10m            PDF file written (outline pass and rename
//                               included), pyramids built beforehand
//   print_pdf_vs_image_10m      that time over the same page drawn into a
//                               254-dpi page image
//   print_pdf_kb_10m            size of that PDF file
//   print_pdf_size_ratio_10m_100k  its size over the same page at 100,000
//   print_pdf_cold_vs_pass_10m  the page with nothing prepared (as `vro print`
//                               runs) over one plain min/max pass over all
//                               320,000,000 samples
#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <unistd.h>

#include "app/print/qtdocengine.h"
#include "core/graph/graphview.h"
#include "core/print/recordingprinter.h"
#include "core/print/vxcanvas.h"
#include "core/text/texts.h"
#include "benchrecording.h"
#include "figures.h"

using namespace vro;

namespace {

constexpr int kChannels = 32;

std::unique_ptr<TRecording> MakeRecording(int samples)
{
    auto r = bench::MakeBenchRecording({.Channels = kChannels, .Samples = samples});
    r->FileName = "/tmp/bench.vxrf";
    r->LeftYAxis = 0x0000FFFF;
    r->RightYAxis = static_cast<std::int32_t>(0xFFFF0000u);
    r->Saved = true;
    return r;
}

struct TCase {
    std::unique_ptr<TRecording> Recording;
    graph::TGraphicView Screen; // the screen's view, its pyramids built
};

std::map<int, std::unique_ptr<TCase>>& Cases()
{
    static std::map<int, std::unique_ptr<TCase>> cases;
    return cases;
}

TCase& CaseFor(int samples)
{
    auto& c = Cases()[samples];
    if (!c) {
        c = std::make_unique<TCase>();
        c->Recording = MakeRecording(samples);
        c->Screen.SetRecording(c->Recording.get());
        for (int ch = 0; ch < kChannels; ++ch)
            c->Screen.Pyramids().For(ch * 3, c->Recording->Channel(ch).Values);
    }
    return *c;
}

std::string Folder()
{
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "vro-bench-print.XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        return pattern;
    }();
    return folder;
}

std::string PdfName(int samples) { return Folder() + "/page-" + std::to_string(samples) + ".pdf"; }

// One graph page of the case's recording through a fresh engine and canvas:
// to the PDF file, or into a page image at 254 dpi.
void PrintPage(TCase& c, int samples, bool pdf, bool shared)
{
    auto engine = std::make_unique<print::TQtDocEngine>();
    print::TQtDocEngine* e = engine.get();
    if (pdf) {
        e->SetOutput(print::TQtDocEngine::TOutput::Pdf);
        e->SetPdfFile(PdfName(samples));
    } else {
        e->SetOutput(print::TQtDocEngine::TOutput::Images);
        e->SetImageOutput(254, {});
    }
    print::TVxCanvas canvas(std::move(engine));
    canvas.Logo = print::TPicture::Logo;
    canvas.Date = 45000.5;
    print::TRecordingPrinter composer(canvas, *c.Recording);
    composer.Pdf = pdf;
    composer.ScreenView = shared ? &c.Screen : nullptr;
    if (!composer.Print(print::secGraph))
        std::abort();
}

// samples, output (1 PDF, 0 image), pyramids (1 shared with the screen, 0 cold)
void BM_PrintPage(benchmark::State& state)
{
    const int samples = static_cast<int>(state.range(0));
    const bool pdf = state.range(1) != 0;
    const bool shared = state.range(2) != 0;
    TCase& c = CaseFor(samples);
    for (auto _ : state)
        PrintPage(c, samples, pdf, shared);
}
BENCHMARK(BM_PrintPage)
    ->Args({100000, 1, 1})
    ->Args({10000000, 1, 1})
    ->Args({10000000, 0, 1})
    ->Iterations(5)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintPage)->Args({10000000, 1, 0})->Iterations(2)->Repetitions(3)->Unit(benchmark::kMillisecond);

// One plain pass over every sample of every channel: its minimum and
// maximum, in a loop the compiler may vectorise.
void BM_MinMaxPass(benchmark::State& state)
{
    TCase& c = CaseFor(static_cast<int>(state.range(0)));
    for (auto _ : state)
        for (int ch = 0; ch < kChannels; ++ch) {
            const auto& v = c.Recording->Channel(ch).Values;
            std::int32_t lo = v.empty() ? 0 : v[0], hi = lo;
            for (const std::int32_t x : v) {
                lo = std::min(lo, x);
                hi = std::max(hi, x);
            }
            benchmark::DoNotOptimize(lo);
            benchmark::DoNotOptimize(hi);
        }
}
BENCHMARK(BM_MinMaxPass)->Arg(10000000)->Iterations(3)->Repetitions(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    SelectTextLanguage("en");
    auto c = bench::RunAll(argc, argv);
    // Run names: BM_PrintPage/SAMPLES/PDF/SHARED/iterations:N/repeats:3; each
    // time is the median of the repetitions.
    auto ms = [&](const std::string& prefix) {
        for (const auto& [name, sec] : c.seconds)
            if (name.rfind(prefix, 0) == 0)
                return sec * 1e3;
        return 0.0;
    };
    const double pdf10m = ms("BM_PrintPage/10000000/1/1/");
    const double image10m = ms("BM_PrintPage/10000000/0/1/");
    const double cold10m = ms("BM_PrintPage/10000000/1/0/");
    const double pass10m = ms("BM_MinMaxPass/10000000/");
    std::error_code ec;
    auto sizeOf = [&](int samples) -> std::uintmax_t {
        const auto n = std::filesystem::file_size(PdfName(samples), ec);
        return ec ? 0 : n;
    };
    const std::uintmax_t size10m = sizeOf(10000000), size100k = sizeOf(100000);
    // Only the figures whose runs were selected (--benchmark_filter).
    if (pdf10m > 0)
        bench::Figure("print_pdf_ms_10m", pdf10m, "ms");
    if (pdf10m > 0 && image10m > 0)
        bench::Figure("print_pdf_vs_image_10m", pdf10m / image10m, "x");
    if (size10m > 0)
        bench::Figure("print_pdf_kb_10m", static_cast<double>(size10m) / 1024.0, "KB");
    if (size10m > 0 && size100k > 0)
        bench::Figure("print_pdf_size_ratio_10m_100k", static_cast<double>(size10m) / static_cast<double>(size100k),
                      "x");
    if (cold10m > 0 && pass10m > 0)
        bench::Figure("print_pdf_cold_vs_pass_10m", cold10m / pass10m, "x");
    std::filesystem::remove_all(Folder(), ec);
    return 0;
}
