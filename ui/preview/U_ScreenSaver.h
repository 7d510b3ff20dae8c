// Keeps the desktop's screen saver away while a conversion is previewed. The desktop side
// is an interface (tests replace it); the session's org.freedesktop.ScreenSaver service over
// D-Bus stands behind it in the program. Without a session bus or without the service the
// suppression is "not available": said once in the log, never an error.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QDBusConnection>

#include "engine/base/U_LogConsts.h"

namespace orv {

using TScreenSaverLog = std::function<void(TSeverity Severity, const std::string& Text)>;

class IScreenSaverInhibitor {
public:
    virtual ~IScreenSaverInhibitor() = default;
    // True when the screen saver is held off until UnInhibit.
    virtual bool Inhibit(const std::string& Application, const std::string& Reason) = 0;
    virtual void UnInhibit() = 0;
};

// org.freedesktop.ScreenSaver Inhibit / UnInhibit on the session bus (QtDBus).
class TDBusScreenSaver : public IScreenSaverInhibitor {
public:
    // The session bus, connected at the first Inhibit.
    explicit TDBusScreenSaver(TScreenSaverLog Log = nullptr);
    // A bus of the caller's (tests).
    TDBusScreenSaver(TScreenSaverLog Log, const QDBusConnection& Bus);
    ~TDBusScreenSaver() override;
    bool Inhibit(const std::string& Application, const std::string& Reason) override;
    void UnInhibit() override;

private:
    void NotAvailable(const std::string& Why);
    TScreenSaverLog Log_;
    std::optional<QDBusConnection> Bus_;
    std::uint32_t Cookie_ = 0;
    bool Holding_ = false;
    bool Reported_ = false;
};

// Active while the preview shows a conversion: each change calls the inhibitor once.
class TScreenSaverSuppressor {
public:
    explicit TScreenSaverSuppressor(std::unique_ptr<IScreenSaverInhibitor> Inhibitor);
    ~TScreenSaverSuppressor();
    TScreenSaverSuppressor(const TScreenSaverSuppressor&) = delete;
    TScreenSaverSuppressor& operator=(const TScreenSaverSuppressor&) = delete;

    void SetActive(bool Active);
    bool Active() const { return Active_; }
    IScreenSaverInhibitor* Inhibitor() const { return Inhibitor_.get(); }

private:
    std::unique_ptr<IScreenSaverInhibitor> Inhibitor_;
    bool Active_ = false;
};

}  // namespace orv
