// The main window: it owns the project, the menu settings, the settings, the logger, the two
// open-dialog filters, the text storage, the registry parameter holder and the conversion
// driver, lays out the titles area and the three dockable panels, keeps the busy state and
// reads the command line. The project tree, the adding of files and the convert action are
// pieces of their own that the window embeds (F_TrevantoMain_Wire*.cpp).
#pragma once

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "components/C_Etr.h"
#include "components/C_Logger.h"
#include "components/C_ParamHolder.h"
#include "components/C_TextStorage.h"
#include "components/U_CommandLine.h"
#include "components/U_ExtensionFilter.h"
#include "components/U_ExtensionFilter_Known.h"
#include "engine/project/U_VTHelper.h"
#include "engine/convert/U_av_convert_50.h"
#include "ui/main_window/F_TrevantoMain_CommandLine.h"
#include "ui/main_window/F_TrevantoMain_DialogFolders.h"
#include "ui/main_window/F_TrevantoMain_Dialogs.h"
#include "ui/main_window/F_TrevantoMain_JobResult.h"
#include "ui/main_window/F_TrevantoMain_LayoutValues.h"
#include "ui/main_window/F_TrevantoMain_Prompts.h"
#include "ui/main_window/F_TrevantoMain_WireRemote.h"
#include "ui/main_window/U_DesktopOpener.h"
#include "ui/main_window/U_FramePlacement.h"
#include "ui/settings/U_TrevantoSettings.h"

class QAction;
class QActionGroup;
class QDockWidget;
class QLabel;
class QMenu;
class QSystemTrayIcon;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeView;
class QWidget;

namespace orv {

class TLogListModel;
class TMainLang;
class TMainUpdate;
class TNetUpdater;
struct TMainPieces;
struct TMainBurn;
class TFileEntry;
class TMainAudioWire;
class TMainPreviewWire;
class TStyleThemes;

// What the window is made with; tests replace the store, the log folder, the prompts and the
// library loader.
struct TMainWindowSetup {
    std::shared_ptr<TRegStore> Store;  // nullptr: the user's store
    std::string LogFolder;             // empty: the logger's default folder
    std::vector<std::string> Arguments;
    int InstanceIndex = 0;
    // Loads the decoding libraries; nullptr: LoadAvLibraries. False with the reason in Msg.
    std::function<bool(std::string& Msg)> LoadLibraries;
    TMainPrompts* Prompts = nullptr;  // nullptr: Qt boxes
    std::string ProgramFolder;        // the settings' program folder; empty: <exe folder>/../share/orvandel
    TMainRemoteSetup Remote;          // buses and power-off (F_TrevantoMain_WireRemote.h)
    // The folder of the program's own files (lang/, update/); empty: the running program's folder.
    std::string ProgramDataFolder;
    // Asks whether the update check may go online (the question dialog); DontAsk is its check box.
    // nullptr: the dialog.
    std::function<bool(bool& DontAsk)> AskUpdateQuestion;
    // Adjusts the update checker after its setup (tests: a local server); nullptr: nothing.
    std::function<void(TNetUpdater&)> ConfigureUpdater;

    TMainDialogs* Dialogs = nullptr;  // nullptr: the real dialogs (modal loops through RunModal)
    TRunModal RunModal;               // nullptr: exec
    // Opens a document, folder or address with the desktop (every opener of the window, see
    // OpenWithDesktop) and tells how the opener ended, on any thread, however late; nullptr:
    // ShellOpenAsync.
    TDesktopOpener::TStart ShellOpen;
    // Told of every text that the window's or a dialog's text table (Table: its name) was asked
    // to translate and does not hold; nullptr: nothing (tests record them).
    std::function<void(const std::string& Table, const std::string& English)> OnUntranslated;
};

class TFrm_TrevantoMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TFrm_TrevantoMain(TMainWindowSetup Setup, QWidget* Parent = nullptr);
    ~TFrm_TrevantoMain() override;

