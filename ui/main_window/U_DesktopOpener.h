// Hands documents and addresses to the desktop's opener and brings each opener's end back to
// the thread of its owner, however late it comes (an opener may run for seconds before it
// says that nothing could open the target). Ends that come after the object is gone are
// dropped.
#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <string>

#include "components/U_ExtensionFilter_Known.h"
#include "engine/base/Various_utils.h"

namespace orv {

class TDesktopOpener : public QObject {
public:
    // Starts the opener and calls Done with its end, on any thread (ShellOpenAsync's form).
    using TStart = std::function<void(const std::string& Target, TShellOpenDone Done)>;

    // Start: nullptr for ShellOpenAsync.
    explicit TDesktopOpener(TStart Start = nullptr, QObject* Parent = nullptr);
    ~TDesktopOpener() override;
    TDesktopOpener(const TDesktopOpener&) = delete;
    TDesktopOpener& operator=(const TDesktopOpener&) = delete;

    // Starts opening Target and returns at once; Done runs later on this object's thread.
    void Open(const std::string& Target, TShellOpenDone Done);

private:
    // Shared with the openers' ends: the object they reach while it lives.
    struct TLink;
    std::shared_ptr<TLink> Link_;
    TStart Start_;
};

// What the user is told when the opener given Target ended with a failure, with the reason,
// through Translate (the window's text table); empty when it did not fail.
std::string DesktopOpenFailure(const TTranslate& Translate, const std::string& Target, const TShellOpenExit& Exit);

}  // namespace orv
