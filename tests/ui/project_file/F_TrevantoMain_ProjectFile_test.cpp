/*
 * Checks how a project and its menu are written to and read from project files. Golden files pin
 * the written bytes, and a read of them must give the same bytes back. The ProjectFileOnDisk
 * fixture builds the titles project over real media and subtitle files in a temporary folder. It
 * wires a TProjectFile to that project, the menu and recording prompts, and collects its log.
 * Tests save, then load into the fixture's own model or a second one, and judge the result by the
 * written bytes, the log lines and the prompts.
 */
#include "ui/project_file/F_TrevantoMain_ProjectFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "engine/files/U_FileFog.h"
#include "tests/support/LogCollector.h"
#include "tests/support/RunTool.h"
#include "tests/support/TempDir.h"
#include "tests/ui/ProjectTestSupport.h"
#include "ui/project_file/F_TrevantoMain_ProjectFile_Values.h"
#include "ui/project_file/XmlPropertyStore.h"
#include "ui/project_tree/U_ProjectTreeTexts.h"
#include "tests/support/RequireTool.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using test::GoldenBytes;
using test::ReadFile;
using test::TempDir;
using test::TLogCollector;
using test::TRecordingPrompts;
using test::WriteFile;

// Pairs a golden file's name with the code that builds the model expected to write it.
struct TGolden {
    const char* File;
    std::function<void(TVideo_segments_collection&, TMenuStorage&)> Build;
};

// default.Orvdoc comes from an untouched model, and the other two come from the shared builders
// with their files under /films/.
const TGolden Goldens[] = {
    {"default.Orvdoc", [](TVideo_segments_collection&, TMenuStorage&) {}},
    {"nonascii.Orvdoc",
     [](TVideo_segments_collection& P, TMenuStorage& M) { test::BuildNonAsciiProject(P, M, "/films/"); }},
    {"titles.Orvdoc",
     [](TVideo_segments_collection& P, TMenuStorage& M) { test::BuildTitlesProject(P, M, "/films/"); }},
};

// Every file of the goldens is written exactly, is XML that xmllint accepts, and reads back
// into a model that writes the same bytes.
TEST(ProjectFileGolden, WrittenByteForByteAndReadBackUnchanged) {
    for (const TGolden& G : Goldens) {
        SCOPED_TRACE(G.File);
        TVideo_segments_collection Project;
        TMenuStorage Menu;
        G.Build(Project, Menu);
        const std::string Golden = GoldenBytes(G.File);
        EXPECT_EQ(ProjectFileBytes(Project, Menu), Golden);

        TVideo_segments_collection Read;
        TMenuStorage ReadMenu;
        // Reading straight from the bytes, without a file on disk, must rebuild a model that
        // writes the golden again.
        TProjectDocument Doc(Golden);
        EXPECT_EQ(Doc.AppName(), "Orvandel");
        EXPECT_EQ(Doc.AppVersion(), "2.1.0.110");
        Doc.ReadInto(Read, ReadMenu);
        EXPECT_EQ(ProjectFileBytes(Read, ReadMenu), Golden);
    }
}

TEST(ProjectFileGolden, XmlLintAcceptsThem) {
    // Without xmllint on the path, the test goes through ORV_MISSING instead of running xmllint on
    // each golden.
    if (!test::ProgramOnPath("xmllint")) ORV_MISSING((::testing::Message() << "xmllint is not installed").GetString());
    for (const TGolden& G : Goldens) {
        std::string Errors;
        EXPECT_EQ(test::XmlLint(test::GoldenPath(G.File), &Errors), 0) << G.File << ": " << Errors;
    }
}

TEST(ProjectFileGolden, ReadingKeepsWhatTheWritersDo) {
    TVideo_segments_collection Project;
    TMenuStorage Menu;
    int Changes = 0;
    // Counts calls to the menu's change handler, which the writers of present and
    // entries_per_pages fire.
    Menu.OnChange = [&](TObject*) { ++Changes; };
    TProjectDocument(GoldenBytes("titles.Orvdoc")).ReadInto(Project, Menu);
    EXPECT_FALSE(Menu.present());
    EXPECT_EQ(Menu.entries_per_pages(), 6);
    EXPECT_EQ(Changes, 2);  // present and entries_per_pages went through their writers
    ASSERT_EQ(Project.Count(), 2);
    const TVideoSegmentstorage& Summer = Project.GetItem(0);
    EXPECT_TRUE(Summer.IsDefaultSubtitle(0, 0));
    EXPECT_TRUE(Summer.External_Subts().GetItem(0).Streams().GetItem(0).DefaultStream());
    EXPECT_FLOAT_EQ(Summer.FileSet().GetItem(0).aspect_ratio, 4.0f / 3.0f);
    EXPECT_EQ(Summer.FileSet().GetItem(0).Cluster().GetItem(1).Capacity, 500);
    const TTypeSettingEntry* Sign = Project.GetItem(1).External_Subts().type_setting_list().FindByName("Sign");
    ASSERT_NE(Sign, nullptr);
    EXPECT_TRUE(Sign->RTLReadingOrder());
    EXPECT_EQ(Sign->CText(), 0x00FFFF00u);
    EXPECT_EQ(Sign->Font().Height, -27);
    EXPECT_EQ(Project.Project_Name(), "Holidays");
}

