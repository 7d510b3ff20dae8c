// Reading sectors from an optical drive by SCSI commands sent through a transport the
// caller supplies, and copying a file of a disc (found in the disc's directory tree)
// into a stream.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/U_LogConsts.h"
#include "engine/base/U_Stream.h"

namespace orv {

// ---------------------------------------------------------------------------------
// Transport

enum class TScsiDirection { None, In, Out };

enum class TScsiStatus {
    Ok,              // the command completed
    CheckCondition,  // the device refused or failed the command: see the sense data
    Error,           // the transport failed to deliver the command
    Aborted,         // aborted or timed out
    NoDevice,        // there is no device to talk to
    InvalidRequest,  // the request was malformed (command or buffer)
    Unknown,
};

// The text of a transport status ("SS_ERR", "Aborted.", ...).
std::string ScsiStatusText(TScsiStatus Status);

struct TScsiSense {
    std::uint8_t Key = 0;
    std::uint8_t Asc = 0;   // additional sense code
    std::uint8_t Ascq = 0;  // its qualifier
};

struct TScsiResult {
    TScsiStatus Status = TScsiStatus::Unknown;
    TScsiSense Sense;
    std::size_t Transferred = 0;  // bytes moved in the data phase
    bool Ok() const { return Status == TScsiStatus::Ok; }
};

// Sends one command block to a device. In reads into Data, Out writes Data.
class TScsiTransport {
public:
    virtual ~TScsiTransport() = default;
    virtual TScsiResult Execute(std::span<const std::uint8_t> Command, TScsiDirection Direction,
                                std::span<std::uint8_t> Data, unsigned TimeoutMs) = 0;
};

// The device object: a transport and the commands every reader needs.
class TScsiDevice {
public:
    explicit TScsiDevice(TScsiTransport& Transport) : Transport_(Transport) {}

    TScsiResult Execute(std::span<const std::uint8_t> Command, TScsiDirection Direction, std::span<std::uint8_t> Data,
                        unsigned TimeoutMs);
    // TEST UNIT READY. While the unit reports that it is becoming ready, the test is
    // repeated up to Retries more times, with a pause of PauseMs between tries.
    TScsiResult TestUnitReady(int Retries = 0);

