/*
 * Tests matching file names against extension patterns, how AddEntry and AddGroup merge
 * duplicates, and how BuildFilter lays selected entries out as caption|pattern lines for a file
 * dialog. The program's own media and subtitle fillers are checked through the texts they build,
 * and a second fill with a translator changes captions but keeps the entries.
 */
#include "components/U_ExtensionFilter.h"

#include <gtest/gtest.h>

#include "components/U_ExtensionFilter_Known.h"

using namespace orv;

TEST(ExtensionFilter, PatternsAndFileNames) {
    // '?' takes exactly one character and '*' one or more, so "mp" fails "mp*" and "" fails "*";
    // case is ignored, and a pattern without wildcards must cover the whole text.
    const std::tuple<const char*, const char*, bool> Cases[] = {
        {"mp4", "mp?", true},  {"mpg", "mp?", true}, {"mpeg", "mp?", false}, {"mkv", "m*", true},
        {"mpeg", "m*", true},  {"mp", "mp*", false}, {"AVI", "avi", true},   {"av", "avi", false},
        {"avix", "avi", false}, {"", "*", false},
    };
    for (auto [Text, Pat, Want] : Cases) EXPECT_EQ(TExtensionFilter::MatchPattern(Text, Pat), Want) << Text << " " << Pat;

    TExtensionFilter Media;
    FillMediaFilter(Media, nullptr);
    EXPECT_TRUE(Media.Matches("/films/Movie.AVI"));
    EXPECT_TRUE(Media.Matches("/films/a.b.dvr-ms"));
    EXPECT_FALSE(Media.Matches("/films/movie"));
    // A dot in a folder name gives the file no extension.
    EXPECT_FALSE(Media.Matches("/films.old/movie"));
    EXPECT_FALSE(Media.Matches(""));
    EXPECT_FALSE(Media.Matches("/films/movie.srt"));
}

TEST(ExtensionFilter, ReplaceDecidesWhetherALaterEntryWins) {
    TExtensionFilter F;
    TExtensiongroup* A = F.AddGroup("A", 0);
    TExtensiongroup* B = F.AddGroup("B", 0);
    // An extension equal to an existing one, ignoring case, is that same entry; with replace false
    // the first one stays as it was.
    F.AddEntry("avi", "first", false, A, {1});
    F.AddEntry("AVI", "second", false, B, {2});
    ASSERT_EQ(F.Entries().size(), 1u);
    EXPECT_EQ(F.Entries()[0]->Description, "first");
    EXPECT_EQ(F.Entries()[0]->Group, A);
    F.AddEntry("AVI", "third", true, B, {2});
    ASSERT_EQ(F.Entries().size(), 1u);
    EXPECT_EQ(F.Entries()[0]->Extension, "AVI");
    EXPECT_EQ(F.Entries()[0]->Description, "third");
    EXPECT_EQ(F.Entries()[0]->Group, B);
    EXPECT_TRUE(F.Entries()[0]->Tags == TExtensionTags{2});
    // An empty extension adds nothing, even with replace set.
    F.AddEntry("", "none", true, A, {});
    EXPECT_EQ(F.Entries().size(), 1u);
    // Groups are found by id first, then by name.
    EXPECT_EQ(F.AddGroup("a", 0), A);
    // Id 0 matches no group by id, so this new name makes a third group.
    TExtensiongroup* R = F.AddGroup("renamed", 0);
    EXPECT_EQ(F.Groups().size(), 3u);
    EXPECT_EQ(R, F.Groups().back().get());
    TExtensiongroup* C = F.AddGroup("C", 7);
    EXPECT_EQ(F.AddGroup("other", 7), C);
    EXPECT_EQ(C->Name, "other");
}

