// The graph dialogs and the pane's command block under the offscreen
// platform: the graph settings (pages, a refused field keeps its page, the
// visible-channel check, the write-back), the scale settings, the picture
// window (size, remarks, no legend, the JPEG), the label block's places and
// states, and the legend splitter's refusal.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSplitter>
#include <QTabBar>
#include <QtTest>

#include "app/dialogs/messagedialog.h"
#include "app/graph/axes.h"
#include "app/graph/graph.h"
#include "app/graph/graphicframe.h"
#include "app/graph/pictureform.h"
#include "app/graph/qtgraphcanvas.h"
#include "app/graph/settingsforms.h"
#include "app/look/apptext.h"
#include "app/look/buttonlabel.h"
#include "app/look/fieldcheck.h"
#include "core/text/texts.h"
#include "support/app_support.h"

using namespace vro;
using namespace vro::app;
using namespace vro::graph;

namespace {

// Builds an in-memory recording with 1000 records per channel. Channel c holds 100*(c+1) + i%100,
// so channel 0 runs 100..199 and channel 1 runs 200..299. Each channel has a 0..1000 range with
// one decimal, so a stored 1000 shows as 100,0 and a typed 50 is stored as 500.
std::unique_ptr<TRecording> MakeRecording(int channels)
{
    auto r = std::make_unique<TRecording>();
    r->ChannelCount = channels;
    r->RecordCount = 1000;
    r->SampleRate = 1;
    r->CreateChannelObjects();
    for (int c = 0; c < channels; ++c) {
        auto& ch = r->Channel(c);
        ch.DeviceName = "Sensor " + std::to_string(c + 1);
        ch.MeasureUnit = "bar";
        ch.Decimals = 1;
        ch.FullLoRange = ch.CurrentLoRange = 0;
        ch.FullHiRange = ch.CurrentHiRange = 1000;
        ch.ColorIndex = c;
        for (int i = 0; i < 1000; ++i)
            ch.Values[static_cast<std::size_t>(i)] = 100 * (c + 1) + i % 100;
    }
    // Sets one bit per channel, so every channel sits on the left Y axis. For 3 channels the mask
    // is (1<<3)-1 = 7. The shift needs channels below 32.
    r->LeftYAxis = static_cast<std::int32_t>((1u << channels) - 1u);
    r->Time->ResetRange();
    // The picture test derives its proposed name from this path: the same folder and stem with a
    // .jpg extension.
    r->FileName = "/tmp/dialogs.vxrf";
    return r;
}

// Looks up text n in whichever language SelectLanguage picked last. The caption loops therefore
// compare each dialog with the texts of the language they just switched to.
QString T(int n) { return QString::fromStdString(text(TextLanguage(), n)); }

} // namespace

// Each test builds its own recording and frame through Open. cleanup tears them down, so no window
// or view state carries over from one test to the next.
class GraphDialogsTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TRecording> rec;
    std::unique_ptr<TGraphicFrame> frame;
    // Only valid after Open has created the frame.
    TGraphicView& V() { return frame->View(); }

    // The fixed 900x600 size is what the label positions and the splitter widths below are
    // measured against. Waiting for exposure gives the widgets their real sizes, and
    // ProcessChanges applies the recording before any test reads the view.
    void Open(int channels = 3)
    {
        rec = MakeRecording(channels);
        frame = std::make_unique<TGraphicFrame>();
        frame->resize(900, 600);
        frame->SetRecording(rec.get());
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
        frame->ProcessChanges();
    }

