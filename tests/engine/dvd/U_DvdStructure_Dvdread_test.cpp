// Folders built from hand-made VOBU collections as libdvdread reads them: no
// failed consistency check, and the titles, programs, cells, times, sectors
// and navigation commands we meant.
#include <gtest/gtest.h>

#include "tests/engine/dvd/U_DvdStructure_Dvdread.h"

#ifdef ORV_HAVE_DVDREAD

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/base/U_Format.h"
#include "engine/dvd/U_IFO_File.h"
#include "engine/dvd/U_IFO_Time.h"
#include "tests/engine/dvd/U_DvdStructure_TestSupport.h"

using namespace orv;
using namespace orv::structtest;

namespace {

// Formats each of the N commands' eight bytes through HexCommand, so the tests compare whole
// command lists with readable literal strings.
std::vector<std::string> Commands(const vm_cmd_t* Cmds, int N) {
    std::vector<std::string> Out;
    for (int i = 0; i < N; ++i) Out.push_back(HexCommand(Cmds[i].bytes));
    return Out;
}

// A missing PGC or a PGC without a command table yields an empty list, so a test expecting no
// commands compares equal to {}.
std::vector<std::string> PreCommands(const pgc_t* Pgc) {
    if (!Pgc || !Pgc->command_tbl) return {};
    return Commands(Pgc->command_tbl->pre_cmds, Pgc->command_tbl->nr_of_pre);
}

std::vector<std::string> PostCommands(const pgc_t* Pgc) {
    if (!Pgc || !Pgc->command_tbl) return {};
    return Commands(Pgc->command_tbl->post_cmds, Pgc->command_tbl->nr_of_post);
}

// Takes the four stored bytes in field order, frame byte included as stored, so the check covers
// exactly what DvdTimeBytes writes.
std::vector<std::uint8_t> TimeBytes(const dvd_time_t& T) { return {T.hour, T.minute, T.second, T.frame_u}; }

std::vector<std::uint8_t> TimeOf(std::int64_t Frames, int Rate) {
    const auto T = DvdTimeBytes(Frames, static_cast<unsigned>(Rate));
    return {T.begin(), T.end()};
}

// Integer division by the 2048-byte DVD sector, so any remainder past the last whole sector is
// dropped.
std::uint32_t FileSectors(const std::string& Path) {
    return static_cast<std::uint32_t>(std::filesystem::file_size(Path) / 2048);
}

std::vector<std::uint8_t> ReadFileBytes(const std::string& Path) {
    std::ifstream F(Path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(F), std::istreambuf_iterator<char>());
}

// Number counts from 1 within the first language unit, so MenuPgc(Vmg, 1) is the first entry of
// pgci_srp.
const pgc_t* MenuPgc(const ifo_handle_t* Vmg, int Number) {
    return Vmg->pgci_ut->lu[0].pgcit->pgci_srp[Number - 1].pgc;
}

}  // namespace

