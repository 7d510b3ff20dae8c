// A whole DVD-Video information file, VMGI ("VIDEO_TS.IFO") or VTSI
// ("VTS_nn_0.IFO"), held in one buffer with a view attached to every table it
// contains. Assembles files from built tables, reads them back, and tells the
// sectors a set occupies on disc.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include "engine/base/U_Stream.h"
#include "engine/dvd/U_IFO_Attributes.h"
#include "engine/dvd/U_IFO_PGC.h"
#include "engine/dvd/U_IFO_Part.h"
#include "engine/dvd/U_IFO_Tables.h"

namespace orv {

class THeldFolder;

// Largest file accepted as an IFO (real ones stay far below a megabyte).
inline constexpr std::int64_t IfoMaxFileSize = 16 * 1024 * 1024;

class TIfo : public TIfoPart {
public:
    // Header field offsets (the information management table in sector 0).
    static constexpr std::uint32_t hdLastSectorOfSet = 0x0C;
    static constexpr std::uint32_t hdLastSectorOfIfo = 0x1C;
    static constexpr std::uint32_t hdVersionHigh = 0x20;
    static constexpr std::uint32_t hdVersion = 0x21;
    static constexpr std::uint32_t hdCategory = 0x22;
    static constexpr std::uint32_t hdVolumeCount = 0x26;
    static constexpr std::uint32_t hdVolumeNumber = 0x28;
    static constexpr std::uint32_t hdSide = 0x2A;
    static constexpr std::uint32_t hdTitleSetCount = 0x3E;
    static constexpr std::uint32_t hdProviderId = 0x40;
    static constexpr std::uint32_t hdMatEndAddress = 0x80;
    static constexpr std::uint32_t hdFirstPlayAddress = 0x84;
    static constexpr std::uint32_t hdMenuVobSector = 0xC0;
    // VMGI sector pointers.
    static constexpr std::uint32_t hdVMG_TT_SRPT = 0xC4;
    static constexpr std::uint32_t hdVMGM_PGCI_UT = 0xC8;
    static constexpr std::uint32_t hdVMG_PTL_MAIT = 0xCC;
    static constexpr std::uint32_t hdVMG_VTS_ATRT = 0xD0;
    static constexpr std::uint32_t hdVMG_TXTDT_MG = 0xD4;
    static constexpr std::uint32_t hdVMGM_C_ADT = 0xD8;
    static constexpr std::uint32_t hdVMGM_VOBU_ADMAP = 0xDC;
    // VTSI sector pointers.
    static constexpr std::uint32_t hdTitleVobSector = 0xC4;
    static constexpr std::uint32_t hdVTS_PTT_SRPT = 0xC8;
    static constexpr std::uint32_t hdVTS_PGCIT = 0xCC;
    static constexpr std::uint32_t hdVTSM_PGCI_UT = 0xD0;
    static constexpr std::uint32_t hdVTS_TMAPTI = 0xD4;
    static constexpr std::uint32_t hdVTSM_C_ADT = 0xD8;
    static constexpr std::uint32_t hdVTSM_VOBU_ADMAP = 0xDC;
    static constexpr std::uint32_t hdVTS_C_ADT = 0xE0;
    static constexpr std::uint32_t hdVTS_VOBU_ADMAP = 0xE4;
    // Where the attribute blocks and the first-play PGC lie.
    static constexpr std::uint32_t MenuAttributesOffset = 0x100;
    static constexpr std::uint32_t TitleAttributesOffset = 0x200;
    static constexpr std::uint32_t FirstPlayOffset = 1024;

    TIfo();
    ~TIfo() override;

    // Passes the rate to every table view too.
    void SetFrameRate(int Rate) override;
    // Reads the rest of the stream; a valid file gets its tables attached.
    // A valid header over damaged tables throws std::runtime_error and leaves
    // no table attached; a file over IfoMaxFileSize throws as well.
    void LoadFromStream(TStream& Stream) override;
    // Opens the file for reading (writers denied), remembers its name and the
    // title-set number found in it, and loads it; returns the file's size.
    std::int64_t LoadFromFile(const std::string& FileName);
    // Writes the whole file under a temporary name and renames it into place; with a held
    // Folder, both inside that folder by FileName's name (never through a link).
    void SaveToFile(const std::string& FileName, const THeldFolder* Folder = nullptr);

    // At least one sector, version high byte 0, identifier of a VMG or a VTS.
    bool IsValid() const;
    bool IsTitleSet() const;
    std::string GetIdentifier() const;

