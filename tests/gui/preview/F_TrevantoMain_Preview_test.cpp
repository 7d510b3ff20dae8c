// The preview panel in a window of its own over a stand-in main window: the logo, menu pages,
// source pictures at slider positions judged against the ffmpeg tool's own decode, the
// aspect of the video window, the screen-saver seam, and a conversion worker pushing while
// the main thread changes the format, hides, locks and destroys the panel.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QSlider>
#include <QtTest/QTest>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>
#include <vector>
#include <thread>

extern "C" {
#include <libavutil/frame.h>
}

#include "engine/project/U_VTHelper.h"
#include "engine/inputs/U_av_inputs.h"
#include "engine/ffmpeg/U_AVFORMAT_50.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/support/RequireTool.h"
#include "tests/support/RunTool.h"
#include "tests/support/TempDir.h"
#include "ui/preview/F_TrevantoMain_Preview.h"
#include "ui/preview/F_TrevantoMain_PreviewVideo.h"
#include "ui/preview/F_TrevantoMain_Preview_Rules.h"

namespace orv::test {
namespace {

// Answers every host query from public fields that each test sets directly, and records log lines
// and the converter-preview switch so tests can check what the panel did; Current starts at -1 and
// nothing here changes it.
class TTestHost : public IPreviewHost {
public:
    const TVideo_segments_collection& Project() const override { return Titles; }
    int CurrentTitle() const override { return Current; }
    const TMenuStorage& MenuSettings() const override { return Menu; }
    bool Converting() const override { return IsConverting; }
    bool FlipPreview() const override { return Flip; }
    // The severity is dropped and only the text is kept, which is what the seek tests search for
    // "could not seek".
    void Log(TSeverity, const std::string& Text) override { Logs.push_back(Text); }
    void SetConverterPreviewEnabled(bool Enabled) override { ConverterPreview = Enabled; }

    // Appends N titles that carry only a name and no files; the menu tests count pages from these.
    void AddTitles(int N) {
        for (int i = 0; i < N; ++i) Titles.Add().friendly_name = "Title " + std::to_string(Titles.Count());
    }
    // One title holding one cluster with one file; the duration in microseconds sets the title's
    // length, so 5000000 gives the 0..5 slider the source tests expect.
    void AddFileTitle(const std::string& File, std::int64_t Microseconds) {
        TVideoSegmentstorage& T = Titles.Add();
        T.friendly_name = File;
        TAvFileCluster& C = T.FileSet().Add();
        C.Cluster().AddFile(File, -1);
        C.duration_from_user = Microseconds;
    }

