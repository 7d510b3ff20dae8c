/*
 * Holds a whole IFO image in the inherited buffer, plus eighteen table views that LoadFromStream
 * attaches into it through the header's sector pointers. Assemble lays built tables out in whole
 * sectors behind a one-sector header and copies their bytes in; BuildVTSI and BuildVMGI then fill
 * the remaining header fields and attach only the attribute blocks and the first-play PGC. Each
 * path that replaces the buffer detaches every view first. Saving writes a synced temporary copy
 * and renames it over the target. The sizes section estimates disc sectors and playing time from
 * the VOB files beside the IFO and from the VOBU map.
 */
#include "engine/dvd/U_IFO_File.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <array>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "engine/base/U_Format.h"
#include "engine/files/U_HeldFolder.h"
#include "engine/files/U_ReplaceTarget.h"
#include "engine/files/U_SpannedFileStream.h"
#include "engine/files/U_UnicodeUtils.h"

namespace orv {

namespace {

// Compared with the first 12 bytes of the header and written there by Assemble; kProviderId is
// what BuildVMGI stores in the provider field.
constexpr const char* kVmgId = "DVDVIDEO-VMG";
constexpr const char* kVtsId = "DVDVIDEO-VTS";
constexpr const char* kProviderId = "KVU SOFTWARE";

// Size of a file found in Dir without regard to case; -1 when there is none.
std::int64_t FoundFileSize(const std::string& Dir, const std::string& Name) {
    // A name that is found but no longer exists also yields -1, which callers treat as a missing
    // file.
    const std::string Found = UniFindFileNoCase(Dir, Name);
    if (Found.empty() || !UniFileExists(Found)) return -1;
    return UniFileSize(Found);
}

}  // namespace

// Each view is given this object and reads bytes only once AttachParts or a Build method attaches
// it at an offset.
TIfo::TIfo()
    : FirstPlayPGC_(std::make_unique<TPGC_Table>(this)),
      TT_SRPT_(std::make_unique<TVMG_PTT_SRPT_Table>(this)),
      VMGM_PGCI_UT_(std::make_unique<TMenu_Program_Chain_Table>(this)),
      PTL_MAIT_(std::make_unique<TVMG_PTL_MAIT_Table>(this)),
      VTS_ATRT_(std::make_unique<TVMG_VTS_ATRT_Table>(this)),
      TXTDT_MG_(std::make_unique<TVMG_TXTDT_MG_Table>(this)),
      VMGM_C_ADT_(std::make_unique<TCell_Address_Table>(this)),
      VMGM_VOBU_ADMAP_(std::make_unique<TVOBU_Address_Map>(this)),
      MenuAttributes_(std::make_unique<TIFOVideoAttributes>(this)),
      VTS_PTT_SRPT_(std::make_unique<TVTS_PTT_SRPT_Table>(this)),
      VTS_PGCIT_(std::make_unique<TTitle_Program_Chain_Table>(this)),
      VTSM_PGCI_UT_(std::make_unique<TMenu_Program_Chain_Table>(this)),
      VTS_TMAPTI_(std::make_unique<TTime_Map>(this)),
      VTSM_C_ADT_(std::make_unique<TCell_Address_Table>(this)),
      VTSM_VOBU_ADMAP_(std::make_unique<TVOBU_Address_Map>(this)),
      VTS_C_ADT_(std::make_unique<TCell_Address_Table>(this)),
      VTS_VOBU_ADMAP_(std::make_unique<TVOBU_Address_Map>(this)),
      TitleAttributes_(std::make_unique<TIFOVideoAttributes>(this)) {}

TIfo::~TIfo() = default;

// This order is the iteration order of SetFrameRate and DetachParts; i must lie in 0..17, because
// std::array's operator[] does no range check.
TIfoPart* TIfo::Part(int i) const {
    const std::array<TIfoPart*, 18> Parts = {
        FirstPlayPGC_.get(),   TT_SRPT_.get(),         VMGM_PGCI_UT_.get(),  PTL_MAIT_.get(),
        VTS_ATRT_.get(),       TXTDT_MG_.get(),        VMGM_C_ADT_.get(),    VMGM_VOBU_ADMAP_.get(),
        MenuAttributes_.get(), VTS_PTT_SRPT_.get(),    VTS_PGCIT_.get(),     VTSM_PGCI_UT_.get(),
        VTS_TMAPTI_.get(),     VTSM_C_ADT_.get(),      VTSM_VOBU_ADMAP_.get(), VTS_C_ADT_.get(),
        VTS_VOBU_ADMAP_.get(), TitleAttributes_.get(),
    };
    return Parts[static_cast<std::size_t>(i)];
}

void TIfo::SetFrameRate(int Rate) {
    // The file's own rate is set first, so the GetFrameRate that BuildVMGI passes to the
    // first-play PGC matches the views.
    TIfoPart::SetFrameRate(Rate);
    for (int i = 0; i < 18; ++i) Part(i)->SetFrameRate(Rate);
}

void TIfo::DetachParts() {
    for (int i = 0; i < 18; ++i) Part(i)->Detach();
}

// ---- reading -------------------------------------------------------------------

std::string TIfo::GetIdentifier() const {
    // A buffer shorter than 12 bytes has no identifier, so IsValid and IsTitleSet both report
    // false for it.
    if (!InBounds(0, 12)) return std::string();
    return std::string(reinterpret_cast<const char*>(Ptr(0, 12)), 12);
}

bool TIfo::IsValid() const {
    // The size and bounds tests come first so that the header reads below stay inside sector 0; a
    // nonzero high version byte rejects the file before the identifier is compared.
    if (GetSize() < IfoSectorSize || !InBounds(0, IfoSectorSize) || GetByte(hdVersionHigh) != 0) return false;
    const std::string Id = GetIdentifier();
    return Id == kVtsId || Id == kVmgId;
}

bool TIfo::IsTitleSet() const { return GetIdentifier() == kVtsId; }

void TIfo::LoadFromStream(TStream& Stream) {
    // Views are detached before the buffer is replaced, so none keeps pointing at the previous
    // file's bytes.
    DetachParts();
    // Only the bytes from the current position to the end are read; a position past the end counts
    // as 0 rather than as a negative size.
    const std::int64_t Left = std::max<std::int64_t>(0, Stream.GetSize() - Stream.Position());
    if (Left > IfoMaxFileSize)
        throw std::runtime_error(Format("The file is too large to be an IFO file (%d bytes)", {Left}));
    Detach();
    Resize(static_cast<std::uint32_t>(Left));
    try {
        if (Left > 0) Stream.ReadBuffer(GetData(), Left);
    } catch (...) {
        Detach();  // never keep a half-read file
        throw;
    }
    // An invalid file keeps its bytes but gets no table views, so callers can still inspect
    // IsValid or GetIdentifier.
    if (!IsValid()) return;
    try {
        AttachParts();
    } catch (...) {
        // A damaged table makes an AttachAt throw part-way through; detaching everything avoids
        // leaving some tables attached and others not.
        DetachParts();
        throw;
    }
}

void TIfo::AttachParts() {
    // Header pointers hold sector numbers: a value of 3 places the table at byte 3 *
    // IfoSectorSize.
    auto SectorOf = [this](std::uint32_t HeaderOffset) {
        return std::uint64_t{GetDWord(HeaderOffset)} * IfoSectorSize;
    };
    if (IsTitleSet()) {
        // A title set has two fixed attribute blocks: 0x100 bytes for menus and 0x200 for titles.
        MenuAttributes_->AttachAt(MenuAttributesOffset, 0x100);
        TitleAttributes_->AttachAt(TitleAttributesOffset, 0x200);
        // The rate is set before any table attaches, and follows the title's TV system: 625/50
        // gives 25 and anything else 30.
        SetFrameRate(TitleAttributes_->GetTVSystem() == IfoTv625_50 ? 25 : 30);
        VTS_PTT_SRPT_->AttachAt(SectorOf(hdVTS_PTT_SRPT));
        VTS_PGCIT_->AttachAt(SectorOf(hdVTS_PGCIT));
        VTSM_PGCI_UT_->AttachAt(SectorOf(hdVTSM_PGCI_UT));
        VTS_TMAPTI_->AttachAt(SectorOf(hdVTS_TMAPTI));
        VTSM_C_ADT_->AttachAt(SectorOf(hdVTSM_C_ADT));
        VTSM_VOBU_ADMAP_->AttachAt(SectorOf(hdVTSM_VOBU_ADMAP));
        VTS_C_ADT_->AttachAt(SectorOf(hdVTS_C_ADT));
        VTS_VOBU_ADMAP_->AttachAt(SectorOf(hdVTS_VOBU_ADMAP));
    } else {
        // In a VMG the menu attributes run from 0x100 up to the first-play PGC at FirstPlayOffset,
        // that is 0x300 bytes.
        MenuAttributes_->AttachAt(MenuAttributesOffset, FirstPlayOffset - MenuAttributesOffset);
        SetFrameRate(MenuAttributes_->GetTVSystem() == IfoTv625_50 ? 25 : 30);
        TT_SRPT_->AttachAt(SectorOf(hdVMG_TT_SRPT));
        // The first-play PGC is found by the byte address in the header, not by a sector pointer.
        FirstPlayPGC_->AttachAt(GetFirstPlayAddress());
        VMGM_PGCI_UT_->AttachAt(SectorOf(hdVMGM_PGCI_UT));
        PTL_MAIT_->AttachAt(SectorOf(hdVMG_PTL_MAIT));
        VTS_ATRT_->AttachAt(SectorOf(hdVMG_VTS_ATRT));
        TXTDT_MG_->AttachAt(SectorOf(hdVMG_TXTDT_MG));
        VMGM_C_ADT_->AttachAt(SectorOf(hdVMGM_C_ADT));
        VMGM_VOBU_ADMAP_->AttachAt(SectorOf(hdVMGM_VOBU_ADMAP));
    }
}

int TIfo::TitleSetNumberOf(const std::string& FileName) {
    // The two digits sit 8 and 7 characters from the end: VTS_05_0.IFO gives 5, while VIDEO_TS.IFO
    // gives 'O' and '_' and so returns 0.
    if (FileName.size() < 8) return 0;
    const char A = FileName[FileName.size() - 8], B = FileName[FileName.size() - 7];
    if (A < '0' || A > '9' || B < '0' || B > '9') return 0;
    return (A - '0') * 10 + (B - '0');
}

std::int64_t TIfo::LoadFromFile(const std::string& FileName) {
    TWFileStream File(FileName, fmOpenRead | fmShareDenyWrite);
    // The name and the title-set number are stored before loading and stay set even if
    // LoadFromStream throws.
    FileName_ = FileName;
    TitleSetNumber_ = TitleSetNumberOf(FileName);
    try {
        LoadFromStream(File);
    } catch (const std::exception& E) {
        // The message gains the file name, but the exception becomes a plain std::runtime_error
        // whatever its original type.
        throw std::runtime_error(Format("%s (%s)", {std::string(E.what()), FileName}));
    }
    return GetSize();
}

// ---- writing -------------------------------------------------------------------

void TIfo::SaveToFile(const std::string& FileName, const THeldFolder* Folder) {
    if (Folder) {
        SaveInFolder(*Folder, FileName);
        return;
    }
    // Written whole under a temporary name first, so that a failed write never
    // leaves a truncated IFO in place of a good one.
    // A stale entry of the temporary name (a left-over file or a planted link) is
    // removed and the file made new, so nothing outside the folder is ever written.
    CheckReplaceable(FileName);
    // The temporary sits in the same folder as the target, so the rename below replaces it in one
    // step.
    const std::string Temp = FileName + ".tmp";
    try {
        UniDeleteFile(Temp);
        TWFileStream File(Temp, fmCreate | fmNoFollow);
        if (GetSize() > 0) File.WriteBuffer(Ptr(0, GetSize()), GetSize());
        // Data is flushed to disk before the rename, so the target is only ever replaced by a
        // complete file.
        if (::fdatasync(File.Handle()) != 0) {
            // errno is copied at once, before building the message can change it.
            const int Err = errno;
            throw std::system_error(Err, std::generic_category(), Format("Cannot write file %s", {Temp}));
        }
    } catch (...) {
        UniDeleteFile(Temp);
        throw;
    }
    std::error_code Ec;
    std::filesystem::rename(Temp, FileName, Ec);
    if (Ec) {
        UniDeleteFile(Temp);
        throw std::runtime_error(Format("Cannot create file %s (%s)", {FileName, Ec.message()}));
    }
    // FileName_ changes only after the rename has succeeded.
    FileName_ = FileName;
}

void TIfo::SaveInFolder(const THeldFolder& Folder, const std::string& FileName) {
    // As above, every step inside the held folder.
    CheckReplaceable(Folder, FileName);
    const std::string Name = THeldFolder::NameOf(FileName);
    const std::string Temp = FileName + ".tmp";
    const std::string TempName = Name + ".tmp";
    try {
        // Remove and Rename take the bare name relative to the held folder, while the stream opens
        // the full Temp path through the folder.
        Folder.Remove(TempName);
        TWFileStream File(Folder, Temp, fmCreate);
        if (GetSize() > 0) File.WriteBuffer(Ptr(0, GetSize()), GetSize());
        if (::fdatasync(File.Handle()) != 0) {
            const int Err = errno;
            throw std::system_error(Err, std::generic_category(), Format("Cannot write file %s", {Temp}));
        }
    } catch (...) {
        Folder.Remove(TempName);
        throw;
    }
    if (!Folder.Rename(TempName, Name)) {
        // errno from the failed Rename is saved before Remove can overwrite it.
        const int Err = errno;
        Folder.Remove(TempName);
        throw std::runtime_error(Format("Cannot create file %s (%s)", {FileName, std::generic_category().message(Err)}));
    }
    FileName_ = FileName;
}

std::string TIfo::GetProviderId() const {
    const char* P = reinterpret_cast<const char*>(Ptr(hdProviderId, 32));
    // The 32-byte field need not end in a zero byte; strnlen stops at 32, so a full field is read
    // whole.
    return std::string(P, strnlen(P, 32));
}

void TIfo::SetProviderId(const std::string& Id) {
    std::uint8_t* P = Ptr(hdProviderId, 32);
    // The field is zero-filled first so a shorter Id leaves none of the previous bytes behind; an
    // Id longer than 32 bytes is cut to 32.
    std::fill_n(P, 32, 0);
    std::copy_n(Id.begin(), std::min<std::size_t>(Id.size(), 32), P);
}

void TIfo::Assemble(const char* Id, std::initializer_list<TPlacement> Tables) {
    // The header is rebuilt from scratch: views are detached and the buffer cut to one sector that
    // holds the identifier.
    DetachParts();
    Detach();
    Resize(IfoSectorSize);
    std::copy_n(Id, 12, Ptr(0, 12));
    // Sector 0 is the header, so tables start at sector 1 and each takes whole sectors. With
    // 2048-byte sectors, tables of 100 and 3000 bytes go to sectors 1 and 2, which leaves Sector
    // at 4.
    std::uint64_t Sector = 1;
    for (const TPlacement& T : Tables) {
        // Null or empty tables are given no sector and take no space.
        if (!T.Table || T.Table->GetSize() == 0) continue;
        SetDWord(T.HeaderOffset, static_cast<std::uint32_t>(Sector));
        Sector += RoundUpToSector(T.Table->GetSize()) / IfoSectorSize;
    }
    // The check comes before the resize, so an oversized layout throws instead of allocating.
    if (Sector * IfoSectorSize > static_cast<std::uint64_t>(IfoMaxFileSize))
        throw std::runtime_error(Format("The IFO tables need %d sectors, more than an IFO file can hold", {Sector}));
    Resize(static_cast<std::uint32_t>(Sector * IfoSectorSize));
    for (const TPlacement& T : Tables) {
        if (!T.Table || T.Table->GetSize() == 0) continue;
        // The sector is read back from the header pointer the first loop wrote; a zero position or
        // one outside the file is skipped.
        const std::uint64_t At = std::uint64_t{GetDWord(T.HeaderOffset)} * IfoSectorSize;
        if (At == 0 || At >= GetSize()) continue;
        // At most the bytes the source view can actually supply are copied, even when its GetSize
        // is larger.
        const std::uint64_t N = std::min<std::uint64_t>(T.Table->GetSize(), T.Table->Avail());
        if (N > 0) std::copy_n(T.Table->Ptr(0, N), N, Ptr(At, N));
    }
    // Sector is one past the last sector used, so a 4-sector file records 3.
    SetLastSectorOfIfo(static_cast<std::uint32_t>(Sector - 1));
    SetByte(hdVersion, 0x11);
}

void TIfo::BuildVTSI(const TVTS_PTT_SRPT_Table* VTS_PTT_SRPT, const TTitle_Program_Chain_Table* VTS_PGCIT,
                     const TVOBU_Address_Map* VTS_VOBU_ADMAP, const TCell_Address_Table* VTS_C_ADT,
                     const TVOBU_Address_Map* VTSM_VOBU_ADMAP, const TCell_Address_Table* VTSM_C_ADT,
                     const TTime_Map* VTS_TMAPTI, const TMenu_Program_Chain_Table* VTSM_PGCI_UT) {
    // Tables are placed in the order of this list, which fixes their order of sectors in the file.
    Assemble(kVtsId, {
                         {hdVTS_PTT_SRPT, VTS_PTT_SRPT},
                         {hdVTS_PGCIT, VTS_PGCIT},
                         {hdVTSM_PGCI_UT, VTSM_PGCI_UT},
                         {hdVTS_TMAPTI, VTS_TMAPTI},
                         {hdVTSM_C_ADT, VTSM_C_ADT},
                         {hdVTSM_VOBU_ADMAP, VTSM_VOBU_ADMAP},
                         {hdVTS_C_ADT, VTS_C_ADT},
                         {hdVTS_VOBU_ADMAP, VTS_VOBU_ADMAP},
                     });
    // The VTSI management table is set to end at the last byte of sector 0.
    SetMatEndAddress(IfoSectorSize - 1);
    // Only the attribute blocks are attached here; the other table views stay detached until a
    // file is loaded.
    MenuAttributes_->AttachAt(MenuAttributesOffset, 0x100);
    TitleAttributes_->AttachAt(TitleAttributesOffset, 0x200);
}

void TIfo::BuildVMGI(const TVMG_PTT_SRPT_Table* TT_SRPT, const TVMG_VTS_ATRT_Table* VTS_ATRT,
                     const TMenu_Program_Chain_Table* VMGM_PGCI_UT, const TVOBU_Address_Map* VMGM_VOBU_ADMAP,
                     const TCell_Address_Table* VMGM_C_ADT) {
    Assemble(kVmgId, {
                         {hdVMG_TT_SRPT, TT_SRPT},
                         {hdVMGM_PGCI_UT, VMGM_PGCI_UT},
                         {hdVMG_VTS_ATRT, VTS_ATRT},
                         {hdVMGM_C_ADT, VMGM_C_ADT},
                         {hdVMGM_VOBU_ADMAP, VMGM_VOBU_ADMAP},
                     });
    SetByte(hdCategory + 1, 0x40);
    // The remaining header fields describe one volume, side 1, with one title set.
    SetVolumeCount(1);
    SetVolumeNumber(1);
    SetSide(1);
    SetTitleSetCount(1);
    SetProviderId(kProviderId);
    MenuAttributes_->AttachAt(MenuAttributesOffset, FirstPlayOffset - MenuAttributesOffset);
    // The first-play PGC lives in the rest of sector 0: its commands may not run
    // past byte 2048 into the first table.
    SetFirstPlayAddress(FirstPlayOffset);
    // The rate must reach the PGC before AttachAt, and InitFirstPlay must run before
    // UpdateMatEndAddress, which measures the PGC's command table.
    FirstPlayPGC_->SetFrameRate(GetFrameRate());
    FirstPlayPGC_->AttachAt(FirstPlayOffset, IfoSectorSize - FirstPlayOffset);
    FirstPlayPGC_->InitFirstPlay();
    UpdateMatEndAddress();
}

void TIfo::UpdateMatEndAddress() {
    // With a command table ending at byte 40 of the PGC, the end address is 1024 + HeaderSize +
    // 40.
    SetMatEndAddress(FirstPlayOffset + TPGC_Table::HeaderSize + FirstPlayPGC_->GetCommandTableEnd());
}

// ---- sizes ---------------------------------------------------------------------

std::uint32_t TIfo::GetTitleSetSectors(const std::string& Folder) const {
    const std::string Dir = UniIncludeTrailingBackslash(Folder);
    std::int64_t Bytes = 0;
    const int N = TitleSetNumber_;
    if (N > 0) {
        // The _0 VOB is counted when present, then parts 1 to 9 in turn until the first missing
        // one; a gap at part 3 leaves parts 4-9 uncounted.
        Bytes += std::max<std::int64_t>(0, FoundFileSize(Dir, Format("VTS_%.2d_0.VOB", {N})));
        for (int Part = 1; Part < 10; ++Part) {
            const std::int64_t Size = FoundFileSize(Dir, Format("VTS_%.2d_%d.VOB", {N, Part}));
            if (Size < 0) break;
            Bytes += Size;
        }
    } else {
        // With no title-set number only VIDEO_TS.VOB is counted.
        Bytes += std::max<std::int64_t>(0, FoundFileSize(Dir, "VIDEO_TS.VOB"));
    }
    // VOB bytes are cut to whole sectors, and GetSize()/1024 counts the IFO twice, once for its
    // BUP copy: a 20480-byte IFO adds 20.
    return static_cast<std::uint32_t>(Bytes / IfoSectorSize + GetSize() / 1024);
}

double TIfo::GetDuration() const {
    const bool Title = IsTitleSet();
    const TVOBU_Address_Map& Map = Title ? *VTS_VOBU_ADMAP_ : *VMGM_VOBU_ADMAP_;
    const TIFOVideoAttributes& Attr = Title ? *TitleAttributes_ : *MenuAttributes_;
    const double Count = Map.GetCount();
    // Attributes with no bytes attached fall back to the 525/60 rate.
    const bool Pal = !Attr.IsEmpty() && Attr.GetTVSystem() == IfoTv625_50;
    // 250 VOBUs on 625/50 give 250 * 12 / 25 = 120 seconds, returned as 120 / 86400 of a day.
    const double Seconds = Pal ? Count * 12.0 / 25.0 : Count * 15.0 / 29.97;
    return Seconds / 86400.0;
}

}  // namespace orv
