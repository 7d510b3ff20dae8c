// The project tree's texts and rules, without a window.
#include "ui/project_tree/U_ProjectTreeTexts.h"

#include <gtest/gtest.h>

#include "engine/base/Various_utils.h"

namespace orv {
namespace {

// Title durations are given in microseconds, so 90 * Sec is 90 seconds. Chapter times below are in
// milliseconds.
constexpr std::int64_t Sec = 1000000;  // microseconds

// The tests give a title its length through the first file's duration_from_user. A title added
// without a file counts as having no duration.
TVideoSegmentstorage& AddTitle(TVideo_segments_collection& P, const std::string& Name, std::int64_t DurationUs) {
    TVideoSegmentstorage& T = P.Add();
    T.friendly_name = Name;
    T.FileSet().Add().duration_from_user = DurationUs;
    return T;
}

// Returns the new stream by reference so a test can then set delay, Pts_Offset or LeftOut.
Tsegment_stream& AddStream(TVideoSegmentstorage& T, EStreamType Kind, const std::string& Language,
                           const std::string& Description) {
    Tsegment_stream& S = T.Streams().Add();
    S.stream_type = Kind;
    S.language = Language;
    S.description = Description;
    return S;
}

// Each language becomes one stream whose source_id is its position and whose FrameCount is 10 plus
// that position. That is where the "10 entries" and "11 entries" in later texts come from.
TExternal_Subt& AddFile(TVideoSegmentstorage& T, const std::string& Name, E_SubtitleFileFormat Format,
                        std::vector<std::string> Languages) {
    TExternal_Subt& F = T.External_Subts().Add();
    F.filename = Name;
    F.Format = Format;
    for (std::size_t i = 0; i < Languages.size(); ++i) {
        TExternal_Subt_Stream& S = F.Streams().Add();
        S.language = Languages[i];
        S.source_id = static_cast<std::uint8_t>(i);
        S.FrameCount = 10 + static_cast<int>(i);
    }
    return F;
}

// Rounds to the nearest minute with halves up, and never goes below 1. 89.999999 s gives 1, 90 s
// gives 2, and zero or negative durations give 1.
TEST(ProjectTreeTexts, TitleMinutesRoundAtHalfAMinuteAndAreAtLeastOne) {
    struct {
        std::int64_t Us;
        int Minutes;
    } Cases[] = {{0, 1}, {44 * Sec, 1}, {89 * Sec, 1}, {89 * Sec + 999999, 1}, {90 * Sec, 2},
                 {150 * Sec, 3}, {-5 * Sec, 1}, {7200 * Sec, 120}};
    for (const auto& C : Cases) EXPECT_EQ(TitleMinutes(C.Us), C.Minutes) << C.Us;
    TVideo_segments_collection P;
    EXPECT_EQ(TitleNodeText(AddTitle(P, "Holiday", 90 * Sec), {}), "Holiday - (~ 2 min.)");
    // A title without a file has no duration.
    P.Add().friendly_name = "Empty";
    // P[1] has no file, so its duration counts as zero and it shows the minimum of 1 minute.
    EXPECT_EQ(TitleNodeText(P[1], {}), "Empty - (~ 1 min.)");
}

// Pal is chosen only in a narrow band around 25: 24.95 and 25.04 are in it, 24.9 is not. Exactly
// 25, 29.97 and 30 need no pulldown. Below 19.5 frames are duplicated. Everything else, 50
// included, goes to Ntsc with pulldown.
TEST(ProjectTreeTexts, AutomaticTargetFollowsTheFrameRate) {
    struct {
        double Fps;
        const char* Text;
    } Cases[] = {
        {23.976, "Auto target: Ntsc 29.97 Fps, pulldown required"},
        {25.0, "Auto target: Pal 25 Fps, no pulldown required"},
        {15.0, "Auto target: Ntsc 29.97 Fps, by Frame duplication"},
        {19.49, "Auto target: Ntsc 29.97 Fps, by Frame duplication"},
        {19.5, "Auto target: Ntsc 29.97 Fps, pulldown required"},
        {24.95, "Auto target: Pal 25 Fps, pulldown required"},
        {25.04, "Auto target: Pal 25 Fps, pulldown required"},
        {29.97, "Auto target: Ntsc 29.97 Fps, no pulldown required"},
        {30.0, "Auto target: Ntsc 29.97 Fps, no pulldown required"},
        {29.9, "Auto target: Ntsc 29.97 Fps, pulldown required"},
        {24.9, "Auto target: Ntsc 29.97 Fps, pulldown required"},
        {50.0, "Auto target: Ntsc 29.97 Fps, pulldown required"},
    };
    for (const auto& C : Cases) EXPECT_EQ(AutomaticTargetText(C.Fps, {}), C.Text) << C.Fps;
}

// Each group words zero, one and several differently. The audio count skips the video stream, and
// the subtitle total adds internal streams to external ones.
TEST(ProjectTreeTexts, GroupsWordNoneOneAndManyApart) {
    TVideo_segments_collection P;
    TVideoSegmentstorage& T = AddTitle(P, "T", 60 * Sec);
    EXPECT_EQ(TitleGroupText(T, TG_AUDIO, {}), "Audio (no stream)");
    EXPECT_EQ(TitleGroupText(T, TG_SUBTITLES, {}), "No Subtitle stream");
    EXPECT_EQ(TitleGroupText(T, TG_CHAPTERS, {}), "Chapter (no entry)");
    AddStream(T, ST_VIDEO, "", "video");
    AddStream(T, ST_AUDIO, "en", "[eng] ac3");
    EXPECT_EQ(TitleGroupText(T, TG_AUDIO, {}), "Audio (1 stream)");
    AddStream(T, ST_AUDIO, "fr", "[fre] mp2");
    EXPECT_EQ(TitleGroupText(T, TG_AUDIO, {}), "Audio (2 streams)");
    AddStream(T, ST_SUBTITLE, "de", "[ger] dvdsub");
    EXPECT_EQ(TitleGroupText(T, TG_SUBTITLES, {}), "1 Subtitle stream - 1 internal, 0 external");
    AddFile(T, "/films/t.srt", SFF_SRT, {"en"});
    EXPECT_EQ(TitleGroupText(T, TG_SUBTITLES, {}), "2 Subtitle streams - 1 internal, 1 external");
    T.Chapters().AddAt(60000);
    EXPECT_EQ(TitleGroupText(T, TG_CHAPTERS, {}), "Chapter (1 entry)");
    T.Chapters().AddAt(120000);
    EXPECT_EQ(TitleGroupText(T, TG_CHAPTERS, {}), "Chapter (2 entries)");
    EXPECT_EQ(TitleGroupText(T, TG_MENU_TEXT, {}), "Menu text: \"T\"");
    EXPECT_EQ(TitleGroupText(T, TG_DETAILS, {}), "Source Details");
}

// Chapters are added out of order but listed sorted: #01 is 5000 ms and #02 is 65000 ms. Seconds
// are truncated, so 3599999 ms shows 59:59. Minutes do not wrap into hours, so 3600000 ms shows
// 60:00. An index outside 0..3 gives the error text.
TEST(ProjectTreeTexts, ChapterTimesAndIndexErrors) {
    TVideo_segments_collection P;
    TChapter_collection& C = AddTitle(P, "T", 0).Chapters();
    for (std::int64_t Ms : {65000, 5000, 3600000, 3599999}) C.AddAt(Ms);
    EXPECT_EQ(ChapterText(C, 0, {}), "#01 - 0:05");
    EXPECT_EQ(ChapterText(C, 1, {}), "#02 - 1:05");
    EXPECT_EQ(ChapterText(C, 2, {}), "#03 - 59:59");
    EXPECT_EQ(ChapterText(C, 3, {}), "#04 - 60:00");
    EXPECT_EQ(ChapterText(C, 4, {}), "Index error...");
    EXPECT_EQ(ChapterText(C, -1, {}), "Index error...");
}

// Finds the nearest fraction whose terms are at most 100. 2.39 gives 98/41, 150 is held at 100/1,
// and 0.004 gives 0/1 because it lies 0.004 from 0 but 0.006 from 1/100. Zero and negatives give
// 0/1.
TEST(ProjectTreeTexts, AspectFractionsHaveTermsUpToOneHundred) {
    struct {
        double Value;
        int Num, Den;
    } Cases[] = {{16.0 / 9, 16, 9}, {4.0 / 3, 4, 3}, {1.7778, 16, 9}, {2.35, 47, 20}, {1.85, 37, 20},
                 {2.39, 98, 41}, {1.0, 1, 1},      {0.5, 1, 2},       {150.0, 100, 1}, {0.0, 0, 1},
                 {-1.0, 0, 1},  {0.004, 0, 1}};
    for (const auto& C : Cases) {
        const TFraction F = NearestFraction(C.Value);
        EXPECT_EQ(F.Num, C.Num) << C.Value;
        EXPECT_EQ(F.Den, C.Den) << C.Value;
    }
    const TFraction Pi = NearestFraction(3.14159265);
    EXPECT_LE(Pi.Num, 100);
    // Checks the cross product, so any multiple of 22/7 with terms up to 100 passes.
    EXPECT_EQ(Pi.Num * 7, Pi.Den * 22);  // 22/7: 355/113 is out of reach
}

TEST(ProjectTreeTexts, DetailsRowsOfTheFirstCluster) {
    TVideo_segments_collection P;
    // 3723 s plus 45000 us shows as 01:02:03.045.
    TVideoSegmentstorage& T = AddTitle(P, "T", 3723 * Sec + 45000);
    TAvFileCluster& C = T.FileSet()[0];
    C.file_type = "avi";
    C.frame_rate = 25.0f;
    C.aspect_ratio = 1.7778f;
    Tsegment_stream& V = AddStream(T, ST_VIDEO, "", "mpeg4, 640x352");
    V.delay = 120500;
    Tsegment_stream& A = AddStream(T, ST_AUDIO, "en", "[eng] mp3, 48000 Hz");
    // The shown offset is (delay + Pts_Offset) / 1000, truncated toward zero. Video: 120500 / 1000
    // gives 120 ms. Audio: (-200000 + 198500) / 1000 = -1.5, which shows as -1 ms.
    A.delay = -200000;
    A.Pts_Offset = 198500;
    const std::vector<std::string> Rows = {
        "Input file type: avi",
        "Estimated Frame rate: 25.00",
        "Auto target: Pal 25 Fps, no pulldown required",
        "Duration: 01:02:03.045",
        "Aspect ratio: 1.7778 (16:9)",
        "Automatic size: WideScreen (16:9)",
        "Stream count: 2 (click once on a selected stream to change its Offset)",
        "#1 - mpeg4, 640x352, Offset 120 ms",
        "#2 - [eng] mp3, 48000 Hz, Offset -1 ms",
    };
    for (std::size_t r = 0; r < Rows.size(); ++r) EXPECT_EQ(DetailsRowText(T, static_cast<int>(r), {}), Rows[r]) << r;
    // 1.5 leaves the widescreen choice, so the automatic size becomes FullScreen (4:3).
    C.aspect_ratio = 1.5f;
    EXPECT_EQ(DetailsRowText(T, 5, {}), "Automatic size: FullScreen (4:3)");
    // Row 9 lies past the last row, so the text is empty.
    EXPECT_EQ(DetailsRowText(T, 9, {}), "");
}

// StreamDelayForOffset returns the wanted ms times 1000 minus Pts_Offset, with the offset held to
// ±30000 ms, so 40000 acts as 30000. StreamOffsetMs undoes it, turning 250 back into 250.
TEST(ProjectTreeTexts, StreamOffsetsAreLimitedAndLeaveTheFirstTimeStamp) {
    Tsegment_stream S(nullptr);
    S.Pts_Offset = 1234567;
    EXPECT_EQ(StreamDelayForOffset(S, 40000), 30000 * 1000 - 1234567);
    EXPECT_EQ(StreamDelayForOffset(S, -40000), -30000 * 1000 - 1234567);
    S.delay = StreamDelayForOffset(S, 250);
    EXPECT_EQ(StreamOffsetMs(S), 250);
}

TEST(ProjectTreeTexts, StreamAndSubtitleRows) {
    TVideo_segments_collection P;
    TVideoSegmentstorage& T = AddTitle(P, "T", 0);
    EXPECT_EQ(InternalSubtitlesRowText(T, {}), "No internal subtitle stream");
    AddStream(T, ST_SUBTITLE, "en", "[eng] dvdsub");
    AddStream(T, ST_SUBTITLE, "xx", "[xxx] dvdsub");
    EXPECT_EQ(InternalSubtitlesRowText(T, {}), "[en, xx], Internal");
    EXPECT_EQ(AudioStreamText(AddStream(T, ST_AUDIO, "fr", "[fre] ac3, 48000 Hz")), "[fr] - ac3, 48000 Hz");
    // The bracketed prefix of a description is dropped. A stream with no language and only "mp2"
    // therefore shows empty brackets and nothing after the dash.
    EXPECT_EQ(AudioStreamText(AddStream(T, ST_AUDIO, "", "mp2")), "[] - ");

    TExternal_Subt& Srt = AddFile(T, "/films/My.Film.srt", SFF_SRT, {"fr"});
    Srt.Streams()[0].Style = "Yellow";
    TExternal_Subt& Idx = AddFile(T, "/films/vob.idx", SFF_SUBIDX, {"de", "en"});
    // A file row shows the file name without its folder and last extension, so "My.Film" keeps its
    // inner dot. Languages are listed per stream.
    EXPECT_EQ(ExternalFileRowText(Srt, {}), "[fr] My.Film, External SRT");
    EXPECT_EQ(ExternalFileRowText(Idx, {}), "[de, en] vob, External SUB/IDX");

    // No style list yet: the stream's own style name; with a list, the entry it finds (else the first).
    EXPECT_EQ(ExternalSubtitleStreamText(T, 0, 0, {}), "Français[fr] language, \"Yellow\" rendering style, 10 entries");
    T.External_Subts().type_setting_list().Add()->SetName("Big");
    EXPECT_EQ(ExternalSubtitleStreamText(T, 0, 0, {}), "Français[fr] language, \"Big\" rendering style, 10 entries");
    EXPECT_EQ(T.External_Subts().type_setting_list().GetItem(1), nullptr);  // nothing added by looking
    // File 1, stream 1 has no style name and the style list has no second entry, so no style part
    // is shown.
    EXPECT_EQ(ExternalSubtitleStreamText(T, 1, 1, {}), "English[en] language, 11 entries");
    // There is no file 2, so the text is empty.
    EXPECT_EQ(ExternalSubtitleStreamText(T, 2, 0, {}), "");

    EXPECT_EQ(InternalSubtitleStreamText(T, 1, {}), "Unspecified[xx] language");
    // File index -1 marks internal stream 1 as the DVD default. Marking file 1, stream 0
    // afterwards clears the internal mark, so one subtitle carries it here.
    T.SetDefaultSubtitle(-1, 1, true);
    EXPECT_EQ(InternalSubtitleStreamText(T, 1, {}), "<DVD Default> Unspecified[xx] language");
    T.SetDefaultSubtitle(1, 0, true);
    EXPECT_EQ(InternalSubtitleStreamText(T, 1, {}), "Unspecified[xx] language");
    EXPECT_EQ(ExternalSubtitleStreamText(T, 1, 0, {}), "<DVD Default> German[de] language, 10 entries");
}

// A stream the input leaves out is shown, said to be left out, in the window's language.
TEST(ProjectTreeTexts, StreamsTheInputLeavesOutSaySo) {
    TVideo_segments_collection P;
    TVideoSegmentstorage& T = AddTitle(P, "T", 60 * Sec);
    AddStream(T, ST_AUDIO, "fr", "[fre] pcm_s16le, 999 Hz, mono").LeftOut = true;
    AddStream(T, ST_SUBTITLE, "de", "[ger] subrip").LeftOut = true;
    AddStream(T, ST_SUBTITLE, "it", "[ita] subrip");
    // Only the "(left out)" format is translated; every other string comes back unchanged.
    const TTranslate French = [](const std::string& English) {
        return English == "%s (left out)" ? std::string("%s (laissée de côté)") : English;
    };
    EXPECT_EQ(AudioStreamText(T.Streams()[0]), "[fr] - pcm_s16le, 999 Hz, mono (left out)");
    EXPECT_EQ(AudioStreamText(T.Streams()[0], French), "[fr] - pcm_s16le, 999 Hz, mono (laissée de côté)");
    EXPECT_EQ(InternalSubtitleStreamText(T, 0, {}), "German[de] language (left out)");
    EXPECT_EQ(InternalSubtitleStreamText(T, 1, {}), "Italiano[it] language");
}

// Quotes in the title are shown as typed, and only the file name of the background path appears.
TEST(ProjectTreeTexts, MenuTexts) {
    TMenuStorage M;
    M.title = "My \"DVD\"";
    M.background = "/pictures/holiday/beach.jpg";
    const std::vector<std::string> Rows = {
        "Title : \"My \"DVD\"\"", "Background : \"beach.jpg\"", "Auto start playback", "Loop Playback",
        "Sequential playback",    "Title Font : Tahoma, size 24", "Items Font : Tahoma, size 18",
    };
    // MenuRowCount rows are expected, in this order.
    for (int r = 0; r < MenuRowCount; ++r) EXPECT_EQ(MenuRowText(M, r, {}), Rows[static_cast<std::size_t>(r)]) << r;
    EXPECT_EQ(MenuNodeText(M, {}), "Menu - \"My \"DVD\"\"");
}

TEST(ProjectTreeTexts, SummaryAndStatus) {
    TVideo_segments_collection P;
    TSummaryTexts S = SummaryTexts(P, {});
    EXPECT_EQ(S.Segments, "Number of video segments: 0");
    EXPECT_EQ(S.Duration, "Duration: 00:00:00");
    EXPECT_EQ(S.Status, "Drag && drop video files to the list or click the add button");

    // Durations are summed before fractions are dropped: 61.9 s + 3600.5 s = 3662.4 s gives
    // 01:01:02. Truncating each title first would give 01:01:01.
    AddTitle(P, "A", 61 * Sec + 900000);
    AddTitle(P, "B", 3600 * Sec + 500000);
    S = SummaryTexts(P, {});
    EXPECT_EQ(S.Segments, "Number of video segments: 2");
    EXPECT_EQ(S.Duration, "Duration: 01:01:02");
    // 384,000 bytes for each whole second of the total.
    EXPECT_EQ(S.Status, "2 videos, ~ 01:01:02 - " + FormatByteSize(3662LL * 384000) + " on media");
    // More than a day of titles is not wrapped.
    AddTitle(P, "C", 24 * 3600 * Sec);
    EXPECT_EQ(SummaryTexts(P, {}).Duration, "Duration: 25:01:02");
}

// Names, languages and descriptions go in as arguments, never as formats, so "%s%d%n 100%" shows
// as typed. 600 s gives 10 minutes in the translated format.
TEST(ProjectTreeTexts, FormatsAreTranslatedAndOutsideTextIsNeverAFormat) {
    const TTranslate Tr = [](const std::string& E) {
        if (E == "%s - (~ %d min.)") return std::string("%s (env. %d min)");
        if (E == "Audio (%d streams)") return std::string("Son (%d pistes)");
        if (E == "Number of video segments: %d") return std::string("%s broken");  // a faulty translation
        return E;
    };
    TVideo_segments_collection P;
    TVideoSegmentstorage& T = AddTitle(P, "%s%d%n 100%", 600 * Sec);
    EXPECT_EQ(TitleNodeText(T, Tr), "%s%d%n 100% (env. 10 min)");
    AddStream(T, ST_AUDIO, "%s", "[%d%s]%n");
    AddStream(T, ST_AUDIO, "", "");
    EXPECT_EQ(TitleGroupText(T, TG_AUDIO, Tr), "Son (2 pistes)");
    // The bracketed "[%d%s]" prefix is dropped like any other, leaving the literal "%n".
    EXPECT_EQ(AudioStreamText(T.Streams()[0]), "[%s] - %n");
    // A translation that does not fit its arguments shows the translation itself, never garbage.
    EXPECT_EQ(SummaryTexts(P, Tr).Segments, "%s broken");
}

TEST(ProjectTreeTexts, SourceDetails) {
    // With no title, only the prompt is set and every other field stays empty.
    TSourceDetailsTexts D = SourceDetailsTexts(nullptr, {});
    EXPECT_EQ(D.FileType, "Select a file to obtains details");
    EXPECT_EQ(D.Duration + D.StreamCount + D.AspectRatio + D.AutomaticSize + D.Streams, "");

    TVideo_segments_collection P;
    TVideoSegmentstorage& T = AddTitle(P, "T", 5 * Sec);
    T.FileSet()[0].file_type = "matroska,webm";
    T.FileSet()[0].aspect_ratio = 4.0f / 3;
    AddStream(T, ST_VIDEO, "", "h264");
    AddStream(T, ST_AUDIO, "en", "[eng] aac");
    D = SourceDetailsTexts(&T, {});
    EXPECT_EQ(D.FileType, "Input file type: matroska,webm");
    EXPECT_EQ(D.Duration, "Duration: 00:00:05.000");
    // Unlike the details row, this count carries no click hint, and Streams joins the descriptions
    // with CRLF.
    EXPECT_EQ(D.StreamCount, "Stream count: 2");
    EXPECT_EQ(D.AspectRatio, "Aspect ratio: 1.3333 (4:3)");
    EXPECT_EQ(D.AutomaticSize, "Automatic size: FullScreen (4:3)");
    EXPECT_EQ(D.Streams, "h264\r\n[eng] aac");
}

// A lone number means minutes, and "m:s" means minutes and seconds, with spaces allowed around
// parts. Empty parts, three parts, signs, decimals and letters fail.
TEST(ProjectTreeTexts, TypedTimesAndMenuPages) {
    struct {
        const char* Text;
        bool Ok;
        std::int64_t Seconds;
    } Cases[] = {{"1:30", true, 90}, {"5", true, 300},  {" 2 : 05 ", true, 125}, {"0:15", true, 15},
                 {"90:00", true, 5400}, {"", false, 0}, {"1:", false, 0},       {":30", false, 0},
                 {"1:2:3", false, 0}, {"-1", false, 0}, {"abc", false, 0},      {"1.5", false, 0}};
    for (const auto& C : Cases) {
        // S is preset so successful cases show the parser wrote it; failed cases do not check it.
        std::int64_t S = -7;
        EXPECT_EQ(ParseMinSec(C.Text, S), C.Ok) << C.Text;
        if (C.Ok) {
            EXPECT_EQ(S, C.Seconds) << C.Text;
        }
    }
    EXPECT_EQ(MinSecText(90), "01:30");
    // Minutes are padded to two digits and not wrapped into hours, so 6000 s is "100:00".
    EXPECT_EQ(MinSecText(6000), "100:00");
    // Title 6 (index 5) with four entries per page is on page 1.
    EXPECT_EQ(MenuPageOfTitle(5, 4), 1);
    EXPECT_EQ(MenuPageOfTitle(3, 4), 0);
    EXPECT_EQ(MenuPageOfTitle(4, 4), 1);
    // The page is the index divided by entries per page, so index 9 with ten per page is still
    // page 0.
    EXPECT_EQ(MenuPageOfTitle(9, 10), 0);
}

}  // namespace
}  // namespace orv
