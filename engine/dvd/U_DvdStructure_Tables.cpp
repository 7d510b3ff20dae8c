// Tables and attribute blocks that title sets and the menu domain fill alike
// from a VOBU collection.
#include <algorithm>

#include "engine/dvd/U_DvdStructure_Parts.h"

namespace orv {

// One map entry per VOBU, in collection order, each holding that VOBU's first sector, so entry i
// always matches C[i].
std::unique_ptr<TVOBU_Address_Map> BuildVobuAddressMap(const TVobuCollection& C) {
    auto Map = std::make_unique<TVOBU_Address_Map>();
    Map->SetFrameRate(C.FrameRate());
    Map->Build(C.Count());
    for (int i = 0; i < C.Count(); ++i) Map->SetEntry(i, C[i].FirstSector);
    return Map;
}

// One entry per cell in collection order, carrying its VOB id, cell id and first and last sector
// unchanged.
std::unique_ptr<TCell_Address_Table> BuildCellAddressTable(const TVobuCollection& C) {
    auto Adt = std::make_unique<TCell_Address_Table>();
    Adt->SetFrameRate(C.FrameRate());
    const int N = C.Cells.Count();
    Adt->Build(N);
    for (int k = 0; k < N; ++k) {
        const TCell& Cell = C.Cells[k];
        Adt->SetVobId(k, Cell.VobId);
        Adt->SetCellId(k, Cell.CellId);
        Adt->SetStartSector(k, Cell.FirstSector);
        Adt->SetLastSector(k, Cell.LastSector);
    }
    // The VOB-id count is read from the last cell's VOB id, so the cells must be ordered by VOB
    // with ids counting up from 1; for example cells in VOBs 1, 1, 2, 3 give 3, and no cells give
    // 0.
    Adt->SetVobIdCount(N > 0 ? C.Cells[N - 1].VobId : 0);
    return Adt;
}

void SetVideoAttributes(TIFOVideoAttributes& A, int Rate, bool Wide) {
    A.SetCodingMode(1);  // MPEG-2
    // Only a rate of exactly 25 selects 625/50; every other value, including 30, gives 525/60.
    A.SetTVSystem(Rate == 25 ? IfoTv625_50 : IfoTv525_60);
    A.SetAspect(Wide ? IfoAspect16_9 : IfoAspect4_3);
}

void SetStreamAttributes(TIFOVideoAttributes& A, const TVobuCollection& C) {
    A.SetAudioCount(C.AudioStreamCount());
    // Every one of the AudioEntries slots is copied, not just the first AudioStreamCount, so
    // unused slots get whatever the collection reports for them; the same holds for the
    // sub-picture loop below.
    for (int a = 0; a < TIFOVideoAttributes::AudioEntries; ++a) {
        const auto Entry = C.AudioAttributes(a);
        std::copy(Entry.begin(), Entry.end(), A.AudioEntry(a));
    }
    A.SetSubpictureCount(C.SubpictureCount());
    for (int s = 0; s < TIFOVideoAttributes::SubpictureEntries; ++s) {
        const auto Entry = C.SubpictureAttributes(s);
        std::copy(Entry.begin(), Entry.end(), A.SubpictureEntry(s));
    }
}

void SetMenuStreamAttributes(TIFOVideoAttributes& A, const TVobuCollection& C) {
    // The menu block ends after entry 0 of each kind: later entries would land in the
    // reserved bytes that follow it.
    A.SetAudioCount(std::min(C.AudioStreamCount(), 1));
    const auto Audio = C.AudioAttributes(0);
    std::copy(Audio.begin(), Audio.end(), A.AudioEntry(0));
    A.SetSubpictureCount(std::min(C.SubpictureCount(), 1));
    const auto Sub = C.SubpictureAttributes(0);
    std::copy(Sub.begin(), Sub.end(), A.SubpictureEntry(0));
}

void SetPgcStreams(TPGC_Table& Pgc, const TVobuCollection& C) {
    // All DvdAudioStreams and DvdSubpictureStreams control words and all 16 palette colours are
    // written, whether the stream exists or not.
    for (int a = 0; a < DvdAudioStreams; ++a) Pgc.SetAudioControl(a, C.AudioControl(a));
    for (int s = 0; s < DvdSubpictureStreams; ++s) Pgc.SetSubpictureControl(s, C.SubpictureControl(s));
    for (int c = 0; c < 16; ++c) Pgc.SetColor(c, C.PaletteColor(c));
}

// Copies the 8 command bytes to the start of Slot, which must be at least 8 bytes long.
void PutCommand(TIfoCommandBytes Slot, const TDvdCommand& Cmd) { std::copy(Cmd.begin(), Cmd.end(), Slot.begin()); }

}  // namespace orv
