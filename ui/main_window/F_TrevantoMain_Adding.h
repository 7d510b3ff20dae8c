// Adding files to the project: the pending paths of the add dialog, a drop, the command line
// or another instance are worked through in batches (project files, DVD folders, split films,
// the title limit), every usable video file becomes a title with its chapters, streams,
// styles and same-name subtitle files, and subtitle files are attached to titles. No window is
// needed: prompts, the status bar and the cursor come through TAddFilesPrompts, messages go out
// through a TLogFmtEvent and the tree follows through the On* callbacks.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "components/U_ExtensionFilter.h"
#include "components/U_ExtensionFilter_Known.h"
#include "engine/base/U_LogConsts.h"
#include "engine/project/U_VTHelper.h"
#include "engine/inputs/U_av_inputs.h"
#include "ui/settings/U_TrevantoSettings.h"

namespace orv {

// At most this many automatic chapters go into one title.
inline constexpr int MaxAutoChapters = 255;
// The name of a title made from a DVD title set at the root of a file system.
inline constexpr const char* DvdTitlesetName = "DVD Titleset";

// The number of automatic chapters for a title of DurationUs microseconds under the chapter
// settings: none unless they are switched on with an interval; none for a title shorter than
// the minimum when small titles are left alone; otherwise one per whole interval, at most 255.
int AutoChapterCount(const TTrevantoSettings& Settings, std::int64_t DurationUs);

// A title's name from its first file: the file name without folder and extension; for a DVD
// title set ("VTS_" in the name) the folder holding it, or the folder above a "VIDEO_TS"
// folder, or "DVD Titleset" at the root.
std::string TitleNameOfFile(const std::string& FirstFile);

// Display aspect of a picture: Width x SarNum / (Height x SarDen), Width / Height when the
// sample aspect has no numerator; 0 for a picture without height.
float PictureAspect(int Width, int Height, int SarNum, int SarDen);

// A project file (extension "orvdoc", any case) and a DVD folder's "VIDEO_TS.IFO" (any case).
bool IsProjectFileName(const std::string& Path);
bool IsDvdManagerFileName(const std::string& Path);

// The pending paths in the order a batch works through them: ascending without regard to
// case, equal names in byte order.
void SortPendingPaths(std::vector<std::string>& Paths);

// What adding needs from the window. Every call happens on the main thread.
class TAddFilesPrompts {
public:
    virtual ~TAddFilesPrompts() = default;
    // The duration dialog; true: the duration was stored in the input (SetUserDuration).
    virtual bool AskDuration(TAv_input_file& Input) = 0;
    // "At least one file can't be converted." ...
    virtual void ShowFailureBox() = 0;
    // Lets the window handle its pending events (a drop or a hand-over may arrive here).
    virtual void ProcessEvents() {}
    virtual void SetStatus(const std::string& Text) { (void)Text; }
    virtual void SetBusyCursor(bool Busy) { (void)Busy; }
};

class TFileAdder : public TObject {
public:
    TFileAdder(TVideo_segments_collection& Project, TMenuStorage& Menu, const TTrevantoSettings& Settings,
               const TExtensionFilter& Media, const TExtensionFilter& Subtitles, TAddFilesPrompts& Prompts,
               TLogFmtEvent Log, TTranslate Translate);
    TFileAdder(const TFileAdder&) = delete;
    TFileAdder& operator=(const TFileAdder&) = delete;

    // Queues Paths and works through the queue unless a batch is already running (then they
    // follow it; nothing is ever replaced or lost). DropTitle >= 0: subtitle files among Paths
    // attach to that title at once, the other paths are queued.
    void Add(std::vector<std::string> Paths, int DropTitle = -1);
    // A batch is being worked through (its prompts may be showing).
    bool Busy() const { return Busy_; }
    const TExtensionFilter& MediaFilter() const { return Media_; }
    const TExtensionFilter& SubtitleFilter() const { return Subtitles_; }

    // Makes a title of an opened input (which it takes over and frees): files, times, automatic
    // chapters, aspect, streams, styles, same-name subtitle files, default subtitle and name.
    // nullptr, and the project as it was, when the input is not open or the title cannot be
    // built.
    TVideoSegmentstorage* AddSegment(std::unique_ptr<TAv_input_file> Input);
    // Attaches one subtitle file to Title; false (with a warning) when it cannot be read.
    bool AddSubtitleFile(TVideoSegmentstorage& Title, const std::string& Path);
    // Attaches the subtitle files named like the title's first file (name.*) in its folder.
    void AddSubtitleFiles(TVideoSegmentstorage& Title);

    std::function<void(const std::string& Path)> OnLoadProject;  // a ".orvdoc" path was in the batch
    std::function<void()> OnTitlesChanged;                       // after each title: tree rows + summary
    std::function<void(int TitleIndex)> OnSubtitlesChanged;      // a title's subtitle files changed
    std::function<void(bool AnyFailed)> OnBatchFinished;         // steps after the batch (auto-convert...)

private:
    // Works through the queue; the failure box once at the end when a file failed.
    void Drain();
    // One batch (one call of Add); true when a file could not be added.
    bool RunBatch(std::vector<std::string> Pending);
    // The second pass over one path; true when it failed.
    bool AddOnePath(const std::string& Path, std::vector<std::string>& Used);
    void BuildTitle(TVideoSegmentstorage& Title, TAv_input_file& Input);
    void CopyMenuDefaults();
    // Logs a warning (the format translated, the arguments never read as formats).
    std::string Warn(const std::string& Fmt, const TFmtArgs& Args);
    // Logs a warning that also goes to the status bar.
    void WarnWithStatus(const std::string& Fmt, const TFmtArgs& Args);
    // Reads a subtitle entry that was appended to Title; deletes it again with a warning when
    // it cannot be read.
    bool ReadAppendedSubtitle(TVideoSegmentstorage& Title, TExternal_Subt& File, const std::string& Name);

    TVideo_segments_collection& Project_;
    TMenuStorage& Menu_;
    const TTrevantoSettings& Settings_;
    const TExtensionFilter& Media_;
    const TExtensionFilter& Subtitles_;
    TAddFilesPrompts& Prompts_;
    TLogFmtEvent Log_;
    TTranslate Translate_;

    std::deque<std::vector<std::string>> Queue_;
    bool Busy_ = false;
};

}  // namespace orv
