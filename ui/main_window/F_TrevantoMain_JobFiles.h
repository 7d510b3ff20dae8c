// What a job wrote in its DVD folder, recorded when it wrote it, and the removal of exactly
// that after a burn ("Delete files after burn"): the disc's files in VIDEO_TS, the copies of
// the originals in ORIGINAL, and the folders the job made as far as they are then empty.
// Everything else in the DVD folder (the user's film, its subtitles, a project file, a folder
// that was there before) stays. Files and folders are known by their identity (device and
// inode) and reached only through folders opened without following a link, so a file put
// in the place of a recorded one, or a link put in the place of a folder, is never removed.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace orv {

class TJobFiles {
public:
    struct TFile {
        std::string Name;
        std::uint64_t Device = 0, Inode = 0;
    };

    void Clear() { *this = TJobFiles(); }
    // The job's DVD folder (the folder holding VIDEO_TS) and whether the job made it; its
    // identity is taken now.
    void SetDvdFolder(const std::string& Folder, bool Made);
    // Records the subfolder Sub of the DVD folder (one name): whether the job made it, and the
    // files of it the job wrote (their identity taken now, so the call belongs right after
    // they were written; names that are not regular files there are left out).
    void RecordFolder(const std::string& Sub, bool Made, const std::vector<std::string>& Names);
    // The same with identities the writer took itself.
    void RecordFolder(const std::string& Sub, bool Made, const std::vector<TFile>& Files);

    const std::string& DvdFolder() const { return Dvd_.Path; }
    bool Empty() const { return Dvd_.Path.empty(); }

    // What the removal did.
    struct TRemoval {
        bool FolderRemoved = false;  // the DVD folder itself went
        bool FolderKept = false;     // it stays (see KeptWhy)
        std::string KeptWhy;         // "it was there before this job" or "it holds files this job did not write"
        std::vector<std::string> Removed;  // paths removed (files, then folders)
        // Entries left that this job did not write: names relative to the DVD folder
        // ("notes.txt", "ORIGINAL/film.mkv", "VIDEO_TS/" for a folder it did not make).
        std::vector<std::string> Kept;
        std::vector<std::pair<std::string, std::string>> Failed;  // path and the system's reason
    };
    // Removes what was recorded and still is what was recorded.
    TRemoval Remove() const;

private:
    struct TFolder {
        std::string Path;  // the DVD folder: with a trailing '/'; a subfolder: its name
        bool Made = false;
        std::uint64_t Device = 0, Inode = 0;
        std::vector<TFile> Files;
    };
    TFolder Dvd_;
    std::vector<TFolder> Subs_;
};

// The files of a DVD-Video disc in Folder (its VIDEO_TS): IFO, BUP and VOB names, regular
// files only.
std::vector<std::string> DiscFileNames(const std::string& Folder);

}  // namespace orv
