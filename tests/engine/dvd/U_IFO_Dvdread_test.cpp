// IFO files as an independent reader sees them: libdvdread opens a VIDEO_TS
// folder written with our tables and must find the values we wrote, without
// reporting a failed consistency check.
#include <gtest/gtest.h>

#if __has_include(<dvdread/ifo_read.h>)

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/dvd/U_IFO_File.h"
#include "tests/engine/dvd/U_DvdStructure_Dvdread.h"
#include "tests/engine/dvd/U_IFO_TestSupport.h"
#include "tests/support/TempDir.h"

using namespace orv;
using namespace orv::test;

namespace {

// libdvdread's view of a folder with one title set.
class TDvdread : public structtest::TDvdreadView {
public:
    // The view is opened for exactly one title set, set 1.
    explicit TDvdread(const std::string& Root) : TDvdreadView(Root, 1) {}
    ifo_handle_t* Vts() const { return TDvdreadView::Vts(1); }
};

// This packs two ASCII letters big-endian into the 16-bit language code that libdvdread stores;
// "en" gives 0x656E.
std::uint16_t Lang(const char* Code) { return static_cast<std::uint16_t>((Code[0] << 8) | Code[1]); }

// The dvd_time_t is turned into its four stored bytes in order, so it can be compared as a vector
// with DvdTimeBytes output.
std::vector<std::uint8_t> TimeBytes(const dvd_time_t& T) { return {T.hour, T.minute, T.second, T.frame_u}; }

// DvdTimeBytes encodes a frame count at the given rate, and its bytes are returned in the same
// layout as TimeBytes.
std::vector<std::uint8_t> Expected(std::int64_t Frames, int Rate) {
    const auto T = DvdTimeBytes(Frames, static_cast<unsigned>(Rate));
    return {T.begin(), T.end()};
}

// The suite is parameterised over the layout options of the sample disc and instantiated below.
class IfoDvdread : public testing::TestWithParam<TSampleDiscOptions> {};

}  // namespace