// A project whose files exist: saved, loaded into another window's model, saved again.
class ProjectFileOnDisk : public ::testing::Test {
protected:
    // Dir must be set before the files are made in it; the log collector is attached to File here,
    // once all members exist.
    void SetUp() override {
        Dir = Tmp.str();
        test::MakeTitlesProjectFiles(Dir);
        test::BuildTitlesProject(Project, Menu, Dir);
        Log = std::make_unique<TLogCollector>(File);
    }
    std::string Bytes() const { return ProjectFileBytes(Project, Menu); }

    TempDir Tmp;
    std::string Dir;
    TVideo_segments_collection Project;
    TMenuStorage Menu;
    TRecordingPrompts Prompts;
    // Takes Project, Menu and Prompts, which are declared above it and so are already constructed;
    // putting this member above them would hand it objects not yet built.
    TProjectFile File{Project, Menu, Prompts};
    std::unique_ptr<TLogCollector> Log;
};

TEST_F(ProjectFileOnDisk, SaveLoadSaveIsTheIdentity) {
    // Names with characters beyond ASCII and control characters survive too.
    const std::string Odd = Dir + "Caf\xC3\xA9\ttab\x01.avi";
    test::MakeSizedFile(Odd, 77);
    TVideoSegmentstorage& T = Project.Add();
    T.friendly_name = "line\r\nbreak\x1F";
    // The new title's first set gets one file, whose recorded size matches the 77 bytes written,
    // so the load keeps it.
    AddStoredFile(T.FileSet().Add().Cluster()).FileName = Odd;
    T.FileSet().GetItem(0).Cluster().GetItem(0).SetFileSize(77);

    // The extension given is replaced: holiday.mp4 is saved as holiday.Orvdoc, nothing named .mp4
    // appears, and the project takes the name holiday.
    ASSERT_TRUE(File.Save(Dir + "holiday.mp4"));
    const std::string Saved = Dir + "holiday.Orvdoc";
    EXPECT_FALSE(fs::exists(Dir + "holiday.mp4"));
    EXPECT_EQ(Project.Project_Name(), "holiday");
    EXPECT_TRUE(Log->Contains(EVT_INFO, "Project \"" + Saved + "\" saved."));
    const std::string First = ReadFile(Saved);
    EXPECT_EQ(First, Bytes());

    TVideo_segments_collection Other;
    TMenuStorage OtherMenu;
    TRecordingPrompts OtherPrompts;
    TProjectFile OtherFile(Other, OtherMenu, OtherPrompts);
    TLogCollector OtherLog(OtherFile);
    // A second TProjectFile with its own model and prompts loads the file, so nothing carries over
    // from the saving side.
    ASSERT_TRUE(OtherFile.Load(Saved)) << OtherLog.All();
    EXPECT_TRUE(OtherPrompts.Warnings.empty());
    EXPECT_EQ(ProjectFileBytes(Other, OtherMenu), First);
    // Three titles: the two built in SetUp and the one added above.
    ASSERT_EQ(Other.Count(), 3);
    EXPECT_EQ(Other.GetItem(2).FileSet().GetItem(0).Cluster().GetItem(0).FileName, Odd);
    EXPECT_EQ(Other.GetItem(2).friendly_name, "line\r\nbreak\x1F");
    // The subtitle files were read again: their frame counts are known.
    EXPECT_EQ(Other.GetItem(0).External_Subts().GetItem(0).Streams().GetItem(0).FrameCount, 2);
    EXPECT_EQ(Other.GetItem(1).External_Subts().GetItem(0).Streams().GetItem(1).FrameCount, 1);
}

// The file saved to, and then the file loaded from, is the project's file; a file that is
// refused leaves the project's as it was.
TEST_F(ProjectFileOnDisk, TheFileSavedOrLoadedIsTheProjectFile) {
    EXPECT_EQ(Project.ProjectFile(), "");
    // A name without an extension gets .Orvdoc, and the project records the full path.
    ASSERT_TRUE(File.Save(Dir + "first"));
    EXPECT_EQ(Project.ProjectFile(), Dir + "first.Orvdoc");
    fs::copy_file(Dir + "first.Orvdoc", Dir + "second.Orvdoc");
    ASSERT_TRUE(File.Load(Dir + "second.Orvdoc"));
    EXPECT_EQ(Project.ProjectFile(), Dir + "second.Orvdoc");
    WriteFile(Dir + "bad.Orvdoc", "<Other/>");
    // A root other than Orvandel is refused, and the project keeps the path of the last good load.
    EXPECT_FALSE(File.Load(Dir + "bad.Orvdoc"));
    EXPECT_EQ(Project.ProjectFile(), Dir + "second.Orvdoc");
}

