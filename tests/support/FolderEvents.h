// Counts what happens to the files of one folder, as the kernel reports it (inotify): how
// often a name was opened, made, renamed into place or closed after writing. Tests use it
// to count the work a program does on its files without timing anything.
#pragma once

#include <map>
#include <string>

namespace orv::test {

class TFolderEvents {
public:
    struct TCounts {
        int Opened = 0;
        int Created = 0;
        int MovedTo = 0;
        int ClosedAfterWriting = 0;
    };

    // Watches Folder (which must exist) from now on.
    explicit TFolderEvents(const std::string& Folder);
    ~TFolderEvents();
    TFolderEvents(const TFolderEvents&) = delete;
    TFolderEvents& operator=(const TFolderEvents&) = delete;

    // Takes the events reported so far (call it now and then during long work, so the
    // kernel's queue never overflows); false when it did overflow.
    bool Poll();
    // The counts of one file name of the folder, all events taken first.
    TCounts For(const std::string& Name);

private:
    int Fd_ = -1;
    bool Overflowed_ = false;
    std::map<std::string, TCounts> Counts_;
};

}  // namespace orv::test