// A title set as libdvdread sees it: one title PGC with a program and a chapter
// per cell, the cells where the collection has them, and the title-set header.
TEST(DvdStructureDvdread, TitleSetTablesMatchTheCollection) {
    struct TCase {
        const char* Name;
        TSetPlan Plan;
    };
    // NTSC case: three cells at 30 fps, wide with pulldown, a four-VOBU second cell, two audio and
    // two sub-picture streams.
    TSetPlan Ntsc = OneVobSet(3, 30);
    Ntsc.Wide = true;
    Ntsc.Pulldown = true;
    Ntsc.Cells[1].Vobus = 4;
    Ntsc.AudioStreams = 2;
    Ntsc.SubpictureStreams = 2;
    // Four cells with the last two moved into VOB 2, and 50 frames per VOBU in the first cell.
    TSetPlan TwoVobs = OneVobSet(4);
    TwoVobs.Cells[2].VobId = TwoVobs.Cells[3].VobId = 2;
    TwoVobs.Cells[0].VobuFrames = 50;
    const std::vector<TCase> Cases = {{"PalOneVob", OneVobSet(5)}, {"NtscWidePulldown", Ntsc}, {"TwoVobs", TwoVobs}};

    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TDisc Disc({Case.Plan}, false);
        ASSERT_TRUE(Disc.Build());
        TDvdreadView R(Disc.Root(), 1);
        ASSERT_TRUE(R.AllOpen()) << R.Complaints();
        EXPECT_EQ(R.Complaints(), "");

        const TVobuCollection& C = Disc.Set(0);
        const int Rate = C.FrameRate(), N = C.Cells.Count();
        const vtsi_mat_t& Mat = *R.Vts(1)->vtsi_mat;
        // The IFO fills sectors 0 to vtsi_last_sector, so its size is one more.
        const std::uint32_t IfoSectors = Mat.vtsi_last_sector + 1;
        // The title VOB starts right after the IFO, with no menu VOB between them.
        EXPECT_EQ(Mat.vtstt_vobs, IfoSectors);
        EXPECT_EQ(Mat.vtsm_vobs, 0u);
        // IFO, then the title VOB, then the BUP of the same size. With a 1-sector IFO and a
        // collection ending at sector 99, the last sector is 2 + 99 = 101.
        EXPECT_EQ(Mat.vts_last_sector, 2 * IfoSectors + C.LastSector());
        EXPECT_EQ(Mat.vts_video_attr.mpeg_version, 1u);
        // The format field is 1 for 25 fps and 0 otherwise, in both the title and the menu
        // attributes.
        EXPECT_EQ(Mat.vts_video_attr.video_format, Rate == 25 ? 1u : 0u);
        EXPECT_EQ(Mat.vts_video_attr.display_aspect_ratio, C.Wide ? 3u : 0u);
        EXPECT_EQ(Mat.vts_video_attr.film_mode, C.Pulldown ? 1u : 0u);
        EXPECT_EQ(Mat.vtsm_video_attr.video_format, Rate == 25 ? 1u : 0u);
        EXPECT_EQ(Mat.nr_of_vtsm_audio_streams, 0);
        EXPECT_EQ(Mat.nr_of_vts_audio_streams, C.AudioStreamCount());
        // Two ASCII letters, the first in the high byte: 'e' and 'n' give the code for "en".
        EXPECT_EQ(Mat.vts_audio_attr[0].lang_code, ('e' << 8) | 'n');
        EXPECT_EQ(Mat.nr_of_vts_subp_streams, C.SubpictureCount());

        const pgcit_t& Pgcit = *R.Vts(1)->vts_pgcit;
        ASSERT_EQ(Pgcit.nr_of_pgci_srp, 1);
        EXPECT_EQ(Pgcit.pgci_srp[0].entry_id, 0x81);
        const pgc_t& Pgc = *Pgcit.pgci_srp[0].pgc;
        ASSERT_EQ(Pgc.nr_of_programs, N);
        ASSERT_EQ(Pgc.nr_of_cells, N);
        EXPECT_EQ(TimeBytes(Pgc.playback_time), TimeOf(C.DurationInFrames(), Rate));
        EXPECT_EQ(Pgc.prohibited_ops.title_or_time_play, 0u);
        EXPECT_EQ(Pgc.audio_control[0], 0x8000);
        EXPECT_EQ(Pgc.audio_control[1], C.AudioStreamCount() > 1 ? 0x8100 : 0);
        EXPECT_EQ(Pgc.subp_control[1], C.SubpictureCount() > 1 ? 0x81010101u : 0u);
        for (int k = 0; k < N; ++k) {
            SCOPED_TRACE(k);
            const TCell& Cell = C.Cells[k];
            const cell_playback_t& Cp = Pgc.cell_playback[k];
            // A cell opens a new VOB when it is the first one or its VobId differs from the
            // previous cell's. Only then is an STC discontinuity expected, and seamless play only
            // otherwise.
            const bool NewVob = k == 0 || Cell.VobId != C.Cells[k - 1].VobId;
            // Each cell is its own program: program k+1 starts at cell k+1.
            EXPECT_EQ(Pgc.program_map[k], k + 1);
            EXPECT_EQ(Cp.stc_discontinuity, NewVob ? 1u : 0u);
            EXPECT_EQ(Cp.seamless_play, NewVob ? 0u : 1u);
            // Cell.Duration is in 90 kHz ticks. For example 129600 ticks at 25 fps give 129600 *
            // 25 / 90000 = 36 frames before conversion to time bytes.
            EXPECT_EQ(TimeBytes(Cp.playback_time), TimeOf(Cell.Duration * Rate / 90000, Rate));
            EXPECT_EQ(Cp.first_sector, Cell.FirstSector);
            EXPECT_EQ(Cp.last_vobu_start_sector, Cell.LastVobuSector);
            EXPECT_EQ(Cp.last_sector, Cell.LastSector);
            EXPECT_EQ(Pgc.cell_position[k].vob_id_nr, Cell.VobId);
            EXPECT_EQ(Pgc.cell_position[k].cell_nr, Cell.CellId);
        }

        const vts_ptt_srpt_t& Ptt = *R.Vts(1)->vts_ptt_srpt;
        ASSERT_EQ(Ptt.nr_of_srpts, 1);
        // One chapter per cell, each pointing into PGC 1 at the program with the same number.
        ASSERT_EQ(Ptt.title[0].nr_of_ptts, N);
        for (int j = 0; j < N; ++j) {
            EXPECT_EQ(Ptt.title[0].ptt[j].pgcn, 1);
            EXPECT_EQ(Ptt.title[0].ptt[j].pgn, j + 1);
        }

        const c_adt_t& Adt = *R.Vts(1)->vts_c_adt;
        // The VOB count equals the last cell's VobId, so the plans number VOBs upward from 1 in
        // cell order.
        EXPECT_EQ(Adt.nr_of_vobs, C.Cells[N - 1].VobId);
        // After an 8-byte header come 12 bytes per cell, and last_byte is inclusive. Five cells
        // give last_byte 67, and (67 + 1 - 8) / 12 = 5.
        ASSERT_EQ((Adt.last_byte + 1 - 8) / 12, static_cast<unsigned>(N));
        for (int k = 0; k < N; ++k) {
            EXPECT_EQ(Adt.cell_adr_table[k].vob_id, C.Cells[k].VobId);
            EXPECT_EQ(Adt.cell_adr_table[k].cell_id, C.Cells[k].CellId);
            EXPECT_EQ(Adt.cell_adr_table[k].start_sector, C.Cells[k].FirstSector);
            EXPECT_EQ(Adt.cell_adr_table[k].last_sector, C.Cells[k].LastSector);
        }
        const vobu_admap_t& Map = *R.Vts(1)->vts_vobu_admap;
        // After a 4-byte header comes one 4-byte start sector per VOBU of the whole collection.
        ASSERT_EQ((Map.last_byte + 1 - 4) / 4, static_cast<unsigned>(C.Count()));
        for (int i = 0; i < C.Count(); ++i) EXPECT_EQ(Map.vobu_start_sectors[i], C[i].FirstSector);

        // The title-set menu leads to the video manager's title menu.
        ASSERT_NE(R.Vts(1)->pgci_ut, nullptr);
        // The first language unit holds the title set's only menu PGC.
        const pgcit_t& Vtsm = *R.Vts(1)->pgci_ut->lu[0].pgcit;
        ASSERT_EQ(Vtsm.nr_of_pgci_srp, 1);
        EXPECT_EQ(Vtsm.pgci_srp[0].entry_id, 0x83);
        EXPECT_EQ(PreCommands(Vtsm.pgci_srp[0].pgc), std::vector<std::string>{"30 06 00 01 00 C0 00 00"});
    }
}

