// The device object's commands, the 50 read methods and sector reads with attempts,
// readiness tests and read-offset correction.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <thread>

#include "engine/disc/U_ReadDriver.h"

namespace orv {

namespace {

// Byte 9 of READ CD: which parts of a sector are returned.
constexpr std::uint8_t CdUserData = 0x10;
// These bits are combined in byte 9. CdUserData | CdEdcEcc asks for the user data with its EDC/ECC
// bytes.
constexpr std::uint8_t CdEdcEcc = 0x08;
constexpr std::uint8_t CdWholeSector = 0xF8;  // sync, all headers, user data, EDC and ECC
// Byte 10 of READ CD: the sub-channel returned after each sector.
constexpr std::uint8_t SubNone = 0, SubRaw = 1, SubQ = 2;

// Sense key 2 with ASC 0x04 is treated as "becoming ready", whatever the ASCQ; with ASC 0x3A it
// means there is no medium.
constexpr std::uint8_t SenseNotReady = 2;
constexpr std::uint8_t AscBecomingReady = 0x04;
constexpr std::uint8_t AscNoMedium = 0x3A;

// The largest shift between asked and found data an offset measurement accepts.
constexpr int MaxOffsetSectors = 8;

// This is the compile-time form of one TReadMethod; ReadMethodInfo copies it field by field.
struct TMethodRow {
    std::uint8_t Command;
    int Size;
    bool Audio;
    bool Correct;
};

// These names make the Audio column of MethodRows readable.
constexpr bool Data = false, Audio = true;

// Methods 2 to 49. Data reads return aligned, descrambled sectors (or parts of them);
// audio reads return the disc's raw bytes as a drive reads an audio track (still
// scrambled, and shifted by the drive's read offset), once without and once with
// offset correction for each size.
constexpr TMethodRow MethodRows[] = {
    // 2-5: 2048-byte user data
    {ScsiReadCd, 2048, Data, false}, {ScsiReadCdMsf, 2048, Data, false}, {ScsiRead12, 2048, Data, false},
    {ScsiRead10, 2048, Data, false},
    // 6-9: READ(10) and READ(12) with another block length
    {ScsiRead10, 2336, Data, false}, {ScsiRead10, 2352, Data, false}, {ScsiRead12, 2336, Data, false},
    {ScsiRead12, 2352, Data, false},
    // 10-17: READ CD and READ CD MSF of whole data sectors, with sub-channels
    {ScsiReadCd, 2336, Data, false}, {ScsiReadCd, 2352, Data, false}, {ScsiReadCd, 2368, Data, false},
    {ScsiReadCd, 2448, Data, false}, {ScsiReadCdMsf, 2336, Data, false}, {ScsiReadCdMsf, 2352, Data, false},
    {ScsiReadCdMsf, 2368, Data, false}, {ScsiReadCdMsf, 2448, Data, false},
    // 18-29: READ CD and READ CD MSF as audio
    {ScsiReadCd, 2352, Audio, false}, {ScsiReadCd, 2352, Audio, true}, {ScsiReadCd, 2368, Audio, false},
    {ScsiReadCd, 2368, Audio, true}, {ScsiReadCd, 2448, Audio, false}, {ScsiReadCd, 2448, Audio, true},
    {ScsiReadCdMsf, 2352, Audio, false}, {ScsiReadCdMsf, 2352, Audio, true}, {ScsiReadCdMsf, 2368, Audio, false},
    {ScsiReadCdMsf, 2368, Audio, true}, {ScsiReadCdMsf, 2448, Audio, false}, {ScsiReadCdMsf, 2448, Audio, true},
    // 30-36, 37-43, 44-49: the vendor reads
    {ScsiVendorReadD8, 2048, Data, false}, {ScsiVendorReadD8, 2352, Audio, false},
    {ScsiVendorReadD8, 2352, Audio, true}, {ScsiVendorReadD8, 2368, Audio, false},
    {ScsiVendorReadD8, 2368, Audio, true}, {ScsiVendorReadD8, 2448, Audio, false},
    {ScsiVendorReadD8, 2448, Audio, true},
    {ScsiVendorReadD4, 2048, Data, false}, {ScsiVendorReadD4, 2352, Audio, false},
    {ScsiVendorReadD4, 2352, Audio, true}, {ScsiVendorReadD4, 2368, Audio, false},
    {ScsiVendorReadD4, 2368, Audio, true}, {ScsiVendorReadD4, 2448, Audio, false},
    {ScsiVendorReadD4, 2448, Audio, true},
    {ScsiVendorReadD5, 2352, Audio, false}, {ScsiVendorReadD5, 2352, Audio, true},
    {ScsiVendorReadD5, 2368, Audio, false}, {ScsiVendorReadD5, 2368, Audio, true},
    {ScsiVendorReadD5, 2448, Audio, false}, {ScsiVendorReadD5, 2448, Audio, true},
};
// Methods 0 and 1 have no row, so the table holds ReadMethodCount - 2 rows. A row added here needs
// ReadMethodCount raised.
static_assert(std::size(MethodRows) == ReadMethodCount - 2);

// Byte 1 of READ CD: the sector type expected, 0 for any, 1 (in bits 2-4) for audio.
std::uint8_t SectorType(const TReadMethod& M) { return M.Audio ? 0x04 : 0x00; }

// A size of 2048 returns user data only, and 2336 returns user data plus EDC/ECC. Every other size
// (2352, 2368, 2448) asks for the whole sector; the bytes beyond 2352 come from the sub-channel
// selection in byte 10.
std::uint8_t SectorParts(int Size) {
    if (Size == DataSectorSize) return CdUserData;
    if (Size == 2336) return CdUserData | CdEdcEcc;
    return CdWholeSector;
}

// A size of 2368 is 2352 + 16, which asks for the Q sub-channel. A size of 2448 is 2352 + 96,
// which asks for raw P-W. Any other size asks for no sub-channel.
std::uint8_t SubChannelSelection(int Size) {
    if (Size == CdRawSectorSize + 16) return SubQ;
    if (Size == CdRawSectorSize + CdSubChannelSize) return SubRaw;
    return SubNone;
}

// The quotient is rounded toward minus infinity. FloorDiv(-1, 2352) is -1, where -1 / 2352 is 0;
// this matters when the offset places the first wanted byte before address 0.
std::int64_t FloorDiv(std::int64_t A, std::int64_t B) {
    std::int64_t q = A / B;
    if ((A % B != 0) && ((A < 0) != (B < 0))) --q;
    return q;
}

}  // namespace

// ---------------------------------------------------------------------------------
// Device object

TScsiResult TScsiDevice::Execute(std::span<const std::uint8_t> Command, TScsiDirection Direction,
                                 std::span<std::uint8_t> Data, unsigned Timeout) {
    return Transport_.Execute(Command, Direction, Data, Timeout);
}

// TestUnitReady makes at most Retries + 1 tries. Only the becoming-ready condition is retried; Ok,
// no medium and every other result return at once. The pause uses Pause when it is set and
// otherwise sleeps on the calling thread.
TScsiResult TScsiDevice::TestUnitReady(int Retries) {
    const std::uint8_t cdb[6] = {ScsiTestUnitReady, 0, 0, 0, 0, 0};
    for (int tried = 0;; ++tried) {
        TScsiResult r = Execute(cdb, TScsiDirection::None, {}, TimeoutMs);
        const bool becomingReady = r.Status == TScsiStatus::CheckCondition && r.Sense.Key == SenseNotReady &&
                                   r.Sense.Asc == AscBecomingReady;
        if (!becomingReady || tried >= Retries) return r;
        if (Pause)
            Pause(PauseMs);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(PauseMs));
    }
}