TEST_P(IfoDvdread, ReadsTheDiscWeWrote) {
    const TSampleDiscOptions O = GetParam();
    TempDir Root;
    // WriteSampleDisc writes into Root/VIDEO_TS and returns the layout it used; the reader is then
    // opened on Root.
    const TSampleDisc D = WriteSampleDisc(Root.file("VIDEO_TS"), O);
    TDvdread R(Root.path().string());
    ASSERT_NE(R.Vmg(), nullptr) << R.Complaints();
    ASSERT_NE(R.Vts(), nullptr) << R.Complaints();
    // Complaints holds what libdvdread logged while reading. Any text here, including a failed
    // consistency check, fails the test.
    EXPECT_EQ(R.Complaints(), "");

    // Video manager.
    const vmgi_mat_t& Vmgi = *R.Vmg()->vmgi_mat;
    // The identifier field has no terminator, so exactly 12 characters are taken.
    EXPECT_EQ(std::string(Vmgi.vmg_identifier, 12), "DVDVIDEO-VMG");
    EXPECT_EQ(Vmgi.vmg_nr_of_title_sets, 1);
    EXPECT_EQ(Vmgi.vmgi_last_sector, D.VmgIfoSectors - 1);
    // With a menu, the VMG covers the IFO, the menu VOB and the BUP copy. Without one, it ends
    // just before the title set starts.
    EXPECT_EQ(Vmgi.vmg_last_sector, O.WithMenu ? 2 * D.VmgIfoSectors + TSampleDisc::MenuSectors - 1
                                               : D.TitleStartSector - 1);
    EXPECT_EQ(std::string(Vmgi.provider_identifier), "KVU SOFTWARE");
    // The first-play PGC starts at byte 1024 of the VMGI.
    EXPECT_EQ(Vmgi.first_play_pgc, 1024u);
    // The two ends differ by 24 bytes, which is three more 8-byte pre-commands (4 instead of 1).
    EXPECT_EQ(Vmgi.vmgi_last_byte, O.WithMenu ? 1299u : 1275u);
    ASSERT_NE(R.Vmg()->first_play_pgc, nullptr);
    const pgc_command_tbl_t* Fp = R.Vmg()->first_play_pgc->command_tbl;
    ASSERT_NE(Fp, nullptr);
    EXPECT_EQ(Fp->nr_of_pre, O.WithMenu ? 4 : 1);
    const std::uint8_t* Last = Fp->pre_cmds[Fp->nr_of_pre - 1].bytes;
    const std::vector<std::uint8_t> WantLast = O.WithMenu ? std::vector<std::uint8_t>{0x30, 0x06, 0, 3, 0, 0xC0, 0, 0}
                                                          : std::vector<std::uint8_t>{0x30, 0x02, 0, 0, 0, 1, 0, 0};
    // The last first-play command is compared as its raw 8 bytes, and it depends on whether a menu
    // exists.
    EXPECT_EQ(std::vector<std::uint8_t>(Last, Last + 8), WantLast);

    const tt_srpt_t& Tt = *R.Vmg()->tt_srpt;
    ASSERT_EQ(Tt.nr_of_srpts, 1);
    // The sample disc has one chapter per cell.
    EXPECT_EQ(Tt.title[0].nr_of_ptts, TSampleDisc::CellCount);
    EXPECT_EQ(Tt.title[0].nr_of_angles, 1);
    EXPECT_EQ(Tt.title[0].title_set_nr, 1);
    EXPECT_EQ(Tt.title[0].vts_ttn, 1);
    EXPECT_EQ(Tt.title[0].title_set_sector, D.TitleStartSector);
    EXPECT_EQ(Tt.title[0].pb_ty.jlc_exists_in_tt_dom, 1u);
    // The title-domain jump flag is always set, but the button-command flag is set only when a
    // menu exists.
    EXPECT_EQ(Tt.title[0].pb_ty.jlc_exists_in_button_cmd, O.WithMenu ? 1u : 0u);

    const vts_atrt_t& Atrt = *R.Vmg()->vts_atrt;
    ASSERT_EQ(Atrt.nr_of_vtss, 1);
    // video_format is 1 for PAL and 0 for NTSC.
    EXPECT_EQ(Atrt.vts[0].vtstt_vobs_video_attr.video_format, O.Pal ? 1u : 0u);
    EXPECT_EQ(Atrt.vts[0].vtstt_vobs_video_attr.picture_size, static_cast<unsigned>(O.PictureSize));
    EXPECT_EQ(Atrt.vts[0].nr_of_vtstt_audio_streams, 1);

    if (O.WithMenu) {
        ASSERT_NE(R.Vmg()->pgci_ut, nullptr);
        const pgci_ut_t& Ut = *R.Vmg()->pgci_ut;
        ASSERT_EQ(Ut.nr_of_lus, 1);
        EXPECT_EQ(Ut.lu[0].lang_code, Lang("en"));
        EXPECT_EQ(Ut.lu[0].exists, 0x80);
        const pgcit_t& Menus = *Ut.lu[0].pgcit;
        // The menu language unit holds three PGCs. The entry id of the first and the details of
        // the second and third are checked as raw values.
        ASSERT_EQ(Menus.nr_of_pgci_srp, 3);
        EXPECT_EQ(Menus.pgci_srp[0].entry_id, 0x82);
        const pgc_t& Page = *Menus.pgci_srp[1].pgc;
        EXPECT_EQ(Page.nr_of_cells, 1);
        // 0xFF is the still time of an endless still, for the one cell of the menu page.
        EXPECT_EQ(Page.cell_playback[0].still_time, 0xFF);
        EXPECT_EQ(Page.cell_playback[0].last_sector, TSampleDisc::MenuSectors - 1);
        EXPECT_EQ(Menus.pgci_srp[2].pgc->command_tbl->nr_of_pre, 2);
        ASSERT_NE(R.Vmg()->menu_vobu_admap, nullptr);
        // A menu VOBU map with last_byte 11 holds (12 - 4) / 4 = 2 entries, and the second VOBU
        // starts at sector 5.
        EXPECT_EQ((R.Vmg()->menu_vobu_admap->last_byte + 1 - 4) / 4, 2u);
        EXPECT_EQ(R.Vmg()->menu_vobu_admap->vobu_start_sectors[1], 5u);
        ASSERT_NE(R.Vmg()->menu_c_adt, nullptr);
        EXPECT_EQ(R.Vmg()->menu_c_adt->cell_adr_table[0].last_sector, TSampleDisc::MenuSectors - 1);
    } else {
        // Without a menu, the VMG has no menu PGCI unit table at all.
        EXPECT_EQ(R.Vmg()->pgci_ut, nullptr);
    }

    // Title set.
    const vtsi_mat_t& Vtsi = *R.Vts()->vtsi_mat;
    EXPECT_EQ(std::string(Vtsi.vts_identifier, 12), "DVDVIDEO-VTS");
    EXPECT_EQ(Vtsi.vtsi_last_sector, D.VtsIfoSectors - 1);
    EXPECT_EQ(Vtsi.vtstt_vobs, D.VtsIfoSectors);
    // The set covers the IFO, the title VOB up to its last cell's last sector, and the BUP. With 3
    // IFO sectors and Last 99, sectors 0-2 are the IFO, 3-102 the VOB and 103-105 the BUP, so the
    // last sector is 2 * 3 + 99 = 105.
    EXPECT_EQ(Vtsi.vts_last_sector, 2 * D.VtsIfoSectors + D.Cells.back().Last);
    // The VTSI management table ends with the first sector, at byte 2047.
    EXPECT_EQ(Vtsi.vtsi_last_byte, 2047u);
    const video_attr_t& V = Vtsi.vts_video_attr;
    EXPECT_EQ(V.mpeg_version, 1u);
    EXPECT_EQ(V.video_format, O.Pal ? 1u : 0u);
    // display_aspect_ratio is 3 for 16:9 and 0 for 4:3.
    EXPECT_EQ(V.display_aspect_ratio, O.Wide ? 3u : 0u);
    EXPECT_EQ(V.picture_size, static_cast<unsigned>(O.PictureSize));
    EXPECT_EQ(V.film_mode, 0u);
    EXPECT_EQ(Vtsi.nr_of_vts_audio_streams, 1);
    EXPECT_EQ(Vtsi.vts_audio_attr[0].audio_format, 0u);
    EXPECT_EQ(Vtsi.vts_audio_attr[0].lang_type, 1u);
    EXPECT_EQ(Vtsi.vts_audio_attr[0].lang_code, Lang("en"));
    // libdvdread stores the channel count minus one, so 1 means two channels.
    EXPECT_EQ(Vtsi.vts_audio_attr[0].channels, 1u);
    EXPECT_EQ(Vtsi.nr_of_vts_subp_streams, 1);
    EXPECT_EQ(Vtsi.vts_subp_attr[0].lang_code, Lang("de"));
    EXPECT_EQ(Vtsi.vtsm_video_attr.video_format, O.Pal ? 1u : 0u);

    const vts_ptt_srpt_t& Ptt = *R.Vts()->vts_ptt_srpt;
    ASSERT_EQ(Ptt.nr_of_srpts, 1);
    ASSERT_EQ(Ptt.title[0].nr_of_ptts, TSampleDisc::CellCount);
    for (int j = 0; j < TSampleDisc::CellCount; ++j) {
        EXPECT_EQ(Ptt.title[0].ptt[j].pgcn, 1);
        // Chapter j points to program j + 1 of the one PGC.
        EXPECT_EQ(Ptt.title[0].ptt[j].pgn, j + 1);
    }

    const pgcit_t& Pgcit = *R.Vts()->vts_pgcit;
    ASSERT_EQ(Pgcit.nr_of_pgci_srp, 1);
    EXPECT_EQ(Pgcit.pgci_srp[0].entry_id, 0x81);
    const pgc_t& Pgc = *Pgcit.pgci_srp[0].pgc;
    ASSERT_EQ(Pgc.nr_of_programs, TSampleDisc::CellCount);
    ASSERT_EQ(Pgc.nr_of_cells, TSampleDisc::CellCount);
    std::int64_t Total = 0;
    // The PGC's playback time must equal the sum of all cell frame counts, encoded at the disc's
    // rate.
    for (const TSampleCell& C : D.Cells) Total += C.Frames;
    EXPECT_EQ(TimeBytes(Pgc.playback_time), Expected(Total, D.Rate));
    EXPECT_EQ(Pgc.command_tbl->nr_of_pre, 2);
    EXPECT_EQ(Pgc.command_tbl->nr_of_post, 2);
    // Only byte 1 of the second post-command is compared, as a raw value.
    EXPECT_EQ(Pgc.command_tbl->post_cmds[1].bytes[1], 0x08);
    // Only the top bit is set for audio stream 0, and likewise for subpicture stream 0 on the next
    // line.
    EXPECT_EQ(Pgc.audio_control[0], 0x8000);
    EXPECT_EQ(Pgc.subp_control[0], 0x80000000u);
    // The palette is stored as converted by ColorToYCrCb, entry by entry.
    for (int c = 0; c < 16; ++c) EXPECT_EQ(Pgc.palette[c], ColorToYCrCb(D.Palette[c])) << c;
    for (int k = 0; k < TSampleDisc::CellCount; ++k) {
        const TSampleCell& C = D.Cells[static_cast<std::size_t>(k)];
        const cell_playback_t& Cp = Pgc.cell_playback[k];
        EXPECT_EQ(Pgc.program_map[k], k + 1);
        // Only the first cell starts with an STC discontinuity, and every later cell is marked
        // seamless.
        EXPECT_EQ(Cp.stc_discontinuity, k == 0 ? 1u : 0u);
        EXPECT_EQ(Cp.seamless_play, k == 0 ? 0u : 1u);
        EXPECT_EQ(TimeBytes(Cp.playback_time), Expected(C.Frames, D.Rate)) << k;
        EXPECT_EQ(Cp.first_sector, C.First);
        EXPECT_EQ(Cp.last_vobu_start_sector, C.LastVobuStart);
        EXPECT_EQ(Cp.last_sector, C.Last);
        // All cells lie in VOB 1 and are numbered 1 to n in program order.
        EXPECT_EQ(Pgc.cell_position[k].vob_id_nr, 1);
        EXPECT_EQ(Pgc.cell_position[k].cell_nr, k + 1);
    }

    const c_adt_t& Adt = *R.Vts()->vts_c_adt;
    EXPECT_EQ(Adt.nr_of_vobs, 1);
    // This uses the same 8-byte header and 12-byte entry arithmetic as above. Only the third cell,
    // index 2, is checked in detail, and its cell id is 3.
    ASSERT_EQ((Adt.last_byte + 1 - 8) / 12, static_cast<unsigned>(TSampleDisc::CellCount));
    EXPECT_EQ(Adt.cell_adr_table[2].cell_id, 3);
    EXPECT_EQ(Adt.cell_adr_table[2].start_sector, D.Cells[2].First);
    EXPECT_EQ(Adt.cell_adr_table[2].last_sector, D.Cells[2].Last);

    const vobu_admap_t& Map = *R.Vts()->vts_vobu_admap;
    // The VOBU map must list exactly the sample's VOBU start sectors, in order.
    ASSERT_EQ((Map.last_byte + 1 - 4) / 4, static_cast<unsigned>(TSampleDisc::VobuCount));
    for (int i = 0; i < TSampleDisc::VobuCount; ++i) EXPECT_EQ(Map.vobu_start_sectors[i], D.Vobus[static_cast<std::size_t>(i)]);

    ASSERT_NE(R.Vts()->vts_tmapt, nullptr);
    const vts_tmapt_t& Tmap = *R.Vts()->vts_tmapt;
    ASSERT_EQ(Tmap.nr_of_tmaps, 1);
    // The time map uses a unit of 4, has three entries, and its third entry must equal the start
    // sector of VOBU 8.
    EXPECT_EQ(Tmap.tmap[0].tmu, 4);
    ASSERT_EQ(Tmap.tmap[0].nr_of_entries, 3);
    EXPECT_EQ(Tmap.tmap[0].map_ent[2], D.Vobus[8]);

    ASSERT_NE(R.Vts()->pgci_ut, nullptr);
    // The title set's menu PGCs are read from language unit 0.
    const pgcit_t& Vtsm = *R.Vts()->pgci_ut->lu[0].pgcit;
    ASSERT_EQ(Vtsm.nr_of_pgci_srp, 1);
    EXPECT_EQ(Vtsm.pgci_srp[0].entry_id, 0x83);
    // Byte 5 of the VTS menu's first pre-command must hold 0xC0, the same value as byte 5 of the
    // VMG's last first-play command on a disc with a menu.
    EXPECT_EQ(Vtsm.pgci_srp[0].pgc->command_tbl->pre_cmds[0].bytes[5], 0xC0);
}

