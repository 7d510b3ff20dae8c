// The convert action's rules: output names, which folders may be erased, priorities,
// progress values and texts, the built folder's size line and the media words.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/TempDir.h"
#include "ui/main_window/F_TrevantoMain_Convert_Rules.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;

// Each case's output name is what remains of the file name once the extension is removed, spaces
// are trimmed and trailing dots are dropped; a name left empty becomes "DVD".
TEST(ConvertOutputName, IsTheFirstFilesNameNeverEmpty) {
    const struct {
        const char* File;
        const char* Name;
    } Cases[] = {
        {"/v/film.mkv", "film"},
        {"/v/film..mkv", "film"},          // two dots before the extension
        {"/v/  My Film  .avi", "My Film"},  // trimmed
        {"/v/a.b.c.mkv", "a.b.c"},
        {"/v/noext", "noext"},
        {"/v/film. .mkv", "film"},  // trimmed first, then the dots go
        // Nothing left: a name of our own, so the DVD folder is never the working folder.
        {"/v/....mkv", "DVD"},
        {"/v/ .avi", "DVD"},
        {"/v/..", "DVD"},
        {"/v/.", "DVD"},
        {"", "DVD"},
    };
    // The streamed file name identifies the failing case; an empty name still prints as an empty
    // line.
    for (const auto& C : Cases) EXPECT_EQ(ConvertOutputName(C.File), C.Name) << C.File;
}

// The folders are real, so the checks can resolve links and ".." against the disk rather than only
// comparing strings.
TEST(SafeToEraseFolder, NeverTheRootHomeWorkingFolderOrAShortPath) {
    TempDir Dir;
    const std::string Work = Dir.file("work");
    const std::string Home = Dir.file("home");
    fs::create_directories(Work);
    fs::create_directories(Home);
    // A link to the working folder: erasing through it would erase the working folder itself, so
    // the last case must be refused.
    fs::create_directory_symlink(Work, Dir.file("worklink"));
    const struct {
        std::string Folder;
        bool Safe;
    } Cases[] = {
        {Work + "/film/", true},
        {Work + "/film", true},
        {Dir.file("elsewhere/film/"), true},
        {"/", false},
        {"", false},
        {"/film/", false},  // one component
        {"/tmp", false},
        {Work, false},
        {Work + "/", false},
        {Work + "/film/..", false},  // the working folder again
        {Dir.str(), false},          // holds the working folder
        {Home + "/", false},
        {Dir.file("worklink") + "/", false},  // the working folder through a link
    };
    // Home stands in for the user's home folder; any path that resolves to Work or Home, or that
    // contains either of them, is expected to be refused.
    for (const auto& C : Cases) EXPECT_EQ(SafeToEraseFolder(C.Folder, Work, Home), C.Safe) << C.Folder;
}

// The comparison is made per path component, so a shared text prefix is not enough, and a ".."
// that climbs out of the folder counts as outside.
TEST(PathInsideFolder, ThePathOrBelowIt) {
    const struct {
        const char* Path;
        const char* Folder;
        bool Inside;
    } Cases[] = {
        {"/v/film/film.mkv", "/v/film/", true},
        {"/v/film/film.mkv", "/v/film", true},
        {"/v/film/a/b.mkv", "/v/film/", true},
        {"/v/film", "/v/film/", true},
        {"/v/filmx/a.mkv", "/v/film/", false},  // a longer name is another folder
        {"/v/a.mkv", "/v/film/", false},
        {"/v/film/../a.mkv", "/v/film/", false},
        {"", "/v/film/", false},
        {"/v/a.mkv", "", false},
    };
    // An empty path or an empty folder is never inside.
    for (const auto& C : Cases) EXPECT_EQ(PathInsideFolder(C.Path, C.Folder), C.Inside) << C.Path << " in " << C.Folder;
}

