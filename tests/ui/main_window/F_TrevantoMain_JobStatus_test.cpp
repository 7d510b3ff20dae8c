// The job status of several instances in one store: the program's values tell the last job of
// any instance, each instance's own sub-key its own job.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/TempDir.h"
#include "ui/main_window/F_TrevantoMain_JobStatus.h"

namespace orv {
namespace {

TEST(JobStatusOfInstances, EachInstanceKeepsItsOwnBesideTheSharedValue) {
    test::TempDir Dir;
    const TRegStorePaths Paths{Dir.file("KVU/registry.reg"), Dir.file("etc/KVU/registry.reg")};
    auto Store = std::make_shared<TRegStore>(Paths);
    const std::string Key = "Software\\KVU\\Orvandel";
    TJobStatusHolder Zero(Store, Key, 0), One(Store, Key, 1);
    EXPECT_TRUE(Zero.WriteString("Completion_Status", "failed"));
    EXPECT_TRUE(Zero.WriteString("Dvd_Folder", "/w/a/"));
    EXPECT_TRUE(One.WriteString("Completion_Status", "ok"));

    // Read by another program, through a store of its own.
    const TRegStore Reader(Paths);
    const auto Value = [&](const std::string& K, const std::string& Name) {
        const auto V = Reader.ReadValue(TRegRoot::CurrentUser, K, Name);
        return V && V->Text() ? *V->Text() : std::string("(none)");
    };
    EXPECT_EQ(Value(Key, "Completion_Status"), "ok");
    EXPECT_EQ(Value(Key + "\\Instance0", "Completion_Status"), "failed");
    EXPECT_EQ(Value(Key + "\\Instance0", "Dvd_Folder"), "/w/a/");
    EXPECT_EQ(Value(Key + "\\Instance1", "Completion_Status"), "ok");
    EXPECT_EQ(Value(Key + "\\Instance1", "Dvd_Folder"), "(none)");
    EXPECT_EQ(InstanceStatusKey(3), "Instance3");
    // The shared value is read as before.
    EXPECT_EQ(Zero.ReadString("Completion_Status", ""), "ok");
}

}  // namespace
}  // namespace orv
