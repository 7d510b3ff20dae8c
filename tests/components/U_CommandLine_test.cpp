#include "components/U_CommandLine.h"

#include <gtest/gtest.h>

#include <set>

#include "tests/support/TempDir.h"

using namespace orv;
using Strings = std::vector<std::string>;

TEST(CmdLine, ArgumentsBecomeNamesAndValues) {
    const std::string Long(300, 'v');
    const std::pair<Strings, Strings> Cases[] = {
        {{"/home/a/b.mkv"}, {"/home/a/b.mkv"}},
        {{"/auto"}, {"auto"}},
        {{"-auto"}, {"auto"}},
        {{"auto"}, {"auto"}},
        {{"--auto"}, {"-auto"}},
        {{"-file=x"}, {"file", "x"}},
        {{"/priority=5"}, {"priority", "5"}},
        {{"-priority", "3"}, {"priority", "3"}},
        {{"-file=/home/a/b c.mkv"}, {"file", "/home/a/b c.mkv"}},
        {{"/file=/home/a/b.mkv"}, {"file", "/home/a/b.mkv"}},
        {{"/home/a=b/c.mkv"}, {"/home/a=b/c.mkv"}},
        {{"-title=  My Movie  "}, {"title", "My Movie"}},
        {{"  -title = My Movie\t"}, {"title", "My Movie"}},
        {{"-name="}, {"name", ""}},
        {{"=x"}, {"x"}},
        {{"", "  ", "\t"}, {}},
        {{"-file=" + Long}, {"file", Long}},
        {{"-a", "", "b", "/c", "/d/e"}, {"a", "b", "c", "/d/e"}},
    };
    for (const auto& [Args, Items] : Cases) {
        TCmdLine C(Args);
        EXPECT_EQ(C.Items(), Items) << (Args.empty() ? "" : Args.front());
    }
}

TEST(CmdLine, ValuesAreReadByNameIgnoringCase) {
    TCmdLine C(Strings{"/AUTO", "-Priority", "3", "-file=/home/a/b.mkv", "-empty=", "-last"});
    EXPECT_TRUE(C.HasOption("auto"));
    EXPECT_TRUE(C.HasOption("PRIORITY"));
    EXPECT_FALSE(C.HasOption("-auto"));
    EXPECT_EQ(C.GetValue("priority"), "3");
    EXPECT_EQ(C.GetValue("FILE"), "/home/a/b.mkv");
    EXPECT_EQ(C.GetValue("empty"), "");
    EXPECT_EQ(C.GetValue("last"), "");
    EXPECT_EQ(C.GetValue("missing"), "");
}

TEST(CmdLine, ProgramPathIsLeftOut) {
    const char* Argv[] = {"/usr/bin/orvandel", "-priority", "3", nullptr};
    TCmdLine C(3, Argv);
    EXPECT_EQ(C.Items(), (Strings{"priority", "3"}));
}

// A path holding "=" that names something existing stays one item, whole: it is neither
// split into a name and a value nor stripped of a leading switch character. Anything else
// with "=" is still a name and its value.
TEST(CmdLine, ExistingPathWithEqualsSignStaysWhole) {
    const std::set<std::string> Existing = {"a=b.mkv", "-x=y.mkv", "/data=1", "sub/c=d.avi"};
    const auto Exists = [&](const std::string& P) { return Existing.count(P) > 0; };
    const std::pair<Strings, Strings> Cases[] = {
        {{"a=b.mkv"}, {"a=b.mkv"}},
        {{"-x=y.mkv"}, {"-x=y.mkv"}},
        {{"/data=1"}, {"/data=1"}},
        {{"sub/c=d.avi", "-auto", "TRUE"}, {"sub/c=d.avi", "auto", "TRUE"}},
        // Not existing: a name and its value as before.
        {{"a=c.mkv"}, {"a", "c.mkv"}},
        {{"/priority=5"}, {"priority", "5"}},
        {{"-file=a=b.mkv"}, {"file", "a=b.mkv"}},
    };
    for (const auto& [Args, Items] : Cases) EXPECT_EQ(TCmdLine(Args, Exists).Items(), Items) << Args.front();
}

TEST(CmdLine, ExistingPathIsAskedOfTheFileSystemByDefault) {
    test::TempDir D;
    test::WriteFile(D.file("take=2.mkv"), "x");
    // Relative names, as typed in the folder that holds the film.
    const std::filesystem::path Before = std::filesystem::current_path();
    std::filesystem::current_path(D.path());
    const TCmdLine C(Strings{"take=2.mkv", "take=3.mkv", "/shutdown"});
    std::filesystem::current_path(Before);
    EXPECT_EQ(C.Items(), (Strings{"take=2.mkv", "take", "3.mkv", "shutdown"}));
}

namespace orv {
namespace {

// Which items were given as switches: a name that lost its "-", "/" or "=", never a value after
// "=", a plain argument or an absolute path.
TEST(CmdLine, ItemsGivenAsSwitchesAreKnown) {
    const TCmdLine C({"-auto", "TRUE", "/close", "/v/a.mkv", "--x=-5", "plain", "", "=y"},
                     [](const std::string&) { return false; });
    ASSERT_EQ(C.Items(), (std::vector<std::string>{"auto", "TRUE", "close", "/v/a.mkv", "-x", "5", "plain", "y"}));
    const std::vector<bool> Expected = {true, false, true, false, true, false, false, true};
    for (std::size_t I = 0; I < Expected.size(); ++I) EXPECT_EQ(C.IsSwitch(I), Expected[I]) << C.Items()[I];
    EXPECT_FALSE(C.IsSwitch(Expected.size()));
}

// A "/" item that names an existing path is that path (a file at the root), and so is a value
// after "=" that starts with "/"; a "/" item that names nothing stays a switch, and the item as
// it was given is kept beside it.
TEST(CmdLine, ASlashItemThatNamesAFileIsAPath) {
    const TCmdLine C({"/movie.mkv", "-file=/gone.mkv", "/auto", "/other.mkv"},
                     [](const std::string& P) { return P == "/movie.mkv"; });
    ASSERT_EQ(C.Items(), (std::vector<std::string>{"/movie.mkv", "file", "/gone.mkv", "auto", "other.mkv"}));
    const std::vector<bool> Expected = {false, true, false, true, true};
    for (std::size_t I = 0; I < Expected.size(); ++I) EXPECT_EQ(C.IsSwitch(I), Expected[I]) << C.Items()[I];
    EXPECT_EQ(C.Given(1), "-file");
    EXPECT_EQ(C.Given(4), "/other.mkv");
}

}  // namespace
}  // namespace orv