TEST_F(ProjectFileOnDisk, SavedFilePassesXmlLint) {
    if (!test::ProgramOnPath("xmllint")) ORV_MISSING((::testing::Message() << "xmllint is not installed").GetString());
    ASSERT_TRUE(File.Save(Dir + "p"));
    std::string Errors;
    EXPECT_EQ(test::XmlLint(Dir + "p.Orvdoc", &Errors), 0) << Errors;
}

TEST_F(ProjectFileOnDisk, SaveNeedsATitle) {
    Project.Clear();
    // A project without titles is not saved, and no file appears.
    EXPECT_FALSE(File.Save(Dir + "empty"));
    EXPECT_FALSE(fs::exists(Dir + "empty.Orvdoc"));
}

// A save that fails leaves the old file whole and no temporary file behind.
TEST_F(ProjectFileOnDisk, FailedSaveKeepsTheOldFile) {
    const std::string Target = Dir + "keep.Orvdoc";
    // Target first holds text that is no project, so any write to it would show in the bytes read
    // back.
    WriteFile(Target, "the old project");
    Project.SetProject_Name("Before");
    {
        // Writes beyond 100 bytes fail with EFBIG instead of ending the process.
        struct sigaction Ignore = {};
        struct sigaction Old = {};
        Ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGXFSZ, &Ignore, &Old);
        rlimit Saved{};
        ::getrlimit(RLIMIT_FSIZE, &Saved);
        rlimit Small = Saved;
        Small.rlim_cur = 100;
        ::setrlimit(RLIMIT_FSIZE, &Small);
        // The size limit and the signal handling are restored straight after Save, before any
        // check, so the reads and writes that follow are not cut at 100 bytes.
        const bool Ok = File.Save(Target);
        ::setrlimit(RLIMIT_FSIZE, &Saved);
        ::sigaction(SIGXFSZ, &Old, nullptr);
        EXPECT_FALSE(Ok);
    }
    // The old text is still whole, the project name is unchanged, and one error and one prompt
    // report the failure.
    EXPECT_EQ(ReadFile(Target), "the old project");
    EXPECT_EQ(Project.Project_Name(), "Before");
    EXPECT_TRUE(Log->Contains(EVT_ERROR, "could not be saved"));
    ASSERT_EQ(Prompts.Warnings.size(), 1u);
    int Entries = 0;
    // Counts one for each name in the folder that contains .tmp.
    for (const auto& E : fs::directory_iterator(Dir))
        Entries += E.path().filename().string().find(".tmp") != std::string::npos;
    EXPECT_EQ(Entries, 0);

    // A folder in the way and a missing folder fail the same way.
    fs::create_directory(Dir + "busy.Orvdoc");
    // Save appends .Orvdoc, so busy becomes the folder's name, and the folder is left as it is.
    EXPECT_FALSE(File.Save(Dir + "busy"));
    EXPECT_TRUE(fs::is_directory(Dir + "busy.Orvdoc"));
    // A path under folders that don't exist fails as well and also leaves no .tmp entry.
    EXPECT_FALSE(File.Save(Dir + "missing/folder/p"));
    for (const auto& E : fs::directory_iterator(Dir))
        EXPECT_EQ(E.path().filename().string().find(".tmp"), std::string::npos);
}

// A FIFO or a folder at the project's name stays what it is; the reason is logged.
TEST_F(ProjectFileOnDisk, SaveOverAFifoOrFolderIsRefusedWithTheReason) {
    for (const bool Fifo : {true, false}) {
        SCOPED_TRACE(Fifo ? "FIFO" : "folder");
        // The name already ends in .Orvdoc, so Save aims at the FIFO or folder itself.
        const std::string Target = Dir + (Fifo ? "pipe" : "folder") + ".Orvdoc";
        if (Fifo)
            ASSERT_EQ(::mkfifo(Target.c_str(), 0644), 0);
        else
            fs::create_directory(Target);
        EXPECT_FALSE(File.Save(Target));
        EXPECT_TRUE(Fifo ? fs::is_fifo(Target) : fs::is_directory(Target));
        EXPECT_TRUE(Log->Contains(EVT_ERROR, "Project \"" + Target + "\" could not be saved: " +
                                                 (Fifo ? "it is a FIFO" : "it is a folder")))
            << Log->All();
    }
}

