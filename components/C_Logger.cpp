#include "components/C_Logger.h"

#include <QThread>

#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <typeinfo>

#include <cxxabi.h>

#include "components/C_Logger_Crash.h"
#include "components/C_Logger_Files.h"
#include "components/C_VersionInfo.h"
#include "components/Lang_Languages.h"
#include "engine/base/U_DateTime.h"
#include "engine/base/U_PrintableText.h"

namespace orv {

namespace fs = std::filesystem;

namespace {

std::string DefaultLogFolder() {
    std::string Base;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x == '/') {
        Base = x;
    } else {
        const char* h = std::getenv("HOME");
        Base = std::string(h ? h : "") + "/.local/share";
    }
    return Base + "/Kvu";
}

std::string RunningExeName() {
    std::error_code Ec;
    fs::path p = fs::read_symlink("/proc/self/exe", Ec);
    return Ec ? std::string("orvandel") : p.filename().string();
}

std::string StemOf(const std::string& Name) { return fs::path(Name).stem().string(); }

std::string MakeOSDescription() {
    std::string Pretty;
    std::ifstream f("/etc/os-release");
    for (std::string l; std::getline(f, l);) {
        if (l.rfind("PRETTY_NAME=", 0) == 0) {
            Pretty = l.substr(12);
            if (Pretty.size() >= 2 && Pretty.front() == '"' && Pretty.back() == '"')
                Pretty = Pretty.substr(1, Pretty.size() - 2);
        }
    }
    struct utsname u {};
    std::string Kernel;
    if (::uname(&u) == 0) Kernel = std::string(u.sysname) + " " + u.release + " " + u.machine;
    if (Pretty.empty()) return Kernel;
    return Kernel.empty() ? Pretty : Pretty + " (" + Kernel + ")";
}

std::string TwoDigits(int v) {
    std::string s = std::to_string(v % 100);
    return s.size() < 2 ? "0" + s : s;
}

}  // namespace

TLog::TLog(QObject* Parent, std::string LogFolder, std::string ExeName, std::int32_t InstanceIndex)
    : QObject(Parent), InstanceIndex_(InstanceIndex) {
    LogFolder_ = LogFolder.empty() ? DefaultLogFolder() : std::move(LogFolder);
    while (LogFolder_.size() > 1 && LogFolder_.back() == '/') LogFolder_.pop_back();
    if (ExeName.empty()) ExeName = RunningExeName();
    ExeStem_ = StemOf(ExeName);
    std::error_code Ec;
    fs::create_directories(LogFolder_, Ec);
    if (Ec) TellStderr("the log folder " + OneLineValue(LogFolder_) + " cannot be made (" + Ec.message() + ")");
    CrashBaseName_ = LogFolder_ + "/" + StemOf(ExeName) + "_crash";
    LogFileName = LogFolder_ + "/" + StemOf(ExeName) + ".log";
    OSDescription_ = MakeOSDescription();
    UpdateCrashHandler();
    Add(this, EVT_INFO, std::string(SessionStartedBanner));
}

TLog::~TLog() {
    // Entries other threads posted before the end still belong to this run.
    DeliverPosted();
    Add(this, EVT_INFO, std::string(SessionClosedBanner));
    // The crash file goes only once the run is safely in the log file (or its retry).
    if (Autosave && !SaveToFile(LogFileName).empty() && CrashLog_) {
        Crash_.Close();
        ::unlink(CrashFileName().c_str());
    }
    if (Seen_[EVT_INFO] && OnCloseWithInfo) OnCloseWithInfo(this);
    if (Seen_[EVT_WARNING] && OnCloseWithWarning) OnCloseWithWarning(this);
    if (Seen_[EVT_ERROR] && OnCloseWithError) OnCloseWithError(this);
    if (Seen_[EVT_CRITICAL] && OnCloseWithCritical) OnCloseWithCritical(this);
    CrashHandlerClearFile(CrashFileName());
}

bool TLog::OnOwnerThread() const { return QThread::currentThread() == thread(); }

void TLog::DeliverPosted() {
    if (OnOwnerThread()) DrainPending();
}

void TLog::DrainPending() {
    std::vector<std::pair<TSeverity, std::string>> Taken;
    {
        std::lock_guard<std::mutex> Hold(PendingLock_);
        Taken.swap(Pending_);
    }
    for (auto& [Severity, Text] : Taken) AddOnOwner(Severity, std::move(Text));
}

void TLog::Add(TObject* /*Sender*/, TSeverity Severity, const std::string& Text) {
    if (!OnOwnerThread()) {
        // The queue keeps each thread's order; the owner's event loop is woken once per batch, and
        // whatever is still queued at destruction is taken then, so nothing is lost.
        bool Wake;
        {
            std::lock_guard<std::mutex> Hold(PendingLock_);
            Wake = Pending_.empty();
            Pending_.emplace_back(Severity, Text);
        }
        if (Wake) QMetaObject::invokeMethod(this, [this] { DrainPending(); }, Qt::QueuedConnection);
        return;
    }
    AddOnOwner(Severity, Text);
}