// ---------------------------------------------------------------------------------
// Methods

TReadMethod ReadMethodInfo(int Method) {
    // Methods 0 and 1, and any number out of range, return a zeroed TReadMethod whose Command 0
    // means no command. Method 2 maps to row 0.
    if (Method < 2 || Method >= ReadMethodCount) return {};
    const TMethodRow& r = MethodRows[Method - 2];
    return TReadMethod{r.Command, r.Size, r.Audio, r.Correct};
}

TReadMethodDriver::TReadMethodDriver(TScsiDevice& Device) : Device_(Device) {}

void TReadMethodDriver::SetReadMethod(int Method) {
    // Selecting 0, or the current method again, keeps the measured offset; only a real change
    // resets it below.
    if (Method < 0 || Method >= ReadMethodCount) throw std::runtime_error("Unknown Read method");
    if (Method == 0 || Method == Method_) return;
    Method_ = Method;
    Info_ = ReadMethodInfo(Method);
    // Raw_ is true for every size above 2048, including 2336.
    Raw_ = Info_.SectorSize > DataSectorSize;
    // A new method measures its own offset.
    Established_ = false;
    SyncPosition_ = SectorDiff_ = Shift_ = 0;
}

// The 12 parameter bytes are a 4-byte mode header whose block descriptor length is 8, then the
// 8-byte descriptor with the block length in its last three bytes. A failure sets BlockLength_ to
// 0, so the next READ(10) or READ(12) sends MODE SELECT again.
bool TReadMethodDriver::SetBlockLength(int Length) {
    // MODE SELECT(6) with one block descriptor: the block length READ(10) and READ(12) use.
    const std::uint8_t cdb[6] = {ScsiModeSelect6, 0x10, 0, 0, 12, 0};
    std::uint8_t param[12] = {0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0};
    StoreBE24(param + 9, static_cast<std::uint32_t>(Length));
    TScsiResult r = Device_.Execute(cdb, TScsiDirection::Out, param, TimeoutMs);
    BlockLength_ = r.Ok() ? Length : 0;
    return r.Ok();
}