// A file named after a newer or older program.
std::string WithVersion(const std::string& Bytes, const std::string& Version) {
    const std::string Old = "<AppVersion>2.1.0.110</AppVersion>";
    std::string R = Bytes;
    R.replace(R.find(Old), Old.size(), Version == "<none>" ? "" : "<AppVersion>" + Version + "</AppVersion>");
    return R;
}

TEST_F(ProjectFileOnDisk, VersionChecks) {
    const std::string Current = Bytes();
    struct TCase {
        const char* FileVersion;
        const char* Program;
        bool Loads;
        bool EarlierWarning;
    };
    const TCase Cases[] = {
        {"2.0.0.94", "2.1.0.110", false, false}, {"2.0.0.95", "2.1.0.110", true, true},
        {"2.0.0.100", "2.1.0.110", true, true},  {"2.0.0.100", "2.0.0.100", true, false},
        {"2.0.0.95", "2.0.0.100", true, true},   {"2.0.0.100", "2.0.0.95", true, false},
        {"3.0", "2.1.0.110", true, false},       {"2.1.0.110", "2.1.0.110", true, false},
        {"", "2.1.0.110", false, false},         {"<none>", "2.1.0.110", false, false},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(std::string(C.FileVersion) + " read by " + C.Program);
        const std::string Path = Dir + "v.Orvdoc";
        WriteFile(Path, WithVersion(Current, C.FileVersion));
        TVideo_segments_collection P;
        TMenuStorage M;
        TRecordingPrompts Box;
        TProjectFile F(P, M, Box);
        // Each case sets the version the program reports as its own.
        F.ProgramVersion = C.Program;
        TLogCollector L(F);
        EXPECT_EQ(F.Load(Path), C.Loads) << L.All();
        // A loaded file gives the fixture's two titles; a refused one leaves the new model empty.
        EXPECT_EQ(P.Count(), C.Loads ? 2 : 0);
        EXPECT_EQ(
            L.Contains(EVT_WARNING, "was created with an earlier version, you should save to update to this version."),
            C.EarlierWarning);
        if (!C.Loads) {
            // A missing element shows as empty brackets in the message.
            const std::string Shown = std::string(C.FileVersion) == "<none>" ? "" : C.FileVersion;
            EXPECT_TRUE(L.Contains(EVT_ERROR, "File \"" + Path + "\" comes from an older version (" + Shown +
                                                  ") that is no longer supported."));
            ASSERT_EQ(Box.Warnings.size(), 1u);
            EXPECT_EQ(Box.Warnings[0],
                      "This project file is too old to be loaded. A more recent project file is needed.");
        }
    }
}

TEST_F(ProjectFileOnDisk, SeventyTitlesLoadAsSixtyFour) {
    TVideo_segments_collection Many;
    // Seventy copies of the second title, named T0 to T69.
    for (int i = 0; i < 70; ++i) {
        TVideoSegmentstorage& T = Many.Add();
        T.Assign(Project.GetItem(1));
        T.friendly_name = "T" + std::to_string(i);
    }
    WriteFile(Dir + "many.Orvdoc", ProjectFileBytes(Many, Menu));
    ASSERT_TRUE(File.Load(Dir + "many.Orvdoc"));
    // The last six are dropped: the project keeps T0 to T63, reports it in the log and prompts
    // nothing.
    ASSERT_EQ(Project.Count(), 64);
    EXPECT_EQ(Project.GetItem(63).friendly_name, "T63");
    EXPECT_TRUE(Log->Contains(
        EVT_WARNING, "This save contains more segments (70) than the limit (64). Last segments will be removed."));
    EXPECT_TRUE(Prompts.Warnings.empty());
}

TEST_F(ProjectFileOnDisk, ChangedFilesRemoveTheirTitle) {
    const std::string Path = Dir + "p.Orvdoc";
    WriteFile(Path, Bytes());
    // The second part of the first title grew; the title's subtitle file is gone too, and
    // is not looked at since the title is removed.
    test::MakeSizedFile(Dir + "summer.avi.001", 501);
    fs::remove(Dir + "summer.fr.srt");
    // The second title lost its SSA file.
    fs::remove(Dir + "winter.ssa");
    int Replaced = 0;
    // Counts how often the project is replaced during this one load.
    File.OnProjectReplaced = [&] { ++Replaced; };
    EXPECT_TRUE(File.Load(Path));
    EXPECT_EQ(Replaced, 1);
    ASSERT_EQ(Project.Count(), 1);
    EXPECT_EQ(Project.GetItem(0).friendly_name, "Winter's <Tale>");
    EXPECT_TRUE(Log->Contains(EVT_WARNING, "File not found or changed: \"" + Dir + "summer.avi.001\""));
    EXPECT_FALSE(Log->Contains(EVT_WARNING, "summer.fr.srt"));
    EXPECT_TRUE(Log->Contains(EVT_WARNING, "Subtitle file not found or changed: \"" + Dir + "winter.ssa\""));
    // Losing its SSA file removes the subtitle but keeps the title.
    EXPECT_EQ(Project.GetItem(0).External_Subts().Count(), 0);
    EXPECT_TRUE(Project.GetItem(0).IsDefaultSubtitle(-1, 0));  // an internal default stays
    // A single prompt sums up every file that could not be loaded.
    ASSERT_EQ(Prompts.Warnings.size(), 1u);
    EXPECT_EQ(Prompts.Warnings[0], "At least one file can't be loaded.\r\nSee the log for more details.");
}

