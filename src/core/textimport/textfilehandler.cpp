/*
 * Reads a table of measurements from text, guesses its layout, and turns it into named channels
 * with ranges, decimals and, where found, time stamps or a sample rate. LoadFile maps the file, or
 * Load takes its text. Analyse then splits it into line views and finds the header line, an
 * optional unit line, the delimiter from a fixed candidate list and the kind of time column,
 * keeping the result in settings_ and cached_. TTextFileSettings turns that analysis into the
 * dialog's proposal and the user's choice back into a delimiter and an interval. Import then reads
 * every cell with the chosen settings, reusing the cached time analysis when nothing it depends on
 * changed; fixed-width text is first rewritten into '|'-separated lines.
 */
#include "core/textimport/textfilehandler.h"

#include "core/util/text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/util/atomicfile.h"
#include "core/util/charset.h"
#include "core/util/largearray.h"
#include "core/util/numeric.h"

namespace vro::textimport {

namespace {

// Stored for a cell with no value: an empty cell, one of dashes only, or a field beyond the end of
// its line.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Tried by Analyse in this order, and the first that fits wins, so a line holding both tabs and
// semicolons is split at the tabs.
constexpr std::array<char, 5> kCandidates = {'\t', ';', ',', '#', '|'};

// A cell in double quotes (as some programs write them) is read without them.
std::string_view Unquote(std::string_view cell)
{
    // A lone quote (size 1) is left as it is; the inner text is trimmed, so a quoted " 1.5 " gives
    // "1.5".
    if (cell.size() >= 2 && cell.front() == '"' && cell.back() == '"')
        return Trim(cell.substr(1, cell.size() - 2));
    return cell;
}

bool IsNoValue(std::string_view cell)
{
    // True for "-" or "---", which Import stores as no value; the empty cell passes too, so Import
    // tests for emptiness before calling this.
    return std::all_of(cell.begin(), cell.end(), [](char c) { return c == '-'; });
}

std::string ColumnLetters(int index)
{
    std::string s;
    // Bijective base 26: index 0 gives "A", 25 gives "Z", 26 gives n = 27, r = 0 ("A"), then n =
    // 1, r = 0 ("A"), so "AA".
    int n = index + 1;
    while (n > 0) {
        const int r = (n - 1) % 26;
        s.insert(s.begin(), static_cast<char>('A' + r));
        n = (n - 1) / 26;
    }
    return s;
}

std::string Step3(double step)
{
    char buf[64];
    // The step rounded to three decimals by printf, compared as text by AnalyseTime when a step
    // lies on a rounding tie.
    std::snprintf(buf, sizeof buf, "%.3f", step);
    return buf;
}

} // namespace

namespace {
// End of the field that starts at `start`: the next delimiter outside a
// double-quoted cell (a quote inside such a cell is doubled), so a cell that
// holds the delimiter stays one field.
std::size_t FieldEnd(std::string_view line, char delimiter, std::size_t start)
{
    std::size_t p = start;
    while (p < line.size() && line[p] == ' ')
        ++p;
    // Leading blanks are skipped only to spot an opening quote; an unterminated quoted cell runs
    // to the end of the line.
    if (p < line.size() && line[p] == '"') {
        for (++p; p < line.size(); ++p) {
            if (line[p] != '"')
                continue;
            // A doubled quote inside the cell is a quote character, not the closing one: skip
            // both.
            if (p + 1 < line.size() && line[p + 1] == '"') {
                ++p;
                continue;
            }
            ++p;
            break;
        }
    } else {
        // An unquoted field starts again at start, so its blanks are left for the caller's Trim.
        p = start;
    }
    const auto e = line.find(delimiter, p);
    return e == std::string_view::npos ? line.size() : e;
}
} // namespace

std::string_view GetField(std::string_view line, char delimiter, int n)
{
    // Gives field n (from 0), trimmed but still quoted; a field past the last gives an empty view,
    // e.g. GetField("a; b ;c", ';', 1) gives "b" and field 3 gives "".
    if (n < 0)
        return {};
    // Without a delimiter the whole line is field 0 and there is no other field.
    if (delimiter == 0)
        return n == 0 ? Trim(line) : std::string_view{};
    // Only lines holding a quote take the slower FieldEnd walk; the rest are split with find
    // alone.
    if (line.find('"') != std::string_view::npos) {
        std::size_t start = 0;
        for (int k = 0;; ++k) {
            const std::size_t end = FieldEnd(line, delimiter, start);
            if (k == n)
                return Trim(line.substr(start, end - start));
            if (end >= line.size())
                return {};
            start = end + 1;
        }
    }
    std::size_t start = 0;
    for (int k = 0; k < n; ++k) {
        const auto p = line.find(delimiter, start);
        if (p == std::string_view::npos)
            return {};
        start = p + 1;
    }
    const auto end = line.find(delimiter, start);
    return Trim(line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

int CountFields(std::string_view line, char delimiter)
{
    // Without a delimiter the line is one field.
    if (delimiter == 0)
        return 1;
    if (line.find('"') != std::string_view::npos) {
        int n = 1;
        for (std::size_t start = 0;; ++n) {
            const std::size_t end = FieldEnd(line, delimiter, start);
            if (end >= line.size())
                return n;
            start = end + 1;
        }
    }
    return 1 + static_cast<int>(std::count(line.begin(), line.end(), delimiter));
}

// ---- dialog logic ---------------------------------------------------------

TTextFileSettings TTextFileSettings::FromAnalysis(const TTextImportSettings& a)
{
    // Builds the dialog's first proposal from the analysis.
    TTextFileSettings s;
    switch (a.Delimiter) {
    case '\t': s.Separation = TColumnSeparation::Tab; break;
    case ',': s.Separation = TColumnSeparation::Comma; break;
    case ';': s.Separation = TColumnSeparation::Semicolon; break;
    default:
        s.Separation = TColumnSeparation::Other;
        // A delimiter other than tab, comma and semicolon becomes Other with that character; with
        // no delimiter found, OtherDelimiter keeps its initial value.
        if (a.Delimiter != 0)
            s.OtherDelimiter = std::string(1, a.Delimiter);
    }
    // Date or integer stamps propose DateTime and any other time column Seconds; AddTime is never
    // proposed.
    if (!a.HasTimeColumn)
        s.Time = TTimeInterpretation::NoTime;
    else if (a.TimeHasStamps)
        s.Time = TTimeInterpretation::DateTime;
    else
        s.Time = TTimeInterpretation::Seconds;
    return s;
}

char TTextFileSettings::Delimiter() const
{
    switch (Separation) {
    case TColumnSeparation::Tab: return '\t';
    case TColumnSeparation::Comma: return ',';
    case TColumnSeparation::Semicolon: return ';';
    // Only the first character of OtherDelimiter counts; an empty one means no delimiter, so each
    // line is one field.
    case TColumnSeparation::Other: return OtherDelimiter.empty() ? 0 : OtherDelimiter[0];
    case TColumnSeparation::FixedWidth: return 0;
    }
    return 0;
}

int TTextFileSettings::Validate() const
{
    // Returns 0 or text number 719; only an added time with an interval is checked.
    if (Time != TTimeInterpretation::AddTime)
        return 0;
    // The interval must be positive and fit the 0.1 ms sample-rate field.
    const auto v = ReadNumber(IntervalText);
    // The interval in seconds times 10000 must round to 1 .. 2147483647: 0.001 gives 10 and
    // passes, 0.00001 gives 0.1 and fails, 300000 gives 3e9 and fails.
    if (!v || !(*v > 0) || RoundHalfEven(*v * 10000) > 2147483647.0 || RoundHalfEven(*v * 10000) < 1)
        return 719;
    return 0;
}

double TTextFileSettings::Interval() const
{
    // 0 unless an added time with a valid interval, so the dereference below always has a number.
    if (Time != TTimeInterpretation::AddTime || Validate() != 0)
        return 0;
    return *ReadNumber(IntervalText);
}

int TTextFileSettings::HelpText() const
{
    // The number of the text explaining the chosen time mode.
    switch (Time) {
    case TTimeInterpretation::NoTime: return 717;
    case TTimeInterpretation::AddTime: return 716;
    case TTimeInterpretation::DateTime: return 715;
    case TTimeInterpretation::Seconds: return 718;
    }
    return 717;
}

namespace {

// Cut positions of fixed-width text: a position that is blank in every line
// but the first and follows a position where some of them has text.
std::vector<std::size_t> FixedWidthCuts(const std::vector<std::string_view>& lines, std::size_t from)
{
    // Only the lines from `from` on count, so column titles in the first line do not close a gap;
    // tabs count as text.
    std::size_t width = 0;
    for (std::size_t i = from; i < lines.size(); ++i)
        width = std::max(width, lines[i].size());
    std::vector<char> text(width, 0);
    for (std::size_t i = from; i < lines.size(); ++i)
        for (std::size_t p = 0; p < lines[i].size(); ++p)
            if (lines[i][p] != ' ')
                text[p] = 1;
    std::vector<std::size_t> cuts;
    // A cut sits where a blank column follows text: lines "1  2" and "10 20" mark positions 0, 1,
    // 3 and 4, so the one cut is at 2, giving "1" and "2".
    for (std::size_t p = 1; p < width; ++p)
        if (!text[p] && text[p - 1])
            cuts.push_back(p);
    return cuts;
}

template <typename F>
void ForEachPiece(std::string_view line, const std::vector<std::size_t>& cuts, F f)
{
    // f is called cuts.size() + 1 times per line, so every line gives the same number of pieces; a
    // line ending before a cut gives empty ones.
    std::size_t start = 0;
    for (std::size_t c : cuts) {
        if (start >= line.size()) {
            f(std::string_view{});
            start = c;
            continue;
        }
        // substr clamps a cut beyond the line's end, so a short last piece is read as far as it
        // goes.
        f(Trim(line.substr(start, c - start)));
        start = c;
    }
    f(start < line.size() ? Trim(line.substr(start)) : std::string_view{});
}

} // namespace

std::vector<std::vector<std::string>> TTextFileSettings::PreviewCells(const std::vector<std::string>& lines) const
{
    std::vector<std::vector<std::string>> rows;
    // Fixed width: the cuts come from the lines after the first, taken as the header, and every
    // row gets the same number of cells.
    if (Separation == TColumnSeparation::FixedWidth) {
        std::vector<std::string_view> views(lines.begin(), lines.end());
        const auto cuts = FixedWidthCuts(views, 1);
        for (auto l : views) {
            auto& row = rows.emplace_back();
            ForEachPiece(l, cuts, [&](std::string_view piece) { row.emplace_back(piece); });
        }
        return rows;
    }
    const char d = Delimiter();
    // Delimited: each row has as many cells as its own line has fields, so rows may differ in
    // length.
    for (const auto& l : lines) {
        auto& row = rows.emplace_back();
        const int n = CountFields(l, d);
        for (int k = 0; k < n; ++k)
            row.emplace_back(GetField(l, d, k));
    }
    return rows;
}

// ---- analysis -------------------------------------------------------------

TTextFileHandler::TTextFileHandler(TTextLocale locale) : locale_(std::move(locale)) {}

void TTextFileHandler::LoadFile(const std::filesystem::path& path, const TTextImportOverrides& overrides)
{
    // The file is mapped rather than copied: the lines are views into it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw ETextImport("Cannot open \"" + path.string() + "\": " + std::strerror(errno));
    struct stat st {};
    // Something other than a regular file, or one reporting size 0, cannot be mapped by its size:
    // it is read in full and goes the way of Load instead.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) {
        ::close(fd);
        std::string content;
        try {
            content = ReadWholeFile(path);
        } catch (const std::exception& e) {
            throw ETextImport(e.what());
        }
        Load(path.string(), std::move(content), overrides);
        return;
    }
    const auto size = static_cast<std::size_t>(st.st_size);
    // The descriptor can be closed right after mmap; the mapping stays valid until munmap.
    void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (p == MAP_FAILED)
        throw ETextImport("Cannot read \"" + path.string() + "\": " + std::strerror(errno));
    ::madvise(p, size, MADV_SEQUENTIAL);
    fileName_ = path.string();
    buffer_.clear();
    // The shared_ptr owns the mapping and unmaps it with its size once replaced, by the next
    // LoadFile or by Load's reset; data_ and lines_ are only views into it.
    mapping_ = std::shared_ptr<const void>(p, [size](const void* q) { ::munmap(const_cast<void*>(q), size); });
    data_ = std::string_view(static_cast<const char*>(p), size);
    fixedBuffer_.clear();
    // Cleared so that Import never reuses the time analysis of an earlier file.
    cached_ = {};
    overrides_ = overrides;
    Analyse();
}

void TTextFileHandler::SplitLines()
{
    lines_.clear();
    std::string_view all = data_;
    // A UTF-8 byte order mark at the start is no text of the first line.
    if (all.size() >= 3 && std::memcmp(all.data(), "\xEF\xBB\xBF", 3) == 0)
        all.remove_prefix(3);
    // One slot per newline plus one bounds the line count, so the push_back calls below never
    // reallocate.
    ReserveLarge(lines_, static_cast<std::size_t>(std::count(all.begin(), all.end(), '\n')) + 1);
    std::size_t start = 0;
    while (start < all.size()) {
        const void* nl = std::memchr(all.data() + start, '\n', all.size() - start);
        const std::size_t end = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - all.data()) : all.size();
        std::string_view line = all.substr(start, end - start);
        // Trailing blanks go (every character up to the space, so also a
        // carriage return and a trailing tab; a missing last field reads empty).
        while (!line.empty() && static_cast<unsigned char>(line.back()) <= ' ')
            line.remove_suffix(1);
        // Empty lines, also those of blanks only, are dropped, so every line index and message
        // line number counts non-empty lines.
        if (!line.empty())
            lines_.push_back(line);
        start = end + 1;
    }
}

int TTextFileHandler::GuessFirstDataLine(char delimiter, bool wholeLine) const
{
    if (overrides_.HeaderLine == 0)
        return 0;
    if (overrides_.HeaderLine > 0)
        return 1;
    const std::string_view field = wholeLine ? Line(0) : GetField(Line(0), delimiter, 0);
    return ReadInteger(field) ? 0 : 1;
}

bool TTextFileHandler::CandidateFits(char c, int firstData) const
{
    const std::string_view l1 = Line(1);
    if (CountFields(l1, c) <= 1)
        return false;
    // With fewer than three lines this throws rather than rejecting c alone.
    if (Lines() < 3)
        throw ETextImport("No Data in File");
    const std::string_view l2 = Line(2);
    const auto a = ReadNumber(GetField(l1, c, 0));
    const auto b = ReadNumber(GetField(l2, c, 0));
    // Numeric first fields: every number from the first data line on must be no smaller than that
    // line's; fields that read as no number are passed over.
    if (a && b) {
        const auto first = ReadNumber(GetField(Line(static_cast<std::size_t>(firstData)), c, 0));
        if (!first)
            return false;
        for (std::size_t i = static_cast<std::size_t>(firstData); i < Lines(); ++i) {
            const auto v = ReadNumber(GetField(Line(i), c, 0));
            if (v && *v < *first)
                return false;
        }
        return true;
    }
    // First fields that read as date-times are taken as a time column, and c fits.
    if (ReadDateTime(GetField(l1, c, 0), locale_) && ReadDateTime(GetField(l2, c, 0), locale_))
        return true;
    for (std::string_view l : {l1, l2}) {
        const int n = CountFields(l, c);
        for (int k = 1; k < n; ++k)
            if (!ReadNumber(Unquote(GetField(l, c, k))))
                return false;
    }
    return true;
}

bool TTextFileHandler::SplitsIntoNumbers(char c) const
{
    const int n = CountFields(Line(1), c);
    if (n <= 1 || CountFields(Line(2), c) != n)
        return false;
    for (std::string_view l : {Line(1), Line(2)})
        for (int k = 0; k < n; ++k)
            if (!ReadNumber(Unquote(GetField(l, c, k))))
                return false;
    return true;
}

TTextFileHandler::TTimeAnalysis TTextFileHandler::AnalyseTime(char delimiter, int column, int firstData) const
{
    TTimeAnalysis r;
    const std::size_t first = static_cast<std::size_t>(firstData);
    const std::size_t n = Lines() - first;
    // Column -1 (time switched off by TimeColumn 0) or no data line gives the default result, no
    // time column.
    if (column < 0 || n == 0)
        return r;
    // Numeric: every field a number, none smaller than the one before.
    std::vector<double> times(n);
    bool numeric = true;
    for (std::size_t i = 0; i < n && numeric; ++i) {
        // The first field of a line read straight, when it is a plain decimal.
        const std::string_view line = Line(first + i);
        double plain = 0;
        int plainDecimals = 0;
        // Fast path for column 0: ReadPlainDecimalUntil reads a plain decimal up to the delimiter
        // without cutting out the field.
        if (column == 0 && delimiter != 0 &&
            ReadPlainDecimalUntil(line.data(), line.data() + line.size(), delimiter, plain, plainDecimals)) {
            if (i > 0 && plain < times[i - 1])
                numeric = false;
            else
                times[i] = plain;
            continue;
        }
        const auto v = ReadNumber(Unquote(GetField(line, delimiter, column)));
        if (!v || (i > 0 && *v < times[i - 1]))
            numeric = false;
        else
            times[i] = *v;
    }
    if (numeric) {
        // Equidistant: every step, written with three decimals, equals the first.
        bool equidistant = true;
        double step = 0;
        // With one data line the step stays 0, the run counts as equidistant and the sample rate
        // is 0.
        if (n >= 2) {
            step = times[1] - times[0];
            // Compared as texts with three decimals; the text is only written
            // when the step lies near a rounding tie of its third decimal.
            const double firstScaled = step * 1000;
            const double firstMilli = std::round(firstScaled);
            // A tie is a fractional part within 1e-6 of 0.5: a step of 0.0125 gives 12.5, and
            // there rounded thousandths are compared as printf writes them.
            const bool firstNearTie = std::fabs(std::fabs(firstScaled - std::trunc(firstScaled)) - 0.5) < 1e-6;
            const std::string firstText = firstNearTie ? Step3(step) : std::string();
            for (std::size_t i = 2; i < n && equidistant; ++i) {
                const double s = times[i] - times[i - 1];
                const double scaled = s * 1000;
                const bool nearTie = std::fabs(std::fabs(scaled - std::trunc(scaled)) - 0.5) < 1e-6;
                if (nearTie || firstNearTie)
                    equidistant = Step3(s) == (firstNearTie ? firstText : Step3(step));
                else
                    equidistant = std::round(scaled) == firstMilli;
            }
        }
        // Sample rate in units of 0.1 ms: a step of 0.1 s gives 1000.
        const double rate = RoundHalfEven(step * 10000);
        if (equidistant && rate <= 2147483647.0) {
            r.Kind = TTimeKind::Equidistant;
            r.SampleRate = static_cast<std::int32_t>(rate);
            return r;
        }
        // Not equidistant (or a step too long for the sample-rate field):
        // integer seconds become time stamps.
        for (std::size_t i = 0; i < n; ++i)
            if (!ReadInteger(Unquote(GetField(Line(first + i), delimiter, column)))) {
                r.Kind = TTimeKind::NumericPlain;
                return r;
            }
        r.Kind = TTimeKind::IntegerStamps;
        return r;
    }
    // Date-like: every field a date-time other than zero, none earlier than before.
    double prev = 0;
    // Dates: each field must read as a date-time other than zero and be no earlier than the one
    // before, or there is no time column.
    for (std::size_t i = 0; i < n; ++i) {
        const auto v = ReadDateTime(Unquote(GetField(Line(first + i), delimiter, column)), locale_);
        if (!v || *v == 0 || (i > 0 && *v < prev))
            return r;
        prev = *v;
    }
    r.Kind = TTimeKind::DateStamps;
    return r;
}

void TTextFileHandler::Load(std::string fileName, std::string content, const TTextImportOverrides& overrides)
{
    // The text is owned in buffer_ and any earlier mapping is released, so data_ views buffer_.
    fileName_ = std::move(fileName);
    buffer_ = std::move(content);
    mapping_.reset();
    data_ = buffer_;
    fixedBuffer_.clear();
    cached_ = {};
    overrides_ = overrides;
    Analyse();
}

// The text export may write the units in square brackets on the line after
// the column titles; that line is no data: its units go to the columns.
void TTextFileHandler::TakeUnitLine()
{
    unitLine_.clear();
    hasUnitLine_ = false;
    // Needs the header, the unit line and a data line; with fewer lines no unit line is taken.
    if (Lines() < 3)
        return;
    const std::string_view l = Trim(Line(1));
    // A unit line starts with "[" or a quoted "[", as in "[s];[mV]".
    if (l.empty() || !(l[0] == '[' || (l.size() > 1 && l[0] == '"' && l[1] == '[')))
        return;
    // Copied, as the line is erased from lines_ below and CutFixedWidth later replaces this text.
    unitLine_ = std::string(Line(1));
    hasUnitLine_ = true;
    // Index base_ + 1 is Line(1), so after the erase Line(1) is the first line below the units.
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(base_ + 1));
}