    // Assemble a file from built tables (any may be null; their bytes are copied).
    void BuildVTSI(const TVTS_PTT_SRPT_Table* VTS_PTT_SRPT, const TTitle_Program_Chain_Table* VTS_PGCIT,
                   const TVOBU_Address_Map* VTS_VOBU_ADMAP, const TCell_Address_Table* VTS_C_ADT,
                   const TVOBU_Address_Map* VTSM_VOBU_ADMAP, const TCell_Address_Table* VTSM_C_ADT,
                   const TTime_Map* VTS_TMAPTI, const TMenu_Program_Chain_Table* VTSM_PGCI_UT);
    void BuildVMGI(const TVMG_PTT_SRPT_Table* TT_SRPT, const TVMG_VTS_ATRT_Table* VTS_ATRT,
                   const TMenu_Program_Chain_Table* VMGM_PGCI_UT, const TVOBU_Address_Map* VMGM_VOBU_ADMAP,
                   const TCell_Address_Table* VMGM_C_ADT);
    // VMGI_MAT end address for the first-play PGC's current commands.
    void UpdateMatEndAddress();

    // Sectors the set occupies on disc: its VOB files (found without regard to
    // case in Folder) plus the IFO and its BUP copy.
    std::uint32_t GetTitleSetSectors(const std::string& Folder) const;
    // Playing time as a fraction of a day, estimated from the VOBU count.
    double GetDuration() const;

    const std::string& GetFileName() const { return FileName_; }
    int GetTitleSetNumber() const { return TitleSetNumber_; }
    void SetTitleSetNumber(int N) { TitleSetNumber_ = N; }
    // Title-set number of an IFO name: the two characters before "_0.IFO".
    static int TitleSetNumberOf(const std::string& FileName);

    // Header fields.
    std::uint32_t GetLastSectorOfSet() const { return GetDWord(hdLastSectorOfSet); }
    void SetLastSectorOfSet(std::uint32_t V) { SetDWord(hdLastSectorOfSet, V); }
    std::uint32_t GetLastSectorOfIfo() const { return GetDWord(hdLastSectorOfIfo); }
    void SetLastSectorOfIfo(std::uint32_t V) { SetDWord(hdLastSectorOfIfo, V); }
    // Sectors of the IFO file itself (last sector + 1).
    std::uint32_t GetIfoSectors() const { return GetLastSectorOfIfo() + 1; }
    std::uint16_t GetVersion() const { return GetWord(hdVersionHigh); }
    std::uint32_t GetCategory() const { return GetDWord(hdCategory); }
    void SetCategory(std::uint32_t V) { SetDWord(hdCategory, V); }
    int GetVolumeCount() const { return GetWord(hdVolumeCount); }
    void SetVolumeCount(int V) { SetWord(hdVolumeCount, static_cast<std::uint32_t>(V)); }
    int GetVolumeNumber() const { return GetWord(hdVolumeNumber); }
    void SetVolumeNumber(int V) { SetWord(hdVolumeNumber, static_cast<std::uint32_t>(V)); }
    int GetSide() const { return GetByte(hdSide); }
    void SetSide(int V) { SetByte(hdSide, static_cast<std::uint32_t>(V)); }
    int GetTitleSetCount() const { return GetWord(hdTitleSetCount); }
    void SetTitleSetCount(int V) { SetWord(hdTitleSetCount, static_cast<std::uint32_t>(V)); }
    std::string GetProviderId() const;
    void SetProviderId(const std::string& Id);
    std::uint32_t GetMatEndAddress() const { return GetDWord(hdMatEndAddress); }
    void SetMatEndAddress(std::uint32_t V) { SetDWord(hdMatEndAddress, V); }
    std::uint32_t GetFirstPlayAddress() const { return GetDWord(hdFirstPlayAddress); }
    void SetFirstPlayAddress(std::uint32_t V) { SetDWord(hdFirstPlayAddress, V); }
    std::uint32_t GetMenuVobSector() const { return GetDWord(hdMenuVobSector); }
    void SetMenuVobSector(std::uint32_t V) { SetDWord(hdMenuVobSector, V); }
    std::uint32_t GetTitleVobSector() const { return GetDWord(hdTitleVobSector); }
    void SetTitleVobSector(std::uint32_t V) { SetDWord(hdTitleVobSector, V); }
    // A table's start sector by its header offset (hdVMG_... or hdVTS_...).
    std::uint32_t GetTableSector(std::uint32_t HeaderOffset) const { return GetDWord(HeaderOffset); }
    void SetTableSector(std::uint32_t HeaderOffset, std::uint32_t Sector) { SetDWord(HeaderOffset, Sector); }

