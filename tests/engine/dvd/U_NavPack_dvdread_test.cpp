// Navigation packs as an independent reader sees them: libdvdread's
// navRead_PCI / navRead_DSI parse our packs and must find the values we wrote
// without reporting a failed consistency check.
#include <gtest/gtest.h>

#if __has_include(<dvdread/nav_read.h>)

#include <dvdread/nav_read.h>
#include <dvdread/nav_types.h>

#include <string>
#include <vector>

#include "engine/dvd/U_NavPack.h"

using namespace orv;

namespace {

// Keeps the written bytes so callers can check the pack size before trusting the parsed pci_t and
// dsi_t, which stay zeroed when parsing is skipped.
struct TParsed {
    std::vector<std::uint8_t> Pack;
    pci_t Pci{};
    dsi_t Dsi{};
    std::string Complaints;  // what libdvdread printed while parsing
};

// Fills a nav pack for V at FrameRate, writes it with V.NavScr and AudioStreams, and parses both
// tables with libdvdread.
TParsed FillAndParse(const TNavVobuInfo& V, int FrameRate, int AudioStreams) {
    TMPEG2_Nav_Pack Nav(FrameRate);
    Nav.FillNav(V);
    TMPEG2_program_pack Pack;
    TMemoryStream S;
    WriteNavigationPack(S, Pack, Nav, V.NavScr, AudioStreams);
    TParsed R;
    R.Pack = S.Data();
    // A pack of the wrong size is returned unparsed, so a test must assert the size first.
    if (R.Pack.size() != static_cast<std::size_t>(kPackSize)) return R;
    // Anything libdvdread prints during its consistency checks ends up in Complaints, which the
    // tests expect to be empty.
    testing::internal::CaptureStderr();
    // The tables start after the sub-stream id bytes (offsets 45 and 1031).
    navRead_PCI(&R.Pci, R.Pack.data() + 45);
    navRead_DSI(&R.Dsi, R.Pack.data() + DSI_START_BYTE);
    R.Complaints = testing::internal::GetCapturedStderr();
    return R;
}

TNavVobuInfo MidCellVobu() {
    TNavVobuInfo V;
    V.FirstSector = 123456;
    V.PackCount = 211;
    V.CellStartPts = 3600 + 50000;
    // 61 s and 3 frames at 3600 ticks per frame, which the general info shows as minute 0x01,
    // second 0x01 and frame 0x43.
    V.StartPts = V.CellStartPts + 3600 * (25 * 61 + 3);  // 1 min 1 s, frame 3
    V.Duration = 43200;
    V.PictureCount = 12;
    V.PtsOffset = 9000;
    V.VobStartDts = 50000;
    V.FrameDuration = 3600;
    // Only 987654, the 90 kHz base, reaches nv_pck_scr; the 123 is dropped.
    V.NavScr = 300.0 * 987654 + 123;
    V.RefEa = {17, 40, 63};
    V.VobId = 2;
    V.CellId = 5;
    V.VobVideoStart = 12600;
    V.VobVideoEnd = 12600 + 90000 * 600;
    V.NextVobu = kVobuPresent | 211;
    V.PrevVobu = kVobuPresent | 190;
    for (int i = 0; i < kSearchStepCount; ++i) {
        V.Forward[i] = kVobuPresent | static_cast<std::uint32_t>(211 * (i + 1));
        V.Backward[i] = kVobuPresent | static_cast<std::uint32_t>(190 * (i + 1));
    }
    // The 120 s backward slot is empty but flagged, so both marker bits reach bwda[18] unchanged.
    V.Backward[18] = kNoVobu | kVobuSkip;
    V.AudioSync = {3, 5, 0, 0, 0, 0, 0, 0};
    // Only streams 0 and 1 are marked present, so a_synca[2] is 0.
    V.AudioPresent = 0x03;
    V.SubpictureSync[0] = kVobuPresent | 401;
    // Stream 1 has started but has no sync entry, so it reads back as 0x7FFFFFFF; stream 2 has not
    // started and reads 0.
    V.SubpictureStarted = 0x3;
    return V;
}

}  // namespace

