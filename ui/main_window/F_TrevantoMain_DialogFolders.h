// Where the main window's file dialogs start: the add dialog in the documents folder, the
// project dialogs in the working folder (each where it was last when "Remember last folder" is
// set), the subtitle dialog in the folder of the title's first file. A folder that does not
// exist gives way to the nearest one above it that does.
#pragma once

#include <string>

namespace orv {

class TTrevantoSettings;
class TVideoSegmentstorage;

// The nearest existing folder of Path (Path itself when it is one); "" when none is.
std::string ExistingFolder(const std::string& Path);

class TDialogFolders {
public:
    // Documents is the user's documents folder ("" : the home folder).
    explicit TDialogFolders(std::string Documents);

    std::string AddFolder(const TTrevantoSettings& Settings) const;
    std::string ProjectFolder(const TTrevantoSettings& Settings) const;
    static std::string SubtitleFolder(const TVideoSegmentstorage& Title);

    // The user chose files in a dialog: the folder it ends in.
    void AddChosen(const std::string& Path);
    void ProjectChosen(const std::string& Path);

private:
    std::string Documents_;
    std::string LastAdd_, LastProject_;
};

}  // namespace orv
