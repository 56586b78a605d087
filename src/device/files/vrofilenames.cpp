/*
 * Makes and reads the file names that recorder entries are saved under. The usual form is the
 * name, a dash and a number of at least five digits, as in "name-00012.ext". LowestFreeNumber
 * finds the first such number not yet in the folder, UniqueFilePath adds "-1", "-2", ... to a
 * template-made name, and EntryFilePath picks between them by naming option. NameAndNumberFromFile
 * splits a stem back into name and number. Existence is tested with the error_code overloads, so a
 * path that cannot be checked counts as free.
 */
#include "device/files/vrofilenames.h"

#include "core/template/filenameparser.h"
#include "core/template/safefilename.h"
#include "core/util/text.h"
#include "core/values/dvxdatetime.h"
#include "device/window/vro8setupstore.h"

#include <cstdio>

namespace vro {

namespace {

bool AllDigits(std::string_view s)
{
    if (s.empty())
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

} // namespace

std::string NumberedFileName(std::string_view name, std::uint32_t number, std::string_view extension)
{
    char digits[16];
    // "%5.5u" pads to five digits but never cuts longer numbers: 12 gives "00012" and 123456 stays
    // "123456".
    std::snprintf(digits, sizeof digits, "%5.5u", number);
    // The number makes the component neither "." nor "..": a recorder entry
    // named ".." still gets a file.
    return SafeFileName(std::string(name) + "-" + digits) + "." + std::string(extension);
}

std::uint32_t LowestFreeNumber(const std::filesystem::path& folder, std::string_view name, std::string_view extension)
{
    std::error_code ec;
    // Tries 0, 1, 2, ... until a name is free, so each call costs one existence check per taken
    // number. At 0xFFFFFFFF it stops rather than wrapping around to 0.
    for (std::uint32_t n = 0;; ++n) {
        if (!std::filesystem::exists(folder / NumberedFileName(name, n, extension), ec))
            return n;
        if (n == 0xFFFFFFFFu)
            return n;
    }
}

bool IsValidNewName(std::string_view name)
{
    const std::string_view t = Trim(name);
    // The trimmed text is checked, and callers store that same trimmed text. "  a " passes, while
    // " .. " and "a/b" do not.
    if (t.empty() || t == "." || t == "..")
        return false;
    return t.find('/') == std::string_view::npos && t.find('\\') == std::string_view::npos;
}

std::filesystem::path UniqueFilePath(const std::filesystem::path& folder, const std::string& fileName)
{
    std::error_code ec;
    std::filesystem::path p = FileInFolder(folder, fileName);
    if (!std::filesystem::exists(p, ec))
        return p;
    // Stem and extension split at the last dot. If "Show.vxrf" is taken, "Show-1.vxrf" is tried
    // next, then "Show-2.vxrf", with no upper bound.
    const std::string stem = std::filesystem::path(fileName).stem().string();
    const std::string ext = std::filesystem::path(fileName).extension().string();
    for (int i = 1;; ++i) {
        p = FileInFolder(folder, stem + "-" + std::to_string(i) + ext);
        if (!std::filesystem::exists(p, ec))
            return p;
    }
}

std::filesystem::path EntryFilePath(const std::filesystem::path& folder, const TVroNaming& naming,
                                    std::string_view name, std::uint32_t number, std::uint32_t date,
                                    std::string_view extension)
{
    switch (naming.Option) {
    case noFreeNumber:
        return FileInFolder(folder, NumberedFileName(name, LowestFreeNumber(folder, name, extension), extension));
    case noNewName: {
        const std::string n(Trim(naming.NewName));
        return FileInFolder(folder, NumberedFileName(n, LowestFreeNumber(folder, n, extension), extension));
    }
    case noTemplate:
        // date is divided by 86400, so it is taken as seconds and added as days to DvxDate2000.
        return UniqueFilePath(folder, MakeTemplateFileName(naming.Pattern, name, static_cast<std::int32_t>(number),
                                                           DvxDate2000 + date / 86400.0, extension));
    // Other options use the entry's own number with no existence check, so a file that already
    // exists gets the same path.
    default: return FileInFolder(folder, NumberedFileName(name, number, extension));
    }
}

TVroNameNumber NameAndNumberFromFile(std::string_view stem)
{
    // The last dash is used when only digits follow it. "My-Show-00012" gives "My-Show" and the
    // number parsed from "00012".
    const std::size_t last = stem.rfind('-');
    if (last != std::string_view::npos && AllDigits(stem.substr(last + 1)))
        return {std::string(stem.substr(0, last)), ParseEntryNumber(stem.substr(last + 1))};
    // Otherwise the first dash splits, and only the text up to a second dash is the number.
    // "Show-12-copy" gives "Show" and "12"; a stem with no dash gets number 0.
    const std::size_t first = stem.find('-');
    if (first == std::string_view::npos)
        return {std::string(stem), 0};
    const std::size_t second = stem.find('-', first + 1);
    const std::string_view num =
        stem.substr(first + 1, second == std::string_view::npos ? std::string_view::npos : second - first - 1);
    return {std::string(stem.substr(0, first)), ParseEntryNumber(num)};
}

} // namespace vro
