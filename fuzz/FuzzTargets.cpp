#include "fuzz/FuzzTargets.h"

namespace orv::fuzz {

namespace {

constexpr TTarget kTargets[] = {
    {"ifo", Ifo, 64 * 1024},         // real IFO files of small discs take a few sectors
    {"navpack", NavPack, 4096},      // the two packets fill one 2048-byte pack
    {"spu", Spu, 64 * 1024},         // a unit's size word covers 64 KiB
    {"srt", Srt, 16 * 1024},
    {"ssa", Ssa, 16 * 1024},
    {"subidx", SubIdx, 32 * 1024},   // an IDX and a SUB of a few packs
    {"convert", Convert, 16 * 1024}, // a media file of a few frames
};

}  // namespace

std::span<const TTarget> Targets() { return kTargets; }

const TTarget* FindTarget(const std::string& Name) {
    for (const TTarget& T : kTargets)
        if (Name == T.Name) return &T;
    return nullptr;
}

}  // namespace orv::fuzz
