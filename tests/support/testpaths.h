// Where the test programs find the source tree's data files and the build's
// programs. The two folders are compiled into one generated file
// (testpaths.cpp.in), so that no other test source carries an absolute path
// and the compiler cache serves every worktree's build alike.
#pragma once

#include <string>

namespace vro::test {

// tests/data of the source tree.
const std::string& TestDataDir();

// The build folder the test programs belong to (src/cli/vro lies below it).
const std::string& BinaryDir();

} // namespace vro::test
