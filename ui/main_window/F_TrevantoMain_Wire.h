// The seam between the main window and the pieces it embeds: the project tree, the adding of
// files and the convert action with its progress bar. F_TrevantoMain_Wire.cpp makes them and
// connects their events to the window.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/convert/U_av_convert_50.h"

class QWidget;
class QAction;

namespace orv {

class TFrm_TrevantoMain;

struct TSummaryLines {
    std::string Segments, Duration, Status;
};

struct TMainPieces {
    explicit TMainPieces(TFrm_TrevantoMain& Window);
    ~TMainPieces();

    // The start-up has loaded the engine and filled the filters.
    void EngineReady();

    QWidget* Tree() const;
    QWidget* ProgressBar() const;
    int ProgressPosition() const;
    void SetProgressPosition(int Position);

    // The tree refuses every edit while converting.
    void SetConverting(bool Converting);
    void SetCurrentTitleset(int N);
    int CurrentTitle() const;
    void ProjectReset();
    void TitleChanged(int TitleIndex);
    TSummaryLines Summary() const;
    // The information panel's details of a title (-1: none chosen).
    std::string SourceDetails(int TitleIndex) const;

    // Adding files; the batch runs through the queue of the adding piece.
    void Add(std::vector<std::string> Paths, int DropTitle);
    bool AddBusy() const;

    // The convert action's start (true when the worker started), pause, abort, priority.
    bool StartConversion(bool Overwrite, int RequestedPriority, bool PreviewVisible);
    bool ConversionRunning() const;
    // The convert action's preparing steps run (F_TrevantoMain_WireRemote.cpp).
    bool ConversionPreparing() const;
    void SetPaused(bool Paused);
    void Abort();
    void SetPriority(TThreadPriority P);
    TThreadPriority Priority() const;

    // The tree's own actions for the button bar and menus (nullptr when the piece has none).
    QAction* TreeAction(const char* Name) const;

    struct TImpl;
    std::unique_ptr<TImpl> Impl;
};

}  // namespace orv
