// Subtitle work that must stay in proportion to what a picture can show: long lines are
// parsed in one walk, an event far longer than a picture is cut (with a warning naming the
// file and the event), events that the next one replaces before any picture are not drawn,
// and every stage stops when the conversion is aborted.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include "engine/subtitles/U_SrtTagParser.h"
#include "engine/subtitles/U_SttFileFormats.h"
#include "engine/subtitles/U_SttFileFormats_SsaText.h"
#include "engine/subtitles/U_SubtitleMap8.h"
#include "platform/TextEngineFake.h"
#include "tests/engine/subtitles/SttTestSupport.h"
#include "tests/support/TempDir.h"

namespace orv {
namespace {

using test::TempDir;
using test::WriteFile;

// Runs Work on a thread of its own; whether it ended within Seconds (a generous bound for
// work that is linear: a quadratic walk of the same input takes hours). A run that does not
// end is left behind: the test has failed already.
bool BoundedWorkEnds(std::function<void()> Work, int Seconds) {
    auto Done = std::make_shared<std::promise<void>>();
    std::future<void> Ended = Done->get_future();
    std::thread([Work = std::move(Work), Done] {
        Work();
        Done->set_value();
    }).detach();
    return Ended.wait_for(std::chrono::seconds(Seconds)) == std::future_status::ready;
}

// A fixed-metric engine that counts every measure and every drawing of a character.
class TCountingEngine : public TFakeTextEngine {
public:
    explicit TCountingEngine(std::shared_ptr<std::atomic<long>> Count) : count_(std::move(Count)) {}
    TTextSize TextExtent(std::u32string_view Text) override {
        *count_ += static_cast<long>(Text.size());
        return TFakeTextEngine::TextExtent(Text);
    }
    void TextOut(TPicture8& Picture, int X, int Y, std::u32string_view Text, std::uint8_t Class) override {
        *count_ += static_cast<long>(Text.size());
        TFakeTextEngine::TextOut(Picture, X, Y, Text, Class);
    }

private:
    std::shared_ptr<std::atomic<long>> count_;
};

// 2 MB of tagged words: "<i>word</i> <font color=...>word</font> ..."
std::u32string LongTaggedLine() {
    std::u32string Line;
    while (Line.size() < 2 * 1024 * 1024) Line += U"<i>lorem</i> <font color=\"#ff0000\">ipsum</font> dolor, ";
    return Line;
}

TEST(SubtitleBoundedWork, TagParsingOfALongLineIsOneWalk) {
    const std::u32string Line = LongTaggedLine();
    std::u32string Stripped;
    int Colors = 0;
    std::vector<std::string> Ssa;
    ASSERT_TRUE(BoundedWorkEnds(
        [&] {
            Stripped = StripSubtitleTags(Line);
            TSttColor A = 0xFFFFFF, B = A, C = A;
            Colors = CountFontColors(Line, A, B, C);
            // Braces without their closing one are text, searched for once.
            Ssa = SsaTextToTaggedLines(std::string(2 * 1024 * 1024, '{'), 0);
        },
        120));
    EXPECT_EQ(Stripped.find(U'<'), std::u32string::npos);
    EXPECT_EQ(Stripped.substr(0, 19), U"lorem ipsum dolor, ");
    EXPECT_EQ(Colors, 2);
    ASSERT_EQ(Ssa.size(), 1u);
    EXPECT_EQ(Ssa[0].size(), 2u * 1024 * 1024);

    // The view walk takes the same tags as the text walk.
    TSrtTagFactory Parser;
    std::u32string_view Rest = U"<b>x</b>";
    EXPECT_NE(dynamic_cast<TSrtTagB*>(Parser.ParseTag(Rest)), nullptr);
    EXPECT_EQ(TakeChar(Rest), U'x');
    EXPECT_NE(dynamic_cast<TSrtTagSB*>(Parser.ParseTag(Rest)), nullptr);
    EXPECT_TRUE(Rest.empty());
    EXPECT_EQ(TakeChar(Rest), U' ');
}

// An SRT file of one event, read into a frame list drawn by a counting engine.
struct TOneEventSrt {
    TempDir Dir;
    TSrtSubtitleFile Reader;
    test::TLogCollector Log{Reader};
    TDVDPalette Palette;
    TTypeSettingList Styles;
    TSubtitleFrameList Frames;
    std::shared_ptr<std::atomic<long>> Work = std::make_shared<std::atomic<long>>(0);

