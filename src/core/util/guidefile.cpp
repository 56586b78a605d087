/*
 * Finds guide.md, first two folders above the running executable as read from /proc/self/exe (so
 * /usr/bin/vrowin leads to /usr/share/doc/vrowin/guide.md), then in the compile-time
 * VRO_SOURCE_DOCS folder.
 */
#include "core/util/guidefile.h"

#include <filesystem>
#include <system_error>

namespace vro {

std::string GuideFile()
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const fs::path installed = exe.parent_path().parent_path() / "share/doc/vrowin/guide.md";
        if (fs::is_regular_file(installed, ec))
            return installed.string();
    }
#ifdef VRO_SOURCE_DOCS
    const fs::path source = fs::path(VRO_SOURCE_DOCS) / "guide.md";
    if (fs::is_regular_file(source, ec))
        return source.string();
#endif
    return {};
}

} // namespace vro