// A long enough title gets a time map of 4-second units.
TEST(DvdStructureDvdread, LongTitleHasATimeMap) {
    TSetPlan Plan = OneVobSet(2);
    // At 25 fps, 20 VOBUs of 12 frames make 240 frames. That is 9.6 s, so two whole 4-second units
    // give the two entries checked below.
    for (TCellPlan& C : Plan.Cells) C.Vobus = 10;  // 20 VOBUs of 12 frames: 9.6 s
    TDisc Disc({Plan}, false);
    ASSERT_TRUE(Disc.Build());
    TDvdreadView R(Disc.Root(), 1);
    ASSERT_TRUE(R.AllOpen()) << R.Complaints();
    EXPECT_EQ(R.Complaints(), "");
    ASSERT_NE(R.Vts(1)->vts_tmapt, nullptr);
    ASSERT_EQ(R.Vts(1)->vts_tmapt->nr_of_tmaps, 1);
    EXPECT_EQ(R.Vts(1)->vts_tmapt->tmap[0].tmu, 4);
    EXPECT_EQ(R.Vts(1)->vts_tmapt->tmap[0].nr_of_entries, 2);
}

// Every title set has a time map table with one map per program chain, however short
// its title: a title shorter than half the 4-second unit gets a map with no entries.
TEST(DvdStructureDvdread, EveryTitleSetHasATimeMap) {
    // A one-cell, one-VOBU title of Frames frames. For example Short(3) lasts 3 / 25 = 0.12 s,
    // matching the case names.
    auto Short = [](int Frames, int Rate = 25) {
        TSetPlan P = OneVobSet(1, Rate);
        P.Cells[0].Vobus = 1;
        P.Cells[0].VobuFrames = Frames;
        return P;
    };
    TSetPlan Long = OneVobSet(2);
    for (TCellPlan& C : Long.Cells) C.Vobus = 10;  // 9.6 s
    struct TCase {
        const char* Name;
        std::vector<TSetPlan> Sets;
        std::vector<int> Entries;  // per title set
    };
    // At 25 fps every short case stays under 2 s, half the unit, and expects no entries. Long at
    // 9.6 s expects 2.
    const std::vector<TCase> Cases = {
        {"0.12s", {Short(3)}, {0}},
        {"0.52s", {Short(13)}, {0}},
        {"0.92s", {Short(23)}, {0}},
        {"1s", {Short(25)}, {0}},
        {"1.12s", {Short(28)}, {0}},
        {"1s NTSC", {Short(30, 30)}, {0}},
        {"a long title and a very short one", {Long, Short(3), Long}, {2, 0, 2}},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TDisc Disc(Case.Sets, true);
        std::string Error;
        ASSERT_TRUE(Disc.Build(&Error)) << Error;
        const int Sets = static_cast<int>(Case.Sets.size());
        TDvdreadView R(Disc.Root(), Sets);
        ASSERT_TRUE(R.AllOpen()) << R.Complaints();
        EXPECT_EQ(R.Complaints(), "");
        for (int n = 1; n <= Sets; ++n) {
            SCOPED_TRACE(n);
            const ifo_handle_t& Vts = *R.Vts(n);
            ASSERT_NE(Vts.vts_tmapt, nullptr);
            // The map count must equal the PGC count of the same title set.
            ASSERT_EQ(Vts.vts_tmapt->nr_of_tmaps, Vts.vts_pgcit->nr_of_pgci_srp);
            EXPECT_EQ(Vts.vts_tmapt->tmap[0].tmu, 4);
            EXPECT_EQ(Vts.vts_tmapt->tmap[0].nr_of_entries, Case.Entries[static_cast<std::size_t>(n - 1)]);
        }
        // libdvdnav plays every title through.
        TPlayScript Script;
        // The cap on played cells grows with the set count. With 3 sets it is 10, enough to get
        // past each title's first cell.
        Script.MaxCells = 2 * Sets + 4;
        const TPlayTrace T = PlayFromFirstPlay(Disc.Root(), Script);
        EXPECT_EQ(T.Error, "");
        EXPECT_EQ(T.Log, "");
        // Only the first cell of every title is sought, not the order of play.
        for (int n = 1; n <= Sets; ++n)
            EXPECT_NE(std::find(T.Cells.begin(), T.Cells.end(), "T" + std::to_string(n) + " C1"), T.Cells.end())
                << n;
    }
}

