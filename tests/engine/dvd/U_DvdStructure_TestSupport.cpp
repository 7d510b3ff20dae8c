/*
 * Turns cell plans into VOBU collections, writes VOB files that match them, builds a VIDEO_TS
 * folder and reads the result back through lsdvd and libdvdnav. MakeCollection assigns sectors,
 * cell ids and time stamps; WriteVob writes either zeros of the right length or a navigation pack
 * at each VOBU followed by padding packs. TDisc writes its VOBs when it is constructed and owns
 * the collections and the menu layout that Build hands to BuildDvdStructure. The lsdvd readers cut
 * the report text with a regex and bracket counting, and PlayFromFirstPlay steps libdvdnav through
 * its events under a script.
 */
#include "tests/engine/dvd/U_DvdStructure_TestSupport.h"

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <stdexcept>

#include "engine/base/U_Format.h"
#include "engine/dvd/U_DvdPacks.h"
#include "engine/dvd/U_IfoCommands.h"
#include "engine/dvd/U_NavPack.h"
#include "tests/engine/dvd/U_IFO_TestSupport.h"

#if __has_include(<dvdnav/dvdnav.h>)
#include <dvdnav/dvdnav.h>
// Defined only when libdvdnav's header is found; it picks the real PlayFromFirstPlay over the one
// that only reports an error.
#define ORV_HAVE_DVDNAV 1
#endif

