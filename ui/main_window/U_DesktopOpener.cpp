/*
 * Hands a target to a starter (the one given, or ShellOpenAsync) together with a wrapper around
 * Done. The wrapper holds a shared link and posts Done to the owner's thread only while the owner
 * still lives. The destructor clears the link's owner under the same mutex, so each end is either
 * posted before destruction or dropped. DesktopOpenFailure turns a failed exit into a translated
 * sentence with its reason.
 */
#include "ui/main_window/U_DesktopOpener.h"

#include <QMetaObject>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "engine/base/U_Format.h"

namespace orv {

// The mutex guards Owner. The link lives as long as the longest holder, whether that is the object
// or a pending wrapper.
struct TDesktopOpener::TLink {
    std::mutex Lock;
    TDesktopOpener* Owner = nullptr;
};

TDesktopOpener::TDesktopOpener(TStart Start, QObject* Parent)
    : QObject(Parent), Link_(std::make_shared<TLink>()), Start_(std::move(Start)) {
    Link_->Owner = this;
}

// Holding the lock means no wrapper can be between its Owner check and its invokeMethod while
// Owner is cleared.
TDesktopOpener::~TDesktopOpener() {
    // An end posted before this runs is dropped with the object's pending events; none is posted after.
    const std::lock_guard<std::mutex> Guard(Link_->Lock);
    Link_->Owner = nullptr;
}

void TDesktopOpener::Open(const std::string& Target, TShellOpenDone Done) {
    // The wrapper copies the shared link, so a late end still finds valid memory.
    TShellOpenDone Post = [Link = Link_, Done = std::move(Done)](const TShellOpenExit& Exit) {
        const std::lock_guard<std::mutex> Guard(Link->Lock);
        // An end whose owner is gone, or whose Done is empty, posts nothing.
        if (!Link->Owner || !Done) return;
        QMetaObject::invokeMethod(Link->Owner, [Done, Exit] { Done(Exit); }, Qt::QueuedConnection);
    };
    if (Start_)
        Start_(Target, std::move(Post));
    else
        ShellOpenAsync(Target, std::move(Post));
}

namespace {

// Without a translator, the English text is used as it is.
std::string Tr(const TTranslate& Translate, const char* English) {
    return Translate ? Translate(English) : std::string(English);
}

// Why the opener failed, in the window's language.
std::string OpenerFailureReason(const TTranslate& Translate, const TShellOpenExit& E) {
    switch (E.Kind) {
        case TShellOpenExit::seNotStarted:
            // Not on the search path: the usual case (the desktop's tools are not installed),
            // said in the user's language rather than in the system's words.
            if (E.Code == ENOENT) return Tr(Translate, "the desktop's opener (xdg-open) could not be found");
            return Format(Tr(Translate, "the desktop's opener (xdg-open) could not be started: %s"),
                          {std::string(std::strerror(E.Code))});
        case TShellOpenExit::seSignalled:
            return Format(Tr(Translate, "the desktop's opener was stopped by signal %d"), {E.Code});
        case TShellOpenExit::seFailed:
            // Exit codes 1 to 4 get their own sentences; any other code, say 5, gives "the
            // desktop's opener ended with code 5".
            switch (E.Code) {
                case 1: return Tr(Translate, "the desktop's opener refused its arguments");
                case 2: return Tr(Translate, "the file does not exist");
                case 3: return Tr(Translate, "a program the desktop's opener needs is missing");
                case 4: return Tr(Translate, "no program could open it");
                default: return Format(Tr(Translate, "the desktop's opener ended with code %d"), {E.Code});
            }
        // A target that opened, or an unknown exit, gives an empty reason.
        case TShellOpenExit::seOpened:
        case TShellOpenExit::seUnknown: break;
    }
    return {};
}

}  // namespace

// Returns an empty string unless Exit reports a failure.
std::string DesktopOpenFailure(const TTranslate& Translate, const std::string& Target, const TShellOpenExit& Exit) {
    if (!Exit.Failed()) return {};
    return Format(Tr(Translate, "\"%s\" could not be opened: %s"), {Target, OpenerFailureReason(Translate, Exit)});
}

}  // namespace orv