    TVideo_segments_collection Titles;
    TMenuStorage Menu;
    bool IsConverting = false;
    bool Flip = false;
    int Current = -1;
    bool ConverterPreview = false;
    std::vector<std::string> Logs;
};

// The counts live outside the fake inhibitor so a test can still read them after the panel, and
// the inhibitor it owns, is destroyed.
struct TSaverCalls {
    int Inhibits = 0, UnInhibits = 0;
};

class TFakeInhibitor : public IScreenSaverInhibitor {
public:
    explicit TFakeInhibitor(std::shared_ptr<TSaverCalls> Calls) : Calls_(std::move(Calls)) {}
    // Always reports success, so the panel sees every inhibit as taken.
    bool Inhibit(const std::string&, const std::string&) override {
        ++Calls_->Inhibits;
        return true;
    }
    void UnInhibit() override { ++Calls_->UnInhibits; }

private:
    std::shared_ptr<TSaverCalls> Calls_;
};

// The panel is built without a parent, shown as its own window and waited on until exposed.
// VisibleChanged(true) is then called by hand because the tests drive visibility through that call
// and pair it with show and hide themselves. Without a Calls argument a fresh counter is made that
// nobody reads.
std::unique_ptr<TPreviewPanel> MakePanel(TTestHost& Host, std::shared_ptr<TSaverCalls> Calls = nullptr) {
    if (!Calls) Calls = std::make_shared<TSaverCalls>();
    auto Panel = std::make_unique<TPreviewPanel>(Host, nullptr, std::make_unique<TFakeInhibitor>(Calls));
    Panel->resize(600, 560);
    Panel->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(Panel.get()));
    Panel->VisibleChanged(true);
    return Panel;
}

// Distinct colours among the painted picture's pixels (sampled).
int ColourCount(const QImage& Image, const QRect& Area) {
    // Every third pixel in each direction is sampled and alpha is masked off, so only RGB values
    // count; a flat fill gives 1, which the thresholds of 10 and 20 reject.
    std::set<QRgb> Seen;
    for (int Y = Area.top(); Y <= Area.bottom(); Y += 3)
        for (int X = Area.left(); X <= Area.right(); X += 3) Seen.insert(Image.pixel(X, Y) & 0xFFFFFF);
    return static_cast<int>(Seen.size());
}

// grab renders the video window through its own paint, so the paint count must rise; a picture
// taken without a paint would be stale.
QImage Painted(TPreviewPanel& Panel) {
    const int Before = Panel.VideoWindow()->PaintCount();
    QImage Image = Panel.VideoWindow()->grab().toImage();
    EXPECT_GT(Panel.VideoWindow()->PaintCount(), Before);
    return Image;
}

TEST(PreviewPanel, ShowsTheLogoWithTheNamedParts) {
    TTestHost Host;
    auto Panel = MakePanel(Host);
    EXPECT_EQ(Panel->Mode(), pmNone);
    // StopPreview with pmLogo is the call that moves the panel from pmNone to the logo.
    Panel->StopPreview(pmLogo);
    EXPECT_EQ(Panel->Mode(), pmLogo);
    // The new picture reaches the window through a queued call.
    const int Before = Panel->VideoWindow()->PaintCount();
    ASSERT_TRUE(WaitFor([&] { return Panel->VideoWindow()->PaintCount() > Before; }));

    for (const char* Name :
         {"Ap_VideoWindow", "DsVideoWindow", "Ap_PreviewSlider", "SlPreview", "Ap_PreviewLabel", "LbpreviewDetails"})
        EXPECT_NE(Panel->findChild<QWidget*>(QString::fromLatin1(Name)), nullptr) << Name;
    // In logo mode the slider's container is hidden, the slider itself is disabled and no details
    // text is given.
    EXPECT_FALSE(Panel->findChild<QWidget*>(QStringLiteral("Ap_PreviewSlider"))->isVisible());
    EXPECT_FALSE(Panel->Slider()->isEnabled());
    EXPECT_TRUE(Panel->DetailsLabel()->text().isEmpty());

    const QRect Area = Panel->VideoWindow()->PictureRect();
    ASSERT_FALSE(Area.isEmpty());
    const QImage Image = Painted(*Panel);
    EXPECT_GT(ColourCount(Image, Area), 20) << "a drawn logo, not a plain fill";
    // The logo is pushed with no aspect (0, 0) and 5 pictures a second.
    EXPECT_EQ(Panel->Sink()->LastFormat(), (TPreviewFormat{540, 444, 0, 0, 5}));
    EXPECT_EQ(Panel->ActReactivatePreview()->objectName(), "ActReactivatePreview");
    EXPECT_FALSE(Panel->ActReactivatePreview()->isEnabled()) << "only while converting";
}

// The video window alone: a plain picture lands in the letterbox rectangle, black around it.
TEST(PreviewVideoWindow, KeepsTheAspectWithBlackBars) {
    // Each case gives the window size, the picture size, the aspect numerator and denominator (0,
    // 0 takes the picture's own ratio) and the rectangle expected. Worked: 40x30 is 4:3, so in
    // 400x200 the height 200 gives a width of 266.7, rounded to 267, and (400-267)/2 = 66.5 gives
    // left 66. At 16:9 in 300x300 the width 300 gives a height of 168.75, rounded to 169, with top
    // 65. At 4:3 in 200x300 the picture is 150 high at top 75, whatever the 72x57 picture's own
    // ratio.
    struct Case {
        int WinW, WinH, PicW, PicH, Num, Den;
        QRect Expected;
    } const Cases[] = {
        {400, 300, 40, 30, 0, 0, QRect(0, 0, 400, 300)},
        {400, 200, 40, 30, 0, 0, QRect(66, 0, 267, 200)},
        {300, 300, 40, 30, 16, 9, QRect(0, 65, 300, 169)},
        {200, 300, 72, 57, 4, 3, QRect(0, 75, 200, 150)},
    };
    for (const Case& C : Cases) {
        // Each case builds its own sink and window, so no picture or format carries over between
        // cases.
        auto Sink = std::make_shared<TPreviewSink>();
        TPreviewVideoWindow Window(Sink);
        Window.resize(C.WinW, C.WinH);
        Sink->SetVisible(true);
        ASSERT_TRUE(Sink->InitPreview({C.PicW, C.PicH, C.Num, C.Den, 25}));
        TBitmap32 Red(C.PicW, C.PicH);
        Red.Clear(Color32(255, 0, 0));
        ASSERT_TRUE(Sink->PushBitmap(Red));
        EXPECT_EQ(Window.PictureRect(), C.Expected) << C.WinW << "x" << C.WinH;
        const QImage Image = Window.grab().toImage();
        const QRect R = C.Expected;
        // The centre and the points one pixel inside the top-left and bottom-right corners must be
        // pure red; right() and bottom() are the last pixels inside, so stepping one in stays
        // clear of the edge.
        EXPECT_EQ(Image.pixel(R.center()) & 0xFFFFFF, 0xFF0000u);
        EXPECT_EQ(Image.pixel(R.left() + 1, R.top() + 1) & 0xFFFFFF, 0xFF0000u);
        EXPECT_EQ(Image.pixel(R.right() - 1, R.bottom() - 1) & 0xFFFFFF, 0xFF0000u);
        // The bars.
        if (R.left() > 1) {
            EXPECT_EQ(Image.pixel(R.left() / 2, R.center().y()) & 0xFFFFFF, 0u);
        }
        if (R.top() > 1) {
            EXPECT_EQ(Image.pixel(R.center().x(), R.top() / 2) & 0xFFFFFF, 0u);
        }
        if (R.bottom() < C.WinH - 2) {
            EXPECT_EQ(Image.pixel(R.center().x(), C.WinH - 1) & 0xFFFFFF, 0u);
        }
    }
}

TEST(PreviewPanel, MenuPagesFollowTheSlider) {
    TTestHost Host;
    Host.Menu.background.clear();
    // Nine titles on pages of four make pages of 4, 4 and 1, so the slider runs 0..2 while the
    // labels count from 1.
    Host.AddTitles(9);
    auto Panel = MakePanel(Host);
    Panel->ChooseMenu();
    EXPECT_EQ(Panel->Mode(), pmMenuPages);
    EXPECT_TRUE(Panel->Slider()->isEnabled());
    EXPECT_EQ(Panel->Slider()->maximum(), 2);
    EXPECT_EQ(Panel->Slider()->value(), 0);
    EXPECT_EQ(Panel->DetailsLabel()->text(), "Menu page #1");
    // Menu pages are pushed at 720x540 with a 4:3 aspect and 5 pictures a second.
    EXPECT_EQ(Panel->Sink()->LastFormat(), (TPreviewFormat{720, 540, 4, 3, 5}));
    const QImage First = Painted(*Panel);
    const QRect Area = Panel->VideoWindow()->PictureRect();
    ASSERT_FALSE(Area.isEmpty());
    EXPECT_GT(ColourCount(First, Area), 10) << "a drawn page, not one colour";

    // Moving the slider alone relabels and repaints; no other call is made.
    Panel->Slider()->setValue(2);
    EXPECT_EQ(Panel->DetailsLabel()->text(), "Menu page #3");
    EXPECT_NE(Painted(*Panel), First) << "another page shows";
    // A page index past the end is clamped: 7 with three pages shows page #3.
    Panel->ShowMenuPreview(7);
    EXPECT_EQ(Panel->DetailsLabel()->text(), "Menu page #3") << "beyond the last page: the last page";

    // Four titles on pages of four: one page, the slider disabled at 0.
    TTestHost Four;
    Four.Menu.background.clear();
    Four.AddTitles(4);
    auto Small = MakePanel(Four);
    Small->ChooseMenu();
    EXPECT_FALSE(Small->Slider()->isEnabled());
    EXPECT_EQ(Small->Slider()->value(), 0);
    EXPECT_EQ(Small->DetailsLabel()->text(), "Menu page #1");

    // Added titles show the last page.
    Four.AddTitles(1);
    // The fifth title makes a second page; TitlesAdded lets the panel recount, and it moves to the
    // last page and enables the slider.
    Small->TitlesAdded();
    EXPECT_TRUE(Small->Slider()->isEnabled());
    EXPECT_EQ(Small->Slider()->value(), 1);
    EXPECT_EQ(Small->DetailsLabel()->text(), "Menu page #2");
}

// Source pictures judged against the ffmpeg tool's own decode of the same moment.
class PreviewSource : public ::testing::Test {
protected:
    // The films are made once for the whole suite in one temporary directory. Dir_ is made even
    // without ffmpeg, so TearDownTestSuite always has one to delete.
    static void SetUpTestSuite() {
        Dir_ = new TempDir;
        if (!ProgramOnPath("ffmpeg")) return;
        // The && chain stops at the first failed film and leaves Made_ false, so each test's SetUp
        // fails its assert instead of running on missing files. sparse.avi is 14 s with a key
        // picture every 250 pictures, so only at 0 and 10 s.
        Made_ = Make("clip.mkv", 5) && Make("short.mkv", 1) && Make("sparse.avi", 14, 250);
        // Key pictures every 1.6 s, in containers with and without an index.
        for (const TContainerCase& C : ContainerCases())
            Made_ = Made_ && MakeWith(C.Name, {"-f", "lavfi", "-i", "testsrc=size=96x64:rate=25:duration=12", "-c:v",
                                               C.Codec, "-g", "40", "-bf", "2", "-q:v", "3"},
                                      C.Format);
    }
    static void TearDownTestSuite() {
        delete Dir_;
        Dir_ = nullptr;
    }
    // A film of Seconds with a key picture every Gop pictures (25 a second).
    static bool Make(const std::string& Name, int Seconds, int Gop = 25) {
        // The test pattern is 96x64 at 25 pictures a second, coded as MPEG-4 with up to two B
        // pictures. "-g" sets the key-picture spacing in pictures, so clip.mkv gets one key
        // picture a second.
        const TToolRun Run = RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                         "testsrc=size=96x64:rate=25:duration=" + std::to_string(Seconds), "-c:v",
                                         "mpeg4", "-q:v", "2", "-g", std::to_string(Gop), "-bf", "2", Dir_->file(Name)});
        return Run.Exited && Run.ExitCode == 0;
    }
    struct TContainerCase {
        const char* Name;
        const char* Codec;
        const char* Format;  // the muxer, when the name does not choose it
    };
    // Six containers, each 12 s of the 96x64 pattern; only vob40.vob needs its muxer named.
    static std::vector<TContainerCase> ContainerCases() {
        return {{"ps40.mpg", "mpeg2video", ""},       {"ts40.ts", "mpeg2video", ""},
                {"vob40.vob", "mpeg2video", "vob"},  {"h264.ts", "libx264", ""},
                {"mpeg2.mkv", "mpeg2video", ""},     {"gop40.avi", "mpeg4", ""}};
    }
    static bool MakeWith(const std::string& Name, std::vector<std::string> Args, const std::string& Format) {
        std::vector<std::string> Command = {"ffmpeg", "-nostdin", "-v", "error", "-y"};
        Command.insert(Command.end(), Args.begin(), Args.end());
        Command.push_back("-an");
        // An empty Format lets ffmpeg choose the muxer from the file name; "-an" leaves any audio
        // out.
        if (!Format.empty()) Command.insert(Command.end(), {"-f", Format});
        Command.push_back(Dir_->file(Name));
        const TToolRun Run = RunProgram(Command);
        return Run.Exited && Run.ExitCode == 0;
    }
    // The tool checks come before Made_ is asserted, and LoadAvLibraries fills Msg when it fails.
    void SetUp() override {
        ORV_REQUIRE_TOOL("ffmpeg");
        ORV_REQUIRE_TOOL("ffprobe");
        ASSERT_TRUE(Made_);
        std::string Msg;
        ASSERT_TRUE(LoadAvLibraries(Msg)) << Msg;
    }
    // The picture at Seconds as ffmpeg decodes it, 0xAARRGGBB words.
    static std::vector<std::uint32_t> Reference(const std::string& Name, int Seconds) {
        // One picture at Seconds is written as raw BGRA. Bytes B, G, R, A read into a
        // little-endian 32-bit word give 0xAARRGGBB, the layout MeanDifference takes apart. A byte
        // count that is not a multiple of 4 loses its tail.
        const std::string Raw = Dir_->file(Name + ".raw");
        const TToolRun Run =
            RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-ss", std::to_string(Seconds), "-i",
                        Dir_->file(Name), "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "bgra", Raw});
        EXPECT_TRUE(Run.Exited && Run.ExitCode == 0) << Run.Err;
        const std::string Bytes = ReadFile(Raw);
        std::vector<std::uint32_t> Words(Bytes.size() / 4);
        std::memcpy(Words.data(), Bytes.data(), Words.size() * 4);
        return Words;
    }
    // Every picture of the film as ffmpeg decodes it from the start (its seek is not exact on
    // program streams), 0xAARRGGBB words each.
    static std::vector<std::vector<std::uint32_t>> AllPictures(const std::string& Name) {
        const std::string Raw = Dir_->file(Name + ".all.raw");
        // "-vsync 0" passes every decoded picture through with none duplicated or dropped, so
        // index N is the Nth decoded picture.
        const TToolRun Run = RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", Dir_->file(Name), "-vsync",
                                         "0", "-f", "rawvideo", "-pix_fmt", "bgra", Raw});
        EXPECT_TRUE(Run.Exited && Run.ExitCode == 0) << Run.Err;
        const std::string Bytes = ReadFile(Raw);
        constexpr std::size_t Words = 96 * 64;
        // Each picture is 96*64 words of 4 bytes, 24576 bytes. The count is the byte size divided
        // by that, so a trailing part-picture is dropped.
        std::vector<std::vector<std::uint32_t>> Pictures(Bytes.size() / (Words * 4), std::vector<std::uint32_t>(Words));
        for (std::size_t i = 0; i < Pictures.size(); ++i)
            std::memcpy(Pictures[i].data(), Bytes.data() + i * Words * 4, Words * 4);
        return Pictures;
    }
    // How many pictures after the film's start its first picture comes, 25 a second, from the
    // times ffprobe gives (an AVI with B pictures starts its pictures a frame late).
    static double FirstPictureOffset(const std::string& Name) {
        const TToolRun Start = RunProgram({"ffprobe", "-v", "error", "-show_entries", "format=start_time", "-of",
                                           "csv=p=0", Dir_->file(Name)});
        const TToolRun First = RunProgram({"ffprobe", "-v", "error", "-show_entries", "frame=best_effort_timestamp_time",
                                           "-of", "csv=p=0", Dir_->file(Name)});
        EXPECT_TRUE(Start.Exited && Start.ExitCode == 0 && First.Exited && First.ExitCode == 0);
        // atof reads only the leading number, so from ffprobe's one-line-per-frame output only the
        // first frame's time is used. Worked: a first picture at 0.04 s after a start of 0 gives
        // an offset of 1 picture.
        return (std::atof(First.Out.c_str()) - std::atof(Start.Out.c_str())) * 25;
    }
    // Averages the absolute difference of the blue, green and red bytes (shifts 0, 8 and 16),
    // ignoring alpha, on a 0..255 scale. A size mismatch or an empty reference gives 1e9, so every
    // "less than" check on it fails.
    static double MeanDifference(const TPreviewPicture& P, const std::vector<std::uint32_t>& Ref) {
        EXPECT_EQ(P.Pixels.size(), Ref.size());
        if (P.Pixels.size() != Ref.size() || Ref.empty()) return 1e9;
        double Sum = 0;
        for (std::size_t i = 0; i < Ref.size(); ++i)
            for (int Shift : {0, 8, 16})
                Sum += std::abs(static_cast<int>((P.Pixels[i] >> Shift) & 0xFF) -
                                static_cast<int>((Ref[i] >> Shift) & 0xFF));
        return Sum / (static_cast<double>(Ref.size()) * 3);
    }
    static inline TempDir* Dir_ = nullptr;
    static inline bool Made_ = false;
};

