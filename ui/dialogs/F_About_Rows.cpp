/*
 * Builds the about box's version rows in a fixed order: the program, the engine library, then
 * libavcodec, libavformat and libavutil, the last three read from the list passed in.
 */
#include "ui/dialogs/F_About_Rows.h"

#include "components/C_EngineBase.h"
#include "components/C_VersionInfo.h"
#include "engine/files/U_UnicodeUtils.h"

namespace orv {

// "52, 20, 0" gives "52.20.0": each comma becomes a dot and the blanks right after it are dropped,
// and an empty input gives an empty result.
std::string DotsForCommas(const std::string& Version) {
    std::string Out;
    Out.reserve(Version.size());
    for (size_t I = 0; I < Version.size(); ++I) {
        if (Version[I] == ',') {
            Out += '.';
            while (I + 1 < Version.size() && Version[I + 1] == ' ') ++I;
        } else {
            Out += Version[I];
        }
    }
    return Out;
}

std::vector<TAboutVersionRow> AboutVersionRows(const std::string& ProgramPath,
                                               const std::vector<TAvLibraryVersion>& AvLibraries) {
    std::vector<TAboutVersionRow> Rows;
    const std::string Folder = UniExtractFileDir(ProgramPath, true);
    TVersionInfo Info;
    Info.SetFileName(ProgramPath);
    Rows.push_back({UniExtractFileName(ProgramPath), Info.FileVersion()});
    // The engine library where the program loads it from (<program folder>/../lib), else beside it.
    const std::string Engine = EngineLibraryOfProgram(ProgramPath);
    // A path from EngineLibraryOfProgram that holds a slash is used as it is; otherwise the
    // library is taken from the program's folder.
    Info.SetFileName(Engine.find('/') != std::string::npos ? Engine : Folder + AboutEngineLibraryName);
    Rows.push_back({AboutEngineLibraryName, Info.FileVersion()});
    for (const char* Name : {"libavcodec", "libavformat", "libavutil"}) {
        std::string Version;
        for (const TAvLibraryVersion& L : AvLibraries)
            if (L.Name == Name) Version = DotsForCommas(L.Text);
        Rows.push_back({Name, Version});
    }
    return Rows;
}

}  // namespace orv
