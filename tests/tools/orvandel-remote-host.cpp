// orvandel-remote-host: a stand-in for a running instance in the remote-control tests. It
// puts the remote control of instance N (-i N, default 0) on the session bus and prints each
// command it carries out and each list handed over to it, one line each; "up" on standard
// error once it is on the bus. Command 9 ends it at once with exit status 0, command 8 ends
// it normally with status 0. Exit status 3 when remote control could not start.
#include <QCoreApplication>
#include <QDBusConnection>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "ui/remote/F_TrevantoMain_Remote.h"

namespace {

class THostWindow : public orv::TRemoteCommands {
public:
    void ShowPreviewPanel(bool Show) override { Say("preview", Show); }
    void ShowInfoPanel(bool Show) override { Say("info", Show); }
    void ShowLogPanel(bool Show) override { Say("log", Show); }
    void PauseConversion(bool Pause) override { Say("pause", Pause); }
    void CloseMainWindow() override {
        Line("close");
        QCoreApplication::exit(0);
    }
    void TerminateAtOnce() override {
        Line("terminate");
        ::_exit(0);
    }
    void CheckShutdownWhenFinished(bool On) override { Say("shutdown", On); }
    void CheckCloseOnTerminate(bool On) override { Say("closeonterminate", On); }
    void RunInvisible() override { Line("invisible"); }
    void CheckTrayAction(bool On) override { Say("tray", On); }
    bool IsConverting() const override { return false; }
    void AppInstancesCmdLineReceived(const std::vector<std::string>& Paths) override {
        std::string L = "handover";
        for (const std::string& P : Paths) L += "\t" + P;
        Line(L.c_str());
    }

private:
    static void Line(const char* Text) {
        std::printf("%s\n", Text);
        std::fflush(stdout);
    }
    static void Say(const char* What, bool On) { Line((std::string(What) + (On ? " 1" : " 0")).c_str()); }
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication App(argc, argv);
    int Index = 0;
    if (argc == 3 && std::string(argv[1]) == "-i") Index = std::atoi(argv[2]);
    THostWindow Window;
    orv::TRemoteControl Remote(Window, Index, QDBusConnection::sessionBus(), nullptr);
    if (!Remote.Start()) return 3;
    std::fprintf(stderr, "up\n");
    std::fflush(stderr);
    return App.exec();
}
