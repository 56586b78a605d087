/*
 * Loads a recording from a file path or from a byte buffer, telling the current format apart from
 * three legacy variants by their bytes. DetectRecordingFileKind tests the current format first,
 * then asks TLegacyRecording for a variant number. Current files go to the recording's own
 * loaders, legacy ones are parsed and converted through FillFromLegacy, and anything else raises
 * ERecording("Unknown File").
 */
#include "core/construct/loadrecordingfile.h"

#include "core/construct/construct.h"
#include "core/legacy/legacyrecording.h"
#include "core/recording/filebytes.h"
#include "core/text/texts.h"

#include <string>

namespace vro {

TRecordingFileKind DetectRecordingFileKind(std::span<const std::uint8_t> bytes)
{
    if (TRecording::IsRecordingFile(bytes))
        return TRecordingFileKind::Recording;
    // Any variant number other than 1, 2 or 3 counts as Unknown.
    switch (TLegacyRecording::DetectVariant(bytes)) {
    case 1: return TRecordingFileKind::Legacy1;
    case 2: return TRecordingFileKind::Legacy2;
    case 3: return TRecordingFileKind::Legacy3;
    default: return TRecordingFileKind::Unknown;
    }
}

namespace {

void LoadLegacy(std::span<const std::uint8_t> bytes, const std::string& name, TRecording& r)
{
    TLegacyRecording legacy;
    try {
        legacy = TLegacyRecording::Read(bytes);
    } catch (const ECorruptedFile& e) {
        // A legacy parse failure surfaces as ERecording, the same type the unknown-file case
        // raises, with the parser's message in brackets.
        throw ERecording(std::string("Unknown File (") + e.what() + ")");
    }
    r.Clear();
    r.LoadWarnings.clear();
    r.FileName = name;
    try {
        FillFromLegacy(r, legacy);
    } catch (...) {
        r.Clear();
        throw;
    }
    // The pre-2000 warning is added only after a successful fill.
    if (legacy.RecordedBefore2000())
        r.LoadWarnings.push_back(text(11)); // 11: The open recording is a log created before 2000.
}

bool IsLegacy(TRecordingFileKind kind)
{
    return kind == TRecordingFileKind::Legacy1 || kind == TRecordingFileKind::Legacy2 ||
           kind == TRecordingFileKind::Legacy3;
}

} // namespace

void LoadRecordingFile(const std::filesystem::path& path, TRecording& r)
{
    // The same TFileBytes serves both the detection and the load.
    const TFileBytes file(path);
    const auto kind = DetectRecordingFileKind(file.Bytes());
    if (kind == TRecordingFileKind::Recording)
        r.LoadFromFile(file, path.string());
    else if (IsLegacy(kind))
        LoadLegacy(file.Bytes(), path.string(), r);
    else
        throw ERecording("Unknown File");
}

void LoadRecordingBytes(std::span<const std::uint8_t> bytes, const std::string& name, TRecording& r)
{
    const auto kind = DetectRecordingFileKind(bytes);
    if (kind == TRecordingFileKind::Recording)
        r.LoadFromMemory(bytes, name);
    else if (IsLegacy(kind))
        LoadLegacy(bytes, name, r);
    else
        throw ERecording("Unknown File");
}

} // namespace vro
