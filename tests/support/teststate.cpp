// Every test program keeps the recovery copies of what it runs (vrowin and
// vro in child processes, the desktop's windows in process) in a folder of
// its own below the temporary folder, never in the user's home: XDG_STATE_HOME
// is set before main() unless the caller already points it below the
// temporary folder. Children inherit it.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

[[maybe_unused]] const bool kStateHomeSet = [] {
    std::error_code ec;
    const std::string temp = std::filesystem::temp_directory_path(ec).string();
    const char* set = std::getenv("XDG_STATE_HOME");
    if (set && !temp.empty() && std::string(set).rfind(temp, 0) == 0)
        return true;
    const std::string own = (ec ? std::string("/tmp") : temp) + "/vro-test-state-" + std::to_string(::getpid());
    ::setenv("XDG_STATE_HOME", own.c_str(), 1);
    return true;
}();

} // namespace
