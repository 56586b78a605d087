/*
 * Lists the regular files of one folder whose names end in one of a ";"-separated set of
 * extensions, each with its last write time as a local day count, sorted by name. Suffixes
 * prepares the set once; LocalDayCount goes through the system clock and localtime_r into
 * EncodeDvxDateTime's form.
 */
#include "core/values/listfolder.h"

#include "core/util/text.h"

#include "core/values/dvxdatetime.h"

#include <algorithm>
#include <chrono>
#include <ctime>

namespace vro {

namespace {

// The extension patterns as suffixes with their dot (".x"); an empty one for "all files".
std::vector<std::string> Suffixes(std::string_view list)
{
    std::vector<std::string> out = Split(list, ';');
    for (std::string& e : out)
        if (!e.empty() && e[0] != '.')
            e.insert(0, 1, '.');
    return out;
}

double LocalDayCount(std::filesystem::file_time_type t)
{
    const auto sys = std::chrono::file_clock::to_sys(t);
    const std::time_t tt = std::chrono::system_clock::to_time_t(sys);
    std::tm tm{};
    localtime_r(&tt, &tm);
    TDvxDateParts p;
    p.Year = tm.tm_year + 1900;
    p.Month = tm.tm_mon + 1;
    p.Day = tm.tm_mday;
    p.Hour = tm.tm_hour;
    p.Minute = tm.tm_min;
    // tm_sec can be 60 on a leap second and is clamped to 59; a date that cannot be encoded gives
    // 0.
    p.Second = std::min(tm.tm_sec, 59);
    return EncodeDvxDateTime(p).value_or(0.0);
}

} // namespace

bool ListFolder(const std::filesystem::path& folder, std::string_view extensions, std::vector<TFolderFile>& files)
{
    files.clear();
    if (folder.empty())
        return false;
    const std::vector<std::string> suffixes = Suffixes(extensions);
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec)
        return false;
    for (const std::filesystem::directory_entry& entry : it) {
        const std::string name = entry.path().filename().string();
        std::error_code fe;
        // Names starting with "." are skipped, and so is any entry whose type cannot be read.
        if (name.empty() || name[0] == '.' || !entry.is_regular_file(fe))
            continue;
        const bool wanted = std::any_of(suffixes.begin(), suffixes.end(),
                                        [&](const std::string& s) { return s.empty() || HasExtension(name, s); });
        if (!wanted)
            continue;
        const auto time = std::filesystem::last_write_time(entry.path(), fe);
        // A file whose time cannot be read is still listed, with time 0.
        files.push_back({name, fe ? 0.0 : LocalDayCount(time)});
    }
    std::sort(files.begin(), files.end(), [](const TFolderFile& a, const TFolderFile& b) { return a.Name < b.Name; });
    // False both for an unreadable folder and for one with no matching file.
    return !files.empty();
}

} // namespace vro