// The title's commands: it marks itself playing and records its number, shows
// the default sub-picture stream when there is one (hides its sub-pictures when
// there is none, whatever the title before left shown), and returns where the
// disc's navigation continues.
TEST(DvdStructureDvdread, TitleCommands) {
    struct TCase {
        const char* Name;
        int Streams;
        // -1 means no default sub-picture stream.
        int DefaultSub;
        bool Menu;
        bool Sequential;
        std::vector<std::string> Pre, Post;
    };
    // Commands that several cases share, named so the expected lists stay short.
    const std::string Playing = "71 00 00 03 00 01 00 00", Number = "61 00 00 00 00 84 00 00",
                      Stopped = "71 00 00 03 00 00 00 00", Hidden = "51 00 00 00 80 00 00 00";
    // One title on one page: the sequencer is PGC 1 + 1 + 3 = 5.
    const std::vector<TCase> Cases = {
        {"NoSubpictureStream", 0, -1, false, true, {Playing, Number}, {Stopped, "30 08 00 00 01 00 00 00"}},
        {"NoSubpicture", 2, -1, false, true, {Playing, Number, Hidden}, {Stopped, "30 08 00 00 01 00 00 00"}},
        {"Subpicture0", 2, 0, false, true, {Playing, Number, "51 00 00 00 C0 00 00 00"},
         {Stopped, "30 08 00 00 01 00 00 00"}},
        {"Subpicture1", 2, 1, false, true, {Playing, Number, "51 00 00 00 C1 00 00 00"},
         {Stopped, "30 08 00 00 01 00 00 00"}},
        {"MenuSequential", 2, -1, true, true, {Playing, Number, Hidden}, {Stopped, "30 08 00 05 01 C0 00 00"}},
        {"MenuNotSequential", 2, -1, true, false, {Playing, Number, Hidden}, {Stopped, "30 08 00 01 01 C0 00 00"}},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TSetPlan Plan = OneVobSet(2);
        Plan.SubpictureStreams = Case.Streams;
        Plan.DefaultSubpicture = Case.DefaultSub;
        // With a menu, the disc gets one page holding one entry.
        TDisc Disc({Plan}, false, Case.Menu ? std::vector<int>{1} : std::vector<int>{});
        Disc.Params.Sequential = Case.Sequential;
        ASSERT_TRUE(Disc.Build());
        TDvdreadView R(Disc.Root(), 1);
        ASSERT_TRUE(R.AllOpen()) << R.Complaints();
        EXPECT_EQ(R.Complaints(), "");
        // The title is the first PGC of the title set's PGC table.
        const pgc_t* Pgc = R.Vts(1)->vts_pgcit->pgci_srp[0].pgc;
        EXPECT_EQ(PreCommands(Pgc), Case.Pre);
        EXPECT_EQ(PostCommands(Pgc), Case.Post);
    }
}