// Requests 1 to 7 map onto the seven priorities in order, so 1 gives Idle, 4 gives Normal and 7
// gives TimeCritical; any other request, including 0 and negatives, gives the setting passed in.
TEST(ConversionPriority, RequestedOneToSevenElseTheSetting) {
    const struct {
        int Requested;
        TThreadPriority Expected;
    } Cases[] = {
        {0, TThreadPriority::Lowest},  {1, TThreadPriority::Idle},    {4, TThreadPriority::Normal},
        {7, TThreadPriority::TimeCritical}, {8, TThreadPriority::Lowest}, {9, TThreadPriority::Lowest},
        {-1, TThreadPriority::Lowest},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(ConversionPriority(C.Requested, TThreadPriority::Lowest), C.Expected) << C.Requested;
}

// The bar spans 0 to 65535, and the value is Done/Total × 65536 rounded: 50/100 gives 32768, 1/3
// gives 21845.33 and so 21845, and 2/3 gives 43690.67 and so 43691. A total of zero or less gives
// 0 instead of a division.
TEST(ProgressValue, RoundedClampedAndSafeWithoutATotal) {
    const struct {
        std::int64_t Done, Total;
        int Value;
    } Cases[] = {
        {0, 100, 0},       {50, 100, 32768},   {1, 3, 21845},     {2, 3, 43691},
        {100, 100, 65535},  // 65536 is beyond the bar
        {250, 100, 65535}, {-5, 100, 0},       {1, 0, 0},         {7, -1, 0},
        {4700000000LL, 9400000000LL, 32768},
    };
    // The 64-bit case checks that sizes beyond 4 GiB do not overflow on the way to the fraction.
    for (const auto& C : Cases) EXPECT_EQ(ProgressValue(C.Done, C.Total), C.Value) << C.Done << "/" << C.Total;
}

TEST(ProgressTexts, CaptionAndTrayHintCarryThePercentage) {
    // The percentage is Value/65536 with one decimal: 32768 gives 50.0%, and 65535 gives 99.998%,
    // shown as 100.0%.
    EXPECT_EQ(ProgressCaption(32768), "Orvandel - 50.0%");
    EXPECT_EQ(ProgressCaption(0), "Orvandel - 0.0%");
    EXPECT_EQ(ProgressCaption(65535), "Orvandel - 100.0%");
    // 6554/65536 is 10.0006%, so the hint reads 10.0%; a null translator keeps the English format.
    EXPECT_EQ(ProgressTrayHint(6554, "Holiday", nullptr), "Holiday - Building DVD, 10.0% completed");
    // The translator receives the whole printf format before the values are put in, so a
    // translation must keep the %s and %2.1f%% in the same order.
    const TTranslate German = [](const std::string& S) {
        return S == "%s - Building DVD, %2.1f%% completed" ? std::string("%s - DVD wird erstellt, %2.1f%% fertig") : S;
    };
    EXPECT_EQ(ProgressTrayHint(32768, "Holiday", German), "Holiday - DVD wird erstellt, 50.0% fertig");
}

TEST(FormatElapsed, HoursMinutesSeconds) {
    EXPECT_EQ(FormatElapsed(0), "00:00:00");
    // The argument is a fraction of a day: 3661/86400 day is 3661 s, which is 1 h 1 min 1 s.
    EXPECT_EQ(FormatElapsed(3661.0 / 86400), "01:01:01");
    // Hours do not wrap at 24: 90000 s is shown as 25 hours.
    EXPECT_EQ(FormatElapsed(90000.0 / 86400), "25:00:00");
    EXPECT_EQ(FormatElapsed(-1), "00:00:00");
}

// Below 680 Mb the word is CD, up to 4450 it is DVD5, up to 8150 it is DVD9, and above that it is
// Blu Ray.
TEST(MediaWord, ByTargetSize) {
    const struct {
        int Mb;
        const char* Word;
    } Cases[] = {{0, "CD"},       {679, "CD"},      {680, "DVD5"},    {4400, "DVD5"},
                 {4450, "DVD5"},  {4451, "DVD9"},   {8150, "DVD9"},   {8151, "Blu Ray"}};
    for (const auto& C : Cases) EXPECT_EQ(MediaWordOf(C.Mb), C.Word) << C.Mb;
}

TEST(BuiltFolderSizeLine, InformationUpToTheTargetWarningWithTheOverflowBeyond) {
    // Sizes are given in bytes and shown in whole Mb of 1048576 bytes.
    const std::int64_t Mb = 1048576;
    const struct {
        std::int64_t Total;
        int TargetMb;
        TSeverity Severity;
        const char* Text;
    } Cases[] = {
        {4400 * Mb, 4400, EVT_INFO,
         "Total size in built folder 4400 Mb., Target size DVD5 4400 Mb., Occupation 100.00%"},
        {4500 * Mb, 4400, EVT_WARNING,
         "Total size in built folder 4500 Mb., Target size DVD5 4400 Mb. (Overflow 100 Mb.), Occupation 102.27%"},
        {350 * Mb, 700, EVT_INFO, "Total size in built folder 350 Mb., Target size DVD5 700 Mb., Occupation 50.00%"},
        {600 * Mb, 650, EVT_INFO, "Total size in built folder 600 Mb., Target size CD 650 Mb., Occupation 92.31%"},
        // No target: no division, no occupation.
        {0, 0, EVT_INFO, "Total size in built folder 0 Mb., Target size CD 0 Mb., Occupation 0.00%"},
    };
    for (const auto& C : Cases) {
        // The media word comes from the target size, so 700 Mb already counts as DVD5 while 650 Mb
        // is CD. The overflow part appears only when the total exceeds the target: 4500 against
        // 4400 gives 100 Mb of overflow and 4500/4400 = 102.27%.
        const TBuiltSizeLine L = BuiltFolderSizeLine(C.Total, C.TargetMb, nullptr);
        EXPECT_EQ(L.Severity, C.Severity) << C.Text;
        EXPECT_EQ(L.Text, C.Text);
    }
}

TEST(BuiltFolderSizeLine, FormatAndMediaWordAreTranslated) {
    // Only the format string and the media word pass through the translator; the "Mb." after the
    // numbers stays as it is.
    const TTranslate Upper = [](const std::string& S) {
        if (S == "DVD9") return std::string("DVD-9");
        if (S == "Total size in built folder %s, Target size %s, Occupation %.2f%%")
            return std::string("Belegt %s von %s (%.2f%%)");
        return S;
    };
    // 4000 of 8000 Mb is 50.00%, and 8000 Mb picks DVD9, which the translator turns into DVD-9.
    EXPECT_EQ(BuiltFolderSizeLine(4000LL * 1048576, 8000, Upper).Text, "Belegt 4000 Mb. von DVD-9 8000 Mb. (50.00%)");
}

TEST(OriginalsFit, BelowOneGibibyteTheyStayOff) {
    EXPECT_FALSE(OriginalsFit(900LL * 1048576));
    EXPECT_FALSE(OriginalsFit(1073741823LL));
    // The limit is exactly 1073741824 bytes, which is 1024 × 1048576: one byte less gives false.
    EXPECT_TRUE(OriginalsFit(1073741824LL));
}

}  // namespace
}  // namespace orv::test
