/*
 * Answers SCSI commands from an in-memory image of 2048-byte sectors, as a drive holding that disc
 * would. Execute records every command block in Commands before checking it. It then handles TEST
 * UNIT READY and MODE SELECT(6), which sets BlockLength. Each read command is turned into a start,
 * a count, a per-sector size, a parts mask and a sub-channel choice, and the buffer length must
 * match count × size. Each sector is then assembled from RawSector, QChannel and RawSubChannels.
 * The public fields NoMedium, BecomingReady, BadSectors and ReadOffsetBytes are read on every
 * call, so a test can change them between commands.
 */
#include "tests/engine/disc/ReadDriverFake.h"

#include <algorithm>
#include <cstring>

namespace orv::test {

namespace {

// Tens go in the high nibble and units in the low one, so 59 becomes 0x59. This is meaningful only
// for 0 to 99.
std::uint8_t Bcd(int V) { return static_cast<std::uint8_t>((V / 10) << 4 | (V % 10)); }

// A CHECK CONDITION result carrying a sense key and ASC. Transferred keeps its default.
TScsiResult Check(std::uint8_t Key, std::uint8_t Asc) {
    TScsiResult r;
    r.Status = TScsiStatus::CheckCondition;
    r.Sense.Key = Key;
    r.Sense.Asc = Asc;
    return r;
}

TScsiResult Done(std::size_t Bytes) {
    TScsiResult r;
    r.Status = TScsiStatus::Ok;
    r.Transferred = Bytes;
    return r;
}

}  // namespace

// Empty blocks are skipped so that Block[0] is never read out of range.
int TFakeDrive::CountOf(std::uint8_t Code) const {
    return static_cast<int>(std::count_if(Commands.begin(), Commands.end(),
                                          [&](const TCommand& c) { return !c.Block.empty() && c.Block[0] == Code; }));
}

// The sync pattern fills bytes 0 to 11, the BCD MSF header goes in 12 to 14, and byte 15 is mode
// 1. Addresses outside the image still get sync and header but zero data, which audio reads
// shifted past the disc's edges rely on. EDC/ECC is left zero.
std::array<std::uint8_t, CdRawSectorSize> TFakeDrive::RawSector(std::int32_t Sector) const {
    std::array<std::uint8_t, CdRawSectorSize> s{};
    const auto& sync = CdSyncPattern();
    std::copy(sync.begin(), sync.end(), s.begin());
    const TMsf m = SectorToMsf(Sector);
    s[12] = Bcd(m.M);
    s[13] = Bcd(m.S);
    s[14] = Bcd(m.F);
    s[15] = 1;
    if (Sector >= 0 && Sector < SectorCount())
        std::memcpy(s.data() + 16, Image_.data() + static_cast<size_t>(Sector) * DataSectorSize, DataSectorSize);
    return s;
}

std::array<std::uint8_t, 12> TFakeDrive::QChannel(std::int32_t Sector) const {
    // Mode-1 Q: control and address, track 1, index 1, track time, zero, disc time, and a
    // check word made of the address so that every sector differs.
    const TMsf rel = SectorToMsf(Sector - 150), abs = SectorToMsf(Sector);
    return {0x41, 0x01, 0x01, Bcd(rel.M), Bcd(rel.S), Bcd(rel.F), 0x00, Bcd(abs.M), Bcd(abs.S), Bcd(abs.F),
            static_cast<std::uint8_t>(Sector >> 8), static_cast<std::uint8_t>(Sector)};
}

std::array<std::uint8_t, CdSubChannelSize> TFakeDrive::RawSubChannels(std::int32_t Sector) const {
    // P all set, Q as above, R to W a pattern of the channel number.
    std::array<std::array<std::uint8_t, 12>, 8> ch{};
    // Raw byte i holds bit (7 - i%8) of byte i/8 of every channel, with channel c in bit 7-c, so P
    // is bit 7 and Q is bit 6. For example, raw[0] has bit 7 set from P and bit 6 clear, because
    // the Q control byte 0x41 has its top bit clear.
    ch[0].fill(0xFF);
    ch[1] = QChannel(Sector);
    for (int c = 2; c < 8; ++c)
        for (int j = 0; j < 12; ++j) ch[c][j] = static_cast<std::uint8_t>(c * 16 + j);
    std::array<std::uint8_t, CdSubChannelSize> raw{};
    for (int i = 0; i < CdSubChannelSize; ++i)
        for (int c = 0; c < 8; ++c)
            raw[i] = static_cast<std::uint8_t>(raw[i] | ((ch[c][i / 8] >> (7 - i % 8)) & 1) << (7 - c));
    return raw;
}

bool TFakeDrive::Readable(std::int32_t Sector) const {
    return Sector >= 0 && Sector < SectorCount() && !BadSectors.count(Sector);
}

TScsiResult TFakeDrive::Execute(std::span<const std::uint8_t> Command, TScsiDirection Direction,
                                std::span<std::uint8_t> Data, unsigned /*TimeoutMs*/) {
    // Commands are recorded before any validation, so tests also see rejected and empty blocks.
    Commands.push_back(TCommand{std::vector<std::uint8_t>(Command.begin(), Command.end()), Data.size()});
    if (Command.empty()) {
        TScsiResult r;
        r.Status = TScsiStatus::InvalidRequest;
        return r;
    }
    const std::uint8_t op = Command[0];
    if (op == ScsiTestUnitReady) {
        // No medium takes precedence over the becoming-ready countdown.
        if (NoMedium) return Check(2, 0x3A);
        // After BecomingReady answers of sense 2/0x04, the unit reports ready.
        if (BecomingReady > 0) {
            --BecomingReady;
            return Check(2, 0x04);
        }
        return Done(0);
    }
    if (NoMedium) return Check(2, 0x3A);
    if (op == ScsiModeSelect6) {
        // The block length sits at bytes 9 to 11: after the 4-byte mode header and 5 bytes of
        // block descriptor. At least 12 bytes are therefore needed.
        if (Direction != TScsiDirection::Out || Data.size() < 12) return Check(5, 0x24);
        const int length = static_cast<int>(LoadBE24(Data.data() + 9));
        // Any other length is rejected with 5/0x26 and leaves BlockLength unchanged.
        if (length != 2048 && length != 2336 && length != 2352) return Check(5, 0x26);
        BlockLength = length;
        return Done(Data.size());
    }
    // Every command that remains must be a data-in read, and unknown opcodes fall to the default
    // case.
    if (Direction != TScsiDirection::In) return Check(5, 0x20);

    std::int64_t start = 0, count = 0;
    int size = 0;
    bool audio = false;
    std::uint8_t parts = 0x10, sub = 0;
    switch (op) {
        case ScsiRead10:
            start = static_cast<std::int32_t>(LoadBE32(&Command[2]));
            count = LoadBE16(&Command[7]);
            size = BlockLength;
            // The mask mirrors the READ CD fields. For 2336, 0x18 gives 2048+288 bytes. For 2352,
            // 0xF8 gives 12+4+2048+288, because bit 0x40 adds nothing here.
            parts = size == 2048 ? 0x10 : size == 2336 ? 0x18 : 0xF8;
            break;
        case ScsiRead12:
            start = static_cast<std::int32_t>(LoadBE32(&Command[2]));
            count = LoadBE32(&Command[6]);
            size = BlockLength;
            parts = size == 2048 ? 0x10 : size == 2336 ? 0x18 : 0xF8;
            break;
        case ScsiReadCd:
        case ScsiReadCdMsf:
        case ScsiVendorReadD8:
        case ScsiVendorReadD4:
        case ScsiVendorReadD5: {
            // Expected-sector-type bits 2 to 4 equal to 1 select an audio read.
            audio = (Command[1] & 0x1C) == 0x04;
            if (op == ScsiReadCd) {
                start = static_cast<std::int32_t>(LoadBE32(&Command[2]));
                count = LoadBE24(&Command[6]);
                parts = Command[9];
                sub = Command[10];
            } else if (op == ScsiReadCdMsf) {
                // The end address is exclusive, so count is end minus start. An end before the
                // start gives a negative count, which is rejected below.
                start = MsfToSector(TMsf{Command[3], Command[4], Command[5]});
                count = MsfToSector(TMsf{Command[6], Command[7], Command[8]}) - start;
                parts = Command[9];
                sub = Command[10];
            } else {
                start = static_cast<std::int32_t>(LoadBE32(&Command[2]));
                count = LoadBE32(&Command[6]);
                parts = Command[10];
                sub = Command[11];
            }
            if (audio) {
                size = CdRawSectorSize;
            } else {
                size = 0;
                // The size is summed from the same bits, in the same order, that the copy below
                // uses. For example, 0x10 gives 2048 and 0xB8 gives 2352.
                if (parts & 0x80) size += 12;
                if (parts & 0x20) size += 4;
                if (parts & 0x10) size += 2048;
                if (parts & 0x08) size += 288;
            }
            // Sub 1 appends the 96 raw interleaved bytes. Sub 2 appends 16 bytes: the 12 Q bytes
            // followed by 4 zeros.
            size += sub == 1 ? CdSubChannelSize : sub == 2 ? 16 : 0;
            break;
        }
        default: return Check(5, 0x20);  // invalid command operation code
    }
    // The buffer must match exactly. READ(10) of 16 sectors at 2048 needs 32768 bytes.
    if (count < 0 || static_cast<std::size_t>(count) * static_cast<std::size_t>(size) != Data.size())
        return Check(5, 0x24);
    // The first unreadable sector aborts the whole command, even though earlier sectors are
    // already in Data.
    for (std::int64_t i = 0; i < count; ++i) {
        const auto s = static_cast<std::int32_t>(start + i);
        if (!Readable(s)) {
            // An address inside the image that is marked bad gives medium error 3/0x11. Addresses
            // outside the image give 5/0x21.
            if (s >= 0 && s < SectorCount()) return Check(3, 0x11);  // unrecovered read error
            return Check(5, 0x21);  // address out of range
        }
        std::uint8_t* out = Data.data() + static_cast<size_t>(i) * static_cast<size_t>(size);
        int pos = 0;
        if (audio) {
            // The scrambled run of the disc's bytes from x on, across sector boundaries.
            std::int64_t x = static_cast<std::int64_t>(s) * CdRawSectorSize + ReadOffsetBytes;
            while (pos < CdRawSectorSize) {
                std::int64_t sector = x / CdRawSectorSize;
                // Division truncates toward zero, so negative x is floored. For example, x = -100
                // gives sector -1 at byte 2252.
                if (x < 0 && x % CdRawSectorSize != 0) --sector;
                const int at = static_cast<int>(x - sector * CdRawSectorSize);
                // Only s itself was checked by Readable. Neighbouring sectors come from RawSector
                // even when they are bad or outside the image.
                auto raw = RawSector(static_cast<std::int32_t>(sector));
                CdScrambleSector(raw.data());
                const int n = std::min(CdRawSectorSize - at, CdRawSectorSize - pos);
                std::memcpy(out + pos, raw.data() + at, static_cast<size_t>(n));
                pos += n;
                x += n;
            }
        } else {
            const auto raw = RawSector(s);
            auto put = [&](int From, int Len) {
                std::memcpy(out + pos, raw.data() + From, static_cast<size_t>(Len));
                pos += Len;
            };
            // Pieces come from raw offsets 0, 12, 16 and 2064, matching the sizes summed above.
            if (parts & 0x80) put(0, 12);
            if (parts & 0x20) put(12, 4);
            if (parts & 0x10) put(16, 2048);
            if (parts & 0x08) put(2064, 288);
        }
        if (sub == 2) {
            const auto q = QChannel(s);
            std::memcpy(out + pos, q.data(), q.size());
            std::memset(out + pos + 12, 0, 4);
        } else if (sub == 1) {
            const auto rawSub = RawSubChannels(s);
            std::memcpy(out + pos, rawSub.data(), rawSub.size());
        }
    }
    return Done(Data.size());
}

}  // namespace orv::test