// Without a menu every title returns to first play, which starts the title
// after the last one played; after the last, title 1 again or the end.
TEST(DvdStructureDvdread, FirstPlayWithoutMenu) {
    struct TCase {
        int Titles;
        bool Loop;
        std::vector<std::string> Commands;
    };
    const std::string Jump1 = "30 02 00 00 00 01 00 00", Jump2 = "30 02 00 00 00 02 00 00",
                      Jump3 = "30 02 00 00 00 03 00 00", Exit = "30 01 00 00 00 00 00 01";
    // For each title count and loop flag, the full first-play pre-command list: with more titles
    // there are more jumps, and without loop there is a trailing exit.
    const std::vector<TCase> Cases = {
        {1, true, {Jump1}},
        {1, false, {"00 A1 00 00 00 01 00 03", Jump1, Exit}},
        {2, true, {"00 A1 00 00 00 01 00 03", Jump1, Jump2}},
        {2, false, {"00 A1 00 00 00 01 00 04", "00 A1 00 00 00 02 00 05", Jump1, Jump2, Exit}},
        {3, true, {"00 A1 00 00 00 01 00 04", "00 A1 00 00 00 02 00 05", Jump1, Jump2, Jump3}},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Format("%d titles, loop %d", {Case.Titles, Case.Loop ? 1 : 0}));
        // Titles title sets, each a two-cell OneVobSet, with no menu pages.
        TDisc Disc(std::vector<TSetPlan>(static_cast<std::size_t>(Case.Titles), OneVobSet(2)), false);
        Disc.Params.Loop = Case.Loop;
        ASSERT_TRUE(Disc.Build());
        TDvdreadView R(Disc.Root(), Case.Titles);
        ASSERT_TRUE(R.AllOpen()) << R.Complaints();
        EXPECT_EQ(R.Complaints(), "");
        const vmgi_mat_t& Mat = *R.Vmg()->vmgi_mat;
        EXPECT_EQ(Mat.vmg_nr_of_title_sets, Case.Titles);
        // The first-play PGC sits at byte 1024 of the manager's IFO.
        EXPECT_EQ(Mat.first_play_pgc, 1024u);
        // The information table ends with the first-play program chain.
        EXPECT_EQ(Mat.vmgi_last_byte, 1024u + 236u + 8u * (Case.Commands.size() + 1) - 1);
        EXPECT_EQ(PreCommands(R.Vmg()->first_play_pgc), Case.Commands);
        // Without a menu there is neither a menu PGC table nor a menu VOB.
        EXPECT_EQ(R.Vmg()->pgci_ut, nullptr);
        EXPECT_EQ(Mat.vmgm_vobs, 0u);
        // Every title ends with the same post command, whatever its number.
        for (int k = 1; k <= Case.Titles; ++k)
            EXPECT_EQ(PostCommands(R.Vts(k)->vts_pgcit->pgci_srp[0].pgc).back(), "30 08 00 00 01 00 00 00");
    }
}