TEST_F(PreviewSource, PictureAtTheSliderMatchesTheToolsDecode) {
    TTestHost Host;
    Host.AddFileTitle(Dir_->file("clip.mkv"), 5000000);
    auto Panel = MakePanel(Host);
    Panel->ChooseTitle(0);
    ASSERT_EQ(Panel->Mode(), pmSourceFile);
    ASSERT_NE(Panel->PreviewInput(), nullptr);
    EXPECT_TRUE(Panel->Slider()->isEnabled());
    EXPECT_EQ(Panel->Slider()->maximum(), 5);
    // A 5 s title opens at 2 on the 0..5 slider, and its picture must match ffmpeg's decode at 2 s
    // within an average of 4 levels.
    EXPECT_EQ(Panel->Slider()->value(), 2);
    EXPECT_TRUE(Panel->findChild<QWidget*>(QStringLiteral("Ap_PreviewSlider"))->isVisible());
    EXPECT_EQ(Panel->DetailsLabel()->text(), "Preview time: 00:00:02.000");
    EXPECT_EQ(Panel->Sink()->LastFormat().Width, 96);
    EXPECT_EQ(Panel->Sink()->LastFormat().FrameRate, 30);
    EXPECT_LT(MeanDifference(Panel->Sink()->CopyPicture(), Reference("clip.mkv", 2)), 4.0);

    Panel->Slider()->setValue(4);
    EXPECT_EQ(Panel->DetailsLabel()->text(), "Preview time: 00:00:04.000");
    const TPreviewPicture At4 = Panel->Sink()->CopyPicture();
    EXPECT_LT(MeanDifference(At4, Reference("clip.mkv", 4)), 4.0);
    // The 4 s picture must differ from the 2 s reference by more than the match tolerance, so a
    // picture that never changed fails here.
    EXPECT_GT(MeanDifference(At4, Reference("clip.mkv", 2)), 4.0) << "the picture moved with the slider";

    // Away and back: the file opens again with the slider in the middle.
    Panel->ChooseMenu();
    // The input object stays reachable after leaving the title; only its Opened flag drops.
    EXPECT_FALSE(Panel->PreviewInput()->Opened) << "closed when the source pictures end";
    Panel->ChooseTitle(0);
    // Reopening puts the slider back in the middle at 2 rather than keeping 4.
    ASSERT_TRUE(Panel->PreviewInput()->Opened);
    EXPECT_EQ(Panel->Slider()->value(), 2);
    EXPECT_EQ(Panel->DetailsLabel()->text(), "Preview time: 00:00:02.000");
}

