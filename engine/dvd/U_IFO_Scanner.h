// The VIDEO_TS folder scanner: lists the DVD-Video files a folder holds, in
// disc order (video manager first, then each title set), finding names without
// regard to case so that folders copied from discs are read too.
#pragma once

#include <string>
#include <vector>

namespace orv {

class TTitleSetReAllocator {
public:
    // Scans Folder (a trailing delimiter is added when missing).
    explicit TTitleSetReAllocator(const std::string& Folder);

    // Replaces the contents of List with the full paths of the files found.
    void GetFileList(std::vector<std::string>& List) const;

    const std::string& Folder() const { return Folder_; }
    const std::vector<std::string>& Files() const { return Files_; }

private:
    void Scan();

    std::string Folder_;
    std::vector<std::string> Files_;
};

// The title sets of a DVD-Video folder as inputs, one title each. Path names a folder
// holding VIDEO_TS, a VIDEO_TS folder (any folder with DVD-Video files), its VIDEO_TS.IFO
// or VIDEO_TS.BUP, or one title set's IFO. Ifos receives the IFO of every title set the
// folder holds, in number order (the one IFO for a title set's own). False, with Ifos
// empty, when Path is none of these (an ordinary media file, say).
bool DvdTitleSetFiles(const std::string& Path, std::vector<std::string>& Ifos);

}  // namespace orv
