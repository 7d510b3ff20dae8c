#include "components/C_BrowseTree_Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "components/C_BrowseTree.h"

namespace orv {

namespace {

// Reads and writes wait as usual once the file is open.
int Blocking(int Fd) {
    const int Fl = ::fcntl(Fd, F_GETFL);
    if (Fl < 0 || ::fcntl(Fd, F_SETFL, Fl & ~O_NONBLOCK) != 0) {
        ::close(Fd);
        return -1;
    }
    return Fd;
}

int RegularOnly(int Fd) {
    if (Fd < 0) return -1;
    struct stat St {};
    if (::fstat(Fd, &St) != 0 || !S_ISREG(St.st_mode)) {
        ::close(Fd);
        return -1;
    }
    return Blocking(Fd);
}

}  // namespace

bool TFd::Close() {
    if (Fd_ < 0) return true;
    const int R = ::close(std::exchange(Fd_, -1));
    return R == 0 || errno == EINTR;
}

void TFd::Reset() {
    if (Fd_ >= 0) ::close(std::exchange(Fd_, -1));
}

bool IsSingleComponent(const std::string& Name) {
    return !Name.empty() && Name != "." && Name != ".." && Name.find('/') == std::string::npos &&
           Name.find('\0') == std::string::npos;
}

bool HasParentComponent(const std::string& Path) {
    size_t Begin = 0;
    while (Begin <= Path.size()) {
        size_t End = Path.find('/', Begin);
        if (End == std::string::npos) End = Path.size();
        if (Path.compare(Begin, End - Begin, "..") == 0 && End - Begin == 2) return true;
        Begin = End + 1;
    }
    return false;
}

int OpenBelow(int Dir, const std::string& Name, bool AsFolder) {
    if (Dir < 0 || !IsSingleComponent(Name)) return -1;
    int Fd;
    do {
        Fd = ::openat(Dir, Name.c_str(),
                      O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | (AsFolder ? O_DIRECTORY : 0));
    } while (Fd < 0 && errno == EINTR);
    if (Fd < 0) return -1;
    return AsFolder ? Blocking(Fd) : RegularOnly(Fd);
}

int OpenListFile(const std::string& Path) {
    if (Path.empty()) return -1;
    int Fd;
    do {
        Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (Fd < 0 && errno == EINTR);
    return RegularOnly(Fd);
}

void TakeFindData(const TUniFindData& Data, TFileEntry& Entry) {
    Entry.Attributes = Data.Attributes;
    Entry.Mode = Data.Mode;
    Entry.LastAccessTime = Data.LastAccessTime;
    Entry.LastWriteTime = Data.LastWriteTime;
    Entry.CreationTime = Data.CreationTime;
    Entry.Size = Data.Size;
    Entry.Device = Data.Device;
    Entry.Inode = Data.Inode;
}

}  // namespace orv