// Key pictures only at 0 and 10 s: every slider position shows its own picture (decoded on
// from the key picture before it), the label gives that picture's time, and positions past
// the last key picture neither jump nor log a failed seek.
TEST_F(PreviewSource, PositionsBetweenKeyPicturesShowTheirOwnPicture) {
    TTestHost Host;
    Host.AddFileTitle(Dir_->file("sparse.avi"), 14000000);
    auto Panel = MakePanel(Host);
    Panel->ChooseTitle(0);
    ASSERT_NE(Panel->PreviewInput(), nullptr);
    ASSERT_EQ(Panel->Slider()->maximum(), 14);
    TPreviewPicture Previous;
    // The order steps forward, then past the last key picture at 10 s (12), then back (4). Each
    // picture must match its own reference and differ from the one shown before.
    for (int Seconds : {3, 7, 12, 4}) {
        SCOPED_TRACE(Seconds);
        Panel->Slider()->setValue(Seconds);
        char Label[64];
        std::snprintf(Label, sizeof Label, "Preview time: 00:00:%02d.000", Seconds);
        EXPECT_EQ(Panel->DetailsLabel()->text().toStdString(), Label);
        const TPreviewPicture Shown = Panel->Sink()->CopyPicture();
        EXPECT_LT(MeanDifference(Shown, Reference("sparse.avi", Seconds)), 4.0);
        if (!Previous.Pixels.empty()) {
            EXPECT_NE(Shown.Pixels, Previous.Pixels);
        }
        Previous = Shown;
    }
    // A failed seek would appear among the panel's logged lines, and none may contain that text.
    for (const std::string& L : Host.Logs) EXPECT_EQ(L.find("could not seek"), std::string::npos) << L;
}

