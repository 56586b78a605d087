/*
 * Keeps an on-disk journal of an online recording's samples so that the run can be rebuilt later.
 * The file holds a header chunk with the run's settings as JSON, followed by sample chunks. Each
 * chunk is framed by a four-byte tag and a little-endian length and ends with an MD5 hex sum. The
 * constructor writes the header and keeps the file open for appending. Append adds and syncs one
 * chunk per call, and for non-event runs it rewrites the file through Rotate once two rings of
 * samples have accumulated. Read accepts the longest valid prefix and reassembles up to one ring
 * of contiguous samples, which Restore lays back into ring buffers.
 */
#include "core/recovery/recoveryjournal.h"

#include "core/recording/recording.h"
#include "core/util/atomicfile.h"
#include "core/util/bytes.h"
#include "core/util/md5.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <deque>
#include <stdexcept>

namespace vro {

namespace {

using json = nlohmann::json;

constexpr char kHeaderTag[] = "VJH1";
constexpr char kSamplesTag[] = "VJS1";
constexpr std::size_t kTagSize = 4;
// Every chunk is this frame, then its payload, then kSumSize hex digits of the MD5 over frame and
// payload.
constexpr std::size_t kFrameSize = kTagSize + 4; // tag and length
constexpr std::size_t kSumSize = 32;
// A bound on any one chunk: far above the largest ring (32 channels of an
// event log at the sample limit), far below what would exhaust memory.
constexpr std::uint32_t kMaxPayload = 1u << 30;
// 48 bytes in total, at offsets 0, 8, 12, 20, 28, 32, 36 and 40, as ParseSamples reads them.
constexpr std::size_t kStateSize = 8 + 4 + 8 + 8 + 4 + 4 + 4 + 8; // First, Count, times, pre, post, state, trigger time

// The array helpers have only little- and big-endian branches, so any other byte order fails to
// compile.
static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big);

std::string Chunk(const char* tag, const std::string& payload)
{
    std::string c(tag, kTagSize);
    AppendLE(c, static_cast<std::uint32_t>(payload.size()));
    c += payload;
    // The sum also covers tag and length, so a damaged length field fails the check just as
    // damaged data does.
    c += Md5Hex(c);
    return c;
}

template <typename T>
void AppendArray(std::string& out, const std::vector<T>& v, std::size_t n)
{
    // Only the first n elements are written. A shorter vector throws instead of being read past
    // its end.
    if (v.size() < n)
        throw std::invalid_argument("journal samples: an array is shorter than its count");
    if constexpr (std::endian::native == std::endian::little) {
        // On little-endian hosts the memory bytes already have the file's order and are copied in
        // one block.
        out.append(reinterpret_cast<const char*>(v.data()), n * sizeof(T));
    } else {
        for (std::size_t i = 0; i < n; ++i)
            AppendLE(out, v[i]);
    }
}

template <typename T>
void ReadArray(std::span<const std::uint8_t> b, std::size_t& pos, std::vector<T>& v, std::size_t n)
{
    CheckRange(b.size(), pos, n * sizeof(T));
    v.resize(n);
    if constexpr (std::endian::native == std::endian::little) {
        if (n)
            std::memcpy(v.data(), b.data() + pos, n * sizeof(T));
    } else {
        for (std::size_t i = 0; i < n; ++i)
            v[i] = GetLE<T>(b, pos + i * sizeof(T));
    }
    pos += n * sizeof(T);
}

json HeaderJson(const TOnlineRecordingData& h, const std::string& comment)
{
    // Only settings and channel descriptions are stored here; samples go into their own chunks.
    json channels = json::array();
    for (const auto& c : h.Channels)
        channels.push_back({{"Input", c.Input},
                            {"SubChannel", c.SubChannel},
                            {"Name", c.Name},
                            {"Unit", c.Unit},
                            {"Decimals", c.Decimals},
                            {"LoRange", c.LoRange},
                            {"HiRange", c.HiRange},
                            {"DataType", c.DataType}});
    json ranges = json::array();
    for (const auto& [lo, hi] : h.DisplayRanges)
        ranges.push_back(json::array({lo, hi}));
    return {{"RecordingType", h.RecordingType}, {"SimpleCurvMode", h.SimpleCurvMode},
            {"SampleRate", h.SampleRate},       {"BufferLength", h.BufferLength},
            {"LeftYAxis", h.LeftYAxis},         {"RightYAxis", h.RightYAxis},
            {"XAxisIndex", h.XAxisIndex},       {"Channels", channels},
            {"DisplayRanges", ranges},          {"Comment", comment}};
}

void HeaderFromJson(const json& j, TOnlineRecordingData& h, std::string& comment)
{
    // at() and get() throw json exceptions on a missing key or wrong type, and Read reports these
    // as a bad header.
    h.RecordingType = j.at("RecordingType").get<std::uint8_t>();
    h.SimpleCurvMode = j.at("SimpleCurvMode").get<std::int32_t>();
    h.SampleRate = j.at("SampleRate").get<std::int32_t>();
    h.BufferLength = j.at("BufferLength").get<std::int32_t>();
    h.LeftYAxis = j.at("LeftYAxis").get<std::int32_t>();
    h.RightYAxis = j.at("RightYAxis").get<std::int32_t>();
    h.XAxisIndex = j.at("XAxisIndex").get<std::int32_t>();
    comment = j.at("Comment").get<std::string>();
    const json& channels = j.at("Channels");
    // The channel count, 1 to 32, bounds the size of every sample chunk computed in ParseSamples.
    if (!channels.is_array() || channels.empty() || channels.size() > 32)
        throw std::runtime_error("journal header: 1 to 32 channels expected");
    for (const auto& c : channels) {
        TDeviceChannelInfo i;
        i.Input = c.at("Input").get<int>();
        i.SubChannel = c.at("SubChannel").get<int>();
        i.Name = c.at("Name").get<std::string>();
        i.Unit = c.at("Unit").get<std::string>();
        i.Decimals = c.at("Decimals").get<int>();
        i.LoRange = c.at("LoRange").get<std::int32_t>();
        i.HiRange = c.at("HiRange").get<std::int32_t>();
        i.DataType = c.at("DataType").get<int>();
        h.Channels.push_back(std::move(i));
    }
    for (const auto& r : j.at("DisplayRanges"))
        h.DisplayRanges.emplace_back(r.at(0).get<std::int32_t>(), r.at(1).get<std::int32_t>());
    // Only types 0 to 2 are accepted. The ring needs at least one slot because Restore takes
    // positions modulo its length.
    if (h.RecordingType > 2 || h.BufferLength < 1)
        throw std::runtime_error("journal header: bad recording type or ring length");
}

std::string SamplesPayload(const TJournalSamples& s, std::size_t channels, bool events)
{
    if (s.Count < 0 || s.First < 0)
        throw std::invalid_argument("journal samples: negative index or count");
    const auto n = static_cast<std::size_t>(s.Count);
    std::string p;
    // For 2 channels and 10 samples the size is 48 + 80 = 128 bytes, or 48 + 240 + 60 = 348 with
    // events. The formula must match what AppendArray writes, since ParseSamples rejects any other
    // size.
    p.reserve(kStateSize + n * channels * 4 * (events ? 3 : 1) + (events ? n * 6 : 0));
    AppendLE(p, s.First);
    AppendLE(p, s.Count);
    std::uint8_t f[8];
    auto putF64 = [&](double v) {
        PutF64(f, 0, v);
        p.append(reinterpret_cast<const char*>(f), 8);
    };
    putF64(s.State.StartTime);
    putF64(s.State.StopTime);
    AppendLE(p, s.State.PreTriggerCount);
    AppendLE(p, s.State.PostTriggerCount);
    AppendLE(p, s.State.TriggerState);
    putF64(s.State.TriggerTime);
    // Values are channel-major: channel ch holds n consecutive entries starting at ch × n.
    AppendArray(p, s.Values, n * channels);
    // Only event logs (type 2) also carry min, max, stamps and states.
    if (events) {
        AppendArray(p, s.MinValues, n * channels);
        AppendArray(p, s.MaxValues, n * channels);
        AppendArray(p, s.TimeStamps, n);
        AppendArray(p, s.States, n);
    }
    return p;
}

// Decodes a sample chunk's payload; false when its size does not match its count.
bool ParseSamples(std::span<const std::uint8_t> b, std::size_t channels, bool events, TJournalSamples& s)
{
    if (b.size() < kStateSize)
        return false;
    s.First = GetLE<std::int64_t>(b, 0);
    s.Count = GetI32(b, 8);
    if (s.First < 0 || s.Count < 0)
        return false;
    const auto n = static_cast<std::uint64_t>(s.Count);
    // Computed in 64 bits. With Count below 2^31 and at most 32 channels, the product stays far
    // below overflow.
    const std::uint64_t want = kStateSize + n * channels * 4 * (events ? 3 : 1) + (events ? n * 6 : 0);
    // A size mismatch makes Read stop at this chunk, as it does for a torn one.
    if (want != b.size())
        return false;
    s.State.StartTime = GetF64(b, 12);
    s.State.StopTime = GetF64(b, 20);
    s.State.PreTriggerCount = GetI32(b, 28);
    s.State.PostTriggerCount = GetI32(b, 32);
    s.State.TriggerState = GetI32(b, 36);
    s.State.TriggerTime = GetF64(b, 40);
    std::size_t pos = kStateSize;
    ReadArray(b, pos, s.Values, n * channels);
    if (events) {
        ReadArray(b, pos, s.MinValues, n * channels);
        ReadArray(b, pos, s.MaxValues, n * channels);
        ReadArray(b, pos, s.TimeStamps, n);
        ReadArray(b, pos, s.States, n);
    }
    return true;
}

// The last `keep` samples of contiguous chunks, in one pass.
TJournalSamples Assemble(const std::deque<TJournalSamples>& chunks, std::size_t channels, bool events,
                         std::int64_t keep)
{
    TJournalSamples s;
    if (chunks.empty())
        return s;
    std::int64_t total = 0;
    for (const auto& c : chunks)
        total += c.Count;
    // Keeps the last keep samples, or all of them when there are fewer. The chunks must be
    // contiguous, which Read ensures.
    const std::int64_t n = std::min(total, keep);
    const std::int64_t end = chunks.back().First + chunks.back().Count;
    s.First = end - n;
    s.Count = static_cast<std::int32_t>(n);
    s.State = chunks.back().State;
    const auto un = static_cast<std::size_t>(n);
    s.Values.resize(un * channels);
    if (events) {
        s.MinValues.resize(un * channels);
        s.MaxValues.resize(un * channels);
        s.TimeStamps.resize(un);
        s.States.resize(un);
    }
    // Each chunk contributes its overlap with the result. Take chunks 0..99 and 100..149 with keep
    // 120, giving First 30. The first chunk copies 70 samples from its offset 30, and the second
    // copies 50 to position 70.
    for (const auto& c : chunks) {
        const std::int64_t from = std::max(c.First, s.First);
        if (from >= c.First + c.Count)
            continue;
        const auto skip = static_cast<std::size_t>(from - c.First);
        const auto at = static_cast<std::size_t>(from - s.First);
        const auto len = static_cast<std::size_t>(c.First + c.Count - from);
        const auto cn = static_cast<std::size_t>(c.Count);
        // Channel blocks have different strides: cn in the chunk and un in the result.
        auto copy = [&](const std::vector<std::int32_t>& src, std::vector<std::int32_t>& dst) {
            for (std::size_t ch = 0; ch < channels; ++ch)
                std::copy_n(src.begin() + static_cast<std::ptrdiff_t>(ch * cn + skip), len,
                            dst.begin() + static_cast<std::ptrdiff_t>(ch * un + at));
        };
        copy(c.Values, s.Values);
        if (events) {
            copy(c.MinValues, s.MinValues);
            copy(c.MaxValues, s.MaxValues);
            std::copy_n(c.TimeStamps.begin() + static_cast<std::ptrdiff_t>(skip), len,
                        s.TimeStamps.begin() + static_cast<std::ptrdiff_t>(at));
            std::copy_n(c.States.begin() + static_cast<std::ptrdiff_t>(skip), len,
                        s.States.begin() + static_cast<std::ptrdiff_t>(at));
        }
    }
    return s;
}

[[noreturn]] void FailWrite(const std::filesystem::path& path, const std::string& what)
{
    throw EFileWrite("Cannot write \"" + path.string() + "\": " + what);
}

} // namespace