    explicit TOneEventSrt(const std::string& Text) {
        WriteFile(Dir.file("long.srt"), "1\n00:00:00,500 --> 00:00:03,500\n" + Text + "\n");
        Reader.SetFiles(Dir.file("long.srt"));
        Reader.SetPalette(&Palette);
        Styles.Add()->SetName("Default");
        auto Counter = Work;
        Frames.SetTextEngineFactory([Counter] { return std::make_unique<TCountingEngine>(Counter); });
    }
};

TEST(SubtitleBoundedWork, AnEventLongerThanAPictureIsCutWithAWarning) {
    // One line of 300,000 characters, and 60,000 short lines; both far beyond a picture.
    std::string Words, Lines;
    while (Words.size() < 300000) Words += "lorem ipsum dolor ";
    for (int i = 0; i < 60000; ++i) Lines += "line\n";
    for (const std::string& Text : {Words, Lines}) {
        TOneEventSrt S(Text);
        ASSERT_TRUE(S.Reader.SetFrameListAndLoad(&S.Frames)) << S.Log.All();
        S.Frames.Rewind(&S.Styles);
        TSubPacket P;
        ASSERT_TRUE(BoundedWorkEnds([&] { EXPECT_GT(S.Frames.BuildNextPacket(P), 0); }, 120));
        // Every character is measured and drawn a few times at most, and only the first
        // MaxSubtitleEventChars of them.
        EXPECT_LE(S.Work->load(), 8L * static_cast<long>(MaxSubtitleEventChars));
        EXPECT_TRUE(S.Log.Contains(EVT_WARNING, "long.srt\": the subtitle at 0:00:00.500 (line 2) is")) << S.Log.All();
        EXPECT_TRUE(S.Log.Contains(EVT_WARNING, "more than a picture can show; only its first 8192 are drawn"));
    }
}

TEST(SubtitleBoundedWork, AShortEventIsNotCut) {
    TOneEventSrt S("lorem ipsum dolor");
    ASSERT_TRUE(S.Reader.SetFrameListAndLoad(&S.Frames));
    S.Frames.Rewind(&S.Styles);
    TSubPacket P;
    EXPECT_GT(S.Frames.BuildNextPacket(P), 0);
    EXPECT_FALSE(S.Log.Contains(EVT_WARNING, "more than a picture can show")) << S.Log.All();
}

// SSA header with two styles, then the events.
std::string SsaWithEvents(const std::string& Events) {
    return "[Script Info]\nScriptType: v4.00+\nPlayResX: 720\nPlayResY: 576\n\n[V4+ Styles]\n"
           "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, "
           "Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, "
           "MarginL, MarginR, MarginV, Encoding\n"
           "Style: A,DejaVu Sans,24,&H00FFFFFF,&H00000000,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,2,2,2,10,10,"
           "10,1\n"
           "Style: B,DejaVu Sans,24,&H00FFFFFF,&H00000000,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,2,2,2,10,10,"
           "10,1\n\n[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n" +
           Events;
}

std::string SsaTime(int Ms) {
    char B[32];
    std::snprintf(B, sizeof B, "0:%02d:%02d.%02d", Ms / 60000, Ms / 1000 % 60, Ms / 10 % 100);
    return B;
}

struct TLoadedSsa {
    TempDir Dir;
    TSSaSubtitleFile Reader;
    test::TLogCollector Log{Reader};
    TDVDPalette Palette;
    TSubtitleFrameList Frames;
    explicit TLoadedSsa(const std::string& Text) {
        WriteFile(Dir.file("many.ssa"), Text);
        Reader.SetFiles(Dir.file("many.ssa"));
        Reader.SetPalette(&Palette);
        Frames.SetTextEngineFactory([] { return std::make_unique<TFakeTextEngine>(); });
    }
};

TEST(SubtitleBoundedWork, EventsReplacedBeforeAPictureAreNotDrawn) {
    // 2,000 events of one style, one every 10 ms from 0 to 19.99 s, each overlapping the
    // next; pictures every 40 ms (PAL).
    std::string Events;
    for (int i = 0; i < 2000; ++i)
        Events += "Dialogue: 0," + SsaTime(i * 10) + "," + SsaTime(i * 10 + 3000) + ",A,,0,0,0,,Event " +
                  std::to_string(i) + "\n";
    TLoadedSsa S(SsaWithEvents(Events));
    S.Frames.SetPicturePeriod(3600);
    ASSERT_TRUE(S.Reader.SetFrameListAndLoad(&S.Frames)) << S.Log.All();
    ASSERT_EQ(S.Frames.Count(), 2000);
    S.Frames.BindStream(&S.Reader, 0, 0);
    S.Frames.Rewind(&S.Reader.TypeSettings());
    std::vector<std::int64_t> Shown;
    while (S.Frames.NextTime() != std::numeric_limits<std::int64_t>::max()) {
        TSubPacket P;
        if (S.Frames.BuildNextPacket(P) > 0) Shown.push_back(P.Pts / 90);
    }
    // One per picture: the events starting on a picture's time, and the last one.
    ASSERT_EQ(Shown.size(), 501u);
    for (std::size_t i = 0; i + 1 < Shown.size(); ++i) EXPECT_EQ(Shown[i], static_cast<std::int64_t>(i) * 40);
    EXPECT_EQ(Shown.back(), 19990);
    EXPECT_EQ(S.Reader.FramesBuilt(), 501);
    EXPECT_EQ(S.Frames.HiddenFrames(), 1499);
    // One warning, naming the file and the first event left out.
    EXPECT_TRUE(S.Log.Contains(EVT_WARNING, "many.ssa\": the subtitle at 0:00:00.010 (line 14) is replaced by the "
                                            "next one before a picture shows it"))
        << S.Log.All();
}

TEST(SubtitleBoundedWork, EachOutputStreamKeepsItsOwnEvents) {
    // Two styles (two streams) starting 1 ms apart: neither replaces the other.
    TLoadedSsa S(SsaWithEvents("Dialogue: 0,0:00:01.00,0:00:02.00,A,,0,0,0,,one\n"
                               "Dialogue: 0,0:00:01.01,0:00:02.00,B,,0,0,0,,two\n"
                               "Dialogue: 0,0:00:01.02,0:00:02.00,B,,0,0,0,,three\n"));
    S.Frames.SetPicturePeriod(3600);
    ASSERT_TRUE(S.Reader.SetFrameListAndLoad(&S.Frames)) << S.Log.All();
    S.Frames.BindStream(&S.Reader, 0, 0);
    S.Frames.BindStream(&S.Reader, 1, 1);
    S.Frames.Rewind(&S.Reader.TypeSettings());
    std::vector<int> Streams;
    for (int i = 0; i < 3; ++i) {
        TSubPacket P;
        if (S.Frames.BuildNextPacket(P) > 0) Streams.push_back(P.StreamIndex);
    }
    // "two" is replaced by "three" before the picture at 1.04 s.
    EXPECT_EQ(Streams, (std::vector<int>{0, 1}));
}

TEST(SubtitleBoundedWork, FramesAddedAtOnceKeepTheOrderOfOneByOne) {
    auto NewFrame = [](std::int64_t Start, int Tag) {
        auto F = std::make_unique<TTextSubtitleFrame>(nullptr);
        F->Start = Start;
        F->SourceLine = Tag;
        return F;
    };
    // A list holding one frame takes 3,000 more (starts with many repeats) one by one, and
    // another list the same frames at once; compared by start and tag.
    TSubtitleFrameList OneByOne, AtOnce;
    OneByOne.AddFrame(NewFrame(25, -1));
    AtOnce.AddFrame(NewFrame(25, -1));
    std::vector<std::unique_ptr<TAbstractSubtitleFrame>> Batch;
    std::uint32_t Seed = 12345;
    for (int i = 0; i < 3000; ++i) {
        Seed = Seed * 1664525u + 1013904223u;
        const std::int64_t Start = (Seed >> 16) % 50;
        OneByOne.AddFrame(NewFrame(Start, i));
        Batch.push_back(NewFrame(Start, i));
    }
    AtOnce.AddFrames(std::move(Batch));
    ASSERT_EQ(AtOnce.Count(), OneByOne.Count());
    EXPECT_EQ(AtOnce.CursorIndex(), OneByOne.CursorIndex());
    for (int i = 0; i < AtOnce.Count(); ++i) {
        ASSERT_EQ(AtOnce.GetItem(i)->Start, OneByOne.GetItem(i)->Start) << i;
        ASSERT_EQ(AtOnce.GetItem(i)->SourceLine, OneByOne.GetItem(i)->SourceLine) << i;
    }
}

TEST(SubtitleBoundedWork, FramesAddedAtOnceMoveTheCursorAsOneByOne) {
    auto NewFrame = [](std::int64_t Start) {
        auto F = std::make_unique<TTextSubtitleFrame>(nullptr);
        F->Start = Start;
        return F;
    };
    for (int Taken = 0; Taken <= 3; ++Taken) {
        TSubtitleFrameList OneByOne, AtOnce;
        for (std::int64_t S : {10, 20, 30}) {
            OneByOne.AddFrame(NewFrame(S));
            AtOnce.AddFrame(NewFrame(S));
        }
        OneByOne.Rewind(nullptr);
        AtOnce.Rewind(nullptr);
        for (int i = 0; i < Taken; ++i) {
            TSubPacket P;
            OneByOne.BuildNextPacket(P);
            AtOnce.BuildNextPacket(P);
        }
        std::vector<std::unique_ptr<TAbstractSubtitleFrame>> Batch;
        for (std::int64_t S : {5, 20, 25, 40}) {
            OneByOne.AddFrame(NewFrame(S));
            Batch.push_back(NewFrame(S));
        }
        AtOnce.AddFrames(std::move(Batch));
        EXPECT_EQ(AtOnce.CursorIndex(), OneByOne.CursorIndex()) << Taken;
    }
}

// An abort check that answers true from its Nth question on, counting the questions.
struct TAbortAfter {
    explicit TAbortAfter(int N) : After(N) {}
    std::shared_ptr<std::atomic<int>> Asked = std::make_shared<std::atomic<int>>(0);
    int After = 0;
    TAbortCheck Check() const {
        auto A = Asked;
        const int N = After;
        return [A, N] { return ++*A > N; };
    }
};

TEST(SubtitleBoundedWork, ReadersStopWhenAborted) {
    std::string Srt, Events;
    for (int i = 0; i < 20000; ++i) {
        Srt += std::to_string(i + 1) + "\n00:00:01,000 --> 00:00:02,000\nline\n\n";
        Events += "Dialogue: 0,0:00:01.00,0:00:02.00,A,,0,0,0,,line\n";
    }
    {
        TempDir Dir;
        WriteFile(Dir.file("a.srt"), Srt);
        TSrtSubtitleFile Reader;
        Reader.SetFiles(Dir.file("a.srt"));
        TSubtitleFrameList Frames;
        TAbortAfter Abort(3);
        Frames.SetAbortCheck(Abort.Check());
        EXPECT_FALSE(Reader.SetFrameListAndLoad(&Frames));
        EXPECT_EQ(Frames.Count(), 0);
        EXPECT_EQ(Abort.Asked->load(), 4);  // stopped at the first question answered true
    }
    {
        TLoadedSsa S(SsaWithEvents(Events));
        TAbortAfter Abort(3);
        S.Frames.SetAbortCheck(Abort.Check());
        EXPECT_FALSE(S.Reader.SetFrameListAndLoad(&S.Frames));
        EXPECT_EQ(S.Frames.Count(), 0);
        EXPECT_EQ(Abort.Asked->load(), 4);
    }
}

TEST(SubtitleBoundedWork, DrawingStopsWhenAborted) {
    TOneEventSrt S("lorem ipsum dolor sit amet, consectetur adipiscing elit");
    ASSERT_TRUE(S.Reader.SetFrameListAndLoad(&S.Frames));
    S.Frames.Rewind(&S.Styles);
    S.Frames.SetAbortCheck([] { return true; });
    TSubPacket P;
    EXPECT_EQ(S.Frames.BuildNextPacket(P), 0);
    EXPECT_EQ(S.Work->load(), 0);
    EXPECT_EQ(S.Reader.FramesBuilt(), 0);

    // A map aborted while it lays out draws nothing.
    TTypeSettingEntry Style;
    TSubtitleMap8 Map(nullptr, &Style, std::make_unique<TCountingEngine>(S.Work));
    TAbortAfter Abort(0);
    Map.SetAbortCheck(Abort.Check());
    Map.SetLines({U"lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod"});
    Map.Prepare();
    EXPECT_TRUE(Map.LaidOutLines().empty());
    for (std::uint8_t Px : Map.Picture().Pixels()) ASSERT_EQ(Px, 0);
}

}  // namespace
}  // namespace orv
