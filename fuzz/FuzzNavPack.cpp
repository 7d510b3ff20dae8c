// Navigation packs: the reader of the PCI and DSI packets of an existing VOB. What it
// read is written out again and must read back the same.
#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "engine/dvd/U_NavPack.h"
#include "fuzz/FuzzTargets.h"

namespace orv::fuzz {

int NavPack(const std::uint8_t* Data, std::size_t Size) {
    TMemoryStream S;
    S.Data().assign(Data, Data + Size);
    TMPEG2_Nav_Pack Nav;
    std::int64_t Used = 0;
    try {
        Used = Nav.ReadNavPacks(S);
    } catch (const std::runtime_error&) {
        return 0;
    }
    // A packet may declare more bytes than the stream still holds: they are skipped as
    // declared. A zero length answers 2 wherever the stream stands.
    if (Used < 2 || (Used != 2 && S.Position() != Used)) std::abort();
    for (int i = 0; i < 8; ++i) Nav.AudioSync(i);
    Nav.VobuEa();
    Nav.DsiNvPckLbn();
    Nav.VobVEPtm();
    if (Nav.PciLength() == 0 || Nav.DsiLength() == 0) return 0;

    // Both tables were read: the written pair (after its first start code) reads back the same.
    TMemoryStream Out;
    Nav.Write(Out);
    Out.SetPosition(4);
    TMPEG2_Nav_Pack Again;
    Again.ReadNavPacks(Out);
    if (!std::equal(Nav.Pci().begin(), Nav.Pci().end(), Again.Pci().begin()) ||
        !std::equal(Nav.Dsi().begin(), Nav.Dsi().end(), Again.Dsi().begin()))
        std::abort();
    return 0;
}

}  // namespace orv::fuzz
