/*
 * Runs an update check on a worker thread that works from a TJob copy of the properties. The
 * worker waits for the interface to be idle, reads the schedule from the registry store and asks
 * the owner whether to go online. It then performs one GET, stores the time and version of the
 * check, and reports. Every call to the owner's handlers goes through Deliver, which posts it with
 * the injected executor and blocks the worker until it has run. TShared's Stop flag and condition
 * variable let the destructor end every such wait.
 */
#include "components/C_NetUpdater.h"

#include <pthread.h>
#include <sched.h>

#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

#include "components/C_VersionInfo.h"
#include "engine/base/U_Format.h"
#include "engine/files/U_ReplaceTarget.h"
#include "engine/files/U_UnicodeUtils.h"
#include "engine/base/Various_utils.h"

namespace orv {

namespace {

// The two values kept under the save key: the time of the last check as the 8 raw bytes of a
// double, and the version running at that check.
const char* const LastCheckValue = "NetUpdate_LastCheck";
const char* const LastVersionValue = "NetUpdate_LastVersion";

// A registry path without the leading and trailing backslashes the property may carry.
std::string KeyPath(std::string K) {
    while (!K.empty() && K.back() == '\\') K.pop_back();
    while (!K.empty() && K.front() == '\\') K.erase(0, 1);
    return K;
}

// Only S is lowered, so Prefix must be written in lower case; an S shorter than Prefix compares
// unequal.
bool StartsWithNoCase(const std::string& S, const char* Prefix) {
    return LowerAscii(S).compare(0, std::strlen(Prefix), Prefix) == 0;
}

}  // namespace

std::string UpdateAddress(const std::string& Base, const std::string& ControlFile) {
    std::string A = Base;
    if (A.empty() || A.back() != '/') A += '/';
    A += ControlFile;
    // An https base stays https; anything else without a scheme is taken as http.
    if (!StartsWithNoCase(A, "http://") && !StartsWithNoCase(A, "https://")) A = "http://" + A;
    return A;
}

// What the worker and the owner's deliveries share. Alive is read and written on the
// owner's thread only (deliveries run there), so a delivery that arrives after the
// component is gone does nothing.
struct TNetUpdater::TShared {
    std::mutex M;
    std::condition_variable Cv;
    std::atomic<bool> Stop{false};
    bool Alive = true;
    std::uint64_t Delivered = 0;
    THttpFetch Fetch;
};

// A copy of the properties for one check: the owner may change its own afterwards.
struct TNetUpdater::TJob {
    std::shared_ptr<TRegStore> Store;
    TExecutor Post;
    std::function<bool(int)> WaitIdle;
    std::function<TDateTime()> Clock;
    std::string Address, Key, CurrentVersion;
    std::int32_t Days = 0;
    bool Force = false;
    THttpLimits Limits;
};

TNetUpdater::TNetUpdater(std::shared_ptr<TRegStore> Store, TExecutor Post)
    : Store_(std::move(Store)), Post_(std::move(Post)), Shared_(std::make_shared<TShared>()) {
    if (!Store_) Store_ = std::make_shared<TRegStore>();
}

// Stop, Wake and the notification end any wait of the worker, whether on the network, in the idle
// loop or in Deliver, so the join returns. When the destructor runs on the worker itself, the
// worker is detached, because a thread cannot join itself. Alive is cleared last, under the mutex,
// so a posted call that runs later skips its work.
TNetUpdater::~TNetUpdater() {
    Shared_->Stop = true;
    Shared_->Fetch.Wake();
    Shared_->Cv.notify_all();
    if (Worker_.joinable()) {
        if (Worker_.get_id() == std::this_thread::get_id())
            Worker_.detach();
        else
            Worker_.join();
    }
    std::lock_guard<std::mutex> L(Shared_->M);
    Shared_->Alive = false;
}

// Resolution order: an empty name means the executable, an existing path is taken as given,
// otherwise the name is looked up in the program's folder. When nothing is found, CurrentVersion
// is emptied and VersionFileName keeps the name as given.
void TNetUpdater::SetVersionFileName(const std::string& Name) {
    VersionFileName_ = Name;
    TVersionInfo V;
    if (Name.empty()) {
        V.UseExecutable();
    } else if (UniFileExists(Name)) {
        V.SetFileName(Name);
    } else {
        const std::string InProgram = UniExtractFileDir(ExecutablePath(), true) + Name;
        if (!UniFileExists(InProgram)) {
            CurrentVersion_.clear();
            return;
        }
        VersionFileName_ = InProgram;
        V.SetFileName(InProgram);
    }
    CurrentVersion_ = V.FileVersion();
}

std::int32_t TNetUpdater::CompareVersions(const std::string& A, const std::string& B) {
    return ::orv::CompareVersions(A, B);
}

void TNetUpdater::CheckForUpdate(bool Force) {
    // Nothing starts without an address, a file and a key, or while a check runs. Running_ is set
    // before the thread starts and is cleared by the delivered RequesterTerminated.
    if (WebBaseForUpdateFiles.empty() || ControlFile.empty() || SaveKey.empty() || Running_) return;
    if (Worker_.joinable()) Worker_.join();  // the previous check has ended
    auto J = std::make_shared<TJob>();
    J->Store = Store_;
    J->Post = Post_;
    J->WaitIdle = WaitIdle;
    // Without a Clock seam the worker reads the system time.
    J->Clock = Clock ? Clock : std::function<TDateTime()>([] { return Now(); });
    J->Address = UpdateAddress(WebBaseForUpdateFiles, ControlFile);
    J->Key = KeyPath(SaveKey);
    J->CurrentVersion = CurrentVersion_;
    J->Days = DaysBetweenCheck;
    J->Force = Force;
    J->Limits = Limits;
    Running_ = true;
    // The worker holds its own reference to TShared, so the flag, mutex and condition variable
    // stay valid for it and for the posted calls.
    Worker_ = std::thread([this, S = Shared_, J] { Execute(S, J); });
}

void TNetUpdater::WaitForWorker() {
    // Joining from the worker itself would never return, so it is skipped there.
    if (Worker_.joinable() && Worker_.get_id() != std::this_thread::get_id()) Worker_.join();
}

// Returns true only when Call has run: at once on the worker without an executor, or on the
// owner's thread, where the posted wrapper then counts Delivered up. The ticket is the count
// before posting, and the worker sleeps until the count passes it; with one worker posting one
// call at a time, the next increment is this call's. Returns false on a stop, either before
// posting or during the wait.
bool TNetUpdater::Deliver(const std::shared_ptr<TShared>& S, std::function<void()> Call) {
    if (S->Stop) return false;
    if (!Post_) {
        Call();
        return true;
    }
    std::uint64_t Ticket;
    {
        std::lock_guard<std::mutex> L(S->M);
        Ticket = S->Delivered;
    }
    Post_([S, Call = std::move(Call)] {
        bool Alive;
        {
            std::lock_guard<std::mutex> L(S->M);
            Alive = S->Alive;
        }
        // The wrapper counts itself as delivered even when it skips Call, so the worker's wait
        // still ends.
        if (Alive && !S->Stop) Call();
        {
            std::lock_guard<std::mutex> L(S->M);
            ++S->Delivered;
        }
        S->Cv.notify_all();
    });
    std::unique_lock<std::mutex> L(S->M);
    S->Cv.wait(L, [&] { return S->Delivered > Ticket || S->Stop; });
    return S->Delivered > Ticket && !S->Stop;
}

void TNetUpdater::Execute(std::shared_ptr<TShared> S, std::shared_ptr<TJob> J) {
    // Idle priority: the check never competes with the interface or a conversion.
    sched_param Param{};
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &Param);