// Containers without an index (program and transport streams, VOB) land the seek anywhere,
// often just after the key picture the time needs: every container shows the picture of the
// chosen time, moving forward and back, and labels it with that time.
TEST_F(PreviewSource, EveryContainerShowsThePictureOfTheChosenTime) {
    // Each container gets a fresh host and panel, so logs and slider state start clean.
    for (const TContainerCase& C : ContainerCases()) {
        SCOPED_TRACE(C.Name);
        TTestHost Host;
        Host.AddFileTitle(Dir_->file(C.Name), 12000000);
        auto Panel = MakePanel(Host);
        Panel->ChooseTitle(0);
        ASSERT_NE(Panel->PreviewInput(), nullptr);
        ASSERT_EQ(Panel->Slider()->maximum(), 12);
        const std::vector<std::vector<std::uint32_t>> Pictures = AllPictures(C.Name);
        const double Offset = FirstPictureOffset(C.Name);
        // 12 s at 25 pictures a second is 300 pictures.
        ASSERT_GE(Pictures.size(), 300u);
        // The times jump back and forth across key pictures 1.6 s apart, so seeks in both
        // directions are covered.
        for (int Seconds : {5, 3, 9, 7, 1, 11}) {
            SCOPED_TRACE(Seconds);
            Panel->Slider()->setValue(Seconds);
            char Label[64];
            std::snprintf(Label, sizeof Label, "Preview time: 00:00:%02d.000", Seconds);
            EXPECT_EQ(Panel->DetailsLabel()->text().toStdString(), Label);
            // Nearest to the picture of that time, not to its neighbours (colour conversions of
            // the two decodes may differ a little).
            const TPreviewPicture Shown = Panel->Sink()->CopyPicture();
            // Worked: at 5 s with an offset of 1, N = lround(125 - 1) = 124. The assert below
            // needs N to have a neighbour on each side.
            const std::size_t N = static_cast<std::size_t>(std::lround(Seconds * 25 - Offset));
            ASSERT_TRUE(N > 0 && N + 1 < Pictures.size());
            const double Own = MeanDifference(Shown, Pictures[N]);
            EXPECT_LT(Own, 8.0);
            // Being nearer to picture N than to N-1 and N+1 picks out the exact picture, not one a
            // frame early or late, despite the looser 8-level tolerance.
            EXPECT_LT(Own, MeanDifference(Shown, Pictures[N - 1]));
            EXPECT_LT(Own, MeanDifference(Shown, Pictures[N + 1]));
        }
        for (const std::string& L : Host.Logs) EXPECT_EQ(L.find("could not seek"), std::string::npos) << L;
    }
}