// The command block is built for the method's command, and success needs status Ok and exactly
// Count x Size bytes moved. A short transfer counts as a failure.
bool TReadMethodDriver::ReadCommand(std::uint8_t* Out, std::int32_t Start, int Count, int Size) {
    std::uint8_t cdb[12] = {};
    int cdbLength = 12;
    const auto lba = static_cast<std::uint32_t>(Start);
    switch (Info_.Command) {
        case ScsiRead10:
        case ScsiRead12:
            // MODE SELECT is sent only when the length last set differs from the one wanted.
            if (BlockLength_ != Size && !SetBlockLength(Size)) return false;
            cdb[0] = Info_.Command;
            StoreBE32(cdb + 2, lba);
            if (Info_.Command == ScsiRead10) {
                // The transfer length of READ(10) has 16 bits, so larger counts are refused
                // without sending anything.
                if (Count > 0xFFFF) return false;
                StoreBE16(cdb + 7, static_cast<std::uint32_t>(Count));
                cdbLength = 10;
            } else {
                StoreBE32(cdb + 6, static_cast<std::uint32_t>(Count));
            }
            break;
        case ScsiReadCd:
            cdb[0] = ScsiReadCd;
            cdb[1] = SectorType(Info_);
            StoreBE32(cdb + 2, lba);
            StoreBE24(cdb + 6, static_cast<std::uint32_t>(Count));
            // Audio methods ask only for the user data bits, while data methods choose the parts
            // from the sector size.
            cdb[9] = Info_.Audio ? CdUserData : SectorParts(Size);
            cdb[10] = SubChannelSelection(Size);
            break;
        case ScsiReadCdMsf: {
            // The end address is that of the sector after the last one read. For Start 0 and Count
            // 2, the read runs from 00:02:00 to 00:02:02.
            const TMsf from = SectorToMsf(Start), to = SectorToMsf(Start + Count);
            cdb[0] = ScsiReadCdMsf;
            cdb[1] = SectorType(Info_);
            cdb[3] = static_cast<std::uint8_t>(from.M);
            cdb[4] = static_cast<std::uint8_t>(from.S);
            cdb[5] = static_cast<std::uint8_t>(from.F);
            cdb[6] = static_cast<std::uint8_t>(to.M);
            cdb[7] = static_cast<std::uint8_t>(to.S);
            cdb[8] = static_cast<std::uint8_t>(to.F);
            cdb[9] = Info_.Audio ? CdUserData : SectorParts(Size);
            cdb[10] = SubChannelSelection(Size);
            break;
        }
        case ScsiVendorReadD8:
        case ScsiVendorReadD4:
        case ScsiVendorReadD5:
            // The vendor reads take the address, a 32-bit count and READ CD's selection bytes.
            cdb[0] = Info_.Command;
            cdb[1] = SectorType(Info_);
            StoreBE32(cdb + 2, lba);
            StoreBE32(cdb + 6, static_cast<std::uint32_t>(Count));
            cdb[10] = Info_.Audio ? CdUserData : SectorParts(Size);
            cdb[11] = SubChannelSelection(Size);
            break;
        default: return false;
    }
    const size_t bytes = static_cast<size_t>(Count) * static_cast<size_t>(Size);
    TScsiResult r = Device_.Execute(std::span<const std::uint8_t>(cdb, static_cast<size_t>(cdbLength)),
                                    TScsiDirection::In, std::span<std::uint8_t>(Out, bytes), TimeoutMs);
    return r.Ok() && r.Transferred == bytes;
}

