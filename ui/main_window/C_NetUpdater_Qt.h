// The update checker's ties to the Qt event loop: deliveries to the owner's thread, and
// the interface's idleness as seen from the worker.
#pragma once

#include <QObject>

#include "components/C_NetUpdater.h"

namespace orv {

// Runs each call later on Owner's thread (queued); a call that arrives after Owner is gone
// is dropped.
TNetUpdater::TExecutor QtOwnerExecutor(QObject* Owner);

// Owner must outlive the updater that uses these (the window destroys its updater first,
// which stops and joins the worker).
//
// True once Owner's event loop has handled a queued call within TimeoutMs (the interface
// answers) and Busy (when given, asked on Owner's thread) says it has nothing in hand; false
// otherwise. Called from the worker.
std::function<bool(int)> QtIdleWaiter(QObject* Owner, std::function<bool()> Busy = nullptr);

}  // namespace orv
