// A logger made for a later instance writes its first entry into its own crash file, never
// into the crash file of the first instance (which may hold a run that did not end).
#include <gtest/gtest.h>

#include <filesystem>

#include "components/C_Logger.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

TEST(LoggerInstance, CrashFileOfTheIndexFromTheFirstEntry) {
    orv::test::TempDir Dir;
    const std::string Left = Dir.file("app_crash.log");
    orv::test::WriteFile(Left, "the run of instance 0 that did not end\r\n");
    {
        orv::TLog Log(nullptr, Dir.str(), "app", 2);
        EXPECT_EQ(Log.CrashFileName(), Dir.file("app_crash_2.log"));
        EXPECT_TRUE(fs::exists(Dir.file("app_crash_2.log")));
        EXPECT_EQ(orv::test::ReadFile(Left), "the run of instance 0 that did not end\r\n");
    }
    // Its own crash file goes once its run is in the log file; the other one stays.
    EXPECT_FALSE(fs::exists(Dir.file("app_crash_2.log")));
    EXPECT_TRUE(fs::exists(Left));
    EXPECT_TRUE(fs::exists(Dir.file("app.log")));
}

}  // namespace