TEST_F(ProjectFileOnDisk, MissingFilesAndSubtitles) {
    const std::string Path = Dir + "p.Orvdoc";
    WriteFile(Path, Bytes());
    fs::remove(Dir + "summer.fr.srt");  // the file of the first title's default subtitle
    fs::remove(Dir + "winter.mkv");
    EXPECT_TRUE(File.Load(Path));
    ASSERT_EQ(Project.Count(), 1);
    const TVideoSegmentstorage& Summer = Project.GetItem(0);
    // Losing the default subtitle's file removes the subtitle and clears the default, so no
    // default remains.
    EXPECT_EQ(Summer.External_Subts().Count(), 0);
    EXPECT_TRUE(Summer.NoDefaultSubtitle());
    EXPECT_TRUE(Summer.IsDefaultSubtitle(-1, -1));
    EXPECT_TRUE(Log->Contains(EVT_WARNING, "File not found or changed: \"" + Dir + "winter.mkv\""));

    // Nothing left: the load says so.
    fs::remove(Dir + "summer.avi");
    // With no title left, the load returns false and the project ends empty.
    EXPECT_FALSE(File.Load(Path));
    EXPECT_EQ(Project.Count(), 0);
}

// A title file that is no regular file (a FIFO or a device in its place) is dropped like a
// missing one, even when the size recorded for it is 0.
TEST_F(ProjectFileOnDisk, TitleFilesThatAreNoRegularFilesDropTheirTitle) {
    const std::string Path = Dir + "p.Orvdoc";
    for (const bool Fifo : {true, false}) {
        SCOPED_TRACE(Fifo ? "FIFO" : "device");
        std::string Text = ProjectFileBytes(Project, Menu);
        const std::string Winter = Dir + "winter.mkv";
        const std::string Target = Fifo ? Winter : std::string("/dev/null");
        // For the device case, the title's path is rewritten to /dev/null; for the FIFO case, the
        // path stays and the file there is replaced below.
        if (!Fifo) Text.replace(Text.find(Winter + "</FileName>"), Winter.size(), Target);
        const std::size_t Size = Text.find("<FileSize>", Text.find(Target + "</FileName>"));
        // The recorded size of that file becomes 0, which also matches what a FIFO or /dev/null
        // reports, so only the kind of file can drop the title; 11 is the length of </FileSize>.
        Text.replace(Size, Text.find("</FileSize>", Size) + 11 - Size, "<FileSize>0</FileSize>");
        WriteFile(Path, Text);
        if (Fifo) {
            fs::remove(Winter);
            ASSERT_EQ(::mkfifo(Winter.c_str(), 0600), 0);
        }
        Log->Lines.clear();
        TVideo_segments_collection Loaded;
        TMenuStorage LoadedMenu;
        // Each pass uses a new reader and model, sharing the fixture's prompts.
        TProjectFile Reader(Loaded, LoadedMenu, Prompts);
        TLogCollector ReaderLog(Reader);
        EXPECT_TRUE(Reader.Load(Path));
        // Only the first title, whose files are regular, remains.
        ASSERT_EQ(Loaded.Count(), 1);
        EXPECT_EQ(Loaded.GetItem(0).friendly_name, Project.GetItem(0).friendly_name);
        EXPECT_TRUE(ReaderLog.Contains(EVT_WARNING, "File not found or changed: \"" + Target + "\""))
            << ReaderLog.All();
    }
}

