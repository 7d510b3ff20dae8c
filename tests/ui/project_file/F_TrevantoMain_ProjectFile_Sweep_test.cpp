// Damaged project files, made from a good one by a seeded generator: every one is either
// refused with a message (the project and the menu unchanged) or loaded; none crashes.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/support/LogCollector.h"
#include "tests/support/TempDir.h"
#include "tests/ui/ProjectTestSupport.h"
#include "ui/project_file/F_TrevantoMain_ProjectFile.h"

namespace orv {
namespace {

using test::TempDir;
using test::TLogCollector;
using test::TRecordingPrompts;
using test::WriteFile;

// Depth opening tags followed by as many closing ones, so the markup is well formed at any depth:
// Nested(2) is <a><a></a></a>, 7 characters per level.
std::string Nested(int Depth) {
    std::string S;
    for (int i = 0; i < Depth; ++i) S += "<a>";
    for (int i = 0; i < Depth; ++i) S += "</a>";
    return S;
}

// Each entity level repeats the one below ten times, and lol9 names lol3, so &lol9; would expand
// to ten thousand copies of lol.
const char* const BillionLaughs =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n"
    "<!DOCTYPE Orvandel [\r\n"
    " <!ENTITY lol \"lol\">\r\n"
    " <!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">\r\n"
    " <!ENTITY lol2 \"&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;\">\r\n"
    " <!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">\r\n"
    " <!ENTITY lol9 \"&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;\">\r\n"
    "]>\r\n"
    "<Orvandel><AppName>&lol9;</AppName></Orvandel>\r\n";

// One damage of Good, chosen by the generator.
std::string Damage(const std::string& Good, std::mt19937& Random) {
    // Gives a value in [0, N); for N = 0 it gives 0, which keeps the modulo from dividing by zero.
    const auto Pick = [&](std::size_t N) { return static_cast<std::size_t>(Random() % (N ? N : 1)); };
    // Skips 0 to 2 later copies of the opening tag, staying on the last one found when there are
    // fewer. It then swaps the text up to the next '<'; with no such tag, Good comes back
    // unchanged.
    const auto ReplaceValue = [&](const std::string& Element, const std::string& Value) {
        std::string S = Good;
        std::size_t At = S.find("<" + Element + ">");
        for (int Skip = static_cast<int>(Pick(3)); Skip > 0 && At != std::string::npos; --Skip) {
            const std::size_t Next = S.find("<" + Element + ">", At + 1);
            if (Next != std::string::npos) At = Next;
        }
        if (At == std::string::npos) return S;
        // The value starts past '<', the name and '>': for <Count> found at 10, it starts at 17.
        const std::size_t Start = At + Element.size() + 2;
        const std::size_t End = S.find('<', Start);
        return S.replace(Start, End - Start, Value);
    };
    static const char* const Elements[] = {"Count", "FileSize", "stream_type", "Sync_Ok", "aspect_ratio", "Format",
                                           "DefaultStream", "Default_Stt_file", "source_id", "Height", "Style",
                                           "CodePage", "start", "AppVersion", "entries_per_pages", "WrapStyle"};
    static const char* const Values[] = {"", "-1", "999999999", "2147483648", "-2147483649", "abc", "TRUE", "ST_VIDEO",
                                         "&amp;", "&#x0;", "&#xFF;", "0000000000000000FF7F", "FFFFFFFFFFFFFFFFFFFF",
                                         "1e308", "&bogus;", "&#xD800;", "<x/>", "SFF_SSA", "31", "255", "-99999"};
    std::string S = Good;
    // Cases 0 to 7 plus the default take the nine values that Pick(9) can give.
    switch (Pick(9)) {
        case 0:  // cut anywhere
            // Pick(S.size()) is below the size, so at least the last byte is cut.
            return S.substr(0, Pick(S.size()));
        case 1:  // a few bytes changed
            for (int i = 0, N = 1 + static_cast<int>(Pick(4)); i < N; ++i)
                S[Pick(S.size())] = static_cast<char>(Random());
            return S;
        case 2:  // a stretch removed
        {
            // erase stops at the end of the string when N reaches past it.
            const std::size_t At = Pick(S.size()), N = Pick(200);
            return S.erase(At, N);
        }
        case 3:  // a value of another kind
            return ReplaceValue(Elements[Pick(std::size(Elements))], Values[Pick(std::size(Values))]);
        case 4:  // a huge count
            // The counts run from 1000 up to 2000000999, which still fits an int.
            return ReplaceValue("Count", std::to_string(1000 + Pick(2000000000)));
        case 5:  // deep nesting inside the root
        {
            const std::size_t At = S.find("<segments>");
            // Puts 10 to 5014 levels of nesting just before the titles.
            return S.insert(At, Nested(10 + static_cast<int>(Pick(5000))));
        }
        case 6:
            // This damage does not depend on Good.
            return BillionLaughs;
        case 7:  // a line doubled somewhere
        {
            // Finds the first line break at or after a random place, then the one after it.
            const std::size_t At = S.find("\r\n", Pick(S.size()));
            if (At == std::string::npos) return S;
            const std::size_t Next = S.find("\r\n", At + 2);
            if (Next == std::string::npos) return S;
            // The copy takes the line with its own break: for a\r\nbc\r\n, At is 1 and Next is 5.
            // The copy is bc\r\n, and it lands after the first break, so bc appears twice.
            return S.insert(At + 2, S.substr(At + 2, Next - At));
        }
        default:  // a bad escape or markup put in
        {
            static const char* const Bits[] = {"&", "&#x;", "&#99999999;", "<", "]]>", "<![CDATA[x]]>", "<?pi?>",
                                               "<a b=\"c\">", "</Item0>", "\x01", "&#x1F;", "<!-- -->"};
            return S.insert(Pick(S.size()), Bits[Pick(std::size(Bits))]);
        }
    }
}

TEST(ProjectFileSweep, DamagedFilesAreRefusedOrLoadedNeverCrash) {
    TempDir Tmp;
    const std::string Dir = Tmp.str();
    // The media and subtitle files the project names are made in Dir, so loads can pass their file
    // checks.
    test::MakeTitlesProjectFiles(Dir);
    std::string Good;
    {
        TVideo_segments_collection P;
        TMenuStorage M;
        test::BuildTitlesProject(P, M, Dir);
        Good = ProjectFileBytes(P, M);
    }
    // A fixed seed makes the 500 rounds the same on every run, which the counts checked at the end
    // rely on.
    std::mt19937 Random(20240611);
    int Refused = 0, Loaded = 0;
    for (int Round = 0; Round < 500; ++Round) {
        const std::string Bad = Damage(Good, Random);
        const std::string Path = Dir + "bad.Orvdoc";
        WriteFile(Path, Bad);

        TVideo_segments_collection Project;
        TMenuStorage Menu;
        test::BuildTitlesProject(Project, Menu, Dir);
        // Before holds a name the good file doesn't have, so a refused load that still wrote part
        // of the file into the project would change the bytes.
        Project.GetItem(0).friendly_name = "as it was";
        const std::string Before = ProjectFileBytes(Project, Menu);
        TRecordingPrompts Prompts;
        TProjectFile File(Project, Menu, Prompts);
        TLogCollector Log(File);
        File.Load(Path);
        // Load's result is not used: a load that ends without titles counts as loaded, and only
        // these two errors count as refused.
        const bool WasRefused = Log.Contains(EVT_ERROR, "is not a valid project file") ||
                                Log.Contains(EVT_ERROR, "no longer supported");
        if (WasRefused) {
            ++Refused;
            ASSERT_EQ(ProjectFileBytes(Project, Menu), Before) << "round " << Round << "\n" << Log.All();
            // A refusal prompts exactly once.
            ASSERT_EQ(Prompts.Warnings.size(), 1u);
        } else {
            ++Loaded;
            ASSERT_LE(Project.Count(), MaxProjectTitles);
            // Whatever was loaded can be saved again.
            ProjectFileBytes(Project, Menu);
        }
    }
    // Both counts go into the test's report.
    RecordProperty("refused", Refused);
    RecordProperty("loaded", Loaded);
    // The generator makes both kinds.
    EXPECT_GT(Refused, 200);
    EXPECT_GT(Loaded, 10);
}

}  // namespace
}  // namespace orv
