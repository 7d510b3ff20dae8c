/*
 * Each file dialog gets a start folder, and a folder that is missing is walked up to the nearest
 * one that exists. TDialogFolders holds the documents folder and the folders last chosen.
 * AddChosen and ProjectChosen record those folders, and AddFolder and ProjectFolder use them only
 * while the remember-last-folder setting is on.
 */
#include "ui/main_window/F_TrevantoMain_DialogFolders.h"

#include <cstdlib>

#include "engine/files/U_UnicodeUtils.h"
#include "engine/project/U_VTHelper.h"
#include "ui/settings/U_TrevantoSettings.h"

namespace orv {

namespace {

std::string FolderOf(const std::string& Path) { return ExcludeTrailingSeparator(UniExtractFileDir(Path, true)); }

}  // namespace

std::string ExistingFolder(const std::string& Path) {
    // A relative or empty path is not walked up: it is kept only if it exists exactly as given.
    if (Path.empty() || Path.front() != '/') return UniDirectoryExists(Path) ? Path : std::string();
    std::string P = ExcludeTrailingSeparator(Path);
    // For example, with "/a/b/c" missing the loop tries "/a/b", then "/a", then "/". If even "/"
    // is missing, the result is "".
    while (!UniDirectoryExists(P)) {
        if (P == "/") return std::string();
        const std::size_t Slash = P.find_last_of('/');
        P = Slash == 0 ? std::string("/") : P.substr(0, Slash);
    }
    return P;
}

TDialogFolders::TDialogFolders(std::string Documents) : Documents_(std::move(Documents)) {
    if (Documents_.empty()) {
        const char* Home = std::getenv("HOME");
        // HOME is used only when it is an absolute path; otherwise the start is the root.
        Documents_ = Home && *Home == '/' ? Home : "/";
    }
}

std::string TDialogFolders::AddFolder(const TTrevantoSettings& Settings) const {
    const std::string& Start = Settings.Gen_RememberLastOpenedFolder && !LastAdd_.empty() ? LastAdd_ : Documents_;
    return ExistingFolder(Start);
}

std::string TDialogFolders::ProjectFolder(const TTrevantoSettings& Settings) const {
    const std::string& Start =
        Settings.Gen_RememberLastOpenedFolder && !LastProject_.empty() ? LastProject_ : Settings.Gen_Workingfolder;
    return ExistingFolder(Start);
}

std::string TDialogFolders::SubtitleFolder(const TVideoSegmentstorage& Title) {
    // A title with no file, or whose first file has no cluster, gives "".
    if (Title.FileSet().Count() == 0 || Title.FileSet().GetItem(0).Cluster().Count() == 0) return std::string();
    return ExistingFolder(FolderOf(Title.FileSet().GetItem(0).Cluster().GetItem(0).FileName));
}

void TDialogFolders::AddChosen(const std::string& Path) {
    // An empty Path, as when a dialog is cancelled, keeps the folder recorded before.
    if (!Path.empty()) LastAdd_ = FolderOf(Path);
}

void TDialogFolders::ProjectChosen(const std::string& Path) {
    if (!Path.empty()) LastProject_ = FolderOf(Path);
}

}  // namespace orv
