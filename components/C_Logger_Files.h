// File helpers of the logger: whole-file writes that other instances cannot interleave, and
// the crash file kept by appending.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace orv {

// The lines joined, each ended by CR LF.
std::string JoinLogLines(const std::vector<std::string>& Lines);
// Splits at LF, dropping a CR before it; a last empty piece is not a line.
std::vector<std::string> SplitLogLines(const std::string& Text);

// Under an exclusive lock of the file (flock), hands its present content ("" when it did not
// exist) to Make and replaces the content by Make's result. False when the file cannot be
// opened, locked or written, or is not a regular file (then it is left as it is).
// Why, when given, receives the reason of a failure.
bool LockedRewrite(const std::string& Path, const std::function<std::string(const std::string& Old)>& Make,
                   std::string* Why = nullptr);

// The crash file as it is kept during a run: started once with the entries so far, then
// every entry is appended, so keeping it current costs the same however long the log is.
class TCrashJournal {
public:
    TCrashJournal() = default;
    ~TCrashJournal() { Close(); }
    TCrashJournal(const TCrashJournal&) = delete;
    TCrashJournal& operator=(const TCrashJournal&) = delete;

    // Makes Path hold Bytes alone and keeps it open for appending. False with the reason when
    // Path cannot be written or is not a regular file (a folder, a FIFO, a device).
    bool Start(const std::string& Path, const std::string& Bytes, std::string& Why);
    bool Append(const std::string& Bytes, std::string& Why);
    void Close();
    // The file being kept; empty when none.
    const std::string& Path() const { return Path_; }

private:
    int Fd_ = -1;
    std::string Path_;
};

}  // namespace orv