void TTextFileHandler::Analyse()
{
    SplitLines();
    base_ = overrides_.HeaderLine > 0 ? static_cast<std::size_t>(overrides_.HeaderLine - 1) : 0;
    if (base_ >= lines_.size() || Lines() < 2)
        throw ETextImport("No Data in File");
    // With HeaderLine 0 there is no header, so no unit line is looked for.
    if (overrides_.HeaderLine != 0)
        TakeUnitLine();

    settings_ = TTextImportSettings{};
    // First pass: the whole of line 0 must read as an integer.
    int firstData = GuessFirstDataLine(0, true);
    settings_.Delimiter = 0;
    for (char c : kCandidates)
        if (CandidateFits(c, firstData)) {
            settings_.Delimiter = c;
            break;
        }
    // Second chance: a file whose first column is no time column fails the
    // rule for numeric first fields (its first fields do not ascend) and would
    // be read as one column of misread numbers. Take the first candidate that
    // splits lines 1 and 2 into the same number of fields, all numbers.
    if (settings_.Delimiter == 0 && Lines() >= 3)
        for (char c : kCandidates)
            if (SplitsIntoNumbers(c)) {
                settings_.Delimiter = c;
                break;
            }
    firstData = GuessFirstDataLine(settings_.Delimiter, false);
    if (static_cast<std::size_t>(firstData) >= Lines())
        throw ETextImport("No Data in File");
    firstDataLine_ = firstData;

    // A negative TimeColumn picks column 0, 0 gives -1 (no time column), and N gives field N - 1.
    const int column = overrides_.TimeColumn < 0 ? 0 : overrides_.TimeColumn - 1;
    const TTimeAnalysis t = AnalyseTime(settings_.Delimiter, column, firstData);
    // Kept so that Import can skip AnalyseTime when it reads the lines the same way.
    cached_ = {true, settings_.Delimiter, column, firstData, t};
    settings_.HasTimeColumn = t.Kind != TTimeKind::None;
    settings_.NoTimeReference = !settings_.HasTimeColumn;
    settings_.TimeHasStamps = t.Kind == TTimeKind::DateStamps || t.Kind == TTimeKind::IntegerStamps;
    settings_.TimeIsDateTime = settings_.TimeHasStamps;
    // Sample rate 1000 gives an interval of 0.1 s.
    settings_.SampleInterval = t.Kind == TTimeKind::Equidistant ? t.SampleRate / 10000.0 : 0;
    timeColumn_ = settings_.HasTimeColumn ? column : -1;
    // The preview starts at lines_[0], so it also shows lines above a header line set by
    // HeaderLine.
    for (std::size_t i = 0; i < std::min(kPreviewLines, lines_.size()); ++i)
        settings_.PreviewLines.emplace_back(lines_[i]);
}

