// The setup detail editors and the start-recording page offscreen against
// the simulated recorder: captions in three languages, rows per type, mode
// and save option, the field look of a refusal, Cancel hidden after OK, the
// combination drawing's pixels and the state line of a running recording.
#include "app/dialogs/messagedialog.h"
#include "app/look/apptext.h"
#include "app/look/buttonlabel.h"
#include "app/look/fieldcheck.h"
#include "app/setup/blockframes.h"
#include "app/setup/itemframes.h"
#include "app/setup/startrecordingframe.h"
#include "core/text/texts.h"
#include "core/values/dvxdatetime.h"
#include "device/setup/vro8setup.h"
#include "device/vro8connect.h"
#include "device/vro8device.h"
#include "link/dvxv24connector.h"
#include "support/simfarend.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <deque>
#include <memory>

using namespace vro;
using namespace vro::app;

namespace {

// The device layer on the near end of a memory port pair, the simulated
// recorder on the far end, connected and identified.
struct TRig : test::TSimFarEnd {
    // Delegates to the profile constructor with only the communication version set; the default is
    // 3.
    explicit TRig(int v = 3) : TRig(Profile(v)) {}
    // Each step uses the one before: the connector takes port A of the pair, the device talks
    // through the connector, and the setup reads through the device. Connection success is stored,
    // not asserted, so each test checks it itself.
    explicit TRig(const sim::TSimProfile& profile) : test::TSimFarEnd(profile)
    {
        connector = std::make_unique<TDvxV24Connector>(pair.TakeA());
        connector->SetBaudrate(460800);
        connector->Open();
        device = std::make_unique<TVro8Device>(*connector);
        connected = Vro8Connect(*device).Connected;
        setup = std::make_unique<TVro8Setup>(*device);
    }
    // Teardown runs in reverse order of construction: setup, then device, then the simulated
    // recorder is stopped, and only then is the connector released.
    ~TRig()
    {
        setup.reset();
        device.reset();
        StopRecorder();
        connector.reset();
    }
    static sim::TSimProfile Profile(int v)
    {
        sim::TSimProfile p;
        p.ComVersion = v;
        return p;
    }
    std::unique_ptr<TDvxV24Connector> connector;
    std::unique_ptr<TVro8Device> device;
    std::unique_ptr<TVro8Setup> setup;
    bool connected = false;
};

// The rows of an editor's fields, top to bottom, as the grid places them.
QStringList RowOrder(const QWidget& frame, const QStringList& fields)
{
    // Returns the names sorted by their row in the grid of the parent widget's layout. A missing
    // widget, or a parent without a grid, gets row -1 and so sorts first, which makes the
    // comparison fail. Ties are ordered by name. For example, {A at row 3, B at row 1} gives B, A.
    std::vector<std::pair<int, QString>> rows;
    for (const QString& name : fields) {
        auto* w = frame.findChild<QWidget*>(name);
        auto* grid = w ? qobject_cast<QGridLayout*>(w->parentWidget()->layout()) : nullptr;
        int row = -1, column = 0, rowSpan = 0, columnSpan = 0;
        if (grid)
            grid->getItemPosition(grid->indexOf(w), &row, &column, &rowSpan, &columnSpan);
        rows.emplace_back(row, name);
    }
    std::sort(rows.begin(), rows.end());
    QStringList out;
    for (const auto& r : rows)
        out << r.second;
    return out;
}

// Collects the combo box's item texts in index order, so a list of choices compares in one
// QCOMPARE.
QStringList Items(QComboBox* b)
{
    QStringList out;
    for (int i = 0; i < b->count(); ++i)
        out << b->itemText(i);
    return out;
}

} // namespace

class SetupFramesTest : public QObject {
    Q_OBJECT
private slots:
    // Non-interactive mode and ISO format settings are set once for the whole run.
    void initTestCase()
    {
        SetNonInteractive(true);
        SetDvxFormatSettings(TDvxFormatSettings::Iso());
    }
    // Each slot starts in English, because some slots switch the language and leave it changed.
    void init() { SelectLanguage(QStringLiteral("en")); }

