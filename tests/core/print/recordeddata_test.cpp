/*
 * Checks that RecordedDataRows turns a recording into printout rows, heading rows plus label/value
 * rows, and that PrintTypeName and PrintTriggerList give the texts those rows use. Each test
 * selects English texts first, because every expected label and value is an English string. Rows
 * are looked up by label through Find, so the order of non-heading rows is only checked where a
 * test asserts a position.
 */
#include <gtest/gtest.h>

#include "core/print/recordingprinter.h"
#include "core/properties/propertysheet.h"
#include "core/recording/recording.h"
#include "core/text/texts.h"
#include "core/values/dvxdatetime.h"
#include "core/values/vro8utils.h"
#include "print_support.h"

using namespace vro;
using namespace vro::print;

namespace {

// Returns the first non-heading row with this label, or nullptr. Headings are skipped so a heading
// and a data row can share a label. Callers that compare Value expect the row to exist.
const TDataRow* Find(const std::vector<TDataRow>& rows, const std::string& label)
{
    for (const auto& r : rows)
        if (!r.Heading && r.Label == label)
            return &r;
    return nullptr;
}

} // namespace

TEST(RecordedData, TypeNamesAreThePrintoutsTexts)
{
    SelectTextLanguage("en");
    EXPECT_EQ(PrintTypeName(0), "Simple measurement curve");
    EXPECT_EQ(PrintTypeName(1), "Measurement curve with trigger");
    EXPECT_EQ(PrintTypeName(2), "Event log");
    EXPECT_EQ(PrintTypeName(3), "Dvx-Log");
    EXPECT_EQ(PrintTypeName(4), "Text file");
    // A type past the known ones yields an empty name rather than an error.
    EXPECT_EQ(PrintTypeName(5), "");
    // The argument is a bit mask: 5 has bits 0 and 2 set, giving Trigger1 and Trigger3; 0x80 is
    // bit 7, giving Trigger8; no bits set gives an empty list.
    EXPECT_EQ(PrintTriggerList(5), "Trigger1, Trigger3");
    EXPECT_EQ(PrintTriggerList(0x80), "Trigger8");
    EXPECT_EQ(PrintTriggerList(0), "");
}

TEST(RecordedData, TriggeredCurveRows)
{
    SelectTextLanguage("en");
    auto r = printtest::MakeRecording(2, 10);
    r->RecordingType = 1;
    r->TriggerState = 5;
    // EncodeDvxDateTime returns an optional-like value that is dereferenced here, so these dates
    // must encode.
    r->TriggerTime = *EncodeDvxDateTime({2024, 3, 4, 5, 6, 7, 0});
    r->StartTime = *EncodeDvxDateTime({2024, 3, 4, 5, 0, 0, 0});
    r->StopTime = *EncodeDvxDateTime({2024, 3, 4, 6, 0, 0, 0});
    r->Channel(1).DeviceLoRange = NoValue;
    // Info strings feed extra rows: "Serial | 1234 | extra" yields label Serial with value 1234,
    // dropping the part after the second bar, and "plain" yields a row labelled plain.
    r->InfoStrings = {"@Sensor", "Serial | 1234 | extra", "plain"};
    const auto rows = RecordedDataRows(*r);
    ASSERT_FALSE(rows.empty());
    EXPECT_TRUE(rows[0].Heading);
    EXPECT_EQ(rows[0].Label, "General");
    EXPECT_EQ(Find(rows, "Recording")->Value, "Measurement curve with trigger");
    EXPECT_EQ(Find(rows, "Triggered on:")->Value, "04.03.2024   05:06:07");
    EXPECT_EQ(Find(rows, "Completed on")->Value, "04.03.2024   06:00:00");
    EXPECT_EQ(Find(rows, "Trigger event ")->Value, "Trigger1, Trigger3");
    EXPECT_EQ(Find(rows, "Sensors")->Value, "2");
    EXPECT_EQ(Find(rows, "Records")->Value, "10");
    ASSERT_NE(Find(rows, "Sampling rate"), nullptr);
    ASSERT_NE(Find(rows, "Started on"), nullptr);
    EXPECT_EQ(Find(rows, "Serial")->Value, "1234");
    EXPECT_NE(Find(rows, "plain"), nullptr);
    // Channel groups by name; the second channel's range has a missing end.
    int ranges = 0;
    bool sensorHeading = false;
    for (const auto& row : rows) {
        // Counts data rows only; a heading with this label would not count.
        ranges += !row.Heading && row.Label == "Measurement range";
        sensorHeading = sensorHeading || (row.Heading && row.Label == "Sensor");
    }
    EXPECT_EQ(ranges, 1);
    EXPECT_TRUE(sensorHeading);
    // The channel group rows close the list, so the last row belongs to the last channel.
    EXPECT_EQ(rows.back().Label, "Channel 1");
}

TEST(RecordedData, NoTriggerTimeEventLogAndSensorLog)
{
    SelectTextLanguage("en");
    auto r = printtest::MakeRecording(1, 10);
    r->RecordingType = 1;
    r->TriggerState = 0;
    // The largest 32-bit stamp gives a trigger time that prints as "-", and trigger state 0 drops
    // the trigger event row.
    r->TriggerTime = StampToDateTime(4294967295u);
    auto rows = RecordedDataRows(*r);
    EXPECT_EQ(Find(rows, "Triggered on:")->Value, "-");
    EXPECT_EQ(Find(rows, "Trigger event "), nullptr);

    // Type 3 (Dvx-Log) drops the completed and triggered rows.
    r->RecordingType = 3;
    rows = RecordedDataRows(*r);
    EXPECT_EQ(Find(rows, "Completed on"), nullptr);
    EXPECT_EQ(Find(rows, "Triggered on:"), nullptr);
    EXPECT_EQ(Find(rows, "Started on"), nullptr); // start time 0

    // An event log with time stamps has neither a sampling rate nor a total duration row.
    r->RecordingType = 2;
    r->HasTimeStamps = true;
    rows = RecordedDataRows(*r);
    EXPECT_EQ(Find(rows, "Sampling rate"), nullptr);
    EXPECT_EQ(Find(rows, "Total duration"), nullptr);
    EXPECT_EQ(Find(rows, "Recording")->Value, "Event log");
}