TEST(NavPackDvdread, GeneralAndSearchFieldsOfAMidCellVobu) {
    const TNavVobuInfo V = MidCellVobu();
    const TParsed R = FillAndParse(V, 25, 2);
    ASSERT_EQ(R.Pack.size(), static_cast<std::size_t>(kPackSize));
    EXPECT_EQ(R.Complaints, "");

    const pci_gi_t& G = R.Pci.pci_gi;
    EXPECT_EQ(G.nv_pck_lbn, 123456u);
    // Written times are shifted by PtsOffset − VobStartDts: 9000 + StartPts − 50000.
    EXPECT_EQ(G.vobu_s_ptm, static_cast<std::uint32_t>(9000 + V.StartPts - 50000));
    EXPECT_EQ(G.vobu_e_ptm, static_cast<std::uint32_t>(9000 + V.StartPts + 43200 - 50000));
    EXPECT_EQ(G.vobu_se_e_ptm, 0u);
    EXPECT_EQ(G.e_eltm.hour, 0x00);
    EXPECT_EQ(G.e_eltm.minute, 0x01);
    EXPECT_EQ(G.e_eltm.second, 0x01);
    // The low six bits hold BCD frame 3; the 0x40 bits go with the 25-frame rate.
    EXPECT_EQ(G.e_eltm.frame_u, 0x43);
    EXPECT_EQ(R.Pci.hli.hl_gi.hli_ss, 0);
    EXPECT_EQ(R.Pci.hli.hl_gi.btn_ns, 0);

    const dsi_gi_t& D = R.Dsi.dsi_gi;
    EXPECT_EQ(D.nv_pck_scr, 987654u);
    EXPECT_EQ(D.nv_pck_lbn, 123456u);
    // PackCount 211 gives 210 as the last sector relative to the nav pack.
    EXPECT_EQ(D.vobu_ea, 210u);
    EXPECT_EQ(D.vobu_1stref_ea, 17u);
    EXPECT_EQ(D.vobu_2ndref_ea, 40u);
    EXPECT_EQ(D.vobu_3rdref_ea, 63u);
    EXPECT_EQ(D.vobu_vob_idn, 2);
    EXPECT_EQ(D.vobu_c_idn, 5);
    EXPECT_EQ(D.c_eltm.minute, 0x01);
    EXPECT_EQ(D.c_eltm.frame_u, 0x43);
    EXPECT_EQ(R.Dsi.sml_pbi.vob_v_s_s_ptm, 12600u);
    EXPECT_EQ(R.Dsi.sml_pbi.vob_v_e_e_ptm, 12600u + 90000u * 600u);

    const vobu_sri_t& Sri = R.Dsi.vobu_sri;
    EXPECT_EQ(Sri.next_video, 0x80000000u | 211);
    EXPECT_EQ(Sri.next_vobu, 0x80000000u | 211);
    EXPECT_EQ(Sri.prev_vobu, 0x80000000u | 190);
    EXPECT_EQ(Sri.prev_video, 0x80000000u | 190);
    // libdvdread lists forward entries from 120 s down, backward from 0.5 s up.
    for (int i = 0; i < kSearchStepCount; ++i) {
        // Forward[i] lands at fwda[18 − i], so fwda[0] holds the 120 s step.
        EXPECT_EQ(Sri.fwda[18 - i], V.Forward[i]) << i;
        EXPECT_EQ(Sri.bwda[i], V.Backward[i]) << i;
    }
    EXPECT_EQ(R.Dsi.synci.a_synca[0], 3);
    EXPECT_EQ(R.Dsi.synci.a_synca[1], 5);
    EXPECT_EQ(R.Dsi.synci.a_synca[2], 0);
    EXPECT_EQ(R.Dsi.synci.sp_synca[0], 0x80000000u | 401);
    EXPECT_EQ(R.Dsi.synci.sp_synca[1], 0x7FFFFFFFu);
    EXPECT_EQ(R.Dsi.synci.sp_synca[2], 0u);
}

TEST(NavPackDvdread, CellEdgesAndNtscTimes) {
    TNavVobuInfo V = MidCellVobu();
    // 900000 / 3003 gives 299 whole frames (300 × 3003 = 900900 is too many): 9 s, frame 29, so
    // second 0x09 and frame 0xC0 | 0x29 = 0xE9.
    V.FrameDuration = 3003;
    V.StartPts = V.CellStartPts + 900000;
    V.FirstOfCell = true;
    V.LastOfCell = true;
    // A single picture that is both first and last of its cell counts as a still, so the end time
    // is 42042 = 14 × 3003 past the start, not V.Duration.
    V.PictureCount = 1;
    V.Forward.fill(kNoVobu);
    V.Backward.fill(kNoVobu);
    const TParsed R = FillAndParse(V, 30, 0);
    EXPECT_EQ(R.Complaints, "");
    EXPECT_EQ(R.Pci.pci_gi.e_eltm.second, 0x09);
    EXPECT_EQ(R.Pci.pci_gi.e_eltm.frame_u, 0xE9);
    // A still at the end of its cell lasts 42042 ticks at NTSC.
    EXPECT_EQ(R.Pci.pci_gi.vobu_e_ptm - R.Pci.pci_gi.vobu_s_ptm, 42042u);
    EXPECT_EQ(R.Dsi.vobu_sri.next_vobu, static_cast<std::uint32_t>(SRI_END_OF_CELL));
    EXPECT_EQ(R.Dsi.vobu_sri.prev_vobu, static_cast<std::uint32_t>(SRI_END_OF_CELL));
    EXPECT_EQ(R.Dsi.vobu_sri.next_video, 0xBFFFFFFFu);
    EXPECT_EQ(R.Dsi.vobu_sri.prev_video, 0xBFFFFFFFu);
    // Even with every forward entry empty, the last VOBU of a cell shows its 120 s entry as end of
    // cell.
    EXPECT_EQ(R.Dsi.vobu_sri.fwda[0], static_cast<std::uint32_t>(SRI_END_OF_CELL));
}

