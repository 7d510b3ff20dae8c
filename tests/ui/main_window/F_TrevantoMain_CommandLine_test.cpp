// The start-up options of the command line, and the instance slots.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <set>

#include "tests/support/TempDir.h"
#include "ui/main_window/F_TrevantoMain_CommandLine.h"
#include "ui/remote/U_Instances.h"

namespace orv {
namespace {

TStartOptionsFiles FakeFiles() {
    TStartOptionsFiles F;
    F.IsFile = [](const std::string& P) { return P == "/v/a.mkv" || P == "b.avi" || P == "/v/c d.mp4"; };
    F.ReadLines = [](const std::string& P) -> std::optional<std::vector<std::string>> {
        if (P == "/v/list.txt") return std::vector<std::string>{"/v/x.mkv", "/v/y.mkv"};
        return std::nullopt;
    };
    return F;
}

TEST(StartOptions, Table) {
    struct TCase {
        std::vector<std::string> Args;
        std::vector<std::string> Files;
        bool Auto, Overwrite;
        int Priority;
        bool Shutdown, Close;
    };
    const TCase Cases[] = {
        {{}, {}, false, false, 0, false, false},
        // Plain arguments: only existing files, absolute paths stay paths.
        {{"/v/a.mkv", "b.avi", "/v/missing.mkv", "/v"}, {"/v/a.mkv", "b.avi"}, false, false, 0, false, false},
        // "file" wins over "fl"; plain files beside them are added too, in order.
        {{"/file", "/v/c d.mp4", "-fl", "/v/list.txt", "/v/a.mkv"}, {"/v/c d.mp4", "/v/a.mkv"}, false, false, 0, false, false},
        {{"-file", "/v/a.mkv", "b.avi"}, {"/v/a.mkv", "b.avi"}, false, false, 0, false, false},
        {{"b.avi", "-file=/v/a.mkv"}, {"b.avi", "/v/a.mkv"}, false, false, 0, false, false},
        {{"-fl", "/v/list.txt", "/v/a.mkv"}, {"/v/x.mkv", "/v/y.mkv", "/v/a.mkv"}, false, false, 0, false, false},
        // A list file that cannot be read gives nothing of its own.
        {{"-fl", "/v/nothing.txt", "/v/a.mkv"}, {"/v/a.mkv"}, false, false, 0, false, false},
        {{"/auto", "TRUE", "/overwrite", "true", "/v/a.mkv"}, {"/v/a.mkv"}, true, true, 0, false, false},
        {{"-auto=yes", "-overwrite"}, {}, false, false, 0, false, false},
        {{"-auto=True"}, {}, true, false, 0, false, false},
        {{"-priority", "4"}, {}, false, false, 4, false, false},
        {{"-priority", "7"}, {}, false, false, 7, false, false},
        {{"-priority", "0"}, {}, false, false, 0, false, false},
        {{"-priority", "9"}, {}, false, false, 0, false, false},
        {{"-priority", "44"}, {}, false, false, 0, false, false},
        {{"/close", "/SHUTDOWN"}, {}, false, false, 0, true, true},
    };
    for (const TCase& C : Cases) {
        std::string Trace;
        for (const auto& A : C.Args) Trace += A + " ";
        SCOPED_TRACE(Trace);
        const TStartOptions O = ReadStartOptions(TCmdLine(C.Args), FakeFiles());
        EXPECT_EQ(O.Files, C.Files);
        EXPECT_EQ(O.AutoConvert, C.Auto);
        EXPECT_EQ(O.Overwrite, C.Overwrite);
        EXPECT_EQ(O.RequestedPriority, C.Priority);
        EXPECT_EQ(O.Shutdown, C.Shutdown);
        EXPECT_EQ(O.Close, C.Close);
    }
}

TEST(StartOptions, PriorityLevels) {
    EXPECT_EQ(PriorityFor(1, TThreadPriority::Normal), TThreadPriority::Idle);
    EXPECT_EQ(PriorityFor(4, TThreadPriority::Idle), TThreadPriority::Normal);
    EXPECT_EQ(PriorityFor(7, TThreadPriority::Normal), TThreadPriority::TimeCritical);
    EXPECT_EQ(PriorityFor(0, TThreadPriority::Higher), TThreadPriority::Higher);
    EXPECT_EQ(PriorityFor(9, TThreadPriority::Lowest), TThreadPriority::Lowest);
}

TEST(StartOptions, ListFileOfTheRealFileSystem) {
    test::TempDir D;
    test::WriteFile(D.file("list.txt"), "/a/one.mkv\r\n\r\n/a/two.mkv\n");
    const TStartOptions O = ReadStartOptions(TCmdLine({"-fl", D.file("list.txt")}));
    EXPECT_EQ(O.Files, (std::vector<std::string>{"/a/one.mkv", "/a/two.mkv"}));
    // The list read is the job's too; one that cannot be read is none.
    EXPECT_EQ(O.Lists, std::vector<std::string>{D.file("list.txt")});
    EXPECT_TRUE(ReadStartOptions(TCmdLine({"-fl", D.file("missing.txt")})).Lists.empty());
    // A byte-order mark and blanks around the names are not part of them.
    test::WriteFile(D.file("bom.txt"), "\xEF\xBB\xBF/a/one.mkv \r\n\t/a/two words.mkv\t\n  \n");
    EXPECT_EQ(ReadStartOptions(TCmdLine({"-fl", D.file("bom.txt")})).Files,
              (std::vector<std::string>{"/a/one.mkv", "/a/two words.mkv"}));
    // A folder is no file.
    EXPECT_TRUE(ReadStartOptions(TCmdLine({D.path().string()})).Files.empty());
}

// Every path that is not added is named with its reason; switches and their values are no paths.
TEST(StartOptions, RefusedPathsAreNamedWithTheirReason) {
    test::TempDir D;
    test::WriteFile(D.file("film.avi"), "x");
    const std::string Film = D.file("film.avi"), Missing = D.file("missing.avi"), Folder = D.path().string();
    const std::string Fifo = D.file("project.Orvdoc");
    ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
    const struct {
        std::vector<std::string> Args;
        std::vector<std::string> Files;
        std::vector<std::string> Refused;
    } Cases[] = {
        {{"-auto", "TRUE", Missing, Film, Folder, "-close"},
         {Film},
         {"\"" + Missing + "\": No such file or directory", "\"" + Folder + "\": it is a folder"}},
        {{"-fl", Missing}, {}, {"-fl \"" + Missing + "\": No such file or directory"}},
        {{"-fl", "/dev/zero"}, {}, {"-fl \"/dev/zero\": it is a device, not a file"}},
        {{"-fl", Folder}, {}, {"-fl \"" + Folder + "\": it is a folder"}},
        {{"-file", ""}, {}, {"-file \"\": no file named"}},
        {{"-file", Missing}, {Missing}, {}},  // named by the adding, which says why
        // An empty path is no item: the option after "file" is not taken for its file.
        {{"-file", "", "-auto", "TRUE"}, {}, {"-file \"\": no file named"}},
        // A path option's value given with a "/" is a path, also where it names nothing.
        {{"-file", "/close"}, {"/close"}, {}},
        {{"-file", Film, "-fl", Film}, {Film}, {"-fl \"" + Film + "\": not read, since -file names the file to add"}},
        // A switch that is no option of the program is said to be one, not a missing file.
        {{"-bogus", Film}, {Film}, {"-bogus: unknown option"}},
        {{Film, "/Bogus", "-auto", "TRUE"}, {Film}, {"/Bogus: unknown option"}},
        // Things that are no files are named for what they are.
        {{Fifo}, {}, {"\"" + Fifo + "\": it is a FIFO, not a file"}},
        {{"/dev/null"}, {}, {"\"/dev/null\": it is a device, not a file"}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Args.front() + " " + C.Args.back());
        const TStartOptions O = ReadStartOptions(TCmdLine(C.Args));
        EXPECT_EQ(O.Files, C.Files);
        EXPECT_EQ(O.Refused, C.Refused);
    }
}

// A path of the command line is a full path from the folder the program was started in; a
// line of a list is one from the list's folder. "." goes, and so does "name/.." where name is a
// folder and no link (through a link, ".." leads elsewhere, so it stays).
TEST(StartOptions, RelativePathsBecomeFullPaths) {
    test::TempDir D;
    const std::string Root = D.path().string();
    for (const char* F : {"media/film.avi", "film2.avi", "lists/film3.avi", "elsewhere/film4.avi"})
        test::WriteFile(D.file(F), "x");
    std::filesystem::create_directories(D.file("media/sub"));
    std::filesystem::create_directories(D.file("elsewhere/deep"));
    std::filesystem::create_directory_symlink(D.file("elsewhere/deep"), D.file("media/link"));
    test::WriteFile(D.file("lists/list.txt"), "film3.avi\r\n../media/film.avi\n./../film2.avi\n" + D.file("film2.avi") + "\n");
    TStartOptionsFiles Real = TStartOptionsFiles::Real();
    Real.Cwd = D.file("media");
    const struct {
        std::vector<std::string> Args;
        std::vector<std::string> Files;
        std::vector<std::string> Refused;
    } Cases[] = {
        {{"film.avi"}, {Root + "/media/film.avi"}, {}},
        {{"./film.avi", "../film2.avi"}, {Root + "/media/film.avi", Root + "/film2.avi"}, {}},
        {{"-file", "../film2.avi"}, {Root + "/film2.avi"}, {}},
        {{"-file", "sub/.././film.avi"}, {Root + "/media/film.avi"}, {}},
        {{"-file", "gone.avi"}, {Root + "/media/gone.avi"}, {}},  // named by the adding
        {{"-fl", "../lists/list.txt"},
         {Root + "/lists/film3.avi", Root + "/media/film.avi", Root + "/film2.avi", Root + "/film2.avi"},
         {}},
        {{"-fl", "list.txt"}, {}, {"-fl \"" + Root + "/media/list.txt\": No such file or directory"}},
        // Through the link, ".." is the folder above the link's target.
        {{"link/../film4.avi"}, {Root + "/media/link/../film4.avi"}, {}},
        {{"gone.avi", "../media//film.avi"},
         {Root + "/media/film.avi"},
         {"\"" + Root + "/media/gone.avi\": No such file or directory"}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Args.front() + " " + C.Args.back());
        const TStartOptions O = ReadStartOptions(TCmdLine(C.Args), Real);
        EXPECT_EQ(O.Files, C.Files);
        EXPECT_EQ(O.Refused, C.Refused);
    }
}

// A file at the root named with its leading "/": the value of a path option and a plain
// argument that names an existing file keep it, whatever names the same in the start folder;
// a "/" item that names nothing stays a switch, and a path option's value stays a path.
TEST(StartOptions, AFileAtTheRootKeepsItsSlash) {
    std::set<std::string> Existing = {"/movie.mkv", "/home/user/movie.mkv", "/home/user/b.mkv"};
    const auto Exists = [&Existing](const std::string& P) { return Existing.count(P) > 0; };
    TStartOptionsFiles Fs;
    Fs.IsFile = Exists;
    Fs.ReadLines = [](const std::string&) -> std::optional<std::vector<std::string>> { return std::nullopt; };
    Fs.Cwd = "/home/user";
    const struct {
        std::vector<std::string> Args;
        bool RootFile;  // /movie.mkv exists
        std::vector<std::string> Files;
        std::vector<std::string> Refused;
    } Cases[] = {
        {{"-file=/movie.mkv"}, true, {"/movie.mkv"}, {}},
        {{"-file", "/movie.mkv"}, true, {"/movie.mkv"}, {}},
        {{"/movie.mkv"}, true, {"/movie.mkv"}, {}},
        {{"/file=/movie.mkv", "b.mkv"}, true, {"/movie.mkv", "/home/user/b.mkv"}, {}},
        // Without the file at the root: never the film of the start folder.
        {{"-file=/movie.mkv"}, false, {"/movie.mkv"}, {}},
        {{"-file", "/movie.mkv"}, false, {"/movie.mkv"}, {}},
        {{"/movie.mkv"}, false, {}, {"/movie.mkv: unknown option"}},
        {{"movie.mkv"}, false, {"/home/user/movie.mkv"}, {}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Args.front() + (C.RootFile ? " (file at the root)" : ""));
        if (C.RootFile)
            Existing.insert("/movie.mkv");
        else
            Existing.erase("/movie.mkv");
        const TStartOptions O = ReadStartOptions(TCmdLine(C.Args, Exists), Fs);
        EXPECT_EQ(O.Files, C.Files);
        EXPECT_EQ(O.Refused, C.Refused);
    }
}

TEST(StartOptions, AbsoluteStartPathTable) {
    const struct {
        const char *Path, *Base, *Full;
    } Cases[] = {
        {"a.mkv", "/home/u", "/home/u/a.mkv"},
        {"a.mkv", "/home/u/", "/home/u/a.mkv"},
        {"./a.mkv", "/", "/a.mkv"},
        {"/x/./b.mkv", "/home/u", "/x/b.mkv"},
        {"a.mkv", "", "a.mkv"},  // no folder to take it from: kept as given
        {"", "/home/u", ""},
        {"/..", "", "/"},
        {"/../x.mkv", "/home", "/x.mkv"},
        // A folder that does not exist may be a link to come: its ".." stays.
        {"no-such-folder/../a.mkv", "/", "/no-such-folder/../a.mkv"},
        {"../a.mkv", "/tmp", "/a.mkv"},
    };
    for (const auto& C : Cases) EXPECT_EQ(AbsoluteStartPath(C.Path, C.Base), C.Full) << C.Path << " from " << C.Base;
}

TEST(InstanceSlots, LowestFreeSlotAndAFifthIsRefused) {
    test::TempDir D;
    const std::string Folder = D.file("run");
    TInstanceSlots S[5];
    for (int i = 0; i < 4; ++i) EXPECT_EQ(S[i].Acquire(Folder), i);
    EXPECT_EQ(S[4].Acquire(Folder), -1);
    EXPECT_TRUE(S[4].Error().empty());
    // The second instance ends: the next start takes its slot.
    S[1].Release();
    EXPECT_EQ(S[4].Acquire(Folder), 1);
    EXPECT_TRUE(std::filesystem::exists(Folder + "/running.lock"));
}

TEST(InstanceSlots, UnusableFolderIsAnError) {
    test::TempDir D;
    test::WriteFile(D.file("file"), "x");
    TInstanceSlots S;
    EXPECT_EQ(S.Acquire(D.file("file")), -1);
    EXPECT_FALSE(S.Error().empty());
}

}  // namespace
}  // namespace orv
