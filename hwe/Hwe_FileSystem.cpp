#include "hwe/Hwe_FileSystem.h"

#include <algorithm>
#include <cstring>

namespace hwe {

namespace {

constexpr int SectorBytes = 2048;

std::uint32_t Le32(const std::string& S, size_t At) {
    return At + 4 > S.size() ? 0
                             : std::uint32_t(std::uint8_t(S[At])) | std::uint32_t(std::uint8_t(S[At + 1])) << 8 |
                                   std::uint32_t(std::uint8_t(S[At + 2])) << 16 |
                                   std::uint32_t(std::uint8_t(S[At + 3])) << 24;
}

std::uint16_t Le16(const std::string& S, size_t At) {
    return At + 2 > S.size() ? 0 : std::uint16_t(std::uint8_t(S[At]) | std::uint8_t(S[At + 1]) << 8);
}

std::string TrimRight(std::string Text) {
    while (!Text.empty() && (Text.back() == ' ' || Text.back() == '\0'))
        Text.pop_back();
    return Text;
}

// A UDF "dstring" of Size bytes: a compression id (8: one byte a character, 16: two, high byte
// first), the characters, and the length used in its last byte. Characters beyond ASCII become "?".
std::string DString(const std::string& S, size_t At, size_t Size) {
    if (At + Size > S.size())
        return {};
    const auto Used = std::uint8_t(S[At + Size - 1]);
    const auto Id = std::uint8_t(S[At]);
    if (Used < 1 || Used > Size - 1 || (Id != 8 && Id != 16))
        return {};
    std::string Text;
    for (size_t I = 1; I < Used; I += Id == 16 ? 2 : 1) {
        unsigned Code = Id == 16 ? (I + 1 < Used ? std::uint8_t(S[At + I]) << 8 | std::uint8_t(S[At + I + 1]) : 0)
                                 : std::uint8_t(S[At + I]);
        Text += Code >= 0x20 && Code < 0x7F ? static_cast<char>(Code) : '?';
    }
    return TrimRight(Text);
}

// The volume name and the end of the partition from the UDF volume descriptors found through
// the anchor at sector 256.
void ReadUdf(const TSectorReader& Read, TFileSystem* Fs) {
    std::string Anchor;
    if (!Read(256, 1, &Anchor) || Anchor.size() < SectorBytes || Le16(Anchor, 0) != 2)
        return;
    const std::uint32_t Length = Le32(Anchor, 16), Location = Le32(Anchor, 20);
    const int Count = static_cast<int>(std::min<std::uint32_t>(Length / SectorBytes, 32));
    std::string Sequence;
    if (Count <= 0 || !Read(Location, Count, &Sequence))
        return;
    for (size_t At = 0; At + SectorBytes <= Sequence.size(); At += SectorBytes) {
        const std::uint16_t Tag = Le16(Sequence, At);
        if (Tag == 1 && Fs->Volume.empty())
            Fs->Volume = DString(Sequence, At + 24, 32);
        else if (Tag == 5)
            Fs->Bytes = (std::uint64_t(Le32(Sequence, At + 188)) + Le32(Sequence, At + 192)) * SectorBytes;
        else if (Tag == 8)
            break;
    }
}

}  // namespace

TFileSystem FindFileSystem(const TSectorReader& Read) {
    TFileSystem Fs;
    // The volume descriptors from sector 16 on, up to the end of the recognition sequence.
    std::string Head;
    if (!Read(16, 16, &Head))
        return Fs;
    bool Udf = false;
    for (size_t At = 0; At + SectorBytes <= Head.size(); At += SectorBytes) {
        const std::string Id = Head.substr(At + 1, 5);
        if (Id == "CD001") {
            Fs.Found = true;
            if (std::uint8_t(Head[At]) == 1 && Fs.Volume.empty()) {
                Fs.Volume = TrimRight(Head.substr(At + 40, 32));
                const std::uint16_t Block = Le16(Head, At + 128);
                Fs.Bytes = std::uint64_t(Le32(Head, At + 80)) * (Block ? Block : SectorBytes);
            }
        } else if (Id == "BEA01" || Id == "NSR02" || Id == "NSR03" || Id == "TEA01") {
            Fs.Found = true;
            Udf = Udf || Id == "NSR02" || Id == "NSR03";
        } else {
            break;
        }
    }
    // A disc with UDF alone carries its name in the UDF descriptors.
    if (Udf && Fs.Volume.empty()) {
        const std::uint64_t IsoBytes = Fs.Bytes;
        ReadUdf(Read, &Fs);
        if (IsoBytes > Fs.Bytes)
            Fs.Bytes = IsoBytes;
    }
    return Fs;
}

}  // namespace hwe
