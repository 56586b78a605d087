/*
 * Keeps one 16-bit state word per record of the owning recording and turns it into text in one of
 * three ways, chosen by the recording's type and source. The array is sized from RecordCount on
 * construction and afterwards changes only through insertion, copying and growth. The widest text
 * the chosen format can produce, counted in characters or by a supplied measure, sets the column
 * width.
 */
#include "core/recording/recording.h"

#include "core/recording/recordingdetail.h"
#include "core/text/texts.h"
#include "core/util/largearray.h"

#include <algorithm>

namespace vro {

using namespace recording_detail;

// ---------------------------------------------------------------------------
// TRecordingStateWrapper

TRecordingStateWrapper::TRecordingStateWrapper(TRecording& owner) : TRecordingWrapper(owner)
{
    // A negative RecordCount gives an empty array rather than a huge size_t.
    AssignLarge(States, static_cast<std::size_t>(std::max(owner.RecordCount, 0)));
}

std::string TRecordingStateWrapper::GetTitle() const { return text(148); } // 148: Event

std::string TRecordingStateWrapper::GetStateText(std::int32_t i) const
{
    if (i < 0 || static_cast<std::size_t>(i) >= States.size())
        return "-";
    const std::uint16_t state = States[static_cast<std::size_t>(i)];
    std::string s;
    // Types 3 and 4 name bit groups through the code table in StateCodeId. Source 2 stores an
    // index into seven names, so values from 7 up give "-". Otherwise bits 0 to 3 are triggers, so
    // state 5 reads "T1, T3".
    if (owner_->RecordingType == 3 || owner_->RecordingType == 4) {
        s = FormatBitGroups(state, StateCodeId);
    } else if (owner_->RecordingSource == 2) {
        static const char* const names[] = {"MAN", "Tr1", "Tr2", "T12", "MIN", "MAX", "TAS"};
        if (state < 7)
            s = names[state];
    } else {
        for (int b = 0; b < 4; ++b)
            if (state & (1u << b)) {
                if (!s.empty())
                    s += ", ";
                s += "T" + std::to_string(b + 1);
            }
    }
    return s.empty() ? "-" : s;
}

void TRecordingStateWrapper::InsertState(std::int32_t index, std::uint16_t state)
{
    // An index below 0 inserts at the front and one past the end appends, so a bad index never
    // throws.
    const auto at =
        static_cast<std::size_t>(std::clamp<std::int64_t>(index, 0, static_cast<std::int64_t>(States.size())));
    States.insert(States.begin() + static_cast<std::ptrdiff_t>(at), state);
}

void TRecordingStateWrapper::InsertStates(const TRecordingStateWrapper& other, std::int32_t index)
{
    const auto at =
        static_cast<std::size_t>(std::clamp<std::int64_t>(index, 0, static_cast<std::int64_t>(States.size())));
    // Inserting a vector's own range into itself would read through iterators that the insert
    // invalidates.
    const TStateValues copy = other.States; // other may be this object
    States.insert(States.begin() + static_cast<std::ptrdiff_t>(at), copy.begin(), copy.end());
}

void TRecordingStateWrapper::CopyFrom(const TRecordingStateWrapper& other, std::int32_t first)
{
    StateCodeId = other.StateCodeId;
    // The result always has RecordCount entries, and record k takes other's state first+k.
    // Positions outside other's array stay 0, so first = -2 zeroes the first two.
    const auto n = static_cast<std::size_t>(std::max(owner_->RecordCount, 0));
    TStateValues out(n, 0);
    for (std::size_t k = 0; k < n; ++k) {
        const std::int64_t j = static_cast<std::int64_t>(first) + static_cast<std::int64_t>(k);
        if (j >= 0 && j < static_cast<std::int64_t>(other.States.size()))
            out[k] = other.States[static_cast<std::size_t>(j)];
    }
    States = std::move(out);
}

void TRecordingStateWrapper::Grow(std::int32_t n)
{
    if (n > 0)
        States.resize(States.size() + static_cast<std::size_t>(n), 0);
}

namespace {
// Gives the longest text each format can produce: all 16 bits set for types 3 and 4, all four
// triggers for the default case, and a fixed sample string for source 2.
std::string WidestStateText(const TRecording& r, std::int32_t codeId)
{
    if (r.RecordingType == 3 || r.RecordingType == 4)
        return FormatBitGroups(65535, codeId);
    return r.RecordingSource == 2 ? "WWW" : "T1, T2, T3, T4";
}
} // namespace

int TRecordingStateWrapper::GetTextLength(bool header, const std::string& prefix) const
{
    int n = CharCount(WidestStateText(*owner_, StateCodeId));
    if (header)
        n = std::max(n, CharCount(prefix + GetTitle()));
    return n;
}

int TRecordingStateWrapper::GetTextWidth(bool header, const std::string& prefix, const TTextMeasure& measure) const
{
    int w = measure(WidestStateText(*owner_, StateCodeId));
    if (header)
        w = std::max(w, measure(prefix + GetTitle()));
    return w;
}

} // namespace vro
