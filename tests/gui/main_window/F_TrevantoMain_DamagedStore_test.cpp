// A settings store with thousands of lines the program does not understand costs the
// window's start and close no more work than a good one: the store is read once while it
// is unchanged, the crash file is started once and then appended to, and the damaged lines
// are named ten at a time and counted.
#include <QApplication>

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/MainWindowTestSupport.h"
#include "tests/support/FolderEvents.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

struct TStartWork {
    int StoreOpens = 0;
    int StoreWrites = 0;
    int CrashFileStarts = 0;
    int Entries = 0;
    bool Counted = false;
};

TStartWork StartAndCloseWith(int BadLines) {
    test::TWindowFixture F;
    const std::string StoreFile = F.Store->Paths().UserFile;
    std::string Text = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\KVU\\Orvandel\\settings]\n"
                       "\"Gen_CheckForUpdate\"=\"FALSE\"\n\n";
    for (int k = 1; k <= BadLines; ++k)
        Text += "[HKEY_CURRENT_USER\\\\Software\\\\Junk\\\\K" + std::to_string(k) + "]\n\"V\"=dword:00000001\n\n";
    test::WriteFile(StoreFile, Text);
    // Dated back: a file changed in the last moments is read again each time, which is not
    // what is counted here.
    const struct timespec Times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
    EXPECT_EQ(::utimensat(AT_FDCWD, StoreFile.c_str(), Times, 0), 0);
    fs::create_directories(F.LogFolder);
    test::TFolderEvents StoreEvents(fs::path(StoreFile).parent_path().string());
    test::TFolderEvents LogEvents(F.LogFolder);
    TStartWork Work;
    {
        auto W = F.Make();
        EXPECT_TRUE(W->Startup());
        Work.Entries = W->Log().EntryCount();
        for (int I = 0; I < W->Log().EntryCount(); ++I)
            if (W->Log().GetEntry(I).Text().find(" more lines are not understood and are ignored") !=
                std::string::npos)
                Work.Counted = true;
        W->close();
    }
    const auto Store = StoreEvents.For("registry.reg");
    Work.StoreOpens = Store.Opened;
    Work.StoreWrites = Store.MovedTo;
    const auto Crash = LogEvents.For("gui_tests_crash.log");
    Work.CrashFileStarts = Crash.Opened + Crash.MovedTo;  // started in place, or replaced by a rename
    return Work;
}

TEST(MainWindowDamagedStore, ThousandsOfBadLinesCostTheStartNoMoreWork) {
    const TStartWork Good = StartAndCloseWith(0);
    const TStartWork Bad = StartAndCloseWith(2000);
    EXPECT_LE(Good.StoreOpens, 2);
    EXPECT_EQ(Bad.StoreOpens, Good.StoreOpens);
    EXPECT_EQ(Bad.StoreWrites, Good.StoreWrites);
    EXPECT_LE(Good.CrashFileStarts, 3);
    EXPECT_EQ(Bad.CrashFileStarts, Good.CrashFileStarts);
    // Ten named lines and one count.
    EXPECT_LE(Bad.Entries, Good.Entries + 11);
    EXPECT_TRUE(Bad.Counted);
}

}  // namespace
}  // namespace orv
