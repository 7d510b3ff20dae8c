/*
 * Builds and reads the navigation pack of a VOBU: a PCI and a DSI byte array, each filled by
 * offset-based big-endian setters. FillNav clears both arrays and derives every field from one
 * TNavVobuInfo, adding button data for a menu VOBU. Write emits the two private stream 2 packets,
 * each behind a fixed head, and WriteNavigationPack puts the program pack header in front.
 * ReadNavPacks fills the arrays back from a stream positioned just after the PCI start code. Bad
 * indexes, arguments and truncated data raise exceptions.
 */
#include "engine/dvd/U_NavPack.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/base/U_Format.h"
#include "engine/dvd/U_IFO_Time.h"

namespace orv {

namespace {

// PCI offsets.
constexpr int PCI_LBN = 0;
constexpr int PCI_UOP = 8;
constexpr int PCI_S_PTM = 12;
constexpr int PCI_E_PTM = 16;
constexpr int PCI_SE_E_PTM = 20;
constexpr int PCI_E_ELTM = 24;
// Highlight information starts here, within the PCI.
constexpr int PCI_HLI_SS = 96;
constexpr int PCI_HLI_S_PTM = 98;
constexpr int PCI_HLI_E_PTM = 102;
constexpr int PCI_BTN_SL_E_PTM = 106;
constexpr int PCI_BTN_MD = 110;
constexpr int PCI_BTN_OFN = 112;
constexpr int PCI_BTN_NS = 113;
constexpr int PCI_NSL_BTN_NS = 114;
constexpr int PCI_FOSL_BTNN = 116;
constexpr int PCI_FOAC_BTNN = 117;
constexpr int PCI_BTN_COLIT = 118;
// Button i's 18-byte entry starts at 142 + 18i.
constexpr int PCI_BTNIT = 142;
constexpr int BUTTON_SIZE = 18;

// DSI offsets.
constexpr int DSI_SCR = 0;
constexpr int DSI_LBN = 4;
constexpr int DSI_VOBU_EA = 8;
constexpr int DSI_REF_EA = 12;
constexpr int DSI_VOB_IDN = 24;
constexpr int DSI_C_IDN = 27;
constexpr int DSI_C_ELTM = 28;
constexpr int DSI_VOB_V_S_PTM = 44;
constexpr int DSI_VOB_V_E_PTM = 48;
constexpr int DSI_NEXT_VIDEO = 234;
constexpr int DSI_FWDA = 238;
constexpr int DSI_NEXT_VOBU = 314;
constexpr int DSI_PREV_VOBU = 318;
constexpr int DSI_BWDA = 322;
constexpr int DSI_PREV_VIDEO = 398;
constexpr int DSI_A_SYNCA = 402;
constexpr int DSI_SP_SYNCA = 418;

// Each head is seven bytes: a start code, a two-byte length and a substream byte, the same layout
// ReadNavPacks reads back.
constexpr std::uint8_t kPciPacketHead[7] = {0x00, 0x00, 0x01, 0xBF, 0x03, 0xD4, 0x00};
constexpr std::uint8_t kDsiPacketHead[7] = {0x00, 0x00, 0x01, 0xBF, 0x03, 0xFA, 0x01};

// Big-endian: V 0x1234 at Off gives 0x12, then 0x34.
void Put16(std::uint8_t* P, int Off, std::uint16_t V) {
    P[Off] = static_cast<std::uint8_t>(V >> 8);
    P[Off + 1] = static_cast<std::uint8_t>(V & 0xFF);
}

void Put32(std::uint8_t* P, int Off, std::uint32_t V) {
    P[Off] = static_cast<std::uint8_t>(V >> 24);
    P[Off + 1] = static_cast<std::uint8_t>((V >> 16) & 0xFF);
    P[Off + 2] = static_cast<std::uint8_t>((V >> 8) & 0xFF);
    P[Off + 3] = static_cast<std::uint8_t>(V & 0xFF);
}

// The low 32 bits of a 90 kHz time.
std::uint32_t Low32(std::int64_t T) { return static_cast<std::uint32_t>(static_cast<std::uint64_t>(T)); }

// A 27 MHz clock as 90 kHz ticks, truncated, low 32 bits (negative or not finite: 0).
std::uint32_t Scr90Low32(double Scr) {
    // The negated test also turns NaN into 0.
    if (!(Scr > 0) || !std::isfinite(Scr)) return 0;
    // 300 ticks of 27 MHz make one 90 kHz tick; the fmod wraps to 32 bits. For example, 2,700,000
    // gives 9000.
    return static_cast<std::uint32_t>(std::fmod(std::trunc(Scr / 300.0), 4294967296.0));
}

// Clamp10 fits a coordinate to 10 bits (0-1023); Clamp6 fits a button number to 0-63.
std::uint32_t Clamp10(int V) { return static_cast<std::uint32_t>(std::clamp(V, 0, 1023)); }
std::uint8_t Clamp6(int V) { return static_cast<std::uint8_t>(std::clamp(V, 0, 63)); }

void CheckIndex(int I, int Count, const char* What) {
    if (I < 0 || I >= Count)
        throw std::out_of_range(Format("%s index %d out of range 0-%d", {What, I, Count - 1}));
}

// Reads exactly Count bytes or reports the truncated navigation packet.
void ReadExactly(TStream& S, void* Buf, std::int64_t Count, const char* What) {
    // Loops because Read may return fewer bytes than asked; a zero or negative result stops it and
    // leads to the throw.
    auto* P = static_cast<std::uint8_t*>(Buf);
    std::int64_t Done = 0;
    while (Done < Count) {
        const std::int64_t N = S.Read(P + Done, Count - Done);
        if (N <= 0) break;
        Done += N;
    }
    if (Done != Count)
        throw std::runtime_error(Format("Navigation pack truncated: %s ends after %d of %d bytes",
                                        {What, Done, Count}));
}

std::uint16_t ReadLength(TStream& S, const char* What) {
    std::uint8_t L[2];
    ReadExactly(S, L, 2, What);
    // The length is big-endian.
    return static_cast<std::uint16_t>((L[0] << 8) | L[1]);
}

}  // namespace

void TMPEG2_Nav_Pack::Clear() {
    Pci_.fill(0);
    Dsi_.fill(0);
    PciLength_ = 0;
    DsiLength_ = 0;
    SubStreamId_ = 0;
}

// ---------------------------------------------------------------------------
// PCI setters

void TMPEG2_Nav_Pack::SetNvPckLbn(std::uint32_t Sector) {
    // The pack's sector is stored in both the PCI and the DSI.
    Put32(Pci_.data(), PCI_LBN, Sector);
    Put32(Dsi_.data(), DSI_LBN, Sector);
}
void TMPEG2_Nav_Pack::SetVobuUopCtl(std::uint32_t Mask) { Put32(Pci_.data(), PCI_UOP, Mask); }
void TMPEG2_Nav_Pack::SetVobuSPtm(std::uint32_t V) { Put32(Pci_.data(), PCI_S_PTM, V); }
void TMPEG2_Nav_Pack::SetVobuEPtm(std::uint32_t V) { Put32(Pci_.data(), PCI_E_PTM, V); }
void TMPEG2_Nav_Pack::SetVobuSeEPtm(std::uint32_t V) { Put32(Pci_.data(), PCI_SE_E_PTM, V); }
// Frame counts are turned into DVD time at FrameRate_.
void TMPEG2_Nav_Pack::SetEEltm(std::int64_t Frames) {
    WriteDvdTime(Pci_.data() + PCI_E_ELTM, Frames, static_cast<unsigned>(FrameRate_));
}
void TMPEG2_Nav_Pack::SetHliSs(std::uint16_t V) { Put16(Pci_.data(), PCI_HLI_SS, V); }
void TMPEG2_Nav_Pack::SetHliSPtm(std::uint32_t V) { Put32(Pci_.data(), PCI_HLI_S_PTM, V); }
void TMPEG2_Nav_Pack::SetHliEPtm(std::uint32_t V) { Put32(Pci_.data(), PCI_HLI_E_PTM, V); }
void TMPEG2_Nav_Pack::SetBtnSlEPtm(std::uint32_t V) { Put32(Pci_.data(), PCI_BTN_SL_E_PTM, V); }
void TMPEG2_Nav_Pack::SetBtnMd(std::uint16_t V) { Put16(Pci_.data(), PCI_BTN_MD, V); }
void TMPEG2_Nav_Pack::SetBtnOfn(std::uint8_t V) { Pci_[PCI_BTN_OFN] = V; }
void TMPEG2_Nav_Pack::SetBtnNs(std::uint8_t V) { Pci_[PCI_BTN_NS] = V; }
void TMPEG2_Nav_Pack::SetNslBtnNs(std::uint8_t V) { Pci_[PCI_NSL_BTN_NS] = V; }
void TMPEG2_Nav_Pack::SetFoslBtnn(std::uint8_t V) { Pci_[PCI_FOSL_BTNN] = V; }
void TMPEG2_Nav_Pack::SetFoacBtnn(std::uint8_t V) { Pci_[PCI_FOAC_BTNN] = V; }

void TMPEG2_Nav_Pack::SetButtonColorTable(const std::array<std::uint8_t, 24>& Table) {
    std::copy(Table.begin(), Table.end(), Pci_.begin() + PCI_BTN_COLIT);
}

// Example: group 1, x 100 to 150 gives P[0] = 0x40 | 6 = 0x46, P[1] = 4 << 4 | 0 = 0x40, P[2] =
// 0x96.
void TMPEG2_Nav_Pack::SetButton(int I, const TNavButton& B) {
    CheckIndex(I, kMaxNavButtons, "Button");
    std::uint8_t* P = Pci_.data() + PCI_BTNIT + I * BUTTON_SIZE;
    // Out-of-range values are clamped, not rejected; only the index throws.
    const std::uint32_t Group = static_cast<std::uint32_t>(std::clamp(B.ColorGroup, 0, 3));
    const std::uint32_t Action = B.AutoAction ? 1u : 0u;
    const std::uint32_t X0 = Clamp10(B.Left), X1 = Clamp10(B.Right);
    const std::uint32_t Y0 = Clamp10(B.Top), Y1 = Clamp10(B.Bottom);
    // Bytes 0-2: group (2 bits), x start (10), 0 (2), x end (10); bytes 3-5 the
    // same with the auto action and y.
    P[0] = static_cast<std::uint8_t>((Group << 6) | (X0 >> 4));
    P[1] = static_cast<std::uint8_t>(((X0 & 0x0F) << 4) | (X1 >> 8));
    P[2] = static_cast<std::uint8_t>(X1 & 0xFF);
    P[3] = static_cast<std::uint8_t>((Action << 6) | (Y0 >> 4));
    P[4] = static_cast<std::uint8_t>(((Y0 & 0x0F) << 4) | (Y1 >> 8));
    P[5] = static_cast<std::uint8_t>(Y1 & 0xFF);
    P[6] = Clamp6(B.Up);
    P[7] = Clamp6(B.Down);
    P[8] = Clamp6(B.LeftNeighbour);
    P[9] = Clamp6(B.RightNeighbour);
    // The command fills the entry from byte 10 on.
    std::copy(B.Command.begin(), B.Command.end(), P + 10);
}

// ---------------------------------------------------------------------------
// DSI setters

void TMPEG2_Nav_Pack::SetNvPckScr(std::uint32_t V) { Put32(Dsi_.data(), DSI_SCR, V); }
void TMPEG2_Nav_Pack::SetVobuEa(std::uint32_t V) { Put32(Dsi_.data(), DSI_VOBU_EA, V); }
// K counts from 1; only 1 to 3 are accepted.
void TMPEG2_Nav_Pack::SetRefEa(int K, std::uint32_t V) {
    CheckIndex(K - 1, 3, "Reference");
    Put32(Dsi_.data(), DSI_REF_EA + 4 * (K - 1), V);
}
void TMPEG2_Nav_Pack::SetVobIdn(std::uint16_t V) { Put16(Dsi_.data(), DSI_VOB_IDN, V); }
void TMPEG2_Nav_Pack::SetCellIdn(std::uint8_t V) { Dsi_[DSI_C_IDN] = V; }
void TMPEG2_Nav_Pack::SetCEltm(std::int64_t Frames) {
    WriteDvdTime(Dsi_.data() + DSI_C_ELTM, Frames, static_cast<unsigned>(FrameRate_));
}
void TMPEG2_Nav_Pack::SetVobVSPtm(std::uint32_t V) { Put32(Dsi_.data(), DSI_VOB_V_S_PTM, V); }
void TMPEG2_Nav_Pack::SetVobVEPtm(std::uint32_t V) { Put32(Dsi_.data(), DSI_VOB_V_E_PTM, V); }
void TMPEG2_Nav_Pack::SetNextVideo(std::uint32_t V) { Put32(Dsi_.data(), DSI_NEXT_VIDEO, V); }
void TMPEG2_Nav_Pack::SetNextVobu(std::uint32_t V) { Put32(Dsi_.data(), DSI_NEXT_VOBU, V); }
void TMPEG2_Nav_Pack::SetPrevVobu(std::uint32_t V) { Put32(Dsi_.data(), DSI_PREV_VOBU, V); }
void TMPEG2_Nav_Pack::SetPrevVideo(std::uint32_t V) { Put32(Dsi_.data(), DSI_PREV_VIDEO, V); }

void TMPEG2_Nav_Pack::SetForwardEntries(const TSearchTable& T) {
    // Forward entries are stored reversed: the first slot gets the table's last entry.
    for (int k = 0; k < kSearchStepCount; ++k)
        Put32(Dsi_.data(), DSI_FWDA + 4 * k, T[kSearchStepCount - 1 - k]);
}

void TMPEG2_Nav_Pack::SetBackwardEntries(const TSearchTable& T) {
    // Backward entries keep table order.
    for (int k = 0; k < kSearchStepCount; ++k) Put32(Dsi_.data(), DSI_BWDA + 4 * k, T[k]);
}

void TMPEG2_Nav_Pack::SetAudioSync(int I, std::uint16_t V) {
    CheckIndex(I, 8, "A_SYNCA");
    Put16(Dsi_.data(), DSI_A_SYNCA + 2 * I, V);
}

void TMPEG2_Nav_Pack::SetSubpictureSync(int I, std::uint32_t V) {
    CheckIndex(I, 32, "SP_SYNCA");
    Put32(Dsi_.data(), DSI_SP_SYNCA + 4 * I, V);
}

std::uint16_t TMPEG2_Nav_Pack::AudioSync(int I) const {
    CheckIndex(I, 8, "A_SYNCA");
    return static_cast<std::uint16_t>((Dsi_[DSI_A_SYNCA + 2 * I] << 8) | Dsi_[DSI_A_SYNCA + 2 * I + 1]);
}

// ---------------------------------------------------------------------------
// Filling and writing

std::int64_t TMPEG2_Nav_Pack::FillNav(const TNavVobuInfo& V) {
    // Both checks run before Clear, so a throw leaves the previous contents.
    if (V.FrameDuration <= 0)
        throw std::invalid_argument(Format("Invalid frame duration %d", {V.FrameDuration}));
    if (V.Highlight && V.Highlight->Buttons.size() > static_cast<std::size_t>(kMaxNavButtons))
        throw std::invalid_argument(Format("A menu page holds %d buttons; at most %d fit",
                                           {V.Highlight->Buttons.size(), kMaxNavButtons}));
    Clear();

    // A still lasts about half a second. The last VOBU of a moving picture may hold one
    // picture too (the last GOP's); it keeps its own duration, or the title would play
    // that much longer than its pictures.
    std::int64_t Duration = V.Duration;
    // A lone-picture cell VOBU lasts about half a second, rounded down to whole frames. At 3600
    // ticks per frame that is 12 x 3600 = 43200; at 3003 it is 14 x 3003 = 42042.
    if (V.FirstOfCell && V.LastOfCell && V.PictureCount == 1)
        Duration = (45000 / V.FrameDuration) * V.FrameDuration;

    // PCI general information.
    SetNvPckLbn(V.FirstSector);
    SetVobuUopCtl(V.UopCtl);
    // Presentation times are taken relative to the VOB's start DTS, plus PtsOffset, and keep only
    // their low 32 bits.
    SetVobuSPtm(Low32(V.PtsOffset + V.StartPts - V.VobStartDts));
    SetVobuEPtm(Low32(V.PtsOffset + V.StartPts + Duration - V.VobStartDts));
    SetVobuSeEPtm(0);
    // Elapsed time counts whole frames since the cell began and goes into both the PCI and the
    // DSI.
    const std::int64_t Elapsed = (V.StartPts - V.CellStartPts) / V.FrameDuration;
    SetEEltm(Elapsed);

    // DSI general information.
    SetNvPckScr(Scr90Low32(V.NavScr));
    // The end address is the VOBU's last pack relative to this one; an empty VOBU gives 0.
    SetVobuEa(V.PackCount > 0 ? V.PackCount - 1 : 0);
    for (int k = 1; k <= 3; ++k) SetRefEa(k, V.RefEa[k - 1]);
    SetVobIdn(V.VobId);
    SetCellIdn(V.CellId);
    SetCEltm(Elapsed);
    SetVobVSPtm(V.VobVideoStart);
    SetVobVEPtm(V.VobVideoEnd);

    // Synchronisation.
    for (int i = 0; i < 8; ++i) SetAudioSync(i, (V.AudioPresent >> i) & 1 ? V.AudioSync[i] : 0);
    for (int i = 0; i < 32; ++i) {
        std::uint32_t S = V.SubpictureSync[i];
        // A sub-picture stream that has started but has no unit in this VOBU gets 0x7FFFFFFF in
        // place of 0.
        if (S == 0 && ((V.SubpictureStarted >> i) & 1)) S = 0x7FFFFFFF;
        SetSubpictureSync(i, S);
    }

    // Search information.
    const bool NoNext = V.LastOfCell || V.NextVobu == kNoVobu;
    const bool NoPrev = V.FirstOfCell || V.PrevVobu == kNoVobu;
    SetNextVideo(NoNext ? kNoVideoVobu : V.NextVobu);
    SetNextVobu(NoNext ? kNoVobu : V.NextVobu);
    SetPrevVobu(NoPrev ? kNoVobu : V.PrevVobu);
    SetPrevVideo(NoPrev ? kNoVideoVobu : V.PrevVobu);
    SetForwardEntries(V.Forward);
    SetBackwardEntries(V.Backward);

    // Highlight information of a menu VOBU.
    if (V.Highlight) {
        const TNavHighlight& H = *V.Highlight;
        const auto Count = static_cast<std::uint8_t>(H.Buttons.size());
        // The highlight starts at the page's start time and its end times are all ones; the button
        // count goes into both count fields.
        SetHliSs(1);
        SetHliSPtm(Low32(V.PtsOffset + H.HighlightStart - V.VobStartDts));
        SetHliEPtm(0xFFFFFFFF);
        SetBtnSlEPtm(0xFFFFFFFF);
        SetBtnMd(0x1000);
        SetBtnOfn(0);
        SetBtnNs(Count);
        SetNslBtnNs(Count);
        SetFoslBtnn(0);
        SetFoacBtnn(0);
        SetButtonColorTable(H.ColorTable);
        for (std::size_t i = 0; i < H.Buttons.size(); ++i) SetButton(static_cast<int>(i), H.Buttons[i]);
    }
    // The caller gets the duration actually written, which is shortened for a lone still picture.
    return Duration;
}

// Returns the bytes written: two 7-byte heads plus both arrays.
std::int64_t TMPEG2_Nav_Pack::Write(TStream& S) const {
    S.WriteBuffer(kPciPacketHead, 7);
    S.WriteBuffer(Pci_.data(), kPciSize);
    S.WriteBuffer(kDsiPacketHead, 7);
    S.WriteBuffer(Dsi_.data(), kDsiSize);
    return 7 + kPciSize + 7 + kDsiSize;
}

// Writes the pack header with the navigation SCR and audio bound, then both packets. Returns the
// total byte count.
std::int64_t WriteNavigationPack(TStream& S, TMPEG2_program_pack& Pack, const TMPEG2_Nav_Pack& Nav,
                                 double NavScr, int AudioStreamCount) {
    Pack.SetScr(NavScr);
    Pack.SetAudioBound(AudioStreamCount);
    const std::int64_t N = Pack.Write(S, true);
    return N + Nav.Write(S);
}

// ---------------------------------------------------------------------------
// Reading

std::int64_t TMPEG2_Nav_Pack::ReadNavPacks(TStream& S) {
    // The stream must sit just after the PCI start code, since the length is read first.
    Clear();
    const std::int64_t Start = S.Position();

    const int PciLen = ReadLength(S, "PCI packet length");
    // A zero PCI length returns 2 with everything cleared.
    if (PciLen == 0) return 2;
    if (PciLen < 1 + kPciSize)
        throw std::runtime_error(Format("Navigation pack PCI packet of %d bytes is shorter than %d bytes",
                                        {PciLen, 1 + kPciSize}));
    std::uint8_t Sub = 0;
    ReadExactly(S, &Sub, 1, "PCI packet");
    ReadExactly(S, Pci_.data(), kPciSize, "PCI packet");
    PciLength_ = PciLen;
    SubStreamId_ = Sub;
    // Skips past the whole PCI packet, including any bytes beyond kPciSize.
    S.Seek(Start + 2 + PciLen, soBeginning);

    std::uint8_t Code[4] = {};
    std::int64_t Got = 0;
    // Fewer than 4 bytes at the end of the stream is not an error; the DSI is then simply absent.
    while (Got < 4) {
        const std::int64_t N = S.Read(Code + Got, 4 - Got);
        if (N <= 0) break;
        Got += N;
    }
    if (Got == 4 && Code[0] == 0 && Code[1] == 0 && Code[2] == 1 && Code[3] == kPrivateStream2Id) {
        const std::int64_t DsiStart = S.Position();
        const int DsiLen = ReadLength(S, "DSI packet length");
        if (DsiLen == 0) return 2;
        if (DsiLen < 1 + kDsiSize)
            throw std::runtime_error(Format("Navigation pack DSI packet of %d bytes is shorter than %d bytes",
                                            {DsiLen, 1 + kDsiSize}));
        ReadExactly(S, &Sub, 1, "DSI packet");
        ReadExactly(S, Dsi_.data(), kDsiSize, "DSI packet");
        DsiLength_ = DsiLen;
        SubStreamId_ = Sub;
        S.Seek(DsiStart + 2 + DsiLen, soBeginning);
    } else if (Got > 0) {
        // If no DSI follows, the bytes just read are given back so the caller reads them again.
        S.Seek(-Got, soCurrent);
    }
    // Returns the bytes consumed since Start.
    return S.Position() - Start;
}

}  // namespace orv