void TTextFileHandler::CutFixedWidth()
{
    // Rewrites each line as its fixed-width pieces joined by '|', so that Import reads them like
    // delimited lines; the cuts come from the lines below the header.
    const auto cuts = FixedWidthCuts(lines_, base_ + 1);
    std::size_t total = 0;
    // An upper bound: a line's pieces are no longer than the line, plus one '|' per cut.
    for (auto l : lines_)
        total += l.size() + cuts.size() + 1;
    std::string joined;
    joined.reserve(total);
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    spans.reserve(lines_.size());
    for (auto l : lines_) {
        const std::size_t start = joined.size();
        bool firstPiece = true;
        ForEachPiece(l, cuts, [&](std::string_view piece) {
            if (!firstPiece)
                joined.push_back('|');
            joined.append(piece);
            firstPiece = false;
        });
        // Offsets, not views: the text moves into fixedBuffer_ before the views are made.
        spans.emplace_back(start, joined.size() - start);
    }
    fixedBuffer_ = std::move(joined);
    // Each line now views fixedBuffer_, which must live as long as lines_ does.
    for (std::size_t i = 0; i < lines_.size(); ++i)
        lines_[i] = std::string_view(fixedBuffer_).substr(spans[i].first, spans[i].second);
    if (hasUnitLine_) {
        std::string units;
        bool firstPiece = true;
        // The unit line is cut at the same positions, so its units line up with the data pieces.
        ForEachPiece(unitLine_, cuts, [&](std::string_view piece) {
            if (!firstPiece)
                units.push_back('|');
            units.append(piece);
            firstPiece = false;
        });
        unitLine_ = std::move(units);
    }
}