// Titles lie on disc one after the other behind the video manager set; each
// title names its title set, its chapters and its playback type.
TEST(DvdStructureDvdread, TitleSearchPointersFollowTheFiles) {
    for (const bool Menu : {false, true}) {
        SCOPED_TRACE(Menu ? "menu" : "no menu");
        // The middle set: four cells with the last in VOB 2, wide, so the attribute table can be
        // checked per set below.
        TSetPlan Big = OneVobSet(4);
        Big.Cells[3].VobId = 2;
        Big.Wide = true;
        TDisc Disc({OneVobSet(2), Big, OneVobSet(3, 25)}, false, Menu ? std::vector<int>{3} : std::vector<int>{});
        ASSERT_TRUE(Disc.Build());
        TDvdreadView R(Disc.Root(), 3);
        ASSERT_TRUE(R.AllOpen()) << R.Complaints();
        EXPECT_EQ(R.Complaints(), "");

        const vmgi_mat_t& Mat = *R.Vmg()->vmgi_mat;
        // The manager's IFO fills sectors 0 to vmgi_last_sector.
        const std::uint32_t VmgIfo = Mat.vmgi_last_sector + 1;
        EXPECT_EQ(FileSectors(Disc.File("VIDEO_TS.IFO")), VmgIfo);
        EXPECT_EQ(FileSectors(Disc.File("VIDEO_TS.BUP")), VmgIfo);
        const std::uint32_t MenuSectors = Menu ? FileSectors(Disc.File("VIDEO_TS.VOB")) : 0;
        // IFO, optional menu VOB, then BUP. A 2-sector IFO with a 10-sector menu VOB ends at
        // sector 2*2 + 10 - 1 = 13.
        EXPECT_EQ(Mat.vmg_last_sector, 2 * VmgIfo + MenuSectors - 1);
        // The menu VOB starts right after the IFO, and the field is 0 when there is none.
        EXPECT_EQ(Mat.vmgm_vobs, Menu ? VmgIfo : 0u);

        const tt_srpt_t& Tt = *R.Vmg()->tt_srpt;
        ASSERT_EQ(Tt.nr_of_srpts, 3);
        // Title set 1 begins just after the manager set; each next one begins after the previous
        // set's IFO, VOB and BUP.
        std::uint32_t Sector = Mat.vmg_last_sector + 1;
        for (int k = 1; k <= 3; ++k) {
            SCOPED_TRACE(k);
            const title_info_t& Title = Tt.title[k - 1];
            EXPECT_EQ(Title.title_set_nr, k);
            EXPECT_EQ(Title.vts_ttn, 1);
            EXPECT_EQ(Title.nr_of_angles, 1);
            // Chapters equal the set's cell count, one per cell.
            EXPECT_EQ(Title.nr_of_ptts, Disc.Set(k - 1).Cells.Count());
            EXPECT_EQ(Title.title_set_sector, Sector);
            EXPECT_EQ(Title.pb_ty.jlc_exists_in_prepost_cmd, 1u);
            EXPECT_EQ(Title.pb_ty.jlc_exists_in_tt_dom, 1u);
            // These two flags are set only when there is a menu.
            EXPECT_EQ(Title.pb_ty.jlc_exists_in_button_cmd, Menu ? 1u : 0u);
            EXPECT_EQ(Title.pb_ty.jlc_exists_in_cell_cmd, Menu ? 1u : 0u);
            const std::string Vts = Disc.File(Format("VTS_%.2d_", {k}));
            const std::uint32_t Ifo = FileSectors(Vts + "0.IFO");
            EXPECT_EQ(FileSectors(Vts + "0.BUP"), Ifo);
            EXPECT_EQ(R.Vts(k)->vtsi_mat->vts_last_sector + 1, 2 * Ifo + FileSectors(Vts + "1.VOB"));
            Sector += 2 * Ifo + FileSectors(Vts + "1.VOB");
        }

        const vts_atrt_t& Atrt = *R.Vmg()->vts_atrt;
        ASSERT_EQ(Atrt.nr_of_vtss, 3);
        // Only the second set was planned wide.
        EXPECT_EQ(Atrt.vts[1].vtstt_vobs_video_attr.display_aspect_ratio, 3u);
        EXPECT_EQ(Atrt.vts[0].vtstt_vobs_video_attr.display_aspect_ratio, 0u);
    }
}

