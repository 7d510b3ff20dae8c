/*
 * Holds off the desktop screen saver through the session's org.freedesktop.ScreenSaver service,
 * and switches that hold on and off from an active flag. TDBusScreenSaver sends Inhibit, keeps the
 * uint32 cookie from the reply, and later sends that cookie back with UnInhibit. The destructor
 * also sends UnInhibit if a hold is still in place. TScreenSaverSuppressor owns an inhibitor and
 * calls it only when its active state actually changes. When no session bus or service is found,
 * only the first such failure is logged.
 */
#include "ui/preview/U_ScreenSaver.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QString>

namespace orv {

namespace {

// The service's well-known name, its object path and its interface, shared by the Inhibit and
// UnInhibit calls.
const QString Service = QStringLiteral("org.freedesktop.ScreenSaver");
const QString Path = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString Interface = QStringLiteral("org.freedesktop.ScreenSaver");

}  // namespace

TDBusScreenSaver::TDBusScreenSaver(TScreenSaverLog Log) : Log_(std::move(Log)) {}

TDBusScreenSaver::TDBusScreenSaver(TScreenSaverLog Log, const QDBusConnection& Bus)
    : Log_(std::move(Log)), Bus_(Bus) {}

TDBusScreenSaver::~TDBusScreenSaver() { UnInhibit(); }

void TDBusScreenSaver::NotAvailable(const std::string& Why) {
    // Reported_ is never reset, so only the first failure of this object reaches the log, whatever
    // its cause.
    if (Reported_) return;
    Reported_ = true;
    if (Log_) Log_(EVT_INFO, "Screen saver suppression is not available: " + Why);
}

bool TDBusScreenSaver::Inhibit(const std::string& Application, const std::string& Reason) {
    // A second Inhibit while a hold is in place sends nothing, so there is only ever one cookie to
    // give back.
    if (Holding_) return true;
    // The session bus is fetched at the first Inhibit unless the second constructor supplied a
    // bus.
    if (!Bus_) Bus_ = QDBusConnection::sessionBus();
    QDBusConnection& Bus = *Bus_;
    if (!Bus.isConnected()) {
        NotAvailable("no session bus");
        return false;
    }
    QDBusConnectionInterface* Names = Bus.interface();
    if (!Names || !Names->isServiceRegistered(Service).value()) {
        NotAvailable("the session has no screen saver service");
        return false;
    }
    QDBusMessage Call = QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("Inhibit"));
    Call << QString::fromStdString(Application) << QString::fromStdString(Reason);
    // Waits at most 5000 ms. A valid reply carries the cookie that UnInhibit must send back.
    const QDBusReply<std::uint32_t> Reply = Bus.call(Call, QDBus::Block, 5000);
    if (!Reply.isValid()) {
        NotAvailable(Reply.error().message().toStdString());
        return false;
    }
    Cookie_ = Reply.value();
    Holding_ = true;
    return true;
}

void TDBusScreenSaver::UnInhibit() {
    if (!Holding_) return;
    // Holding_ is cleared before the call, so a lost bus or a failed call still leaves this object
    // released.
    Holding_ = false;
    if (!Bus_ || !Bus_->isConnected()) return;
    QDBusConnection& Bus = *Bus_;
    QDBusMessage Call = QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("UnInhibit"));
    Call << Cookie_;
    Bus.call(Call, QDBus::Block, 5000);
}

TScreenSaverSuppressor::TScreenSaverSuppressor(std::unique_ptr<IScreenSaverInhibitor> Inhibitor)
    : Inhibitor_(std::move(Inhibitor)) {}

TScreenSaverSuppressor::~TScreenSaverSuppressor() { SetActive(false); }

void TScreenSaverSuppressor::SetActive(bool Active) {
    // Repeated SetActive(true) calls make one Inhibit call. The destructor's SetActive(false)
    // releases the hold only when the state was active.
    if (Active == Active_) return;
    Active_ = Active;
    if (!Inhibitor_) return;
    // Active_ is already set, whatever Inhibit returns.
    if (Active)
        Inhibitor_->Inhibit("Orvandel", "Converting a video");
    else
        Inhibitor_->UnInhibit();
}

}  // namespace orv
