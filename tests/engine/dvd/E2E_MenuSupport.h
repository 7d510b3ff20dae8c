// Helpers of the menu tests: a player driven through libdvdnav as a remote control
// drives one (play on, press a button, move the highlight, call the menu), the menu
// pages of a folder as libdvdread places them, and what ffprobe and ffmpeg see of a
// page's pictures and highlight.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

typedef struct dvdnav_s dvdnav_t;

namespace orv::e2e {

// A title of one second (320x240, 25 fps, mp2 audio), made once like the clips of
// E2E_Support.h; its full name.
std::string OneSecondClip();

// A player of a DVD-Video folder from first play. Next plays on until something a
// viewer notices and names it:
//   "T3"     title 3 starts;
//   "P2 B1"  a menu page shows its buttons: page 2 (its VOB), button 1 highlighted;
//   "STILL"  the shown menu waits for a choice;
//   "STOP"   playback stopped;
//   "ERROR ..." libdvdnav failed (its reason).
class TMenuPlayer {
public:
    explicit TMenuPlayer(const std::string& Root);
    ~TMenuPlayer();
    TMenuPlayer(const TMenuPlayer&) = delete;
    TMenuPlayer& operator=(const TMenuPlayer&) = delete;

    std::string Next();
    // Next, repeated Count times (stopping at an error), joined by ", ".
    std::string Play(int Count);

    // On a shown menu page: selects button Number (from 1) and activates it.
    bool Press(int Number);
    enum class TArrow { Up, Down, Left, Right };
    // Moves the highlight as the arrow keys do; the button highlighted then (0 on failure).
    int Move(TArrow Arrow);
    // Activates the highlighted button.
    bool Activate();
    // The menu key (DVD_MENU_Title is 2, DVD_MENU_Root 3).
    bool MenuCall(int Menu);

    // Buttons of the page shown (0 when none).
    int Buttons() const;
    // libdvdnav's messages about the folder, and its last failure.
    const std::string& Log() const { return Log_; }
    std::string LastError() const;

private:
    dvdnav_t* Nav_ = nullptr;
    std::string Log_;
    std::vector<std::uint8_t> Block_;
    bool TitleCell_ = false, MenuCell_ = false;
};

// The cells of the menu file as libdvdread reads VIDEO_TS.IFO: first and last sector.
struct TMenuCell {
    std::uint32_t First = 0, Last = 0;
};
std::vector<TMenuCell> MenuCells(const std::string& Root);

// Copies the sectors of a cell of VIDEO_TS.VOB into File.
bool CutMenuCell(const std::string& Root, const TMenuCell& Cell, const std::string& File);

// What ffprobe reads of a piece of program stream: its video codec, pictures counted
// by decoding, frame rate, and the codecs of all its streams.
struct TPageProbe {
    std::string VideoCodec;
    int Pictures = -1;
    std::string FrameRate;
    std::string Codecs;  // "dvd_nav_packet mpeg2video dvd_subtitle"
};
TPageProbe ProbePage(const std::string& File);

// The colours ffmpeg shows at (X, Y) of the coded picture when it lays the file's
// sub-picture over its video, in display pictures First to First + Count - 1, with the
// page colours as the sub-picture palette; empty when that fails.
struct TPixel {
    int R = -1, G = -1, B = -1;
};
std::vector<TPixel> OverlaidPixels(const std::string& File, int First, int Count, int X, int Y, int CodedHeight);

// A pixel of a picture file (PNG, ...) as ffmpeg decodes it.
TPixel PicturePixel(const std::string& File, int X, int Y);

// The colour is within Tolerance of (R, G, B) on every channel.
bool Near(const TPixel& P, int R, int G, int B, int Tolerance = 24);

}  // namespace orv::e2e