// The menu domain: the title-menu entry, a PGC per page showing its cell as an
// infinite still, a launcher per title, the switch and the sequencer. Three
// titles on two pages of two entries.
TEST(DvdStructureDvdread, MenuProgramChains) {
    struct TCase {
        bool AutoPlay, Sequential, Loop;
    };
    for (const TCase& Case : {TCase{true, true, true}, TCase{false, false, false}, TCase{true, false, true}}) {
        SCOPED_TRACE(Format("auto %d sequential %d loop %d",
                            {Case.AutoPlay ? 1 : 0, Case.Sequential ? 1 : 0, Case.Loop ? 1 : 0}));
        // Three titles on pages of 2 and 1 entries, giving menu PGCs 1 to 8: entry, two pages,
        // three launchers, switch, sequencer.
        TDisc Disc({OneVobSet(2), OneVobSet(3), OneVobSet(1)}, false, {2, 1});
        Disc.Params.AutoPlay = Case.AutoPlay;
        Disc.Params.Sequential = Case.Sequential;
        Disc.Params.Loop = Case.Loop;
        ASSERT_TRUE(Disc.Build());
        TDvdreadView R(Disc.Root(), 3);
        ASSERT_TRUE(R.AllOpen()) << R.Complaints();
        EXPECT_EQ(R.Complaints(), "");
        const ifo_handle_t* Vmg = R.Vmg();

        // One command per flag. Only the last command depends on AutoPlay; for each flag the pair
        // of strings differs in a single byte.
        EXPECT_EQ(PreCommands(Vmg->first_play_pgc),
                  (std::vector<std::string>{"53 00 00 00 00 00 00 00",
                                            Case.Sequential ? "53 00 00 01 00 01 00 00" : "53 00 00 00 00 01 00 00",
                                            Case.Loop ? "53 00 00 01 00 02 00 00" : "53 00 00 00 00 02 00 00",
                                            Case.AutoPlay ? "30 06 00 04 00 C0 00 00" : "30 06 00 01 00 C0 00 00"}));
        // Four first-play commands: 1024 + 236 + 8 * 5 - 1 = 1299, the same layout as without a
        // menu.
        EXPECT_EQ(Vmg->vmgi_mat->vmgi_last_byte, 1299u);

        ASSERT_NE(Vmg->pgci_ut, nullptr);
        ASSERT_EQ(Vmg->pgci_ut->nr_of_lus, 1);
        EXPECT_EQ(Vmg->pgci_ut->lu[0].lang_code, ('e' << 8) | 'n');
        EXPECT_EQ(Vmg->pgci_ut->lu[0].exists, 0x80);
        const pgcit_t& Menus = *Vmg->pgci_ut->lu[0].pgcit;
        ASSERT_EQ(Menus.nr_of_pgci_srp, 8);
        // Only PGC 1 carries a nonzero entry id; the other seven are reached by number.
        EXPECT_EQ(Menus.pgci_srp[0].entry_id, 0x82);
        for (int i = 1; i < 8; ++i) EXPECT_EQ(Menus.pgci_srp[i].entry_id, 0) << i;

        // GPRM4 := GPRM0, plus 1 unless a title plays (GPRM3); then title 2 is page 1
        // button 2, title 3 page 2 button 1, anything else page 1 button 1.
        EXPECT_EQ(PreCommands(MenuPgc(Vmg, 1)),
                  (std::vector<std::string>{"61 00 00 04 00 00 00 00", "00 B1 00 03 00 00 00 04",
                                            "73 00 00 04 00 01 00 00", "00 B1 00 04 00 02 00 06",
                                            "56 04 00 00 08 00 00 02", "00 B1 00 04 00 03 00 08",
                                            "56 04 00 00 04 00 00 03", "56 04 00 00 04 00 00 02"}));
        const TVobuCollection& M = *Disc.Menu();
        for (int j = 0; j < 2; ++j) {
            SCOPED_TRACE(Format("page %d", {j}));
            // Page j (from 0) is menu PGC j + 2, right after the entry PGC.
            const pgc_t* Page = MenuPgc(Vmg, j + 2);
            ASSERT_EQ(Page->nr_of_programs, 1);
            ASSERT_EQ(Page->nr_of_cells, 1);
            // Pages carry no commands; their single cell is the whole PGC.
            EXPECT_EQ(Page->command_tbl, nullptr);
            const TCell& Cell = M.Cells[j];
            // Duration in 90 kHz ticks becomes frames at the menu's own rate, for the PGC and for
            // its cell alike.
            const std::int64_t Frames = Cell.Duration * M.FrameRate() / 90000;
            EXPECT_EQ(TimeBytes(Page->playback_time), TimeOf(Frames, M.FrameRate()));
            EXPECT_EQ(TimeBytes(Page->cell_playback[0].playback_time), TimeOf(Frames, M.FrameRate()));
            EXPECT_EQ(Page->cell_playback[0].still_time, 0xFF);
            EXPECT_EQ(Page->cell_playback[0].stc_discontinuity, 1u);
            EXPECT_EQ(Page->cell_playback[0].first_sector, Cell.FirstSector);
            EXPECT_EQ(Page->cell_playback[0].last_sector, Cell.LastSector);
            // Each page cell lies in its own VOB, numbered from 1.
            EXPECT_EQ(Page->cell_position[0].vob_id_nr, j + 1);
            EXPECT_EQ(Page->subp_control[0], 0x80000000u);
        }
        // Title k's launcher is PGC 3 + k; both of its commands carry k in the same byte.
        for (int k = 1; k <= 3; ++k)
            EXPECT_EQ(PreCommands(MenuPgc(Vmg, 3 + k)),
                      (std::vector<std::string>{Format("71 00 00 00 00 %.2d 00 00", {k}),
                                                Format("30 02 00 00 00 %.2d 00 00", {k})}));
        EXPECT_EQ(PreCommands(MenuPgc(Vmg, 7)),
                  (std::vector<std::string>{"20 C4 00 01 00 01 00 08", "20 04 00 00 00 00 00 01"}));
        EXPECT_EQ(PreCommands(MenuPgc(Vmg, 8)),
                  (std::vector<std::string>{"20 A4 00 00 00 01 00 05", "20 A4 00 00 00 02 00 06",
                                            "20 C4 00 02 00 01 00 04", "56 04 00 00 04 00 00 02"}));

        // The menu's cells and VOBUs, and its stream attributes.
        ASSERT_NE(Vmg->menu_c_adt, nullptr);
        EXPECT_EQ(Vmg->menu_c_adt->nr_of_vobs, 3);
        ASSERT_NE(Vmg->menu_vobu_admap, nullptr);
        // One address-map entry per menu VOBU, after the 4-byte header.
        EXPECT_EQ((Vmg->menu_vobu_admap->last_byte + 1 - 4) / 4, static_cast<unsigned>(M.Count()));
        EXPECT_EQ(Vmg->vmgi_mat->nr_of_vmgm_subp_streams, 1);
        EXPECT_EQ(Vmg->vmgi_mat->nr_of_vmgm_audio_streams, 0);
        EXPECT_EQ(Vmg->vmgi_mat->vmgm_video_attr.video_format, 1u);
    }
}