// Only 2448-byte methods carry raw interleaved sub-channels. The 16 Q bytes of 2368-byte methods
// are left as returned.
void TReadMethodDriver::SortSubChannels(std::uint8_t* Sectors, int Count) const {
    if (Info_.SectorSize != CdRawSectorSize + CdSubChannelSize) return;
    std::uint8_t sorted[CdSubChannelSize];
    for (int i = 0; i < Count; ++i) {
        std::uint8_t* sub = Sectors + static_cast<size_t>(i) * static_cast<size_t>(Info_.SectorSize) + CdRawSectorSize;
        DeinterleaveSubChannels(sub, sorted);
        std::memcpy(sub, sorted, CdSubChannelSize);
    }
}

// Two sectors are read from Start and their 2352-byte main parts are joined. The first 2352
// positions are searched for the sync pattern. At each match a copy is descrambled and its BCD
// header address in bytes 12 to 14 is read; an invalid header moves the search on. For example,
// asking for 1000 and finding sync at p = 588 with header 1000 gives Shift_ = -588.
bool TReadMethodDriver::MeasureOffset(std::int32_t Start) {
    const int size = Info_.SectorSize;
    Scratch_.resize(static_cast<size_t>(2 * size));
    if (!ReadCommand(Scratch_.data(), Start, 2, size)) return false;
    // The main data of both sectors as one run of bytes.
    std::uint8_t run[2 * CdRawSectorSize];
    std::memcpy(run, Scratch_.data(), CdRawSectorSize);
    std::memcpy(run + CdRawSectorSize, Scratch_.data() + size, CdRawSectorSize);
    const auto& sync = CdSyncPattern();
    for (int p = 0; p < CdRawSectorSize; ++p) {
        if (std::memcmp(run + p, sync.data(), sync.size()) != 0) continue;
        std::memcpy(LastRawSector_.data(), run + p, CdRawSectorSize);
        CdScrambleSector(LastRawSector_.data());
        const int m = BcdByteToInt(LastRawSector_[12]), s = BcdByteToInt(LastRawSector_[13]),
                  f = BcdByteToInt(LastRawSector_[14]);
        if (m < 0 || s < 0 || f < 0 || s >= 60 || f >= 75) continue;
        const std::int32_t found = MsfToSector(TMsf{m, s, f});
        const std::int64_t shift = static_cast<std::int64_t>(found - Start) * CdRawSectorSize - p;
        // A shift beyond 8 sectors (18816 bytes) either way ends the measurement as a failure, and
        // the offset stays unestablished.
        if (shift > MaxOffsetSectors * CdRawSectorSize || shift < -MaxOffsetSectors * CdRawSectorSize) return false;
        Established_ = true;
        SyncPosition_ = p;
        SectorDiff_ = found - Start;
        Shift_ = static_cast<int>(shift);
        return true;
    }
    return false;
}