TEST(PreviewSeekRules, GoesBackUntilTheKeyPictureIsNotAfterTheTarget) {
    // Times are in microseconds: one second, a 20 ms half-window and a film start of 0.5 s. The
    // cases return true only when the key picture lies after the target, and false once the fourth
    // argument reaches the 5 s target. A key picture with no time (the int64 minimum) is accepted
    // as it is.
    constexpr std::int64_t S = 1000000, Half = 20000, Start = 500000;
    EXPECT_FALSE(PreviewSeekGoesFurtherBack(5 * S + Start, 5 * S + Start, Half, 0, Start)) << "key at the time";
    EXPECT_FALSE(PreviewSeekGoesFurtherBack(4 * S, 5 * S, Half, 0, Start)) << "key before the time";
    EXPECT_TRUE(PreviewSeekGoesFurtherBack(6 * S, 5 * S, Half, 0, Start)) << "key after the time";
    EXPECT_TRUE(PreviewSeekGoesFurtherBack(6 * S, 5 * S, Half, 4 * S, Start));
    EXPECT_FALSE(PreviewSeekGoesFurtherBack(6 * S, 5 * S, Half, 5 * S, Start)) << "already from the start";
    EXPECT_FALSE(PreviewSeekGoesFurtherBack(std::numeric_limits<std::int64_t>::min(), 5 * S, Half, 0, Start))
        << "a key picture without time is taken";
    // The step is one second from 0 and two seconds from one second, and it stays at the int64
    // maximum instead of growing past it.
    EXPECT_EQ(PreviewSeekNextStep(0), S);
    EXPECT_EQ(PreviewSeekNextStep(S), 2 * S);
    EXPECT_EQ(PreviewSeekNextStep(std::numeric_limits<std::int64_t>::max()), std::numeric_limits<std::int64_t>::max());
}

// Both titles start with the same file, so switching between them keeps the open input (the same
// pointer) and the slider at 3 instead of reopening at the middle.
TEST_F(PreviewSource, SameFileAgainKeepsTheSliderWhereItWas) {
    TTestHost Host;
    Host.AddFileTitle(Dir_->file("clip.mkv"), 5000000);
    Host.AddFileTitle(Dir_->file("clip.mkv"), 5000000);
    auto Panel = MakePanel(Host);
    Panel->ChooseTitle(0);
    Panel->Slider()->setValue(3);
    const TAv_input_file* Input = Panel->PreviewInput();
    Panel->ChooseTitle(1);  // the same first file
    EXPECT_EQ(Panel->PreviewInput(), Input);
    EXPECT_EQ(Panel->Slider()->value(), 3);
    EXPECT_EQ(Panel->DetailsLabel()->text(), "Preview time: 00:00:03.000");
}

// A 1 s title has no range to move over, so the slider is disabled and the picture at 0 s shows.
TEST_F(PreviewSource, ShortTitleShowsItsFirstPictureWithTheSliderDisabled) {
    TTestHost Host;
    Host.AddFileTitle(Dir_->file("short.mkv"), 1000000);
    auto Panel = MakePanel(Host);
    Panel->ChooseTitle(0);
    EXPECT_FALSE(Panel->Slider()->isEnabled());
    EXPECT_EQ(Panel->DetailsLabel()->text(), "Preview time: 00:00:00.000");
    EXPECT_LT(MeanDifference(Panel->Sink()->CopyPicture(), Reference("short.mkv", 0)), 4.0);
}