    void captionsInThreeLanguages()
    {
        TRig r;
        QVERIFY(r.connected);
        for (const char* code : {"de", "en", "fr"}) {
            SelectLanguage(QString::fromLatin1(code));
            // The frames are built after the language is selected, and Txt reads that same
            // language, so each expected caption matches the language of the pass.
            TVro8BaseSetupFrame base(*r.setup);
            QVERIFY(base.Open());
            QCOMPARE(base.objectName(), QStringLiteral("TVro8BaseSetupFrame"));
            QCOMPARE(base.Title()->text(), Txt(885));
            // A caption's number is added to the frame's base text: base 885 plus 3 gives text 888
            // for x3xPressureUnitLabel.
            QCOMPARE(base.findChild<QLabel*>(QStringLiteral("x3xPressureUnitLabel"))->text(), Txt(888));
            auto* p = base.findChild<QComboBox*>(QStringLiteral("x6x9xPressureUnitComboBox"));
            QCOMPARE(Items(p), (QStringList{Txt(891), Txt(892), Txt(893), Txt(894)}));
            TVro8TriggerSetupFrame trig(*r.setup, true);
            QVERIFY(trig.Open());
            QCOMPARE(trig.Title()->text(), Txt(908));
            QVERIFY(trig.CancelLabel()->text().contains(Txt(910)));
            // The start page is built with empty services and is not opened; its title and OK
            // caption are checked as constructed.
            TVro8StartRecordingFrame start(*r.setup, {});
            QCOMPARE(start.Title()->text(), Txt(1174));
            QVERIFY(start.OkLabel()->text().contains(Txt(1175)));
            QCOMPARE(start.OkLabel()->objectName(), QStringLiteral("x1xOkLabel"));
        }
    }

    // Every frame of the editors and the start page in each language: the
    // title is the frame's base text, and every caption label named with a
    // text number shows that text of the chosen language (not its object
    // name, not empty). The languages differ, so a frame that kept English
    // captions fails in German and French.
    void everyFrameCaptionedInThreeLanguages()
    {
        // A second rig with communication version 4 is needed for the CAN editor; the other frames
        // use the default version 3.
        TRig r3;
        TRig r4(4);
        QVERIFY(r3.connected && r4.connected);
        // Matches names starting with x, a number, x and then a letter. "x3xPressureUnitLabel"
        // yields 3. A double-numbered name such as "x44x47x…" does not match, because the second x
        // is followed by a digit.
        const QRegularExpression numbered(QStringLiteral("^x(\\d+)x[A-Za-z]"));
        QStringList titles;
        for (const char* code : {"de", "en", "fr"}) {
            SelectLanguage(QString::fromLatin1(code));
            std::vector<std::unique_ptr<TVroEditorFrame>> frames;
            frames.push_back(std::make_unique<TVro8BaseSetupFrame>(*r3.setup));
            frames.push_back(std::make_unique<TVro8DisplaySetupFrame>(*r3.setup));
            frames.push_back(std::make_unique<TVro8RecordingSetupFrame>(*r3.setup));
            frames.push_back(std::make_unique<TVro8SensorSetupFrame>(*r3.setup, true));
            frames.push_back(std::make_unique<TVro8TriggerSetupFrame>(*r3.setup, true));
            frames.push_back(std::make_unique<TVro8CanSetupFrame>(*r4.setup, true));
            frames.push_back(std::make_unique<TVro8StartRecordingFrame>(*r3.setup, vro::TVro8StartServices{}));
            QString joined;
            for (const auto& f : frames) {
                // The start page opens on the device window's services; its
                // captions are there from the start.
                if (!qobject_cast<TVro8StartRecordingFrame*>(f.get()))
                    QVERIFY2(f->Open(), qPrintable(f->objectName()));
                QCOMPARE(f->Title()->text(), Txt(f->TextBase()));
                joined += f->Title()->text();
                int checked = 0;
                for (QLabel* l : f->findChildren<QLabel*>()) {
                    // Button labels and the title are skipped; only plain caption labels are
                    // checked.
                    if (qobject_cast<TButtonLabel*>(l) || l == f->Title())
                        continue;
                    const QRegularExpressionMatch m = numbered.match(l->objectName());
                    if (!m.hasMatch())
                        continue;
                    // The expected text is the frame's base plus the number from the name. It must
                    // not be empty, so a name pointing past the texts fails here.
                    const QString want = Txt(f->TextBase() + m.captured(1).toInt());
                    QVERIFY2(!want.isEmpty(), qPrintable(l->objectName()));
                    // Containment rather than equality lets a label carry extra text around its
                    // caption.
                    QVERIFY2(l->text().contains(want),
                             qPrintable(QStringLiteral("%1 %2: \"%3\", not \"%4\"")
                                            .arg(QString::fromLatin1(code), l->objectName(), l->text(), want)));
                    ++checked;
                }
                // The sensor editor may have no numbered caption at all; every other frame must
                // have at least one checked label.
                QVERIFY2(checked > 0 || f->objectName() == QStringLiteral("TVro8SensorSetupFrame"),
                         qPrintable(f->objectName()));
                QVERIFY(f->OkLabel()->text().trimmed().size() > 0);
            }
            titles << joined;
        }
        // The titles are joined in the order de, en, fr. Index 1 is English, and both German and
        // French must differ from it.
        QVERIFY(titles[0] != titles[1]);
        QVERIFY(titles[2] != titles[1]);
    }

