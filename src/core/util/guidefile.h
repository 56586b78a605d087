// Where the technician's guide (guide.md, with its screenshots beside it)
// is for the running program: installed, it lies in share/doc/vrowin next to
// the bin folder of the program; a program run from its build folder uses
// the source tree's docs/ copy.
#pragma once

#include <string>

namespace vro {

// The guide's path, or empty when neither copy exists.
std::string GuideFile();

} // namespace vro