bool TReadMethodDriver::ReadGroup(std::uint8_t* Out, std::int32_t Start, int Count) {
    const int size = Info_.SectorSize;
    if (!Info_.CorrectOffset) {
        if (!ReadCommand(Out, Start, Count, size)) return false;
        SortSubChannels(Out, Count);
        return true;
    }
    if (!Established_ && !MeasureOffset(Start)) return false;
    // The wanted bytes begin Shift_ bytes before the asked sector's place in the drive's data.
    const std::int64_t first = static_cast<std::int64_t>(Start) * CdRawSectorSize - Shift_;
    const std::int64_t mainStart = FloorDiv(first, CdRawSectorSize);
    const int skip = static_cast<int>(first - mainStart * CdRawSectorSize);
    // Sub-channel data are not shifted: they stay with the asked addresses.
    const std::int64_t from = std::min<std::int64_t>(mainStart, Start);
    const std::int64_t to = std::max<std::int64_t>(mainStart + Count + (skip > 0 ? 1 : 0), Start + Count);
    if (from < std::numeric_limits<std::int32_t>::min() || to > std::numeric_limits<std::int32_t>::max()) return false;
    const int n = static_cast<int>(to - from);
    Scratch_.resize(static_cast<size_t>(n) * static_cast<size_t>(size));
    if (!ReadCommand(Scratch_.data(), static_cast<std::int32_t>(from), n, size)) return false;
    const auto at = [&](std::int64_t Sector) {
        return Scratch_.data() + static_cast<size_t>(Sector - from) * static_cast<size_t>(size);
    };
    for (int i = 0; i < Count; ++i) {
        std::uint8_t* dst = Out + static_cast<size_t>(i) * static_cast<size_t>(size);
        // Main data: from byte 'skip' of one sector of the drive's data into the next.
        const std::uint8_t* a = at(mainStart + i);
        std::memcpy(dst, a + skip, static_cast<size_t>(CdRawSectorSize - skip));
        // a + size is the next sector in Scratch_; its first skip bytes complete the sector.
        if (skip > 0) std::memcpy(dst + CdRawSectorSize - skip, a + size, static_cast<size_t>(skip));
        // Audio reads return the bytes still scrambled, so the realigned sector is descrambled
        // here. Only audio rows have CorrectOffset set.
        CdScrambleSector(dst);
        if (size > CdRawSectorSize)
            std::memcpy(dst + CdRawSectorSize, at(static_cast<std::int64_t>(Start) + i) + CdRawSectorSize,
                         static_cast<size_t>(size - CdRawSectorSize));
    }
    SortSubChannels(Out, Count);
    return true;
}

// The read fails when there is no command, Count is negative or the buffer is too small, and Count
// 0 succeeds without I/O. Each group of up to 16 sectors gets up to Attempts tries. After a failed
// try, one readiness test fails the read at once on no medium. Otherwise, unless it was the last
// try, a second test with 5 retries waits while the unit becomes ready.
bool TReadMethodDriver::ReadSectors(std::span<std::uint8_t> Buffer, std::int32_t StartSector, int Count) {
    if (Info_.Command == 0 || Count < 0) return false;
    const size_t size = static_cast<size_t>(Info_.SectorSize);
    if (Buffer.size() / size < static_cast<size_t>(Count)) return false;
    for (int done = 0; done < Count;) {
        const int n = std::min(GroupSectors, Count - done);
        std::uint8_t* out = Buffer.data() + static_cast<size_t>(done) * size;
        bool ok = false;
        for (int attempt = 1; attempt <= Attempts && !ok; ++attempt) {
            ok = ReadGroup(out, StartSector + done, n);
            if (ok) break;
            const TScsiResult ready = Device_.TestUnitReady(0);
            if (ready.Status == TScsiStatus::CheckCondition && ready.Sense.Key == SenseNotReady &&
                ready.Sense.Asc == AscNoMedium)
                return false;
            if (attempt < Attempts) Device_.TestUnitReady(5);
        }
        if (!ok) return false;
        done += n;
    }
    return true;
}

}  // namespace orv