TEST(ExtensionFilter, BuiltTexts) {
    TExtensionFilter Empty;
    EXPECT_EQ(Empty.BuildFilter({}, 0, 0, 0), "");
    EXPECT_EQ(Empty.BuildFilter({}, 1, 0, EF_ALLFILES | EF_ANYFILE), "Any files|*.*");

    TExtensionFilter F;
    TExtensiongroup* V = F.AddGroup("Video", 1);
    TExtensiongroup* S = F.AddGroup("Subs", 2);
    F.AddEntry("mkv", "Same", false, V, {1});
    F.AddEntry("avi", "Same", false, V, {1});
    F.AddEntry("srt", "", false, S, {3});
    F.AddEntry("xyz", "", false, nullptr, {});
    // Without EF_BYGROUP each entry is its own line, captioned by its description, else its
    // group's name, else "<ext> files".
    EXPECT_EQ(F.BuildFilter({}, 0, 0, 0), "Same|*.mkv|Same|*.avi|Subs|*.srt|xyz files|*.xyz");
    // Tags {3} keep srt and the untagged xyz but drop the tag-1 videos; EF_SHOWPATTERN appends the
    // patterns to each caption.
    EXPECT_EQ(F.BuildFilter({3}, 1, 0, EF_ALLFILES | EF_SHOWPATTERN),
              "All supported files|*.srt; *.xyz|Subs (*.srt)|*.srt|xyz files (*.xyz)|*.xyz");
    // EF_BYGROUP gives a group one line under the group's name, while an entry without a group
    // keeps its own line; second argument 1 sorts the patterns, and 0 on the next line keeps their
    // order of adding.
    EXPECT_EQ(F.BuildFilter({1}, 1, 0, EF_BYGROUP | EF_ALLFILES),
              "All supported files|*.avi; *.mkv; *.xyz|Video|*.avi; *.mkv|xyz files|*.xyz");
    EXPECT_EQ(F.BuildFilter({1}, 0, 0, EF_BYGROUP), "Video|*.mkv; *.avi|xyz files|*.xyz");
    // A group id nobody has: only the any-file line, no empty all-files line.
    EXPECT_EQ(F.BuildFilter({}, 1, 9, EF_BYGROUP | EF_ALLFILES | EF_ANYFILE), "Any files|*.*");
    EXPECT_EQ(F.BuildFilter({}, 1, 2, EF_BYGROUP | EF_ALLFILES), "All supported files|*.srt|Subs|*.srt");
}

TEST(ExtensionFilter, ProgramsDialogFilters) {
    TExtensionFilter Media, Subs;
    FillMediaFilter(Media, nullptr);
    FillSubtitleFilter(Subs, nullptr);
    EXPECT_EQ(Media.Extensions({}).size(), 26u);
    EXPECT_EQ(Subs.Extensions({1, 2}).size(), 0u);
    std::string M = BuildMediaFilter(Media);
    // Up to the second '|' is the first line's caption and patterns, sorted ignoring case, so
    // "Divx" sits between avs and dvr-ms.
    EXPECT_EQ(M.substr(0, M.find('|', M.find('|') + 1)),
              "All supported files|*.3gp; *.asf; *.avi; *.avs; *.Divx; *.dvr-ms; *.flv; *.ifo; *.m4a; *.mkv; *.mov; "
              "*.mp4; *.mpeg; *.mpg; *.nsv; *.ogg; *.ogm; *.ps; *.ram; *.rm; *.rmvb; *.tivo; *.ts; *.vob; *.wmv; "
              "*.xvid");
    EXPECT_NE(M.find("|Audio Video Interleave files (*.avi)|*.avi|AviSynth script (*.avs)|*.avs|"), std::string::npos);
    EXPECT_NE(M.find("|Xvid (*.Divx; *.xvid)|*.Divx; *.xvid|Any file (*.*)|*.*"), std::string::npos);
    EXPECT_EQ(BuildSubtitleFilter(Subs),
              "All supported files|*.ass; *.idx; *.srt; *.ssa; *.sub|DVD Subtitle (*.sub)|*.sub|"
              "DVD Subtitle (*.idx)|*.idx|SubRip (*.srt)|*.srt|SubStation Alpha (*.ssa)|*.ssa|"
              "SubStation Alpha V4+ (*.ass)|*.ass|Any file (*.*)|*.*");
    EXPECT_EQ(NameFilters(BuildSubtitleFilter(Subs)),
              (std::vector<std::string>{"All supported files (*.ass *.idx *.srt *.ssa *.sub)", "DVD Subtitle (*.sub)",
                                        "DVD Subtitle (*.idx)", "SubRip (*.srt)", "SubStation Alpha (*.ssa)",
                                        "SubStation Alpha V4+ (*.ass)", "Any file (*.*)"}));
}

TEST(ExtensionFilter, RefillingInAnotherLanguageKeepsEntries) {
    TExtensionFilter Media;
    FillMediaFilter(Media, nullptr);
    std::string Before = BuildMediaFilter(Media);
    size_t Entries = Media.Entries().size();
    FillMediaFilter(Media, [](const std::string& s) { return "X " + s; });
    EXPECT_EQ(Media.Entries().size(), Entries);
    EXPECT_EQ(Media.Entries()[0]->Description, "Windows AVI");
    std::string After = BuildMediaFilter(Media);
    // Body drops the first caption with its patterns and the last patterns; the further cut below
    // also drops the any-file caption, leaving only the per-entry lines.
    auto Body = [](const std::string& s) { return s.substr(s.find('|', s.find('|') + 1), s.rfind('|') - s.find('|', s.find('|') + 1)); };
    // Same lines apart from the two captions (the new groups hold no entries).
    EXPECT_EQ(Body(After).substr(0, Body(After).rfind('|')), Body(Before).substr(0, Body(Before).rfind('|')));
    EXPECT_EQ(After.substr(0, After.find('|')), "X All supported files");
}
