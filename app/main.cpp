// The program entry: the application object, the running flag and the instance slot, then the
// main window until it closes. A start beyond the fourth running instance hands its arguments
// to the running instances and ends at once, before any window.
//
// Exit code: 0; 1 when the engine did not load, or when a start with "auto TRUE" did not end
// its conversion with a DVD folder (failed, aborted, or nothing could be added); 128 + the
// signal when SIGTERM, SIGINT or SIGHUP ended it (a signal that came after an automatic run's
// job had ended leaves the job's code, and so does any signal once the event loop has ended: the
// program has ended its work, and the signal is only said); for a start beyond the last
// instance, 1 when a path of it was not handed over. A closed standard output or error (a
// reader that quit) loses words only.
#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/base/U_PrintableText.h"
#include "platform/MallocArenas.h"
#include "platform/StandardStreams.h"
#include "ui/main_window/F_TrevantoMain.h"
#include "ui/main_window/F_TrevantoMain_CommandLine.h"
#include "ui/remote/F_TrevantoMain_RemoteClient.h"
#include "ui/remote/U_Instances.h"
#include "ui/main_window/U_TermSignals.h"
#include "ui/main_window/U_WindowShots.h"

namespace {

// A start beyond the last instance: only the paths of its command line go to the running
// instances (its switches mean nothing there). Non-zero when it had paths and none took them.
int HandOverToRunning(int argc, char** argv) {
    const std::vector<std::string> Args(argv + 1, argv + argc);
    if (Args.empty()) {
        std::fprintf(stderr, "Orvandel: %d instances are running already\n", orv::MaxInstances);
        return 0;
    }
    const orv::TStartOptions Options = orv::ReadStartOptions(orv::TCmdLine(Args));
    for (const std::string& R : Options.Refused) orv::WriteStderrLine("Orvandel: not handed over: " + R);
    if (Options.Files.empty()) {
        std::fprintf(stderr, "Orvandel: %d instances are running already and there is no file to hand over\n",
                     orv::MaxInstances);
        return 1;
    }
    if (orv::HandOver(Options.Files) == 0) {
        std::fprintf(stderr,
                     "Orvandel: %d instances are running already and none of them could take the files; they are "
                     "not handed over\n",
                     orv::MaxInstances);
        return 1;
    }
    return Options.Refused.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    orv::GuardStandardStreams();
    orv::LimitMallocArenas();
    // SIGTERM, SIGINT and SIGHUP are caught from the first step to the last: never the default
    // action, which would end the program without a word (U_TermSignals.h).
    orv::TTermSignals::Install();
    QApplication App(argc, argv);
    QApplication::setApplicationName("Orvandel");
    QApplication::setOrganizationName("KVU");

    orv::TInstanceSlots Slots;
    int Index = Slots.Acquire(orv::InstancesFolder());
    if (Index < 0 && Slots.Error().empty()) return HandOverToRunning(argc, argv);
    if (Index < 0) {
        orv::WriteStderrLine("Orvandel: instance slots unavailable (" + Slots.Error() + "); running as the first instance");
        Index = 0;
    }

    orv::TMainWindowSetup Setup;
    for (int i = 1; i < argc; ++i) Setup.Arguments.emplace_back(argv[i]);
    Setup.InstanceIndex = Index;
    Setup.Remote.PowerOff = orv::ProgramPowerOff();
    // SIGTERM, SIGINT and SIGHUP end the program as a cancel: the work under way is stopped and
    // cleaned up, the status and the log are written, and the exit code is 128 + the signal
    // (F_TrevantoMain_Cancel.cpp). Made before the window, so that they stay caught while it ends.
    orv::TTermSignals Signals;
    int Code = 0;
    {
        orv::TFrm_TrevantoMain Window(std::move(Setup));
        // A second signal while the first is handled changes nothing; it is said.
        bool Ending = false;
        QObject::connect(&Signals, &orv::TTermSignals::Received, &Window, [&Window, &Ending](int Signal) {
            if (Ending) {
                Window.SaySignalAfterWork(Signal);
                return;
            }
            Ending = true;
            QCoreApplication::exit(Window.EndBySignal(Signal));
        });
        Window.show();
        // The start-up runs on the first activation; a platform without activation (offscreen)
        // gets it once the event loop runs.
        QTimer::singleShot(0, &Window, [&Window] { Window.Startup(); });
        orv::InstallWindowShots(Window);
        const int Loop = App.exec();
        Code = Loop != 0 ? Loop : Window.ExitCode();
        // The event loop has ended: the program's work is over, its exit code, status and words
        // are given. A signal from now on (while the window, the application and the process
        // end) cancels nothing and changes no code; it is said, by the handler itself once the
        // window is gone. Those that came after the loop's last turn are said here, in the log too.
        for (const int Signal :
             Signals.AnswerLateSignals([&Window](int Signal) { return Window.SignalAfterWorkText(Signal); }))
            Window.SaySignalAfterWork(Signal);
    }
    return Code;
}