namespace orv::structtest {

namespace {

// Ticks of the 90 kHz clock per frame: 3600 at 25 frames per second, and 3003 (29.97 per second)
// for any other rate.
std::int64_t FrameTicks(int Rate) { return Rate == 25 ? 3600 : 3003; }

// Both ids are compared because cell ids restart with each VOB.
bool SameCell(const TVobuData& A, const TVobuData& B) { return A.VobId == B.VobId && A.CellId == B.CellId; }

void SaveBytes(const std::string& FileName, const std::vector<std::uint8_t>& Bytes) {
    std::ofstream F(FileName, std::ios::binary | std::ios::trunc);
    F.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
    if (!F) throw std::runtime_error("cannot write " + FileName);
}

}  // namespace

TSetPlan OneVobSet(int Cells, int Rate) {
    TSetPlan P;
    P.Rate = Rate;
    P.Cells.assign(static_cast<std::size_t>(Cells), TCellPlan{});
    return P;
}

TSetPlan MenuSet(int Pages, int Rate) {
    TSetPlan P;
    P.Rate = Rate;
    P.AudioStreams = 0;
    P.SubpictureStreams = 1;
    // Cell j sits alone in VOB j+1 with one VOBU of four sectors. Pages last 250 frames and the
    // closing cell lasts one frame, so 2 pages give VOBs 1 and 2 of 250 frames and VOB 3 of one
    // frame.
    for (int j = 0; j <= Pages; ++j) P.Cells.push_back(TCellPlan{j + 1, 1, 4, j < Pages ? 250 : 1});
    return P;
}

std::unique_ptr<TVobuCollection> MakeCollection(const TSetPlan& Plan) {
    auto C = std::make_unique<TVobuCollection>();
    C->SetFrameRate(Plan.Rate);
    C->Wide = Plan.Wide;
    C->Pulldown = Plan.Pulldown;
    std::uint32_t Sector = 0;
    int PrevVob = -1, CellId = 0;
    std::int64_t Pts = 0;
    for (const TCellPlan& P : Plan.Cells) {
        if (P.VobId != PrevVob) {
            PrevVob = P.VobId;
            CellId = 0;
            Pts = 0;
        }
        TCell& Cell = C->Cells.Add();
        Cell.VobId = static_cast<std::uint16_t>(P.VobId);
        Cell.CellId = static_cast<std::uint8_t>(++CellId);
        Cell.FirstSector = Sector;
        Cell.StartPts = Pts;
        for (int v = 0; v < P.Vobus; ++v) {
            const std::int64_t Duration = P.VobuFrames * FrameTicks(Plan.Rate);
            C->AddVobu(Sector, Cell, Pts, Duration, P.VobuSectors);
            Cell.LastVobuSector = Sector;
            ++Cell.VobuCount;
            Sector += P.VobuSectors;
            Pts += Duration;
        }
        // With the defaults at 25, the VOBUs sit at sectors 0 and 3 with time stamps 0 and 43200;
        // LastSector is 5, Duration is 86400, and the next cell starts at sector 6.
        Cell.LastSector = Sector - 1;
        Cell.Duration = Pts - Cell.StartPts;
    }
    // The first audio stream is labelled en and the others fr; the first subpicture stream is de
    // and the others carry no label.
    for (int a = 0; a < Plan.AudioStreams; ++a) C->RegisterAudio(a, AudioCodingAc3, 2, a == 0 ? "en" : "fr");
    for (int s = 0; s < Plan.SubpictureStreams; ++s) C->RegisterSubpicture(s, s == 0 ? "de" : "");
    C->DefaultSubpictureStream = Plan.DefaultSubpicture;
    return C;
}

void WriteVob(const std::string& FileName, const TVobuCollection& C, bool NavPacks) {
    const std::uint64_t Bytes = (std::uint64_t{C.LastSector()} + 1) * kPackSize;
    if (!NavPacks) {
        { std::ofstream F(FileName, std::ios::binary | std::ios::trunc); }
        // An empty file resized to Bytes holds only zeros.
        std::filesystem::resize_file(FileName, Bytes);
        return;
    }
    // Video time of every VOB, for the seamless-playback fields.
    std::map<int, std::pair<std::int64_t, std::int64_t>> VobTimes;
    for (const TVobuData& V : C.Vobus()) {
        // The first VOBU seen fixes a VOB's start, and each later one moves its end to that VOBU's
        // EndPts.
        auto [It, New] = VobTimes.try_emplace(V.VobId, V.StartPts, V.EndPts);
        if (!New) It->second.second = V.EndPts;
    }
    TMemoryStream S;
    TMPEG2_program_pack Pack;
    std::int64_t CellStart = 0;
    const int N = C.Count();
    for (int i = 0; i < N; ++i) {
        const TVobuData& V = C[i];
        // A VOBU opens or closes its cell when the neighbour on that side is missing or lies in
        // another cell.
        const bool First = i == 0 || !SameCell(C[i - 1], V);
        const bool Last = i + 1 == N || !SameCell(C[i + 1], V);
        // A VOBU owns every sector up to the one before the next VOBU, or up to the collection's
        // last sector.
        const std::uint32_t End = i + 1 < N ? C[i + 1].FirstSector - 1 : C.LastSector();
        if (First) CellStart = V.StartPts;
        // Sizing the stream to the VOBU's first sector and seeking to its end places the
        // navigation pack exactly at that sector.
        S.SetSize(std::int64_t{V.FirstSector} * kPackSize);
        S.Seek(0, soEnd);

        TNavVobuInfo Info;
        Info.FirstSector = V.FirstSector;
        Info.PackCount = End - V.FirstSector + 1;
        Info.StartPts = V.StartPts;
        Info.Duration = V.EndPts - V.StartPts;
        Info.PictureCount = 12;
        Info.FirstOfCell = First;
        Info.LastOfCell = Last;
        Info.CellStartPts = CellStart;
        Info.FrameDuration = FrameTicks(C.FrameRate());
        Info.NavScr = V.FirstSector * kScrStep;
        Info.VobId = V.VobId;
        Info.CellId = V.CellId;
        Info.VobVideoStart = static_cast<std::uint32_t>(VobTimes[V.VobId].first);
        Info.VobVideoEnd = static_cast<std::uint32_t>(VobTimes[V.VobId].second);
        // Links stay inside the cell and are sector offsets flagged as present, so VOBUs at
        // sectors 0 and 3 point to each other with offset 3.
        if (!Last) Info.NextVobu = kVobuPresent | (C[i + 1].FirstSector - V.FirstSector);
        if (!First) Info.PrevVobu = kVobuPresent | (V.FirstSector - C[i - 1].FirstSector);
        TMPEG2_Nav_Pack Nav(C.FrameRate());
        Nav.FillNav(Info);
        WriteNavigationPack(S, Pack, Nav, Info.NavScr, C.AudioStreamCount());
        // Each remaining sector gets a pack header whose SCR steps with the sector, plus a padding
        // packet that fills the rest of the pack.
        for (std::uint32_t Sector = V.FirstSector + 1; Sector <= End; ++Sector) {
            Pack.SetScr(Sector * kScrStep);
            Pack.Write(S, false);
            WritePaddingPacket(S, kPackSize - kPackHeaderSize);
        }
    }
    S.SetSize(static_cast<std::int64_t>(Bytes));
    SaveBytes(FileName, S.Data());
}

// ---- TDisc -------------------------------------------------------------------

TDisc::TDisc(const std::vector<TSetPlan>& Sets, bool NavPacks, const std::vector<int>& PageEntries)
    : Layout_(PageEntries) {
    std::filesystem::create_directories(Dir());
    for (std::size_t i = 0; i < Sets.size(); ++i) {
        Sets_.push_back(MakeCollection(Sets[i]));
        WriteVob(File(Format("VTS_%.2d_1.VOB", {static_cast<int>(i + 1)})), *Sets_.back(), NavPacks);
    }
    if (!PageEntries.empty()) {
        // The menu takes the first set's frame rate, so a menu needs at least one set; it gets one
        // page cell per entry plus the closing still.
        Menu_ = MakeCollection(MenuSet(static_cast<int>(PageEntries.size()), Sets.front().Rate));
        WriteVob(File("VIDEO_TS.VOB"), *Menu_, NavPacks);
        // Params now points into this TDisc and is valid only while the TDisc lives.
        Params.MenuCollection = &Layout_;
    }
}

std::vector<const TVobuCollection*> TDisc::SetList() const {
    std::vector<const TVobuCollection*> L;
    for (const auto& S : Sets_) L.push_back(S.get());
    return L;
}

std::vector<const TVobuCollection*> TDisc::MenuList() const {
    if (!Menu_) return {};
    return {Menu_.get()};
}

bool TDisc::Build(std::string* Error) {
    const auto Sets = SetList();
    const auto Menus = MenuList();
    return BuildDvdStructure(Dir(), Sets, Menus, &Params, Error);
}

// ---- reports -----------------------------------------------------------------

std::string HexCommand(const std::uint8_t* Bytes) {
    std::string S;
    char Buf[4];
    // Each byte becomes two upper-case hex digits with a space between bytes; Buf holds the two
    // digits and the terminator.
    for (int i = 0; i < 8; ++i) {
        std::snprintf(Buf, sizeof Buf, "%02X", Bytes[i]);
        if (i) S += ' ';
        S += Buf;
    }
    return S;
}

std::string LsdvdReport(const std::string& Root, std::string* Error) {
    const test::TToolResult R = test::RunTool({"lsdvd", "-x", "-Oy", Root});
    // On failure, Error (when given) gets lsdvd's output and error text, and the report is empty;
    // on success Error is left untouched.
    if (R.ExitCode != 0 && Error) *Error = "lsdvd failed: " + R.Out + R.Err;
    return R.ExitCode == 0 ? R.Out : std::string();
}

std::vector<std::string> LsdvdValues(const std::string& Text, const std::string& Key) {
    std::vector<std::string> Out;
    // Captures the text after 'Key' : and an optional quote, up to a quote, comma or newline, and
    // requires a following comma. For example, "'format' : 'PAL'," gives PAL and "'vts' : 1,"
    // gives 1. Key enters the pattern unchanged.
    const std::regex Re("'" + Key + "' : '?([^',\\n]*)'?,");
    for (auto It = std::sregex_iterator(Text.begin(), Text.end(), Re); It != std::sregex_iterator(); ++It)
        Out.push_back((*It)[1].str());
    return Out;
}

std::string LsdvdFirst(const std::string& Text, const std::string& Key) {
    const auto V = LsdvdValues(Text, Key);
    return V.empty() ? std::string() : V.front();
}

std::string LsdvdList(const std::string& Text, const std::string& Key) {
    const std::string Open = "'" + Key + "' : [";
    const std::size_t Start = Text.find(Open);
    if (Start == std::string::npos) return std::string();
    int Depth = 0;
    // Counting starts at the list's own bracket, so nested lists pass through; only the first list
    // with that key is read. The result is "" when the key is missing or its brackets never close.
    for (std::size_t i = Start + Open.size() - 1; i < Text.size(); ++i) {
        if (Text[i] == '[') ++Depth;
        if (Text[i] == ']' && --Depth == 0) return Text.substr(Start + Open.size(), i - Start - Open.size());
    }
    return std::string();
}

std::vector<std::string> LsdvdTracks(const std::string& Report) {
    std::vector<std::string> Out;
    // Each title's dictionary begins on a line indented four spaces with 'ix' as its first key;
    // each block runs to the next such start, and the last block runs to the end of the report.
    const std::string Start = "\n    {\n      'ix' : ";
    for (std::size_t At = Report.find(Start); At != std::string::npos;) {
        const std::size_t Next = Report.find(Start, At + 1);
        Out.push_back(Report.substr(At, Next == std::string::npos ? std::string::npos : Next - At));
        At = Next;
    }
    return Out;
}

// ---- playing -----------------------------------------------------------------

#ifdef ORV_HAVE_DVDNAV

void CollectNavLog(void* Priv, dvdnav_logger_level_t Level, const char* Fmt, va_list Args) {
    char Buf[1024];
    std::vsnprintf(Buf, sizeof Buf, Fmt, Args);
    const std::string Msg = Buf;
    // Information, and messages about reading a folder instead of a disc in a drive.
    if (Level == DVDNAV_LOGGER_LEVEL_INFO) return;
    for (const char* Machine : {"Encrypted DVD support unavailable", "Couldn't find device name",
                                "Can't read name block", "dvd_read_name failed"})
        if (Msg.find(Machine) != std::string::npos) return;
    // Priv must be the std::string that was given to dvdnav_open2.
    static_cast<std::string*>(Priv)->append(Msg).append("\n");
}

namespace {

std::string Place(dvdnav_t* Nav, int CellN) {
    // Gives title and cell in a title, the current navigation pack's VOB id (0 without one) and
    // the highlighted button in the video manager menu, the cell in a title set menu, and "?"
    // elsewhere.
    if (dvdnav_is_domain_vts(Nav)) {
        int32_t Title = 0, Part = 0;
        dvdnav_current_title_info(Nav, &Title, &Part);
        return Format("T%d C%d", {static_cast<int>(Title), CellN});
    }
    if (dvdnav_is_domain_vmgm(Nav)) {
        const dsi_t* Dsi = dvdnav_get_current_nav_dsi(Nav);
        int32_t Button = 0;
        dvdnav_get_current_highlight(Nav, &Button);
        return Format("VMGM V%d B%d", {Dsi ? static_cast<int>(Dsi->dsi_gi.vobu_vob_idn) : 0, static_cast<int>(Button)});
    }
    if (dvdnav_is_domain_vtsm(Nav)) return Format("VTSM C%d", {CellN});
    return "?";
}

}  // namespace

TPlayTrace PlayFromFirstPlay(const std::string& Root, const TPlayScript& Script) {
    TPlayTrace T;
    const dvdnav_logger_cb Logger{CollectNavLog};
    dvdnav_t* Nav = nullptr;
    if (dvdnav_open2(&Nav, &T.Log, &Logger, Root.c_str()) != DVDNAV_STATUS_OK || !Nav) {
        T.Error = "dvdnav_open2 failed";
        if (Nav) dvdnav_close(Nav);
        return T;
    }
    std::vector<std::uint8_t> Block(2048);
    int Guard = 0, PendingCell = 0;
    std::size_t Choice = 0;
    int Entered = 0;
    // Stops after MaxCells entries (PRESS and MENU entries included) or after 100000 blocks, so a
    // disc that never stops still ends the loop.
    while (static_cast<int>(T.Cells.size()) < Script.MaxCells && ++Guard < 100000) {
        int32_t Event = 0, Len = 0;
        if (dvdnav_get_next_block(Nav, Block.data(), &Event, &Len) != DVDNAV_STATUS_OK) {
            T.Error = dvdnav_err_to_string(Nav);
            break;
        }
        if (Event == DVDNAV_CELL_CHANGE) {
            PendingCell = reinterpret_cast<const dvdnav_cell_change_event_t*>(Block.data())->cellN;
        } else if (Event == DVDNAV_NAV_PACKET && PendingCell > 0) {
            // The cell is named at its first navigation pack, when its VOB is known.
            T.Cells.push_back(Place(Nav, PendingCell));
            PendingCell = 0;
            // Entries are counted from 1, and the menu key's outcome is recorded right after the
            // entry that triggered it.
            if (++Entered == Script.MenuKeyAt)
                T.Cells.push_back(dvdnav_menu_call(Nav, DVD_MENU_Root) == DVDNAV_STATUS_OK ? "MENU" : "NO MENU");
        } else if (Event == DVDNAV_STILL_FRAME) {
            const int Length = reinterpret_cast<const dvdnav_still_event_t*>(Block.data())->length;
            // A still of length 0xFF waits without end. Any other still, or a waiting still
            // outside the video manager menu, is skipped.
            if (Length != 0xFF || !dvdnav_is_domain_vmgm(Nav)) {
                dvdnav_still_skip(Nav);
            } else if (Choice < Script.MenuChoices.size()) {
                // A menu waits: press a button that jumps to the chosen program chain.
                const int Pgc = Script.MenuChoices[Choice++];
                vm_cmd_t Cmd{};
                // The jump is written into Cmd's 8 bytes and handed to libdvdnav as the command of
                // button 1.
                JumpSSVmgmPgc(TIfoCommandSlot(Cmd.bytes, 8), static_cast<std::uint16_t>(Pgc));
                T.Cells.push_back(Format("PRESS %d", {Pgc}));
                if (dvdnav_button_activate_cmd(Nav, 1, &Cmd) != DVDNAV_STATUS_OK) {
                    T.Error = dvdnav_err_to_string(Nav);
                    break;
                }
            } else {
                T.Cells.push_back("STILL");
                break;
            }
        } else if (Event == DVDNAV_WAIT) {
            dvdnav_wait_skip(Nav);
        } else if (Event == DVDNAV_STOP) {
            T.Cells.push_back("STOP");
            break;
        }
    }
    dvdnav_close(Nav);
    return T;
}

#else

TPlayTrace PlayFromFirstPlay(const std::string&, const TPlayScript&) {
    TPlayTrace T;
    // Without libdvdnav, the trace holds only this error and no cells.
    T.Error = "libdvdnav is not available";
    return T;
}

#endif

}  // namespace orv::structtest
