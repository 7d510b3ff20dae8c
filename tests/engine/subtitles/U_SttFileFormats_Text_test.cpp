// What text frames hold once decoded: the encoding of files without a byte-order mark,
// and SSA event text turned into lines with markup tags.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/subtitles/U_SttFileFormats.h"
#include "tests/support/TempDir.h"

namespace orv {
namespace {

using test::TempDir;
using test::WriteFile;
using TLines = std::vector<std::string>;

// Builds a 720x576 script with one style, Main, whose Bold, Italic and Encoding values come from
// the caller. Text i becomes an event from i+1 s to i+1.5 s; the seconds are written as one digit,
// and the calls here pass at most three texts.
std::string SsaScript(const std::string& Bold, const std::string& Italic, const std::string& Encoding,
                      const std::vector<std::string>& Texts) {
    std::string S =
        "[Script Info]\nScriptType: v4.00+\nPlayResX: 720\nPlayResY: 576\n\n[V4+ Styles]\n"
        "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, Italic, "
        "Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, "
        "MarginR, MarginV, Encoding\n"
        "Style: Main,Arial,20,&H00FFFFFF,0,0,0," +
        Bold + "," + Italic + ",0,0,100,100,0,0,1,2,2,2,10,10,10," + Encoding +
        "\n\n[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n";
    for (std::size_t i = 0; i < Texts.size(); ++i)
        S += "Dialogue: 0,0:00:0" + std::to_string(i + 1) + ".00,0:00:0" + std::to_string(i + 1) + ".50,Main,,0,0,0,," +
             Texts[i] + "\n";
    return S;
}

// Writes numbered SRT blocks separated by blank lines. A text containing "\n" becomes a block of
// several lines.
std::string SrtScript(const std::vector<std::string>& Texts) {
    std::string S;
    for (std::size_t i = 0; i < Texts.size(); ++i)
        S += std::to_string(i + 1) + "\n00:00:0" + std::to_string(i + 1) + ",000 --> 00:00:0" + std::to_string(i + 1) +
             ",500\n" + Texts[i] + "\n\n";
    return S;
}

// A file read by its reader; the frames' lines decoded with a style: the reader's own (SSA) or
// a default one, either with an explicit code page when given.
std::vector<TLines> DecodedFrames(const std::string& Name, const std::string& Bytes,
                                  std::optional<std::uint32_t> CodePage = std::nullopt) {
    // Gives an empty result if the format has no reader, the load fails or a frame is not a text
    // frame, so a failing case shows up as a mismatch with Expected.
    TempDir D;
    WriteFile(D.file(Name), Bytes);
    auto Reader = CreateSubtitleFileReader(SubtitleFormatOfFile(D.file(Name)));
    if (!Reader) return {};
    TSubtitleFrameList Frames;
    Reader->SetFiles(D.file(Name));
    if (!Reader->SetFrameListAndLoad(&Frames)) return {};
    TTypeSettingEntry Style;
    // For SSA the first style of the file is copied, bringing its character set with it; any other
    // format keeps the default style.
    if (auto* Ssa = dynamic_cast<TSSaSubtitleFile*>(Reader.get())) Style.Assign(*Ssa->TypeSettings().GetItem(0));
    // An explicit code page is set after the copy, so it overrides the one from the style's
    // character set.
    if (CodePage) Style.SetCodePage(*CodePage);
    std::vector<TLines> R;
    for (int i = 0; i < Frames.Count(); ++i) {
        auto* F = dynamic_cast<TTextSubtitleFrame*>(Frames.GetItem(i));
        if (!F) return {};
        F->DecodeLines(&Style);
        R.push_back(F->Lines);
    }
    return R;
}

// Expected lines are UTF-8. A file that is valid UTF-8 as a whole is read as UTF-8, any other file
// with no code page given is read as Western, and an explicit code page or a non-default SSA
// character set reinterprets even UTF-8 bytes.
TEST(TextFrameEncoding, SystemCodePageReadsUtf8FilesAsUtf8AndOthersAsWestern) {
    const std::string Latin = "Caf\xC3\xA9 d\xC3\xA9j\xC3\xA0 vu, na\xC3\xAFve fa\xC3\xA7" "ade";  // UTF-8
    const std::string Cyrillic = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xD0\xBC\xD0\xB8\xD1\x80";
    const std::string Japanese = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";
    const std::string Greek = "\xCE\xB5\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC";
    struct {
        const char* Case;
        const char* Name;
        std::string Bytes;
        std::optional<std::uint32_t> CodePage;
        std::vector<TLines> Expected;
    } Cases[] = {
        {"UTF-8 SRT", "u.srt", SrtScript({Latin, Cyrillic + "\n" + Japanese, Greek}), {},
         {{Latin}, {Cyrillic, Japanese}, {Greek}}},
        {"UTF-8 SSA, ANSI character set", "u0.ssa", SsaScript("0", "0", "0", {Latin, Cyrillic}), {},
         {{Latin}, {Cyrillic}}},
        {"UTF-8 SSA, default character set", "u1.ssa", SsaScript("0", "0", "1", {Japanese + " " + Greek}), {},
         {{Japanese + " " + Greek}}},
        {"Western SRT", "w.srt", SrtScript({"caf\xE9", "na\xEFve \x80 5"}), {},
         {{"caf\xC3\xA9"}, {"na\xC3\xAFve \xE2\x82\xAC 5"}}},
        // Decided for the whole file: a block that happens to be valid UTF-8 in a Western file
        // is Western too.
        {"Western SRT, UTF-8-like block", "wu.srt", SrtScript({"\xC3\xA9t\xC3\xA9", "caf\xE9"}), {},
         {{"\xC3\x83\xC2\xA9t\xC3\x83\xC2\xA9"}, {"caf\xC3\xA9"}}},
        {"Western SSA", "w.ssa", SsaScript("0", "0", "0", {"d\xE9j\xE0"}), {}, {{"d\xC3\xA9j\xC3\xA0"}}},
        // An explicit code page wins over the UTF-8 look of a file.
        {"UTF-8 SRT read as 1251", "e.srt", SrtScript({"\xD0\x9F\xD1\x80\xD0\xB8"}), 1251u,
         {{"\xD0\xA0\xD1\x9F\xD0\xA1\xD0\x82\xD0\xA0\xD1\x91"}}},
        {"UTF-8 SRT read as 1252", "e2.srt", SrtScript({"Caf\xC3\xA9"}), 1252u, {{"Caf\xC3\x83\xC2\xA9"}}},
        {"UTF-8 SSA, Cyrillic character set", "e.ssa", SsaScript("0", "0", "204", {"\xD0\x9F"}), {},
         {{"\xD0\xA0\xD1\x9F"}}},
    };
    // Each case writes its file into its own temporary directory.
    for (const auto& C : Cases) EXPECT_EQ(DecodedFrames(C.Name, C.Bytes, C.CodePage), C.Expected) << C.Case;
}

// Bold and Italic give the style's own flags. When the style is already italic or bold, switching
// that flag off and on again gives the negated tags <!i>...</!i> or <!b>...</!b> instead of <i> or
// <b>.
TEST(SsaEventText, OverridesBecomeTagsAndLines) {
    struct {
        const char* Bold;
        const char* Italic;
        std::string Text;
        TLines Expected;
    } Cases[] = {
        {"0", "0", "{\\i1}italic{\\i0} plain", {"<i>italic</i> plain"}},
        {"0", "0", "{\\b1}bold{\\b0} and {\\u1}under{\\u0}", {"<b>bold</b> and <u>under</u>"}},
        {"0", "0", "{\\b1\\i1}both{\\i0}bold{\\b0}", {"<b><i>both</i>bold</b>"}},
        // Switches that do not undo the last one set the state with the negated tags.
        {"0", "0", "{\\i1}a{\\b1}b{\\i0}c{\\b0}d", {"<i>a<b>b<!i>c<!b>d"}},
        {"0", "-1", "{\\i0}upright{\\i1} back", {"<!i>upright</!i> back"}},
        {"-1", "0", "{\\b0}light{\\b}bold again", {"<!b>light</!b>bold again"}},
        {"0", "0", "{\\b700}heavy{\\b400}normal", {"<b>heavy</b>normal"}},
        {"0", "0", "{\\i1}x{\\i1}y{\\i0}z", {"<i>xy</i>z"}},
        {"0", "0", "{\\i1\\b1}x{\\r}y", {"<i><b>x</b></i>y"}},
        // Other overrides and comments go without a trace.
        {"0", "0", "{\\pos(10,20)}{\\c&H0000FF&}{\\fad(200,300)}plain", {"plain"}},
        {"0", "0", "{\\an8\\fnArial\\fs30\\1c&HFFFFFF&\\bord2\\blur1\\be1}top", {"top"}},
        {"0", "0", "{\\t(0,500,\\i1\\b1)}{\\iclip(0,0,10,10)}{\\s1}t", {"t"}},
        {"0", "0", "{a comment}text{another}", {"text"}},
        {"0", "0", "{\\p1}m 0 0 l 100 0 100 100{\\p0}after", {"after"}},
        // Escapes.
        {"0", "0", "One\\NTwo\\nThree", {"One", "Two", "Three"}},
        {"0", "0", "{\\i1}first\\Nsecond{\\i0}", {"<i>first", "second</i>"}},
        {"0", "0", "a\\hb", {"a b"}},
        {"0", "0", "open { brace", {"open { brace"}},
        {"0", "0", "", {""}},
    };
    std::vector<std::string> Texts;
    for (const auto& C : Cases) {
        // Every case uses the same name, m.ssa, but DecodedFrames gives each one a fresh temporary
        // directory.
        const auto Frames = DecodedFrames("m.ssa", SsaScript(C.Bold, C.Italic, "0", {C.Text}));
        ASSERT_EQ(Frames.size(), 1u) << C.Text;
        EXPECT_EQ(Frames[0], C.Expected) << C.Text;
    }
}

TEST(SsaEventText, OverridesAreReadAfterTheCodePage) {
    // In Shift-JIS the second byte of a character may be a backslash or a brace: the text is
    // decoded before the overrides are read. "表" is 0x95 0x5C; "ソ" is 0x83 0x5C.
    const auto Frames = DecodedFrames("j.ssa", SsaScript("0", "0", "128", {"{\\i1}\x95\x5CN\x83\x5C{\\i0}"}));
    ASSERT_EQ(Frames.size(), 1u);
    EXPECT_EQ(Frames[0], (TLines{"<i>\xE8\xA1\xA8N\xE3\x82\xBD</i>"}));
}


// The script has no PlayRes and uses character set 1. Its two events must read the same whether
// the file is named .ass or .ssa.
TEST(TextFrameEncoding, AnAssFileReadsLikeTheSameBytesNamedSsa) {
    const std::string Ass =
        "[Script Info]\nScriptType: v4.00+\n\n[V4+ Styles]\n"
        "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, Italic, "
        "Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, "
        "MarginR, MarginV, Encoding\n"
        "Style: Default,Arial,20,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,2,0,2,10,10,10,1\n"
        "\n[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
        "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,First\\Nline\n"
        "Dialogue: 0,0:00:03.00,0:00:04.00,Default,,0,0,0,,Second\n";
    const auto FromAss = DecodedFrames("film.ass", Ass);
    EXPECT_EQ(FromAss, (std::vector<TLines>{{"First", "line"}, {"Second"}}));
    EXPECT_EQ(FromAss, DecodedFrames("film.ssa", Ass));
}

}  // namespace
}  // namespace orv
