// A drive for the disc reader's tests: answers SCSI commands from an image of
// 2048-byte sectors, as a drive holding that disc would. Raw sectors are built as
// mode-1 data sectors; audio reads return them scrambled and shifted by a read
// offset; chosen sectors fail to read; the medium can be missing.
#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <vector>

#include "engine/disc/U_ReadDriver.h"

namespace orv::test {

class TFakeDrive : public TScsiTransport {
public:
    explicit TFakeDrive(std::vector<std::uint8_t> Image) : Image_(std::move(Image)) {}

    TScsiResult Execute(std::span<const std::uint8_t> Command, TScsiDirection Direction,
                        std::span<std::uint8_t> Data, unsigned TimeoutMs) override;

    std::int32_t SectorCount() const { return static_cast<std::int32_t>(Image_.size() / DataSectorSize); }
    // The raw mode-1 sector of an address (sync, header, data, zero EDC/ECC), unscrambled.
    std::array<std::uint8_t, CdRawSectorSize> RawSector(std::int32_t Sector) const;
    // The Q sub-channel of an address (12 bytes) and the 96 raw interleaved bytes of all channels.
    std::array<std::uint8_t, 12> QChannel(std::int32_t Sector) const;
    std::array<std::uint8_t, CdSubChannelSize> RawSubChannels(std::int32_t Sector) const;

    // Reading any of these sectors fails with a medium error.
    std::set<std::int32_t> BadSectors;
    bool NoMedium = false;
    // TEST UNIT READY answers "becoming ready" this many times first.
    int BecomingReady = 0;
    // Audio reads deliver the disc's bytes from this many bytes after the asked sector.
    int ReadOffsetBytes = 0;

    struct TCommand {
        std::vector<std::uint8_t> Block;
        std::size_t DataLength = 0;
    };
    std::vector<TCommand> Commands;
    int CountOf(std::uint8_t Code) const;
    int BlockLength = DataSectorSize;

private:
    bool Readable(std::int32_t Sector) const;
    std::vector<std::uint8_t> Image_;
};

}  // namespace orv::test
