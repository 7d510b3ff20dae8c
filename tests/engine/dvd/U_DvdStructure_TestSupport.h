// Helpers of the structure-builder tests: hand-made VOBU collections, VOB files
// laid out as the collections say (real navigation packs and padding, or
// zeros), a stand-in for the menu model, and the outside readers that judge
// the folder (libdvdread, libdvdnav, lsdvd).
#pragma once

#include <cstdarg>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/dvd/U_DvdStructure.h"
#include "engine/dvd/U_VobuCollection.h"
#include "tests/support/TempDir.h"

#if __has_include(<dvdnav/dvdnav.h>)
#include <dvdnav/dvdnav.h>
#endif

namespace orv::structtest {

#if __has_include(<dvdnav/dvdnav.h>)
// libdvdnav's messages appended to the std::string at Priv, less information and
// those about reading a folder instead of a disc in a drive.
void CollectNavLog(void* Priv, dvdnav_logger_level_t Level, const char* Fmt, va_list Args);
#endif

// One cell: VOBUs of equal size and length in the given VOB.
struct TCellPlan {
    int VobId = 1;
    int Vobus = 2;
    std::uint32_t VobuSectors = 3;
    int VobuFrames = 12;
};

struct TSetPlan {
    int Rate = 25;
    bool Wide = false;
    bool Pulldown = false;
    std::vector<TCellPlan> Cells;
    int AudioStreams = 1;
    int SubpictureStreams = 0;
    int DefaultSubpicture = -1;
};

// Cells cells of one VOB.
TSetPlan OneVobSet(int Cells, int Rate = 25);
// Pages + 1 VOBs of one cell each: the pages and the closing still.
TSetPlan MenuSet(int Pages, int Rate = 25);

// Sectors count from 0 over the whole set; cell ids restart with each VOB and
// so do the time stamps (the multiplexer restarts the clock per VOB).
std::unique_ptr<TVobuCollection> MakeCollection(const TSetPlan& Plan);

// The VOB bytes for the collection: at every VOBU a navigation pack telling
// its length and the next VOBU of its cell, the rest padding packs; or zeros.
void WriteVob(const std::string& FileName, const TVobuCollection& C, bool NavPacks);

// The menu model as the builder sees it.
class TMenuLayoutStub : public TDvdMenuLayout {
public:
    explicit TMenuLayoutStub(std::vector<int> Entries = {}) : Entries_(std::move(Entries)) {}
    int GetPageCount() const override { return static_cast<int>(Entries_.size()); }
    int GetPageEntryCount(int Page) const override { return Entries_.at(static_cast<std::size_t>(Page)); }

private:
    std::vector<int> Entries_;
};

// A VIDEO_TS folder with the VOB files of its collections, ready for the builder.
class TDisc {
public:
    // PageEntries empty: no menu.
    TDisc(const std::vector<TSetPlan>& Sets, bool NavPacks, const std::vector<int>& PageEntries = {});

    std::string Root() const { return Root_.path().string(); }
    std::string Dir() const { return Root_.str() + "VIDEO_TS/"; }
    std::string File(const std::string& Name) const { return Dir() + Name; }
    std::vector<const TVobuCollection*> SetList() const;
    std::vector<const TVobuCollection*> MenuList() const;
    const TVobuCollection& Set(int i) const { return *Sets_.at(static_cast<std::size_t>(i)); }
    const TVobuCollection* Menu() const { return Menu_.get(); }
    // The menu's collection, to change before Build.
    TVobuCollection& MenuCollection() { return *Menu_; }
    TIfoParametersContext Params;

    bool Build(std::string* Error = nullptr);

private:
    test::TempDir Root_;
    std::vector<std::unique_ptr<TVobuCollection>> Sets_;
    std::unique_ptr<TVobuCollection> Menu_;
    TMenuLayoutStub Layout_;
};

// 8 command bytes as "30 02 00 00 00 01 00 00".
std::string HexCommand(const std::uint8_t* Bytes);

// lsdvd's Python-style report of a folder, and the values in it.
std::string LsdvdReport(const std::string& Root, std::string* Error);
// Every value of "'Key' : value" in Text, quotes removed.
std::vector<std::string> LsdvdValues(const std::string& Text, const std::string& Key);
// The first of those values, or "" when there is none.
std::string LsdvdFirst(const std::string& Text, const std::string& Key);
// The text inside the list "'Key' : [ ... ]" in Text.
std::string LsdvdList(const std::string& Text, const std::string& Key);
// The blocks of the report's 'track' list, one per title.
std::vector<std::string> LsdvdTracks(const std::string& Report);

// What to do while playing: stop after MaxCells entries; at each menu that
// waits for a choice, take the next of MenuChoices (a button that jumps to that
// menu program chain); press the menu key on entering cell entry MenuKeyAt
// (counted from 1; 0 never).
struct TPlayScript {
    int MaxCells = 12;
    std::vector<int> MenuChoices;
    int MenuKeyAt = 0;
};

// What libdvdnav met while playing a folder from first play, one entry per
// cell entered: "T2 C1" (title 2, cell 1), "VMGM V3 B2" (menu VOB 3, button 2
// highlighted); "PRESS n" for a menu choice, "MENU" or "NO MENU" for the menu
// key, "STOP" when playback stopped, "STILL" when a menu waits and no choice
// is left.
struct TPlayTrace {
    std::vector<std::string> Cells;
    std::string Log;    // messages about the folder
    std::string Error;  // a failed open or read
};
TPlayTrace PlayFromFirstPlay(const std::string& Root, const TPlayScript& Script);

}  // namespace orv::structtest