    void recordingRowsAndTheRefusedName()
    {
        TRig r;
        TVro8RecordingSetupFrame f(*r.setup);
        f.resize(500, 400);
        f.show();
        QVERIFY(f.Open());
        auto* type = f.findChild<QComboBox*>(QStringLiteral("x25x27xRecordingTypeComboBox"));
        // Four recording types are offered under the layout of the default profile, version 3.
        QCOMPARE(type->count(), 4); // layout 3 offers start-stop recording
        // Type 2 hides the sample rate row. Type 1 shows the trigger position but not the simple
        // curve mode. Type 0 shows the simple curve mode again.
        type->setCurrentIndex(2);
        QVERIFY(!f.RowShown(QStringLiteral("x7x24xSampleRateComboBox")));
        type->setCurrentIndex(1);
        QVERIFY(f.RowShown(QStringLiteral("x50x60xTriggerPositionComboBox")));
        QVERIFY(!f.RowShown(QStringLiteral("x44x45xSimpleCurveModeComboBox")));
        type->setCurrentIndex(0);
        QVERIFY(f.RowShown(QStringLiteral("x44x45xSimpleCurveModeComboBox")));
        auto* name = f.findChild<QLineEdit*>(QStringLiteral("RecordingNameEdit"));
        // A name of spaces alone is refused on OK: the frame stays visible, and the field is
        // marked failing with base colour 0xFFFFA0.
        name->setText(QStringLiteral("   "));
        QTest::mouseClick(f.OkLabel(), Qt::LeftButton);
        QVERIFY(f.isVisible());
        QVERIFY(IsFieldMarkedFailing(name));
        QCOMPARE(name->palette().color(QPalette::Base), QColor(0xFF, 0xFF, 0xA0));
        name->setText(QStringLiteral("Pump 3"));
        QTest::mouseClick(f.OkLabel(), Qt::LeftButton);
        // The frame hides once a valid name is given.
        QVERIFY(!f.isVisible());
        // A separate setup object reads the recording block back from the device, which shows that
        // the name reached the simulated recorder.
        TVro8Setup check(*r.device);
        check.ReadBlock(EVro8Block::Recording);
        QCOMPARE(QString::fromStdString(check.RecordingSetup().RecordingName()), QStringLiteral("Pump 3"));
    }

