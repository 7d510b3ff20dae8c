/*
 * Names a conversion run's threads and finds them again by reading each thread's name from this
 * process's per-thread folders in /proc.
 */
#include "engine/convert/U_av_convert_50_RunThreads.h"

#include <pthread.h>

#include <cstdlib>
#include <fstream>

#include "engine/files/U_UnicodeUtils_Find.h"

namespace orv {

std::string RunThreadName(int WorkerTid) { return "orvconv-" + std::to_string(WorkerTid); }

// Linux thread names hold 15 bytes and the terminator, so a longer name is cut rather than
// refused.
void NameCallingThread(const std::string& Name) { ::pthread_setname_np(::pthread_self(), Name.substr(0, 15).c_str()); }

std::vector<int> ThreadsNamed(const std::string& Name) {
    std::vector<int> Found;
    TUniFindData Task;
    TUniFindHandle Search = UniFindFirstFile("/proc/self/task/*", Task);
    if (!Search.Valid()) return Found;
    do {
        char* End = nullptr;
        // Entries that are not wholly digits are skipped.
        const long Tid = std::strtol(Task.Name.c_str(), &End, 10);
        if (Tid <= 0 || *End != '\0') continue;
        // A thread that ended since the folder was read has no name to read.
        std::ifstream Comm("/proc/self/task/" + Task.Name + "/comm");
        std::string Own;
        // getline drops the trailing newline of comm, and Name is cut to 15 bytes the way the
        // kernel stored it.
        if (std::getline(Comm, Own) && Own == Name.substr(0, 15)) Found.push_back(static_cast<int>(Tid));
    } while (UniFindNextFile(Search, Task));
    return Found;
}

}  // namespace orv
