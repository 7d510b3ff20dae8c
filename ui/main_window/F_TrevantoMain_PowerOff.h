// Powering the computer off at the end of a job. The window holds a TPowerOff; the program's
// own asks logind on the system bus, tests always give the window a stand-in.
#pragma once

#include <QDBusConnection>

#include <string>

namespace orv {

class TPowerOff {
public:
    virtual ~TPowerOff() = default;
    // Asks for the power-off; false with the reason in Error when it was refused or failed.
    virtual bool PowerOff(std::string& Error) = 0;
};

// logind's PowerOff, not interactive (no authentication dialog): allowed where the system's
// policy lets the active local user switch the machine off.
class TLogindPowerOff : public TPowerOff {
public:
    TLogindPowerOff();
    explicit TLogindPowerOff(QDBusConnection SystemBus, int TimeoutMs = 10000);
    bool PowerOff(std::string& Error) override;

private:
    QDBusConnection Bus_;
    int TimeoutMs_;
};

}  // namespace orv
