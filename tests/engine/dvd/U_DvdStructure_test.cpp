// The builder's contract: which files it writes, what it refuses before
// writing anything, and that a failed write is reported as a failure without
// leaving a half-written file under a final name.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/dvd/U_DvdStructure.h"
#include "engine/dvd/U_IFO_File.h"
#include "tests/engine/dvd/U_DvdStructure_Dvdread.h"
#include "tests/engine/dvd/U_DvdStructure_TestSupport.h"

using namespace orv;
using namespace orv::structtest;
namespace fs = std::filesystem;

namespace {

// Names of the files a build may leave (IFO, BUP, temporary files).
std::vector<std::string> NavigationFiles(const std::string& Dir) {
    std::vector<std::string> Out;
    for (const auto& E : fs::directory_iterator(Dir)) {
        const std::string Name = E.path().filename().string();
        if (Name.find(".IFO") != std::string::npos || Name.find(".BUP") != std::string::npos) Out.push_back(Name);
    }
    std::sort(Out.begin(), Out.end());
    return Out;
}

// Lowers the largest file this process may write, as a full disk would stop
// a write; restored on destruction.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t Bytes) {
        getrlimit(RLIMIT_FSIZE, &Old_);
        OldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit L = Old_;
        L.rlim_cur = Bytes;
        setrlimit(RLIMIT_FSIZE, &L);
    }
    ~TFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &Old_);
        std::signal(SIGXFSZ, OldHandler_);
    }

private:
    rlimit Old_{};
    void (*OldHandler_)(int) = nullptr;
};

}  // namespace

TEST(DvdStructure, WritesEveryIfoWithAnIdenticalBackup) {
    TDisc Disc({OneVobSet(2), OneVobSet(3)}, false);
    std::string Error = "stale";
    // The folder without its trailing separator.
    const auto Sets = Disc.SetList();
    ASSERT_TRUE(BuildDvdStructure(Disc.Root() + "/VIDEO_TS", Sets, {}, &Disc.Params, &Error));
    EXPECT_EQ(Error, "");
    EXPECT_EQ(NavigationFiles(Disc.Dir()), (std::vector<std::string>{"VIDEO_TS.BUP", "VIDEO_TS.IFO", "VTS_01_0.BUP",
                                                                     "VTS_01_0.IFO", "VTS_02_0.BUP", "VTS_02_0.IFO"}));
    for (const char* Base : {"VIDEO_TS", "VTS_01_0", "VTS_02_0"})
        EXPECT_EQ(test::ReadFile(Disc.File(std::string(Base) + ".IFO")),
                  test::ReadFile(Disc.File(std::string(Base) + ".BUP")))
            << Base;
    // Building again replaces the files with the same bytes.
    const std::string Before = test::ReadFile(Disc.File("VIDEO_TS.IFO"));
    ASSERT_TRUE(Disc.Build());
    EXPECT_EQ(test::ReadFile(Disc.File("VIDEO_TS.IFO")), Before);
}

TEST(DvdStructure, DefaultParametersWhenNoneAreGiven) {
    const TIfoParametersContext Fresh;
    EXPECT_TRUE(Fresh.Loop && Fresh.Sequential && Fresh.AutoPlay && Fresh.MenuPresent);
    EXPECT_EQ(Fresh.MenuCollection, nullptr);

    TDisc Disc({OneVobSet(1), OneVobSet(1)}, false);
    const auto Sets = Disc.SetList();
    const TIfoParametersContext Saved = DefaultIfoParameters;
    for (const bool Loop : {true, false}) {
        DefaultIfoParameters.Loop = Loop;
        ASSERT_TRUE(BuildDvdStructure(Disc.Dir(), Sets, {}, nullptr));
        TIfo Vmg;
        Vmg.LoadFromFile(Disc.File("VIDEO_TS.IFO"));
        EXPECT_EQ(Vmg.FirstPlayPGC().GetPreCommands(), Loop ? 3 : 5);
    }
    DefaultIfoParameters = Saved;
}

