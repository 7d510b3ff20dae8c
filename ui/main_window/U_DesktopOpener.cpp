#include "ui/main_window/U_DesktopOpener.h"

#include <QMetaObject>

#include <mutex>

namespace orv {

struct TDesktopOpener::TLink {
    std::mutex Lock;
    TDesktopOpener* Owner = nullptr;
};

TDesktopOpener::TDesktopOpener(TStart Start, QObject* Parent)
    : QObject(Parent), Link_(std::make_shared<TLink>()), Start_(std::move(Start)) {
    Link_->Owner = this;
}

TDesktopOpener::~TDesktopOpener() {
    // An end posted before this runs is dropped with the object's pending events; none is posted after.
    const std::lock_guard<std::mutex> Guard(Link_->Lock);
    Link_->Owner = nullptr;
}

void TDesktopOpener::Open(const std::string& Target, TShellOpenDone Done) {
    TShellOpenDone Post = [Link = Link_, Done = std::move(Done)](const TShellOpenExit& Exit) {
        const std::lock_guard<std::mutex> Guard(Link->Lock);
        if (!Link->Owner || !Done) return;
        QMetaObject::invokeMethod(Link->Owner, [Done, Exit] { Done(Exit); }, Qt::QueuedConnection);
    };
    if (Start_)
        Start_(Target, std::move(Post));
    else
        ShellOpenAsync(Target, std::move(Post));
}

}  // namespace orv
