// The program's logger: keeps every entry of the run, accepts reports from any thread
// (they are handed to the thread that owns the logger and keep their order), adds every
// entry to a crash file as it comes and writes the log file when it is destroyed.
#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "components/C_Logger_Files.h"
#include "engine/base/U_Format.h"
#include "engine/base/U_LogConsts.h"
#include "engine/base/U_Object.h"

namespace orv {

class TLog : public QObject, public TObject {
public:
    using TNotifyEvent = std::function<void(TObject* Sender)>;

    // LogFolder empty: "Kvu" below $XDG_DATA_HOME (else ~/.local/share). ExeName empty: the
    // running executable's file name. The folder is created when missing. InstanceIndex names
    // the crash file from the first entry on, so a starting instance never writes over the
    // crash file of another one.
    explicit TLog(QObject* Parent = nullptr, std::string LogFolder = {}, std::string ExeName = {},
                  std::int32_t InstanceIndex = 0);
    ~TLog() override;
    TLog(const TLog&) = delete;
    TLog& operator=(const TLog&) = delete;

    // Adding, from any thread. A finished text is taken as it stands; only the Fmt variants format.
    void Add(TObject* Sender, TSeverity Severity, const std::string& Text);
    void AddFmt(TObject* Sender, TSeverity Severity, const std::string& Fmt, const TFmtArgs& Args);
    void Info(const std::string& Text) { Add(this, EVT_INFO, Text); }
    void Warning(const std::string& Text) { Add(this, EVT_WARNING, Text); }
    void Error(const std::string& Text) { Add(this, EVT_ERROR, Text); }
    void InfoFmt(const std::string& Fmt, const TFmtArgs& Args) { AddFmt(this, EVT_INFO, Fmt, Args); }
    void WarningFmt(const std::string& Fmt, const TFmtArgs& Args) { AddFmt(this, EVT_WARNING, Fmt, Args); }
    void ErrorFmt(const std::string& Fmt, const TFmtArgs& Args) { AddFmt(this, EVT_ERROR, Fmt, Args); }
    void AddCheck(const std::string& Caption, bool Checked) { Info((Checked ? "[X] " : "[ ] ") + Caption); }
    // A receiver for engine objects' log callbacks.
    TLogFmtEvent FmtReceiver() {
        return [this](TObject* S, TSeverity V, const std::string& F, const TFmtArgs& A) { AddFmt(S, V, F, A); };
    }

    void LogSystemInfo();
    void LogException(const std::exception& E);

    // Reading (owner thread). Entry 0 is the newest.
    int EntryCount() const { return static_cast<int>(Entries_.size()); }
    const TLoggedEvent& GetEntry(int i) const { return Entries_[Entries_.size() - 1 - static_cast<size_t>(i)]; }
    const std::string& LastLogEntry() const { return LastLogEntry_; }
    TSeverity LastLogSeverity() const { return LastLogSeverity_; }
    const std::string& OSDescription() const { return OSDescription_; }
    const std::string& LogFolder() const { return LogFolder_; }

    // Hands every entry other threads have posted so far to the log (owner thread).
    void DeliverPosted();

    // Files.
    // Writes the log file (also during the run: a later save of the same run replaces what an
    // earlier one wrote; the crash file goes on). Returns the path written, "" when none (Why:
    // the reason).
    std::string SaveToFile(const std::string& FileName, std::string* Why = nullptr);
    std::string CrashFileName() const;
    // Inserts the line forms of the entries in Filter at the top of Lines, newest first, then
    // keeps at most max(Limit, entry count) lines when Limit > 0. Returns the lines inserted.
    int FillStrings(std::vector<std::string>& Lines, TSeveritySet Filter, int Limit) const;

    // Properties.
    bool CrashLog() const { return CrashLog_; }
    void SetCrashLog(bool V);
    std::int32_t InstanceIndex() const { return InstanceIndex_; }
    void SetInstanceIndex(std::int32_t V);
    std::string LogFileName;
    TLogFileMode LogFileMode = LFM_NORMAL;
    std::int32_t LogFileSize = 0;
    TSeveritySet LogFileFilter = TSeveritySet::All();
    TSeveritySet Filter = TSeveritySet::All();
    std::int32_t LogSize = 0;
    std::string DateFormat = "hh:nn:ss";
    bool Autosave = true;

    TNotifyEvent OnCloseWithInfo, OnCloseWithError, OnCloseWithWarning, OnCloseWithCritical;
    TLogAddEvent OnLogEntryAdded;

private:
    bool OnOwnerThread() const;
    void AddOnOwner(TSeverity Severity, std::string Text);
    void DrainPending();
    void SaveCrashFile(const TLoggedEvent& Added);
    void UpdateCrashHandler();
    // Takes out of Lines the block an earlier save of this run wrote (incremental mode).
    void RemoveRunBlock(std::vector<std::string>& Lines) const;
    // Tells stderr, once a run, that the log cannot be kept where it belongs.
    void TellStderr(const std::string& What);

    std::string LogFolder_;
    std::string CrashBaseName_;
    std::string ExeStem_;
    std::string OSDescription_;
    std::vector<TLoggedEvent> Entries_;  // oldest first
    std::string LastLogEntry_;
    TSeverity LastLogSeverity_ = EVT_INFO;
    bool CrashLog_ = true;
    std::int32_t InstanceIndex_ = 0;
    bool Seen_[4] = {false, false, false, false};
    bool CrashSaveDisabled_ = false;
    bool CrashFailureReported_ = false;
    bool StderrTold_ = false;
    TCrashJournal Crash_;
    // What the last save of this run wrote: the file, and the run's lines in it (incremental).
    std::string RunPath_;
    std::vector<std::string> RunBlock_;
    // Entries other threads handed over, oldest first, until the owner thread takes them.
    std::mutex PendingLock_;
    std::vector<std::pair<TSeverity, std::string>> Pending_;
};

}  // namespace orv