    void sensorRowsPerModeAndCancelHiddenAfterOk()
    {
        TRig r;
        TVro8SensorSetupFrame f(*r.setup, true);
        f.resize(600, 600);
        f.show();
        QVERIFY(f.Open());
        // The refresh timer runs once the editor opens. Cancel is hidden in the channel list and
        // shown once a channel's settings view is open.
        QVERIFY(f.RefreshTimer().isActive());
        QVERIFY(f.CancelLabel()->isHidden());
        QVERIFY(f.findChild<QCheckBox*>(QStringLiteral("ChannelBSub1CheckBox")));
        QVERIFY(f.OpenSettings(1));
        QVERIFY(!f.CancelLabel()->isHidden());
        auto* mode = f.findChild<QComboBox*>(QStringLiteral("ModusComboBox"));
        QCOMPARE(mode->count(), 5);
        // Mode 4 shows the volume and pressure rows and hides the lower range; mode 1 does the
        // reverse.
        mode->setCurrentIndex(4);
        QVERIFY(f.RowShown(QStringLiteral("VolEdit")));
        QVERIFY(f.RowShown(QStringLiteral("PressureEdit")));
        QVERIFY(!f.RowShown(QStringLiteral("LoRangeEdit")));
        mode->setCurrentIndex(1);
        QVERIFY(f.RowShown(QStringLiteral("LoRangeEdit")));
        QVERIFY(!f.RowShown(QStringLiteral("VolEdit")));
        auto* hi = f.findChild<QLineEdit*>(QStringLiteral("HiRangeEdit"));
        // 99999 is refused: the field is marked failing, the editor stays in the settings view,
        // and Cancel is hidden after the OK.
        hi->setText(QStringLiteral("99999"));
        QTest::mouseClick(f.OkLabel(), Qt::LeftButton);
        QVERIFY(IsFieldMarkedFailing(hi));
        QVERIFY(f.CancelLabel()->isHidden());
        QVERIFY(f.Editor().InSettings());
        hi->setText(QStringLiteral("100"));
        // 100 is accepted, and the editor returns to the channel list.
        QTest::mouseClick(f.OkLabel(), Qt::LeftButton);
        QVERIFY(!f.Editor().InSettings());
        QVERIFY(f.ListPanel()->isVisible());
    }

    // The settings view places its rows in the order of the channel's class
    // and mode: record B in orifice mode has the decimal format above the
    // unit, a counter input its unit and factor above the upper range.
    void sensorRowsInTheOrderOfClassAndMode()
    {
        TRig r;
        TVro8SensorSetupFrame f(*r.setup, true);
        f.resize(600, 600);
        f.show();
        QVERIFY(f.Open());
        QVERIFY(f.OpenSettings(1));
        // RowOrder compares placement only, so these lists hold just the rows whose order matters
        // for each mode.
        f.findChild<QComboBox*>(QStringLiteral("ModusComboBox"))->setCurrentIndex(4);
        const QStringList orifice{QStringLiteral("NameEdit"),
                                  QStringLiteral("ModusComboBox"),
                                  QStringLiteral("x44x47xDecimalFormatComboBox"),
                                  QStringLiteral("UnitComboBox"),
                                  QStringLiteral("VolEdit"),
                                  QStringLiteral("PressureEdit")};
        QCOMPARE(RowOrder(f, orifice), orifice);
        f.findChild<QComboBox*>(QStringLiteral("ModusComboBox"))->setCurrentIndex(1);
        const QStringList manual{QStringLiteral("ModusComboBox"), QStringLiteral("InputSignalComboBox"),
                                 QStringLiteral("LoRangeEdit"),   QStringLiteral("HiRangeEdit"),
                                 QStringLiteral("UnitComboBox"),  QStringLiteral("x44x47xDecimalFormatComboBox")};
        QCOMPARE(RowOrder(f, manual), manual);
        // Cancel leaves the settings view of channel 1 so that channel 8's settings can be opened
        // next.
        QTest::mouseClick(f.CancelLabel(), Qt::LeftButton);
        QVERIFY(f.OpenSettings(8));
        const QStringList counter{QStringLiteral("InputSignalComboBox"), QStringLiteral("UnitComboBox"),
                                  QStringLiteral("FactorEdit"), QStringLiteral("HiRangeEdit"),
                                  QStringLiteral("x44x47xDecimalFormatComboBox")};
        QCOMPARE(RowOrder(f, counter), counter);
    }

