// Helpers of the convert action's tests: a clip made by the ffmpeg tool, a title built
// from it as adding a file does, a main loop that runs posted calls and the driver's
// main-thread calls in order, a listener and prompts that record what they are given,
// and a rig with a driver, a project, settings and a registry store in a temporary folder.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "components/C_ParamHolder.h"
#include "engine/project/U_VTHelper.h"
#include "engine/convert/U_av_convert_50.h"
#include "tests/support/TempDir.h"
#include "ui/main_window/F_TrevantoMain_Convert.h"
#include "ui/settings/U_TrevantoSettings.h"

namespace orv::test {

// Loads the decoding libraries once; false with the reason.
bool ConvertEngineLoaded(std::string* Why);
// A clip of Seconds seconds (320x240, 25 fps, MPEG-4 video, a 1 kHz tone in MP2), made once
// per test program under Name; empty, with the reason in Why, when ffmpeg fails.
std::string ConvertClip(const std::string& Name, double Seconds, std::string* Why);
// A title made from File as adding a file does (the input opened and measured, one stream
// row per input stream with its first time stamps). Throws when the file does not open.
TVideoSegmentstorage& AddTitleByHand(TVideo_segments_collection& Project, const std::string& File);

// The test's main thread: posted calls and the driver's start and finish calls run here,
// in the order they came. A post can be held: the worker then waits in it until Release.
class TMainLoop {
public:
    TMainLoop();
    void Post(std::function<void()> Call);
    // Runs Call on the main thread and waits for it (the driver's main-thread executor).
    void RunAndWait(const std::function<void()>& Call);
    // Runs the queued calls until Done holds (checked before each call); false after
    // Limit without it (a safety net against a hang, not a measure).
    bool RunUntil(const std::function<bool()>& Done, std::chrono::seconds Limit = std::chrono::seconds(120));
    // The N-th post (from 1) made on another thread waits until Release.
    void HoldAtPost(int N);
    bool Held() const;
    void Release();
    bool OnMain() const { return std::this_thread::get_id() == Main_; }
    // Runs on the main thread before each call RunUntil takes from the queue.
    std::function<void()> BeforeCall;

private:
    std::thread::id Main_;
    mutable std::mutex M_;
    std::condition_variable Cv_;
    std::deque<std::function<void()>> Queue_;
    int Posts_ = 0, HoldAt_ = 0;
    bool Held_ = false, Released_ = false;
};

class TRecordingListener : public TConvertListener {
public:
    explicit TRecordingListener(TMainLoop* Loop) : Loop_(Loop) {}
    void ConversionStarted() override { Add("started"); }
    void ConversionProgress(int Value, const std::string& Caption, const std::string& TrayHint) override;
    void StatusText(const std::string& Text) override;
    void TitlesetChanged(int N) override { Add("titleset " + std::to_string(N)); }
    void ConversionFinished(const TJobResult& Result) override;

    std::vector<std::string> Events() const;
    std::vector<int> Progress() const;
    std::vector<std::string> Statuses() const;
    bool Finished() const;
    bool Success() const;
    TJobOutcome Outcome() const;
    std::string FinishedFolder() const;
    // A call that came on another thread than the loop's.
    bool OffMainCall() const;
    std::string LastCaption, LastTrayHint;
    std::function<void(int Value)> OnProgress;

private:
    void Add(const std::string& Event);
    TMainLoop* Loop_;
    mutable std::mutex M_;
    std::vector<std::string> Events_;
    std::vector<int> Progress_;
    std::vector<std::string> Statuses_;
    bool Finished_ = false, Success_ = false, OffMain_ = false;
    TJobOutcome Outcome_ = TJobOutcome::Failed;
    std::string Folder_;
};

class TScriptedConvertPrompts : public TConvertPrompts {
public:
    bool AskOverwrite(const std::string& Text) override {
        Asked.push_back(Text);
        return Answer;
    }
    void ErrorBox(const std::string& Text) override { Errors.push_back(Text); }
    void WarningBox(const std::string& Text) override { Warnings.push_back(Text); }
    void ProcessEvents() override {
        if (OnProcessEvents) OnProcessEvents();
    }
    std::function<void()> OnProcessEvents;  // what the window's event processing would run
    bool Answer = true;
    std::vector<std::string> Asked, Errors, Warnings;
};

// Everything a convert action needs, in a temporary folder: the working folder is
// Work(), the registry store lives beside it. Menus are off unless a test turns them on.
class TConvertRig {
public:
    // Queued: the driver's main-thread calls and the posts go through the loop; else they
    // run directly on the calling thread.
    explicit TConvertRig(bool Queued = true);
    ~TConvertRig();

    std::string Work() const { return Dir.str() + "work"; }
    std::string Value(const std::string& Name) const;
    std::string LogText() const;
    bool Logged(const std::string& Part) const;
    // How many log lines hold Part.
    int LogCount(const std::string& Part) const;
    // Runs the loop until the finish, then waits for the worker; false on a hang.
    bool WaitFinished();

    TempDir Dir;
    std::shared_ptr<TRegStore> Store;
    TParamHolder Holder;
    TMainLoop Loop;
    AvConverter Driver;
    TVideo_segments_collection Project;
    TMenuStorage Menu;
    TTrevantoSettings Settings;
    TScriptedConvertPrompts Prompts;
    TRecordingListener Listener;
    std::unique_ptr<TConvertAction> Action;

private:
    mutable std::mutex LogM_;
    std::vector<std::string> Log_;
};

}  // namespace orv::test