void TTextFileHandler::Import(const TTextFileSettings& choice)
{
    // An invalid added-time interval stops the import before anything changes.
    if (choice.Validate() != 0)
        throw ETextImport("The given time value is invalid.");
    char delim = choice.Delimiter();
    if (choice.Separation == TColumnSeparation::FixedWidth) {
        // A non-empty fixedBuffer_ means lines_ already hold the cut lines, so they are cut only
        // once.
        if (fixedBuffer_.empty())
            CutFixedWidth();
        delim = '|';
    } else if (!fixedBuffer_.empty()) {
        // An earlier import cut the lines: back to the lines of the file.
        fixedBuffer_.clear();
        SplitLines();
        if (hasUnitLine_)
            TakeUnitLine();
    }
    const int firstData = GuessFirstDataLine(delim, false);
    if (static_cast<std::size_t>(firstData) >= Lines())
        throw ETextImport("No Data in File");
    firstDataLine_ = firstData;
    const std::size_t first = static_cast<std::size_t>(firstData);
    const std::size_t records = Lines() - first;
    // The record count is kept in an int32.
    if (records > static_cast<std::size_t>(INT32_MAX))
        throw ETextImport("Too many lines in file");

    int column = overrides_.TimeColumn < 0 ? 0 : overrides_.TimeColumn - 1;
    // The analysis of Load holds when the choices read the lines the same way.
    const bool same = cached_.Valid && fixedBuffer_.empty() && cached_.Delimiter == delim && cached_.Column == column &&
                      cached_.FirstData == firstData;
    TTimeAnalysis t = same ? cached_.Result : AnalyseTime(delim, column, firstData);
    // A time column named by the user must hold times.
    if (overrides_.TimeColumn > 0 && t.Kind == TTimeKind::None)
        throw ETextImport("Column " + std::to_string(overrides_.TimeColumn) + " holds no times");
    const int fields = CountFields(Line(first), delim);
    // A time column beyond the fields of the first data line is dropped, and the data are read
    // without time.
    if (t.Kind != TTimeKind::None && column >= fields)
        t = TTimeAnalysis{};
    // A file whose only column looks like a time column keeps it as a channel:
    // a recording needs at least one channel.
    if (t.Kind != TTimeKind::None && fields == 1)
        t = TTimeAnalysis{};
    timeColumn_ = t.Kind == TTimeKind::None ? -1 : column;
    // Channels are the fields but the time column: 4 fields with a time column give 3.
    const int columns = fields - (timeColumn_ >= 0 ? 1 : 0);
    if (columns > kMaxImportColumns)
        throw ETextImport("The file has " + std::to_string(columns) + " data columns; a recording holds at most " +
                          std::to_string(kMaxImportColumns) + " channels");

    timeIsDate_ = t.Kind == TTimeKind::DateStamps;
    // Choosing DateTime asks for stamps even when the analysis found none.
    hasTimeStamps_ = t.Kind == TTimeKind::DateStamps || t.Kind == TTimeKind::IntegerStamps ||
                     choice.Time == TTimeInterpretation::DateTime;
    sampleRate_ = t.Kind == TTimeKind::Equidistant ? t.SampleRate : 0;
    // A user interval replaces the found rate: 0.5 s gives 5000.
    if (const double interval = choice.Interval(); interval > 0)
        sampleRate_ = static_cast<std::int32_t>(RoundHalfEven(interval * 10000));
    recordCount_ = static_cast<std::int32_t>(records);
    comment_.clear();

    // Field index of each data column.
    std::vector<int> fieldOf;
    // Field of each channel: 4 fields with time in field 1 give {0, 2, 3}.
    for (int f = 0; f < fields; ++f)
        if (f != timeColumn_)
            fieldOf.push_back(f);

    stamps_.clear();
    if (hasTimeStamps_) {
        // Stamps are filled only when there is a time column.
        AssignLarge(stamps_, records);
        if (timeColumn_ >= 0)
            for (std::size_t i = 0; i < records; ++i) {
                const std::string_view cell = Unquote(GetField(Line(first + i), delim, timeColumn_));
                std::optional<std::int32_t> s;
                if (timeIsDate_) {
                    if (auto dt = ReadDateTime(cell, locale_))
                        s = DateTimeToSeconds2000(*dt);
                } else {
                    s = ReadInteger(cell);
                }
                // The number in the message is the line's 1-based position among the kept lines,
                // without empty lines or a taken unit line.
                if (!s)
                    throw ETextImport("Line " + std::to_string(base_ + first + i + 1) + ": \"" + std::string(cell) +
                                      "\" is no valid time");
                stamps_[i] = *s;
            }
    }

    // Names from the header line, or "Sensor A", "Sensor B", ...
    sensors_.assign(static_cast<std::size_t>(columns), TFileSensor{});
    for (int c = 0; c < columns; ++c) {
        auto& s = sensors_[static_cast<std::size_t>(c)];
        std::string name;
        // Names come from a header line only; without one the letters are used.
        if (first == 1) {
            name = std::string(Unquote(GetField(Line(0), delim, fieldOf[static_cast<std::size_t>(c)])));
            // A quote inside a quoted cell is written doubled.
            for (std::size_t q = name.find("\"\""); q != std::string::npos; q = name.find("\"\"", q + 1))
                name.erase(q, 1);
            // A name that is not valid UTF-8 is read as Latin-1.
            if (!IsValidUtf8(name))
                name = Latin1ToUtf8(name);
        }
        s.Name = name.empty() ? "Sensor " + ColumnLetters(c) : name;
        if (hasUnitLine_) {
            std::string_view unit = Unquote(GetField(unitLine_, delim, fieldOf[static_cast<std::size_t>(c)]));
            // A unit in brackets loses them: "[mV]" gives "mV".
            if (unit.size() >= 2 && unit.front() == '[' && unit.back() == ']')
                unit = Trim(unit.substr(1, unit.size() - 2));
            s.Unit = std::string(unit);
            if (!IsValidUtf8(s.Unit))
                s.Unit = Latin1ToUtf8(s.Unit);
        }
        // Large columns fault in 2 MiB pages, not in 4 KiB ones.
        AssignLarge(s.Values, records);
    }

    // The cells, line by line: each line is walked once, field by field.
    std::vector<int> decimals(static_cast<std::size_t>(columns), 0);
    std::vector<double> lo(static_cast<std::size_t>(columns), std::numeric_limits<double>::infinity());
    std::vector<double> hi(static_cast<std::size_t>(columns), -std::numeric_limits<double>::infinity());
    // -1 marks the time column, whose cells are skipped.
    std::vector<int> columnOfField(static_cast<std::size_t>(fields), -1);
    for (int c = 0; c < columns; ++c)
        columnOfField[static_cast<std::size_t>(fieldOf[static_cast<std::size_t>(c)])] = c;
    for (std::size_t i = 0; i < records; ++i) {
        const std::string_view line = Line(first + i);
        std::size_t start = 0;
        int f = 0;
        int seen = 0;
        while (f < fields) {
            const int c = columnOfField[static_cast<std::size_t>(f)];
            // Most cells are plain decimals right up to the delimiter: read
            // while looking for the cell's end.
            double fast = 0;
            int fastDecimals = 0;
            // ReadPlainDecimalUntil returns the end of a plain decimal cell, or null, so reading
            // and finding the cell's end share one pass; the time column and empty tails skip it.
            const char* fastEnd = c >= 0 && delim != 0 && start < line.size()
                                      ? ReadPlainDecimalUntil(line.data() + start, line.data() + line.size(), delim,
                                                              fast, fastDecimals)
                                      : nullptr;
            // Cells are short: a plain scan beats a library call per cell.
            std::size_t end = line.size();
            if (fastEnd) {
                end = static_cast<std::size_t>(fastEnd - line.data());
            } else if (delim != 0) {
                end = start;
                while (end < line.size() && line[end] != delim)
                    ++end;
            }
            if (fastEnd) {
                const auto cu = static_cast<std::size_t>(c);
                // At most four decimals per value count towards the channel's decimals.
                decimals[cu] = std::max(decimals[cu], std::min(4, fastDecimals));
                lo[cu] = std::min(lo[cu], fast);
                hi[cu] = std::max(hi[cu], fast);
                sensors_[cu].Values[i] = fast;
                ++seen;
            } else if (c >= 0) {
                std::string_view cell =
                    start < line.size() ? Trim(line.substr(start, end - start)) : std::string_view{};
                double v = kNaN;
                int d = 0;
                const auto cu = static_cast<std::size_t>(c);
                // Otherwise the trimmed cell is tried as a plain decimal, then unquoted and read
                // with ReadNumber; a cell that reads as neither throws, naming its 1-based field.
                bool valid = !cell.empty() && ReadPlainDecimal(cell, v, d);
                if (!valid && !cell.empty()) {
                    cell = Unquote(cell);
                    // All dashes means no value: the NaN stays and the range is untouched.
                    if (!IsNoValue(cell)) {
                        const auto r = ReadNumber(cell);
                        if (!r)
                            throw ETextImport("Line " + std::to_string(base_ + first + i + 1) + ", column " +
                                              std::to_string(f + 1) + ": \"" + std::string(cell) + "\" is no number");
                        v = *r;
                        d = CountDecimals(cell);
                        valid = true;
                    }
                }
                // Only valid values widen the range, so NaN cells never change lo and hi.
                if (valid) {
                    decimals[cu] = std::max(decimals[cu], std::min(4, d));
                    lo[cu] = std::min(lo[cu], v);
                    hi[cu] = std::max(hi[cu], v);
                }
                sensors_[static_cast<std::size_t>(c)].Values[i] = v;
                ++seen;
            }
            ++f;
            // A line with fewer fields than the first data line has no value in the missing ones.
            if (end >= line.size()) {
                // The fields beyond the end of the line are empty: no value.
                for (; f < fields; ++f)
                    if (const int c2 = columnOfField[static_cast<std::size_t>(f)]; c2 >= 0)
                        sensors_[static_cast<std::size_t>(c2)].Values[i] = kNaN;
                break;
            }
            start = end + 1;
        }
        (void)seen;
    }

    for (int c = 0; c < columns; ++c) {
        auto& s = sensors_[static_cast<std::size_t>(c)];
        const auto cu = static_cast<std::size_t>(c);
        // lo above hi means the column held no value at all.
        if (lo[cu] > hi[cu]) {
            // No value at all: a neutral range.
            s.Minimum = 0;
            s.Maximum = 10;
        } else {
            s.Minimum = lo[cu];
            s.Maximum = hi[cu];
            // Ranges narrower than 10 are widened: lo 1.2 and hi 3.4 give 1.2 .. 11.2.
            if (RoundHalfEven(s.Maximum - s.Minimum) < 10)
                s.Maximum = s.Minimum + 10;
        }
        // Fewer decimals for large values, so that the raw values keep within
        // the +-1,000,000,000 of the model instead of all becoming no value.
        int d = decimals[cu];
        const double magnitude = std::max(std::fabs(s.Minimum), std::fabs(s.Maximum));
        // 2,000,000 with 4 decimals gives 2e10, with 3 gives 2e9, both above 1e9, so 2 decimals
        // stay.
        while (d > 0 && magnitude * std::pow(10.0, d) > 1e9)
            --d;
        s.Decimals = d;
        s.Has32BitSize = true;
    }
}

bool TTextFileHandler::Analyse(std::string fileName, std::string content,
                               const std::function<bool(TTextFileSettings&, const TTextImportSettings&)>& dialog)
{
    // Load throws when the text holds no data, before the dialog is shown.
    Load(std::move(fileName), std::move(content));
    TTextFileSettings choice = TTextFileSettings::FromAnalysis(settings_);
    // The dialog may change the proposal; false cancels without import, and with no dialog the
    // proposal is imported as it stands.
    if (dialog && !dialog(choice, settings_))
        return false;
    Import(choice);
    return true;
}

} // namespace vro::textimport