// The menu attribute block has room for one audio and one sub-picture stream: a
// menu collection with more keeps entry 0 of each, and the bytes after stay free.
TEST(DvdStructureDvdread, MenuAttributesHoldOneStreamOfEachKind) {
    // One title and one menu page, so the menu collection exists before streams are added to it.
    TDisc Disc({OneVobSet(1)}, false, {1});
    TVobuCollection& M = Disc.MenuCollection();
    // Neither sub-picture added here has the expected language "de", so the entry kept is one the
    // menu collection already held.
    M.RegisterSubpicture(1, "fr");
    M.RegisterSubpicture(5, "it");
    M.RegisterAudio(0, AudioCodingAc3, 2, "en");
    M.RegisterAudio(1, AudioCodingAc3, 2, "fr");
    std::string Error;
    ASSERT_TRUE(Disc.Build(&Error)) << Error;
    TDvdreadView R(Disc.Root(), 1);
    ASSERT_TRUE(R.AllOpen()) << R.Complaints();
    EXPECT_EQ(R.Complaints(), "");
    const vmgi_mat_t& Mat = *R.Vmg()->vmgi_mat;
    EXPECT_EQ(Mat.nr_of_vmgm_subp_streams, 1);
    EXPECT_EQ(Mat.vmgm_subp_attr.lang_code, ('d' << 8) | 'e');
    EXPECT_EQ(Mat.nr_of_vmgm_audio_streams, 1);
    EXPECT_EQ(Mat.vmgm_audio_attr.lang_code, ('e' << 8) | 'n');
    // The file must reach byte 0x400, where the first-play PGC starts.
    const std::vector<std::uint8_t> Ifo = ReadFileBytes(Disc.File("VIDEO_TS.IFO"));
    ASSERT_GE(Ifo.size(), 0x400u);
    // Every byte from 0x15C up to that PGC must stay zero, which shows the extra streams were not
    // written past the attribute block.
    for (std::size_t i = 0x15C; i < 0x400; ++i) ASSERT_EQ(Ifo[i], 0) << "byte " << i;
}

#endif
