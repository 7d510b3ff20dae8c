// VOBU search tables: for each time step, the VOBU of the same cell a player
// lands on when it skips that far backward or forward.
#include <stdexcept>

#include "engine/base/U_Format.h"
#include "engine/dvd/U_NavPack.h"

namespace orv {

namespace {

// Counts sectors from From to To in the low 30 bits, leaving bits 30 and 31 free for the flags;
// From 1000 and To 1250 give 250.
std::uint32_t Distance(std::uint32_t From, std::uint32_t To) {
    return (To - From) & 0x3FFFFFFF;
}

void CheckVobu(std::span<const TSearchVobu> Held, std::size_t V) {
    if (V >= Held.size())
        throw std::out_of_range(Format("VOBU %d is not among the %d held", {V, Held.size()}));
}

}  // namespace

TSearchTable BackwardSearchEntries(std::span<const TSearchVobu> Held, std::size_t V) {
    CheckVobu(Held, V);
    TSearchTable T;
    T.fill(kNoVobu);
    const TSearchVobu& Cur = Held[V];
    // j is a signed index so that "before the first" is -1.
    std::ptrdiff_t j = static_cast<std::ptrdiff_t>(V) - 1;
    const TSearchVobu* Prev = nullptr;
    int Step = 0;
    for (; Step < kSearchStepCount; ++Step) {
        // The entry is the nearest VOBU starting at or before this limit; a VOBU at 900000 with
        // the 45000 step looks for one at 855000 or earlier.
        const std::int64_t Limit = Cur.StartPts - kSearchSteps[Step];
        while (j >= 0 && Held[j].CellKey == Cur.CellKey && Held[j].StartPts > Limit) --j;
        // Once the cell or the held VOBUs run out, this step and the longer ones keep kNoVobu.
        if (j < 0 || Held[j].CellKey != Cur.CellKey) break;
        const TSearchVobu& J = Held[j];
        std::uint32_t E = kVobuPresent | Distance(J.FirstSector, Cur.FirstSector);
        // Bit 30 marks that VOBUs of the cell lie between this entry's VOBU and the previous
        // entry's.
        if (Prev && J.IndexInCell < Prev->IndexInCell - 1) E |= kVobuSkip;
        T[Step] = E;
        Prev = &J;
        // Moving past J means the next, longer step can only land on an earlier VOBU.
        --j;
    }
    // The first empty entry gets bit 30 when the cell has VOBUs before the last one found.
    if (Step < kSearchStepCount && Prev && Prev->IndexInCell != 0) T[Step] |= kVobuSkip;
    return T;
}

TSearchTable ForwardSearchEntries(std::span<const TSearchVobu> Held, std::size_t V, int CellVobuCount) {
    CheckVobu(Held, V);
    TSearchTable T;
    T.fill(kNoVobu);
    const TSearchVobu& Cur = Held[V];
    // Starting at V itself is possible because Cur starts before every limit, so the scan steps
    // over it.
    std::size_t j = V;
    const TSearchVobu* Prev = nullptr;
    int Step = 0;
    for (; Step < kSearchStepCount; ++Step) {
        const std::int64_t Limit = Cur.StartPts + kSearchSteps[Step];
        while (j < Held.size() && Held[j].CellKey == Cur.CellKey && Held[j].StartPts < Limit) ++j;
        if (j >= Held.size() || Held[j].CellKey != Cur.CellKey) break;
        const TSearchVobu& J = Held[j];
        std::uint32_t E = kVobuPresent | Distance(Cur.FirstSector, J.FirstSector);
        if (Prev && J.IndexInCell > Prev->IndexInCell + 1) E |= kVobuSkip;
        T[Step] = E;
        Prev = &J;
        ++j;
    }
    // The cell's last VOBU has index CellVobuCount - 1.
    if (Step < kSearchStepCount && Prev && Prev->IndexInCell != CellVobuCount - 1) T[Step] |= kVobuSkip;
    return T;
}

}  // namespace orv
