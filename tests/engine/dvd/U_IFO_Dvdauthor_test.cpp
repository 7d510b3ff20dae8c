// IFO files authored by another program: a tiny folder made by dvdauthor at
// test time is read with our tables and must agree with what lsdvd and
// libdvdread report about it.
#include <gtest/gtest.h>

#if __has_include(<dvdread/ifo_read.h>)

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>

#include <cmath>
#include <cstdarg>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "engine/dvd/U_IFO_File.h"
#include "tests/engine/dvd/U_DvdStructure_TestSupport.h"
#include "tests/engine/dvd/U_IFO_TestSupport.h"
#include "tests/support/TempDir.h"
#include "tests/support/RequireTool.h"

using namespace orv;
using namespace orv::test;

namespace {

// Readers of lsdvd's Python-style output.
constexpr auto& ListIn = structtest::LsdvdList;
constexpr auto& ValuesOf = structtest::LsdvdValues;
constexpr auto& FirstOf = structtest::LsdvdFirst;

// The folder is built once for the whole suite in SetUpTestSuite and shared through the static
// members. Each test then loads the two IFO files again into its own Vmg_ and Vts_ in SetUp.
class IfoDvdauthor : public testing::Test {
protected:
    // The loop stops at the first tool that is not installed and records its name in Missing_, so
    // SetUp can skip every test. In that case no folder is built and Folder_ stays empty.
    static void SetUpTestSuite() {
        for (const char* Tool : {"ffmpeg", "dvdauthor", "lsdvd"})
            if (!ToolAvailable(Tool)) {
                Missing_ = Tool;
                return;
            }
        Dir_ = std::make_unique<TempDir>();
        // Out is the dvdauthor output root, and dvdauthor creates VIDEO_TS beneath it. Folder_
        // points there, and the libdvdread test opens Out itself.
        const std::string Mpg = Dir_->file("in.mpg"), Out = Dir_->file("DVD");
        // dvdauthor takes the TV system from VIDEO_FORMAT in its environment. PAL matches the
        // 720x576, 25 fps pal-dvd input, so the title attributes are expected as PAL below.
        const std::vector<std::string> Env = {"VIDEO_FORMAT=PAL"};
        // This makes two seconds of lavfi test picture with a 440 Hz tone, encoded as a PAL DVD
        // program stream at 1000 kbit/s, which is enough for more than one VOBU.
        TToolResult R = RunTool({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                                 "testsrc=size=720x576:rate=25", "-f", "lavfi", "-i",
                                 "sine=frequency=440:sample_rate=48000", "-t", "2", "-target", "pal-dvd", "-b:v",
                                 "1000k", "-y", Mpg});
        // -t adds one title and -c 0,1 puts chapter marks at 0 and 1 second, which gives the two
        // chapters and two cells the chapter test asserts. Each step runs only when the previous
        // one exited 0, so R ends up holding the first failure.
        if (R.ExitCode == 0) R = RunTool({"dvdauthor", "-o", Out, "-t", "-c", "0,1", Mpg}, Env);
        // -T writes the VIDEO_TS table of contents; it can only run after the title set exists.
        if (R.ExitCode == 0) R = RunTool({"dvdauthor", "-o", Out, "-T"}, Env);
        // lsdvd's -x option prints every detail and -Oy prints it in Python form, which the Lsdvd
        // readers parse.
        if (R.ExitCode == 0) R = RunTool({"lsdvd", "-x", "-Oy", Out});
        // A failed step keeps its combined output in Failure_, so each test fails with the tool's
        // own message rather than with an unreadable folder.
        if (R.ExitCode != 0) {
            Failure_ = R.Out + R.Err;
            return;
        }
        Lsdvd_ = R.Out;
        Folder_ = Out + "/VIDEO_TS/";
    }
    // Removes the temporary folder once, after the last test of the suite.
    static void TearDownTestSuite() { Dir_.reset(); }

