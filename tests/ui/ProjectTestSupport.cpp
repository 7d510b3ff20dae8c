/*
 * Fills project and menu objects with fixed sample data for the project-file tests, and locates
 * the stored golden files they are compared with under the ORV_UI_GOLDEN_DIR directory. Each
 * builder concatenates Dir directly onto every file name, so Dir has to end with a separator.
 * MakeTitlesProjectFiles creates on disk exactly the files BuildTitlesProject names, at the same
 * sizes, so code that checks those files finds them. XmlLint runs the external xmllint program on
 * written output.
 */
#include "tests/ui/ProjectTestSupport.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "tests/support/RunTool.h"
#include "tests/support/TempDir.h"

namespace orv::test {

namespace fs = std::filesystem;

// Joining through fs::path lets Name carry subfolders.
std::string GoldenPath(const std::string& Name) { return (fs::path(ORV_UI_GOLDEN_DIR) / Name).string(); }

std::string GoldenBytes(const std::string& Name) { return ReadFile(GoldenPath(Name)); }

// The names are written as byte escapes so their exact bytes do not depend on how this source file
// is encoded.
void BuildNonAsciiProject(TVideo_segments_collection& Project, TMenuStorage& Menu, const std::string& Dir) {
    Menu.title = "Men\xC3\xBC\t\xC3\x89t\xC3\xA9";
    TVideoSegmentstorage& T = Project.Add();
    T.friendly_name = "\xC3\x89t\xC3\xA9 \xC3\xA0 No\xC3\xABl";
    // The new title gets one file-set entry whose cluster holds one stored file; GetItem(0) below
    // reaches that same entry.
    TFileAtom& F = AddStoredFile(T.FileSet().Add().Cluster());
    // The literal is split after the escape because hex escapes are greedy: without the break, the
    // 'c' of the next letters would be read as part of the escape.
    F.FileName = Dir +
                 "\xC3\x89t\xC3\xA9 \xC3\xA0 No\xC3\xABl/  B\xC3\xBC"
                 "cher \xE2\x80\x93 \xE6\x97\xA5\xE6\x9C\xAC .avi";
    F.SetFileSize(123456789);
    T.FileSet().GetItem(0).file_type = "avi";
}

namespace {

// Appends a new entry, names it and returns a reference into the list so the caller can set its
// other fields.
TTypeSettingEntry& StyleNamed(TTypeSettingList& List, const std::string& Name) {
    TTypeSettingEntry& E = *List.Add();
    E.SetName(Name);
    return E;
}

}  // namespace

// Every field set here is expected to differ from its default, so a write or read that drops a
// field changes the output.
void BuildTitlesProject(TVideo_segments_collection& Project, TMenuStorage& Menu, const std::string& Dir) {
    Menu.Setpresent(false);
    Menu.loop_playback = false;
    Menu.title = "My Holidays";
    Menu.background = Dir + "menu.jpg";
    Menu.Setentries_per_pages(6);
    TTextFont& TF = Menu.Title_Font();
    TF.Name = "DejaVu Sans";
    TF.SetSize(20);
    TF.Style = fsItalic;
    TF.Color = 0x00FF00;
    TF.Pitch = fpVariable;
    Menu.buttons_normal_color = 0x123456;
    Project.SetProject_Name("Holidays");

    {  // Summer & Sea
        TVideoSegmentstorage& T = Project.Add();
        T.friendly_name = "Summer & Sea";
        TAvFileCluster& C = T.FileSet().Add();
        TFileAtom& A = AddStoredFile(C.Cluster());
        A.FileName = Dir + "summer.avi";
        A.SetFileSize(1000);
        // The second part's Cluster_offset of 1000 equals the first part's size of 1000, so it
        // starts where that part ends.
        TFileAtom& B = AddStoredFile(C.Cluster());
        B.FileName = Dir + "summer.avi.001";
        B.SetFileSize(500);
        B.Cluster_offset = 1000;
        C.start_Dts = -3600;
        C.Sync_Ok = true;
        C.duration_from_file = 120000000;
        // The user duration is set below the file's one so the two values can be told apart.
        C.duration_from_user = 90000000;
        C.real_frame_rate = 25;
        C.real_frame_rate_base = 1;
        C.aspect_ratio = 4.0f / 3.0f;
        C.frame_rate = 25;
        C.file_type = "avi";
        Tsegment_stream& V = T.Streams().Add();
        V.description = "mpeg4 (Simple Profile) (FMP4 / 0x34504D46), yuv420p, 160x120 [SAR 1:1 DAR 4:3], 25 tbr";
        V.stream_type = ST_VIDEO;
        V.Dts_Offset = -40000;
        Tsegment_stream& Au = T.Streams().Add();
        Au.stream_index = 1;
        Au.description = "[fre] mp2, 48000 Hz, stereo, s16p, 384 kb/s";
        Au.stream_type = ST_AUDIO;
        Au.language = "fr";
        Au.delay = 250000;
        Au.Pts_Offset = Au.Dts_Offset = 12000;
        Au.Relative_start_time = 5;
        Au.Relative_end_time = 6;
        // The chapters are added out of order, later start first.
        T.Chapters().AddAt(600000);
        T.Chapters().AddAt(300000);
        // The style is created before the stream below refers to it by the name "Default".
        TTypeSettingEntry& Style = StyleNamed(T.External_Subts().type_setting_list(), "Default");
        Style.SetCodePage(1252);
        Style.SetLeftMargin(40);
        TExternal_Subt& S = T.External_Subts().Add();
        S.filename = Dir + "summer.fr.srt";
        S.Format = SFF_SRT;
        TExternal_Subt_Stream& SS = S.Streams().Add();
        SS.Style = "Default";
        SS.language = "fr";
        SS.user_delay = -500;
        SS.SetDefaultStream(true);
    }
    {  // Winter's <Tale>
        TVideoSegmentstorage& T = Project.Add();
        T.friendly_name = "Winter's <Tale>";
        TAvFileCluster& C = T.FileSet().Add();
        TFileAtom& A = AddStoredFile(C.Cluster());
        A.FileName = Dir + "winter.mkv";
        A.SetFileSize(2000);
        C.duration_from_file = C.duration_from_user = 60000000;
        // 30000 / 1001 gives about 29.97, while frame_rate holds the rounded 30.
        C.real_frame_rate = 30000;
        C.real_frame_rate_base = 1001;
        C.aspect_ratio = 16.0f / 9.0f;
        C.frame_rate = 30;
        C.file_type = "matroska,webm";
        Tsegment_stream& V = T.Streams().Add();
        V.description = "h264 (High), yuv420p(progressive), 720x404, 29.97 fps";
        V.stream_type = ST_VIDEO;
        Tsegment_stream& Sub = T.Streams().Add();
        Sub.stream_index = 1;
        Sub.description = "[eng] subrip";
        Sub.stream_type = ST_SUBTITLE;
        Sub.language = "en";
        Tsegment_stream& Att = T.Streams().Add();
        Att.discard = true;
        Att.stream_index = 2;
        Att.description = "[und] ttf";
        Att.stream_type = ST_DATA;
        TTypeSettingList& Styles = T.External_Subts().type_setting_list();
        StyleNamed(Styles, "Default");
        // "Sign" gets non-default font, colour and layout settings; "Default" is left as created.
        TTypeSettingEntry& Sign = StyleNamed(Styles, "Sign");
        Sign.FontRef().Name = "Arial";
        Sign.FontRef().SetSize(20);
        Sign.FontRef().Style = fsItalic;
        Sign.SetCodePage(1256);
        Sign.SetCText(0x00FFFF00);
        Sign.SetAlign(STTA_TOPCENTER);
        Sign.SetOpaqueBox(true);
        Sign.SetWrapStyle(WS_NO_WORDWRAP);
        TExternal_Subt& S = T.External_Subts().Add();
        S.filename = Dir + "winter.ssa";
        S.Format = SFF_SSA;
        TExternal_Subt_Stream& D = S.Streams().Add();
        D.Style = "Default";
        D.language = "de";
        TExternal_Subt_Stream& G = S.Streams().Add();
        // The second stream of the SSA file takes source_id 1 and the "Sign" style.
        G.source_id = 1;
        G.Style = "Sign";
        G.language = "de";
        G.Discard = true;
        T.SetDefaultSubtitle(-1, 0, true);
    }
}

// WriteFile leaves an empty file and truncate extends it to Size without writing data; a failure
// throws runtime_error naming the path.
void MakeSizedFile(const std::string& Path, std::int64_t Size) {
    WriteFile(Path, "");
    if (::truncate(Path.c_str(), Size) != 0) throw std::runtime_error("cannot size " + Path);
}

// The sizes match the ones BuildTitlesProject records: 1000, 500 and 2000.
void MakeTitlesProjectFiles(const std::string& Dir) {
    MakeSizedFile(Dir + "summer.avi", 1000);
    MakeSizedFile(Dir + "summer.avi.001", 500);
    MakeSizedFile(Dir + "winter.mkv", 2000);
    WriteFile(Dir + "summer.fr.srt",
              "1\n00:00:01,000 --> 00:00:02,000\nBonjour\n\n2\n00:00:03,000 --> 00:00:04,000\nSalut\n");
    // The SSA styles carry the same two names, Default and Sign, that the project's streams use.
    WriteFile(Dir + "winter.ssa",
              "[Script Info]\nScriptType: v4.00+\n\n[V4+ Styles]\n"
              "Format: Name, Fontname, Fontsize, PrimaryColour, Bold, Italic, Alignment\n"
              "Style: Default,Arial,20,&H00FFFFFF,0,0,2\nStyle: Sign,Arial,20,&H0000FFFF,0,-1,8\n\n[Events]\n"
              "Format: Layer, Start, End, Style, Text\n"
              "Dialogue: 0,0:00:01.00,0:00:02.00,Default,Hallo\n"
              "Dialogue: 0,0:00:03.00,0:00:04.00,Sign,Bahnhof\n");
}

// Standard output is discarded and standard error is captured; Errors may be null. When the
// program did not start or did not exit, the result is -1 instead of its exit code.
int XmlLint(const std::string& Path, std::string* Errors) {
    TToolOptions O;
    O.Out = TToolStream::Null;
    O.Err = TToolStream::Capture;
    const TToolRun R = RunProgram({"xmllint", "--noout", Path}, O);
    if (Errors) *Errors = R.Err;
    return R.Started && R.Exited ? R.ExitCode : -1;
}

}  // namespace orv::test