    // The eighteen table views.
    TPGC_Table& FirstPlayPGC() const { return *FirstPlayPGC_; }
    TVMG_PTT_SRPT_Table& TT_SRPT() const { return *TT_SRPT_; }
    TMenu_Program_Chain_Table& VMGM_PGCI_UT() const { return *VMGM_PGCI_UT_; }
    TVMG_PTL_MAIT_Table& PTL_MAIT() const { return *PTL_MAIT_; }
    TVMG_VTS_ATRT_Table& VTS_ATRT() const { return *VTS_ATRT_; }
    TVMG_TXTDT_MG_Table& TXTDT_MG() const { return *TXTDT_MG_; }
    TCell_Address_Table& VMGM_C_ADT() const { return *VMGM_C_ADT_; }
    TVOBU_Address_Map& VMGM_VOBU_ADMAP() const { return *VMGM_VOBU_ADMAP_; }
    TIFOVideoAttributes& MenuAttributes() const { return *MenuAttributes_; }
    TVTS_PTT_SRPT_Table& VTS_PTT_SRPT() const { return *VTS_PTT_SRPT_; }
    TTitle_Program_Chain_Table& VTS_PGCIT() const { return *VTS_PGCIT_; }
    TMenu_Program_Chain_Table& VTSM_PGCI_UT() const { return *VTSM_PGCI_UT_; }
    TTime_Map& VTS_TMAPTI() const { return *VTS_TMAPTI_; }
    TCell_Address_Table& VTSM_C_ADT() const { return *VTSM_C_ADT_; }
    TVOBU_Address_Map& VTSM_VOBU_ADMAP() const { return *VTSM_VOBU_ADMAP_; }
    TCell_Address_Table& VTS_C_ADT() const { return *VTS_C_ADT_; }
    TVOBU_Address_Map& VTS_VOBU_ADMAP() const { return *VTS_VOBU_ADMAP_; }
    TIFOVideoAttributes& TitleAttributes() const { return *TitleAttributes_; }

private:
    void SaveInFolder(const THeldFolder& Folder, const std::string& FileName);
    void DetachParts();
    void AttachParts();
    // Places the tables from sector 1 on, writing each one's sector into its
    // header pointer, and copies them in; Id is the 12-byte identifier.
    struct TPlacement {
        std::uint32_t HeaderOffset;
        const TIfoPart* Table;
    };
    void Assemble(const char* Id, std::initializer_list<TPlacement> Tables);
    TIfoPart* Part(int i) const;

    std::unique_ptr<TPGC_Table> FirstPlayPGC_;
    std::unique_ptr<TVMG_PTT_SRPT_Table> TT_SRPT_;
    std::unique_ptr<TMenu_Program_Chain_Table> VMGM_PGCI_UT_;
    std::unique_ptr<TVMG_PTL_MAIT_Table> PTL_MAIT_;
    std::unique_ptr<TVMG_VTS_ATRT_Table> VTS_ATRT_;
    std::unique_ptr<TVMG_TXTDT_MG_Table> TXTDT_MG_;
    std::unique_ptr<TCell_Address_Table> VMGM_C_ADT_;
    std::unique_ptr<TVOBU_Address_Map> VMGM_VOBU_ADMAP_;
    std::unique_ptr<TIFOVideoAttributes> MenuAttributes_;
    std::unique_ptr<TVTS_PTT_SRPT_Table> VTS_PTT_SRPT_;
    std::unique_ptr<TTitle_Program_Chain_Table> VTS_PGCIT_;
    std::unique_ptr<TMenu_Program_Chain_Table> VTSM_PGCI_UT_;
    std::unique_ptr<TTime_Map> VTS_TMAPTI_;
    std::unique_ptr<TCell_Address_Table> VTSM_C_ADT_;
    std::unique_ptr<TVOBU_Address_Map> VTSM_VOBU_ADMAP_;
    std::unique_ptr<TCell_Address_Table> VTS_C_ADT_;
    std::unique_ptr<TVOBU_Address_Map> VTS_VOBU_ADMAP_;
    std::unique_ptr<TIFOVideoAttributes> TitleAttributes_;

    std::string FileName_;
    int TitleSetNumber_ = 0;
};

}  // namespace orv
