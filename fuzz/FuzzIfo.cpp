// IFO files: the reader over memory, every table a loaded file declares walked through
// the accessors, then the same bytes as a VIDEO_TS folder read by name through the
// folder scanner. Errors the reader reports (std::runtime_error) are answers, not faults.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/dvd/U_IFO.h"
#include "engine/dvd/U_IFO_Scanner.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzTargets.h"

namespace orv::fuzz {

namespace {

// Runs Step; an error the IFO code reports ends only this step.
template <class F>
void Step(F&& Fn) {
    // Only std::runtime_error is caught; any other exception leaves Step and ends the input. After
    // a caught error the caller goes on with its next Step, so one broken table does not hide the
    // ones after it.
    try {
        Fn();
    } catch (const std::runtime_error&) {
    }
}

// Each group of accessors runs in its own Step, so a throw from the program map still lets the
// cell loops and the command table be read. An empty PGC is not touched.
void WalkPgc(const TPGC_Table& P) {
    if (P.IsEmpty()) return;
    Step([&] {
        P.GetPlaybackTime();
        P.GetProhibitedOps();
        // These loops use fixed counts, not counts read from the file, so every slot is asked for
        // whatever the file holds.
        for (int a = 0; a < 8; ++a) P.GetAudioControl(a);
        for (int s = 0; s < 32; ++s) P.GetSubpictureControl(s);
        for (int c = 0; c < 16; ++c) P.GetColor(c);
    });
    Step([&] {
        for (int p = 0; p < P.GetPrograms(); ++p) P.GetProgramMapEntry(p);
    });
    Step([&] {
        for (int c = 0; c < P.GetCells(); ++c) {
            P.GetCellCategory(c);
            P.GetCellStillTime(c);
            P.GetCellPlaybackTime(c);
            P.GetFirstVobuStart(c);
            P.GetLastVobuStart(c);
            P.GetLastVobuEnd(c);
        }
    });
    Step([&] {
        // The comma operator calls both accessors for each cell.
        for (int c = 0; c < P.GetCells(); ++c) P.GetCellVobId(c), P.GetCellId(c);
    });
    Step([&] {
        P.GetCommandCapacity();
        P.GetCommandTableEnd();
        // PreCommand and PostCommand are called through a non-const reference, hence the cast of
        // the const parameter.
        auto& Pgc = const_cast<TPGC_Table&>(P);
        for (int i = 0; i < P.GetPreCommands(); ++i) Pgc.PreCommand(i);
        for (int i = 0; i < P.GetPostCommands(); ++i) Pgc.PostCommand(i);
        P.GetCellCommands();
    });
}

void WalkMenu(const TMenu_Program_Chain_Table& T) {
    if (T.IsEmpty()) return;
    Step([&] {
        for (int u = 0; u < T.GetLanguageCount(); ++u) {
            T.GetLanguage(u);
            T.GetMenuFlags(u);
            T.GetUnitEnd(u);
            // The nested WalkPgc catches its own errors, but a throw from GetPGC or a count
            // accessor ends the walk of this whole menu table, later language units included.
            for (int j = 0; j < T.GetUnitPGCCount(u); ++j) {
                T.GetPGCCategory(u, j);
                WalkPgc(T.GetPGC(u, j));
            }
        }
    });
}

void WalkAdt(const TCell_Address_Table& T) {
    Step([&] {
        T.GetVobIdCount();
        for (int i = 0; i < T.GetCellCount(); ++i) {
            T.GetVobId(i);
            T.GetCellId(i);
            T.GetStartSector(i);
            T.GetLastSector(i);
        }
    });
}

void WalkMap(const TVOBU_Address_Map& T) {
    Step([&] {
        for (int i = 0; i < T.GetCount(); ++i) T.GetEntry(i);
    });
}

void WalkAttributes(const TIFOVideoAttributes& A) {
    if (A.IsEmpty()) return;
    Step([&] {
        A.GetCodingMode();
        A.GetAspect();
        A.GetFilmFlag();
        A.GetPictureWidth();
        A.GetPictureHeight();
    });
    Step([&] {
        for (int a = 0; a < TIFOVideoAttributes::AudioEntries; ++a) {
            A.GetAudioCodingMode(a);
            A.GetAudioChannels(a);
            A.GetAudioSampleRateCode(a);
            A.GetAudioLanguage(a);
        }
    });
    Step([&] {
        for (int s = 0; s < TIFOVideoAttributes::SubpictureEntries; ++s) A.GetSubpictureLanguage(s);
    });
}

void Walk(const TIfo& F) {
    // An invalid load is not walked; otherwise the tables of both the video manager and a title
    // set are asked for, whichever kind the file is.
    if (!F.IsValid()) return;
    Step([&] {
        F.GetIdentifier();
        F.GetProviderId();
        F.GetCategory();
        F.GetVolumeCount();
        F.GetTitleSetCount();
    });
    WalkPgc(F.FirstPlayPGC());
    Step([&] {
        const TVMG_PTT_SRPT_Table& T = F.TT_SRPT();
        // This return leaves only the lambda, so the remaining steps still run.
        if (T.IsEmpty()) return;
        for (int i = 0; i < T.GetTitleCount(); ++i) {
            T.GetPlaybackType(i);
            T.GetAngles(i);
            T.GetChapters(i);
            T.GetTitleSetNumber(i);
            T.GetTitleSetTitle(i);
            T.GetStartSector(i);
        }
    });
    Step([&] {
        const TVMG_VTS_ATRT_Table& T = F.VTS_ATRT();
        if (T.IsEmpty()) return;
        for (int i = 0; i < T.GetCount(); ++i) {
            T.GetEntryEnd(i);
            T.GetEntryCategory(i);
            T.GetEntryAttributes(i);
        }
    });
    Step([&] {
        const TTitle_Program_Chain_Table& T = F.VTS_PGCIT();
        for (int i = 0; i < T.GetPGCCount(); ++i) {
            T.GetCategory(i);
            WalkPgc(T.GetPGC(i));
        }
    });
    WalkMenu(F.VMGM_PGCI_UT());
    WalkMenu(F.VTSM_PGCI_UT());
    Step([&] {
        const TVTS_PTT_SRPT_Table& T = F.VTS_PTT_SRPT();
        if (T.IsEmpty()) return;
        for (int t = 0; t < T.GetTitleCount(); ++t) T.GetTitleOffset(t);
        // Chapters are walked over the whole table's count, apart from the per-title offsets.
        for (int j = 0; j < T.GetChapterCount(); ++j) T.GetPGCN(j), T.GetPGN(j);
    });
    WalkAdt(F.VTS_C_ADT());
    WalkAdt(F.VMGM_C_ADT());
    WalkAdt(F.VTSM_C_ADT());
    WalkMap(F.VTS_VOBU_ADMAP());
    WalkMap(F.VMGM_VOBU_ADMAP());
    WalkMap(F.VTSM_VOBU_ADMAP());
    Step([&] {
        const TTime_Map& M = F.VTS_TMAPTI();
        if (M.IsEmpty()) return;
        for (int i = 0; i < M.GetCount(); ++i) {
            M.GetTimeUnit(i);
            for (int j = 0; j < M.GetEntryCount(i); ++j) M.GetEntry(i, j);
        }
    });
    WalkAttributes(F.MenuAttributes());
    WalkAttributes(F.TitleAttributes());
    Step([&] { F.GetDuration(); });
}

}  // namespace

// The same bytes are read twice: first from a memory stream, then as files of a fresh VIDEO_TS
// folder found through the folder scanner.
int Ifo(const std::uint8_t* Data, std::size_t Size) {
    // From memory.
    {
        TIfo F;
        TMemoryStream S;
        // The stream gets its own copy of the input bytes.
        S.Data().assign(Data, Data + Size);
        Step([&] {
            F.LoadFromStream(S);
            Walk(F);
        });
    }

    // By name, as a title set (or the video manager) of a folder.
    const std::string Folder = FreshFuzzFolder("VIDEO_TS");
    // Inputs starting with the 12-byte VMG identifier are written as the video manager's IFO; any
    // other input becomes a title-set IFO with a lower-case name.
    bool Vmg = Size >= 12 && std::string(reinterpret_cast<const char*>(Data), 12) == "DVDVIDEO-VMG";
    const std::string Name = Vmg ? "VIDEO_TS.IFO" : "vts_01_0.ifo";
    WriteFuzzFile("VIDEO_TS/" + Name, Data, Size);
    // A VOB of at most the first 4096 input bytes is written beside the IFO, so the scanner finds
    // a title-set VOB as well.
    WriteFuzzFile("VIDEO_TS/VTS_01_1.VOB", Data, Size < 4096 ? Size : 4096);
    const TTitleSetReAllocator Scanner(Folder);
    // Only files with the extension .ifo or .IFO are loaded; the VOB is skipped.
    for (const std::string& File : Scanner.Files()) {
        if (std::filesystem::path(File).extension() != ".ifo" && std::filesystem::path(File).extension() != ".IFO")
            continue;
        TIfo F;
        Step([&] {
            F.LoadFromFile(File);
            Walk(F);
            // Sharing this Step with the load, it is skipped whenever LoadFromFile throws.
            F.GetTitleSetSectors(Folder);
        });
    }
    return 0;
}

}  // namespace orv::fuzz
