// Remarks on the real graph pane under the offscreen platform: the tool
// driven by mouse events, the drawn frame, the editor and the list.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QtTest>

#include "app/dialogs/messagedialog.h"
#include "app/graph/graph.h"
#include "app/graph/graphicframe.h"
#include "app/graph/remarkforms.h"
#include "app/graph/remarktool.h"
#include "app/look/apptext.h"
#include "app/look/buttonlabel.h"
#include "core/text/texts.h"

using namespace vro;
using namespace vro::app;
using namespace vro::graph;

namespace {

// Two channels hold the constant values 300 and 400, so their curves are flat lines. LeftYAxis 3
// sets bits 0 and 1 and puts both channels on the left axis.
std::unique_ptr<TRecording> MakeRecording()
{
    auto r = std::make_unique<TRecording>();
    r->ChannelCount = 2;
    r->RecordCount = 1000;
    r->SampleRate = 1;
    r->CreateChannelObjects();
    for (int c = 0; c < 2; ++c) {
        auto& ch = r->Channel(c);
        ch.DeviceName = "Sensor " + std::to_string(c + 1);
        ch.MeasureUnit = "bar";
        ch.Decimals = 1;
        ch.FullLoRange = ch.CurrentLoRange = 0;
        ch.FullHiRange = ch.CurrentHiRange = 1000;
        ch.ColorIndex = c;
        for (int i = 0; i < 1000; ++i)
            ch.Values[static_cast<std::size_t>(i)] = 300 + c * 100;
    }
    r->LeftYAxis = 3;
    r->Time->ResetRange();
    r->FileName = "/tmp/remarks.vxrf";
    return r;
}

// Builds a free remark (XAxisIndex -1) at the given positions with font size 10 and box width 100.
// An XPosition of 500 lands at half the plot width, as the first test checks.
TRemarkData Free(int xp, int yp, const std::string& text)
{
    TRemarkData m;
    m.RemarkId = 1;
    m.XAxisIndex = -1;
    m.XPosition = xp;
    m.YPosition = yp;
    m.Comment = text;
    m.FontSize = 10;
    m.BoxWidth = 100;
    return m;
}

// Once a modal dialog shows, runs `act` on it (polled, bounded by 5 s).
void AnswerNextModal(std::function<void(QWidget*)> act)
{
    // The timer is polled because the modal dialog's own event loop blocks the code that opened
    // it; the timer still fires inside that loop. In both the found and the timeout case the timer
    // stops and deletes itself.
    auto* t = new QTimer;
    // The counter is shared so that every run of the lambda sees the same count. 500 tries of 10
    // ms give the 5 s limit.
    auto tries = std::make_shared<int>(0);
    QObject::connect(t, &QTimer::timeout, [t, act, tries] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            t->stop();
            t->deleteLater();
            act(w);
        } else if (++*tries > 500) {
            t->stop();
            t->deleteLater();
        }
    });
    t->start(10);
}

} // namespace

class RemarkTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TRecording> rec;
    std::unique_ptr<TGraphicFrame> frame;
    TGraph* G() { return frame->Graph(); }
    TGraphicView& V() { return frame->View(); }

    void Open()
    {
        rec = MakeRecording();
        frame = std::make_unique<TGraphicFrame>();
        frame->resize(900, 600);
        frame->SetRecording(rec.get());
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
        frame->ProcessChanges();
        // Creates the graph's backing bitmap, which the first test compares against the painted
        // image.
        G()->EnsureBitmap();
    }
    // Returns null when the active tool is not the remark tool.
    TRemark* Tool() { return dynamic_cast<TRemark*>(G()->Tool()); }
    // Paints the graph now (the frames become the remarks' BoxRects).
    QImage Painted() { return G()->grab().toImage(); }

