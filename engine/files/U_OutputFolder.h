// The DVD-Video folder a conversion writes into, held by one run for its whole life.
//
// A run claims the folder through a lock file (flock) that stays locked until the run
// releases it, however it ends; a second run into the same folder is refused at once.
// Claiming also removes what an earlier disc left there: its IFO and BUP files first,
// so the folder stops being a disc before any VOB is touched, then its VOB files and
// the temporary files of an interrupted run. Files of other names are never touched.
#pragma once

#include <string>
#include <vector>

#include "engine/files/U_HeldFolder.h"

namespace orv {

// The lock file's name inside the folder; it exists only while a run holds the folder
// (or after a run was killed, when it is taken over by the next run).
inline constexpr const char* OutputFolderLockName = ".Orvandel.lock";

// Names (in any case) of the files a run writes into the folder.
// IFO and BUP files: VIDEO_TS.IFO/BUP, VTS_nn_0.IFO/BUP.
bool IsNavigationFileName(const std::string& Name);
// VOB files: VIDEO_TS.VOB, VTS_nn_k.VOB (k 0 to 9).
bool IsVideoObjectFileName(const std::string& Name);
// Temporary files: "Muxer.Tmp" and an IFO or BUP name followed by ".tmp".
bool IsRunTemporaryFileName(const std::string& Name);

// The first of Files that lies in Folder under a name a run writes or removes there
// (an earlier disc's VOB or IFO used as an input); empty when there is none. Such a run
// would remove its own input before reading it.
std::string InputInOutputFolder(const std::string& Folder, const std::vector<std::string>& Files);

// The first of DiscFolder, DiscFolder/VIDEO_TS and DiscFolder/AUDIO_TS (then the folders
// named in More, below DiscFolder) that is a symbolic link (the name as given); empty when none
// is. A run writes, and clears an earlier disc, only in folders of its own: a link would carry
// both to wherever it points.
std::string LinkedOutputFolder(const std::string& DiscFolder, const std::vector<std::string>& More = {});
// The refusal of such a folder: "Cannot use the output folder PATH: it is a symbolic link".
std::string LinkedOutputFolderError(const std::string& Folder);

class TOutputFolder {
public:
    TOutputFolder() = default;
    ~TOutputFolder() { Release(); }
    TOutputFolder(const TOutputFolder&) = delete;
    TOutputFolder& operator=(const TOutputFolder&) = delete;

    // Creates the folder when missing, opens it (held from then on: every later file of
    // the run is made and removed in the folder opened here, whatever its name leads to
    // later), locks it and removes the files of an earlier disc. False with the reason in
    // Error; "output folder in use" when another run holds it. Nothing is removed from a
    // folder that could not be locked. The folder and the one holding it (the disc folder)
    // must not be symbolic links.
    bool Claim(const std::string& Folder, std::string& Error);
    // Removes every file of the run's names (IFO and BUP files first, then VOB and
    // temporary files) from the held folder. False with the first failure in Error; the
    // others are still tried.
    bool RemoveDiscFiles(std::string& Error);
    // Unlocks the folder and removes the lock file.
    void Release();

    bool Claimed() const { return Fd_ >= 0; }
    const std::string& Folder() const { return Folder_; }
    // The folder opened by Claim; null when none is claimed.
    const THeldFolderPtr& Held() const { return Held_; }

private:
    std::string Folder_;  // with a trailing '/'
    THeldFolderPtr Held_;
    int Fd_ = -1;  // the lock file
};

}  // namespace orv