void TLog::AddFmt(TObject* Sender, TSeverity Severity, const std::string& Fmt, const TFmtArgs& Args) {
    Add(Sender, Severity, Format(Fmt, Args));
}

void TLog::AddOnOwner(TSeverity Severity, std::string Text) {
    TLoggedEvent E;
    E.SetSeverity(Severity);
    E.SetTime(Now());
    // Entries carry outside text (volume and file names, tags, library messages): whatever
    // shows or keeps the log (panel, log and crash files, standard error) gets it printable.
    E.SetText(PrintableText(Text));
    E.SetIndex(static_cast<std::int32_t>(Entries_.size()));
    Entries_.push_back(std::move(E));
    LastLogEntry_ = Entries_.back().Text();
    LastLogSeverity_ = Severity;
    if (OnLogEntryAdded) OnLogEntryAdded(this, LastLogSeverity_, LastLogEntry_);
    if (Severity <= EVT_CRITICAL) Seen_[Severity] = true;
    SaveCrashFile(Entries_.back());
}

std::string TLog::CrashFileName() const {
    std::string r = CrashBaseName_;
    if (InstanceIndex_ >= 1) r += "_" + std::to_string(InstanceIndex_);
    return r + ".log";
}

void TLog::SetCrashLog(bool V) {
    CrashLog_ = V;
    if (!V) Crash_.Close();
    UpdateCrashHandler();
}

void TLog::SetInstanceIndex(std::int32_t V) {
    InstanceIndex_ = V;
    UpdateCrashHandler();
}

void TLog::UpdateCrashHandler() {
    if (CrashLog_ && !CrashSaveDisabled_)
        CrashHandlerSetFile(CrashFileName());
    else
        CrashHandlerClearFile(CrashFileName());
}

void TLog::SaveCrashFile(const TLoggedEvent& Added) {
    if (CrashSaveDisabled_ || !CrashLog_) return;
    static const TSeveritySet Crash{EVT_INFO,  EVT_WARNING, EVT_ERROR, EVT_CRITICAL,
                                    EVT_FILE,  EVT_READ,    EVT_WRITE, EVT_UNKNOWN};
    // The file is started with the entries so far (oldest first) when crash saving begins or
    // its name changes; after that each entry is appended, so a long run costs no more per
    // entry than a short one.
    const std::string Name = CrashFileName();
    std::string Why;
    bool Ok;
    if (Crash_.Path() != Name) {
        std::string Bytes;
        for (const TLoggedEvent& E : Entries_)
            if (Crash.Contains(E.Severity())) Bytes += E.AsString() + "\r\n";
        Ok = Crash_.Start(Name, Bytes, Why);
    } else {
        if (!Crash.Contains(Added.Severity())) return;
        Ok = Crash_.Append(Added.AsString() + "\r\n", Why);
    }
    if (Ok) return;
    Crash_.Close();
    CrashSaveDisabled_ = true;
    UpdateCrashHandler();
    TellStderr("the crash file " + OneLineValue(Name) + " cannot be written (" + Why + ")");
    if (!CrashFailureReported_) {
        CrashFailureReported_ = true;
        ErrorFmt("Log file can't be saved on disk. Please select a different location - Current \"%s\"",
                 TFmtArgs{TFmtArg(CrashFileName())});
    }
}

int TLog::FillStrings(std::vector<std::string>& Lines, TSeveritySet Filter, int Limit) const {
    std::vector<const TLoggedEvent*> Sorted;
    Sorted.reserve(Entries_.size());
    for (const auto& e : Entries_) Sorted.push_back(&e);
    std::stable_sort(Sorted.begin(), Sorted.end(),
                     [](const TLoggedEvent* a, const TLoggedEvent* b) { return CompareByTimeDesc(*a, *b) < 0; });
    std::vector<std::string> Top;
    for (const auto* e : Sorted)
        if (Filter.Contains(e->Severity())) Top.push_back(e->AsString());
    int Inserted = static_cast<int>(Top.size());
    Lines.insert(Lines.begin(), std::make_move_iterator(Top.begin()), std::make_move_iterator(Top.end()));
    if (Limit > 0) {
        size_t Keep = std::max<size_t>(static_cast<size_t>(Limit), Entries_.size());
        if (Lines.size() > Keep) Lines.resize(Keep);
    }
    return Inserted;
}