// Files refused before anything is read leave the project and the menu as they were.
TEST_F(ProjectFileOnDisk, RefusedFilesChangeNothing) {
    const std::string Before = Bytes();
    std::string Valid = Bytes();
    const auto Replace = [&](const std::string& From, const std::string& To) {
        std::string R = Valid;
        R.replace(R.find(From), From.size(), To);
        return R;
    };
    // The project's own title count replaced by Count.
    const auto TitleCount = [&](const std::string& Count) {
        std::string R = Valid;
        const std::size_t At = R.find("<Count>", R.find("<segments>"));
        R.replace(At, R.find("</Count>", At) + 8 - At, "<Count>" + Count + "</Count>");
        return R;
    };
    std::string WrongRoot = Valid;
    // 10 and 11 are the lengths of <Orvandel> and </Orvandel>; only the case of the root differs.
    WrongRoot.replace(WrongRoot.find("<Orvandel>"), 10, "<orvandel>");
    WrongRoot.replace(WrongRoot.rfind("</Orvandel>"), 11, "</orvandel>");
    struct TCase {
        const char* What;
        std::string Bytes;
        const char* Reason;
    };
    // Reason is further text the error must contain; nullptr checks only the general message.
    const TCase Cases[] = {
        {"wrong application", Replace("<AppName>Orvandel</AppName>", "<AppName>Other</AppName>"), nullptr},
        {"wrong root", WrongRoot, "root element"},
        {"not XML", "PK\x03\x04 a zip file", "XML declaration"},
        {"empty", "", "XML declaration"},
        {"bad number", Replace("<start>300000</start>", "<start>3e5</start>"), "segments/Item0/Chapters/Item0/start"},
        {"bad kind", Replace("<stream_type>ST_AUDIO</stream_type>", "<stream_type>ST_RADIO</stream_type>"),
         "stream_type"},
        {"bad flag", Replace("<Sync_Ok>TRUE</Sync_Ok>", "<Sync_Ok>maybe</Sync_Ok>"), "Sync_Ok"},
        {"beyond a float",
         Replace("<aspect_ratio>0000000000ABAAAAFF3F</aspect_ratio>", "<aspect_ratio>1e308</aspect_ratio>"),
         "segments/Item0/FileSet/Item0/aspect_ratio"},
        {"infinite",
         Replace("<frame_rate>00000000000000C80340</frame_rate>", "<frame_rate>0000000000000080FF7F</frame_rate>"),
         "frame_rate"},
        {"huge count", Replace("<Count>2</Count>", "<Count>1000000000</Count>"), "Count"},
        {"negative title count", TitleCount("-1"), "segments/Count: the count \"-1\" is not a number of titles"},
        {"title count of 2^31", TitleCount("2147483648"), "is not a number of titles"},
        {"title count no number", TitleCount("two"), "is not a number of titles"},
        {"truncated", Valid.substr(0, Valid.size() / 2), "line"},
    };
    int Changes = 0;
    // Counts menu writes over all cases; it must stay 0, so each refusal comes before any menu
    // writer runs.
    Menu.OnChange = [&](TObject*) { ++Changes; };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.What);
        Log->Lines.clear();
        Prompts.Warnings.clear();
        const std::string Path = Dir + "bad.Orvdoc";
        WriteFile(Path, C.Bytes);
        EXPECT_FALSE(File.Load(Path));
        EXPECT_EQ(Bytes(), Before);
        EXPECT_TRUE(Log->Contains(EVT_ERROR, "File \"" + Path + "\" is not a valid project file"));
        if (C.Reason) {
            EXPECT_TRUE(Log->Contains(EVT_ERROR, C.Reason)) << Log->All();
        }
        ASSERT_EQ(Prompts.Warnings.size(), 1u);
        EXPECT_EQ(Prompts.Warnings[0], "This file doesn't seem to be a valid Orvandel project file.");
    }
    EXPECT_EQ(Changes, 0);
    // A file that does not exist is refused too; only the model is checked here.
    EXPECT_FALSE(File.Load(Dir + "no such file.Orvdoc"));
    EXPECT_EQ(Bytes(), Before);
    // What is no regular file is named for what it is, and never waited on.
    const std::string Fifo = Dir + "pipe.Orvdoc";
    ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
    // The FIFO and /dev/null are each refused with their kind named in the error, and no open
    // error is logged.
    for (const std::string& Path : {Fifo, std::string("/dev/null")}) {
        Log->Lines.clear();
        EXPECT_FALSE(File.Load(Path));
        EXPECT_TRUE(Log->Contains(EVT_ERROR, Path == Fifo ? "it is a FIFO, not a file" : "it is a device, not a file"))
            << Log->All();
        EXPECT_FALSE(Log->Contains(EVT_ERROR, "No such file or directory")) << Log->All();
    }
    EXPECT_EQ(Bytes(), Before);
}

// A project file without titles loads as an empty project and says so.
TEST_F(ProjectFileOnDisk, ProjectWithoutTitlesIsNamed) {
    TVideo_segments_collection Empty;
    TMenuStorage EmptyMenu;
    const std::string Path = Dir + "empty.Orvdoc";
    WriteFile(Path, ProjectFileBytes(Empty, EmptyMenu));
    // The bytes of an empty model are well formed, yet the load returns false and names the file
    // in a warning.
    EXPECT_FALSE(File.Load(Path));
    EXPECT_EQ(Project.Count(), 0);
    EXPECT_TRUE(Log->Contains(EVT_WARNING, "Project \"" + Path + "\" holds no title")) << Log->All();
}

