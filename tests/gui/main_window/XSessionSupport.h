// A private X display for the tests that run the program on a real window system: Xvfb on a
// display number it picks itself, optionally with openbox on it, a window manager that frames
// windows with a title bar; and what the outside X tools (xwininfo, xprop, xdotool) say of
// the program's windows there.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace orv::test {

// The outside programs the session and its measurements use (Xvfb, xwininfo, xprop, xdotool;
// openbox with a window manager): the first one missing, "" when all are there.
std::string MissingXTool(bool WithWindowManager);

class TXSession {
public:
    // Starts Xvfb with one screen of Width x Height (its log in LogFolder) and, when
    // WithWindowManager, openbox on it, and waits until they answer.
    TXSession(const std::string& LogFolder, int Width, int Height, bool WithWindowManager);
    ~TXSession();
    TXSession(const TXSession&) = delete;
    TXSession& operator=(const TXSession&) = delete;

    // "" when the display is up (and its window manager runs), else what went wrong.
    const std::string& Error() const { return Error_; }
    // ":N".
    const std::string& Display() const { return Display_; }
    // "DISPLAY=:N", for a tool's environment.
    std::vector<std::string> ToolEnv() const { return {"DISPLAY=" + Display_}; }

private:
    bool StartServer(const std::string& LogFolder, int Width, int Height);
    bool StartWindowManager(const std::string& LogFolder);
    std::string Error_;
    std::string Display_;
    pid_t Server_ = -1;
    pid_t Manager_ = -1;
};

struct TXRect {
    int X = 0, Y = 0, Width = 0, Height = 0;
};

// Where a top-level window is, as xwininfo reports it: the window itself (Inner) and the
// window that holds it below the root, its frame when a window manager framed it (Outer; the
// window itself when not); and the frame's extents as the window manager announces them on
// the window (xprop _NET_FRAME_EXTENTS; none without a window manager). Ok is false when the
// tools could not tell.
struct TXPlace {
    bool Ok = false;
    TXRect Inner, Outer;
    bool Framed = false;
    int FrameLeft = 0, FrameTop = 0;
    // The window sits in its frame as announced (or, unframed, is its own outer window): no
    // window manager is between two steps of framing or moving it.
    bool Settled() const {
        if (!Ok) return false;
        if (!Framed) return Inner.X == Outer.X && Inner.Y == Outer.Y;
        return Inner.X - Outer.X == FrameLeft && Inner.Y - Outer.Y == FrameTop;
    }
};
TXPlace MeasureWindow(const TXSession& X, const std::string& Window);

// The visible top-level windows of process Pid whose title matches the regular expression
// Title (xdotool search; not the windows inside them), in xdotool's order.
std::vector<std::string> FindWindows(const TXSession& X, pid_t Pid, const std::string& Title);

}  // namespace orv::test