    void SetUp() override {
        // Missing_ is checked first because a missing tool leaves Failure_ empty and Folder_
        // unset.
        ORV_REQUIRE(Missing_.empty(), NotInstalled(Missing_));
        ASSERT_TRUE(Failure_.empty()) << Failure_;
        Vmg_.LoadFromFile(Folder_ + "VIDEO_TS.IFO");
        // VTS_01_0.IFO is the title set of the one title added with -t.
        Vts_.LoadFromFile(Folder_ + "VTS_01_0.IFO");
        ASSERT_TRUE(Vmg_.IsValid());
        ASSERT_TRUE(Vts_.IsValid());
        // Pgc() always reads PGC 0, so every test relies on this single title PGC.
        ASSERT_EQ(Vts_.VTS_PGCIT().GetPGCCount(), 1);
    }

    const TPGC_Table& Pgc() const { return Vts_.VTS_PGCIT().GetPGC(0); }

    static std::unique_ptr<TempDir> Dir_;
    static std::string Missing_, Failure_, Lsdvd_, Folder_;
    TIfo Vmg_, Vts_;
};

std::unique_ptr<TempDir> IfoDvdauthor::Dir_;
std::string IfoDvdauthor::Missing_, IfoDvdauthor::Failure_, IfoDvdauthor::Lsdvd_, IfoDvdauthor::Folder_;

}  // namespace

TEST_F(IfoDvdauthor, TitlesAndAttributesAsLsdvdReportsThem) {
    // Track is the part of lsdvd's output under "track". If it is empty, lsdvd reported no title,
    // and the raw output is printed.
    const std::string Track = ListIn(Lsdvd_, "track");
    ASSERT_FALSE(Track.empty()) << Lsdvd_;
    EXPECT_EQ(FirstOf(Lsdvd_, "vmg_id"), Vmg_.GetIdentifier());
    EXPECT_EQ(FirstOf(Track, "vts_id"), Vts_.GetIdentifier());
    ASSERT_EQ(Vmg_.TT_SRPT().GetTitleCount(), 1);
    EXPECT_EQ(std::stoi(FirstOf(Track, "vts")), Vmg_.TT_SRPT().GetTitleSetNumber(0));
    EXPECT_EQ(std::stoi(FirstOf(Track, "ttn")), Vmg_.TT_SRPT().GetTitleSetTitle(0));
    EXPECT_EQ(std::stoi(FirstOf(Track, "angles")), Vmg_.TT_SRPT().GetAngles(0));
    // Our playback times are fractions of a day, while lsdvd prints seconds. Multiplying by 86400
    // converts, for example 2 s stored as 2/86400 days back to 2.0.
    EXPECT_NEAR(std::stod(FirstOf(Track, "length")), Pgc().GetPlaybackTime() * 86400.0, 1e-6);
    EXPECT_NEAR(std::stod(FirstOf(Track, "fps")), Vts_.GetFrameRate(), 1e-9);

    const TIFOVideoAttributes& A = Vts_.TitleAttributes();
    // There are only two branches: any TV system other than 625/50 is expected to print as NTSC.
    EXPECT_EQ(FirstOf(Track, "format"), A.GetTVSystem() == IfoTv625_50 ? "PAL" : "NTSC");
    EXPECT_EQ(FirstOf(Track, "aspect"), A.GetAspect() == IfoAspect16_9 ? "16/9" : "4/3");
    EXPECT_EQ(std::stoi(FirstOf(Track, "width")), A.GetPictureWidth());
    EXPECT_EQ(std::stoi(FirstOf(Track, "height")), A.GetPictureHeight());

    const std::string Audio = ListIn(Track, "audio");
    const auto Formats = ValuesOf(Audio, "format"), Rates = ValuesOf(Audio, "frequency"),
               Channels = ValuesOf(Audio, "channels"), Langs = ValuesOf(Audio, "langcode");
    ASSERT_EQ(static_cast<int>(Formats.size()), A.GetAudioCount());
    // The table is indexed by our 3-bit audio coding mode, 0 to 7. Codes that have no lsdvd name
    // map to "?"; for example, mode 6 must print as "dts".
    const char* Coding[] = {"ac3", "?", "mpeg1", "mpeg2", "lpcm", "sdds", "dts", "?"};
    for (int a = 0; a < A.GetAudioCount(); ++a) {
        const auto i = static_cast<std::size_t>(a);
        EXPECT_EQ(Formats[i], Coding[A.GetAudioCodingMode(a)]) << a;
        // Sample rate code 0 is expected as 48000, and any other code as 96000.
        EXPECT_EQ(std::stoi(Rates[i]), A.GetAudioSampleRateCode(a) == 0 ? 48000 : 96000) << a;
        EXPECT_EQ(std::stoi(Channels[i]), A.GetAudioChannels(a)) << a;
        // lsdvd prints "xx" where no language is set, and our reader returns an empty string
        // there.
        EXPECT_EQ(Langs[i] == "xx" ? std::string() : Langs[i], A.GetAudioLanguage(a)) << a;
    }
    // Only the number of subpicture streams is compared, counted through their langcode fields.
    EXPECT_EQ(static_cast<int>(ValuesOf(ListIn(Track, "subp"), "langcode").size()), A.GetSubpictureCount());

    // lsdvd prints the PGC colour table as stored: 0, Y, Cr, Cb.
    const std::string Palette = ListIn(Track, "palette");
    std::vector<std::string> Entries;
    // This picks the quoted 6-digit hex entries out of lsdvd's palette list, in order.
    const std::regex Hex("'([0-9a-f]{6})'");
    for (auto It = std::sregex_iterator(Palette.begin(), Palette.end(), Hex); It != std::sregex_iterator(); ++It)
        Entries.push_back((*It)[1].str());
    ASSERT_EQ(Entries.size(), 16u);
    for (int c = 0; c < 16; ++c)
        EXPECT_EQ(std::stoul(Entries[static_cast<std::size_t>(c)], nullptr, 16), Pgc().GetColorEntry(c)) << c;
}