std::string TLog::SaveToFile(const std::string& FileName, std::string* WhyNot) {
    if (FileName.empty() || Entries_.empty()) {
        if (WhyNot) *WhyNot = FileName.empty() ? "no file name" : "the log is empty";
        return {};
    }
    fs::path Name(FileName);
    std::string Folder = Name.parent_path().string();
    while (Folder.size() > 1 && Folder.back() == '/') Folder.pop_back();
    if (Folder.empty()) Folder = LogFolder_;
    std::error_code Ec;
    fs::create_directories(Folder, Ec);
    std::string Bare = Name.filename().string();
    std::string Path;
    std::function<std::string(const std::string&)> Make;
    if (LogFileMode == LFM_DECORELOGFILE) {
        // A later save of the same run (the file opened during the run, then the end) keeps
        // to the file its first save made.
        if (!RunPath_.empty() && fs::path(RunPath_).parent_path() == fs::path(Folder)) {
            Path = RunPath_;
        } else {
            TDateParts t = DecodeDateTime(Now());
            std::string Stamp = TwoDigits(t.Day) + "-" + TwoDigits(t.Month) + "-" + TwoDigits(t.Year) + "_" +
                                TwoDigits(t.Hour) + "-" + TwoDigits(t.Minute) + "-" + TwoDigits(t.Second);
            Path = Folder + "/" + Name.stem().string() + "_" + Stamp + ".log";
        }
    } else {
        Path = Folder + "/" + Bare;
    }
    // The lines this save puts in for the run (incremental mode), kept once it is written.
    std::vector<std::string> RunLines;
    if (LogFileMode == LFM_INCREMENTAL) {
        // Read, prepend and write back under the file's lock, so runs of several instances that
        // close together all end up in the file, none cut into another. A block this run wrote
        // before (the file was saved during the run) is taken out first, so the run is in the
        // file once, whole and newest first.
        Make = [this, &RunLines](const std::string& Old) {
            std::vector<std::string> Lines = SplitLogLines(Old);
            RemoveRunBlock(Lines);
            Lines.insert(Lines.begin(), 2, std::string());
            const int Inserted = FillStrings(Lines, LogFileFilter, LogFileSize);
            RunLines.assign(Lines.begin(), Lines.begin() + std::min<std::ptrdiff_t>(Inserted, std::ssize(Lines)));
            return JoinLogLines(Lines);
        };
    } else {
        Make = [this](const std::string&) {
            std::vector<std::string> Lines;
            FillStrings(Lines, LogFileFilter, LogFileSize);
            return JoinLogLines(Lines);
        };
    }
    std::string Why;
    std::string Written;
    if (LockedRewrite(Path, Make, &Why)) {
        Written = Path;
    } else {
        std::string Retry = LogFileMode == LFM_DECORELOGFILE ? Bare : fs::path(Path).filename().string();
        std::string RetryWhy;
        const bool Ok = LockedRewrite(Retry, Make, &RetryWhy);
        std::error_code Ec;
        const std::string Here = fs::absolute(Retry, Ec).string();
        TellStderr("the log file " + OneLineValue(Path) + " cannot be written (" + Why + ")" +
                   (Ok ? "; it is written to " + OneLineValue(Here) + " instead"
                       : "; neither can " + OneLineValue(Here) + " (" + RetryWhy + ")"));
        if (Ok)
            Written = Here;
        else if (WhyNot)
            *WhyNot = Why;
    }
    if (!Written.empty()) {
        RunPath_ = Written;
        RunBlock_ = std::move(RunLines);
    }
    return Written;
}

void TLog::RemoveRunBlock(std::vector<std::string>& Lines) const {
    if (RunBlock_.empty()) return;
    const auto At = std::search(Lines.begin(), Lines.end(), RunBlock_.begin(), RunBlock_.end());
    if (At == Lines.end()) return;
    // With the two empty lines that parted it from the run before.
    auto End = At + std::ssize(RunBlock_);
    for (int i = 0; i < 2 && End != Lines.end() && End->empty(); ++i) ++End;
    Lines.erase(At, End);
}

void TLog::TellStderr(const std::string& What) {
    if (StderrTold_) return;
    StderrTold_ = true;
    WriteStderrLine(ExeStem_ + ": the log cannot be kept: " + What);
}

void TLog::LogSystemInfo() {
    Info("OS : " + OSDescription_);
    std::error_code Ec;
    fs::path Exe = fs::read_symlink("/proc/self/exe", Ec);
    InfoFmt("ExeName : \"%s\"", TFmtArgs{TFmtArg(Exe.string())});
    TCustomversion_Info Version;
    InfoFmt("Version %s", TFmtArgs{TFmtArg(Version.FileVersion())});
    InfoFmt("System default language : %s", TFmtArgs{TFmtArg(TLAnguage::SystemLanguageText())});
    InfoFmt("User default language : %s", TFmtArgs{TFmtArg(TLAnguage::UserLanguageText())});
}

void TLog::LogException(const std::exception& E) {
    const char* Mangled = typeid(E).name();
    int Status = 0;
    char* Demangled = abi::__cxa_demangle(Mangled, nullptr, nullptr, &Status);
    std::string ClassName = Status == 0 && Demangled ? Demangled : Mangled;
    std::free(Demangled);
    ErrorFmt("Exception %s - %s", TFmtArgs{TFmtArg(ClassName), TFmtArg(std::string(E.what()))});
}

}  // namespace orv