TRecoveryJournal::TRecoveryJournal(std::filesystem::path path, const TOnlineRecordingData& header, std::string comment)
    : path_(std::move(path)), comment_(std::move(comment))
{
    // Only the settings are kept, so the header held and stored carries no sample data.
    header_ = header;
    header_.Values.clear();
    header_.MinValues.clear();
    header_.MaxValues.clear();
    header_.TimeStamps.clear();
    header_.States.clear();
    if (header_.Channels.empty() || header_.BufferLength < 1)
        throw std::invalid_argument("journal: a run without channels or ring");
    // Encoded once and reused by Rotate as the start of every rewritten file.
    headerChunk_ = Chunk(kHeaderTag, HeaderJson(header_, comment_).dump());
    {
        // The header is committed before the append descriptor is opened, so appended chunks
        // follow a complete header.
        TAtomicFile file(path_);
        file.Write(headerChunk_);
        file.Commit();
    }
    ::chmod(path_.c_str(), 0600);
    fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd_ < 0)
        FailWrite(path_, std::strerror(errno));
    // goodSize_ marks the end of the last complete chunk, the point a failed append is cut back
    // to.
    goodSize_ = static_cast<std::int64_t>(headerChunk_.size());
}

TRecoveryJournal::~TRecoveryJournal()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void TRecoveryJournal::Append(const TJournalSamples& samples)
{
    // Event logs (type 2) write the extra arrays and are the only runs that never rotate.
    const bool events = header_.RecordingType == 2;
    const std::string chunk = Chunk(kSamplesTag, SamplesPayload(samples, header_.Channels.size(), events));
    // A descriptor dropped after an earlier failed cut is reopened here.
    if (fd_ < 0) {
        fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (fd_ < 0)
            FailWrite(path_, std::strerror(errno));
    }
    const char* p = chunk.data();
    std::size_t left = chunk.size();
    while (left > 0) {
        // The loop continues after partial writes and retries on EINTR.
        const ssize_t n = ::write(fd_, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const std::string why = n < 0 ? std::strerror(errno) : "nothing written";
            // Cut the partial chunk off, so that the next one follows a complete one.
            if (::ftruncate(fd_, goodSize_) != 0) {
                ::close(fd_);
                // When the cut fails, the descriptor is dropped so that the next Append reopens
                // the file.
                fd_ = -1;
            }
            FailWrite(path_, why);
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    // A chunk counts as written only once it is synced. A sync failure is cut back like a failed
    // write.
    if (::fdatasync(fd_) != 0) {
        const std::string why = std::strerror(errno);
        if (::ftruncate(fd_, goodSize_) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
        FailWrite(path_, why);
    }
    goodSize_ += static_cast<std::int64_t>(chunk.size());
    // A chunk that does not follow the previous one restarts the count, since Read also discards
    // everything before such a chunk.
    if (samples.First != end_)
        inFile_ = 0; // the reader starts anew at this chunk
    end_ = samples.First + samples.Count;
    inFile_ += samples.Count;
    // A ring of 1000 rotates once 2000 contiguous samples are in the file, which leaves 1000.
    if (!events && inFile_ >= 2 * static_cast<std::int64_t>(header_.BufferLength))
        Rotate();
}

void TRecoveryJournal::Rotate()
{
    // Reads back through the normal reader, so the rewritten file holds the header and one chunk
    // of at most BufferLength samples, ending where the last append ended.
    const TJournalContents c = Read(path_);
    const std::string chunk =
        Chunk(kSamplesTag, SamplesPayload(c.Samples, header_.Channels.size(), header_.RecordingType == 2));
    {
        TAtomicFile file(path_);
        file.Write(headerChunk_);
        file.Write(chunk);
        file.Commit();
    }
    ::chmod(path_.c_str(), 0600);
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    // inFile_ restarts at the size of the single chunk. end_ stays valid because that chunk ends
    // where the last appended one did.
    goodSize_ = static_cast<std::int64_t>(headerChunk_.size() + chunk.size());
    inFile_ = c.Samples.Count;
}

TJournalContents TRecoveryJournal::Read(const std::filesystem::path& path)
{
    const std::string text = ReadWholeFile(path);
    const std::span<const std::uint8_t> all(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    TJournalContents c;
    std::size_t pos = 0;
    bool haveHeader = false;
    // The chunks of the last contiguous stretch, as far back as a ring reaches.
    std::deque<TJournalSamples> chunks;
    std::int64_t inChunks = 0;
    // Stops at the first chunk that is short, over-long, fails its sum, has the wrong tag or a
    // mismatched size. Everything before it is used and everything from it on is ignored.
    while (pos + kFrameSize <= all.size()) {
        const std::uint32_t len = GetU32(all, pos + kTagSize);
        if (len > kMaxPayload || all.size() - pos - kFrameSize < static_cast<std::size_t>(len) + kSumSize)
            break; // short: the chunk was being written
        const std::size_t body = kFrameSize + len;
        if (Md5Hex(std::string_view(text.data() + pos, body)) != std::string_view(text.data() + pos + body, kSumSize))
            break;
        const std::string_view tag(text.data() + pos, kTagSize);
        const auto payload = all.subspan(pos + kFrameSize, len);
        if (!haveHeader) {
            if (tag != kHeaderTag)
                break;
            try {
                // JSON errors, including missing keys, become a bad-header error. The range checks
                // in HeaderFromJson throw their own runtime_error.
                HeaderFromJson(json::parse(payload.begin(), payload.end()), c.Header, c.Comment);
            } catch (const json::exception& e) {
                throw std::runtime_error("journal \"" + path.string() + "\": bad header: " + e.what());
            }
            haveHeader = true;
        } else {
            if (tag != kSamplesTag)
                break;
            const bool events = c.Header.RecordingType == 2;
            const std::size_t channels = c.Header.Channels.size();
            TJournalSamples s;
            if (!ParseSamples(payload, channels, events, s))
                break;
            const std::int64_t keep = c.Header.BufferLength;
            if (!chunks.empty() && s.First != chunks.back().First + chunks.back().Count) {
                // A chunk that does not continue: the samples start anew here.
                chunks.clear();
                inChunks = 0;
            }
            inChunks += s.Count;
            chunks.push_back(std::move(s));
            // Drops leading chunks that are no longer needed to cover one ring. With keep 120 and
            // three chunks of 100, the 300 samples shrink to two chunks (200), since dropping
            // another would leave only 100.
            while (chunks.size() > 1 && inChunks - chunks.front().Count >= keep) {
                inChunks -= chunks.front().Count;
                chunks.pop_front();
            }
            // Counts every valid sample chunk read, including those later discarded.
            ++c.Chunks;
        }
        pos += body + kSumSize;
    }
    if (!haveHeader)
        throw std::runtime_error("journal \"" + path.string() + "\" has no sound header");
    c.Samples = Assemble(chunks, c.Header.Channels.size(), c.Header.RecordingType == 2, c.Header.BufferLength);
    return c;
}

std::int32_t TRecoveryJournal::HandOverCount(const TJournalContents& c)
{
    const std::int32_t have = c.Samples.Count;
    if (c.Header.RecordingType == 1) {
        // A triggered run (type 1) hands over only pre- plus post-trigger samples, with negative
        // counts taken as 0, and never more than it holds.
        const std::int64_t handed = std::int64_t{std::max(0, c.Samples.State.PreTriggerCount)} +
                                    std::max(0, c.Samples.State.PostTriggerCount);
        return static_cast<std::int32_t>(std::min<std::int64_t>(have, handed));
    }
    return have;
}

std::unique_ptr<TRecording> TRecoveryJournal::Restore(const std::filesystem::path& path) { return Restore(Read(path)); }

std::unique_ptr<TRecording> TRecoveryJournal::Restore(const TJournalContents& c)
{
    const std::int32_t count = HandOverCount(c);
    if (count < 1)
        throw std::runtime_error("the journal holds no samples");
    const TJournalSamples& s = c.Samples;
    TOnlineRecordingData d = c.Header;
    d.StartTime = s.State.StartTime;
    d.StopTime = s.State.StopTime;
    d.PreTriggerCount = s.State.PreTriggerCount;
    d.TriggerState = s.State.TriggerState;
    d.TriggerTime = s.State.TriggerTime;
    const std::int32_t L = d.BufferLength;
    const bool events = d.RecordingType == 2;
    const std::size_t channels = d.Channels.size();
    const auto n = static_cast<std::size_t>(s.Count);
    // Each channel gets a zeroed ring of BufferLength slots. For event logs, min and max start as
    // copies of it.
    d.Values.assign(channels, std::vector<std::int32_t>(static_cast<std::size_t>(L)));
    if (events) {
        d.MinValues = d.Values;
        d.MaxValues = d.Values;
        d.TimeStamps.assign(static_cast<std::size_t>(L), 0);
        d.States.assign(static_cast<std::size_t>(L), 0);
    }
    // Each sample at its place in the ring: an event log fills it from the
    // start, the other types write round it.
    const std::int64_t end = s.First + s.Count;
    for (std::size_t k = 0; k < n; ++k) {
        const std::int64_t g = s.First + static_cast<std::int64_t>(k);
        // With L = 100, First 250 and Count 100, samples 250..349 land at slots 50..99 and then
        // 0..49, and WriteIndex becomes 50.
        const auto p = static_cast<std::size_t>(events ? g : g % L);
        for (std::size_t ch = 0; ch < channels; ++ch) {
            d.Values[ch][p] = s.Values[ch * n + k];
            if (events) {
                d.MinValues[ch][p] = s.MinValues[ch * n + k];
                d.MaxValues[ch][p] = s.MaxValues[ch * n + k];
            }
        }
        if (events) {
            d.TimeStamps[p] = s.TimeStamps[k];
            d.States[p] = s.States[k];
        }
    }
    d.WriteIndex = static_cast<std::int32_t>(events ? end : end % L);
    if (events && end > L)
        throw std::runtime_error("the journal holds more events than the log");
    auto r = std::make_unique<TRecording>();
    // FillFromOnline receives the hand-over count. Time stamps that CheckTimeStamps flags are then
    // repaired.
    FillFromOnline(*r, d, count);
    r->Comment = c.Comment;
    if (CheckTimeStamps(*r) != 0)
        RepairTimeStamps(*r);
    return r;
}

} // namespace vro
