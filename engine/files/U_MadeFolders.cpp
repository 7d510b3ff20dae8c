/*
 * Make walks Path one component at a time, creating each prefix with mkdir and recording only
 * those it made, with their device and inode. RemoveEmpty later removes the recorded folders in
 * reverse order, and only where the same folder still stands at that path.
 */
#include "engine/files/U_MadeFolders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace orv {

bool TMadeFolders::Make(const std::string& Path, std::error_code& Ec) {
    Ec.clear();
    if (Path.empty()) {
        Ec = std::make_error_code(std::errc::no_such_file_or_directory);
        return false;
    }
    // Every prefix ending before a '/', then the whole path.
    std::string Prefix;
    size_t Begin = 0;
    // Example: "a/b/c" tries "a", "a/b", "a/b/c"; Begin <= size lets the last component after the
    // final '/' be handled, and empty, "." and ".." components (as in "/a" or "a//b/") are
    // skipped.
    while (Begin <= Path.size()) {
        size_t End = Path.find('/', Begin);
        if (End == std::string::npos) End = Path.size();
        Prefix = Path.substr(0, End);
        const std::string Name = Path.substr(Begin, End - Begin);
        Begin = End + 1;
        if (Name.empty() || Name == "." || Name == "..") continue;
        if (::mkdir(Prefix.c_str(), 0777) == 0) {
            struct stat St {};
            if (::lstat(Prefix.c_str(), &St) == 0)
                Made_.push_back({Prefix, static_cast<std::uint64_t>(St.st_dev), static_cast<std::uint64_t>(St.st_ino)});
            continue;
        }
        const int Err = errno;
        // What is there already must be a folder (the user's path may lead through links).
        struct stat St {};
        if (Err == EEXIST && ::stat(Prefix.c_str(), &St) == 0 && S_ISDIR(St.st_mode)) continue;
        // An existing entry that is not a folder reports ENOTDIR rather than EEXIST.
        Ec = std::error_code(Err == EEXIST ? ENOTDIR : Err, std::generic_category());
        return false;
    }
    return true;
}

void TMadeFolders::RemoveEmpty() {
    for (auto It = Made_.rbegin(); It != Made_.rend(); ++It) {
        struct stat St {};
        // rmdir removes only an empty folder and never a link.
        if (::lstat(It->Path.c_str(), &St) == 0 && S_ISDIR(St.st_mode) &&
            static_cast<std::uint64_t>(St.st_dev) == It->Device && static_cast<std::uint64_t>(St.st_ino) == It->Inode)
            ::rmdir(It->Path.c_str());
    }
    Made_.clear();
}

std::vector<std::string> TMadeFolders::Made() const {
    std::vector<std::string> R;
    for (const TFolder& F : Made_) R.push_back(F.Path);
    return R;
}

}  // namespace orv
