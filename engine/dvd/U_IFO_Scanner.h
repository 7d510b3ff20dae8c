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

}  // namespace orv