    // The one-time start-up of the first activation; later calls do nothing. False when the
    // window is closing instead (the decoding libraries did not load).
    bool Startup();
    bool StartedUp() const { return StartupDone_; }
    bool EngineLoaded() const { return Converter_ != nullptr; }

    // Owned objects.
    TLog& Log() { return *Log_; }
    TTrevantoSettings& Settings() { return *Settings_; }
    TVideo_segments_collection& Project() { return Project_; }
    TMenuStorage& Menu() { return Menu_; }
    TParamHolder& Params() { return *Params_; }
    TLayoutRegistry& Registry() { return Registry_; }
    TTextStorage& Ts() { return Ts_; }
    std::string Translate(const std::string& English) const { return Ts_.Translate(English); }
    TTranslate Translator() const {
        return [this](const std::string& S) { return Ts_.Translate(S); };
    }
    // The default menu title "My DVD" in the current language; any other title stays as typed.
    TTranslate TitleTranslator() const {
        return [this](const std::string& S) { return S == "My DVD" ? Ts_.Translate(S) : S; };
    }
    AvConverter* Converter() { return Converter_.get(); }
    TExtensionFilter& MediaFilter() { return MediaFilter_; }
    TExtensionFilter& SubtitleFilter() { return SubtitleFilter_; }
    const TStartOptions& StartOptions() const { return StartOptions_; }
    TMainPrompts& Prompts() { return *Prompts_; }
    // Hands a document, folder or web address to the desktop and returns at once; an opener
    // that fails, however late, says so in the log with its reason. Every opener of the
    // window and its pieces goes through here (TMainWindowSetup::ShellOpen).
    void OpenWithDesktop(const std::string& Target);

    // Asking before closing or cancelling: true when nothing runs or the user says Yes.
    bool ConfirmCancel();
    // An automatic conversion that closes at its end: nothing may wait for a click.
    bool UnattendedRun() const;
    // Ends the work under way as a cancel, without asking, and waits for the conversion's end
    // (F_TrevantoMain_Cancel.cpp); Why goes to the log and the standard error. False when
    // nothing ran.
    bool CancelWithoutAsking(const std::string& Why);
    // Cancels without asking, then closes the window.
    void CancelAndClose(const std::string& Why);
    // Cancels without asking, then ends the event loop with Code (1 for a cancelled run when
    // Code is 0); nothing of the closing path runs (no layout stored).
    void CancelAndExit(const std::string& Why, int Code);
    // A termination signal: cancels the work under way without asking, says what it did in the
    // log and on the standard error, and gives the program's exit code: 128 + Signal, or the
    // job's own code when an automatic run's job had ended before the signal could cancel it.
    int EndBySignal(int Signal);
    // What a signal that comes once the program has ended its work says (it cancels nothing and
    // changes no exit code); SaySignalAfterWork puts it in the log and on the standard error.
    std::string SignalAfterWorkText(int Signal) const;
    void SaySignalAfterWork(int Signal);

    // Busy state.
    bool Converting() const { return Converting_; }
    bool Burning() const { return Burning_; }
    bool Copying() const { return Copying_; }
    void SetConverting(bool V);
    void SetBurning(bool V);
    void SetCopying(bool V);
    void UpdateBusyState();
    const std::string& BusyWord() const { return BusyWord_; }

    // The time-remaining estimate from 0 for a job that starts now (conversion, copy).
    void StartTimeEstimate();
    // Conversion events (main thread).
    void ConversionStarted();
    void ConversionProgress(int Value, const std::string& Caption, const std::string& TrayHint);
    void ConversionStatusText(const std::string& Text);
    void ConversionTitleset(int N);
    void ConversionFinished(const TJobResult& Result);
    // A job (conversion, burning) begins: its first error is the reason of a failure.
    void BeginJob();
    // The end of a job: shut down, close, or the box that tells how it ended. A failure without
    // a reason takes the job's first logged error.
    void JobFinished(TJobResult Result);
    // How the last job ended.
    const TJobResult& JobResult() const { return JobResult_; }
    // "Completion_Status" (and this instance's own); a value that cannot be written is logged.
    // Writes the job status; false (said in the log, and on the standard error of an automatic
    // run) when the store cannot take it.
    bool WriteJobStatus(const std::string& Status);