private slots:
    void initTestCase()
    {
        SelectLanguage(QStringLiteral("en"));
        SetNonInteractive(true); // error boxes answer OK on standard error
    }
    void cleanup()
    {
        // The frame holds a raw pointer to the recording, so it is destroyed first.
        frame.reset();
        rec.reset();
    }

    void remarksAreDrawnOverTheBitmapWithoutAFullRedraw()
    {
        Open();
        rec->Remarks.push_back(Free(250, 500, "hello"));
        Painted(); // a new visible remark changes the view state: one full redraw
        const int redraws = G()->FullRedrawCount();
        // Only the position changes here, not the set of visible remarks, so the view state stays
        // the same and the full redraw count must not rise.
        rec->Remarks[0].XPosition = 500; // moving it only repaints
        const QImage img = Painted();
        const TRect b = V().GetRemarkRect(0);
        // XPosition 500 places the box's left edge at half the plot width.
        QCOMPARE(b.Left, V().XExtent / 2);
        QCOMPARE(img.pixelColor(b.Left, b.Top + 5), QColor(Qt::black));
        QCOMPARE(img.pixelColor(b.Right - 1, b.Bottom - 3), QColor(Qt::black));
        // The remark is painted over the bitmap on screen, not into it, so the bitmap at the same
        // pixel shows no frame.
        QVERIFY(G()->Bitmap().pixelColor(b.Left, b.Top + 5) != QColor(Qt::black)); // not in the bitmap
        QCOMPARE(G()->FullRedrawCount(), redraws);
    }

    void toolPlacesMovesAndResizesByMouse()
    {
        Open();
        // Tool 8 is the remark tool, as the TRemark cast checks.
        V().SetTool(8);
        QVERIFY(Tool());
        // A press on empty plot opens the editor for a new anchored remark.
        AnswerNextModal([](QWidget* w) {
            auto* f = qobject_cast<TRemarkToolForm*>(w);
            QVERIFY(f);
            QCOMPARE(f->TextMemo->toPlainText(), QStringLiteral("%T: %V"));
            QVERIFY(f->AnchorCheckBox->isChecked());
            f->TextMemo->setPlainText(QStringLiteral("note"));
            // The editor starts anchored, so one click turns the anchor off.
            f->AnchorCheckBox->click(); // off: a free remark
            f->Ok();
        });
        QTest::mouseMove(G(), QPoint(100, 100));
        QTest::mousePress(G(), Qt::LeftButton, {}, QPoint(100, 100));
        // The remark is stored while the modal editor is being answered, so the count is retried.
        QTRY_COMPARE(V().RemarkCount(), 1);
        QTest::mouseRelease(G(), Qt::LeftButton, {}, QPoint(100, 100));
        QVERIFY(!Tool()->Logic().Pressed);
        QCOMPARE(rec->Remarks[0].Comment, std::string("note"));
        QVERIFY(!rec->Remarks[0].IsAnchored);
        Painted(); // a new visible remark changes the view state: one full redraw
        const int redraws = G()->FullRedrawCount();
        TRect b = V().GetRemarkRect(0);
        // A free remark's box starts at the x of the press.
        QCOMPARE(b.Left, 100);

        // Drag the box 50 pixels right and 30 down.
        const QPoint in(b.Left + 10, b.Top + 6);
        QTest::mouseMove(G(), in);
        // Hovering inside the box marks it hot, and a press there drags the box instead of opening
        // the editor.
        QVERIFY(Tool()->Logic().BoxHot);
        QTest::mousePress(G(), Qt::LeftButton, {}, in);
        QTest::mouseMove(G(), in + QPoint(50, 30));
        QTest::mouseRelease(G(), Qt::LeftButton, {}, in + QPoint(50, 30));
        Painted();
        b = V().GetRemarkRect(0);
        // The 50-pixel drag moves the left edge from 100 to 150.
        QCOMPARE(b.Left, 150);
        QVERIFY(!rec->Saved);

        // Resize from the right edge to far left: the narrowest box.
        const QPoint edge(b.Right - 2, b.Top + 6);
        QTest::mouseMove(G(), edge);
        QVERIFY(Tool()->Logic().OnRightEdge);
        QTest::mousePress(G(), Qt::LeftButton, {}, edge);
        QTest::mouseMove(G(), QPoint(b.Left + 3, edge.y()));
        QTest::mouseRelease(G(), Qt::LeftButton, {}, QPoint(b.Left + 3, edge.y()));
        // Dragging the right edge almost to the left edge clamps the box at its narrowest width of
        // 22.
        QCOMPARE(rec->Remarks[0].BoxWidth, 22);
        // Neither the move nor the resize caused a full redraw.
        QCOMPARE(G()->FullRedrawCount(), redraws);

        // Leaving the control removes the highlights.
        Painted();
        b = V().GetRemarkRect(0);
        QTest::mouseMove(G(), QPoint(b.Left + 3, b.Top + 6));
        QVERIFY(Tool()->Logic().BoxHot);
        // A synthetic Leave event stands in for the pointer leaving the graph.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(G(), &leave);
        QVERIFY(!Tool()->Logic().BoxHot);
    }

    void editorCaptionsInThreeLanguagesAndErrorsKeepItOpen()
    {
        Open();
        for (const char* code : {"de", "fr", "en"}) {
            SelectLanguage(QString::fromLatin1(code));
            TRemarkToolForm f(V(), -1, 10, 10);
            const auto lang = TextLanguage();
            QCOMPARE(f.VisibleCheckBox->text(), QString::fromStdString(text(lang, 243)));
            QCOMPARE(f.AnchorCheckBox->text(), QString::fromStdString(text(lang, 247)));
            QCOMPARE(f.BoldCheckBox->text(), QString::fromStdString(text(lang, 252)));
            // A new remark (index -1) has nothing to delete, so the delete label is hidden.
            QVERIFY(f.DeleteLabel->isHidden());
        }
        TRemarkToolForm f(V(), -1, 10, 10);
        f.show();
        // Size 5 is refused: Ok keeps the editor open and stores no remark. Size 60 is then
        // accepted and stores one.
        f.TextSizeComboBox->setCurrentText(QStringLiteral("5"));
        f.Ok();
        QVERIFY(f.isVisible());
        QCOMPARE(V().RemarkCount(), 0);
        f.TextSizeComboBox->setCurrentText(QStringLiteral("60"));
        f.Ok();
        QCOMPARE(f.result(), int(QDialog::Accepted));
        QCOMPARE(V().RemarkCount(), 1);
    }

    void colourOutsideTheStandardOnesIsKept()
    {
        Open();
        TRemarkData m = Free(100, 100, "c");
        m.FontColor = 0x123456;
        rec->Remarks.push_back(m);
        // Index 0 edits the existing remark. Ok without changes has to keep a colour that the
        // colour list does not offer.
        TRemarkToolForm f(V(), 0, -1, -1);
        f.Ok();
        QCOMPARE(rec->Remarks[0].FontColor, 0x123456);
    }

    void listEscapeKeepsTheMarksAndPlaceholder()
    {
        Open();
        {
            TRemarkListForm empty(V());
            // With no remarks the list still shows one placeholder entry, and the edit label is
            // hidden.
            QCOMPARE(empty.ListBox->count(), 1);
            QVERIFY(empty.EditLabel->isHidden());
        }
        rec->Remarks.push_back(Free(100, 100, "one"));
        rec->Remarks.push_back(Free(300, 300, "two"));
        TRemarkListForm f(V());
        f.show();
        QCOMPARE(f.ListBox->count(), 2);
        // The memo shows the text of the first remark.
        QCOMPARE(f.RemarkMemo->toPlainText(), QStringLiteral("one"));
        f.ListBox->item(1)->setCheckState(Qt::Unchecked);
        QTest::keyClick(&f, Qt::Key_Escape);
        // Unchecking an entry hides its remark right away, so Escape does not undo it.
        QVERIFY(!rec->Remarks[1].Visible);
        QVERIFY(rec->Remarks[0].Visible);
    }
};

QTEST_MAIN(RemarkTest)
#include "remark_test.moc"
