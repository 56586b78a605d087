/*
 * Joins several recordings into one, either from a folder's files or from a given list in its
 * order. Each run of TMergeRecordings resets the result, failure name, reason and merged names,
 * loads the first file as the base, reserves room, then appends each further file with
 * AppendRecording. It stops at the first nonzero code or exception. MergeMessage turns the codes
 * into text, and TakeResult hands over the merged recording.
 */
#include "core/construct/mergerecordings.h"

#include <algorithm>
#include <system_error>

#include "core/construct/construct.h"
#include "core/construct/loadrecordingfile.h"
#include "core/text/textformat.h"
#include "core/util/text.h"

namespace vro {

namespace {

std::string NameOf(const std::filesystem::path& p) { return p.filename().string(); }

} // namespace

std::vector<std::filesystem::path> ListMergeFolder(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> current, legacy;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = NameOf(entry.path());
        // Names starting with a dot are skipped as hidden entries.
        if (name.empty() || name.front() == '.')
            continue;
        // The error_code form keeps an unreadable entry from throwing; such an entry is simply
        // skipped.
        std::error_code ec;
        if (!entry.is_regular_file(ec))
            continue;
        if (HasExtension(name, ".vxrf"))
            current.push_back(entry.path());
        else if (HasExtension(name, ".vrf"))
            legacy.push_back(entry.path());
    }
    // Plain string order of the file name: "name-10.vxrf" sorts before "name-9.vxrf" because '1' <
    // '9'.
    auto byName = [](const auto& a, const auto& b) { return a.filename().string() < b.filename().string(); };
    std::sort(current.begin(), current.end(), byName);
    std::sort(legacy.begin(), legacy.end(), byName);
    // Legacy .vrf files always follow all .vxrf files, whatever their names.
    current.insert(current.end(), legacy.begin(), legacy.end());
    return current;
}

int TMergeRecordings::MergeFromFolder(const std::filesystem::path& folder)
{
    result_ = std::make_unique<TRecording>();
    failed_.clear();
    reason_.clear();
    merged_.clear();
    folder_ = folder;
    std::error_code ec;
    if (folder.empty() || !std::filesystem::is_directory(folder, ec))
        return kMergeFolderMissing;
    std::vector<std::filesystem::path> files;
    // directory_iterator can throw; its message is kept in reason_ for MergeMessage.
    try {
        files = ListMergeFolder(folder);
    } catch (const std::exception& e) {
        reason_ = e.what();
        return kMergeError;
    }
    if (files.empty())
        return kMergeNoFiles;
    return Merge(files);
}

int TMergeRecordings::MergeFromList(const std::vector<std::filesystem::path>& files)
{
    result_ = std::make_unique<TRecording>();
    failed_.clear();
    reason_.clear();
    merged_.clear();
    folder_.clear();
    if (files.empty())
        return kMergeNoFiles;
    return Merge(files);
}

std::unique_ptr<TRecording> TMergeRecordings::TakeResult()
{
    auto r = std::move(result_);
    // A fresh empty recording replaces the taken one, so result_ still points to a recording
    // afterwards.
    result_ = std::make_unique<TRecording>();
    return r;
}

int TMergeRecordings::Merge(const std::vector<std::filesystem::path>& files)
{
    // Cleared on each run, so a cancel from an earlier merge does not stop this one.
    cancel_.store(false);
    // The number of appends: with 5 files, progress reports 0 and then 1 to 4.
    const int maximum = static_cast<int>(files.size()) - 1;
    if (OnProgress)
        OnProgress(0, maximum);
    // current names the file in work, so a failure or exception can be attributed to it.
    std::string current = NameOf(files.front());
    try {
        LoadRecordingFile(files.front(), *result_);
        merged_.push_back(current);
        // A single file needs no time stamp check and no reserved room.
        if (files.size() == 1)
            return 0;
        // AppendRecording only asks the appended recording for time stamps;
        // a base without them stops the merge before anything is joined.
        if (!result_->HasTimeStamps) {
            failed_ = current;
            return 3;
        }
        // Reserved after the base is loaded, because the size per sample comes from its channels.
        ReserveMergeRoom(*result_);
        for (std::size_t i = 1; i < files.size(); ++i) {
            // Checked before each load; files already joined stay in result_ and merged_.
            if (cancel_.load())
                return kMergeCancelled;
            current = NameOf(files[i]);
            int code = 0;
            {
                TRecording other;
                LoadRecordingFile(files[i], other);
                code = AppendRecording(*result_, other);
            }
            if (code != 0) {
                failed_ = current;
                return code;
            }
            merged_.push_back(current);
            if (OnProgress)
                OnProgress(static_cast<int>(i), maximum);
        }
    } catch (const std::exception& e) {
        failed_ = current;
        reason_ = e.what();
        return kMergeError;
    }
    return 0;
}

std::string MergeMessage(int code, const std::string& failedName, const std::string& folder, TTextLanguage language,
                         const std::string& reason)
{
    auto t = [&](int n) { return text(language, n); };
    const std::string question = "\n\n" + t(1339);
    switch (code) {
    case 0: return t(1323) + question;
    case 1: return t(1331) + "\n" + t(1332) + question;
    case 2:
    case 3:
    case 4:
    case 5: {
        // Codes 2 to 5 index this table at code - 2; code 4, for example, selects text 1335,
        // formatted with the failing file's name.
        static constexpr int kTexts[] = {1333, 1334, 1335, 1336};
        return t(1331) + "\n" + FormatMessage(t(kTexts[code - 2]), {failedName}) + question;
    }
    case kMergeFolderMissing: return FormatMessage(t(1337), {folder});
    case kMergeNoFiles: return FormatMessage(t(1338), {folder});
    // Codes not handled above end here: the failing name and the reason follow the general failure
    // text, joined by ": " when both are set.
    default: {
        std::string detail = failedName;
        if (!reason.empty())
            detail += (detail.empty() ? "" : ": ") + reason;
        return detail.empty() ? t(1331) : t(1331) + "\n" + detail;
    }
    }
}

} // namespace vro