    // Burning, copying the sources and the end of a job (F_TrevantoMain_Burn*.cpp).
    TMainBurn& Burn() { return *Burn_; }
    void ActBurnDvdExecute();
    static bool BFFEnableOk(const std::string& Folder);
    bool StartBurn(bool Manual, const std::string& VolumeName);
    std::string GetVolumeName(bool UseMenuTitle) const;
    void BurnEngineEvent(std::int32_t Code, std::int32_t Value);
    void BurnFinished(std::int32_t Result);
    void CopyStarted();
    void CopyProgress(std::uint32_t Position, const TFileEntry* Current);
    void CopyFinished();
    void LogBuiltFolderSize();
    // After the conversion's finish: the copy of the sources, burning or the end of the job.
    void ConversionJobNext(const TJobResult& Result);
    const std::string& DvdFolder() const { return DvdFolder_; }

    // The files of the command line or of a drop, through the adding piece.
    void AddFiles(const std::vector<std::string>& Paths, int DropTitle = -1);
    // The add dialog (through the prompts); adds the chosen files.
    void AddFilesDialog();
    // A batch of the adding piece ended: an automatic conversion starts now.
    void BatchFinished();
    void UpdateSummary();
    void ShowSourceDetails(int TitleIndex);
    // The information panel grows (once the pending layouts are done) to the height its lines
    // need, as far as the panels beside it can give way; it never shrinks. A panel that opens
    // (Opening) in a window too low for it makes the window grow, within the screen.
    void RequestInfoFit(bool Opening = false);
    // Shows or hides the preview panel; a side panel that would squeeze the titles area below its
    // least width is narrowed first.
    void TogglePreview();

    // The exit code of the program: 0, or 1 when the engine did not load or an automatic
    // conversion did not end with a DVD folder.
    int ExitCode() const { return ExitCode_; }

    // Layout.
    void RestoreLayout();
    void SaveLayout();
    QDockWidget* DockLog() const { return DkpLog_; }
    QDockWidget* DockInfo() const { return DkpInfo_; }
    QDockWidget* DockPreview() const { return DkpPreview_; }
    QWidget* TitlesArea() const { return TwSegments_; }
    QTreeView* LogList() const { return LvLog_; }
    TLogListModel* LogModel() const { return LogModel_; }
    // The window's resize limits: the titles area keeps at least 180 x 228 pixels.
    static constexpr int TitlesMinWidth = 180;
    static constexpr int TitlesMinHeight = 228;
    static constexpr int TreeMinSize = 140;

    // Progress bar and status label under the tree.
    int ProgressPosition() const;
    void SetProgressPosition(int Position);
    QWidget* ProgressWidget() const;
    QLabel* StatusLabel() const { return LbStatus_; }
    QToolButton* ConvertButton() const { return BtConvert_; }
    TEtr& Etr() { return Etr_; }
    // The status line under the window.
    std::string StatusBarText() const;

    // Actions shared by the button bar, menus and the tray menu.
    QAction* ActAdd = nullptr;
    QAction* ActOptions = nullptr;
    QAction* ActRemove = nullptr;
    QAction* ActMoveUp = nullptr;
    QAction* ActMoveDown = nullptr;
    QAction* ActConvert = nullptr;
    QAction* ActPause = nullptr;
    QAction* ActShutdown = nullptr;
    QAction* ActCloseOnTerminate = nullptr;
    QAction* ActTray = nullptr;
    QAction* ActOpenLog = nullptr;
    QAction* ActExit = nullptr;
    std::array<QAction*, 7> ActPriority{};
    QMenu* PriorityMenu = nullptr;
    // Projects, subtitles and help (F_TrevantoMain_ProjectActions.cpp).
    QAction* ActSaveProject = nullptr;
    QAction* ActLoadProject = nullptr;
    QAction* ActAddStt = nullptr;
    QAction* ActOnlineHelp = nullptr;
    QToolButton* BtTogglePreview = nullptr;

