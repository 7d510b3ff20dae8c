#pragma once
// The shipped language files in a program folder of a window test.

#include <cstdint>
#include <filesystem>
#include <string>

#include "tests/gui/MainWindowTestSupport.h"

namespace orv::test {

inline constexpr std::uint32_t English = 0x0409, French = 0x040C;
// The language files as the build ships them (with their flags).
inline const std::string LanguageResources = ORV_BUILD_DIR "/share/orvandel/lang/";
// The same files as they are kept in the source tree (without flags).
inline const std::string LanguageSources = ORV_SOURCE_DIR "/resources/lang/";

// A program folder holding our two shipped language files in lang/.
inline std::string ProgramWithLanguages(TWindowFixture& F) {
    const std::string P = F.Dir.file("program");
    std::filesystem::create_directories(P + "/lang");
    for (const char* N : {"TRV_0000040C.SPK", "TRV_00000409.SPK"})
        std::filesystem::copy_file(LanguageResources + N, P + "/lang/" + N,
                                   std::filesystem::copy_options::overwrite_existing);
    return P;
}

}  // namespace orv::test