    // Every exit that is not caused by a stop ends here, delivering RequesterTerminated so a new
    // check may start.
    auto Finish = [&] { Deliver(S, [this] { RequesterTerminated(); }); };

    // 1. Wait for the interface to be idle, in short slices so a stop is seen.
    while (!S->Stop && J->WaitIdle && !J->WaitIdle(100)) {
    }
    if (S->Stop) return;

    // 2, 3. The schedule in the store.
    bool Due = false;
    try {
        // CreateKey makes the key exist before its values are read.
        J->Store->Edit(TRegRoot::CurrentUser, [&](TRegEditor& E) {
            E.CreateKey(J->Key);
            const auto Last = E.Value(J->Key, LastCheckValue);
            if (!Last || Last->Data.size() != 8) {
                Due = true;  // never checked (or a value that is no date)
                return;
            }
            double When = 0;
            std::memcpy(&When, Last->Data.data(), 8);
            // Example with Days 5: a last check at 100.2 and now 105.1 give floor(4.9) = 4, so the
            // check is not due unless the stored version differs from the running one. Now 105.3
            // gives 5, which is due. A NaN When also makes the check due, since the comparison
            // fails.
            const double Current = J->Clock();
            std::string Stored;
            if (auto V = E.Value(J->Key, LastVersionValue)) Stored = V->Text().value_or("");
            // A check stored in the future (the clock went back) does not hold the next one off.
            Due = !(When <= Current) || std::floor(Current - When) >= J->Days || Stored != J->CurrentVersion;
        });
    } catch (const std::exception&) {
        Finish();
        return;
    }
    // Force starts the check whatever the schedule says.
    if (!Due && !J->Force) {
        Finish();
        return;
    }

