// Helpers of the adding tests: small media made by the ffmpeg command-line tool, prompts that
// record and script what the window would show, and an adder set up with the program's filters.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "components/U_ExtensionFilter.h"
#include "engine/project/U_VTHelper.h"
#include "ui/main_window/F_TrevantoMain_Adding.h"
#include "ui/settings/U_TrevantoSettings.h"

namespace orv::test {

// Loads the decoding libraries and registers the title-set reader (once); false when they
// do not load, with the reason in Message.
bool LoadAvForAdding(std::string* Message);

// Writes a small AVI (64x48 MPEG-4 at 10 frames per second with MP2 sound) of Seconds;
// throws when ffmpeg fails.
void MakeVideo(const std::string& Path, double Seconds = 1.0);
// Runs ffmpeg with Args after "-nostdin -v error -y"; throws when it fails.
void Ffmpeg(const std::vector<std::string>& Args);

struct TLoggedLine {
    TSeverity Severity;
    std::string Fmt;   // as handed to the log (translated)
    std::string Text;  // formatted
};

class TScriptedPrompts : public TAddFilesPrompts {
public:
    bool AskDuration(TAv_input_file& Input) override {
        ++DurationAsked;
        return OnAskDuration ? OnAskDuration(Input) : false;
    }
    void ShowFailureBox() override { ++FailureBoxes; }
    void ProcessEvents() override {
        ++EventsProcessed;
        if (OnProcessEvents) OnProcessEvents();
    }
    void SetStatus(const std::string& Text) override { Statuses.push_back(Text); }
    void SetBusyCursor(bool Busy) override { Cursor.push_back(Busy); }

    std::function<bool(TAv_input_file&)> OnAskDuration;
    std::function<void()> OnProcessEvents;
    int DurationAsked = 0;
    int FailureBoxes = 0;
    int EventsProcessed = 0;
    std::vector<std::string> Statuses;
    std::vector<bool> Cursor;
};

// Everything an adder works with, as the window holds it.
struct TAddingBench {
    TAddingBench();
    // The log's formatted texts of Severity that contain Part.
    int CountLog(TSeverity Severity, const std::string& Part) const;
    std::string LogText() const;
    std::vector<std::string> TitleNames() const;

    TVideo_segments_collection Project;
    TMenuStorage Menu;
    TTrevantoSettings Settings{"/opt/orvandel/bin"};
    TExtensionFilter Media;
    TExtensionFilter Subtitles;
    TScriptedPrompts Prompts;
    std::vector<TLoggedLine> Log;
    TTranslate Translate = [](const std::string& S) { return S; };
    std::unique_ptr<TFileAdder> Adder;
    std::vector<std::string> LoadedProjects;
    std::vector<bool> Finished;  // OnBatchFinished's argument, per call
    int TitlesChanged = 0;
    std::vector<int> SubtitlesChanged;
};

}  // namespace orv::test