    // How a pause is taken (the default sleeps); tests replace it.
    std::function<void(int Milliseconds)> Pause;
    int PauseMs = 500;
    unsigned TimeoutMs = 120000;

private:
    TScsiTransport& Transport_;
};

// ---------------------------------------------------------------------------------
// Tables

struct TScsiCommandInfo {
    std::uint8_t Code = 0;
    int Length = 0;  // 6 or 10 bytes; 0 for vendor codes
    TScsiDirection Direction = TScsiDirection::None;
    std::string_view Name;
};

// The commands with operation codes 0x00 to 0x7F, indexed by code.
const std::array<TScsiCommandInfo, 128>& ScsiCommandTable();
// The name of a peripheral device type ("05 - CD-ROM drive"); "No device" for 0x20 and above.
std::string_view DeviceTypeName(int Type);
inline constexpr int DeviceTypeNameCount = 33;

// Operation codes of the read commands.
inline constexpr std::uint8_t ScsiRead10 = 0x28;
inline constexpr std::uint8_t ScsiRead12 = 0xA8;
inline constexpr std::uint8_t ScsiReadCd = 0xBE;
inline constexpr std::uint8_t ScsiReadCdMsf = 0xB9;
inline constexpr std::uint8_t ScsiVendorReadD8 = 0xD8;
inline constexpr std::uint8_t ScsiVendorReadD4 = 0xD4;
inline constexpr std::uint8_t ScsiVendorReadD5 = 0xD5;
inline constexpr std::uint8_t ScsiModeSelect6 = 0x15;
inline constexpr std::uint8_t ScsiTestUnitReady = 0x00;

// ---------------------------------------------------------------------------------
// Byte order and addresses

inline void StoreBE16(std::uint8_t* P, std::uint32_t V) {
    P[0] = static_cast<std::uint8_t>(V >> 8);
    P[1] = static_cast<std::uint8_t>(V);
}
inline void StoreBE24(std::uint8_t* P, std::uint32_t V) {
    P[0] = static_cast<std::uint8_t>(V >> 16);
    P[1] = static_cast<std::uint8_t>(V >> 8);
    P[2] = static_cast<std::uint8_t>(V);
}
inline void StoreBE32(std::uint8_t* P, std::uint32_t V) {
    P[0] = static_cast<std::uint8_t>(V >> 24);
    P[1] = static_cast<std::uint8_t>(V >> 16);
    P[2] = static_cast<std::uint8_t>(V >> 8);
    P[3] = static_cast<std::uint8_t>(V);
}
inline std::uint32_t LoadBE16(const std::uint8_t* P) { return static_cast<std::uint32_t>(P[0] << 8 | P[1]); }
inline std::uint32_t LoadBE24(const std::uint8_t* P) {
    return static_cast<std::uint32_t>(P[0]) << 16 | static_cast<std::uint32_t>(P[1]) << 8 | P[2];
}
inline std::uint32_t LoadBE32(const std::uint8_t* P) {
    return static_cast<std::uint32_t>(P[0]) << 24 | static_cast<std::uint32_t>(P[1]) << 16 |
           static_cast<std::uint32_t>(P[2]) << 8 | P[3];
}

struct TMsf {
    int M = 0, S = 0, F = 0;
    bool operator==(const TMsf&) const = default;
};

// Sector address to minutes, seconds and frames (75 frames a second). Address 0 lies
// two seconds (150 frames) into the disc's time; addresses before -150 are lead-in
// addresses, counted down from 100 minutes (450,000 frames).
TMsf SectorToMsf(std::int32_t Sector);
std::int32_t MsfToSector(const TMsf& Msf);
// Two BCD digits as a number; -1 when a digit is not decimal.
int BcdByteToInt(std::uint8_t Bcd);

// ---------------------------------------------------------------------------------
// Raw CD sectors

inline constexpr int CdRawSectorSize = 2352;
inline constexpr int CdSubChannelSize = 96;
inline constexpr int DataSectorSize = 2048;

// The 12-byte sync pattern that begins every data sector.
const std::array<std::uint8_t, 12>& CdSyncPattern();
// The scrambler sequence applied to bytes 12 to 2351 of a data sector.
const std::array<std::uint8_t, CdRawSectorSize - 12>& CdScramblerTable();
// Scrambles or descrambles (the same operation) one raw sector in place.
void CdScrambleSector(std::uint8_t* Sector);
// The 96 raw sub-channel bytes (one bit of each channel P..W per byte) as eight
// 12-byte channels P, Q, R, S, T, U, V, W; Raw and Channels must not overlap.
void DeinterleaveSubChannels(const std::uint8_t* Raw, std::uint8_t* Channels);

// ---------------------------------------------------------------------------------
// Read methods

struct TReadMethod {
    std::uint8_t Command = 0;  // 0: no command
    int SectorSize = 0;
    bool Audio = false;  // reads the disc as audio: raw, scrambled, not aligned to sectors
    bool CorrectOffset = false;
};

inline constexpr int ReadMethodCount = 50;
// Method 5: READ(10) of 2048-byte sectors, used to extract files.
inline constexpr int ReadMethodData = 5;
// The method's command and sector size; method 0 (keep the current one) has none.
TReadMethod ReadMethodInfo(int Method);

class TReadMethodDriver {
public:
    explicit TReadMethodDriver(TScsiDevice& Device);