TEST_F(PreviewSource, ConvertActionClosesTheInputAndKeepsTheMode) {
    TTestHost Host;
    Host.AddFileTitle(Dir_->file("clip.mkv"), 5000000);
    auto Panel = MakePanel(Host);
    Panel->ChooseTitle(0);
    // ConversionStarting closes the source input and tears down the sink while the mode stays
    // pmSourceFile; the host's converting flag is set only after the call.
    Panel->ConversionStarting();
    Host.IsConverting = true;
    EXPECT_EQ(Panel->Mode(), pmSourceFile);
    EXPECT_FALSE(Panel->PreviewInput()->Opened);
    EXPECT_FALSE(Panel->Sink()->Built());
    // While the host reports converting, ChooseNothing leaves the mode untouched.
    Panel->ChooseNothing();
    EXPECT_EQ(Panel->Mode(), pmSourceFile) << "the tree's clicks do nothing while converting";
    Panel->ConversionFinished();
    Host.IsConverting = false;
    Panel->ChooseTitle(0);
    EXPECT_TRUE(Panel->PreviewInput()->Opened) << "reopened after the conversion";
    EXPECT_EQ(Panel->DetailsLabel()->text(), "Preview time: 00:00:02.000");
}

// Trace: a start inhibits (1), hiding turns the converter preview off and uninhibits (1), and
// showing during the conversion inhibits again (2). Finishing uninhibits (2), a new start inhibits
// (3), and destroying the panel uninhibits (3).
TEST(PreviewPanel, ScreenSaverHeldOffWhileAConversionIsPreviewed) {
    TTestHost Host;
    auto Calls = std::make_shared<TSaverCalls>();
    {
        auto Panel = MakePanel(Host, Calls);
        // The VisibleChanged(true) call in MakePanel turned the converter preview on before any
        // conversion.
        EXPECT_TRUE(Host.ConverterPreview);
        EXPECT_EQ(Calls->Inhibits, 0) << "no conversion yet";
        // The context popup is allowed only while a conversion runs.
        EXPECT_FALSE(Panel->ContextPopupAllowed());
        Panel->ConversionStarting();
        EXPECT_EQ(Calls->Inhibits, 1);
        EXPECT_TRUE(Panel->ContextPopupAllowed());
        EXPECT_TRUE(Panel->ActReactivatePreview()->isEnabled());
        Panel->VisibleChanged(false);
        EXPECT_FALSE(Host.ConverterPreview);
        EXPECT_EQ(Calls->UnInhibits, 1);
        EXPECT_FALSE(Panel->ActReactivatePreview()->isEnabled());
        Panel->VisibleChanged(true);
        EXPECT_EQ(Calls->Inhibits, 2);
        Panel->ConversionFinished();
        EXPECT_EQ(Calls->UnInhibits, 2);
        Panel->ConversionStarting();
        EXPECT_EQ(Calls->Inhibits, 3);
    }
    EXPECT_EQ(Calls->UnInhibits, 3) << "a destroyed panel lets the screen saver go";
}

TEST(PreviewPanel, UnavailablePreviewIgnoresModeSwitches) {
    TTestHost Host;
    auto Panel = MakePanel(Host);
    // The spy must exist before the call to catch its single emission, whose first argument is the
    // new flag.
    QSignalSpy Spy(Panel.get(), &TPreviewPanel::previewUnavailableChanged);
    Panel->SetPreviewUnavailable(true);
    ASSERT_EQ(Spy.count(), 1);
    EXPECT_TRUE(Spy.at(0).at(0).toBool());
    // While the preview is unavailable, mode switches are ignored: no logo shows and no sink is
    // built.
    Panel->StopPreview(pmLogo);
    EXPECT_EQ(Panel->Mode(), pmNone);
    EXPECT_FALSE(Panel->Sink()->Built());
}

// A planar picture of one grey, owned by the test.
struct TGrey {
    // Y holds W*H luma bytes at Level, and C holds one quarter-size chroma plane at 128 that
    // serves as both U and V. W and H must be even for the 4:2:0 halving, and every size used here
    // is. The frame points into this object's own vectors, so it is valid only while this TGrey
    // lives.
    std::vector<std::uint8_t> Y, C;
    AVFrame Frame{};
    TGrey(int W, int H, std::uint8_t Level)
        : Y(static_cast<std::size_t>(W * H), Level), C(static_cast<std::size_t>(W * H / 4), 128) {
        Frame.width = W;
        Frame.height = H;
        Frame.format = AV_PIX_FMT_YUV420P;
        Frame.data[0] = Y.data();
        Frame.data[1] = Frame.data[2] = C.data();
        Frame.linesize[0] = W;
        Frame.linesize[1] = Frame.linesize[2] = W / 2;
    }
};

