/*
 * Exercises the text import, first the number and date readers on their own and then whole texts
 * run through a handler's Load, its analysis and Import. Most tests go through the Import helper,
 * which turns the analysis into dialog choices with FromAnalysis, lets the test change them and
 * then imports. ImportError does the same and returns the import exception's message. Results are
 * read back from the handler: delimiter, first data line, time column, sample rate, time stamps,
 * and per-channel sensors with values, decimals, ranges and units. Cells without a value come back
 * as NaN.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "core/textimport/textfilehandler.h"
#include "core/textimport/textnumbers.h"
#include "core/util/text.h"

using namespace vro::textimport;

namespace {

// Loads a text and imports it with the choices the analysis proposes.
TTextFileHandler Import(const std::string& text, const TTextImportOverrides& o = {},
                        void (*change)(TTextFileSettings&) = nullptr)
{
    TTextFileHandler h;
    // Load must come first, because Settings() holds this text's analysis, which FromAnalysis
    // turns into the choices Import expects.
    h.Load("test.csv", text, o);
    auto choice = TTextFileSettings::FromAnalysis(h.Settings());
    // The callback edits the proposed choices, as a user would in the dialog, before they are
    // applied.
    if (change)
        change(choice);
    h.Import(choice);
    return h;
}

std::string ImportError(const std::string& text, const TTextImportOverrides& o = {})
{
    try {
        Import(text, o);
    } catch (const ETextImport& e) {
        return e.what();
    }
    // An empty result means the import went through; tests compare against "" to assert that a
    // text is accepted.
    return "";
}

} // namespace

TEST(TextNumbers, ReadsTheProgramsNotations)
{
    // Comma and point both work as the decimal separator, and surrounding blanks are ignored.
    EXPECT_EQ(ReadNumber("1,5"), 1.5);
    EXPECT_EQ(ReadNumber(" 1.5 "), 1.5);
    EXPECT_EQ(ReadNumber("+2"), 2.0);
    EXPECT_EQ(ReadNumber("-.5"), -0.5);
    EXPECT_EQ(ReadNumber("1e3"), 1000.0);
    // Besides decimals, the reader takes hex with a $ or 0x prefix or an h suffix, binary with a b
    // suffix, and decimal with a d suffix; 101b is 4 + 0 + 1 = 5.
    EXPECT_EQ(ReadNumber("$1f"), 31.0);
    EXPECT_EQ(ReadNumber("0x1F"), 31.0);
    EXPECT_EQ(ReadNumber("1Fh"), 31.0);
    EXPECT_EQ(ReadNumber("101b"), 5.0);
    EXPECT_EQ(ReadNumber("12d"), 12.0);
    // Each of these gives no value: empty or sign-only text, infinity and NaN words, repeated
    // separators, a dangling exponent, inner blanks, and 1e999, which overflows a double.
    for (const char* bad : {"", "-", "inf", "nan", "1.2.3", "1,2,3", "abc", "1e", "1 2", "1e999"})
        EXPECT_FALSE(ReadNumber(bad)) << bad;
    // Unlike ReadNumber, which refuses "1 2", ReadInteger drops inner blanks, so " 1 0 " reads as
    // 10.
    EXPECT_EQ(ReadInteger(" 1 0 "), 10);
    EXPECT_EQ(ReadInteger("-7"), -7);
    EXPECT_FALSE(ReadInteger("1.5"));
    EXPECT_FALSE(ReadInteger("10a"));
    // 2147483648 is one above the largest 32-bit int, so it is refused rather than wrapped.
    EXPECT_FALSE(ReadInteger("2147483648"));
    // The count is the number of digits after the comma or point; a whole number has none.
    EXPECT_EQ(CountDecimals("1,2345"), 4);
    EXPECT_EQ(CountDecimals("1.25"), 2);
    EXPECT_EQ(CountDecimals("12"), 0);
}

TEST(TextNumbers, ReadsDateTimesInTheLocaleForms)
{
    TTextLocale de;
    // The day number the reader gives 1 January 2000; a time of day adds its fraction of a day, so
    // 12:00 adds 0.5.
    const double d2000 = 36526;
    EXPECT_EQ(ReadDateTime("01.01.2000", de), d2000);
    EXPECT_EQ(ReadDateTime("2000-01-02 12:00", de), d2000 + 1.5);
    EXPECT_EQ(ReadDateTime("2000-01-02T06:00:00", de), d2000 + 1.25);
    // The two-digit year 00 reads as 2000, and day-first order gives 2 January; 18:00 is 18/24 =
    // 0.75 of a day.
    EXPECT_EQ(ReadDateTime("2.1.00 18:00:00", de), d2000 + 1.75);
    // A time without a date is only the day fraction, with no day number added.
    EXPECT_EQ(ReadDateTime("12:00:00", de), 0.5);
    TTextLocale us;
    us.ShortDateFormat = "M/d/yyyy";
    // With the month-first short format, 1/2 is 2 January, and 1:00 PM is hour 13, so 13/24 of a
    // day is added.
    EXPECT_EQ(ReadDateTime("1/2/2000 1:00 PM", us), d2000 + 1 + 13.0 / 24);
    EXPECT_EQ(ReadDateTime("1/2/2000", de), d2000 + 31); // day first: 1 February
    // Rejected: empty text, a bare number, an impossible day or month, hour 25, minute 60,
    // trailing text, and an hour above 12 with PM.
    for (const char* bad :
         {"", "1.5", "31.02.2000", "2000-13-01", "25:00", "12:60", "01.01.2000 x", "1.1.2000 13:00 PM"})
        EXPECT_FALSE(ReadDateTime(bad, de)) << bad;
    // Seconds count from the start of 2000, so 1.5 days are 1.5 × 86400 = 129600.
    EXPECT_EQ(DateTimeToSeconds2000(d2000 + 1.5), 129600);
    EXPECT_EQ(DateTimeToSeconds2000(d2000 + (86399.6 / 86400)), 86400); // rounds up to the next day
    EXPECT_EQ(DateTimeToSeconds2000(0.5), 43200);                       // a pure time counts as day 0
    // A date before 2000 has no seconds value.
    EXPECT_FALSE(DateTimeToSeconds2000(d2000 - 1));
    // 30000 days are 2,592,000,000 seconds, which is beyond the 32-bit range, so no value comes
    // back.
    EXPECT_FALSE(DateTimeToSeconds2000(d2000 + 30000));
}

TEST(TextImport, CommaCsvWithHeaderAndEquidistantTime)
{
    const auto h = Import("Time,Pressure,Temp\n0.0,1.25,20\n0.5,1.5,21\n1.0,1.75,22\n1.5,2,23\n");
    EXPECT_EQ(h.Settings().Delimiter, ',');
    // The titles take the first line, so the data lines begin at index 1.
    EXPECT_EQ(h.FirstDataLine(), 1);
    EXPECT_EQ(h.TimeColumn(), 0);
    EXPECT_FALSE(h.HasTimeStamps());
    // The times step evenly by 0.5 s, and the sample-rate field holds the step times 10000: 0.5 ×
    // 10000 = 5000. Likewise 1 s gives 10000 and 2 s gives 20000 in the tests below.
    EXPECT_EQ(h.SampleRate(), 5000);
    EXPECT_EQ(h.RecordCount(), 4);
    EXPECT_EQ(h.RecordingSource(), 5);
    EXPECT_EQ(h.RecordingType(), 4);
    // The time column is not a channel, so three columns give two sensors.
    ASSERT_EQ(h.ChannelCount(), 2);
    const auto& p = h.Sensors()[0];
    EXPECT_EQ(p.Name, "Pressure");
    // The decimals are the most digits after the separator anywhere in the column; 1.25 and 1.75
    // have two.
    EXPECT_EQ(p.Decimals, 2);
    EXPECT_EQ(p.Values, (std::vector<double>{1.25, 1.5, 1.75, 2}));
    // The range starts at the smallest value; the largest value, 2, is only 0.75 above it.
    EXPECT_EQ(p.Minimum, 1.25);
    EXPECT_EQ(p.Maximum, 11.25); // span below 10: max = min + 10
    EXPECT_TRUE(p.Has32BitSize);
    EXPECT_EQ(h.Sensors()[1].Name, "Temp");
    EXPECT_EQ(h.Sensors()[1].Decimals, 0);
}

TEST(TextImport, SemicolonCsvWithDecimalCommaAndNoHeader)
{
    const auto h = Import("0;1,5;-2\n1;2,25;-3\n2;3;-4\n");
    EXPECT_EQ(h.Settings().Delimiter, ';');
    EXPECT_EQ(h.FirstDataLine(), 0); // the first line starts with an integer
    EXPECT_EQ(h.RecordCount(), 3);   // every line is a sample
    EXPECT_EQ(h.SampleRate(), 10000);
    ASSERT_EQ(h.ChannelCount(), 2);
    // Without a header line the sensors get generated names, lettered in column order.
    EXPECT_EQ(h.Sensors()[0].Name, "Sensor A");
    EXPECT_EQ(h.Sensors()[1].Name, "Sensor B");
    EXPECT_EQ(h.Sensors()[0].Values, (std::vector<double>{1.5, 2.25, 3}));
    // 1,5 and 2,25 read with the decimal comma, and the most decimals in the column, two, win.
    EXPECT_EQ(h.Sensors()[0].Decimals, 2);
}

TEST(TextImport, TabSeparatedWithDatesGivesTimeStamps)
{
    const auto h = Import("Date\tA\tB\n01.01.2000 00:00:10\t1\t2\n01.01.2000 00:00:20\t3\t4\n"
                          "02.01.2000 00:00:00\t5\t6\n");
    EXPECT_EQ(h.Settings().Delimiter, '\t');
    EXPECT_TRUE(h.Settings().TimeHasStamps);
    EXPECT_TRUE(h.HasTimeStamps());
    EXPECT_TRUE(h.TimeIsDateTime());
    // Stamps are seconds from the start of 2000: 00:00:10 gives 10, and the next midnight gives
    // 86400. The steps of 10 and 86380 are uneven, hence stamps instead of a sample rate.
    EXPECT_EQ(h.TimeStamps(), (std::vector<std::int32_t>{10, 20, 86400}));
    EXPECT_EQ(h.ChannelCount(), 2);
    // The analysis marks the column as dates, which the dialog then proposes as date/time of day.
    EXPECT_EQ(TTextFileSettings::FromAnalysis(h.Settings()).Time, TTimeInterpretation::DateTime);
}

TEST(TextImport, RelativeTimes)
{
    // Integer seconds that do not step evenly become relative time stamps.
    auto h = Import("t;v\n0;1\n1;2\n5;3\n");
    EXPECT_TRUE(h.HasTimeStamps());
    EXPECT_FALSE(h.TimeIsDateTime());
    EXPECT_EQ(h.TimeStamps(), (std::vector<std::int32_t>{0, 1, 5}));
    // Fractions that do not step evenly keep the time column, without stamps.
    h = Import("t;v\n0,5;1\n1,5;2\n5,25;3\n");
    EXPECT_FALSE(h.HasTimeStamps());
    EXPECT_EQ(h.TimeColumn(), 0);
    // With neither stamps nor an even step, the sample rate stays 0 and only v counts as a
    // channel.
    EXPECT_EQ(h.SampleRate(), 0);
    EXPECT_EQ(h.ChannelCount(), 1);
    // A step too long for the sample-rate field: integer stamps instead of an overflow.
    h = Import("t;v\n0;1\n300000;2\n600000;3\n");
    EXPECT_TRUE(h.HasTimeStamps());
    // A 300000 s step would need 300000 × 10000 = 3,000,000,000 in the sample-rate field, which is
    // beyond 2,147,483,647, so the times are kept as stamps.
    EXPECT_EQ(h.TimeStamps(), (std::vector<std::int32_t>{0, 300000, 600000}));
}

TEST(TextImport, WithoutTimeColumnEveryColumnIsAChannel)
{
    // The first column does not ascend, so the delimiter rule for numeric
    // first fields fails; the second chance finds the comma all the same.
    const auto h = Import("a,b\n5,1\n3,2\n4,3\n");
    EXPECT_EQ(h.Settings().Delimiter, ',');
    // -1 marks that no column is used for time.
    EXPECT_EQ(h.TimeColumn(), -1);
    EXPECT_TRUE(h.Settings().NoTimeReference);
    EXPECT_EQ(h.ChannelCount(), 2);
    EXPECT_EQ(h.SampleRate(), 0);
    EXPECT_EQ(TTextFileSettings::FromAnalysis(h.Settings()).Time, TTimeInterpretation::NoTime);
    // A single ascending column is the only data: it stays a channel.
    const auto one = Import("x\n1\n2\n3\n");
    EXPECT_EQ(one.ChannelCount(), 1);
    EXPECT_EQ(one.TimeColumn(), -1);
}

TEST(TextImport, FixedWidthColumns)
{
    const std::string text = " Time Level  Flow\n"
                             "    0   1.5    10\n"
                             "    1 12.25    11\n"
                             "    2     3     -\n";
    // Fixed width splits where a position is blank in every data line, so right-aligned numbers of
    // different widths still land under their titles.
    const auto h = Import(text, {}, [](TTextFileSettings& s) { s.Separation = TColumnSeparation::FixedWidth; });
    EXPECT_EQ(h.TimeColumn(), 0);
    EXPECT_EQ(h.SampleRate(), 10000);
    ASSERT_EQ(h.ChannelCount(), 2);
    EXPECT_EQ(h.Sensors()[0].Name, "Level");
    EXPECT_EQ(h.Sensors()[0].Values, (std::vector<double>{1.5, 12.25, 3}));
    EXPECT_EQ(h.Sensors()[1].Name, "Flow");
    // A lone "-" cell reads as no value.
    EXPECT_TRUE(std::isnan(h.Sensors()[1].Values[2]));
    // No position blank in all lines after the first: a single column.
    const auto one =
        Import("v\n1.5\n12\n7.25\n", {}, [](TTextFileSettings& s) { s.Separation = TColumnSeparation::FixedWidth; });
    EXPECT_EQ(one.ChannelCount(), 1);
}

TEST(TextImport, EmptyCellsAndRanges)
{
    // An empty first cell, a "---" cell, a column without any value.
    const auto h = Import("t,a,b,c\n0,,0.1,\n1,5,---,\n2,7,0.9,\n");
    ASSERT_EQ(h.ChannelCount(), 3);
    const auto& a = h.Sensors()[0];
    // An empty cell becomes NaN and is left out of the range.
    EXPECT_TRUE(std::isnan(a.Values[0]));
    EXPECT_EQ(a.Minimum, 5);
    // The range starts at 5, the only real minimum; 7 − 5 is below 10, so the maximum is 5 + 10 =
    // 15.
    EXPECT_EQ(a.Maximum, 15);
    const auto& b = h.Sensors()[1];
    // A "---" cell reads as no value as well.
    EXPECT_TRUE(std::isnan(b.Values[1]));
    EXPECT_DOUBLE_EQ(b.Minimum, 0.1);
    // 0.9 − 0.1 is below 10, so the maximum is 0.1 + 10.
    EXPECT_DOUBLE_EQ(b.Maximum, 10.1);
    const auto& c = h.Sensors()[2];
    EXPECT_TRUE(std::isnan(c.Values[0]) && std::isnan(c.Values[2]));
    // A column without any value gets the range 0 to 10.
    EXPECT_EQ(c.Minimum, 0);
    EXPECT_EQ(c.Maximum, 10);
}

TEST(TextImport, TrailingEmptyCellReadsTheSameWhetherTabIsTrimmedOrNot)
{
    // "3\t4\t" loses its trailing tab when lines are trimmed; the missing last
    // field then reads as empty, which is what the tab would have given.
    const auto h = Import("t\ta\tb\n0\t1\t2\n1\t3\t\n2\t5\t6\n");
    ASSERT_EQ(h.ChannelCount(), 2);
    EXPECT_TRUE(std::isnan(h.Sensors()[1].Values[1]));
    // The cell before the trimmed tab still reads normally.
    EXPECT_EQ(h.Sensors()[0].Values[1], 3);
}

TEST(TextImport, LargeValuesGetFewerDecimalsInsteadOfBecomingNoValue)
{
    const auto h = Import("t,v\n0,123456.7890\n1,-2.5\n2,3\n");
    // 123456.7890 has four decimals, but for a value this large the count is lowered to three
    // rather than the cell being dropped.
    EXPECT_EQ(h.Sensors()[0].Decimals, 3);
    const auto huge = Import("t,v\n0,5e12\n1,1.5\n2,3\n");
    // At 5e12 no decimals are left.
    EXPECT_EQ(huge.Sensors()[0].Decimals, 0);
}

TEST(TextImport, RefusedFiles)
{
    // Empty text and a text whose other lines are blank are refused with the same message.
    EXPECT_EQ(ImportError(""), "No Data in File");
    EXPECT_EQ(ImportError("1,2\n\n   \n"), "No Data in File");
    // Two lines whose second splits: the analysis needs a third line.
    EXPECT_EQ(ImportError("a,b\n1,2\n"), "No Data in File");
    // Lines count from 1 with the header included, and columns count from 1 with the time column
    // included, so "x" sits in the third line and the second column.
    EXPECT_EQ(ImportError("t,v\n0,1\n1,x\n2,3\n"), "Line 3, column 2: \"x\" is no number");
    std::string wide = "t";
    std::string row = "0";
    // Builds a header of t plus 33 titles, and a row of time 0 plus 33 ones.
    for (int i = 0; i < 33; ++i) {
        wide += ",c" + std::to_string(i);
        row += ",1";
    }
    // 34 columns minus the time column leave 33 data columns, one above the limit.
    EXPECT_EQ(ImportError(wide + "\n" + row + "\n" + row + "\n"),
              "The file has 33 data columns; a recording holds at most 32 channels");
    // 32 data columns beside the time column are fine.
    EXPECT_EQ(ImportError(wide.substr(0, wide.rfind(',')) + "\n" + row.substr(0, row.rfind(',')) + "\n0.5" +
                          row.substr(1, row.rfind(',') - 1) + "\n"),
              "");
}

TEST(TextImport, CommandLineOverrides)
{
    // A preamble line before the header.
    TTextImportOverrides o;
    // Header line numbers count from 1, so 2 skips the preamble and takes "t;a" as the titles.
    o.HeaderLine = 2;
    auto h = Import("exported by someone\nt;a\n0;1\n1;2\n2;3\n", o);
    // Only the three lines below the header become records.
    EXPECT_EQ(h.RecordCount(), 3);
    EXPECT_EQ(h.Sensors()[0].Name, "a");
    EXPECT_EQ(h.SampleRate(), 10000);
    // No header although the first line does not start with an integer.
    o = {};
    // 0 forces all three lines to be read as samples.
    o.HeaderLine = 0;
    h = Import("0.5;1\n1.5;2\n2.5;3\n", o);
    EXPECT_EQ(h.RecordCount(), 3);
    // The second column as time column, or none at all.
    o = {};
    // The override counts columns from 1, while TimeColumn() reports a zero-based index, so 2
    // becomes 1.
    o.TimeColumn = 2;
    h = Import("a;t\n7;0\n8;2\n9;4\n", o);
    EXPECT_EQ(h.TimeColumn(), 1);
    // The times 0, 2 and 4 step by 2 s, and 2 × 10000 = 20000.
    EXPECT_EQ(h.SampleRate(), 20000);
    EXPECT_EQ(h.Sensors()[0].Name, "a");
    // 0 turns the time column off, so the ascending first column becomes a channel too.
    o.TimeColumn = 0;
    h = Import("t;a\n0;1\n1;2\n2;3\n", o);
    EXPECT_EQ(h.ChannelCount(), 2);
    o.TimeColumn = 2;
    // A forced time column whose cells do not read as times is refused rather than ignored.
    EXPECT_EQ(ImportError("a;t\n7;x\n8;y\n9;z\n", o), "Column 2 holds no times");
}

TEST(TextFileSettings, DialogLogic)
{
    TTextImportSettings a;
    // A delimiter outside the offered choices is kept as the text of the Other choice.
    a.Delimiter = '#';
    auto s = TTextFileSettings::FromAnalysis(a);
    EXPECT_EQ(s.Separation, TColumnSeparation::Other);
    EXPECT_EQ(s.OtherDelimiter, "#");
    EXPECT_EQ(s.Delimiter(), '#');
    a.Delimiter = 0;
    // A zero delimiter, meaning none was found, leaves that text empty.
    EXPECT_EQ(TTextFileSettings::FromAnalysis(a).OtherDelimiter, "");
    a.HasTimeColumn = true;
    // A detected time column is proposed as seconds.
    EXPECT_EQ(TTextFileSettings::FromAnalysis(a).Time, TTimeInterpretation::Seconds);

    s.Time = TTimeInterpretation::AddTime;
    // HelpText and Validate return text numbers, and each time interpretation has its own help
    // number.
    EXPECT_EQ(s.HelpText(), 716);
    // Empty, non-numeric, zero, negative and 300000 intervals all fail validation, and Interval()
    // then reports 0.
    for (const char* bad : {"", "abc", "0", "-1", "300000"}) {
        s.IntervalText = bad;
        EXPECT_EQ(s.Validate(), 719) << bad;
        EXPECT_EQ(s.Interval(), 0);
    }
    // The interval accepts a decimal comma.
    s.IntervalText = "0,25";
    EXPECT_EQ(s.Validate(), 0);
    EXPECT_EQ(s.Interval(), 0.25);
    s.Time = TTimeInterpretation::NoTime;
    EXPECT_EQ(s.HelpText(), 717);
    s.Time = TTimeInterpretation::DateTime;
    EXPECT_EQ(s.HelpText(), 715);
    s.Time = TTimeInterpretation::Seconds;
    EXPECT_EQ(s.HelpText(), 718);

    s.Separation = TColumnSeparation::FixedWidth;
    // Fixed width finds the columns from the blanks in the lines after the first, so "10 20" still
    // splits into two cells.
    const auto cells = s.PreviewCells({"a  b", "1  2", "10 20"});
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells[2], (std::vector<std::string>{"10", "20"}));
}

TEST(TextImport, DialogChoicesAddTimeAndStamps)
{
    // "Add time" replaces the sample rate.
    auto h = Import("a,b\n5,1\n3,2\n", {}, [](TTextFileSettings& s) {
        s.Time = TTimeInterpretation::AddTime;
        s.IntervalText = "0.1";
    });
    // An added interval of 0.1 s gives 0.1 × 10000 = 1000 in the sample-rate field.
    EXPECT_EQ(h.SampleRate(), 1000);
    // Date/time of day without a time column: stamps, all 0.
    h = Import("a,b\n5,1\n3,2\n4,2\n", {}, [](TTextFileSettings& s) { s.Time = TTimeInterpretation::DateTime; });
    // Without a time column there is nothing to read times from, so each record gets stamp 0.
    EXPECT_TRUE(h.HasTimeStamps());
    EXPECT_EQ(h.TimeStamps(), (std::vector<std::int32_t>{0, 0, 0}));
    // "No time relationship" does not make the analysed time column a channel.
    h = Import("t,a\n0,1\n1,2\n2,3\n", {}, [](TTextFileSettings& s) { s.Time = TTimeInterpretation::NoTime; });
    // Only a stays a channel, and the even one-second step still gives 10000.
    EXPECT_EQ(h.ChannelCount(), 1);
    EXPECT_EQ(h.SampleRate(), 10000);
    // Date/time of day on a column of fractions: the time fields must be integers.
    EXPECT_THROW(
        Import("t,a\n0.5,1\n1,2\n1.5,3\n", {}, [](TTextFileSettings& s) { s.Time = TTimeInterpretation::DateTime; }),
        ETextImport);
}

TEST(TextImport, QuotedCellsAndCarriageReturns)
{
    // Quotes around cells are dropped, CR LF line ends read like LF, and the quoted 1,5 still
    // reads with the decimal comma.
    const auto h = Import("\"t\";\"a b\"\r\n\"0\";\"1,5\"\r\n\"1\";\"2\"\r\n\"2\";\"3\"\r\n");
    EXPECT_EQ(h.Sensors()[0].Name, "a b");
    EXPECT_EQ(h.Sensors()[0].Values, (std::vector<double>{1.5, 2, 3}));
}

TEST(TextImport, LoadFileReadsTheFileItself)
{
    const auto path =
        std::filesystem::temp_directory_path() / ("vro_textimport_" + std::to_string(::getpid()) + ".csv");
    {
        // The file is written in binary so the bytes land unchanged; the last line has no line end
        // and must still count.
        std::ofstream(path, std::ios::binary) << "\xEF\xBB\xBFt,v\n0,1\n1,2\n2,3";
    }
    TTextFileHandler h;
    h.LoadFile(path);
    h.Import(TTextFileSettings::FromAnalysis(h.Settings()));
    EXPECT_EQ(h.FileName(), path.string());
    EXPECT_EQ(h.Sensors()[0].Name, "v"); // the byte-order mark is not part of the header
    EXPECT_EQ(h.Sensors()[0].Values, (std::vector<double>{1, 2, 3}));
    std::filesystem::remove(path);
    // Once the file is gone, loading it raises an import error.
    EXPECT_THROW(h.LoadFile(path), ETextImport);
}

TEST(TextImport, ImportAgainWithOtherChoices)
{
    TTextFileHandler h;
    h.Load("x.txt", "t a\n0 1\n1 2\n2 3\n");
    auto fixed = TTextFileSettings::FromAnalysis(h.Settings());
    fixed.Separation = TColumnSeparation::FixedWidth;
    // The same loaded text can be imported again with new choices, and each Import gives the
    // result for the latest choices.
    h.Import(fixed);
    EXPECT_EQ(h.ChannelCount(), 1);
    EXPECT_EQ(h.Sensors()[0].Name, "a");
    auto other = fixed;
    other.Separation = TColumnSeparation::Other;
    // A blank as the other delimiter gives the same split as fixed width.
    other.OtherDelimiter = " ";
    h.Import(other);
    EXPECT_EQ(h.ChannelCount(), 1);
    EXPECT_EQ(h.Sensors()[0].Values, (std::vector<double>{1, 2, 3}));
}

TEST(TextImport, UnitsLineOfTheTextExport)
{
    // Tabs, "Separate row": titles, units in brackets, then the samples.
    auto h = Import("Time\tPressure\tFlow\r\n[s]\t[bar]\t[l/min]\r\n0.00\t12.3\t45.67\r\n0.50\t12.4\t---\r\n"
                    "1.00\t12.5\t45.69\r\n");
    EXPECT_EQ(h.Settings().Delimiter, '\t');
    // The bracketed units line is read as units, not as a sample, which leaves three records.
    EXPECT_EQ(h.RecordCount(), 3);
    EXPECT_EQ(h.SampleRate(), 5000);
    ASSERT_EQ(h.ChannelCount(), 2);
    EXPECT_EQ(h.Sensors()[0].Name, "Pressure");
    // The brackets are stripped from the unit.
    EXPECT_EQ(h.Sensors()[0].Unit, "bar");
    EXPECT_EQ(h.Sensors()[1].Unit, "l/min");
    EXPECT_TRUE(std::isnan(h.Sensors()[1].Values[1]));
    // The same column-aligned, with an empty unit cell.
    h = Import(" Time Pressure  Flow\n  [s]    [bar]      \n 0.00     12.3 45.67\n 0.50     12.4   ---\n"
               " 1.00     12.5 45.69\n",
               {}, [](TTextFileSettings& s) { s.Separation = TColumnSeparation::FixedWidth; });
    ASSERT_EQ(h.ChannelCount(), 2);
    EXPECT_EQ(h.Sensors()[0].Unit, "bar");
    // A blank unit cell gives an empty unit.
    EXPECT_EQ(h.Sensors()[1].Unit, "");
    EXPECT_EQ(h.Sensors()[1].Values[2], 45.69);
}

TEST(TextImport, CellsReadWhileSplittingEqualTheCellsReadAlone)
{
    // Plain decimals are read while the line is split; every other cell
    // (blanks, quotes, markers, other notations, too many digits) must come
    // out as the cell read on its own would.
    const std::vector<std::string> cells = {"1.5",   " 2.5", "3.5 ", "\"4.5\"", "-",   "",   "1e3", "$10",
                                            "+7",    "-0.25", ".5",  "5.",     "-.5", "12345678901234567",
                                            "0,125", "7"};
    // Each delimiter is tried in turn, so every splitting path is covered.
    for (const char delimiter : {';', '\t', ','}) {
        std::string text = "Time";
        for (std::size_t c = 0; c < cells.size(); ++c)
            text += delimiter + std::string("C") + std::to_string(c);
        text += '\n';
        for (int row = 0; row < 3; ++row) {
            text += std::to_string(row);
            for (const auto& cell : cells)
                text += delimiter + (delimiter == ',' && cell == "0,125" ? std::string("0.125") : cell);
            text += '\n';
        }
        const auto h = Import(text);
        ASSERT_EQ(h.ChannelCount(), static_cast<int>(cells.size())) << delimiter;
        for (std::size_t c = 0; c < cells.size(); ++c) {
            std::string cell = delimiter == ',' && cells[c] == "0,125" ? "0.125" : cells[c];
            std::string_view t = vro::Trim(cell);
            if (t.size() >= 2 && t.front() == '"')
                t = t.substr(1, t.size() - 2);
            // The expected value is the cell read on its own: trimmed, quotes stripped, empty or
            // "-" as no value, and anything else through ReadNumber.
            const auto expected = t.empty() || t == "-" ? std::nullopt : ReadNumber(t);
            for (int row = 0; row < 3; ++row) {
                const double v = h.Sensors()[c].Values[static_cast<std::size_t>(row)];
                if (expected)
                    EXPECT_EQ(v, *expected) << "cell \"" << cell << "\" delimiter " << int(delimiter);
                else
                    EXPECT_TRUE(std::isnan(v)) << "cell \"" << cell << "\"";
            }
        }
        // Column 0 holds 1.5 in every row, which is one decimal; column 14 holds 0,125 or 0.125,
        // which is three.
        EXPECT_EQ(h.Sensors()[0].Decimals, 1);
        EXPECT_EQ(h.Sensors()[14].Decimals, 3);
    }
}