    // "Save Project": the save dialog, then the project file; "Load Project": the open dialog,
    // then LoadProject.
    void ActSaveProjectExecute();
    void ActLoadProjectExecute();
    // Replaces the project by a project file's; true when at least one title is left.
    bool LoadProject(const std::string& Path);
    // "Add Subtitle Channel": the subtitle dialog for the current title.
    void ActAddSttExecute();
    // The enabling of the project and subtitle actions.
    void UpdateProjectActions();
    // Where the file dialogs start.
    TDialogFolders& DialogFolders() { return *DialogFolders_; }
    // The installed styles as themes; Gen_Theme is applied at start-up.
    TStyleThemes& Themes() { return *Themes_; }
    // The address "Online Help" opens: the installed copy of the program's README, else its web site.
    std::string OnlineHelpAddress() const;

    // The piece that embeds the project tree, the adding of files and the convert action.
    TMainPieces& Pieces() { return *Pieces_; }
    // The language component and the update checker (F_TrevantoMain_WireLang/WireUpdate.cpp).
    TMainLang& Lang() { return *Lang_; }
    TMainUpdate& Update() { return *Update_; }
    const std::vector<std::string>& Arguments() const { return Setup_.Arguments; }
    const TMainWindowSetup& Setup() const { return Setup_; }
    std::shared_ptr<TRegStore> Store() const { return Store_; }

    // The window's dialogs, the preview panel's wiring and the audio preview (F_TrevantoMain_WireDialogs.cpp).
    TMainDialogs& Dialogs() { return *Dialogs_; }
    TMainPreviewWire* PreviewWire() const { return PreviewWire_.get(); }
    TMainAudioWire* AudioWire() const { return AudioWire_.get(); }
    // The options dialog on Page (negative: the page shown last); nothing while converting.
    void OptionsExecute(int Page);