    // Selects one of the 50 methods (0 keeps the current one, 1 selects no command).
    // Throws std::runtime_error("Unknown Read method") for any other number.
    void SetReadMethod(int Method);
    int ReadMethod() const { return Method_; }
    int SectorSize() const { return Info_.SectorSize; }
    bool RawRead() const { return Raw_; }
    bool CorrectsOffset() const { return Info_.CorrectOffset; }

    // Reads Count sectors from StartSector into Buffer (at least Count x SectorSize()
    // bytes), in groups of at most 16 sectors, each tried up to Attempts times.
    bool ReadSectors(std::span<std::uint8_t> Buffer, std::int32_t StartSector, int Count);

    // The measured read offset of offset-correcting methods.
    bool OffsetEstablished() const { return Established_; }
    int SyncPosition() const { return SyncPosition_; }       // byte position of the sync in the raw data
    int SectorDifference() const { return SectorDiff_; }     // found address minus asked address
    int OffsetBytes() const { return Shift_; }               // where the drive's data begins, in bytes from the asked sector

    int Attempts = 3;
    unsigned TimeoutMs = 120000;
    static constexpr int GroupSectors = 16;

private:
    // One command of Count sectors as the drive returns them.
    bool ReadCommand(std::uint8_t* Out, std::int32_t Start, int Count, int SectorSize);
    // One group as the method delivers it (shifted, descrambled, sub-channels sorted).
    bool ReadGroup(std::uint8_t* Out, std::int32_t Start, int Count);
    bool MeasureOffset(std::int32_t Start);
    bool SetBlockLength(int Length);
    void SortSubChannels(std::uint8_t* Sectors, int Count) const;

    TScsiDevice& Device_;
    int Method_ = 1;
    TReadMethod Info_{};
    bool Raw_ = false;
    bool Established_ = false;
    int SyncPosition_ = 0;
    int SectorDiff_ = 0;
    int Shift_ = 0;
    int BlockLength_ = DataSectorSize;  // the block length READ(10)/(12) were last set to; 0 unknown
    std::vector<std::uint8_t> Scratch_;
    std::array<std::uint8_t, CdRawSectorSize> LastRawSector_{};
};

// ---------------------------------------------------------------------------------
// Disc directory tree and file extraction

struct TSectorRange {
    std::int64_t First = 0;  // first sector of the range
    std::int64_t Count = 0;
};

struct TDiscEntry {
    std::string Name;
    std::int64_t StartSector = 0;
    std::int64_t Size = 0;  // bytes
    std::vector<TSectorRange> Excluded;  // sectors never read; written as zeros
};

struct TDiscFolder {
    std::string Name;
    std::vector<TDiscEntry> Files;
    std::vector<TDiscFolder> Folders;
};

struct TDisc {
    TDiscFolder Root;
};

// The file whose name equals Name regardless of case: the root folder's files first,
// then each sub-folder in turn, searched the same way. nullptr when none.
const TDiscEntry* FindDiscEntry(const TDisc& Disc, std::string_view Name);

// Called after each chunk with the bytes written so far; clearing GoOn stops.
using TExtractProgress = std::function<void(std::int64_t Written, bool& GoOn)>;

inline constexpr std::int64_t ExtractChunkBytes = 32768;

struct TExtractReport {
    std::int64_t Written = 0;
    std::int64_t ZeroFilledSectors = 0;  // unreadable sectors written as zeros
    std::int64_t ExcludedSectors = 0;    // excluded sectors written as zeros
    bool Stopped = false;                // the stream or the progress callback stopped it
};

// Copies the file's bytes into Stream with method 5 and returns the bytes written.
// Unreadable sectors and excluded ranges become zeros, so the copy has the file's
// full size unless the stream or the callback stops it; unreadable sectors are
// reported to Log (when given) and counted in Report.
std::int64_t ExtractDiscFile(const TDiscEntry& Entry, TScsiDevice& Device, TStream& Stream,
                             const TExtractProgress& Progress = {}, TLoggingObject* Log = nullptr,
                             TExtractReport* Report = nullptr);

}  // namespace orv
