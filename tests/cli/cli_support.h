// Helpers of the vro verb tests: the program is run through
// support/vroprocess.h; a fresh folder per test.
#pragma once

#include "support/vroprocess.h"

#include <string>

namespace vro::test {

// A fresh empty folder for the current test.
std::string CliTempFolder();

} // namespace vro::test
