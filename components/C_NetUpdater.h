// The update checker: on request, and at most once per schedule, a worker thread fetches a
// small control file with one HTTP/1.0 GET, reads the latest published version from it,
// stores the time and version of the check in the registry store and reports whether an
// update is available. The reply only informs: nothing is downloaded or run.
//
// Events (request, report, failure) reach the owner through an executor it injects, which
// runs a call on the owner's thread; the worker waits for each delivery, but a stop (the
// destructor) ends that wait, and the transfer is bounded by timeouts and aborted on stop.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/U_DateTime.h"
#include "platform/RegStore.h"

namespace orv {

// One HTTP GET: the status line, the status code and the body (bounded), or a client error.
struct THttpReply {
    bool Ok = false;            // a status line arrived
    int Status = 0;
    std::string StatusText;     // "HTTP/1.0 404 Not Found"
    std::string Body;
    std::string Error;          // the client's message when no status arrived
};

struct THttpLimits {
    long ConnectTimeoutMs = 10000;
    long TotalTimeoutMs = 30000;
    std::size_t MaxBody = 64 * 1024;
};

// Fetches Url (http or https only) with HTTP/1.0, cookies off, no redirects followed.
// Stop is polled while waiting; a set Stop aborts at once (Wake interrupts the wait).
class THttpFetch {
public:
    THttpFetch();
    ~THttpFetch();
    THttpFetch(const THttpFetch&) = delete;
    THttpFetch& operator=(const THttpFetch&) = delete;
    THttpReply Get(const std::string& Url, const THttpLimits& Limits, const std::atomic<bool>& Stop);
    // Wakes a Get waiting on the network (from any thread).
    void Wake();

private:
    struct TImpl;
    std::unique_ptr<TImpl> Impl_;
};

// What a control file says.
struct TControlInfo {
    std::string Version;   // empty when no line could be read
    TDateTime Date = 0;
    bool HasDate = false;  // false: the date is left as it was
};
TControlInfo ParseControlFile(const std::vector<std::string>& Lines);
std::vector<std::string> SplitControlLines(const std::string& Body);

// Base, a "/" when it does not end in one, and the file; "http://" in front when the
// address names neither http:// nor https://.
std::string UpdateAddress(const std::string& Base, const std::string& ControlFile);

class TNetUpdater {
public:
    using TExecutor = std::function<void(std::function<void()>)>;

    // Store: the registry store (the user's when none). Post runs a call on the owner's
    // thread (later or at once); without one, calls run on the worker.
    explicit TNetUpdater(std::shared_ptr<TRegStore> Store = nullptr, TExecutor Post = nullptr);
    virtual ~TNetUpdater();
    TNetUpdater(const TNetUpdater&) = delete;
    TNetUpdater& operator=(const TNetUpdater&) = delete;

    // Properties.
    bool CheckOnFirstLaunch() const { return true; }
    bool CheckIfVersionChange() const { return true; }
    bool SimpleUpdate = true;
    std::string DownloadPage = DefaultSite;
    std::string WebBaseForUpdateFiles = std::string(DefaultSite) + "/update";
    std::string ControlFile = "appname.htm";
    std::int32_t DaysBetweenCheck = 3;
    std::string SaveKey = "Software\\KVU\\appname\\";
    THttpLimits Limits;

    const std::string& VersionFileName() const { return VersionFileName_; }
    // The running program when empty; the file when it exists; else that name in the
    // program's folder (which the property then holds); CurrentVersion is its version.
    void SetVersionFileName(const std::string& Name);
    const std::string& CurrentVersion() const { return CurrentVersion_; }
    void SetCurrentVersion(std::string Version) { CurrentVersion_ = std::move(Version); }

    // Events, on the owner's thread.
    std::function<void(TNetUpdater&, bool& CanUpdate)> OnUpdateCheckRequest;
    std::function<void(TNetUpdater&, bool UpdateAvail)> OnUpdateCheckReport;
    std::function<void(TNetUpdater&, const std::string& Reason, std::int32_t Code)> OnUpdateCheckFailure;

    // Seams for the default handlers and for tests: a yes/no question, an error message,
    // opening an address (false: it could not be handed to the desktop; an owner whose opener
    // reports a late failure itself returns true once it is handed over; unset: ShellOpen),
    // the interface being idle (waits up to the time given), the clock.
    std::function<bool(const std::string&)> AskYesNo;
    std::function<void(const std::string&)> ShowError;
    std::function<void(const std::string&)> ShowMessage;
    std::function<bool(const std::string&)> ShellOpen;
    std::function<bool(int TimeoutMs)> WaitIdle;
    std::function<TDateTime()> Clock;

    // Results of the last check.
    const std::string& LatestVersion() const { return LatestVersion_; }
    TDateTime LatestDate() const { return LatestDate_; }
    bool UpdateAvail() const { return UpdateAvail_; }
    bool Running() const { return Running_; }

    // Starts a check on a worker when the base, file and key are set and none runs.
    void CheckForUpdate(bool Force);
    // Waits until the worker has ended. Only where deliveries do not need the caller's
    // thread (no executor, or an executor served by another thread): a worker waiting for
    // a delivery to this thread would wait for ever.
    void WaitForWorker();

    static std::int32_t CompareVersions(const std::string& A, const std::string& B);
    // Rewrites the control file below ProgramDir (the running program's folder when empty).
    void UpdateControlFile(const std::string& ProgramDir = "");
    // Opens an http or https address with the desktop's handler; anything else is refused.
    bool OpenURL(const std::string& Address);
    bool OpenDownloadPage() { return OpenURL(DownloadPage); }

    static constexpr const char* DefaultSite = "http://www.kvu.example";
    // The address of the control file lies under the reserved ".example" domain, which never
    // resolves (the default before a real server is set): a check could only fail.
    bool AddressReserved() const { return UpdateAddressReserved(WebBaseForUpdateFiles); }
    static bool UpdateAddressReserved(const std::string& Address);

protected:
    virtual void DefaultUpdateCheckReport(bool UpdateAvail);
    virtual void DefaultUpdateCheckRequest(bool& CanUpdate);
    virtual void DefaultUpdateCheckFailure(const std::string& Reason, std::int32_t Code);
    virtual void RequesterTerminated();

private:
    struct TShared;
    struct TJob;
    void Execute(std::shared_ptr<TShared> S, std::shared_ptr<TJob> J);
    bool Deliver(const std::shared_ptr<TShared>& S, std::function<void()> Call);

    std::shared_ptr<TRegStore> Store_;
    TExecutor Post_;
    std::string VersionFileName_, CurrentVersion_;
    std::string LatestVersion_;
    TDateTime LatestDate_ = 0;
    bool UpdateAvail_ = false;
    std::atomic<bool> Running_{false};
    std::shared_ptr<TShared> Shared_;
    std::thread Worker_;
};

// The main window's instance "NetUpdate": the control file "update/orvandel.htm" below the
// maker's server, checked every 5 days, the schedule under "Software\KVU\Orvandel\NetUpdate",
// the running program's version.
void SetupMainWindowNetUpdater(TNetUpdater& Updater);

}  // namespace orv