    // An input whose summary is exactly "CAN-Bus" (layout 4, the bus on C)
    // is a plain label: no link look, a click opens no settings view, its
    // sub-channel box is disabled; the inputs beside it stay clickable.
    void canBusInputIsAPlainLabel()
    {
        sim::TSimProfile p = TRig::Profile(4);
        // CanBusInput 2 puts the bus on the third input, whose label is ChannelCLabel.
        p.CanBusInput = 2;
        TRig r(p);
        TVro8SensorSetupFrame f(*r.setup, true);
        f.resize(600, 600);
        f.show();
        QVERIFY(f.Open());
        auto* can = f.findChild<TButtonLabel*>(QStringLiteral("ChannelCLabel"));
        QVERIFY(can);
        QCOMPARE(can->text(), QStringLiteral("CAN-Bus"));
        // The CAN input has no clickable flag, an arrow cursor and no style sheet. A click on it
        // keeps the editor in the list.
        QVERIFY(!can->property("vroClickable").toBool());
        QCOMPARE(can->cursor().shape(), Qt::ArrowCursor);
        QVERIFY(can->styleSheet().isEmpty());
        auto* canSub = f.findChild<QCheckBox*>(QStringLiteral("ChannelCSub1CheckBox"));
        QVERIFY(canSub);
        QVERIFY(!canSub->isEnabled());
        QTest::mouseClick(can, Qt::LeftButton);
        QVERIFY(!f.Editor().InSettings());
        QVERIFY(f.ListPanel()->isVisible());

        // Input B is checked as the contrast: it is flagged clickable, has the pointing hand
        // cursor and an enabled sub-channel box, and a click on it opens its settings view.
        auto* b = f.findChild<TButtonLabel*>(QStringLiteral("ChannelBLabel"));
        QVERIFY(b->property("vroClickable").toBool());
        QCOMPARE(b->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(f.findChild<QCheckBox*>(QStringLiteral("ChannelBSub1CheckBox"))->isEnabled());
        QTest::mouseClick(b, Qt::LeftButton);
        QVERIFY(f.Editor().InSettings());
    }

    void triggerDrawingPixels()
    {
        TRig r;
        TVro8TriggerSetupFrame f(*r.setup, true);
        f.resize(500, 500);
        f.show();
        QVERIFY(f.Open());
        auto* comb = f.findChild<QComboBox*>(QStringLiteral("x7x11xCommonTriggerComboBox"));
        comb->setCurrentIndex(2); // "1 and 2 and 3"
        // grab() renders the drawing widget into a pixmap, so the coordinates below are the
        // widget's own pixels.
        const QImage img = f.Drawing()->grab().toImage();
        auto at = [&img](int x, int y) { return QColor(img.pixel(x, y)); };
        QCOMPARE(at(120, 50), QColor(0xE0, 0xE0, 0xE0));
        QCOMPARE(at(100, 50), QColor(Qt::black)); // the bracket
        QCOMPARE(at(30, 40), QColor(Qt::black));  // the box's left side
        QCOMPARE(at(40, 15), QColor(Qt::black));  // its top at y = 15
        // The box starts at y = 15 and is 62 pixels high, so its last row is 15 + 62 - 1 = 76, and
        // y = 80 is background again.
        QCOMPARE(at(40, 76), QColor(Qt::black));  // its bottom at 15 + 62 - 1
        QCOMPARE(at(40, 80), QColor(0xE0, 0xE0, 0xE0));
        QCOMPARE(at(80, 46), QColor(Qt::black));        // the output line
        QCOMPARE(at(80, 90), QColor(Qt::black));        // event 4 straight to the bracket
        QCOMPARE(at(80, 20), QColor(0xE0, 0xE0, 0xE0)); // event 1 ends at the box
    }

    void startPageControlsAndStateLine()
    {
        TRig r;
        std::deque<std::int32_t> states;
        TVro8StartServices s;
        // Each call pops the front of the queue and returns 0 once it is empty. Setting states to
        // {3} yields 3 once and then 0 again.
        s.GetRecorderState = [&states] {
            const std::int32_t v = states.empty() ? 0 : states.front();
            if (!states.empty())
                states.pop_front();
            return v;
        };
        // StartRemote reports success and NowMs returns a fixed 0, so neither depends on a real
        // recorder or clock.
        s.StartRemote = [](bool) { return true; };
        s.NowMs = [] { return std::int64_t{0}; };
        TVro8StartChoices choices;
        TVro8StartRecordingFrame f(*r.setup, s, nullptr, choices);
        f.resize(600, 500);
        f.show();
        QVERIFY(f.Open());
        // "Save to PC" without the real-time frame cannot start.
        QVERIFY(!f.OkLabel()->isEnabled());
        // With "Save to PC", the comment row is shown and the name row is hidden.
        QVERIFY(f.RowShown(QStringLiteral("CommentMemo")));
        QVERIFY(!f.RowShown(QStringLiteral("NameEdit")));
        auto* save = f.findChild<QComboBox*>(QStringLiteral("x47x48xSaveRecordingDataComboBox"));
        auto* type = f.findChild<QComboBox*>(QStringLiteral("x60x63xRecordingTypeComboBox"));
        auto* rate = f.findChild<QComboBox*>(QStringLiteral("SampleRateComboBox"));
        QCOMPARE(type->count(), 3);
        QCOMPARE(rate->count(), 11);
        QCOMPARE(rate->currentText(), QStringLiteral("100 ms"));
        // Choosing the second save option enables OK, adds a fourth recording type, grows the
        // rates from 11 to 18 and picks "10 ms".
        save->setCurrentIndex(1);
        QVERIFY(f.OkLabel()->isEnabled());
        QCOMPARE(type->count(), 4);
        QCOMPARE(rate->count(), 18);
        QCOMPARE(rate->currentText(), QStringLiteral("10 ms"));
        QVERIFY(f.RowShown(QStringLiteral("NameEdit")));
        // Type 3 shows the start trigger and automatic mode rows; type 2 shows the trigger
        // settings and hides the sample rate.
        type->setCurrentIndex(3);
        QVERIFY(f.RowShown(QStringLiteral("StartTriggerLabel")));
        QVERIFY(f.RowShown(QStringLiteral("x44x45xAutomaticModeComboBox")));
        QVERIFY(!f.RowShown(QStringLiteral("TriggerSettingsLabel")));
        type->setCurrentIndex(2);
        QVERIFY(f.RowShown(QStringLiteral("TriggerSettingsLabel")));
        QVERIFY(f.RowShown(QStringLiteral("x44x45xAutomaticModeComboBox")));
        QVERIFY(!f.RowShown(QStringLiteral("SampleRateComboBox")));
        // Back on the PC: type 3 is gone, event log without automatic measurement.
        save->setCurrentIndex(0);
        // Going back to the first save option removes type 3, keeps type 2 selected and hides
        // automatic mode.
        QCOMPARE(type->currentIndex(), 2);
        QVERIFY(!f.RowShown(QStringLiteral("x44x45xAutomaticModeComboBox")));
        // A recording watched: the choices hide, the state line animates.
        f.Page().Watch();
        f.PeriodicUpdate();
        QVERIFY(f.StateLine()->isVisible());
        QCOMPARE(f.StateLine()->text(), Txt(1282).prepend(QStringLiteral(". ")).append(QStringLiteral(" .")));
        f.PeriodicUpdate();
        QCOMPARE(f.StateLine()->text(), Txt(1282).prepend(QStringLiteral(".. ")).append(QStringLiteral(" ..")));
        // The next state read returns 3. The state line then hides and OK is shown again.
        states = {3};
        f.PeriodicUpdate();
        QVERIFY(!f.StateLine()->isVisible());
        QVERIFY(f.OkLabel()->isVisible());
    }
};

// QTEST_MAIN runs the slots. The moc include serves the Q_OBJECT class declared in this file.
QTEST_MAIN(SetupFramesTest)
#include "setupframes_test.moc"
