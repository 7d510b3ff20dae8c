#include "components/U_CommandLine.h"

#include <gtest/gtest.h>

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
