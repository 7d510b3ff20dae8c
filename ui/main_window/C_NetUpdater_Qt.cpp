/*
 * Connects the update worker to the Qt event loop by queueing calls onto the owner's thread; a
 * QPointer makes a call for a destroyed owner drop out, or the wait fail.
 */
#include "ui/main_window/C_NetUpdater_Qt.h"

#include <QMetaObject>
#include <QPointer>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace orv {

TNetUpdater::TExecutor QtOwnerExecutor(QObject* Owner) {
    QPointer<QObject> Target(Owner);
    return [Target](std::function<void()> Call) {
        QObject* T = Target.data();
        if (!T) return;
        QMetaObject::invokeMethod(T, std::move(Call), Qt::QueuedConnection);
    };
}

std::function<bool(int)> QtIdleWaiter(QObject* Owner, std::function<bool()> Busy) {
    QPointer<QObject> Target(Owner);
    return [Target, Busy](int TimeoutMs) {
        struct TState {
            std::mutex M;
            std::condition_variable Cv;
            bool Done = false;
        };
        // Shared, so the queued call can still set Done after the wait has timed out and returned.
        auto S = std::make_shared<TState>();
        QObject* T = Target.data();
        if (!T) return false;
        QMetaObject::invokeMethod(
            T,
            [S, Busy] {
                // Busy: the interface is not idle; the wait runs out and the worker asks again.
                if (Busy && Busy()) return;
                std::lock_guard<std::mutex> L(S->M);
                S->Done = true;
                S->Cv.notify_all();
            },
            Qt::QueuedConnection);
        std::unique_lock<std::mutex> L(S->M);
        // True only when the queued call ran within TimeoutMs and Busy said nothing was in hand;
        // while busy, Done stays false and the wait runs out.
        return S->Cv.wait_for(L, std::chrono::milliseconds(TimeoutMs), [&] { return S->Done; });
    };
}

}  // namespace orv
