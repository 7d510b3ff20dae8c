/*
 * Tests the project model: a collection of titles, each owning a file set of clusters, a stream
 * list, a chapter list and external subtitle files that have streams of their own. The project
 * name and the project file are taken from the titles or follow them, so deleting, extracting,
 * clearing or taking over titles changes both. A title's default subtitle is one (file, stream)
 * pair, where file -1 means an internal stream and (-1, -1) means none. That pair is kept in step
 * with each external stream's own flag as streams and files are added and removed. Helpers build
 * titles with a stored file or with subtitle languages, and the fixture writes subtitle files to a
 * temporary folder before they are read.
 */
#include "engine/project/U_VTHelper.h"

#include <gtest/gtest.h>

#include "tests/support/TempDir.h"

namespace orv {
namespace {

using test::TempDir;
using test::WriteFile;

// Adds a title whose file set holds one cluster with one stored file, which is where the derived
// project name is read from.
TVideoSegmentstorage& TitleWithFile(TVideo_segments_collection& P, const std::string& FileName) {
    TVideoSegmentstorage& T = P.Add();
    AddStoredFile(T.FileSet().Add().Cluster()).FileName = FileName;
    return T;
}

TEST(ProjectName, DerivedStoredAndCleared) {
    TVideo_segments_collection P;
    EXPECT_EQ(P.Project_Name(), "New Project");
    // The directory and extension are dropped and the surrounding spaces and tab are trimmed,
    // giving "My Film".
    TitleWithFile(P, "/films/ \t My Film  .avi");
    EXPECT_EQ(P.Project_Name(), "My Film");
    // A stored name takes precedence over the derived one for as long as it is set.
    P.SetProject_Name("Stored");
    EXPECT_EQ(P.Project_Name(), "Stored");
    TitleWithFile(P, "/films/other.avi");
    P.Delete(1);  // two titles: the name stays
    EXPECT_EQ(P.Project_Name(), "Stored");
    P.Delete(0);  // the only title
    EXPECT_EQ(P.Project_Name(), "New Project");
    TitleWithFile(P, "/films/a.avi");
    P.SetProject_Name("X");
    // Extracting the only title clears the stored name, just as deleting it does.
    P.ExtractTitle(0);
    EXPECT_EQ(P.StoredProject_Name(), "");
    // A title without files gives no name of its own.
    P.Add();
    EXPECT_EQ(P.Project_Name(), "New Project");
    // An index past Count throws instead of returning an item.
    EXPECT_THROW(P.GetItem(5), std::out_of_range);
}

// The project file goes with the titles: kept while one is left, forgotten with the last one,
// moved with the titles to the project that takes them over.
TEST(ProjectFile, FollowsTheTitles) {
    TVideo_segments_collection P;
    TitleWithFile(P, "/films/a.avi");
    TitleWithFile(P, "/films/b.avi");
    P.SetProjectFile("/projects/p.Orvdoc");
    P.Delete(1);
    // One title is still left, so the project file is kept.
    EXPECT_EQ(P.ProjectFile(), "/projects/p.Orvdoc");
    P.Delete(0);
    EXPECT_EQ(P.ProjectFile(), "");

    TitleWithFile(P, "/films/a.avi");
    P.SetProjectFile("/projects/p.Orvdoc");
    P.ExtractTitle(0);
    // Extracting the last title forgets the file, and so does Clear below.
    EXPECT_EQ(P.ProjectFile(), "");
    TitleWithFile(P, "/films/a.avi");
    P.SetProjectFile("/projects/p.Orvdoc");
    P.Clear();
    EXPECT_EQ(P.ProjectFile(), "");

    TVideo_segments_collection Loaded;
    TitleWithFile(Loaded, "/films/c.avi");
    Loaded.SetProjectFile("/projects/q.Orvdoc");
    TitleWithFile(P, "/films/a.avi");
    P.SetProjectFile("/projects/p.Orvdoc");
    // TakeOver moves the project file along with the titles: P gets q and Loaded is left with
    // none.
    P.TakeOver(Loaded);
    EXPECT_EQ(P.ProjectFile(), "/projects/q.Orvdoc");
    EXPECT_EQ(Loaded.ProjectFile(), "");
}

// Gathers chapter starts in list order.
std::vector<std::int64_t> Starts(const TChapter_collection& C) {
    std::vector<std::int64_t> S;
    for (int i = 0; i < C.Count(); ++i) S.push_back(C.GetItem(i).start);
    return S;
}

TEST(Chapters, AddEveryAddAtAndMoveKeepTheOrder) {
    TVideo_segments_collection P;
    TChapter_collection& C = P.Add().Chapters();
    // On an empty list, AddEvery appends three chapters spaced 300000 apart counting from 0 and
    // returns the last one.
    EXPECT_EQ(C.AddEvery(3, 300000)->start, 900000);
    EXPECT_EQ(Starts(C), (std::vector<std::int64_t>{300000, 600000, 900000}));
    C.Clear();
    C.Add().start = 100000;
    // With a chapter already at 100000, the new ones continue from the last start: 400000, 700000,
    // 1000000.
    C.AddEvery(3, 300000);
    EXPECT_EQ(Starts(C), (std::vector<std::int64_t>{100000, 400000, 700000, 1000000}));
    // A count of zero adds nothing and returns nullptr.
    EXPECT_EQ(C.AddEvery(0, 1), nullptr);

    C.Clear();
    // A start of zero or below is refused with -1. Otherwise AddAt returns the sorted position, so
    // 120000 between 60000 and 180000 gives 1.
    EXPECT_EQ(C.AddAt(0), -1);
    EXPECT_EQ(C.AddAt(-5), -1);
    C.AddAt(180000);
    C.AddAt(60000);
    EXPECT_EQ(C.AddAt(120000), 1);
    EXPECT_EQ(Starts(C), (std::vector<std::int64_t>{60000, 120000, 180000}));
    // MoveTo changes the start and re-sorts, so the chapter at 60000 ends up last.
    C.MoveTo(0, 500000);
    EXPECT_EQ(Starts(C), (std::vector<std::int64_t>{120000, 180000, 500000}));
    // Starts are milliseconds: 500000 ms = 500 s = 8 min 20 s.
    EXPECT_EQ(C.GetItem(2).StartMinutes(), 8);
    EXPECT_EQ(C.GetItem(2).StartSeconds(), 20);
    // As a day fraction, the start is divided by 86400000 ms per day.
    EXPECT_DOUBLE_EQ(C.GetItem(0).StartAsDateTime(), 120000.0 / 86400000.0);
}

// A title with internal subtitle streams in the given languages and external files with
// streams in the given languages.
TVideoSegmentstorage& TitleWithSubtitles(TVideo_segments_collection& P, const std::vector<std::string>& Internal,
                                         const std::vector<std::vector<std::string>>& External) {
    // Each internal language adds an audio stream before its subtitle stream, after one video
    // stream.
    TVideoSegmentstorage& T = P.Add();
    T.Streams().Add().stream_type = ST_VIDEO;
    for (const auto& L : Internal) {
        T.Streams().Add().stream_type = ST_AUDIO;
        Tsegment_stream& S = T.Streams().Add();
        S.stream_type = ST_SUBTITLE;
        S.language = L;
    }
    for (const auto& File : External) {
        TExternal_Subt& F = T.External_Subts().Add();
        for (const auto& L : File) F.Streams().Add().language = L;
    }
    return T;
}

// Reads the external stream's own flag, which the tests compare against the title's (file, stream)
// pair.
bool Flag(TVideoSegmentstorage& T, int File, int Stream) {
    return T.External_Subts().GetItem(File).Streams().GetItem(Stream).DefaultStream();
}

TEST(DefaultSubtitle, ChosenByLanguage) {
    TVideo_segments_collection P;
    TVideoSegmentstorage& A = TitleWithSubtitles(P, {"en", "fr"}, {{"fr"}});
    // SubtitleStream and the two counts index only streams of their own kind, so two languages
    // give two of each.
    EXPECT_EQ(A.SubtitleStreamCount(), 2);
    EXPECT_EQ(A.AudioStreamCount(), 2);
    EXPECT_EQ(A.SubtitleStream(1)->language, "fr");
    EXPECT_EQ(A.SubtitleStream(2), nullptr);
    // Internal streams are searched first, so the internal "fr" wins over the external file's
    // "fr".
    EXPECT_TRUE(A.ChooseDefaultSubtitle("fr"));
    EXPECT_TRUE(A.IsDefaultSubtitle(-1, 1));

    TVideoSegmentstorage& B = TitleWithSubtitles(P, {"en"}, {{"de", "nl"}, {"es", "fr"}});
    // The internal stream is "en", so the search goes through the files in order and finds "fr" at
    // file 1, stream 1, whose flag is set too.
    EXPECT_TRUE(B.ChooseDefaultSubtitle("fr"));
    EXPECT_TRUE(B.IsDefaultSubtitle(1, 1));
    EXPECT_TRUE(Flag(B, 1, 1));
    EXPECT_FALSE(B.ChooseDefaultSubtitle("FR"));  // case counts
    // A choice that finds nothing clears the default to (-1, -1).
    EXPECT_TRUE(B.IsDefaultSubtitle(-1, -1));
    EXPECT_TRUE(B.NoDefaultSubtitle());
    EXPECT_FALSE(Flag(B, 1, 1));  // no stream keeps the flag of a default that is gone

    // A stream the input leaves out is never on the disc: the next stream of the language is.
    TVideoSegmentstorage& C = TitleWithSubtitles(P, {"fr", "de", "fr"}, {{"de"}});
    C.SubtitleStream(0)->LeftOut = true;
    // Subtitle 0 is left out, so the second internal "fr", subtitle 2, is chosen.
    EXPECT_TRUE(C.ChooseDefaultSubtitle("fr"));
    EXPECT_TRUE(C.IsDefaultSubtitle(-1, 2));
    C.SubtitleStream(1)->LeftOut = true;
    // The internal "de" is left out as well, so the external file's "de" is taken.
    EXPECT_TRUE(C.ChooseDefaultSubtitle("de"));
    EXPECT_TRUE(C.IsDefaultSubtitle(0, 0));
}

TEST(DefaultSubtitle, TheFlagWriterKeepsOneDefaultPerTitle) {
    TVideo_segments_collection P;
    TVideoSegmentstorage& T = TitleWithSubtitles(P, {"en"}, {{"a", "b"}, {"c"}});
    TVideoSegmentstorage& Other = TitleWithSubtitles(P, {}, {{"x"}});
    Other.External_Subts().GetItem(0).Streams().GetItem(0).SetDefaultStream(true);

    // Setting an external stream's flag makes it the title's default.
    T.External_Subts().GetItem(0).Streams().GetItem(1).SetDefaultStream(true);
    EXPECT_TRUE(T.IsDefaultSubtitle(0, 1));
    T.External_Subts().GetItem(1).Streams().GetItem(0).SetDefaultStream(true);
    EXPECT_TRUE(T.IsDefaultSubtitle(1, 0));
    // Moving the default to another stream clears the old stream's flag, so at most one flag in
    // the title stays set.
    EXPECT_FALSE(Flag(T, 0, 1));
    EXPECT_TRUE(Flag(Other, 0, 0));                                              // another title is not touched
    T.External_Subts().GetItem(0).Streams().GetItem(0).SetDefaultStream(false);  // already False: nothing
    EXPECT_TRUE(T.IsDefaultSubtitle(1, 0));
    // Clearing the flag of the current default leaves the title with no default.
    T.External_Subts().GetItem(1).Streams().GetItem(0).SetDefaultStream(false);
    EXPECT_TRUE(T.IsDefaultSubtitle(-1, -1));

    T.SetDefaultSubtitle(0, 0, true);
    EXPECT_TRUE(T.IsDefaultSubtitle(0, 0));
    // An internal default clears the external flag that was set by the previous call.
    T.SetDefaultSubtitle(-1, 0, true);
    EXPECT_TRUE(T.IsDefaultSubtitle(-1, 0));
    EXPECT_FALSE(Flag(T, 0, 0));
    // A negative stream number with file -1 means no default.
    T.SetDefaultSubtitle(-1, -7, true);
    EXPECT_TRUE(T.IsDefaultSubtitle(-1, -1));
    // A file number past the title's external files throws.
    EXPECT_THROW(T.SetDefaultSubtitle(5, 0, true), std::out_of_range);

    // A stream in no title only keeps its flag.
    TExternal_Subt_Streams_Collection Loose(nullptr);
    // The collection has a null owner, so no title's default is updated.
    TExternal_Subt_Stream& S = Loose.Add();
    S.SetDefaultStream(true);
    EXPECT_TRUE(S.DefaultStream());
}

// Removing a file or a stream never leaves the title's default pointing elsewhere.
TEST(DefaultSubtitle, FollowsRemovedFilesAndStreams) {
    TVideo_segments_collection P;
    TVideoSegmentstorage& T = TitleWithSubtitles(P, {}, {{"a"}, {"b", "c", "d"}, {"e"}});
    Texternal_subt_collection& Files = T.External_Subts();
    // The default is set at file 1, stream 2 ("d").
    Files.GetItem(1).Streams().GetItem(2).SetDefaultStream(true);
    Files.GetItem(1).Streams().Delete(0);  // an earlier stream of the same file
    // Deleting an earlier stream shifts the default's stream number from 2 to 1.
    EXPECT_TRUE(T.IsDefaultSubtitle(1, 1));
    Files.Delete(0);  // an earlier file
    // Deleting an earlier file shifts its file number from 1 to 0, and the stream keeps its flag.
    EXPECT_TRUE(T.IsDefaultSubtitle(0, 1));
    EXPECT_TRUE(Flag(T, 0, 1));
    Files.Delete(1);  // a later file
    EXPECT_TRUE(T.IsDefaultSubtitle(0, 1));
    Files.Delete(0);  // the default's own file
    EXPECT_TRUE(T.IsDefaultSubtitle(-1, -1));

    TVideoSegmentstorage& U = TitleWithSubtitles(P, {}, {{"a", "b"}});
    U.External_Subts().GetItem(0).Streams().GetItem(1).SetDefaultStream(true);
    // Deleting the default stream itself leaves no default.
    U.External_Subts().GetItem(0).Streams().Delete(1);
    EXPECT_TRUE(U.NoDefaultSubtitle());
    U.External_Subts().GetItem(0).Streams().GetItem(0).SetDefaultStream(true);
    // Clearing all files also drops an external default.
    U.External_Subts().Clear();
    EXPECT_TRUE(U.IsDefaultSubtitle(-1, -1));
    // An internal default is not touched by removing files.
    U.SetDefaultSubtitle(-1, 0, true);
    U.External_Subts().Add();
    U.External_Subts().Delete(0);
    EXPECT_TRUE(U.IsDefaultSubtitle(-1, 0));
}

TEST(TitleCopy, CopiesEveryStoredPropertyAndTheDefault) {
    TVideo_segments_collection P;
    TVideoSegmentstorage& A = TitleWithSubtitles(P, {"en"}, {{"de", "fr"}});
    A.friendly_name = "A";
    TAvFileCluster& C = A.FileSet().Add();
    TFileAtom& F = AddStoredFile(C.Cluster());
    F.FileName = "/x/a.avi";
    F.SetFileSize(10);
    C.aspect_ratio = 1.5f;
    C.GroupIndex = 3;
    C.Input = reinterpret_cast<TAv_input_file*>(&A);  // a link that is never copied
    A.Chapters().AddAt(5000);
    A.External_Subts().type_setting_list().Add()->SetName("S1");
    A.External_Subts().GetItem(0).Streams().GetItem(0).FrameCount = 12;
    A.SetDefaultSubtitle(-1, 0, true);

    TVideoSegmentstorage& B = P.Add();
    // Assign copies stored settings from A into an existing title of the same project.
    B.Assign(A);
    EXPECT_EQ(B.friendly_name, "A");
    EXPECT_EQ(B.FileSet().GetItem(0).Cluster().GetItem(0).FileName, "/x/a.avi");
    EXPECT_EQ(B.FileSet().GetItem(0).Cluster().GetItem(0).FileSize(), 10);
    // The cluster's path is derived from the copied file name as its directory with the trailing
    // slash.
    EXPECT_EQ(B.FileSet().GetItem(0).Cluster().Path(), "/x/");
    EXPECT_EQ(B.FileSet().GetItem(0).aspect_ratio, 1.5f);
    EXPECT_EQ(B.FileSet().GetItem(0).GroupIndex, 3);
    // The input link is not copied, so the copy starts without an opened input.
    EXPECT_EQ(B.FileSet().GetItem(0).Input, nullptr);
    // A video stream, an audio stream and the "en" subtitle stream.
    EXPECT_EQ(B.Streams().Count(), 3);
    EXPECT_EQ(B.Chapters().GetItem(0).start, 5000);
    EXPECT_EQ(B.External_Subts().type_setting_list().GetItem(0)->Name(), "S1");
    EXPECT_EQ(B.External_Subts().GetItem(0).Streams().GetItem(1).language, "fr");
    EXPECT_EQ(B.External_Subts().GetItem(0).Streams().GetItem(0).FrameCount, 12);
    EXPECT_TRUE(B.IsDefaultSubtitle(-1, 0));

    A.External_Subts().GetItem(0).Streams().GetItem(1).SetDefaultStream(true);
    TVideoSegmentstorage& D = P.Add();
    // An external default is copied as the pair and as the copied stream's flag.
    D.Assign(A);
    EXPECT_TRUE(D.IsDefaultSubtitle(0, 1));
    EXPECT_TRUE(Flag(D, 0, 1));
    EXPECT_TRUE(A.IsDefaultSubtitle(0, 1));  // the source keeps its own
}

TEST(FileSet, PreviousPartInputByGroup) {
    TVideo_segments_collection P;
    TAvFileSet& Set = P.Add().FileSet();
    TAvFileCluster& A = Set.Add();
    TAvFileCluster& B = Set.Add();
    TAvFileCluster& C = Set.Add();
    A.GroupID = B.GroupID = 7;
    A.GroupIndex = 0;
    B.GroupIndex = 1;
    C.GroupID = 8;
    C.GroupIndex = 1;
    A.Input = reinterpret_cast<TAv_input_file*>(&A);
    // PreviousPartInput returns the Input of the cluster with the same GroupID and GroupIndex one
    // lower.
    EXPECT_EQ(B.PreviousPartInput(), A.Input);
    EXPECT_EQ(A.PreviousPartInput(), nullptr);
    // C is in group 8, and that group has no part with index 0, so there is no previous input.
    EXPECT_EQ(C.PreviousPartInput(), nullptr);
    // duration_from_user is in microseconds: 86400000000 per day, so half of that is 0.5.
    A.duration_from_user = 86400000000LL / 2;
    EXPECT_DOUBLE_EQ(A.DurationAsDateTime(), 0.5);
}

TEST(StreamType, FromTheLibrarysMediaType) {
    // The numbers follow the media type numbering of the FFmpeg libraries. Data and attachments
    // both map to ST_DATA, and anything outside -1..4 maps to ST_UNKNOWN.
    EXPECT_EQ(StreamTypeOfMediaType(-1), ST_UNKNOWN);
    EXPECT_EQ(StreamTypeOfMediaType(0), ST_VIDEO);
    EXPECT_EQ(StreamTypeOfMediaType(1), ST_AUDIO);
    EXPECT_EQ(StreamTypeOfMediaType(2), ST_DATA);
    EXPECT_EQ(StreamTypeOfMediaType(3), ST_SUBTITLE);
    EXPECT_EQ(StreamTypeOfMediaType(4), ST_DATA);  // attachment
    EXPECT_EQ(StreamTypeOfMediaType(5), ST_UNKNOWN);
}

TEST(MenuSettings, DefaultsAndChangeEvents) {
    TMenuStorage M;
    EXPECT_TRUE(M.present());
    EXPECT_EQ(M.entries_per_pages(), 4);
    EXPECT_EQ(M.title, "Menu");
    EXPECT_EQ(M.background, "kvu.jpg");
    EXPECT_EQ(M.Items_Font().Size(), 18);
    EXPECT_EQ(M.Items_Font().Style, fsBold);
    EXPECT_EQ(M.Title_Font().Size(), 24);
    EXPECT_EQ(M.Title_Font().Style, fsBold | fsUnderline);
    EXPECT_EQ(M.Title_Font().Color, 0xFFFFFFu);
    EXPECT_EQ(M.buttons_normal_color, 0x00FFFFu);

    int Changes = 0;
    // OnChange must receive the menu itself as sender.
    M.OnChange = [&](TObject* Sender) {
        EXPECT_EQ(Sender, &M);
        ++Changes;
    };
    M.Setpresent(true);
    M.Setentries_per_pages(4);
    // Setting a value equal to the current one fires no change.
    EXPECT_EQ(Changes, 0);
    M.Setpresent(false);
    M.Setentries_per_pages(6);
    EXPECT_EQ(Changes, 2);
    M.Setentries_per_pages(0);
    // entries_per_pages is clamped to 1..10, so 0 gives 1 and 200 gives 10.
    EXPECT_EQ(M.entries_per_pages(), 1);
    M.Setentries_per_pages(200);
    EXPECT_EQ(M.entries_per_pages(), 10);
    M.title = "T";
    // SetDefaults restores the values checked at the top, including the title text.
    M.SetDefaults();
    EXPECT_TRUE(M.present());
    EXPECT_EQ(M.entries_per_pages(), 4);
    EXPECT_EQ(M.title, "Menu");

    TMenuStorage Copy;
    M.Setpresent(false);
    M.Items_Font().Name = "Arial";
    // Assign copies both the flag and the font settings.
    Copy.Assign(M);
    EXPECT_FALSE(Copy.present());
    EXPECT_EQ(Copy.Items_Font().Name, "Arial");
}

// --- External subtitle files ---

class ExternalSubtitles : public ::testing::Test {
protected:
    // Adds an external entry for a path in the temporary folder; the tests write the file
    // themselves before reading it.
    TExternal_Subt& File(const std::string& Name) {
        TExternal_Subt& F = Title.External_Subts().Add();
        F.filename = Tmp.file(Name);
        return F;
    }
    TempDir Tmp;
    // Project is declared before Title, so it is constructed first, which Title's initializer
    // depends on.
    TVideo_segments_collection Project;
    TVideoSegmentstorage& Title = Project.Add();
};

// Two cues, so the one stream it yields has a FrameCount of 2.
const char* const Srt = "1\n00:00:01,000 --> 00:00:02,000\nOne\n\n2\n00:00:03,000 --> 00:00:04,000\nTwo\n";

// Builds a script with a Default and a Sign style and the given number of events for each. The
// event counts must stay below 10, because each start time has room for one seconds digit.
std::string Ssa(int DefaultEvents, int SignEvents) {
    std::string S =
        "[Script Info]\nScriptType: v4.00+\n\n[V4+ Styles]\n"
        "Format: Name, Fontname, Fontsize, PrimaryColour, Bold, Italic, Alignment\n"
        "Style: Default,Arial,20,&H00FFFFFF,0,0,2\nStyle: Sign,Arial,30,&H0000FFFF,0,-1,8\n\n[Events]\n"
        "Format: Layer, Start, End, Style, Text\n";
    for (int i = 0; i < DefaultEvents; ++i)
        S += "Dialogue: 0,0:00:0" + std::to_string(i) + ".00,0:00:09.00,Default,Hi\n";
    for (int i = 0; i < SignEvents; ++i) S += "Dialogue: 0,0:00:0" + std::to_string(i) + ".00,0:00:09.00,Sign,Exit\n";
    return S;
}

TEST_F(ExternalSubtitles, TextFilesTakeTheGivenLanguage) {
    WriteFile(Tmp.file("a.srt"), Srt);
    TExternal_Subt& F = File("a.srt");
    // Text formats carry no language of their own, so the given language is used, and FrameCount
    // is the number of cues.
    ASSERT_TRUE(F.ReadStreams("fr"));
    EXPECT_EQ(F.Format, SFF_SRT);
    ASSERT_EQ(F.Streams().Count(), 1);
    EXPECT_EQ(F.Streams().GetItem(0).language, "fr");
    EXPECT_EQ(F.Streams().GetItem(0).FrameCount, 2);
    EXPECT_EQ(F.Streams().GetItem(0).source_id, 0);

    WriteFile(Tmp.file("b.ssa"), Ssa(2, 1));
    TExternal_Subt& S = File("b.ssa");
    // A "Sign" style set up beforehand, so that reading the file updates it instead of adding a
    // second one.
    Title.External_Subts().type_setting_list().Add()->SetName("Sign");
    ASSERT_TRUE(S.ReadStreams("de"));
    EXPECT_EQ(S.Format, SFF_SSA);
    ASSERT_EQ(S.Streams().Count(), 2);
    EXPECT_EQ(S.Streams().GetItem(1).language, "de");
    EXPECT_EQ(S.Streams().GetItem(1).Style, "Sign");
    EXPECT_EQ(S.Streams().GetItem(1).source_id, 1);
    EXPECT_EQ(S.Streams().GetItem(0).FrameCount, 2);
    // The file's styles were merged: "Sign" updated in place, "Default" added.
    const TTypeSettingList& Styles = Title.External_Subts().type_setting_list();
    ASSERT_EQ(Styles.Count(), 2);
    EXPECT_EQ(Styles.GetItem(0)->Name(), "Sign");
    // The italic setting comes from the file's Sign style line, where Italic is -1.
    EXPECT_TRUE(Styles.GetItem(0)->Font().Italic());
    EXPECT_EQ(Styles.GetItem(1)->Name(), "Default");
    EXPECT_EQ(S.Streams().GetItem(1).TypeSetting(), Styles.GetItem(0));
    S.Streams().GetItem(1).Style = "unknown";
    EXPECT_EQ(S.Streams().GetItem(1).TypeSetting(), Styles.GetItem(0));  // the first style stands in
}

TEST_F(ExternalSubtitles, VobSubTakesItsOwnLanguages) {
    // Two ids, each followed by its timestamps: two for "fr" and one for "ger" with index 3.
    WriteFile(Tmp.file("v.idx"),
              "size: 720x576\nid: fr, index: 0\ntimestamp: 00:00:01:000, filepos: 000000000\n"
              "id: ger, index: 3\ntimestamp: 00:00:02:000, filepos: 000000800\n"
              "timestamp: 00:00:03:000, filepos: 000001000\n");
    // The companion .sub file must exist for the index to be read.
    WriteFile(Tmp.file("v.sub"), std::string(6144, '\0'));
    TExternal_Subt& F = File("v.idx");
    // The given "en" is not used, because the index names its own languages; "ger" comes out as
    // "de" and index 3 becomes source_id.
    ASSERT_TRUE(F.ReadStreams("en"));
    EXPECT_EQ(F.Format, SFF_SUBIDX);
    ASSERT_EQ(F.Streams().Count(), 2);
    EXPECT_EQ(F.Streams().GetItem(0).language, "fr");
    EXPECT_EQ(F.Streams().GetItem(1).language, "de");
    EXPECT_EQ(F.Streams().GetItem(1).source_id, 3);
    EXPECT_EQ(F.Streams().GetItem(1).FrameCount, 2);
    EXPECT_TRUE(F.UsesFile(Tmp.file("V.SUB")));  // the companion, without regard to case
    EXPECT_TRUE(Title.External_Subts().ContainsFile(Tmp.file("v.idx")));
    EXPECT_FALSE(Title.External_Subts().ContainsFile(Tmp.file("w.idx")));
}

// Reading a file again changes only the frame counts of the streams it already has.
TEST_F(ExternalSubtitles, ReadingAgainRefreshesFrameCountsOnly) {
    WriteFile(Tmp.file("b.ssa"), Ssa(1, 1));
    TExternal_Subt& S = File("b.ssa");
    ASSERT_TRUE(S.ReadStreams("de"));
    S.Streams().GetItem(0).language = "it";
    S.Streams().GetItem(0).Discard = true;
    S.Streams().GetItem(1).Style = "Mine";

    // Now the Default style has three events and Sign has none.
    WriteFile(Tmp.file("b.ssa"), Ssa(3, 0));  // fewer streams now
    ASSERT_TRUE(S.ReadStreams("xx"));
    ASSERT_EQ(S.Streams().Count(), 2);
    EXPECT_EQ(S.Streams().GetItem(0).FrameCount, 3);
    EXPECT_EQ(S.Streams().GetItem(1).FrameCount, 1);  // nothing more to give it
    // Choices the user made on existing streams are kept when the file is read again.
    EXPECT_EQ(S.Streams().GetItem(0).language, "it");
    EXPECT_TRUE(S.Streams().GetItem(0).Discard);
    EXPECT_EQ(S.Streams().GetItem(1).Style, "Mine");

    S.Streams().Delete(1);
    // The file now has two styles, but no stream is added to the one that is left.
    WriteFile(Tmp.file("b.ssa"), Ssa(2, 4));  // more streams than it has
    ASSERT_TRUE(S.ReadStreams("xx"));
    ASSERT_EQ(S.Streams().Count(), 1);
    EXPECT_EQ(S.Streams().GetItem(0).FrameCount, 2);
}

TEST_F(ExternalSubtitles, MissingOrEmptyFilesAreNotRead) {
    TExternal_Subt& Missing = File("none.srt");
    EXPECT_FALSE(Missing.ReadStreams("en"));
    // A failed read leaves the format unknown and adds no streams, so the entry refers to no file.
    EXPECT_EQ(Missing.Format, SFF_UNKNOWN);
    EXPECT_EQ(Missing.Streams().Count(), 0);
    EXPECT_FALSE(Missing.UsesFile(Tmp.file("none.srt")));
    WriteFile(Tmp.file("empty.srt"), "\n\n");
    // A file with only blank lines yields no cues and is not read.
    EXPECT_FALSE(File("empty.srt").ReadStreams("en"));
}

TEST_F(ExternalSubtitles, ChoicesGoToTheReaderByStreamNumber) {
    WriteFile(Tmp.file("b.ssa"), Ssa(1, 1));
    TExternal_Subt& S = File("b.ssa");
    ASSERT_TRUE(S.ReadStreams("de"));
    TExternal_Subt_Stream& Sign = S.Streams().GetItem(1);
    Sign.Discard = true;
    Sign.language = "nl";
    Sign.Style = "Other";
    Sign.user_delay = 1234;
    TSSaSubtitleFile Reader;
    // A setting on the reader beforehand; the test expects it to be gone after ApplyToReader.
    Reader.SetLanguage(5, "zz");
    // Each stream's settings are passed to the reader under its stream number; the call with
    // nullptr is expected to return without effect.
    S.ApplyToReader(&Reader);
    S.ApplyToReader(nullptr);
    EXPECT_EQ(Reader.FirstFileName(), Tmp.file("b.ssa"));
    EXPECT_EQ(Reader.GetFrameCount(1), 1);
    EXPECT_TRUE(Reader.GetDiscard(1));
    EXPECT_EQ(Reader.GetLanguage(1), "nl");
    EXPECT_EQ(Reader.GetStreamName(1), "Other");
    EXPECT_EQ(Reader.GetDelay(1), 1234);
    EXPECT_EQ(Reader.GetLanguage(0), "de");
    EXPECT_EQ(Reader.GetLanguage(5), "");  // the reader was cleared first
    // StreamCount adds up the streams of all of the title's files, which here is one file with two
    // streams.
    EXPECT_EQ(Title.External_Subts().StreamCount(), 2);
}

}  // namespace
}  // namespace orv