TEST_F(IfoDvdauthor, ChaptersAndCellsAsLsdvdReportsThem) {
    const std::string Track = ListIn(Lsdvd_, "track");
    const std::string Chapters = ListIn(Track, "chapter"), Cells = ListIn(Track, "cell");
    const auto StartCells = ValuesOf(Chapters, "startcell");
    // There is one startcell per chapter, and the chapter count in TT_SRPT must match both lsdvd
    // and our VTS_PTT_SRPT.
    ASSERT_EQ(static_cast<int>(StartCells.size()), Vmg_.TT_SRPT().GetChapters(0));
    ASSERT_EQ(Vts_.VTS_PTT_SRPT().GetChapterCount(), Vmg_.TT_SRPT().GetChapters(0));
    for (int j = 0; j < Vts_.VTS_PTT_SRPT().GetChapterCount(); ++j) {
        // Every chapter must point to PGC 1, the only title PGC.
        EXPECT_EQ(Vts_.VTS_PTT_SRPT().GetPGCN(j), 1);
        const int Program = Vts_.VTS_PTT_SRPT().GetPGN(j);
        // PGN is 1-based while the program map index is 0-based. The map entry is the first cell
        // of that program, which is what lsdvd reports as startcell.
        EXPECT_EQ(std::stoi(StartCells[static_cast<std::size_t>(j)]), Pgc().GetProgramMapEntry(Program - 1)) << j;
    }

    const auto First = ValuesOf(Cells, "first_sector"), Last = ValuesOf(Cells, "last_sector"),
               Length = ValuesOf(Cells, "length");
    ASSERT_EQ(static_cast<int>(First.size()), Pgc().GetCells());
    // The two chapter marks give two cells.
    ASSERT_EQ(Pgc().GetCells(), 2);
    for (int c = 0; c < Pgc().GetCells(); ++c) {
        const auto i = static_cast<std::size_t>(c);
        EXPECT_EQ(std::stoul(First[i]), Pgc().GetFirstVobuStart(c)) << c;
        EXPECT_EQ(std::stoul(Last[i]), Pgc().GetLastVobuEnd(c)) << c;
        EXPECT_NEAR(std::stod(Length[i]), Pgc().GetCellPlaybackTime(c) * 86400.0, 1e-6) << c;
        // Every cell lies in the single VOB, which has id 1.
        EXPECT_EQ(Pgc().GetCellVobId(c), 1);
    }
}

