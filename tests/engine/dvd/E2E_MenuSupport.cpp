/*
 * Implements the menu-test helpers. TMenuPlayer holds one libdvdnav handle on a folder: Next reads
 * blocks and turns cell changes, navigation packets and stills into short event names, and Press,
 * Move, Activate and MenuCall act on the current navigation packet's buttons. MenuCells reads the
 * menu cell table through libdvdread, and CutMenuCell copies one cell's sectors out of
 * VIDEO_TS.VOB so each page can be probed alone. ProbePage, OverlaidPixels and PicturePixel run
 * ffprobe or ffmpeg and parse their flat text or raw rgb24 output.
 */
#include "tests/engine/dvd/E2E_MenuSupport.h"
#include "tests/engine/dvd/E2E_Support.h"

#include <dvdnav/dvdnav.h>
#include <dvdread/ifo_types.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "engine/base/U_Format.h"
#include "engine/dvd/U_Menu_50.h"
#include "tests/engine/dvd/U_DvdStructure_Dvdread.h"
#include "tests/engine/dvd/U_DvdStructure_TestSupport.h"
#include "tests/engine/dvd/U_IFO_TestSupport.h"

namespace orv::e2e {

namespace {

// No outside tool may hang a test.
test::TToolResult Tool(std::vector<std::string> Argv) {
    // The timeout command ends the tool after 120 seconds, and its nonzero exit code makes callers
    // that check ExitCode treat the run as failed.
    Argv.insert(Argv.begin(), {"timeout", "120"});
    return test::RunTool(Argv);
}

// Fewer than three bytes, as when ffmpeg wrote nothing, give the default pixel of -1s; bytes after
// the third are ignored.
TPixel RgbOf(const std::string& Bytes) {
    if (Bytes.size() < 3) return {};
    return {static_cast<unsigned char>(Bytes[0]), static_cast<unsigned char>(Bytes[1]),
            static_cast<unsigned char>(Bytes[2])};
}

// The menu page colours as ffmpeg's sub-picture decoder takes a palette.
std::string PageColorsText() {
    std::string Out;
    for (const TColor32 C : MenuPageColors) {
        char Buf[8];
        // The mask drops the top byte and keeps six hex digits, so 0xFF102030 becomes "102030";
        // Buf holds those six digits and the terminator.
        std::snprintf(Buf, sizeof Buf, "%06x", static_cast<unsigned>(C & 0xFFFFFFu));
        if (!Out.empty()) Out += ',';
        Out += Buf;
    }
    return Out;
}

}  // namespace

std::string OneSecondClip() {
    return MadeClip("menu_title_1s.mkv",
                    {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=1", "-f", "lavfi", "-i",
                     "sine=frequency=1000:sample_rate=48000:duration=1", "-c:v", "mpeg4", "-q:v", "3", "-c:a", "mp2",
                     "-b:a", "192k"});
}

// ---- the player ----

TMenuPlayer::TMenuPlayer(const std::string& Root) : Block_(DVD_VIDEO_LB_LEN) {
    // The logger is static so its address outlives the handle; libdvdnav passes &Log_ back to
    // CollectNavLog, which gathers the messages that Log() returns.
    static const dvdnav_logger_cb Logger{structtest::CollectNavLog};
    if (dvdnav_open2(&Nav_, &Log_, &Logger, Root.c_str()) != DVDNAV_STATUS_OK) {
        // A handle left half-made by a failed open is closed, and Nav_ is set to null so every
        // method reports failure instead of using it.
        if (Nav_) dvdnav_close(Nav_);
        Nav_ = nullptr;
    }
}

TMenuPlayer::~TMenuPlayer() {
    if (Nav_) dvdnav_close(Nav_);
}

std::string TMenuPlayer::LastError() const { return Nav_ ? dvdnav_err_to_string(Nav_) : "no player"; }

std::string TMenuPlayer::Next() {
    if (!Nav_) return "ERROR the folder does not open";
    // Bounds the loop at a million blocks, so a disc that loops forever gives an error instead of
    // hanging the test.
    for (int Guard = 0; Guard < 1000000; ++Guard) {
        int32_t Event = 0, Len = 0;
        if (dvdnav_get_next_block(Nav_, Block_.data(), &Event, &Len) != DVDNAV_STATUS_OK)
            return "ERROR " + LastError();
        switch (Event) {
            // A cell change only notes the domain; the event is named at the next navigation
            // packet, when that cell's title number and PCI are current.
            case DVDNAV_CELL_CHANGE:
                TitleCell_ = dvdnav_is_domain_vts(Nav_) != 0;
                MenuCell_ = dvdnav_is_domain_vmgm(Nav_) != 0;
                break;
            case DVDNAV_NAV_PACKET:
                if (TitleCell_) {
                    // Clearing the flag reports each title cell once, as "T1" for title 1.
                    TitleCell_ = false;
                    int32_t Title = 0, Part = 0;
                    dvdnav_current_title_info(Nav_, &Title, &Part);
                    return Format("T%d", {static_cast<int>(Title)});
                }
                if (MenuCell_) {
                    const pci_t* Pci = dvdnav_get_current_nav_pci(Nav_);
                    const dsi_t* Dsi = dvdnav_get_current_nav_dsi(Nav_);
                    // Only a packet with highlight information ends a menu cell; packets without
                    // buttons leave MenuCell_ set, so a later packet can still report the page,
                    // named by the VOB id in its DSI.
                    if (Pci && Dsi && Pci->hli.hl_gi.hli_ss != 0) {
                        MenuCell_ = false;
                        int32_t Button = 0;
                        dvdnav_get_current_highlight(Nav_, &Button);
                        return Format("P%d B%d", {static_cast<int>(Dsi->dsi_gi.vobu_vob_idn), static_cast<int>(Button)});
                    }
                }
                break;
            case DVDNAV_STILL_FRAME:
                // A still of length 0xFF in the VMG menu waits for a choice, so it is reported;
                // every other still is skipped so playback goes on.
                if (dvdnav_is_domain_vmgm(Nav_) &&
                    reinterpret_cast<const dvdnav_still_event_t*>(Block_.data())->length == 0xFF)
                    return "STILL";
                dvdnav_still_skip(Nav_);
                break;
            case DVDNAV_WAIT:
                dvdnav_wait_skip(Nav_);
                break;
            case DVDNAV_STOP:
                return "STOP";
            default:
                break;
        }
    }
    return "ERROR playback does not end";
}

std::string TMenuPlayer::Play(int Count) {
    std::string Out;
    for (int i = 0; i < Count; ++i) {
        const std::string E = Next();
        // Stops right after adding an error or "STOP", so the result ends with it, for example
        // "T1, STOP" from Play(3).
        Out += (Out.empty() ? "" : ", ") + E;
        if (E.rfind("ERROR", 0) == 0 || E == "STOP") break;
    }
    return Out;
}

bool TMenuPlayer::Press(int Number) {
    pci_t* Pci = Nav_ ? dvdnav_get_current_nav_pci(Nav_) : nullptr;
    // Without a current PCI, before any navigation packet has been read, no button can be pressed
    // and this returns false.
    return Pci && dvdnav_button_select_and_activate(Nav_, Pci, Number) == DVDNAV_STATUS_OK;
}

int TMenuPlayer::Move(TArrow Arrow) {
    pci_t* Pci = Nav_ ? dvdnav_get_current_nav_pci(Nav_) : nullptr;
    if (!Pci) return 0;
    dvdnav_status_t S = DVDNAV_STATUS_ERR;
    switch (Arrow) {
        case TArrow::Up: S = dvdnav_upper_button_select(Nav_, Pci); break;
        case TArrow::Down: S = dvdnav_lower_button_select(Nav_, Pci); break;
        case TArrow::Left: S = dvdnav_left_button_select(Nav_, Pci); break;
        case TArrow::Right: S = dvdnav_right_button_select(Nav_, Pci); break;
    }
    int32_t Button = 0;
    // A failed move or an unreadable highlight both give 0.
    if (S != DVDNAV_STATUS_OK || dvdnav_get_current_highlight(Nav_, &Button) != DVDNAV_STATUS_OK) return 0;
    return static_cast<int>(Button);
}

bool TMenuPlayer::Activate() {
    pci_t* Pci = Nav_ ? dvdnav_get_current_nav_pci(Nav_) : nullptr;
    return Pci && dvdnav_button_activate(Nav_, Pci) == DVDNAV_STATUS_OK;
}

bool TMenuPlayer::MenuCall(int Menu) {
    return Nav_ && dvdnav_menu_call(Nav_, static_cast<DVDMenuID_t>(Menu)) == DVDNAV_STATUS_OK;
}

int TMenuPlayer::Buttons() const {
    const pci_t* Pci = Nav_ ? dvdnav_get_current_nav_pci(Nav_) : nullptr;
    // btn_ns counts only while the highlight is in use (hli_ss nonzero); otherwise the page has no
    // buttons.
    return Pci && Pci->hli.hl_gi.hli_ss ? Pci->hli.hl_gi.btn_ns : 0;
}

// ---- the menu file ----

std::vector<TMenuCell> MenuCells(const std::string& Root) {
    const structtest::TDvdreadView View(Root, 0);
    std::vector<TMenuCell> Out;
    const ifo_handle_t* Vmg = View.Vmg();
    if (!Vmg || !Vmg->menu_c_adt) return Out;
    const c_adt_t& Adt = *Vmg->menu_c_adt;
    // The entry count is the table's byte length (last_byte + 1) minus its header, divided by the
    // size of one entry.
    const unsigned Count = (Adt.last_byte + 1 - C_ADT_SIZE) / sizeof(cell_adr_t);
    for (unsigned i = 0; i < Count; ++i) Out.push_back({Adt.cell_adr_table[i].start_sector, Adt.cell_adr_table[i].last_sector});
    return Out;
}

bool CutMenuCell(const std::string& Root, const TMenuCell& Cell, const std::string& File) {
    std::ifstream In(Root + "/VIDEO_TS/VIDEO_TS.VOB", std::ios::binary);
    if (!In || Cell.Last < Cell.First) return false;
    // The last sector is inclusive: sectors 10 to 12 give 3 × 2048 = 6144 bytes. The Last < First
    // check above keeps this subtraction from wrapping.
    const std::size_t Bytes = (static_cast<std::size_t>(Cell.Last) - Cell.First + 1) * DVD_VIDEO_LB_LEN;
    std::vector<char> Data(Bytes);
    In.seekg(static_cast<std::streamoff>(Cell.First) * DVD_VIDEO_LB_LEN);
    // A cell that runs past the end of the file fails here, before any output file is made.
    if (!In.read(Data.data(), static_cast<std::streamsize>(Bytes))) return false;
    std::ofstream Out(File, std::ios::binary | std::ios::trunc);
    Out.write(Data.data(), static_cast<std::streamsize>(Bytes));
    return static_cast<bool>(Out);
}

TPageProbe ProbePage(const std::string& File) {
    const test::TToolResult R = Tool({"ffprobe", "-v", "error", "-count_frames", "-show_entries",
                                      "stream=index,codec_type,codec_name,nb_read_frames,r_frame_rate", "-of", "flat",
                                      File});
    // streams.stream.N.key="value"
    std::map<int, std::map<std::string, std::string>> Streams;
    std::istringstream In(R.Out);
    std::string Line;
    while (std::getline(In, Line)) {
        const std::string Prefix = "streams.stream.";
        if (Line.rfind(Prefix, 0) != 0) continue;
        const std::size_t Dot = Line.find('.', Prefix.size()), Eq = Line.find('=');
        if (Dot == std::string::npos || Eq == std::string::npos) continue;
        std::string Value = Line.substr(Eq + 1);
        if (Value.size() >= 2 && Value.front() == '"') Value = Value.substr(1, Value.size() - 2);
        // A line such as streams.stream.0.codec_name="mpeg2video" stores mpeg2video under stream 0
        // and key codec_name, with its quotes stripped.
        Streams[std::atoi(Line.substr(Prefix.size(), Dot - Prefix.size()).c_str())][Line.substr(Dot + 1, Eq - Dot - 1)] =
            Value;
    }
    TPageProbe P;
    // The map walks streams in index order, so Codecs lists them in that order; when there are
    // several video streams, the last one fills the video fields.
    for (auto& [Index, S] : Streams) {
        P.Codecs += (P.Codecs.empty() ? "" : " ") + S["codec_name"];
        if (S["codec_type"] != "video") continue;
        P.VideoCodec = S["codec_name"];
        P.FrameRate = S["r_frame_rate"];
        char* End = nullptr;
        const long N = std::strtol(S["nb_read_frames"].c_str(), &End, 10);
        // Pictures stays -1 when nb_read_frames does not start with a number.
        if (End != S["nb_read_frames"].c_str()) P.Pictures = static_cast<int>(N);
    }
    return P;
}

std::vector<TPixel> OverlaidPixels(const std::string& File, int First, int Count, int X, int Y, int CodedHeight) {
    // The canvas is given, so the decoder never resizes the filter graph mid-way.
    const test::TToolResult R = Tool(
        {"ffmpeg", "-v", "error", "-canvas_size", Format("720x%d", {CodedHeight}), "-palette", PageColorsText(), "-i",
         File, "-filter_complex",
         Format("[0:v][0:s]overlay,select=between(n\\,%d\\,%d),format=rgb24,crop=1:1:%d:%d",
                {First, First + Count - 1, X, Y}),
         "-frames:v", std::to_string(Count), "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    std::vector<TPixel> Out;
    if (R.ExitCode != 0) return Out;
    // A trailing partial triple is dropped.
    for (std::size_t i = 0; i + 3 <= R.Out.size(); i += 3) Out.push_back(RgbOf(R.Out.substr(i, 3)));
    return Out;
}

TPixel PicturePixel(const std::string& File, int X, int Y) {
    // Only the first decoded picture is read.
    const test::TToolResult R = Tool({"ffmpeg", "-v", "error", "-i", File, "-vf", Format("format=rgb24,crop=1:1:%d:%d", {X, Y}),
                                      "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    return R.ExitCode == 0 ? RgbOf(R.Out) : TPixel{};
}

bool Near(const TPixel& P, int R, int G, int B, int Tolerance) {
    // Each channel may differ by at most Tolerance, inclusive: (100, 110, 90) is near (100, 100,
    // 100) with a tolerance of 10.
    return std::abs(P.R - R) <= Tolerance && std::abs(P.G - G) <= Tolerance && std::abs(P.B - B) <= Tolerance;
}

}  // namespace orv::e2e
