// Line coverage for 32-bit drawing: monochrome coverage is exactly what LineOut draws,
// anti-aliased coverage has soft edges around the same glyphs, and engines on several
// threads at once draw the same pixels as one engine alone.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine/drawing/U_Bitmap32_Text.h"
#include "platform/TextEngineFake.h"
#include "platform/TextEngineFreeType.h"

namespace orv {
namespace {

// Fills only the name, height and style; every other field keeps its default, and Style 0 means no
// style flags.
TTextFont Font(const char* Name, int Height, std::uint32_t Style = 0) {
    TTextFont f;
    f.Name = Name;
    f.Height = Height;
    f.Style = Style;
    return f;
}

struct TStats {
    int Full = 0, Partial = 0;
    int x0 = 1 << 30, x1 = -1;
};

// Scans every pixel row by row; zero pixels are skipped, so they touch neither the counts nor the
// column range.
TStats Stats(const TPicture8& P) {
    TStats s;
    for (int y = 0; y < P.Height(); ++y)
        for (int x = 0; x < P.Width(); ++x) {
            const int v = P.Pixel(x, y);
            if (v == 0) continue;
            (v == 255 ? s.Full : s.Partial)++;
            s.x0 = std::min(s.x0, x);
            s.x1 = std::max(s.x1, x);
        }
    return s;
}

// LineOut writes class 1 into glyph pixels. Monochrome LineCoverage must give 255 exactly where
// LineOut wrote anything and 0 elsewhere, for bold, underlined and italic faces with accented
// letters.
TEST(Platform_TextEngineCoverage, MonochromeCoverageIsWhatLineOutDraws) {
    TFreeTypeTextEngine e;
    for (const TTextFont& f : {Font("Tahoma", -24, fsBold), Font("Arial", -18, fsUnderline), Font("Arial", -30, fsItalic)}) {
        e.SelectFont(f);
        TPicture8 classes(300, 60), coverage(300, 60);
        e.LineOut(classes, 10, 10, U"Title 1 / 3 éà", false, 1);
        e.LineCoverage(coverage, 10, 10, U"Title 1 / 3 éà", false, false);
        // Compares the raw buffers index by index, so both pictures must be 300 by 60; a failure
        // reports the font and index.
        for (std::size_t i = 0; i < classes.Pixels().size(); ++i)
            ASSERT_EQ(classes.Pixels()[i] ? 255 : 0, coverage.Pixels()[i]) << f.Name << " at " << i;
    }
}

TEST(Platform_TextEngineCoverage, AntiAliasedEdgesAroundTheSameGlyphs) {
    TFreeTypeTextEngine e;
    e.SelectFont(Font("Arial", -24));
    TPicture8 mono(300, 60), gray(300, 60);
    // The last argument turns anti-aliasing off here and on for gray.
    e.LineCoverage(mono, 10, 10, U"Chapter 12", false, false);
    e.LineCoverage(gray, 10, 10, U"Chapter 12", false, true);
    const TStats m = Stats(mono), g = Stats(gray);
    EXPECT_EQ(m.Partial, 0);
    // Soft edges must be common: with 400 full pixels, more than 100 must be partial.
    EXPECT_GT(g.Partial, g.Full / 4);
    EXPECT_GT(g.Full, 50);
    EXPECT_LE(std::abs(g.x0 - m.x0), 2);  // hinting differs a little
    EXPECT_LE(std::abs(g.x1 - m.x1), 2);
    // Coverage only ever grows a pixel: drawing again changes nothing.
    TPicture8 again = gray;
    e.LineCoverage(again, 10, 10, U"Chapter 12", false, true);
    EXPECT_EQ(again.Pixels(), gray.Pixels());
}

// The expectation counts two characters, each an 8 by 10 block of full coverage, 160 pixels in
// all, with no partial values even though anti-aliasing is asked for.
TEST(Platform_TextEngineCoverage, TheFakeEngineCoversItsRectangles) {
    TFakeTextEngine e;
    e.SelectFont(Font("Any", -12));
    TPicture8 p(40, 20);
    e.LineCoverage(p, 0, 0, U"AB", false, true);
    EXPECT_EQ(Stats(p).Full, 2 * 8 * 10);
    EXPECT_EQ(Stats(p).Partial, 0);
}

TEST(Platform_TextEngineCoverage, DrawTextLineLaysTheColourOverTheBitmap) {
    TFakeTextEngine e;
    e.SelectFont(Font("Any", -12));
    TBitmap32 b(40, 20);
    b.Clear(0xFF000080u);
    // Half-transparent yellow over the background: pixel (0,0) stays untouched, while (1,1) must
    // hold the BlendOver result of the two colours.
    DrawTextLine(b, e, 0, 0, U"A", Color32(255, 255, 0, 128), true);
    EXPECT_EQ(b.Pixel(0, 0), 0xFF000080u);
    EXPECT_EQ(b.Pixel(1, 1), BlendOver(Color32(255, 255, 0, 128), 0xFF000080u));
    // Clipped at the edges, nothing drawn outside.
    DrawTextLine(b, e, 35, 15, U"WW", clWhite32, true);
    EXPECT_EQ(b.Pixel(39, 19), clWhite32);
    EXPECT_EQ(FontColor32(Font("Any", -12)), clBlack32);  // the window text colour
}

TEST(Platform_TextEngineCoverage, ArialIsTheMetricCompatibleFreeFace) {
    TFreeTypeTextEngine e;
    e.SelectFont(Font("Arial", -20, fsBold));
    EXPECT_NE(e.SelectedFaceFile().find("LiberationSans-Bold"), std::string::npos) << e.SelectedFaceFile();
}

// Each pass switches font inside one engine. Arial and Tahoma alternate, heights run from 16 to
// 35, bold is used where i is not divisible by 3, and each line sits 9 rows below the last.
TEST(Platform_TextEngineCoverage, EnginesOnSeveralThreadsDrawLikeOne) {
    auto draw = [](TTextEngine& E, std::vector<std::uint8_t>& Out) {
        TPicture8 p(400, 200);
        for (int i = 0; i < 20; ++i) {
            E.SelectFont(Font(i % 2 ? "Tahoma" : "Arial", -(16 + i), i % 3 ? fsBold : 0));
            E.LineCoverage(p, 5 + i, 5 + 9 * i, U"Menu entry Ünïcödé 123", false, true);
        }
        Out = p.Pixels();
    };
    std::vector<std::uint8_t> reference;
    {
        // The reference engine lives in its own scope and is destroyed before any thread starts.
        TFreeTypeTextEngine e;
        draw(e, reference);
    }
    std::vector<std::vector<std::uint8_t>> results(4);
    std::vector<std::thread> threads;
    for (auto& r : results)
        threads.emplace_back([&draw, &r] {
            TFreeTypeTextEngine e;
            draw(e, r);
        });
    for (auto& t : threads) t.join();
    for (const auto& r : results) EXPECT_EQ(r, reference);
}

}  // namespace
}  // namespace orv
