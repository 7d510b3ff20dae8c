// The folders a run makes for its output, remembered so that a run that fails removes what
// it made and nothing else: a folder that was there before the run is never removed.
#pragma once

#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

namespace orv {

class TMadeFolders {
public:
    // Makes Path and every missing folder above it; remembers each folder this call made
    // (one that appeared meanwhile by another hand is not counted). False with the reason in
    // Ec when a folder could not be made.
    bool Make(const std::string& Path, std::error_code& Ec);
    // Removes the folders made, the last made first, as far as they are empty and still the
    // folders that were made; then forgets them.
    void RemoveEmpty();
    // Forgets them: they stay (a run that succeeded).
    void Keep() { Made_.clear(); }

    std::vector<std::string> Made() const;

private:
    struct TFolder {
        std::string Path;
        std::uint64_t Device = 0, Inode = 0;
    };
    std::vector<TFolder> Made_;
};

}  // namespace orv