// Values the rules read leniently: numbers that are not numbers, other Boolean words.
TEST_F(ProjectFileOnDisk, LenientValues) {
    std::string B = Bytes();
    const auto Replace = [&](const std::string& From, const std::string& To) {
        B.replace(B.find(From), From.size(), To);
    };
    // Each value below is one the program's own writing would not produce: a word for a number,
    // another Boolean word, a page size of 0, a number for a colour, and a colour name in
    // capitals.
    Replace("<GroupID>0</GroupID>", "<GroupID>zero</GroupID>");
    Replace("<Sync_Ok>TRUE</Sync_Ok>", "<Sync_Ok>n</Sync_Ok>");
    Replace("<entries_per_pages>6</entries_per_pages>", "<entries_per_pages>0</entries_per_pages>");
    Replace("<buttons_selected_color>clRed</buttons_selected_color>",
            "<buttons_selected_color>65280</buttons_selected_color>");
    Replace("<buttons_normal_color>1193046</buttons_normal_color>",
            "<buttons_normal_color>CLAQUA</buttons_normal_color>");
    Replace("<aspect_ratio>0000000000ABAAAAFF3F</aspect_ratio>", "<aspect_ratio>1.5</aspect_ratio>");
    WriteFile(Dir + "p.Orvdoc", B);
    ASSERT_TRUE(File.Load(Dir + "p.Orvdoc"));
    // The word for a number reads as -1, n reads as false, and 0 entries per page reads as 1.
    EXPECT_EQ(Project.GetItem(0).FileSet().GetItem(0).GroupID, -1);
    EXPECT_FALSE(Project.GetItem(0).FileSet().GetItem(0).Sync_Ok);
    EXPECT_EQ(Menu.entries_per_pages(), 1);
    // 65280 is 0x00FF00, taken as a number, and CLAQUA is matched though written in capitals.
    EXPECT_EQ(Menu.buttons_selected_color, 0x00FF00u);
    EXPECT_EQ(Menu.buttons_normal_color, 0xFFFF00u);
    EXPECT_EQ(Project.GetItem(0).FileSet().GetItem(0).aspect_ratio, 1.5f);  // a decimal typed by hand
}

