// The object TRemoteControl puts on the bus: its methods check the caller and pass the call on.
#pragma once

#include <QDBusContext>
#include <QObject>
#include <QStringList>

namespace orv {

class TRemoteControl;

class TRemoteBusObject : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.orvandel.Orvandel")
public:
    explicit TRemoteBusObject(TRemoteControl& Owner) : Owner_(Owner) {}

public slots:
    // A command message: true when it was for this instance and is being carried out.
    Q_SCRIPTABLE bool Command(int WParam, int LParam);
    // A further start's argument list: true when it was taken (added now or after the
    // running conversion).
    Q_SCRIPTABLE bool HandOver(const QStringList& Paths);

signals:
    // Declared for introspection; TRemoteControl::Notify sends it.
    Q_SCRIPTABLE void Notification(int Instance, int Code, int LParam);

private:
    TRemoteControl& Owner_;
};

}  // namespace orv
