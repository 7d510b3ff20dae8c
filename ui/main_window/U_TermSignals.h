// The termination signals (SIGTERM, SIGINT, SIGHUP) brought to the main thread: the handler
// only writes the signal's number into a pipe of the process (async-signal-safe), and a socket
// notifier on the pipe's other end emits Received on the main thread. One object per process;
// its destructor puts the default actions back.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace orv {

class TTermSignals : public QObject {
    Q_OBJECT
public:
    explicit TTermSignals(QObject* Parent = nullptr);
    ~TTermSignals() override;
    TTermSignals(const TTermSignals&) = delete;
    TTermSignals& operator=(const TTermSignals&) = delete;

    // False when the pipe or a handler could not be set up (the signals keep their defaults).
    bool Active() const { return Notifier_ != nullptr; }

    // The first signal that arrived but was not reported yet (the event loop ended before its
    // turn), 0 when none; the others are dropped.
    int TakePending();

signals:
    // A termination signal arrived (its number); every arrival is reported.
    void Received(int Signal);

private:
    void ReadPipe();
    QSocketNotifier* Notifier_ = nullptr;
};

}  // namespace orv