// Numbers no run of the program makes (a hand-edited file) are brought into its ranges
// with a warning each: nothing overflows where they are used, and a delay cannot make a
// long title of a short clip.
TEST_F(ProjectFileOnDisk, AbsurdNumbersAreClampedWithAWarning) {
    std::string B = Bytes();
    // The value of the first element named Name.
    const auto Set = [&](const std::string& Name, const std::string& Value) {
        const std::string Open = "<" + Name + ">", Close = "</" + Name + ">";
        const std::size_t At = B.find(Open);
        ASSERT_NE(At, std::string::npos) << Name;
        const std::size_t End = B.find(Close, At);
        B.replace(At + Open.size(), End - At - Open.size(), Value);
    };
    // The values set below are the limits of 64-bit and 32-bit numbers, plus small fields set far
    // past what they hold.
    Set("duration_from_user", "9223372036854775807");
    Set("duration_from_file", "-9223372036854775808");
    Set("delay", "2147483647");
    Set("start_Pts", "-9223372036854775808");
    Set("GroupIndex", "-2147483648");
    Set("real_frame_rate", "2147483647");
    Set("source_id", "200");
    Set("user_delay", "9223372036854775807");
    Set("start", "9223372036854775807");
    Set("Height", "-2147483648");
    Set("Size", "100000");  // read after the height, it sets the height again
    WriteFile(Dir + "p.Orvdoc", B);
    ASSERT_TRUE(File.Load(Dir + "p.Orvdoc")) << Log->All();

    const TVideoSegmentstorage& T = Project.GetItem(0);
    const TAvFileCluster& C = T.FileSet().GetItem(0);
    // Durations are clamped to MaxProjectTimeUs and to 0 from below, and start_Pts keeps its sign
    // at the bound.
    EXPECT_EQ(C.duration_from_user, MaxProjectTimeUs);
    EXPECT_EQ(C.duration_from_file, 0);
    EXPECT_EQ(C.start_Pts, -MaxProjectTimeUs);
    EXPECT_EQ(C.GroupIndex, 0);
    EXPECT_EQ(C.real_frame_rate, 0);  // the file's own rate
    EXPECT_EQ(C.real_frame_rate_base, 0);
    const Tsegment_stream& S = T.Streams().GetItem(0);
    // The delay's bound widens by the size of the stream's Pts_Offset.
    EXPECT_LE(S.delay, MaxProjectStreamDelayUs + std::abs(S.Pts_Offset));
    // The last chapter's start is compared against the time bound divided by 1000.
    EXPECT_LE(T.Chapters().GetItem(T.Chapters().Count() - 1).start, MaxProjectTimeUs / 1000);
    const TExternal_Subt_Stream& Sub = T.External_Subts().GetItem(0).Streams().GetItem(0);
    // A source_id of 200 comes down to 31, and the subtitle delay stops at its own bound.
    EXPECT_EQ(Sub.source_id, 31);
    EXPECT_EQ(Sub.user_delay, MaxProjectSubtitleDelayUs);
    // The font height keeps its negative sign at the bound.
    EXPECT_EQ(Menu.Items_Font().Height, -MaxProjectFontPixels);
    // Each clamp warns once with the value's name; the chapter's start is reported as chapter
    // start.
    for (const char* Name : {"duration_from_user", "duration_from_file", "delay", "start_Pts", "GroupIndex",
                             "real_frame_rate", "source_id", "user_delay", "chapter start", "Height"})
        EXPECT_TRUE(Log->Contains(EVT_WARNING, std::string(Name) + " is out of range")) << Name << "\n" << Log->All();
    // What reads them afterwards: the tree's summary adds the titles' durations up.
    const TSummaryTexts Summary = SummaryTexts(Project, nullptr);
    // Summing the clamped durations must still yield a duration text.
    EXPECT_NE(Summary.Duration.find("Duration: "), std::string::npos);
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

// A file's place in its set (Cluster_offset) is the sum of the sizes before it; any other
// number (near the 64-bit limits, negative, or one whose end overflows) is set right with a
// warning, and the title's files then read as one stream, byte for byte.
TEST_F(ProjectFileOnDisk, ClusterOffsetsAreTheSizesBeforeThem) {
    // The extremes of a signed 64-bit number.
    const std::string Max = "9223372036854775807", Min = "-9223372036854775808";
    // Each case sets the first title's two offsets. Near the top, the first part's 1000 bytes
    // would end past the limit; one byte off gives the second part 999 instead of 1000.
    const struct {
        const char* What;
        std::string First, Second;  // the two parts of the first title (1000 and 500 bytes)
    } Cases[] = {
        {"near the top", "9223372036854775797", "1000"}, {"the top", Max, Max},
        {"the bottom", Min, Min},                         {"negative", "-1", "-1000"},
        {"end beyond the top", "0", "9223372036854775000"}, {"one byte off", "0", "999"},
    };
    // The two parts, 1000 and 500 bytes, joined: this is what the set must read as one stream.
    const std::string Bytes1500 = ReadFile(Dir + "summer.avi") + ReadFile(Dir + "summer.avi.001");
    ASSERT_EQ(Bytes1500.size(), 1500u);
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        std::string B = Bytes();
        std::size_t At = 0;
        // Sets the first two Cluster_offset elements in order, which are the first title's two
        // parts; At moves past each, so the second find reaches the next one.
        for (const std::string& Value : {C.First, C.Second}) {
            const std::string Open = "<Cluster_offset>", Close = "</Cluster_offset>";
            At = B.find(Open, At);
            ASSERT_NE(At, std::string::npos);
            const std::size_t End = B.find(Close, At);
            B.replace(At + Open.size(), End - At - Open.size(), Value);
            At = End;
        }
        WriteFile(Dir + "p.Orvdoc", B);
        Log->Lines.clear();
        ASSERT_TRUE(File.Load(Dir + "p.Orvdoc")) << Log->All();
        // A wrong offset is set right and never taken as a changed file.
        EXPECT_FALSE(Log->Contains(EVT_WARNING, "File not found or changed")) << Log->All();
        ASSERT_GE(Project.Count(), 1);
        TFileCluster& Files = Project.GetItem(0).FileSet().GetItem(0).Cluster();
        ASSERT_EQ(Files.Count(), 2);
        EXPECT_EQ(Files.GetItem(0).Cluster_offset, 0);
        EXPECT_EQ(Files.GetItem(1).Cluster_offset, 1000);
        // The warning names the title by its place, counted from 1.
        EXPECT_TRUE(Log->Contains(EVT_WARNING, "title 1: Cluster_offset is out of range")) << Log->All();
        // Read through the file set as a conversion opens it: across the parts' border too.
        std::unique_ptr<TFileClusterReadOnlyStream> S = Files.OpenReadStream();
        EXPECT_EQ(S->GetSize(), 1500);
        std::string Got(1500, '\0');
        EXPECT_EQ(S->Read(Got.data(), 1500), 1500);
        EXPECT_EQ(Got, Bytes1500);
        // A seek to 990 and a 20-byte read take the last 10 bytes of the first part and the first
        // 10 of the second.
        EXPECT_EQ(S->Seek(990, soBeginning), 990);
        std::string Across(20, '\0');
        EXPECT_EQ(S->Read(Across.data(), 20), 20);
        EXPECT_EQ(Across, Bytes1500.substr(990, 20));
    }
}

}  // namespace
}  // namespace orv
