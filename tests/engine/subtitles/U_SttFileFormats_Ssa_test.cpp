/*
 * Checks that the SSA/ASS reader turns scripts into styles, per-style streams and text frames.
 * TLoadedSsa writes a script into a fresh temporary directory, points a TSSaSubtitleFile at it and
 * loads it, while a TLogCollector records the reader's warnings. Its members are built in
 * declaration order, so Reader exists before Log attaches to it, and the file is written before
 * SetFiles and the load. A second group sends one event of a large bold style through the fake
 * text engine into a DVD sub-picture, then checks the decoded pixels.
 */
#include <gtest/gtest.h>

#include "engine/subtitles/U_SttFileFormats.h"
#include "engine/subtitles/U_SttRleCodec.h"
#include "platform/TextEngineFake.h"
#include "tests/engine/subtitles/SttTestSupport.h"
#include "tests/support/TempDir.h"

namespace orv {
namespace {

using test::TempDir;
using test::WriteFile;

// The Format line names 23 style columns in a fixed order, and every "Style:" row the tests append
// must give its values in that order.
const char* const V4PlusStyles =
    "[V4+ Styles]\n"
    "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, Italic, "
    "Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, "
    "MarginV, Encoding\n";

std::string Script(const std::string& Info, const std::string& Styles, const std::string& Events) {
    return "[Script Info]\n; a comment\nTitle: Test\nScriptType: v4.00+\n" + Info + "\n" + Styles +
           "\n[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n" + Events;
}

// The directory outlives the load because a later test reopens the same file. With WithList false
// only Load runs, which fills the type settings but makes no frames.
struct TLoadedSsa {
    TempDir Dir;
    TSSaSubtitleFile Reader;
    test::TLogCollector Log{Reader};
    TSubtitleFrameList Frames;
    bool Ok = false;
    explicit TLoadedSsa(const std::string& Text, bool WithList = true) {
        WriteFile(Dir.file("a.ssa"), Text);
        Reader.SetFiles(Dir.file("a.ssa"));
        Ok = WithList ? Reader.SetFrameListAndLoad(&Frames) : Reader.Load();
    }
    TTextSubtitleFrame* Frame(int I) const { return dynamic_cast<TTextSubtitleFrame*>(Frames.GetItem(I)); }
};

// In the Default style row, ScaleX and ScaleY are 0, Angle is 0.6, Outline is 2.5, Alignment is 8
// and Encoding is 204. In the Box row, BorderStyle is 3 and Outline and Shadow are both 4.
TEST(TSSaSubtitleFile, TurnsStylesIntoSubtitleStyles) {
    TLoadedSsa S(Script("PlayResX: 640\nPlayResY: 480\nWrapStyle: 2",
                        std::string(V4PlusStyles) +
                            "Style: Default,Arial,20,&H00FFFFFF,&H000000FF,&H00102030,&H00000000,-1,0,0,0,0,0,2,0.6,1,"
                            "2.5,3,8,15,16,17,204\n"
                            "Style: Box,Verdana,32,&H400000FF,&H00000000,&H0000FF00,&HA0000000,0,1,1,1,110,90,0,0,3,"
                            "4,4,1,0,0,0,0\n",
                        "Dialogue: 0,0:00:01.00,0:00:02.50,Default,,0,0,0,,Hello, world\n"),
                 false);
    ASSERT_TRUE(S.Ok);
    TTypeSettingList& L = S.Reader.TypeSettings();
    ASSERT_EQ(L.Count(), 2);
    const TTypeSettingEntry& D = *L.GetItem(0);
    EXPECT_EQ(D.Name(), "Default");
    EXPECT_EQ(D.RenderResX(), 640);
    EXPECT_EQ(D.RenderResY(), 480);
    EXPECT_EQ(D.Font().Name, "Arial");
    // A font size of 20 becomes a height of -20; the negative sign carries the size.
    EXPECT_EQ(D.Font().Height, -20);
    EXPECT_TRUE(D.Font().Bold());
    EXPECT_FALSE(D.Font().Italic());
    // &H00FFFFFF reads the same in either byte order, so only the alpha byte 00 matters here.
    EXPECT_EQ(D.CText(), 0x00FFFFFFu);
    EXPECT_EQ(D.CShadow(), 0x80000000u);     // back colour 0 gets transparency 128
    EXPECT_EQ(D.COutline(), 0x00302010u);    // AABBGGRR turned round
    EXPECT_EQ(D.CBackground(), 0xFFFF0000u); // secondary colour, fully transparent
    // A scale of 0 in the script is read as 100 percent.
    EXPECT_EQ(D.ScaleX(), 100);
    EXPECT_EQ(D.ScaleY(), 100);
    EXPECT_EQ(D.Spacing(), 2);
    // The angle 0.6 is rounded to the nearest whole degree.
    EXPECT_EQ(D.Angle(), 1);
    EXPECT_FALSE(D.OpaqueBox());
    EXPECT_EQ(D.OutlineSize(), 2);  // 2.5 rounds to even
    EXPECT_EQ(D.ShadowOffset(), 3);
    // Alignment 8 in the V4+ numbering, which follows a numeric keypad.
    EXPECT_EQ(D.Align(), STTA_TOPCENTER);
    EXPECT_EQ(D.LeftMargin(), 15);
    EXPECT_EQ(D.RightMargin(), 16);
    EXPECT_EQ(D.VertMargin(), 17);
    EXPECT_EQ(D.CodePage(), 1251u);  // Russian character set
    EXPECT_EQ(D.Font().Charset, 204);
    // The style takes WrapStyle 2 from the Script Info section, not from its own row.
    EXPECT_EQ(D.WrapStyle(), WS_NO_WORDWRAP);

    const TTypeSettingEntry& B = *L.GetItem(1);
    // BorderStyle 3 selects the opaque box, and Outline 4 and Shadow 4 are then read as 0.
    EXPECT_TRUE(B.OpaqueBox());
    EXPECT_EQ(B.OutlineSize(), 0);
    EXPECT_EQ(B.ShadowOffset(), 0);
    // &H400000FF keeps its alpha 0x40 while its blue and red bytes swap places.
    EXPECT_EQ(B.CText(), 0x40FF0000u);
    // A non-zero back colour keeps its own alpha of 0xA0, unlike Default's zero back colour, which
    // got 128.
    EXPECT_EQ(B.CShadow(), 0xA0000000u);
    EXPECT_EQ(B.COutline(), 0x0000FF00u);
    EXPECT_EQ(B.ScaleX(), 110);
    EXPECT_EQ(B.ScaleY(), 90);
    EXPECT_EQ(B.Align(), STTA_BOTTOM_LEFT);
    EXPECT_EQ(B.Font().Style, fsItalic | fsUnderline | fsStrikeOut);
    // Stream numbers follow the order in which the styles are declared.
    EXPECT_EQ(S.Reader.GetStreamName(0), "Default");
    EXPECT_EQ(S.Reader.GetStreamName(1), "Box");
}

TEST(TSSaSubtitleFile, CountsAndMakesFramesPerStyle) {
    TLoadedSsa S(Script("PlayResX: 720\nPlayResY: 576",
                        std::string(V4PlusStyles) + "Style: Main,Arial,20,0,0,0,0,0,0,0,0,100,100,0,0,1,2,2,2,10,10,10,0\n"
                                                    "Style: Top,Arial,20,0,0,0,0,0,0,0,0,100,100,0,0,1,2,2,8,10,10,10,0\n"
                                                    "Style: Main,Arial,30,0,0,0,0,0,0,0,0,100,100,0,0,1,2,2,2,10,10,10,0\n",
                        "Dialogue: 0,0:00:05.00,0:00:06.00,Top,,0,0,0,,Upper\n"
                        "Comment: 0,0:00:01.00,0:00:02.00,Main,,0,0,0,,not shown\n"
                        "Dialogue: 0,0:00:01.50,0:00:03.25,Main,,0,0,0,,A, B and C\\Nsecond  \n"
                        "Dialogue: 0,00:00:04.00,00:00:04.5,Nobody,,0,0,0,,unknown style\n"
                        "Dialogue: 0,bad,0:00:04.50,Main,,0,0,0,,no time\n"));
    ASSERT_TRUE(S.Ok);
    // "Main" declared twice: its events count for the later one (stream 2); unknown styles for the first.
    EXPECT_EQ(S.Reader.GetFrameCount(0), 1);
    EXPECT_EQ(S.Reader.GetFrameCount(1), 1);
    EXPECT_EQ(S.Reader.GetFrameCount(2), 1);
    // Each of the three streams holds one event.
    EXPECT_EQ(S.Reader.UsedStreamCount(), 3);
    EXPECT_TRUE(S.Log.Contains(EVT_WARNING, "bad time at line 19: \"bad\"")) << S.Log.All();
    ASSERT_EQ(S.Frames.Count(), 3);
    const auto* A = S.Frame(0);
    // The Main event runs from 1.50 s to 3.25 s: its start is 1500 ms and its duration 3250 - 1500
    // = 1750 ms.
    EXPECT_EQ(A->Start, 1500);
    EXPECT_EQ(A->Duration, 1750);
    // Frames come out sorted by start time (1.5 s, 4 s, 5 s), not in file order.
    EXPECT_EQ(A->Stream, 2);
    EXPECT_EQ(A->Name, "Main");
    // Loading leaves the text raw: the \N escape and the trailing spaces stay until the lines are
    // decoded.
    EXPECT_EQ(A->Lines, (std::vector<std::string>{"A, B and C\\Nsecond  "}));
    const auto* U = S.Frame(1);
    // "00:00:04.00" to "00:00:04.5" is read as 4000 ms to 4500 ms: two-digit hours are accepted
    // and a one-digit fraction counts as tenths.
    EXPECT_EQ(U->Start, 4000);
    EXPECT_EQ(U->Duration, 500);
    EXPECT_EQ(U->Stream, 0);
    // The event with the unknown style went to stream 0, so it takes the name of stream 0's style.
    EXPECT_EQ(U->Name, "Main");
    const auto* T = S.Frame(2);
    EXPECT_EQ(T->Stream, 1);
    EXPECT_EQ(T->Name, "Top");

    // A discarded stream gives no frames; a stream name set by the project names the frames.
    TSSaSubtitleFile R;
    R.SetFiles(S.Dir.file("a.ssa"));
    // Discarding stream 2 drops the 1.5 s Main event, which leaves the frames of streams 0 and 1.
    R.SetDiscard(2, true);
    TSubtitleFrameList L;
    ASSERT_TRUE(R.SetFrameListAndLoad(&L));
    EXPECT_EQ(L.Count(), 2);
}

// An old V4 script with a TertiaryColour column, an AlphaLevel column, decimal colours, no PlayRes
// and no WrapStyle, and an Events Format that starts with "Marked".
TEST(TSSaSubtitleFile, DefaultsWhereTheScriptIsSilent) {
    TLoadedSsa S("[Script Info]\nTitle: x\n\n[V4 Styles]\n"
                 "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, TertiaryColour, BackColour, Bold, "
                 "Italic, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, AlphaLevel, Encoding\n"
                 "Style: Old,Arial,18,16777215,0,255,0,0,0,1,2,2,6,10,10,10,0,0\n"
                 "Style: Mid,Arial,18,16777215,0,0,0,0,0,1,2,2,10,10,10,10,0,1\n"
                 "\n[Events]\nFormat: Marked, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
                 "Dialogue: Marked=0,0:00:01.00,0:00:02.00,Old,,0,0,0,,text\n");
    ASSERT_TRUE(S.Ok);
    const TTypeSettingEntry& O = *S.Reader.TypeSettings().GetItem(0);
    // No play resolution: the format's 384 x 288.
    EXPECT_EQ(O.RenderResX(), 384);
    EXPECT_EQ(O.RenderResY(), 288);
    EXPECT_EQ(O.Align(), STTA_TOPCENTER);  // old numbering: 6 is top centre
    // The decimal 255 is 0x0000FF in BGR order; once swapped it gives 0xFF0000.
    EXPECT_EQ(O.COutline(), 0x00FF0000u);  // tertiary colour 255 is red
    EXPECT_EQ(O.CText(), 0x00FFFFFFu);
    // With no WrapStyle in the script, the style falls back to smart even wrapping.
    EXPECT_EQ(O.WrapStyle(), WS_SMART_EVEN);
    // Alignment 10 in the old numbering is middle centre.
    EXPECT_EQ(S.Reader.TypeSettings().GetItem(1)->Align(), STTA_MIDDLE_CENTER);
    // Rescaling such a style divides by its resolution, which is never 0.
    TTypeSettingEntry Copy;
    Copy.Assign(O);
    Copy.Rescale(720, 572);
    EXPECT_EQ(Copy.Font().Height, -36);  // 18 * 572 / 288 = 35.75
}

// Forty styles are declared, but only the first 32 can become streams. Events of S35 and S39 make
// no frames, and the reader logs a warning for them.
TEST(TSSaSubtitleFile, RefusesStylesBeyondThe32ndStream) {
    std::string Styles = V4PlusStyles;
    for (int i = 0; i < 40; ++i)
        Styles += "Style: S" + std::to_string(i) + ",Arial,20,0,0,0,0,0,0,0,0,100,100,0,0,1,2,2,2,10,10,10,0\n";
    TLoadedSsa S(Script("PlayResX: 720\nPlayResY: 576", Styles,
                        "Dialogue: 0,0:00:01.00,0:00:02.00,S3,,0,0,0,,three\n"
                        "Dialogue: 0,0:00:01.00,0:00:02.00,S35,,0,0,0,,thirty-five\n"
                        "Dialogue: 0,0:00:01.00,0:00:02.00,S39,,0,0,0,,thirty-nine\n"));
    ASSERT_TRUE(S.Ok);
    // The type settings still keep all 40 styles; only the stream mapping stops at 32.
    EXPECT_EQ(S.Reader.TypeSettings().Count(), 40);
    EXPECT_EQ(S.Reader.GetFrameCount(3), 1);
    EXPECT_EQ(S.Reader.UsedStreamCount(), 1);
    ASSERT_EQ(S.Frames.Count(), 1);
    EXPECT_EQ(S.Frame(0)->Stream, 3);
    EXPECT_TRUE(S.Log.Contains(EVT_WARNING, "beyond the first 32"));
}

// The style uses character set 204. The same script is read once with a UTF-8 byte-order mark and
// once as raw code-page bytes.
TEST(TSSaSubtitleFile, ReadsUnicodeAndCodePageFiles) {
    const std::string Styles = std::string(V4PlusStyles) +
                               "Style: Ru,Arial,20,0,0,0,0,0,0,0,0,100,100,0,0,1,2,2,2,10,10,10,204\n";
    // UTF-8 with a byte-order mark: the text is Unicode already.
    TLoadedSsa U("\xEF\xBB\xBF" + Script("PlayResY: 576", Styles,
                                         "Dialogue: 0,0:00:01.00,0:00:02.00,Ru,,0,0,0,,Привет, мир\n"));
    ASSERT_TRUE(U.Ok);
    ASSERT_EQ(U.Frames.Count(), 1);
    // With a byte-order mark the lines are decoded while loading, so Decoded is already set.
    EXPECT_TRUE(U.Frame(0)->Decoded);
    EXPECT_EQ(U.Frame(0)->Lines, (std::vector<std::string>{"Привет, мир"}));
    // With PlayResY given and PlayResX missing, the width is derived at a 4:3 ratio.
    EXPECT_EQ(U.Reader.TypeSettings().GetItem(0)->RenderResX(), 768);  // 576 * 4 / 3

    // CP1251 bytes, decoded with the code page of the style's character set.
    TLoadedSsa C(Script("PlayResY: 576", Styles,
                        "Dialogue: 0,0:00:01.00,0:00:02.00,Ru,,0,0,0,,\xCF\xF0\xE8\xE2\xE5\xF2\n"));
    ASSERT_EQ(C.Frames.Count(), 1);
    auto* F = C.Frame(0);
    // Without a byte-order mark the lines stay as raw bytes until DecodeLines receives a style
    // that supplies the code page.
    EXPECT_FALSE(F->Decoded);
    F->DecodeLines(C.Reader.TypeSettings().GetItem(0));
    EXPECT_EQ(F->Lines, (std::vector<std::string>{"Привет"}));
}

// Six files the reader must refuse. The first three have only Script Info, no section header at
// all, and no styles; the last three have no events, styles without a Format line, and empty
// Format and Style lines. Cases with a null Warning check only the failure and that no frames were
// made.
TEST(TSSaSubtitleFile, RejectsFilesWithoutHeaderSectionsOrEvents) {
    struct {
        std::string Text;
        const char* Warning;
    } Cases[] = {
        {"[Script Info]\nTitle: x\n", "is empty."},
        {"Title: x\n\n\n\n\n\n", "SSA header in subtitle file"},
        {Script("", "", "Dialogue: 0,0:00:01.00,0:00:02.00,A,,0,0,0,,x\n"), nullptr},
        {Script("", V4PlusStyles, ""), nullptr},
        {Script("", "[V4+ Styles]\nStyle: A,Arial\n", "Dialogue: 0,0:00:01.00,0:00:02.00,A,,0,0,0,,x\n"), nullptr},
        {"[Script Info]\n[V4+ Styles]\nFormat:\nStyle:\n[Events]\nFormat:\nDialogue:\n,,,\n", nullptr},
    };
    // Each case loads into its own TLoadedSsa, so every case gets a fresh directory, reader and
    // log.
    for (const auto& C : Cases) {
        TLoadedSsa S(C.Text);
        EXPECT_FALSE(S.Ok) << C.Text;
        EXPECT_EQ(S.Frames.Count(), 0);
        if (C.Warning) {
            EXPECT_TRUE(S.Log.Contains(EVT_WARNING, C.Warning)) << C.Text;
        }
    }
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

// The sub-picture of one event of a large bold style, drawn with the fake engine (characters
// 40 pixels wide, bold adds 2 and widens each glyph's box from 38 to 40 pixels).
struct TSsaPicture {
    // Stays empty when Error is set. DrawnColumns and TextRuns read Areas[0], so callers must
    // check Error first.
    TSubPBitmaps Bitmaps;
    std::string Error;
    // Loads one event of the caller's style, renders it and decodes the packet back into bitmaps.
    // Any step that fails stores a message in Error and returns early.
    TSsaPicture(const std::string& Style, const std::string& Text) {
        TLoadedSsa S(Script("PlayResX: 720\nPlayResY: 576", std::string(V4PlusStyles) + Style,
                            "Dialogue: 0,0:00:01.00,0:00:02.00,Big,,0,0,0,," + Text + "\n"));
        if (!S.Ok || S.Frames.Count() != 1) {
            Error = "not loaded: " + S.Log.All();
            return;
        }
        // Gives the sub-picture a two-colour palette: black, then white.
        TDVDPalette Palette;
        Palette.Add(0x000000);
        Palette.Add(0xFFFFFF);
        S.Reader.SetPalette(&Palette);
        S.Frames.SetTextEngineFactory([] {
            auto E = std::make_unique<TFakeTextEngine>();
            E->SetDefaultWidth(40);
            return E;
        });
        // The frame list is bound to stream 0 and rewound with the reader's type settings before
        // the first packet is built. A result of 0 or less from BuildNextPacket counts as no
        // packet.
        S.Frames.BindStream(&S.Reader, 0, 0);
        S.Frames.Rewind(&S.Reader.TypeSettings());
        TSubPacket P;
        if (S.Frames.BuildNextPacket(P) <= 0) {
            Error = "no packet";
            return;
        }
        // Parses the built packet as a DVD sub-picture unit and decodes its areas.
        TSPUH Spu;
        Spu.Parse(P.Data, std::size_t(P.Size));
        Spu.DecodeBitmaps(Bitmaps);
        if (Bitmaps.Areas.size() != 1) Error = "not one area";
    }
    // Columns holding any drawn pixel: first and last; -1 when nothing is drawn.
    std::pair<int, int> DrawnColumns() const {
        // Scans the columns from left to right and stops each column at its first non-zero code.
        // First is fixed at the first column with a drawn pixel, while Last moves on to every
        // later one.
        int First = -1, Last = -1;
        const auto& A = Bitmaps.Areas[0];
        for (int x = 0; x < A.Width; ++x)
            for (int y = 0; y < A.Height; ++y)
                if (A.Code(x, y) != 0) {
                    if (First < 0) First = x;
                    Last = x;
                    break;
                }
        return {First, Last};
    }
    // The lengths of the runs of text pixels (code 3) in row Y.
    std::vector<int> TextRuns(int Y) const {
        std::vector<int> Runs;
        const auto& A = Bitmaps.Areas[0];
        int Run = 0;
        // The loop runs up to x == Width so that a run touching the right edge is still pushed.
        for (int x = 0; x <= A.Width; ++x) {
            if (x < A.Width && A.Code(x, Y) == 3) {
                ++Run;
            } else if (Run > 0) {
                Runs.push_back(Run);
                Run = 0;
            }
        }
        return Runs;
    }
};

// Bold, 60 pixels high, no outline or shadow, bottom centre, margins 38 | 38.
const char* const BigStyle =
    "Style: Big,Arial,60,&H00FFFFFF,&H00000000,&H00000000,&H00000000,-1,0,0,0,100,100,0,0,1,0,0,2,38,38,20,0\n";

// A line of a large style that is short in characters but wider than the picture wraps
// inside the margins instead of running off both edges.
TEST(TSSaSubtitleFile, LargeStyleWrapsInsideTheMargins) {
    // Six words of four W at 40 px each, plus bold widening, are far wider than the 720 - 38 - 38
    // = 644 px between the margins.
    const TSsaPicture P(BigStyle, "WWWW WWWW WWWW WWWW WWWW WWWW");
    ASSERT_EQ(P.Error, "");
    const auto [First, Last] = P.DrawnColumns();
    ASSERT_GE(First, 0);
    // The leftmost drawn column must not start before the left margin of 38.
    EXPECT_GE(First, 38);
    EXPECT_LT(Last, 720 - 38);
}

// Inside a bold style, italic runs (a tag or an override) stay bold: every glyph's box is
// the bold 40 pixels wide; only the italic glyphs' upper halves move right.
TEST(TSSaSubtitleFile, ItalicInsideABoldStyleStaysBold) {
    // The same italic run is written once as an HTML-like tag and once as an SSA override.
    for (const std::string Text : {"<i>WW</i>W", "{\\i1}WW{\\i0}W"}) {
        SCOPED_TRACE(Text);
        const TSsaPicture P(BigStyle, Text);
        ASSERT_EQ(P.Error, "");
        // Bottom row of the glyphs: 576 - 20 - 64 = 492 is the top of the line, glyphs from
        // row 1 to 58 of the cell (area y 2 shifts nothing: the area is the whole picture).
        const std::vector<int> Lower = P.TextRuns(492 + 50);
        // Near the bottom of the glyphs the italic slant has not moved anything, so each of the
        // three glyphs shows a 40 px run.
        EXPECT_EQ(Lower, (std::vector<int>{40, 40, 40}));
        const std::vector<int> Upper = P.TextRuns(492 + 5);
        // Near the top the italic glyphs are shifted right, yet every run is still 40 px, so the
        // italic glyphs kept the bold width.
        EXPECT_EQ(Upper, (std::vector<int>{40, 40, 40}));
    }
}

}  // namespace
}  // namespace orv
