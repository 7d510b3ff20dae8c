// Replacing an earlier disc: the DVD folder is erased with everything in it, unless it holds a
// file the job reads or was made from (the project file, a list of files of the command line,
// a film, a subtitle file, the menu background); the log says that the folder was erased, or
// why it was not.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/project/U_VTHelper.h"
#include "tests/support/TempDir.h"
#include "tests/ui/main_window/F_TrevantoMain_Convert_TestSupport.h"

namespace orv::test {
namespace erase_test {

namespace fs = std::filesystem;

TEST(ConvertErase, AFileTheJobReadsKeepsTheEarlierDiscsFolder) {
    struct TCase {
        const char* Name;
        // Puts the case's file in place (Dvd ends with '/'); returns the file the log must name,
        // or "" when nothing of the job's is in the folder and it is erased.
        std::function<std::string(TConvertRig& R, const std::string& Dvd)> Place;
        // The user answered the question "All the content will be erased" with Yes, rather
        // than the command line's "overwrite".
        bool Asked = false;
    };
    const auto ProjectFileInside = [](TConvertRig& R, const std::string& Dvd) {
        WriteFile(Dvd + "p.Orvdoc", "<Orvandel/>");
        R.Project.SetProjectFile(Dvd + "p.Orvdoc");
        return Dvd + "p.Orvdoc";
    };
    const std::vector<TCase> Cases = {
        {"nothing of the job's", [](TConvertRig&, const std::string&) { return std::string(); }},
        {"nothing of the job's, asked", [](TConvertRig&, const std::string&) { return std::string(); }, true},
        {"the project file", ProjectFileInside},
        {"the project file, asked", ProjectFileInside, true},
        {"the project file of the titles, saved elsewhere since",
         [](TConvertRig& R, const std::string& Dvd) {
             WriteFile(Dvd + "p.Orvdoc", "<Orvandel/>");
             WriteFile(R.Dir.file("projects/p.Orvdoc"), "<Orvandel/>");
             R.Project.SetProjectFile(R.Dir.file("projects/p.Orvdoc"));
             return std::string();
         }},
        {"a project file that is no longer there",
         [](TConvertRig& R, const std::string& Dvd) {
             R.Project.SetProjectFile(Dvd + "gone.Orvdoc");
             return std::string();
         }},
        {"the menu background",
         [](TConvertRig& R, const std::string& Dvd) {
             WriteFile(Dvd + "bg.jpg", "picture");
             R.Menu.Setpresent(true);
             R.Menu.background = Dvd + "bg.jpg";
             return Dvd + "bg.jpg";
         }},
        {"the menu background inside the earlier VIDEO_TS",
         [](TConvertRig& R, const std::string& Dvd) {
             WriteFile(Dvd + "VIDEO_TS/bg.png", "picture");
             R.Menu.Setpresent(true);
             R.Menu.background = Dvd + "VIDEO_TS/bg.png";
             return Dvd + "VIDEO_TS/bg.png";
         }},
        {"the background of a project whose menu is off",
         [](TConvertRig& R, const std::string& Dvd) {
             WriteFile(Dvd + "bg.jpg", "picture");
             R.Menu.Setpresent(false);
             R.Menu.background = Dvd + "bg.jpg";
             return Dvd + "bg.jpg";
         }},
        {"a list of files the command line named",
         [](TConvertRig& R, const std::string& Dvd) {
             WriteFile(Dvd + "list.txt", "/films/Holiday.mkv\n");
             R.Action->GivenFiles = [Dvd] { return std::vector<std::string>{Dvd + "list.txt"}; };
             return Dvd + "list.txt";
         }},
        {"a subtitle file",
         [](TConvertRig& R, const std::string& Dvd) {
             WriteFile(Dvd + "Holiday.srt", "1\r\n00:00:01,000 --> 00:00:02,000\r\nHello\r\n");
             TExternal_Subt& Sub = R.Project[0].External_Subts().Add();
             Sub.filename = Dvd + "Holiday.srt";
             Sub.Format = SFF_SRT;
             return Dvd + "Holiday.srt";
         }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TConvertRig R;
        // The film is named only: the preparing steps stop at it, after the folder was dealt with.
        TVideoSegmentstorage& Title = R.Project.Add();
        AddStoredFile(Title.FileSet().Add().Cluster()).FileName = R.Dir.file("Holiday.mkv");
        const std::string Dvd = R.Work() + "/Holiday/";
        for (const char* Name : {"VIDEO_TS.IFO", "VTS_01_0.IFO", "VTS_01_1.VOB"})
            WriteFile(Dvd + "VIDEO_TS/" + Name, "earlier disc");
        WriteFile(Dvd + "notes.txt", "notes");
        const std::string Kept = C.Place(R, Dvd);
        const std::string KeptBytes = Kept.empty() ? std::string() : ReadFile(Kept);

        EXPECT_FALSE(R.Action->Start(!C.Asked, 0, false));
        EXPECT_EQ(R.Prompts.Asked.size(), C.Asked ? 1u : 0u);
        if (Kept.empty()) {
            EXPECT_TRUE(R.Logged("I The folder " + Dvd + " was erased with everything in it")) << R.LogText();
            EXPECT_FALSE(R.Logged("is not erased")) << R.LogText();
            EXPECT_FALSE(fs::exists(Dvd + "notes.txt"));
            EXPECT_FALSE(fs::exists(Dvd + "VIDEO_TS/VTS_01_1.VOB"));
        } else {
            const std::string Why =
                "W The folder " + Dvd + " is not erased: it holds " + Kept + ", a file of this project";
            EXPECT_TRUE(R.Logged(Why)) << R.LogText();
            EXPECT_FALSE(R.Logged("was erased")) << R.LogText();
            EXPECT_EQ(ReadFile(Kept), KeptBytes);
            EXPECT_EQ(ReadFile(Dvd + "notes.txt"), "notes");
        }
    }
}

}  // namespace erase_test
}  // namespace orv::test
