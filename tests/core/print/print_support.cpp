/*
 * Builds the in-memory recordings and the canvas shared by the printout tests. MakeRecording fills
 * channels with a known value pattern and marks the recording saved. AddSnapshots stores views
 * over equal parts of the samples, then restores the view that was shown. TTestCanvas hands a
 * recording engine to the canvas, and CountCalls counts logged calls by prefix.
 */
#include "print_support.h"

#include "core/text/texts.h"

namespace vro::printtest {

std::unique_ptr<TRecording> MakeRecording(int channels, int samples)
{
    auto r = std::make_unique<TRecording>();
    r->FileName = "/tmp/demo.vxrf";
    r->ChannelCount = channels;
    r->RecordCount = samples;
    r->SampleRate = 1;
    r->CreateChannelObjects();
    for (int c = 0; c < channels; ++c) {
        auto& ch = r->Channel(c);
        ch.DeviceName = "Channel " + std::to_string(c);
        ch.MeasureUnit = "bar";
        ch.Decimals = 1;
        ch.FullLoRange = ch.CurrentLoRange = 0;
        ch.FullHiRange = ch.CurrentHiRange = 1000;
        for (int i = 0; i < samples; ++i)
            ch.Values[static_cast<std::size_t>(i)] = (10 * i + c) % 1000;
    }
    // Shifting an int by 32 or more is undefined, so from 32 channels on the mask is all bits
    // instead.
    r->LeftYAxis = channels >= 32 ? -1 : (1 << channels) - 1;
    r->RightYAxis = 0;
    r->Time->ResetRange();
    r->Saved = true;
    return r;
}

void AddSnapshots(TRecording& r, int n)
{
    const std::string shown = r.GetViewState();
    for (int k = 0; k < n; ++k) {
        // Part k of n spans N·k/n to N·(k+1)/n - 1, so 100 samples in 2 parts give 0..49 and
        // 50..99; int64 keeps the products from overflowing.
        r.Time->SetRange(std::int64_t(r.RecordCount) * k / n, std::int64_t(r.RecordCount) * (k + 1) / n - 1);
        auto& s = r.SnapshotCamera.Add(r.GetViewState(), "View " + std::to_string(k + 1));
        s.Description = "Section " + std::to_string(k + 1) + " of " + std::to_string(n);
    }
    r.SetViewState(shown);
    r.Saved = true;
}

// Engine is declared before Canvas, so it is set first; Canvas's unique_ptr then owns the engine,
// and Engine only points at it.
TTestCanvas::TTestCanvas() : Engine(new print::TRecordingEngine), Canvas(std::unique_ptr<print::TDocEngine>(Engine))
{
    SelectTextLanguage("en");
    Canvas.DateText = [](double) { return std::string("01.02.2024 10:00:00"); };
}

int CountCalls(const print::TRecordingEngine& e, const std::string& prefix)
{
    int n = 0;
    for (const auto& c : e.Calls)
        n += c.rfind(prefix, 0) == 0;
    return n;
}

} // namespace vro::printtest
