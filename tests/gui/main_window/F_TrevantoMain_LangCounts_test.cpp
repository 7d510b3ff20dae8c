// Texts with a number in them read right in English and in French for none, one, two and many:
// the project tree's groups and rows, the status line's summary, the media check's countdown
// and free space, and the remaining time. The French texts come from our French file as the
// window applies it; sizes take the language's unit words and decimal separator.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QLabel>

#include "components/C_Etr.h"
#include "engine/base/U_Format.h"
#include "tests/gui/LangTestSupport.h"
#include "tests/gui/MainWindowTestSupport.h"
#include "tests/gui/dialogs/FakeMediaEngine.h"
#include "ui/dialogs/F_CheckMedia.h"
#include "ui/main_window/F_TrevantoMain_WireLang.h"
#include "ui/project_tree/U_ProjectTreeTexts.h"
#include "ui/widgets/U_QtText.h"

namespace orv {
namespace {

constexpr int Counts[] = {0, 1, 2, 1000};

constexpr std::int32_t DvdSectors = 2295104;  // a 4.7 GB disc

// A title with N of each: audio streams, chapters, subtitle streams (half of them, rounded
// down, internal, the others in one external file whose first stream has N entries).
TVideoSegmentstorage& TitleWith(TVideo_segments_collection& P, int N) {
    TVideoSegmentstorage& T = P.Add();
    T.friendly_name = "T";
    T.FileSet().Add().duration_from_user = 60000000;
    for (int I = 0; I < N; ++I) {
        Tsegment_stream& S = T.Streams().Add();
        S.stream_type = ST_AUDIO;
        S.description = "[eng] ac3";
        T.Chapters().AddAt(1000LL * (I + 1));
    }
    for (int I = 0; I < N / 2; ++I) T.Streams().Add().stream_type = ST_SUBTITLE;
    if (N - N / 2 > 0) {
        TExternal_Subt& F = T.External_Subts().Add();
        F.filename = "/films/t.sub";
        F.Format = SFF_SUBIDX;
        for (int I = 0; I < N - N / 2; ++I) F.Streams().Add().language = "en";
        F.Streams()[0].FrameCount = N;
    }
    return T;
}

struct TLanguageCase {
    std::uint32_t Code;
    std::vector<std::string> Audio, Subtitles, Chapters, Entries, Summary, Countdown, Free, Remaining;
};

const TLanguageCase Languages[] = {
    {test::English,
     {"Audio (no stream)", "Audio (1 stream)", "Audio (2 streams)", "Audio (1000 streams)"},
     {"No Subtitle stream", "1 Subtitle stream - 0 internal, 1 external", "2 Subtitle streams - 1 internal, 1 external",
      "1000 Subtitle streams - 500 internal, 500 external"},
     {"Chapter (no entry)", "Chapter (1 entry)", "Chapter (2 entries)", "Chapter (1000 entries)"},
     {"no entry", "1 entry", "2 entries", "1000 entries"},
     {"Drag && drop video files to the list or click the add button", "1 video, ~ 00:00:03 - 1.1 Mb. on media",
      "2 videos, ~ 00:00:06 - 2.2 Mb. on media", "1000 videos, ~ 00:50:00 - 1.07 Gb. on media"},
     {"", "DVD+R media inserted, burning will start in 1 second",
      "DVD+R media inserted, burning will start in 2 seconds", ""},
     {"DVD+R - 0 b. bytes free", "DVD+R - 2 Kb. bytes free", "DVD+R - 4 Kb. bytes free", "DVD+R - 72.3 Gb. bytes free"},
     {"Converting, 5 seconds remaining", "Converting, 1 hour remaining", "Converting, 2 hours remaining",
      "Converting, 1000 hours remaining"}},
    {test::French,
     {"Audio (aucune piste)", "Audio (1 piste)", "Audio (2 pistes)", "Audio (1000 pistes)"},
     {"Aucune piste de sous-titres", "1 piste de sous-titres - 0 interne, 1 externe",
      "2 pistes de sous-titres - internes : 1, externes : 1",
      "1000 pistes de sous-titres - internes : 500, externes : 500"},
     {"Chapitres (aucune entrée)", "Chapitres (1 entrée)", "Chapitres (2 entrées)", "Chapitres (1000 entrées)"},
     {"aucune entrée", "1 entrée", "2 entrées", "1000 entrées"},
     {"Glissez-déposez des fichiers vidéo dans la liste ou cliquez sur le bouton d'ajout",
      "1 vidéo, ~ 00:00:03 - 1,1 Mo sur le support", "2 vidéos, ~ 00:00:06 - 2,2 Mo sur le support",
      "1000 vidéos, ~ 00:50:00 - 1,07 Go sur le support"},
     {"", "Support DVD+R inséré, la gravure commencera dans 1 seconde",
      "Support DVD+R inséré, la gravure commencera dans 2 secondes", ""},
     {"DVD+R - espace libre : 0 o", "DVD+R - espace libre : 2 Ko", "DVD+R - espace libre : 4 Ko",
      "DVD+R - espace libre : 72,3 Go"},
     {"Conversion, temps restant : 5 secondes", "Conversion, temps restant : 1 heure",
      "Conversion, temps restant : 2 heures", "Conversion, temps restant : 1000 heures"}},
};

TEST(MainWindowLangCounts, TextsWithANumberReadRightForNoneOneAndManyInBothLanguages) {
    for (const TLanguageCase& L : Languages) {
        SCOPED_TRACE(L.Code == test::French ? "French" : "English");
        test::TWindowFixture F;
        F.ProgramDataFolder = test::ProgramWithLanguages(F);
        auto W = F.Make();
        W->Lang().List().UserLanguage = [] { return std::uint16_t{test::English}; };
        ASSERT_TRUE(W->Startup());
        ASSERT_TRUE(W->Lang().List().SelectLanguageByCode(L.Code));
        ASSERT_TRUE(W->Lang().List().LastApplied()) << W->Lang().List().LastError();
        const TTranslate Tr = W->Translator();

        TFrm_CheckMedia Check(W.get());
        W->Lang().Localize(&Check);
        test::TFakeMediaEngine Engine;

        for (std::size_t I = 0; I < std::size(Counts); ++I) {
            const int N = Counts[I];
            SCOPED_TRACE(N);
            TVideo_segments_collection P;
            const TVideoSegmentstorage& T = TitleWith(P, N);
            EXPECT_EQ(TitleGroupText(T, TG_AUDIO, Tr), L.Audio[I]);
            EXPECT_EQ(TitleGroupText(T, TG_SUBTITLES, Tr), L.Subtitles[I]);
            EXPECT_EQ(TitleGroupText(T, TG_CHAPTERS, Tr), L.Chapters[I]);
            // The entries of an external stream (a file with none read shows 0).
            TVideo_segments_collection Q;
            TVideoSegmentstorage& E = TitleWith(Q, 2);
            E.External_Subts()[0].Streams()[0].FrameCount = N;
            const std::string Row = ExternalSubtitleStreamText(E, 0, 0, Tr);
            EXPECT_EQ(Row.substr(Row.rfind(", ") + 2), L.Entries[I]) << Row;

            // N titles of 3 s each, as the status line shows them (the language's separator).
            TVideo_segments_collection Titles;
            for (int K = 0; K < N; ++K) Titles.Add().FileSet().Add().duration_from_user = 3000000;
            EXPECT_EQ(SummaryTexts(Titles, Tr, DecimalPoint()).Status, L.Summary[I]);

            // The countdown runs from 15 to 1; the free space of N sectors (72.3 Gb. for many).
            if (!L.Countdown[I].empty()) {
                ASSERT_TRUE(Check.Begin(&Engine, 'D', 0, ""));
                Engine.Free = DvdSectors;
                Engine.MediaChanged(true);
                while (Check.SecondsLeft() > N) Check.CountdownTick();
                EXPECT_EQ(Check.LbTitle->text().toStdString(), L.Countdown[I]);
                Check.End(false);
            }
            ASSERT_TRUE(Check.Begin(&Engine, 'D', 0, ""));
            Engine.Free = N == 1000 ? 37906842 : N;
            Engine.MediaChanged(true);
            EXPECT_EQ(Check.StatusText(), L.Free[I]);
            Check.End(false);

            // The remaining time the status label shows while converting.
            const double Seconds = N == 0 ? 3 : N == 1 ? 3700 : N * 3600.0 + 60;
            EXPECT_EQ(Format(Tr("%s, %s remaining"), {Tr("Converting"), TEtr::RemainingTimeTextFor(Seconds)}),
                      L.Remaining[I]);
        }
    }
}

}  // namespace
}  // namespace orv