    // Remote control, session lock, power-off (F_TrevantoMain_WireRemote.cpp).
    // Tells other programs about the work (codes 2 to 10); nothing without remote control.
    void RemoteNotify(int Code, int LParam);
    // This instance's remote control; nullptr before the start-up or when it is off.
    TRemoteControl* RemoteControl() const;
    // What tells the window of the session lock; nullptr before the start-up or when it is off.
    TSessionNotification* SessionNotification() const;
    // The user's session is locked (pictures of the preview are held back meanwhile).
    bool SessionLocked() const { return SessionLocked_; }
    // A conversion runs or is being prepared: handed-over lists wait meanwhile.
    bool ConversionBusy() const;
    // The list a further start handed over: every item a path to add.
    void AppInstancesCmdLineReceived(const std::vector<std::string>& Paths);
    // A conversion, a copy or a burn runs or is being prepared.
    bool JobBusy() const;
    // Whether a list handed over now would be added and, in an automatic run, converted.
    bool TakesHandOvers() const;
    // Hides the window, its task-bar entry and the tray icon: the program runs invisibly.
    void RunInvisible();
    // Checks or unchecks the tray action and runs it.
    void SetTrayAction(bool On);
    // The power-off of "Shutdown when finished" (by default the setup's, else logind's).
    void SetPowerOff(std::unique_ptr<TPowerOff> PowerOff);

signals:
    void SessionLockChanged(bool Locked);

protected:
    void closeEvent(QCloseEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void changeEvent(QEvent* Event) override;

private:
    // Construction helpers (one file per topic).
    void CreateActions();
    void CreateMenus();
    void CreateTitlesArea();
    void CreateLogPanel();
    void CreateInfoPanel();
    void CreatePreviewPanel();
    void CreateTray();
    void CreatePieces();   // F_TrevantoMain_Wire.cpp
    void DestroyPieces();  // F_TrevantoMain_Wire.cpp
    void CreateDialogWires();  // F_TrevantoMain_WireDialogs.cpp
    void CreateProjectActions();  // F_TrevantoMain_ProjectActions.cpp
    void CreateSettingsMenu();    // F_TrevantoMain_ProjectActions.cpp

    // Start-up steps.
    bool LoadEngine();
    void CreateConverter();
    void ReadCommandLine();
    void EndUnattendedRun();

    // Layout helpers.
    void LoadDockPanel(QDockWidget* Panel, const std::string& DefaultDock);
    void SaveDockPanel(QDockWidget* Panel);
    std::string DockName(QDockWidget* Panel) const;
    void SetPanelDock(QDockWidget* Panel, const std::string& Dock);
    void PanelVisibleChanged(QDockWidget* Panel, bool Visible);
    TPanelLayout MeasurePanel(QDockWidget* Panel);
    void LogEntryAdded(TSeverity Severity, const std::string& Text);
    void TrayToggled(bool Checked);
    void ConvertExecute();
    void PauseToggled(bool Paused);
    void SetPriority(int Level);
    void SetCaption(const std::string& Caption);
    void SetTrayHint(const std::string& Hint);
    void EtrDisplay();
    void OpenLogFile();

    // Closing.
    bool FormCloseQuery();
    // Aborts the running conversion and keeps the events flowing until its finish came.
    void AbortConversionAndWait();
    void FormClose();

    // Remote control and the session lock (F_TrevantoMain_WireRemote.cpp).
    void StartRemote();
    void StopRemote();
    void SessionChange(int Change);
    void RemoteConversionEnded(bool Success);
    void DeliverHandOversLater();
    // At a job's end: lists handed over meanwhile are delivered; true when they make the next
    // automatic job (the window stays open for it).
    bool TakeHandedOverJob();
    // The window's power-off (the setup's, else logind's), for the end of a job.
    TPowerOff& PowerOffHandler();

    // Burning and copying (F_TrevantoMain_Burn*.cpp).
    void CreateBurn();           // window creation: the copier and the action
    void DestroyBurn();          // first in destruction: no event of the engine or copier after it
    void CreateBurningEngine();  // start-up: the engine front
    void UpdateBurnActions();
    void BurnConversionStarted();
    // The convert action while copying or burning: asks, then cancels the copy or the burn.
    void CancelCopyOrBurn();
    // Closing while copying (cancel and wait) or burning (abort, no wait).
    void CloseWhileCopyingOrBurning();
    void PowerOffMachine();
    void SetBurnStatus(const std::string& English);
    // An unattended job's burn that cannot start: logged with Why, status "failed", job end.
    void FailUnattendedBurn(const std::string& Why);
    void DeleteBurnedFolder();

    TMainWindowSetup Setup_;
    std::unique_ptr<TLog> Log_;  // first made, last destroyed: it writes the log file at the end
    std::unique_ptr<TQtMainPrompts> QtPrompts_;
    TMainPrompts* Prompts_ = nullptr;
    std::shared_ptr<TRegStore> Store_;
    TLayoutRegistry Registry_;
    std::unique_ptr<TParamHolder> Params_;
    TTextStorage Ts_;
    TExtensionFilter MediaFilter_;
    TExtensionFilter SubtitleFilter_;
    std::string AppVersion_;
    std::unique_ptr<TTrevantoSettings> Settings_;
    std::unique_ptr<TCmdLine> CmdLine_;
    TMenuStorage Menu_;
    TVideo_segments_collection Project_;
    std::unique_ptr<AvConverter> Converter_;
    bool LibrariesLoaded_ = false;
    TStartOptions StartOptions_;
    TEtr Etr_;
    QTimer* EtrPoll_ = nullptr;
    QTimer* EtrDisplay_ = nullptr;

    bool StartupDone_ = false;
    bool Converting_ = false, Burning_ = false, Copying_ = false;
    // Counts the changes of the three busy states: a cancel question whose work ended (or
    // changed) while it was open no longer applies.
    int BusySerial_ = 0;
    bool CancelQuestionOpen_ = false;
    void BusyStateChanged();
    bool BusyPicture_ = false;
    std::string BusyWord_;
    std::string ProgressCaption_;  // the title the conversion's progress gave last
    std::string DvdFolder_;
    int CurrentTitleset_ = 0;
    bool Closing_ = false;       // FormClose has begun: visibility changes are not stored
    bool InCloseQuery_ = false;  // waiting for an aborted conversion to finish
    int ExitCode_ = 0;
    bool CancelWithoutAsking_ = false;  // the work was ended without asking: the program ends
    bool CloseScheduled_ = false;       // the end of a job closes the window
    bool HandOverJob_ = false;          // the next handed-over list starts an automatic job
    bool StoreWriteFailureLogged_ = false;
    std::string StoreWriteFailure_;  // why the store could not be written last
    TJobResult JobResult_;
    bool JobEnded_ = false;      // JobResult_ is the end of the last job; no other began since
    std::string JobFirstError_;  // the first error logged since the job began
    std::string SettingsUnread_;  // why the settings store could not be read (defaults used)
    std::string SettingsRefusal_;  // what of a damaged store an automatic job cannot run with
    std::vector<std::string> SettingsWarnings_;  // what loading the settings warned of
    bool AutoConvertPending_ = false;  // the next completed adding starts the conversion

    // Widgets.
    QWidget* TwSegments_ = nullptr;
    QWidget* TreeSlot_ = nullptr;  // where the project tree sits
    QToolBar* ApButtonBar_ = nullptr;
    QLabel* LbStatus_ = nullptr;
    QToolButton* BtConvert_ = nullptr;
    QDockWidget* DkpLog_ = nullptr;
    QDockWidget* DkpInfo_ = nullptr;
    QDockWidget* DkpPreview_ = nullptr;
    QTreeView* LvLog_ = nullptr;
    TLogListModel* LogModel_ = nullptr;
    QLabel* LbSegments_ = nullptr;
    QLabel* LbDuration_ = nullptr;
    QLabel* LbProjectStatus_ = nullptr;
    QLabel* LbSourceDetails_ = nullptr;
    QWidget* InfoBox_ = nullptr;     // the information panel's lines, in a scroll area
    QWidget* InfoView_ = nullptr;    // the part of the scroll area that shows them
    bool InfoFitPending_ = false;
    bool InfoFitOpening_ = false;
    QSystemTrayIcon* Tray_ = nullptr;
    std::string TrayHint_;

    std::unique_ptr<TMainPieces, void (*)(TMainPieces*)> Pieces_;
    std::unique_ptr<TMainBurn, void (*)(TMainBurn*)> Burn_{nullptr, nullptr};
    std::unique_ptr<TMainLang, void (*)(TMainLang*)> Lang_;
    std::unique_ptr<TMainUpdate, void (*)(TMainUpdate*)> Update_;
    void CreateLang();        // F_TrevantoMain_WireLang.cpp
    void CreateUpdate();      // F_TrevantoMain_WireUpdate.cpp
    void StartupLanguage();   // F_TrevantoMain_WireLang.cpp
    void StartupUpdate();     // F_TrevantoMain_WireUpdate.cpp
    void StartupControlFile();  // F_TrevantoMain_WireUpdate.cpp
    void DestroyUpdate();     // F_TrevantoMain_WireUpdate.cpp
    // Per panel: the layout last read or measured, and the visibility last stored.
    std::map<QDockWidget*, TPanelLayout> PanelLayouts_;
    std::map<QDockWidget*, bool> PanelVisible_;
    // The window's place as its frame's (the stored "Main_Left" and "Main_Top").
    TFramePlacement Placement_{*this};

    std::unique_ptr<TQtMainDialogs> QtDialogs_;
    TMainDialogs* Dialogs_ = nullptr;
    std::unique_ptr<TDesktopOpener> Opener_;
    std::unique_ptr<TMainPreviewWire> PreviewWire_;
    std::unique_ptr<TMainAudioWire> AudioWire_;

    std::unique_ptr<TDialogFolders> DialogFolders_;
    std::unique_ptr<TStyleThemes> Themes_;

    std::unique_ptr<TPowerOff> PowerOff_;
    std::unique_ptr<TMainRemote> Remote_;  // before the pieces and the logger go
    bool SessionLocked_ = false;

    friend struct TMainPieces;
};

}  // namespace orv
