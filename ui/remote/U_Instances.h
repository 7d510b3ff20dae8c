// Running instances of the program on this machine: a lock file that announces that the
// program runs, and up to MaxInstances slot files under the runtime folder, each held by
// one running instance with an flock. An instance's index is the lowest slot it could take.
#pragma once

#include <string>

#include "ui/remote/F_TrevantoMain_Remote_Rules.h"  // MaxInstances

namespace orv {

// $XDG_RUNTIME_DIR/orvandel (when absolute), else /tmp/orvandel-<uid>.
std::string InstancesFolder();

class TInstanceSlots {
public:
    TInstanceSlots() = default;
    ~TInstanceSlots();
    TInstanceSlots(const TInstanceSlots&) = delete;
    TInstanceSlots& operator=(const TInstanceSlots&) = delete;

    // Makes Folder (0700) when missing, holds the running flag "running.lock" (shared lock)
    // and takes the lowest free slot "slot-N.lock" (exclusive lock, 0 <= N < Max). The index,
    // or -1 when every slot is held by another instance (or the folder cannot be used: then
    // the error is in Error and the caller may run as instance 0).
    int Acquire(const std::string& Folder, int Max = MaxInstances);
    int Index() const { return Index_; }
    const std::string& Error() const { return Error_; }
    // Gives the slot and the running flag back (also done by the destructor).
    void Release();

private:
    int RunningFd_ = -1;
    int SlotFd_ = -1;
    int Index_ = -1;
    std::string Error_;
};

}  // namespace orv