    // 4. May the check go online.
    auto Can = std::make_shared<bool>(true);
    // Can is reset before the handler runs, so a handler that leaves it alone allows the check. A
    // stop during this delivery ends the worker without Finish.
    if (!Deliver(S, [this, Can] {
            *Can = true;
            if (OnUpdateCheckRequest)
                OnUpdateCheckRequest(*this, *Can);
            else
                DefaultUpdateCheckRequest(*Can);
        }))
        return;
    if (!*Can) {
        Finish();
        return;
    }

    // 5, 6. One GET.
    const THttpReply Reply = S->Fetch.Get(J->Address, J->Limits, S->Stop);
    // Get watches Stop, so a destructor running during the transfer returns here.
    if (S->Stop) return;

    // Each failure clears LatestVersion_ and passes a code: 0 when no status line arrived, the
    // HTTP status when it was not 200, and 100 when the body named no version.
    auto Failure = [&](std::string Reason, std::int32_t Code, std::string Latest) {
        Deliver(S, [this, Reason, Code, Latest] {
            LatestVersion_ = Latest;
            if (OnUpdateCheckFailure)
                OnUpdateCheckFailure(*this, Reason, Code);
            else
                DefaultUpdateCheckFailure(Reason, Code);
        });
    };
    if (!Reply.Ok) {
        Failure(Reply.Error, 0, "");
    } else if (Reply.Status != 200) {
        Failure(Reply.StatusText, Reply.Status, "");
    } else {
        // The body goes through the same splitter and parser as a local control file.
        const TControlInfo Info = ParseControlFile(SplitControlLines(Reply.Body));
        if (Info.Version.empty()) {
            Failure("Tx error: Irrelevant update data", 100, "");
        } else {
            bool Stored = true;
            try {
                // The time is stored as the double's 8 raw bytes, the form the schedule read above
                // expects.
                const double When = J->Clock();
                std::string Bytes(8, '\0');
                std::memcpy(Bytes.data(), &When, 8);
                J->Store->Edit(TRegRoot::CurrentUser, [&](TRegEditor& E) {
                    E.SetValue(J->Key, LastCheckValue, TRegValue::Binary(Bytes));
                    E.SetValue(J->Key, LastVersionValue, TRegValue::String(J->CurrentVersion));
                });
            } catch (const std::exception&) {
                Stored = false;  // a store that cannot be written ends the check without a report
            }
            if (Stored) {
                // An update is available only when the published version is strictly newer than
                // the running one.
                const bool Avail = CompareVersions(Info.Version, J->CurrentVersion) > 0;
                Deliver(S, [this, Info, Avail] {
                    LatestVersion_ = Info.Version;
                    if (Info.HasDate) LatestDate_ = Info.Date;
                    UpdateAvail_ = Avail;
                    if (OnUpdateCheckReport)
                        OnUpdateCheckReport(*this, Avail);
                    else
                        DefaultUpdateCheckReport(Avail);
                });
            }
        }
    }
    Finish();
}

void TNetUpdater::RequesterTerminated() {
    Running_ = false;
}

void TNetUpdater::DefaultUpdateCheckRequest(bool& CanUpdate) {
    // Without an AskYesNo seam the default answer is no, so the check stays offline.
    CanUpdate = AskYesNo && AskYesNo("Do you want to check Internet for an updated version ? ");
}

void TNetUpdater::DefaultUpdateCheckReport(bool Avail) {
    if (!Avail || !AskYesNo) return;
    if (AskYesNo("An updated version is available on Internet. \r\nDo you want to open the download page ?"))
        OpenDownloadPage();
}

void TNetUpdater::DefaultUpdateCheckFailure(const std::string& Reason, std::int32_t Code) {
    if (ShowError)
        ShowError("Unable to reach the Internet update site.\r\n" + Format("%d : %s", {static_cast<int>(Code), Reason}));
}