// There are three option sets, and the lambda names each instance from its options, so a failure
// shows which disc it was.
INSTANTIATE_TEST_SUITE_P(Discs, IfoDvdread,
                         testing::Values(TSampleDiscOptions{true, true, 1, false},
                                         TSampleDiscOptions{false, false, 3, true},
                                         TSampleDiscOptions{true, false, 2, true}),
                         [](const testing::TestParamInfo<TSampleDiscOptions>& I) {
                             const TSampleDiscOptions& O = I.param;
                             return std::string(O.Pal ? "Pal" : "Ntsc") + (O.Wide ? "Wide" : "Narrow") + "Size" +
                                    std::to_string(O.PictureSize) + (O.WithMenu ? "Menu" : "NoMenu");
                         });

// Our own reader agrees with the folder we wrote, and the sector accounting
// matches where the title set starts.
TEST(IfoDvdreadFolder, OwnReaderAndSectorAccounting) {
    TempDir Root;
    TSampleDiscOptions O;
    O.WithMenu = true;
    const TSampleDisc D = WriteSampleDisc(Root.file("VIDEO_TS"), O);
    const std::string Dir = Root.file("VIDEO_TS") + "/";
    TIfo Vmg, Vts;
    Vmg.LoadFromFile(Dir + "VIDEO_TS.IFO");
    Vts.LoadFromFile(Dir + "VTS_01_0.IFO");
    // The VMG's sector count, IFO plus menu VOB plus BUP, must equal the sector where the title
    // set starts.
    EXPECT_EQ(Vmg.GetTitleSetSectors(Dir), D.TitleStartSector);
    EXPECT_EQ(Vmg.TT_SRPT().GetStartSector(0), D.TitleStartSector);
    // For a title set, the counted sectors must equal the last sector recorded in the file plus
    // one.
    EXPECT_EQ(Vts.GetTitleSetSectors(Dir), Vts.GetLastSectorOfSet() + 1);
    // This reads colour 1 of menu PGC 1 in language unit 0, as our own reader decodes it.
    EXPECT_EQ(Vmg.VMGM_PGCI_UT().GetPGC(0, 1).GetColor(1), 0xFFFFFFu);
    // These are the same four pre-commands that libdvdread counts on a disc with a menu.
    EXPECT_EQ(Vmg.FirstPlayPGC().GetPreCommands(), 4);
    EXPECT_EQ(Vts.TitleAttributes().GetPictureWidth(), 720);
}

#endif