TEST(NavPackDvdread, MenuHighlightWithSixButtons) {
    TNavVobuInfo V = MidCellVobu();
    TNavHighlight H;
    H.HighlightStart = V.StartPts + 3 * 3600;
    H.ColorTable = {0x88, 0x60, 0xFF, 0xF0, 0x88, 0xA0, 0xFF, 0xF0, 0xCB, 0xA0, 0x88, 0x80,
                    0xFE, 0xD0, 0x88, 0x80, 0,    0,    0,    0,    0,    0,    0,    0};
    for (int i = 0; i < 6; ++i) {
        TNavButton B;
        B.ColorGroup = 1;
        B.AutoAction = (i == 5);
        B.Left = 60 + i;
        B.Right = 77 + i;
        B.Top = 80 + 70 * i;
        B.Bottom = 97 + 70 * i;
        // Up and Down wrap over buttons 1 to 6: button 1 goes up to 6, button 6 goes down to 1.
        B.Up = (i + 5) % 6 + 1;
        B.Down = (i + 1) % 6 + 1;
        B.LeftNeighbour = 5;
        B.RightNeighbour = 6;
        B.Command = {0x30, 0x06, 0x00, static_cast<std::uint8_t>(i + 4), 0x00, 0xC0, 0x00, 0x00};
        H.Buttons.push_back(B);
    }
    // V only points to H, so H must outlive FillAndParse.
    V.Highlight = &H;
    const TParsed R = FillAndParse(V, 25, 1);
    EXPECT_EQ(R.Complaints, "");
    const hl_gi_t& G = R.Pci.hli.hl_gi;
    EXPECT_EQ(G.hli_ss, 1);
    EXPECT_EQ(G.hli_s_ptm, static_cast<std::uint32_t>(9000 + H.HighlightStart - 50000));
    // Both end times read as all ones.
    EXPECT_EQ(G.hli_e_ptm, 0xFFFFFFFFu);
    EXPECT_EQ(G.btn_se_e_ptm, 0xFFFFFFFFu);
    EXPECT_EQ(G.btngr_ns, 1u);
    EXPECT_EQ(G.btngr1_dsp_ty, 0u);
    EXPECT_EQ(G.btn_ns, 6);
    EXPECT_EQ(G.nsl_btn_ns, 6);
    EXPECT_EQ(G.fosl_btnn, 0);
    EXPECT_EQ(G.foac_btnn, 0);
    // The colour table is read as big-endian words: bytes 88 60 FF F0 give 0x8860FFF0, and bytes 8
    // to 11 give btn_coli[1][0].
    EXPECT_EQ(R.Pci.hli.btn_colit.btn_coli[0][0], 0x8860FFF0u);
    EXPECT_EQ(R.Pci.hli.btn_colit.btn_coli[0][1], 0x88A0FFF0u);
    EXPECT_EQ(R.Pci.hli.btn_colit.btn_coli[1][0], 0xCBA08880u);
    EXPECT_EQ(R.Pci.hli.btn_colit.btn_coli[2][1], 0u);
    for (int i = 0; i < 6; ++i) {
        const btni_t& B = R.Pci.hli.btnit[i];
        EXPECT_EQ(B.btn_coln, 1u) << i;
        EXPECT_EQ(B.x_start, static_cast<unsigned>(60 + i)) << i;
        EXPECT_EQ(B.x_end, static_cast<unsigned>(77 + i)) << i;
        EXPECT_EQ(B.y_start, static_cast<unsigned>(80 + 70 * i)) << i;
        EXPECT_EQ(B.y_end, static_cast<unsigned>(97 + 70 * i)) << i;
        EXPECT_EQ(B.auto_action_mode, i == 5 ? 1u : 0u) << i;
        EXPECT_EQ(B.up, static_cast<unsigned>((i + 5) % 6 + 1)) << i;
        EXPECT_EQ(B.down, static_cast<unsigned>((i + 1) % 6 + 1)) << i;
        EXPECT_EQ(B.left, 5u) << i;
        EXPECT_EQ(B.right, 6u) << i;
        EXPECT_EQ(B.cmd.bytes[3], i + 4) << i;
        EXPECT_EQ(B.cmd.bytes[5], 0xC0) << i;
    }
    // The slots after the six written buttons, up to all 36, stay empty.
    for (int i = 6; i < 36; ++i) {
        EXPECT_EQ(R.Pci.hli.btnit[i].x_end, 0u) << i;
        EXPECT_EQ(R.Pci.hli.btnit[i].up, 0u) << i;
    }
}

#endif