TEST_F(IfoDvdauthor, VobuMapCellAddressesAndSectorsAsLibdvdreadReadsThem) {
    // This logger callback discards every message, so libdvdread's warnings do not fill the test
    // output.
    const dvd_logger_cb Quiet{[](void*, dvd_logger_level_t, const char*, va_list) {}};
    // libdvdread opens the folder root, the parent of VIDEO_TS.
    dvd_reader_t* Dvd = DVDOpen2(nullptr, &Quiet, Dir_->file("DVD").c_str());
    ASSERT_NE(Dvd, nullptr);
    // Index 0 opens the video manager and index 1 opens title set 1.
    ifo_handle_t* Vmg = ifoOpen(Dvd, 0);
    ifo_handle_t* Vts = ifoOpen(Dvd, 1);
    ASSERT_NE(Vmg, nullptr);
    ASSERT_NE(Vts, nullptr);

    const vobu_admap_t& Map = *Vts->vts_vobu_admap;
    // last_byte is the offset of the table's last byte. After the 4-byte header every entry is 4
    // bytes, so last_byte 19 gives (20 - 4) / 4 = 4 VOBUs.
    const int Count = static_cast<int>((Map.last_byte + 1 - 4) / 4);
    // With more than one VOBU, the loop compares more than the first entry.
    ASSERT_GT(Count, 1);
    ASSERT_EQ(Vts_.VTS_VOBU_ADMAP().GetCount(), Count);
    for (int i = 0; i < Count; ++i) EXPECT_EQ(Vts_.VTS_VOBU_ADMAP().GetEntry(i), Map.vobu_start_sectors[i]) << i;

    const c_adt_t& Adt = *Vts->vts_c_adt;
    // The cell address table has an 8-byte header and 12-byte entries, so last_byte 31 gives (32 -
    // 8) / 12 = 2 cells.
    const int Cells = static_cast<int>((Adt.last_byte + 1 - 8) / 12);
    ASSERT_EQ(Vts_.VTS_C_ADT().GetCellCount(), Cells);
    EXPECT_EQ(Vts_.VTS_C_ADT().GetVobIdCount(), Adt.nr_of_vobs);
    for (int i = 0; i < Cells; ++i) {
        EXPECT_EQ(Vts_.VTS_C_ADT().GetCellId(i), Adt.cell_adr_table[i].cell_id);
        EXPECT_EQ(Vts_.VTS_C_ADT().GetStartSector(i), Adt.cell_adr_table[i].start_sector);
        EXPECT_EQ(Vts_.VTS_C_ADT().GetLastSector(i), Adt.cell_adr_table[i].last_sector);
    }

    EXPECT_EQ(Vmg_.TT_SRPT().GetStartSector(0), Vmg->tt_srpt->title[0].title_set_sector);
    // The set's sectors on disc: IFO, title VOBs and BUP.
    Vts_.SetTitleSetNumber(1);
    // vts_last_sector is the index of the set's last sector counted from its start, so the sector
    // count is one more.
    EXPECT_EQ(Vts_.GetTitleSetSectors(Folder_), Vts->vtsi_mat->vts_last_sector + 1);
    EXPECT_EQ(Vts_.GetTitleSetNumber(), 1);
    EXPECT_EQ(Vts_.GetTitleVobSector(), Vts->vtsi_mat->vtstt_vobs);
    EXPECT_GT(Vts_.GetDuration(), 0.0);

    // The handles are closed in reverse order of opening, and the reader is closed last.
    ifoClose(Vts);
    ifoClose(Vmg);
    DVDClose(Dvd);
}

#endif