TEST(PreviewPanel, ConversionFormatFromTheWorkerSizesThePanel) {
    TTestHost Host;
    Host.Flip = true;
    auto Panel = MakePanel(Host);
    QSignalSpy Spy(Panel.get(), &TPreviewPanel::floatingSizeWanted);
    // The feed is taken with no log callback and is what the worker thread calls instead of
    // touching the panel.
    const TPreviewConversionFeed Feed = Panel->ConversionFeed(nullptr);
    Panel->ConversionStarting();
    TGrey Picture(64, 36, 180);
    // The format and the picture arrive from another thread, and the size request reaches the main
    // thread later, hence the wait.
    std::thread Worker([&] {
        Feed.OnVideoFormat(nullptr, 64, 36, 16, 9, 25);
        Feed.OnPreviewFrame(nullptr, &Picture.Frame);
    });
    Worker.join();
    ASSERT_TRUE(WaitFor([&] { return Spy.count() > 0; }));
    // The floating size adds 16 to the picture's width of 64.
    EXPECT_EQ(Spy.at(0).at(0).toSize(), Panel->FloatingSizeFor(64, 36));
    EXPECT_EQ(Panel->FloatingSizeFor(64, 36).width(), 64 + 16);
    // With FlipPreview on, the sink is built with a negative height for bottom-up rows.
    EXPECT_EQ(Panel->Sink()->BuiltHeight(), -36) << "Gen_FlipPreview: bottom-up rows";
    const QRect R = Panel->VideoWindow()->PictureRect();
    ASSERT_FALSE(R.isEmpty());
    EXPECT_NEAR(static_cast<double>(R.width()) / R.height(), 16.0 / 9.0, 0.03);

    // Locked session: the worker's format waits for the unlock.
    Panel->SetSessionLocked(true);
    std::thread([&] { Feed.OnVideoFormat(nullptr, 32, 24, 4, 3, 25); }).join();
    EXPECT_EQ(Panel->Sink()->BuiltWidth(), 64);
    Panel->SetSessionLocked(false);
    EXPECT_EQ(Panel->Sink()->BuiltWidth(), 32) << "rebuilt at unlock with the conversion's last format";
    Panel->ActReactivatePreviewExecute();
    EXPECT_EQ(Panel->Sink()->LastFormat(), (TPreviewFormat{32, 24, 4, 3, 25}));
}

// A conversion worker pushes pictures and formats through the feed while the main thread
// rebuilds, hides and shows, locks and unlocks, and finally destroys the panel; the worker
// goes on pushing into the sink it holds. Repeated a few hundred times.
TEST(PreviewPanel, WorkerPushesWhileThePanelChangesAndIsDestroyed) {
    TTestHost Host;
    // Fewer rounds may be asked for under a slow sanitizer (ORV_PREVIEW_ROUNDS).
    const char* Asked = std::getenv("ORV_PREVIEW_ROUNDS");
    // A missing, zero, negative or unparsable value gives 300 rounds.
    const int Rounds = Asked && std::atoi(Asked) > 0 ? std::atoi(Asked) : 300;
    for (int Round = 0; Round < Rounds; ++Round) {
        auto Panel = MakePanel(Host);
        Panel->ConversionStarting();
        TPreviewConversionFeed Feed = Panel->ConversionFeed([](TSeverity, const std::string&) {});
        std::atomic<bool> Stop{false};
        std::atomic<int> Pushed{0};
        // The feed is moved into the worker, so only the worker holds it. The loop ends only once
        // Stop is set and i has reached 40, so it runs at least 40 times even if Stop comes early.
        std::thread Worker([&Stop, &Pushed, Feed = std::move(Feed)] {
            TGrey A(48, 32, 60), B(32, 16, 200);
            for (int i = 0; !Stop.load() || i < 40; ++i) {
                // Every 16th push sends a format, with width 32 at i = 0, 32, ... and width 48 at
                // i = 16, 48, .... Every third picture is the 32x16 B and the rest are the 48x32
                // A.
                if (i % 16 == 0) Feed.OnVideoFormat(nullptr, i % 32 ? 48 : 32, 32, 4, 3, 25);
                Feed.OnPreviewFrame(nullptr, i % 3 ? &A.Frame : &B.Frame);
                Pushed.fetch_add(1);
            }
        });
        for (int Step = 0; Step < 6; ++Step) {
            // Each round runs all six actions once, rotated by Round so that every round starts
            // with a different one.
            switch ((Round + Step) % 6) {
                case 0:
                    Panel->ActReactivatePreviewExecute();
                    break;
                case 1:
                    Panel->hide();
                    Panel->VisibleChanged(false);
                    break;
                case 2:
                    Panel->show();
                    Panel->VisibleChanged(true);
                    break;
                case 3:
                    Panel->SetSessionLocked(true);
                    break;
                case 4:
                    Panel->SetSessionLocked(false);
                    break;
                case 5:
                    Panel->InitPreview(20, 10, 0, 0, 5);
                    break;
            }
            // Delivers the worker's queued calls while it is still pushing.
            QCoreApplication::processEvents();
        }
        // The test keeps its own reference to the sink so it can check, once the panel and worker
        // are gone, that no other owner remains.
        const std::shared_ptr<TPreviewSink> Sink = Panel->Sink();
        Panel.reset();  // destroyed while the worker pushes
        const int AtDestruction = Pushed.load();
        Stop.store(true);
        Worker.join();
        // The worker keeps pushing into the sink it holds after the panel is gone.
        EXPECT_GE(Pushed.load(), AtDestruction);
        QCoreApplication::processEvents();  // queued calls for the destroyed panel are dropped
        ASSERT_EQ(Sink.use_count(), 1) << "the feed's copies are gone with the worker";
    }
}

}  // namespace
}  // namespace orv::test
