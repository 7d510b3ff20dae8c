/*
 * Turns a chosen folder into what a burn needs and checks its limits. Slash-separated paths are
 * split into components, from which the disc folder, the volume name and the output name are
 * taken, with VIDEO_TS parts stripped. It also tells whether a folder holds DVD video and maps the
 * engine's write result codes to texts. It scales progress to a percent and refuses to delete very
 * short folder paths after a burn.
 */
#include "ui/main_window/F_TrevantoMain_Burn_Rules.h"

#include <filesystem>
#include <strings.h>
#include <vector>

#include "ui/main_window/F_TrevantoMain_Convert_Rules.h"

namespace orv {

namespace fs = std::filesystem;

namespace {

// Components of a path, empty ones (doubled or trailing '/') left out.
std::vector<std::string> Components(const std::string& Path) {
    std::vector<std::string> Out;
    std::string Part;
    // The appended '/' flushes the last component, so "/a//b" and "/a/b/" both give {"a", "b"}.
    for (char C : Path + "/") {
        if (C == '/') {
            if (!Part.empty()) Out.push_back(Part);
            Part.clear();
        } else {
            Part += C;
        }
    }
    return Out;
}

bool IsVideoTs(const std::string& Name, bool AnyCase) {
    return AnyCase ? strcasecmp(Name.c_str(), "VIDEO_TS") == 0 : Name == "VIDEO_TS";
}

// The first Max characters of a UTF-8 text (never a character cut in two).
std::string FirstCharacters(const std::string& Text, std::size_t Max) {
    std::size_t Count = 0, I = 0;
    for (; I < Text.size(); ++I) {
        // A continuation byte joins the character before it, so the loop stops only at the lead
        // byte of character Max+1; "héllo" with Max 2 gives "hé" (3 bytes).
        if ((static_cast<unsigned char>(Text[I]) & 0xC0) == 0x80) continue;  // a continuation byte
        if (Count == Max) break;
        ++Count;
    }
    return Text.substr(0, I);
}

}  // namespace

std::string VolumeNameOf(const std::string& DvdFolder, const std::string& MenuTitle) {
    if (!MenuTitle.empty()) return FirstCharacters(MenuTitle, VolumeNameMax);
    std::vector<std::string> Parts = Components(DvdFolder);
    while (!Parts.empty() && IsVideoTs(Parts.back(), false)) Parts.pop_back();
    return Parts.empty() ? std::string() : FirstCharacters(Parts.back(), VolumeNameMax);
}

std::string BurnFolderOf(const std::string& Chosen) {
    std::vector<std::string> Parts = Components(Chosen);
    std::error_code Ec;
    // The chosen VIDEO_TS folder itself: the disc is its parent.
    if (!Parts.empty() && IsVideoTs(Parts.back(), true) && !fs::exists(fs::path(Chosen) / "VIDEO_TS", Ec))
        Parts.pop_back();
    // An absolute path keeps its leading '/', and the result always ends in '/', since callers
    // append "VIDEO_TS" straight to it; an empty relative path gives "./".
    std::string Out = Chosen.rfind('/', 0) == 0 ? "/" : "";
    for (const auto& P : Parts) Out += P + "/";
    return Out.empty() ? "./" : Out;
}

std::string BurnOutputNameOf(const std::string& Chosen) {
    std::vector<std::string> Parts = Components(Chosen);
    while (!Parts.empty() && IsVideoTs(Parts.back(), false)) Parts.pop_back();
    return Parts.empty() ? std::string("Orvandel") : Parts.back();
}

bool FolderHoldsDvdVideo(const std::string& Folder) {
    std::error_code Ec;
    // The IFO may sit at the top of the folder or inside its VIDEO_TS.
    return fs::is_regular_file(fs::path(Folder) / "VIDEO_TS.IFO", Ec) ||
           fs::is_regular_file(fs::path(Folder) / "VIDEO_TS" / "VIDEO_TS.IFO", Ec);
}

const std::vector<std::string>& WriteResultTexts() {
    // The index is the engine's result code; the last text serves every code without its own.
    static const std::vector<std::string> Texts = {
        "Write init ok - write process has started",
        "Write Failed - No files in the folder",
        "Write Failed - IFO / BUP missing",
        "Write Failed - IFO contains invalid data. Will not work on some dvd players",
        "Write Failed - Cannot get access to files",
        "Write Failed - Files are too big to fit on a DVD+/-R(W)",
        "Write Failed - Media is not ready to be written",
        "Write Failed - Erasure of RW media failed",
        "Write Failed - Not enough space in temp folder",
        "Write Failed - Image cannot be built (out of space?)",
        "Write Failed - Media formatting failed",
        "Write Failed - Device is busy",
        "Write Failed - initialization of writing device failed",
        "Write Failed - Failed to start data buffering (out of memory?)",
        "Write Failed - Bad Media",
        "Write maybe good but finalization process has failed",
        "Write Failed - write error or aborted by user",
        "Writing sucessfully completed",
        "Unknown write completion status",
    };
    return Texts;
}

std::string WriteResultText(std::int32_t Result) {
    const std::vector<std::string>& Texts = WriteResultTexts();
    // The last text stands for every result without one of its own.
    if (Result < 0 || static_cast<std::size_t>(Result) + 1 >= Texts.size()) return Texts.back();
    return Texts[static_cast<std::size_t>(Result)];
}

// 65535 is full scale: 32768 gives about 50.0.
double BurnPercent(std::int32_t Value) { return static_cast<double>(Value) * 100.0 / 65535.0; }

bool BurnedFolderDeletable(const std::string& Folder, const std::string& WorkingFolder, const std::string& HomeFolder) {
    // Paths of three characters or fewer, such as "/", are never deleted.
    return Folder.size() > 3 && SafeToEraseFolder(Folder, WorkingFolder, HomeFolder);
}

}  // namespace orv
