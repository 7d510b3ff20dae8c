// The termination signals (SIGTERM, SIGINT, SIGHUP) brought to the main thread: the handler
// only writes the signal's number into a pipe of the process (async-signal-safe), and a socket
// notifier on the pipe's other end emits Received on the main thread. The handlers are made
// first thing in the process and are never taken down: once the program has ended its work
// (AnswerLateSignals), the handler itself writes the line prepared for its signal to the
// standard error, so a signal in the process's last steps neither kills it nor goes unsaid.
#pragma once

#include <QObject>

#include <functional>
#include <string>
#include <vector>

class QSocketNotifier;

namespace orv {

class TTermSignals : public QObject {
    Q_OBJECT
public:
    // Makes the pipe and the handlers once per process (the constructor does it too); false
    // when they could not be made (the signals keep their defaults).
    static bool Install();

    explicit TTermSignals(QObject* Parent = nullptr);
    // Only the notifier goes: the handlers and the pipe stay to the end of the process.
    ~TTermSignals() override;
    TTermSignals(const TTermSignals&) = delete;
    TTermSignals& operator=(const TTermSignals&) = delete;

    // False when the pipe or a handler could not be set up (the signals keep their defaults).
    bool Active() const { return Notifier_ != nullptr; }

    // From now on every signal is answered by the handler with "Orvandel: " + Line(signal) on
    // the standard error and changes nothing else; nothing is reported through the pipe any
    // more. Line is asked once per signal now. Returns the signals that came before and were
    // not reported yet, in order, for the caller to handle.
    std::vector<int> AnswerLateSignals(const std::function<std::string(int Signal)>& Line);

signals:
    // A termination signal arrived (its number); every arrival is reported.
    void Received(int Signal);

private:
    void ReadPipe();
    QSocketNotifier* Notifier_ = nullptr;
};

}  // namespace orv
