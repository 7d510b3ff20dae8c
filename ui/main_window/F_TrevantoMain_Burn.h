// What the main window holds for burning, copying the sources and the end of a job: the
// burning-engine front, the source-file copier, the media check dialog, and the seams tests
// replace (the media check, the folder browser, the power-off, the remote notifications).
#pragma once

#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "components/C_BrowseTree.h"
#include "components/C_EngineBase.h"
#include "ui/dialogs/F_CheckMedia.h"
#include "ui/dialogs/F_CheckMedia_Engine.h"
#include "ui/main_window/F_TrevantoMain_JobFiles.h"

class QAction;

namespace orv {

class TVideo_segments_collection;

// Every file of every cluster of every title, in project order (what the copy of the sources
// copies, and what an image file may never replace).
std::vector<std::string> SourceFiles(const TVideo_segments_collection& Project);

struct TMainBurn {
    // Runs the media check (shown modally by default: TFrm_CheckMedia::Execute); true for OK.
    using TRunCheckMedia = std::function<bool(TFrm_CheckMedia& Dialog, TCheckMediaEngine& Engine, char WriterLetter,
                                              std::uint32_t MinSectors, const std::string& SpeedText)>;
    // The folder browser: the chosen folder, empty when cancelled.
    using TBrowseFolder = std::function<std::string(const std::string& Title, const std::string& StartFolder)>;
    // Powers the machine off; false with the reason when it was refused.
    using TPowerOffCall = std::function<bool(std::string& Error)>;
    // A remote-control notification (code, lParam).
    using TNotify = std::function<void(int Code, std::int32_t LParam)>;

    TRunCheckMedia RunCheckMedia;
    // Why the last media check did not start the burn (an unattended run's check sets it).
    std::string CheckRefusal;
    TBrowseFolder BrowseFolder;
    TPowerOffCall PowerOff;
    TNotify Notify;
    // The engine library: a path or a name for the loader; empty: beside the program, else
    // the loader's search.
    std::string EngineLibrary;
    // Never deleted after a burn (the user's home folder unless set).
    std::string HomeFolder;

    std::unique_ptr<TBurningEngine> Engine;
    std::unique_ptr<TCheckMediaFront> Front;
    std::unique_ptr<TBrowseTree> Copier;
    QPointer<TFrm_CheckMedia> CheckMedia;
    QAction* ActBurnDvd = nullptr;

    bool DeleteAfterBurn = false;
    // What the job wrote in the DVD folder: all that "Delete files after burn" removes.
    TJobFiles JobFiles;
    // The copy of the originals made the ORIGINAL folder (it was not there before).
    bool OriginalsFolderMade = false;
    bool CancelRequested = false;  // the user cancelled the burn this window started
    // A burn was handed to the engine and its end (16 or 17) has not come yet.
    bool BurnPending = false;
    // The media check before a burn is under way (it waits for the medium, events go on).
    bool CheckingMedia = false;
    // The engine's "finished" results of the last burn, and every engine event code the window
    // received since, in order.
    std::vector<std::int32_t> Results;
    std::vector<std::int32_t> Codes;
    std::string OutputName;
};

}  // namespace orv
