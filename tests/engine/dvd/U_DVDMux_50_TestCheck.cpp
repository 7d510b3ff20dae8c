// Running the multiplexer in the tests and judging what it wrote: our own pack
// reader for syntax and clocks, libdvdread for the navigation packs, ffmpeg and
// dvdauthor for the streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>

#include "engine/base/U_Format.h"
#include "tests/engine/dvd/U_DVDMux_50_TestSupport.h"
#include "tests/support/RequireTool.h"

#if __has_include(<dvdread/nav_read.h>)
#include <dvdread/nav_read.h>
#include <dvdread/nav_types.h>
// With the libdvdread headers present the navigation packs are read through it; without them
// ReadNavPacks returns nothing and CheckVob stops after its own syntax and clock checks.
#define ORV_HAVE_DVDREAD 1
#else
#define ORV_HAVE_DVDREAD 0
#endif

namespace orv::muxtest {

// Runs one whole multiplexer pass into memory: SetParameters, WriteHeader, Feed and WriteTrailer
// in that order. Every log line is formatted into the run's Log with its severity dropped, and the
// collection is filled through the pointer handed to SetParameters. An empty file name becomes Dir
// followed directly by VTS_01_1.VOB, with no separator added.
std::unique_ptr<TMuxRun> MuxToMemory(const std::string& Dir, TDvdMuxSetup Setup, TFeedList& Feeds,
                                     const std::string& Standard) {
    auto R = std::make_unique<TMuxRun>();
    TDvdMultiplexer Mux;
    // The lambda keeps the raw pointer because R is moved out on return; the TMuxRun it points to
    // does not move.
    TMuxRun* Raw = R.get();
    Mux.OnLog = [Raw](TObject*, TSeverity, const std::string& Fmt, const TFmtArgs& Args) {
        Raw->Log.push_back(Format(Fmt, Args));
    };
    Mux.SetParameters(Standard, &R->Collection);
    if (Setup.FileName.empty()) Setup.FileName = Dir + "VTS_01_1.VOB";
    TMemoryStream W;
    Mux.WriteHeader(W, Setup);
    Feed(Mux, Feeds);
    Mux.WriteTrailer();
    // The bytes are copied only after WriteTrailer, so that everything the trailer writes is
    // included.
    R->Vob = W.Data();
    return R;
}

bool DvdreadAvailable() { return ORV_HAVE_DVDREAD != 0; }

std::vector<TNavRead> ReadNavPacks(const TBytes& Vob) {
    std::vector<TNavRead> Out;
#if ORV_HAVE_DVDREAD
    // Steps through whole 2048-byte sectors; a shorter tail at the end is never examined.
    for (std::size_t Off = 0; Off + 2048 <= Vob.size(); Off += 2048) {
        const std::uint8_t* P = Vob.data() + Off;
        // Only sectors whose byte 38 begins a private stream 2 packet (00 00 01 BF) are taken as
        // navigation packs. Offset 45 skips that packet's 6-byte header and its sub-stream byte to
        // reach the PCI.
        if (!(P[38] == 0 && P[39] == 0 && P[40] == 1 && P[41] == 0xBF)) continue;
        TNavRead N;
        N.Sector = static_cast<std::int64_t>(Off / 2048);
        pci_t Pci{};
        dsi_t Dsi{};
        // Whatever libdvdread prints while reading the PCI and DSI is captured and kept as the
        // pack's Complaints, which CheckVob reports as a finding.
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        navRead_PCI(&Pci, const_cast<unsigned char*>(P) + 45);
        navRead_DSI(&Dsi, const_cast<unsigned char*>(P) + DSI_START_BYTE);
        N.Complaints = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
        N.PciLbn = Pci.pci_gi.nv_pck_lbn;
        N.SPtm = Pci.pci_gi.vobu_s_ptm;
        N.EPtm = Pci.pci_gi.vobu_e_ptm;
        // The elapsed time is copied as its four raw bytes, so a test can look at the rate bits in
        // the top of the frame byte (0xC0 for 30 frames, 0x40 for 25).
        std::memcpy(N.EEltm, &Pci.pci_gi.e_eltm, 4);
        N.HliSs = Pci.hli.hl_gi.hli_ss;
        N.ButtonCount = Pci.hli.hl_gi.btn_ns;
        N.Scr = Dsi.dsi_gi.nv_pck_scr;
        N.DsiLbn = Dsi.dsi_gi.nv_pck_lbn;
        N.VobuEa = Dsi.dsi_gi.vobu_ea;
        N.Ref[0] = Dsi.dsi_gi.vobu_1stref_ea;
        N.Ref[1] = Dsi.dsi_gi.vobu_2ndref_ea;
        N.Ref[2] = Dsi.dsi_gi.vobu_3rdref_ea;
        N.VobId = Dsi.dsi_gi.vobu_vob_idn;
        N.CellId = Dsi.dsi_gi.vobu_c_idn;
        std::memcpy(N.CEltm, &Dsi.dsi_gi.c_eltm, 4);
        N.VobVStart = Dsi.sml_pbi.vob_v_s_s_ptm;
        N.VobVEnd = Dsi.sml_pbi.vob_v_e_e_ptm;
        N.NextVobu = Dsi.vobu_sri.next_vobu;
        N.PrevVobu = Dsi.vobu_sri.prev_vobu;
        N.NextVideo = Dsi.vobu_sri.next_video;
        N.PrevVideo = Dsi.vobu_sri.prev_video;
        for (int i = 0; i < 19; ++i) {
            N.Fwd[i] = Dsi.vobu_sri.fwda[i];
            N.Bwd[i] = Dsi.vobu_sri.bwda[i];
        }
        for (int i = 0; i < 8; ++i) N.ASync[i] = Dsi.synci.a_synca[i];
        for (int i = 0; i < 32; ++i) N.SpSync[i] = Dsi.synci.sp_synca[i];
        Out.push_back(N);
    }
#else
    (void)Vob;
#endif
    return Out;
}

// Returns one line per finding; an empty list means the VOB passed. FirstSector is added to each
// pack's index before it is compared with nv_pck_lbn, for a VOB that starts further into a file
// set.
std::vector<std::string> CheckVob(const TBytes& Vob, std::int64_t FirstSector) {
    std::vector<std::string> F;
    std::vector<TPack> Packs;
    try {
        Packs = ParseProgramStream(Vob);
    } catch (const std::exception& E) {
        return {std::string("pack syntax: ") + E.what()};
    }
    if (Packs.empty()) return {"no packs"};
    if (!Packs.front().Nav) F.push_back("the first pack is not a navigation pack");

    // Clocks: rising within a VOB, never past a time stamp of the pack.
    int Vob_ = -1;
    std::int64_t LastScr = -1;
    for (const TPack& K : Packs) {
        if (K.Nav) {
            const std::uint8_t* P = Vob.data() + K.Sector * 2048;
            // The DSI body starts at byte 1031; 24 bytes in, after six 32-bit fields, lies the
            // big-endian VOB id. When it changes, LastScr is reset, because each VOB's clock
            // starts again at 0.
            const int Id = (P[1031 + 24] << 8) | P[1031 + 25];
            if (Id != Vob_) LastScr = -1;
            Vob_ = Id;
        }
        // The full clock in 27 MHz units: base 1 with extension 299 gives 599, and base 2 with
        // extension 0 gives 600, so the order holds across the carry.
        const std::int64_t Scr = K.ScrBase * 300 + K.ScrExt;
        if (Scr <= LastScr)
            F.push_back(Format("sector %d: SCR %d does not rise (previous %d)", {K.Sector, Scr, LastScr}));
        LastScr = Scr;
        for (const TPes& E : K.Pes) {
            // Time stamps are in 90 kHz units, so they are compared with the base alone.
            if (E.HasPts && K.ScrBase > E.Pts)
                F.push_back(Format("sector %d: SCR %d after PTS %d of stream %x", {K.Sector, K.ScrBase, E.Pts,
                                                                                   static_cast<int>(E.StreamId)}));
            if (E.HasDts && K.ScrBase > E.Dts)
                F.push_back(Format("sector %d: SCR %d after DTS %d", {K.Sector, K.ScrBase, E.Dts}));
        }
    }

    // Without libdvdread the missing library is a finding only when MissingToolsFail says so.
    if (!DvdreadAvailable()) {
        if (test::MissingToolsFail()) F.push_back("libdvdread is missing: the navigation packs were not read");
        return F;
    }
    const std::vector<TNavRead> Navs = ReadNavPacks(Vob);
    std::size_t NavPacks = 0;
    for (const TPack& K : Packs) NavPacks += K.Nav ? 1 : 0;
    if (Navs.size() != NavPacks) F.push_back("libdvdread did not see every navigation pack");
    const std::int64_t LastSector = Packs.back().Sector;
    for (std::size_t i = 0; i < Navs.size(); ++i) {
        const TNavRead& N = Navs[i];
        const std::int64_t S = N.Sector + FirstSector;
        auto Bad = [&](const std::string& What) { F.push_back(Format("VOBU at %d: %s", {S, What})); };
        if (!N.Complaints.empty()) Bad("libdvdread: " + N.Complaints);
        if (N.PciLbn != S || N.DsiLbn != S) Bad(Format("nv_pck_lbn %d / %d", {N.PciLbn, N.DsiLbn}));
        // A VOBU ends one sector before the next navigation pack, and the last one ends at the
        // final pack. With navigation packs at 0 and 12, vobu_ea must be 11.
        const std::int64_t End = i + 1 < Navs.size() ? Navs[i + 1].Sector - 1 : LastSector;
        if (N.VobuEa != End - N.Sector) Bad(Format("vobu_ea %d, expected %d", {N.VobuEa, End - N.Sector}));
        // nv_pck_scr is the clock truncated to 90 kHz; the pack header rounds an
        // extension above 299.5 up into the base.
        const std::int64_t PackBase = Packs[static_cast<std::size_t>(N.Sector)].ScrBase;
        // A clock of base 100 with extension 299.6 is written as base 101 in the pack header, so a
        // field one below the pack's base is also accepted.
        if (N.Scr != static_cast<std::uint32_t>(PackBase) && N.Scr + 1 != static_cast<std::uint32_t>(PackBase))
            Bad(Format("nv_pck_scr %d differs from the pack's SCR %d", {N.Scr, PackBase}));
        // A neighbour in another VOB or cell ends the chain, and the pointer must then be
        // 0x3FFFFFFF. Otherwise it is the top bit plus the distance, so a next pack 12 sectors on
        // gives 0x8000000C.
        const bool Last = i + 1 == Navs.size() || Navs[i + 1].VobId != N.VobId || Navs[i + 1].CellId != N.CellId;
        const bool First = i == 0 || Navs[i - 1].VobId != N.VobId || Navs[i - 1].CellId != N.CellId;
        const std::uint32_t WantNext =
            Last ? 0x3FFFFFFFu : 0x80000000u | static_cast<std::uint32_t>(Navs[i + 1].Sector - N.Sector);
        const std::uint32_t WantPrev =
            First ? 0x3FFFFFFFu : 0x80000000u | static_cast<std::uint32_t>(N.Sector - Navs[i - 1].Sector);
        if (N.NextVobu != WantNext) Bad(Format("next_vobu %x, expected %x", {N.NextVobu, WantNext}));
        if (N.PrevVobu != WantPrev) Bad(Format("prev_vobu %x, expected %x", {N.PrevVobu, WantPrev}));
        // A zero reference end is unused. The others must stay within the VOBU and must not fall.
        std::uint32_t Prev = 0;
        for (std::uint32_t R : N.Ref) {
            if (R > N.VobuEa) Bad(Format("reference end %d beyond the VOBU", {R}));
            if (R != 0 && R < Prev) Bad("reference ends out of order");
            if (R != 0) Prev = R;
        }
    }
    return F;
}

// Runs two decodes: video and audio, then the sub-pictures re-encoded as dvdsub at 720x576. The
// "?" keeps a missing stream from failing the map. The result is ffmpeg's error text plus a line
// for each run that exits with a nonzero code.
std::string FfmpegDecodeErrors(const std::string& Path) {
    std::string All;
    const TRunResult Av = Run({"ffmpeg", "-v", "error", "-i", Path, "-map", "0:v?", "-map", "0:a?", "-f", "null", "-"});
    All += Av.Err;
    if (Av.Code != 0) All += "ffmpeg failed on the video and audio\n";
    const TRunResult Sub =
        Run({"ffmpeg", "-v", "error", "-i", Path, "-map", "0:s?", "-c:s", "dvdsub", "-s", "720x576", "-f", "null", "-"});
    All += Sub.Err;
    if (Sub.Code != 0) All += "ffmpeg failed on the sub-pictures\n";
    return All;
}

// Any failure returns empty bytes, which never equal a fixture that has data.
TBytes FfmpegExtract(const std::string& Path, const std::string& Map, const std::string& Format) {
    const std::string Out = Path + "." + Format + ".out";
    const TRunResult R = Run({"ffmpeg", "-v", "error", "-y", "-i", Path, "-map", Map, "-c", "copy", "-f", Format, Out});
    if (R.Code != 0) return {};
    return ReadBytes(Out);
}

// VIDEO_FORMAT in dvdauthor's environment chooses PAL or NTSC. The report joins stdout and stderr
// and appends a marker line when dvdauthor fails.
std::string DvdauthorReport(const std::string& Path, const std::string& WorkDir, bool Pal) {
    const TRunResult R =
        Run({"dvdauthor", "-o", WorkDir + "dvdauthor-out", "-t", Path}, {{"VIDEO_FORMAT", Pal ? "PAL" : "NTSC"}});
    return R.Out + R.Err + (R.Code != 0 ? "\ndvdauthor failed\n" : "");
}

std::vector<std::string> DvdauthorComplaints(const std::string& Report) {
    // A line is kept if it holds any of these texts; the break keeps it from being added twice.
    static const char* const Bad[] = {"moves backwards", "Skipping sector", "sync", "dvdauthor failed", "ERR:"};
    std::vector<std::string> Out;
    std::stringstream S(Report);
    std::string Line;
    while (std::getline(S, Line))
        for (const char* B : Bad)
            if (Line.find(B) != std::string::npos) {
                Out.push_back(Line);
                break;
            }
    return Out;
}

}  // namespace orv::muxtest
