#include "engine/dvd/U_IFO_Scanner.h"

#include <cstdint>

#include "engine/base/U_Format.h"
#include "engine/files/U_UnicodeUtils.h"

namespace orv {

namespace {

constexpr std::int64_t kSector = 2048;

// The path of a regular file named Name in Dir (case ignored), or empty.
std::string FindFile(const std::string& Dir, const std::string& Name) {
    std::string Found = UniFindFileNoCase(Dir, Name);
    if (!Found.empty() && !UniFileExists(Found)) Found.clear();
    return Found;
}

}  // namespace

TTitleSetReAllocator::TTitleSetReAllocator(const std::string& Folder)
    : Folder_(UniIncludeTrailingBackslash(Folder)) {
    Scan();
}

void TTitleSetReAllocator::GetFileList(std::vector<std::string>& List) const { List = Files_; }

void TTitleSetReAllocator::Scan() {
    Files_.clear();
    // Adds the file when it exists with at least MinSize bytes; tells whether it did.
    auto Add = [this](const std::string& Name, std::int64_t MinSize) {
        const std::string Path = FindFile(Folder_, Name);
        if (Path.empty() || UniFileSize(Path) < MinSize) return false;
        Files_.push_back(Path);
        return true;
    };

    Add("VIDEO_TS.IFO", kSector);
    Add("VIDEO_TS.VOB", kSector);
    Add("VIDEO_TS.BUP", 1);

    for (int N = 1; N <= 99; ++N) {
        const bool Ifo = Add(Format("VTS_%.2d_0.IFO", {N}), kSector);
        bool Vob = Add(Format("VTS_%.2d_0.VOB", {N}), kSector);
        for (int Part = 1; Part <= 9; ++Part) {
            const std::string Path = FindFile(Folder_, Format("VTS_%.2d_%d.VOB", {N, Part}));
            if (Path.empty()) break;
            Files_.push_back(Path);
            Vob = Vob || UniFileSize(Path) >= kSector;
        }
        Add(Format("VTS_%.2d_0.BUP", {N}), 1);
        if (!Ifo && !Vob) break;
    }
}

}  // namespace orv