bool TNetUpdater::UpdateAddressReserved(const std::string& Address) {
    // The host: after "scheme://" and any "user@", up to the port or the path; without a
    // trailing dot.
    std::string Host = Address;
    if (const auto Scheme = Host.find("://"); Scheme != std::string::npos) Host.erase(0, Scheme + 3);
    Host = Host.substr(0, Host.find_first_of("/?#"));
    if (const auto At = Host.rfind('@'); At != std::string::npos) Host.erase(0, At + 1);
    Host = Host.substr(0, Host.find(':'));
    while (!Host.empty() && Host.back() == '.') Host.pop_back();
    Host = LowerAscii(Host);
    return Host == "example" || Host.ends_with(".example");
}

// Here WebBaseForUpdateFiles is the bare site and the control file's name carries the folder. The
// empty version file name takes the running program's version.
void SetupMainWindowNetUpdater(TNetUpdater& U) {
    U.DownloadPage = TNetUpdater::DefaultSite;
    U.WebBaseForUpdateFiles = TNetUpdater::DefaultSite;
    U.ControlFile = "update/orvandel.htm";
    U.DaysBetweenCheck = 5;
    U.SaveKey = "Software\\KVU\\Orvandel\\NetUpdate";
    U.SetVersionFileName("");
}

bool TNetUpdater::OpenURL(const std::string& Address) {
    // Only web pages are handed to the desktop: a control file or a setting can never make
    // the program open a local file or run something.
    if (!StartsWithNoCase(Address, "http://") && !StartsWithNoCase(Address, "https://")) return false;
    // The ShellOpen seam is used when set, the platform's ShellOpen otherwise.
    return ShellOpen ? ShellOpen(Address) : ::orv::ShellOpen(Address);
}

void TNetUpdater::UpdateControlFile(const std::string& ProgramDir) {
    const std::string Dir =
        UniIncludeTrailingBackslash(ProgramDir.empty() ? UniExtractFileDir(ExecutablePath(), true) : ProgramDir);
    const std::string Path = Dir + ControlFile;
    std::vector<std::string> Lines;
    if (UniFileExists(Path)) {
        std::ifstream In(Path, std::ios::binary);
        std::stringstream Ss;
        Ss << In.rdbuf();
        Lines = SplitControlLines(Ss.str());
    }
    const TControlInfo Info = ParseControlFile(Lines);
    // Only a running version newer than the file's first entry is recorded. With 1.2 running and
    // 1.3 stored, the comparison is below zero and nothing is written.
    if (CompareVersions(CurrentVersion_, Info.Version) <= 0) {
        if (ShowMessage)
            ShowMessage(Format("Current version (%s) is lower or equal to the latest version stored in the update "
                               "file (%s) - Update file not modified",
                               {CurrentVersion_, Info.Version}));
        return;
    }
    const TDateParts P = DecodeDateTime(Clock ? Clock() : Now());
    char Stamp[32];
    std::snprintf(Stamp, sizeof Stamp, "%04d/%02d/%02d %02d:%02d:%02d", P.Year, P.Month, P.Day, P.Hour, P.Minute,
                  P.Second);
    // The new entry goes on top, in the version, tab, date form that ParseControlFile reads first,
    // with its date in the columns FixedColumnDate expects.
    Lines.insert(Lines.begin(), CurrentVersion_ + "\t" + Stamp);
    if (std::string Why = ReplaceRefusal(Path); !Why.empty()) {
        if (ShowMessage) ShowMessage(Path + ": cannot be written (" + Why + ")");
        return;
    }
    UniForceDirectories(UniExtractFileDir(Path, false));
    // The content is written to a side file, which is then renamed over Path, so readers see the
    // old file or the new one, never a partial one. A failed write or rename removes the side
    // file.
    const std::string Tmp = Path + ".tmp";
    {
        std::ofstream Out(Tmp, std::ios::binary | std::ios::trunc);
        for (const auto& L : Lines) Out << L << "\r\n";
        if (!Out.flush()) {
            std::remove(Tmp.c_str());
            if (ShowMessage) ShowMessage(Path + ": cannot be written");
            return;
        }
    }
    if (std::rename(Tmp.c_str(), Path.c_str()) != 0) {
        std::remove(Tmp.c_str());
        if (ShowMessage) ShowMessage(Path + ": cannot be written");
    }
}

}  // namespace orv
