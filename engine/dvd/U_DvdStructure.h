// The DVD structure builder: turns what the multiplexer produced for every
// title set (and for the menus) into the navigation files of a playable
// DVD-Video folder: "VTS_nn_0.IFO" per title set, "VIDEO_TS.IFO", each with its
// BUP copy, with first play, sequential and looped playback and the menu
// domain's program chains.
#pragma once

#include <span>
#include <string>

namespace orv {

class THeldFolder;

class TVobuCollection;

// What the builder reads of the menu model: its pages and the number of title
// entries on each page. The menu collection implements it.
class TDvdMenuLayout {
public:
    virtual ~TDvdMenuLayout() = default;
    virtual int GetPageCount() const = 0;
    // Title entries on page Page (from 0).
    virtual int GetPageEntryCount(int Page) const = 0;
};

// The authoring options of a disc.
struct TIfoParametersContext {
    // After the last title, start again with the first.
    bool Loop = true;
    // After a title ends, play the next one instead of returning to the menu.
    bool Sequential = true;
    // On insertion, start the first title instead of showing the menu.
    bool AutoPlay = true;
    // The driver builds menus only when this is set.
    bool MenuPresent = true;
    // The menu model whose pages were encoded (not owned), or null.
    const TDvdMenuLayout* MenuCollection = nullptr;
};

// Used whenever the builder is given no parameters.
extern TIfoParametersContext DefaultIfoParameters;

// Menu-domain program chains (numbered from 1) for P pages and T titles; the
// menu buttons jump to these numbers.
inline constexpr int MenuEntryPgc() { return 1; }
inline constexpr int MenuPagePgc(int Page) { return Page + 2; }                   // page from 0
inline constexpr int MenuLauncherPgc(int P, int Title) { return P + 1 + Title; }  // title from 1
inline constexpr int MenuSwitchPgc(int P, int T) { return P + T + 2; }
inline constexpr int MenuSequencerPgc(int P, int T) { return P + T + 3; }

// Limits of the navigation the builder makes.
inline constexpr int DvdMaxTitleSets = 99;
inline constexpr int DvdMaxCellsPerTitleSet = 255;
inline constexpr int DvdMaxMenuPgcs = 100;
// Commands the first-play program chain can hold within sector 0 of "VIDEO_TS.IFO".
inline constexpr int DvdMaxFirstPlayCommands = 97;

// Writes the IFO and BUP files of every title set (title k is title set k),
// then "VIDEO_TS.IFO" and "VIDEO_TS.BUP", into OutputPath, where the VOB files
// already are. Menus holds the menu domain's collection as its first item, or
// is empty for a disc without menu; Parameters null means DefaultIfoParameters.
// Returns True only when every file was written. An empty title-set list, a
// disc beyond the limits above, a missing menu model, or a file that cannot be
// written gives False, with the reason in Error when given; nothing is written
// unless the input is usable, and a file is only ever replaced whole.
bool BuildDvdStructure(const std::string& OutputPath, std::span<const TVobuCollection* const> TitleSets,
                       std::span<const TVobuCollection* const> Menus, const TIfoParametersContext* Parameters,
                       std::string* Error = nullptr, const THeldFolder* Folder = nullptr);

}  // namespace orv
