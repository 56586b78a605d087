// A shell command line run to its end, for tests that check a file with an
// outside tool (poppler's pdfinfo, pdftotext, pdftohtml, ...).
#pragma once

#include <cstdio>
#include <string>

namespace vro::test {

// What the command wrote on standard output and standard error, together;
// empty when it could not be started.
inline std::string RunCommand(const std::string& command)
{
    std::string out;
    FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    if (!p)
        return out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    ::pclose(p);
    return out;
}

} // namespace vro::test
