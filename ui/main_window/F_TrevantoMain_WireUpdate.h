// The main window's update checker "NetUpdate": made at start-up with the window's executor,
// the automatic check when Gen_CheckForUpdate is set and the address is not the reserved
// default (the checker's schedule decides; it waits while files are added), its
// three events answered by the window, and the "Check update" menu entry, which asks at once
// and answers with boxes. The checker is destroyed before the window's objects it reports to.
#pragma once

#include <memory>
#include <string>

class QAction;

namespace orv {

class TFrm_TrevantoMain;
class TNetUpdater;

class TMainUpdate {
public:
    explicit TMainUpdate(TFrm_TrevantoMain& Window);
    ~TMainUpdate();
    TMainUpdate(const TMainUpdate&) = delete;
    TMainUpdate& operator=(const TMainUpdate&) = delete;

    // The checker; nullptr before the start-up made it.
    TNetUpdater* Updater() const { return Updater_.get(); }
    // Start-up: makes the checker and, when the settings ask for it, starts the scheduled check.
    void Start();
    // The "Check update" menu entry: manual answers from now on, and a check at once.
    void CheckNow();
    // "co" on the command line: the local copy of the control file is rewritten.
    void RewriteControlFile();
    // Stops a running check and destroys the checker.
    void Destroy();

    QAction* ActCheckUpdate = nullptr;

private:
    void Make();
    void AutoRequest(bool& CanUpdate);
    void Report(bool UpdateAvail, bool Manual);
    void Failure(const std::string& Reason, bool Manual);

    TFrm_TrevantoMain& W_;
    std::unique_ptr<TNetUpdater> Updater_;
};

}  // namespace orv
