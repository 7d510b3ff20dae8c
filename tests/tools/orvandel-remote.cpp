// orvandel-remote: steers a running Orvandel from the command line and shows what the
// instances report.
//
//   orvandel-remote [-i N] [-c CMD | -w WPARAM -l LPARAM] [-t MS] [-n COUNT]
//   orvandel-remote --handover PATH...
//
// -c sends command CMD (0 to 16) to instance N (default 0); -w/-l send a raw message instead
// (wParam defaults to N x 256 + 1); N is 0 to 3. With -t or -n it then prints every notification it sees,
// one line each: instance, code, lParam; it stops after COUNT of them or MS milliseconds.
// "listening" on standard error says when it has subscribed. --handover gives the paths
// (relative ones made absolute here; at least one) to the first running instance that takes them.
//
// Exit status: 0 done, 1 the command was refused or not taken or no instance took the list,
// 2 wrong arguments, 3 no session bus, 4 fewer notifications than COUNT before the timeout.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QObject>
#include <QTimer>

#include <cstdio>
#include <string>
#include <vector>

#include "ui/remote/F_TrevantoMain_RemoteClient.h"
#include "ui/remote/F_TrevantoMain_Remote_Rules.h"

namespace {

class TListener : public QObject {
    Q_OBJECT
public:
    int Seen = 0;
    int Count = 0;

public slots:
    void Notification(int Instance, int Code, int LParam) {
        std::printf("%d %d %d\n", Instance, Code, LParam);
        std::fflush(stdout);
        if (Count > 0 && ++Seen >= Count) QCoreApplication::exit(0);
    }
};

bool ToInt(const QString& Text, int& Value) {
    bool Ok = false;
    Value = Text.toInt(&Ok, 0);
    return Ok;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication App(argc, argv);
    QCommandLineParser P;
    P.setApplicationDescription("Steers a running Orvandel and prints its notifications (instance code lParam).");
    P.addHelpOption();
    const QCommandLineOption Instance({"i", "instance"}, "The instance addressed (0 to 3).", "N", "0");
    const QCommandLineOption Command({"c", "command"}, "The command to send (0 to 16).", "CMD");
    const QCommandLineOption WParam({"w", "wparam"}, "A raw wParam (default N x 256 + 1).", "WPARAM");
    const QCommandLineOption LParam({"l", "lparam"}, "A raw lParam.", "LPARAM");
    const QCommandLineOption Timeout({"t", "timeout"}, "Listen for notifications this many ms.", "MS");
    const QCommandLineOption Count({"n", "count"}, "Stop after this many notifications.", "COUNT");
    const QCommandLineOption HandOver("handover",
                                      "Hand the paths given to the first running instance that takes them.");
    P.addOptions({Instance, Command, WParam, LParam, Timeout, Count, HandOver});
    P.addPositionalArgument("paths", "With --handover: the paths to hand over.");
    P.process(App);

    int Index = 0, Ms = 0, Wanted = 0;
    if (!ToInt(P.value(Instance), Index) || (P.isSet(Timeout) && !ToInt(P.value(Timeout), Ms)) ||
        (P.isSet(Count) && !ToInt(P.value(Count), Wanted)) || Ms < 0 || Wanted < 0) {
        std::fprintf(stderr, "orvandel-remote: a number is wrong\n");
        return 2;
    }
    // The ranges the help names.
    if (Index < 0 || Index >= orv::MaxInstances) {
        std::fprintf(stderr, "orvandel-remote: the instance must be 0 to %d\n", orv::MaxInstances - 1);
        return 2;
    }
    if (P.isSet(Command)) {
        int C = 0;
        if (!ToInt(P.value(Command), C) || C < 0 || C > orv::RemoteLastCommand) {
            std::fprintf(stderr, "orvandel-remote: the command must be 0 to %d\n", orv::RemoteLastCommand);
            return 2;
        }
    }
    if (P.isSet(HandOver) && P.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "orvandel-remote: --handover needs at least one path\n");
        return 2;
    }
    if (!P.isSet(HandOver) && !P.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "orvandel-remote: paths go only with --handover\n");
        return 2;
    }
    const bool Send = P.isSet(Command) || P.isSet(LParam);
    const bool Listen = P.isSet(Timeout) || P.isSet(Count);
    if (P.isSet(HandOver) && (Send || Listen)) {
        std::fprintf(stderr, "orvandel-remote: --handover goes with nothing but paths\n");
        return 2;
    }
    if (!P.isSet(HandOver) && !Send && !Listen) {
        std::fprintf(stderr, "orvandel-remote: nothing to do (see --help)\n");
        return 2;
    }

    QDBusConnection Bus = QDBusConnection::sessionBus();
    if (!Bus.isConnected()) {
        std::fprintf(stderr, "orvandel-remote: no session bus (%s)\n", qPrintable(Bus.lastError().message()));
        return 3;
    }

    if (P.isSet(HandOver)) {
        std::vector<std::string> Paths;
        for (const QString& A : P.positionalArguments()) Paths.push_back(A.toStdString());
        const int Taken = orv::HandOver(Paths);
        std::printf("handed over to %d instance(s)\n", Taken);
        return Taken > 0 ? 0 : 1;
    }

    TListener Listener;
    Listener.Count = Wanted;
    if (Listen) {
        if (!Bus.connect(QString(), QString::fromLatin1(orv::RemoteObjectPath),
                         QString::fromLatin1(orv::RemoteInterface),
                         QString::fromLatin1(orv::RemoteNotificationSignal), &Listener,
                         SLOT(Notification(int, int, int)))) {
            std::fprintf(stderr, "orvandel-remote: cannot listen (%s)\n", qPrintable(Bus.lastError().message()));
            return 3;
        }
        // One round trip to the bus: once it is answered the subscription above is in place.
        Bus.interface()->isServiceRegistered(QString::fromLatin1(orv::RemoteInterface));
        std::fprintf(stderr, "listening\n");
        std::fflush(stderr);
    }

    if (Send) {
        int W = orv::RemoteWParam(Index, orv::RemoteCommandCode), L = 0;
        if ((P.isSet(WParam) && !ToInt(P.value(WParam), W)) ||
            !ToInt(P.isSet(Command) ? P.value(Command) : P.value(LParam), L)) {
            std::fprintf(stderr, "orvandel-remote: a number is wrong\n");
            return 2;
        }
        const orv::TRemoteSendResult R = orv::SendRemoteMessage(Bus, Index, W, L);
        if (!R.Reached) {
            std::fprintf(stderr, "orvandel-remote: instance %d: %s\n", Index, R.Error.c_str());
            return 1;
        }
        std::printf("instance %d: %s\n", Index, R.Taken ? "taken" : "ignored");
        std::fflush(stdout);
        if (!R.Taken) return 1;
    }
    if (!Listen) return 0;

    if (Ms > 0) QTimer::singleShot(Ms, &App, [] { QCoreApplication::exit(4); });
    const int Rc = App.exec();
    if (Rc == 4 && Wanted == 0) return 0;  // listened for the time asked
    return Rc;
}

#include "orvandel-remote.moc"
