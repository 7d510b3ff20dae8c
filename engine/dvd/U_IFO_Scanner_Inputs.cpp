// A DVD-Video folder named as an input: the title sets it holds.
#include <cctype>
#include <filesystem>
#include <system_error>

#include "engine/files/U_UnicodeUtils.h"
#include "engine/dvd/U_IFO_Scanner.h"

namespace orv {

namespace {

std::string Upper(std::string S) {
    for (char& C : S) C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
    return S;
}

// VTS_nn_0.IFO or VTS_nn_0.BUP (any case), nn from 01 to 99.
bool IsTitleSetInfoName(const std::string& Name) {
    const std::string N = Upper(Name);
    return N.size() == 12 && N.compare(0, 4, "VTS_") == 0 && std::isdigit(static_cast<unsigned char>(N[4])) &&
           std::isdigit(static_cast<unsigned char>(N[5])) && N.compare(4, 2, "00") != 0 && N.compare(6, 3, "_0.") == 0 &&
           (N.compare(9, 3, "IFO") == 0 || N.compare(9, 3, "BUP") == 0);
}

bool IsManagerName(const std::string& Name) {
    const std::string N = Upper(Name);
    return N == "VIDEO_TS.IFO" || N == "VIDEO_TS.BUP";
}

// The IFOs of the title sets in a folder that holds DVD-Video files; false when it holds
// neither a video manager nor a title-set IFO.
bool TitleSetsIn(const std::string& Folder, std::vector<std::string>& Ifos) {
    const std::string Dir = UniIncludeTrailingBackslash(Folder);
    std::vector<std::string> Files;
    TTitleSetReAllocator(Dir).GetFileList(Files);
    bool Dvd = false;
    for (const std::string& F : Files) {
        const std::string Name = UniExtractFileName(F);
        if (IsManagerName(Name)) Dvd = true;
        if (IsTitleSetInfoName(Name) && Upper(UniExtractFileExt(Name, true)) == "IFO") {
            Dvd = true;
            Ifos.push_back(F);
        }
    }
    return Dvd;
}

// The sub-folder VIDEO_TS of Dir, found without regard to case; empty when none.
std::string FindVideoTsFolder(const std::string& Dir) {
    std::error_code Ec;
    for (const auto& E : std::filesystem::directory_iterator(Dir, Ec)) {
        std::error_code TypeEc;
        if (E.is_directory(TypeEc) && Upper(E.path().filename().string()) == "VIDEO_TS") return E.path().string();
    }
    return {};
}

}  // namespace

bool DvdTitleSetFiles(const std::string& Path, std::vector<std::string>& Ifos) {
    Ifos.clear();
    if (Path.empty()) return false;
    if (UniDirectoryExists(Path)) {
        const std::string Dir = UniIncludeTrailingBackslash(Path);
        const std::string VideoTs = FindVideoTsFolder(Dir);
        if (!VideoTs.empty() && TitleSetsIn(VideoTs, Ifos)) return true;
        Ifos.clear();
        return TitleSetsIn(Dir, Ifos);
    }
    if (!UniFileExists(Path)) return false;
    const std::string Name = UniExtractFileName(Path);
    if (IsManagerName(Name)) {
        TitleSetsIn(UniExtractFileDir(Path, true), Ifos);
        return true;
    }
    if (IsTitleSetInfoName(Name)) {
        Ifos.push_back(Path);
        return true;
    }
    return false;
}

}  // namespace orv
