// Addresses and raw CD sectors: MSF and BCD, the sync pattern, the sector scrambler
// and the sub-channel layout.
#include "engine/disc/U_ReadDriver.h"

namespace orv {

namespace {

constexpr int FramesPerSecond = 75;
constexpr int FramesPerMinute = 60 * FramesPerSecond;
// Address 0 is at 00:02:00.
constexpr int LeadInFrames = 150;
// Lead-in addresses are counted down from 100:00:00.
constexpr int WrapFrames = 100 * FramesPerMinute;

std::array<std::uint8_t, CdRawSectorSize - 12> MakeScramblerTable() {
    // 15-bit shift register with the polynomial x^15 + x + 1, starting at 1, low bit first.
    std::array<std::uint8_t, CdRawSectorSize - 12> t{};
    std::uint32_t reg = 1;
    for (auto& b : t) {
        std::uint8_t v = 0;
        for (int bit = 0; bit < 8; ++bit) {
            v = static_cast<std::uint8_t>(v | ((reg & 1u) << bit));
            const std::uint32_t feedback = (reg ^ (reg >> 1)) & 1u;
            reg = (reg >> 1) | (feedback << 14);
        }
        b = v;
    }
    return t;
}

}  // namespace

TMsf SectorToMsf(std::int32_t Sector) {
    std::int64_t f = static_cast<std::int64_t>(Sector) + LeadInFrames;
    if (f < 0) f += WrapFrames;
    TMsf m;
    m.M = static_cast<int>(f / FramesPerMinute);
    m.S = static_cast<int>(f / FramesPerSecond % 60);
    m.F = static_cast<int>(f % FramesPerSecond);
    return m;
}

std::int32_t MsfToSector(const TMsf& Msf) {
    std::int32_t f = Msf.M * FramesPerMinute + Msf.S * FramesPerSecond + Msf.F;
    // Minutes 90 to 99 are the lead-in.
    if (Msf.M >= 90) f -= WrapFrames;
    return f - LeadInFrames;
}

int BcdByteToInt(std::uint8_t Bcd) {
    const int hi = Bcd >> 4, lo = Bcd & 0x0F;
    if (hi > 9 || lo > 9) return -1;
    return hi * 10 + lo;
}

const std::array<std::uint8_t, 12>& CdSyncPattern() {
    static constexpr std::array<std::uint8_t, 12> Sync = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                          0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    return Sync;
}

const std::array<std::uint8_t, CdRawSectorSize - 12>& CdScramblerTable() {
    static const std::array<std::uint8_t, CdRawSectorSize - 12> Table = MakeScramblerTable();
    return Table;
}

void CdScrambleSector(std::uint8_t* Sector) {
    const auto& t = CdScramblerTable();
    for (size_t i = 0; i < t.size(); ++i) Sector[12 + i] ^= t[i];
}

void DeinterleaveSubChannels(const std::uint8_t* Raw, std::uint8_t* Channels) {
    // Raw byte i carries bit i % 8 of each channel's byte i / 8: P in bit 7, W in bit 0.
    for (int c = 0; c < 8; ++c) {
        for (int j = 0; j < 12; ++j) {
            std::uint8_t v = 0;
            for (int k = 0; k < 8; ++k) v = static_cast<std::uint8_t>(v << 1 | ((Raw[8 * j + k] >> (7 - c)) & 1));
            Channels[12 * c + j] = v;
        }
    }
}

}  // namespace orv
