/*
 * Gives each gtest test a fresh empty folder under the system temp directory, named after the
 * running suite and test and cleared of anything an earlier run left there.
 */
#include "cli_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vro::test {

std::string CliTempFolder()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    auto dir = std::filesystem::temp_directory_path() /
               ("vro-cli-" + std::string(info->test_suite_name()) + "-" + info->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

} // namespace vro::test