// Input the builder cannot turn into a working disc is refused before any
// file is written.
TEST(DvdStructure, RefusesWithoutWritingAnything) {
    struct TCase {
        const char* Name;
        int Titles;
        int Cells;
        std::vector<int> Pages;  // empty: no menu
        bool Loop = true;
        // 1 null title set, 2 null menu collection, 3 no menu model, 4 pages without menu cells, 5 no page
        int Tamper = 0;
    };
    const std::vector<TCase> Cases = {
        {"TooManyCells", 1, 256, {}},
        {"NoCell", 1, 0, {}},
        {"NullTitleSet", 2, 1, {}, true, 1},
        {"NullMenuCollection", 1, 1, {1}, true, 2},
        {"NoMenuModel", 1, 1, {1}, true, 3},
        {"NoMenuPage", 1, 1, {1}, true, 5},
        {"MorePagesThanMenuCells", 1, 1, {1}, true, 4},
        {"TooManyMenuPgcs", 2, 1, std::vector<int>(96, 1)},
        {"FirstPlayTooLongWithoutLoop", 49, 1, {}, false},
        {"FirstPlayTooLongWithLoop", 50, 1, {}, true},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TDisc Disc(std::vector<TSetPlan>(static_cast<std::size_t>(Case.Titles), OneVobSet(Case.Cells)), false,
                   Case.Pages);
        Disc.Params.Loop = Case.Loop;
        auto Sets = Disc.SetList();
        auto Menus = Disc.MenuList();
        TMenuLayoutStub NoPages, ThreePages({1, 1, 1});
        if (Case.Tamper == 1) Sets[1] = nullptr;
        if (Case.Tamper == 2) Menus[0] = nullptr;
        if (Case.Tamper == 3) Disc.Params.MenuCollection = nullptr;
        if (Case.Tamper == 4) Disc.Params.MenuCollection = &ThreePages;  // the menu has 1 page and a still
        if (Case.Tamper == 5) Disc.Params.MenuCollection = &NoPages;
        std::string Error;
        EXPECT_FALSE(BuildDvdStructure(Disc.Dir(), Sets, Menus, &Disc.Params, &Error));
        EXPECT_NE(Error, "");
        EXPECT_EQ(NavigationFiles(Disc.Dir()), std::vector<std::string>{});
    }

    TDisc Empty({}, false);
    std::string Error;
    EXPECT_FALSE(BuildDvdStructure(Empty.Dir(), {}, {}, nullptr, &Error));
    EXPECT_NE(Error, "");
    EXPECT_EQ(NavigationFiles(Empty.Dir()), std::vector<std::string>{});
}

// The largest discs within the limits are built and read without complaint.
TEST(DvdStructure, LargestDiscsWithinTheLimits) {
    struct TCase {
        const char* Name;
        int Titles;
        std::vector<int> Pages;
        bool Loop;
    };
    // 49 looping titles fill the first-play program chain (97 commands, as do 48
    // without loop); 95 pages and 2 titles make 100 menu program chains.
    for (const TCase& Case : {TCase{"49TitlesLooping", 49, {}, true},
                              TCase{"MenuOf100Pgcs", 2, std::vector<int>(95, 1), true}}) {
        SCOPED_TRACE(Case.Name);
        TDisc Disc(std::vector<TSetPlan>(static_cast<std::size_t>(Case.Titles), OneVobSet(1)), false, Case.Pages);
        Disc.Params.Loop = Case.Loop;
        std::string Error;
        ASSERT_TRUE(Disc.Build(&Error)) << Error;
#ifdef ORV_HAVE_DVDREAD
        TDvdreadView R(Disc.Root(), Case.Titles);
        ASSERT_TRUE(R.AllOpen()) << R.Complaints();
        EXPECT_EQ(R.Complaints(), "");
        EXPECT_EQ(R.Vmg()->tt_srpt->nr_of_srpts, Case.Titles);
        EXPECT_LE(R.Vmg()->vmgi_mat->vmgi_last_byte, 2047u);
#endif
    }
}

// A write that fails (no folder, a full disk, a name taken by a folder) makes
// the build fail, and no final name holds a partial file.
TEST(DvdStructure, FailedWritesAreFailures) {
    {
        SCOPED_TRACE("output path is a file");
        TDisc Disc({OneVobSet(1)}, false);
        test::WriteFile(Disc.File("NotAFolder"), "x");
        const auto Sets = Disc.SetList();
        std::string Error;
        EXPECT_FALSE(BuildDvdStructure(Disc.File("NotAFolder"), Sets, {}, nullptr, &Error));
        EXPECT_NE(Error, "");
    }
    {
        SCOPED_TRACE("disk full");
        TDisc Disc({OneVobSet(1)}, false);
        test::WriteFile(Disc.File("VTS_01_0.IFO"), "earlier file");
        std::string Error;
        bool Built = true;
        {
            TFileSizeLimit Limit(4096);
            Built = Disc.Build(&Error);
        }
        EXPECT_FALSE(Built);
        EXPECT_NE(Error, "");
        // The file already there stays whole; nothing else was left.
        EXPECT_EQ(test::ReadFile(Disc.File("VTS_01_0.IFO")), "earlier file");
        EXPECT_EQ(NavigationFiles(Disc.Dir()), std::vector<std::string>{"VTS_01_0.IFO"});
    }
    {
        SCOPED_TRACE("VIDEO_TS.IFO cannot be replaced");
        TDisc Disc({OneVobSet(1), OneVobSet(2)}, false);
        fs::create_directories(Disc.File("VIDEO_TS.IFO") + "/in-the-way");
        std::string Error;
        EXPECT_FALSE(Disc.Build(&Error));
        EXPECT_NE(Error, "");
        EXPECT_TRUE(fs::is_directory(Disc.File("VIDEO_TS.IFO")));
        EXPECT_EQ(NavigationFiles(Disc.Dir()), (std::vector<std::string>{"VIDEO_TS.IFO", "VTS_01_0.BUP", "VTS_01_0.IFO",
                                                                         "VTS_02_0.BUP", "VTS_02_0.IFO"}));
    }
}
