// The program entry: the application object, the running flag and the instance slot, then the
// main window until it closes. A start beyond the fourth running instance hands its arguments
// to the running instances and ends at once, before any window.
//
// Exit code: 0; 1 when the engine did not load, or when a start with "auto TRUE" did not end
// its conversion with a DVD folder (failed, aborted, or nothing could be added).
#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/MallocArenas.h"
#include "ui/F_TrevantoMain.h"
#include "ui/F_TrevantoMain_RemoteClient.h"
#include "ui/U_Instances.h"
#include "ui/U_WindowShots.h"

int main(int argc, char** argv) {
    orv::LimitMallocArenas();
    QApplication App(argc, argv);
    QApplication::setApplicationName("Orvandel");
    QApplication::setOrganizationName("KVU");

    orv::TInstanceSlots Slots;
    int Index = Slots.Acquire(orv::InstancesFolder());
    if (Index < 0 && Slots.Error().empty()) {
        const std::vector<std::string> Args(argv + 1, argv + argc);
        if (Args.empty()) {
            std::fprintf(stderr, "Orvandel: %d instances are running already\n", orv::MaxInstances);
        } else if (orv::HandOver(Args) == 0) {
            std::fprintf(stderr,
                         "Orvandel: %d instances are running already and none of them took the arguments; they are "
                         "not handed over\n",
                         orv::MaxInstances);
        }
        return 0;
    }
    if (Index < 0) {
        std::fprintf(stderr, "Orvandel: instance slots unavailable (%s); running as the first instance\n",
                     Slots.Error().c_str());
        Index = 0;
    }

    orv::TMainWindowSetup Setup;
    for (int i = 1; i < argc; ++i) Setup.Arguments.emplace_back(argv[i]);
    Setup.InstanceIndex = Index;
    Setup.Remote.PowerOff = orv::ProgramPowerOff();
    orv::TFrm_TrevantoMain Window(std::move(Setup));
    Window.show();
    // The start-up runs on the first activation; a platform without activation (offscreen)
    // gets it once the event loop runs.
    QTimer::singleShot(0, &Window, [&Window] { Window.Startup(); });
    orv::InstallWindowShots(Window);
    const int Loop = App.exec();
    return Loop != 0 ? Loop : Window.ExitCode();
}