private slots:
    void initTestCase()
    {
        SelectLanguage(QStringLiteral("en"));
        SetNonInteractive(true); // error boxes answer OK on standard error
    }
    void cleanup()
    {
        // Picture windows are top-level and not owned by the frame. Deleting them here stops a
        // later test's scan of top-level widgets from finding a stale one.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TPictureForm*>(w))
                delete w;
        // The frame is destroyed before the recording because it was handed a raw pointer to it.
        frame.reset();
        rec.reset();
        // The caption tests switch language, so English is restored for the next test.
        SelectLanguage(QStringLiteral("en"));
    }

    void settingsOpenOnTheClickedChannelsPage()
    {
        Open();
        // The legend item of channel 2 asks for its page; the dialog opens on tab 3.
        TLegend* item = frame->LegendItems().at(3);
        // Legend item 3 belongs to channel 2. A click stores that channel index as the view's
        // settings request, and the form maps channel n to page n+1 because page 0 is General.
        QCOMPARE(item->AxisIndex, 2);
        QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(V().SettingsRequest, 2);
        TSettingsForm f(V(), V().SettingsRequest);
        QCOMPARE(f.CurrentPage(), 3);
        QCOMPARE(f.PageControl->currentIndex(), 3);
        QCOMPARE(f.PageControl->tabText(3), QStringLiteral("Sensor 3"));
        QCOMPARE(f.CustomNameEdit->text(), QString());
        // FullHiRange 1000 with one decimal gives 1000/10 = 100.0, written with a decimal comma.
        QCOMPARE(f.FullHiRangeEdit->text(), QStringLiteral("100,0")); // the tests' German number form
        // No such channel, and the time axis: General.
        QCOMPARE(TSettingsForm(V(), 7).CurrentPage(), 0);
        QCOMPARE(TSettingsForm(V(), -2).CurrentPage(), 0);
    }

    void settingsCaptionsInThreeLanguages()
    {
        Open();
        // English comes last, so the frame is left in English even before cleanup runs.
        for (const char* code : {"de", "fr", "en"}) {
            SelectLanguage(QString::fromLatin1(code));
            TSettingsForm f(V(), 0);
            QCOMPARE(f.PageControl->tabText(0), T(193));
            QCOMPARE(f.findChild<QLabel*>(QStringLiteral("x2xCustomNameLabel"))->text(), T(194));
            QCOMPARE(f.ActiveCheckBox->text(), T(198));
            QCOMPARE(f.MinMaxComboBox->count(), 3);
            QCOMPARE(f.MinMaxComboBox->itemText(2), T(212));
            QCOMPARE(f.ColorComboBox->itemText(0), T(44));
            QCOMPARE(f.StyleComboBox->itemText(2), T(56));
            // The title is compared with the same fixed text in every language.
            QCOMPARE(f.windowTitle(), QStringLiteral(" VROWIN"));
        }
    }

    void scaleAndPictureCaptionsInThreeLanguages()
    {
        Open();
        for (const char* code : {"de", "fr", "en"}) {
            SelectLanguage(QString::fromLatin1(code));
            TScaleSettingsForm scale(V());
            QCOMPARE(scale.RasterComboBox->itemText(4), T(391));
            QCOMPARE(scale.TogetherComboBox->itemText(1), T(393));
            TPictureForm picture(QImage(40, 30, QImage::Format_RGB32), {});
            QCOMPARE(picture.TransparentCheckBox->text(), T(365));
            QCOMPARE(picture.SaveLabel->text().trimmed(), T(367).trimmed());
            QCOMPARE(picture.findChild<QLabel*>(QStringLiteral("x0xTopLabel"))->text(), T(364));
            // The command labels were built in the previous language. They only show the new texts
            // after ApplyTexts, so the comparisons come after it.
            frame->ApplyTexts();
            QCOMPARE(frame->CommandLabel(QStringLiteral("TakePictureLabel"))->text().trimmed(), T(97));
            QCOMPARE(frame->CommandLabel(QStringLiteral("SettingsLabel"))->text().trimmed(), T(109));
        }
    }

    void aRefusedFieldKeepsItsPageMarked()
    {
        Open();
        // Page 2 is channel 1's page.
        TSettingsForm f(V(), 1);
        f.show();
        f.FullLoRangeEdit->setText(QStringLiteral("abc"));
        // Leaving a page first checks its fields. "abc" is refused, so the form stays on page 2
        // and marks the field.
        QVERIFY(!f.SelectPage(0));
        QCOMPARE(f.CurrentPage(), 2);
        QCOMPARE(f.PageControl->currentIndex(), 2);
        QVERIFY(IsFieldMarkedFailing(f.FullLoRangeEdit));
        f.Ok(); // OK checks the page first: still open, nothing written
        QVERIFY(f.isVisible());
        // The refused Ok wrote nothing back, so the recording still holds its original 0.
        QCOMPARE(rec->Channel(1).FullLoRange, 0);
        // Surrounding spaces are accepted. 12.5 with one decimal is stored as 125, at first only
        // in the form's working copy returned by Logic, not yet in the recording.
        f.FullLoRangeEdit->setText(QStringLiteral(" 12.5 "));
        QVERIFY(f.SelectPage(0));
        QVERIFY(!IsFieldMarkedFailing(f.FullLoRangeEdit));
        QCOMPARE(f.Logic().Channel(1).FullLoRange, 125);
        // A refused time text on General keeps General.
        f.TimeCurrentLoRangeEdit->setText(QStringLiteral("x"));
        QVERIFY(!f.SelectPage(1));
        QVERIFY(IsFieldMarkedFailing(f.TimeCurrentLoRangeEdit));
    }

    void okNeedsAVisibleChannelThenWritesBack()
    {
        Open();
        TSettingsForm f(V(), 0);
        f.show();
        // Channel 0 as the X axis: its entries in the axis lists are disabled.
        f.XAxisComboBox->setCurrentIndex(1);
        QVERIFY(!(f.LeftYAxisCheckListBox->item(0)->flags() & Qt::ItemIsEnabled));
        QVERIFY(f.LeftYAxisCheckListBox->item(1)->flags() & Qt::ItemIsEnabled);
        // The X axis is set back so that channel 0's Y entries are usable again for the rest of
        // the test.
        f.XAxisComboBox->setCurrentIndex(0);
        // Pages 1 to 3 are the three channels, and each is switched inactive in turn.
        for (int page = 1; page <= 3; ++page) {
            QVERIFY(f.SelectPage(page));
            f.ActiveCheckBox->setChecked(false);
        }
        f.Ok(); // 213: at least one channel has to be visible
        QVERIFY(f.isVisible());
        // The refused Ok left the recording alone, so channel 0 is still visible there.
        QVERIFY(rec->Channel(0).Visible);
        // Hidden channels' entries are disabled in the axis lists.
        QVERIFY(f.SelectPage(0));
        // Channel 2 was switched off above, so its entry is disabled in the right axis list too.
        QVERIFY(!(f.RightYAxisCheckListBox->item(2)->flags() & Qt::ItemIsEnabled));
        QVERIFY(f.SelectPage(2));
        f.ActiveCheckBox->setChecked(true);
        f.CustomNameEdit->setText(QStringLiteral("Pressure"));
        f.ColorComboBox->setCurrentIndex(7);
        f.StyleComboBox->setCurrentIndex(2);
        // With one decimal, 50 is stored as 500.
        f.CurrentHiRangeEdit->setText(QStringLiteral("50"));
        QTest::keyClick(&f, Qt::Key_Return); // Enter outside the comment = OK
        QCOMPARE(f.result(), int(QDialog::Accepted));
        QCOMPARE(rec->Channel(1).CustomName, std::string("Pressure"));
        QCOMPARE(rec->Channel(1).ColorIndex, 7);
        QCOMPARE(rec->Channel(1).Style, 2);
        QCOMPARE(rec->Channel(1).CurrentHiRange, 500);
        // Channel 0 stays hidden because its page was never reactivated; only channel 1 was
        // switched back on.
        QVERIFY(!rec->Channel(0).Visible);
        QVERIFY(rec->Channel(1).Visible);
        // The write-back marks the recording as changed.
        QVERIFY(!rec->Saved);
    }

    void enterInTheCommentIsALineBreak()
    {
        Open();
        TSettingsForm f(V(), 0);
        f.show();
        QVERIFY(f.SelectPage(1));
        f.CommentMemo->setFocus();
        // Return inside the comment field inserts a line break instead of accepting the dialog, so
        // the form stays open and unanswered.
        QTest::keyClick(f.CommentMemo, Qt::Key_Return);
        QVERIFY(f.isVisible());
        QCOMPARE(f.result(), int(QDialog::Rejected));
        QTest::keyClick(&f, Qt::Key_Escape);
        QVERIFY(!f.isVisible());
        // Escape rejects the dialog, so the comment edited on page 1 never reaches channel 0.
        QCOMPARE(rec->Channel(0).Comment, std::string());
    }

    void scaleSettingsStoreOnlyOnOk()
    {
        Open();
        // The preset values must show up as the form's starting selections: raster 2 as index 2
        // and together=true as index 1.
        V().ScaleRaster = 2;
        V().ScaleTogether = true;
        {
            TScaleSettingsForm f(V());
            QCOMPARE(f.RasterComboBox->count(), 5);
            QCOMPARE(f.RasterComboBox->currentIndex(), 2);
            QCOMPARE(f.TogetherComboBox->currentIndex(), 1);
            QCOMPARE(f.TogetherComboBox->itemText(0), T(392));
            f.RasterComboBox->setCurrentIndex(4);
            f.show();
            // Escape rejects, so the raster changed to 4 is dropped.
            QTest::keyClick(&f, Qt::Key_Escape);
            QCOMPARE(V().ScaleRaster, 2);
        }
        TScaleSettingsForm f(V());
        f.RasterComboBox->setCurrentIndex(4);
        f.TogetherComboBox->setCurrentIndex(0);
        // The view state is captured so that Ok can be shown to store the settings without
        // rescaling the graph.
        const std::string state = rec->GetViewState();
        f.Ok();
        QCOMPARE(V().ScaleRaster, 4);
        QVERIFY(!V().ScaleTogether);
        QCOMPARE(rec->GetViewState(), state); // no rescale
    }

    void pictureShowsTheGraphWithRemarksAndNoLegend()
    {
        Open(2);
        TRemarkData m;
        m.RemarkId = 1;
        // XAxisIndex -1 makes a free remark, placed by XPosition and YPosition instead of by a
        // channel.
        m.XAxisIndex = -1;
        m.XPosition = 500;
        m.YPosition = 500;
        m.Comment = "picture";
        m.FontSize = 10;
        m.BoxWidth = 100;
        rec->Remarks.push_back(m);
        // Painting once lays out the remark's box, so GetRemarkRect has a position to return
        // below.
        frame->Graph()->grab();
        V().SetTool(1);
        // The picture command leaves the active tool at 0 even though tool 1 was on beforehand.
        QVERIFY(frame->RunCommand(QStringLiteral("TakePictureLabel")));
        QCOMPARE(V().ActiveTool, 0); // the tool goes off after the picture
        TPictureForm* form = nullptr;
        // The picture window is top-level and not a child of the frame, so it is found by scanning
        // all top-level widgets.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<TPictureForm*>(w))
                form = p;
        QVERIFY(form);
        QVERIFY(form->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(form->testAttribute(Qt::WA_DeleteOnClose));
        QCOMPARE(form->ProposedName(), QStringLiteral("/tmp/dialogs.jpg"));
        const QImage& pic = form->Picture();
        QWidget* container = frame->findChild<QWidget*>(QStringLiteral("GraphContainerPanel"));
        // The picture covers the graph container only. Its width is below the frame's because the
        // legend beside it is left out.
        QCOMPARE(pic.size(), container->size());
        QVERIFY(pic.width() < frame->width()); // the legend is not in it
        // The remark's frame is in the picture where the graph shows it.
        const QPoint plot = frame->Graph()->mapTo(container, QPoint(0, 0));
        const TRect b = V().GetRemarkRect(0);
        QCOMPARE(pic.pixelColor(plot.x() + b.Left, plot.y() + b.Top + 5), QColor(Qt::black));
        QCOMPARE(form->TransparentCheckBox->text(), T(365));

        // Save: the dialog's name, a JPEG of the picture's size.
        const QString file = apptest::TempDir() + QStringLiteral("/graph.jpg");
        bool answered = false;
        // Answers the file dialog opened by Save with the temp path. answered becomes true only if
        // a dialog actually appeared.
        apptest::AnswerNextFileDialog(
            [&](QFileDialog* d) {
                QCOMPARE(d->windowTitle(), T(369));
                apptest::ChooseFile(d, file);
            },
            answered);
        form->Save();
        QVERIFY(answered);
        QImage saved;
        // Loading with an explicit JPEG format shows the file really holds a JPEG of the picture's
        // size.
        QVERIFY(saved.load(file, "JPEG"));
        QCOMPARE(saved.size(), pic.size());
        form->Copy();
        QCOMPARE(QApplication::clipboard()->image().size(), pic.size());
        form->close(); // deleted when closed
        // WA_DeleteOnClose deletes the window later through the event loop, so the check is
        // retried until it has left the top-level list.
        QTRY_VERIFY(QApplication::topLevelWidgets().indexOf(form) < 0);
    }

    void labelBlockPlacesAndStates()
    {
        Open();
        TButtonLabel* scaleSettings = frame->CommandLabel(QStringLiteral("ScaleSettingsLabel"));
        TButtonLabel* settings = frame->CommandLabel(QStringLiteral("SettingsLabel"));
        TButtonLabel* picture = frame->CommandLabel(QStringLiteral("TakePictureLabel"));
        TButtonLabel* reference = frame->CommandLabel(QStringLiteral("ReferenzLabel"));
        TButtonLabel* remark = frame->CommandLabel(QStringLiteral("RemarkLabel"));
        TButtonLabel* remarkList = frame->CommandLabel(QStringLiteral("RemarkListLabel"));
        QVERIFY(scaleSettings && settings && picture && reference && remark && remarkList);
        // Five rows from (4, 4), 20 apart.
        QCOMPARE(scaleSettings->geometry().topLeft(), QPoint(4, 64));
        QCOMPARE(settings->geometry().topLeft(), QPoint(4, 84));
        QCOMPARE(remark->y(), 24);
        QCOMPARE(picture->y(), 64);
        QCOMPARE(reference->y(), 84);
        QCOMPARE(picture->x(), remark->x());
        QCOMPARE(scaleSettings->text().trimmed(), T(116));
        QCOMPARE(reference->text().trimmed(), T(124));
        // The "View" heading reaches the right edge of Forwards.
        QLabel* view = frame->findChild<QLabel*>(QStringLiteral("ViewLabel"));
        TButtonLabel* forward = frame->CommandLabel(QStringLiteral("ForwardLabel"));
        QCOMPARE(view->geometry().right(), forward->geometry().right());
        // Bold while its tool is on; the remark list only with a remark.
        QVERIFY(!remarkList->isEnabled());
        QVERIFY(frame->RunCommand(QStringLiteral("RemarkLabel")));
        QVERIFY(remark->font().bold());
        // Switching to the ruler tool turns the remark tool off, and its label loses the bold
        // face.
        QVERIFY(frame->RunCommand(QStringLiteral("RulerLabel")));
        QVERIFY(!remark->font().bold());
        TRemarkData m;
        m.RemarkId = 1;
        m.Comment = "x";
        V().StoreRemark(m, -1);
        // The label states are recomputed by RefreshLabels, so the stored remark only enables the
        // list after this call.
        frame->RefreshLabels();
        QVERIFY(remarkList->isEnabled());
        // The reference label runs the main window's command.
        int references = 0;
        frame->OnReference = [&] { ++references; };
        // Emitting clicked directly runs the callback without a mouse event.
        emit reference->clicked();
        QCOMPARE(references, 1);
    }

    void theLegendSplitterRefusesToSqueezeTheGraph()
    {
        Open();
        QSplitter* s = frame->Splitter();
        QCOMPARE(s->objectName(), QStringLiteral("Splitter2"));
        QCOMPARE(s->handleWidth(), 4);
        QCOMPARE(frame->LegendPanel()->width(), TGraphicFrame::kLegendStartWidth);
        // A drag that would leave the graph area 100 pixels stops at 130.
        s->setSizes({100, frame->width() - 104});
        QCOMPARE(s->sizes().value(0), TGraphicFrame::kMinGraphArea);
        QVERIFY(s->widget(0)->width() >= TGraphicFrame::kMinGraphArea);
        // One that leaves it room is kept.
        const int legend = 300;
        // 300 for the legend leaves the graph more than its minimum, so the request is kept as
        // given.
        s->setSizes({frame->width() - legend - 4, legend});
        QCOMPARE(s->sizes().value(1), legend);
        auto* legendArea = qobject_cast<QScrollArea*>(frame->LegendPanel());
        // The legend column's width follows the scroll area's viewport after the layout runs, so
        // the comparison is retried.
        QTRY_COMPARE(frame->LegendColumn()->width(), legendArea->viewport()->width());
    }
};

QTEST_MAIN(GraphDialogsTest)
#include "graphdialogs_test.moc"
