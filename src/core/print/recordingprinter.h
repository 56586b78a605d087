// TRecordingPrinter: the page composer of the printout. It writes the chosen
// sections of one recording through a TVxCanvas: contents, description,
// recorded data, graph, table and the stored views, in that order, each
// section with its outline entry, the contents entries linked to them.
//
// The composer refers to the recording and the canvas, never owns them. It
// leaves the recording as it found it: the view state shown, Saved and
// TimeShiftActive are restored in every case (also after a failure or a
// cancel), and the views applied for printing add nothing to the history.
// Every graph page sets the time-shift mode itself; the table reads the
// samples unshifted, as the table pane shows them.
//
// Questions and refusals (texts 331, 332) go through IPrintQuestions; the
// progress text (341/343) through OnState. A failure while printing is
// raised after the canvas has dropped the document (Abort), so that a PDF
// target is never replaced by a partial file.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/graph/graphview.h"
#include "core/print/monochrome.h"
#include "core/print/vxcanvas.h"
#include "core/recording/recording.h"

namespace vro::print {

enum TSectionBit : int {
    secContent = 1,
    secDescription = 2,
    secData = 4,
    secGraph = 8,
    secTable = 16,
    secViews = 32,
};
inline constexpr int kAllSections = 63;

// The heading text of a section bit (453..458).
std::string SectionHeadingText(int bit);
// "content,description,data,graph,table,views" or a number: the bit mask;
// none for an unknown word or a number outside 1..63.
std::optional<int> ParseSectionList(const std::string& list);

class IPrintQuestions {
public:
    virtual ~IPrintQuestions() = default;
    virtual void ShowMessage(const std::string& message) = 0;
    virtual bool AskYesNo(const std::string& question) = 0;
};

// One row of the recorded-data section.
struct TDataRow {
    bool Heading = false;
    std::string Label, Value;
    bool operator==(const TDataRow&) const = default;
};
// The recording type's name on paper: types 0..4 are texts 326, 327, 328,
// 339, 340; others empty.
std::string PrintTypeName(int type);
// "Trigger1, Trigger3" (text 336 and the bit's number) for the set bits 0..7.
std::string PrintTriggerList(std::int32_t mask);
// The rows after the section's title: "General" and its rows, the
// information lines, one group per channel with its measurement range.
std::vector<TDataRow> RecordedDataRows(const TRecording& r);

// The document title: the recording's name, with ": " and the description
// when that is not blank.
std::string PrintDocumentTitle(const TRecording& r);

// What the composer wrote on each page (for `vro print --json`).
struct TPageInfo {
    int Page = 0;
    std::string Section;
    bool Graph = false;
    graph::TRect PlotRect; // graph pages: usable-area units
};

class TRecordingPrinter {
public:
    TRecordingPrinter(TVxCanvas& canvas, TRecording& recording);
    ~TRecordingPrinter();
    TRecordingPrinter(const TRecordingPrinter&) = delete;
    TRecordingPrinter& operator=(const TRecordingPrinter&) = delete;

    IPrintQuestions* Questions = nullptr;
    std::function<void(const std::string&)> OnState;
    bool Pdf = false;
    bool Monochrome = false;
    // The screen view showing the recording, when there is one: its pyramids
    // are shared (no second set is built).
    const graph::TCommonView* ScreenView = nullptr;

    // Prints the sections of the set; true when anything was output. Raises
    // EPrint (EPrintCancelled for a cancel) after dropping the document.
    bool Print(int sections);

    const std::vector<TPageInfo>& Pages() const { return pages_; }
    // The contents entries written: text and target page.
    struct TContentsLine {
        std::string Text;
        int Page = 0;
    };
    std::vector<TContentsLine> ContentsLines() const;

    // Pieces, public for the tests and the benchmark.
    void DrawGraphPage();
    int TableRowCount();

private:
    void StartSection(int bit, bool& output);
    void NoteGraphPage();
    void ContentsPage(int sections);
    void DescriptionSection();
    void DataSection();
    void TableSection();
    void ViewsSection();
    void DrawAxes();
    void DrawLegend();
    void DrawCurves();
    void DrawRemarks();
    // The screen's measuring tool, shown on the graph section's page only
    // (lines, tracker squares, the readouts on the axes).
    const graph::TGraphicView* ShownTool() const;
    int ToPlotX(const graph::TGraphicView& screen, int x) const;
    int ToPlotY(const graph::TGraphicView& screen, int y) const;
    void DrawToolOverlay();
    void DrawReadout(int axis, const graph::TRect& column, bool horizontal);

    TVxCanvas& canvas_;
    TRecording& recording_;
    graph::TPrinterView view_;
    std::vector<TPageInfo> pages_;
    std::string section_;
    bool toolPage_ = false;
};

} // namespace vro::print
