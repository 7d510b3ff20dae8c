// The main window's creation and destruction, its actions and menus.
#include "ui/main_window/F_TrevantoMain.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCoreApplication>
#include <QDockWidget>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <filesystem>

#include "components/C_VersionInfo.h"
#include "engine/base/U_Format.h"
#include "engine/ffmpeg/U_AVFORMAT_50.h"
#include "ui/main_window/F_TrevantoMain_LogModel.h"
#include "ui/main_window/F_TrevantoMain_Themes.h"
#include "ui/main_window/F_TrevantoMain_Wire.h"
#include "ui/main_window/F_TrevantoMain_WireAudio.h"
#include "ui/main_window/F_TrevantoMain_WirePreview.h"
#include "ui/main_window/U_MainIcons.h"

namespace orv {

namespace {

// The folder the settings take the default menu background from: the program's share folder
// beside its bin folder (<prefix>/share/orvandel; in a build tree, <build>/share/orvandel).
std::string ProgramShareFolder() {
    std::error_code Ec;
    const std::filesystem::path Exe = std::filesystem::read_symlink("/proc/self/exe", Ec);
    if (Ec) return "share/orvandel";
    return (Exe.parent_path() / ".." / "share" / "orvandel").lexically_normal().string();
}

}  // namespace

TFrm_TrevantoMain::TFrm_TrevantoMain(TMainWindowSetup Setup, QWidget* Parent)
    : QMainWindow(Parent),
      Setup_(std::move(Setup)),
      Log_(std::make_unique<TLog>(nullptr, Setup_.LogFolder, std::string(), Setup_.InstanceIndex)),
      Store_(Setup_.Store ? Setup_.Store : std::make_shared<TRegStore>()),
      Registry_(Store_),
      Pieces_(nullptr, [](TMainPieces* P) { delete P; }),
      Lang_(nullptr, nullptr),
      Update_(nullptr, nullptr) {
    setObjectName("Frm_TrevantoMain");
    setWindowTitle("Orvandel");
    setWindowIcon(MainIcon(TMainIcon::Program));
    QtPrompts_ = std::make_unique<TQtMainPrompts>(this);
    Prompts_ = Setup_.Prompts ? Setup_.Prompts : QtPrompts_.get();
    Opener_ = std::make_unique<TDesktopOpener>(Setup_.ShellOpen);

    // The logger's form values; the instance index before the crash file is switched on.
    Log_->SetCrashLog(false);
    Log_->DateFormat = "hh:nn:ss";
    Log_->LogSize = 1000;
    Log_->LogFileMode = LFM_INCREMENTAL;
    Log_->LogFileSize = 5000;
    Log_->SetInstanceIndex(Setup_.InstanceIndex);
    Log_->SetCrashLog(true);
    Log_->OnLogEntryAdded = [this](TObject*, TSeverity S, const std::string& Text) { LogEntryAdded(S, Text); };

    AppVersion_ = TCustomversion_Info().FileVersion();

    // Settings from the store; a key that cannot be read gives the factory values.
    Settings_ = std::make_unique<TTrevantoSettings>(Setup_.ProgramFolder.empty() ? ProgramShareFolder()
                                                                                 : Setup_.ProgramFolder);
    // A store that cannot be written is said once; later failures change nothing new.
    Store_->OnWriteFailure = [this](const std::string& Why) {
        StoreWriteFailure_ = Why;
        if (StoreWriteFailureLogged_) return;
        StoreWriteFailureLogged_ = true;
        Log_->WarningFmt(Translate("The settings store cannot be written: %s"), {Why});
    };
    TLoggingObject SettingsLog;
    // Its warnings are kept too: an automatic run tells them on the standard error once the
    // command line is read (Startup).
    SettingsLog.OnLog = [this](TObject* Sender, TSeverity Severity, const std::string& Fmt, const TFmtArgs& Args) {
        Log_->AddFmt(Sender, Severity, Fmt, Args);
        if (Severity == EVT_WARNING) SettingsWarnings_.push_back(Format(Fmt, Args));
    };
    Settings_->LoadOrReset(*Store_, SettingsLog, &SettingsUnread_, nullptr, &SettingsRefusal_);

    CmdLine_ = std::make_unique<TCmdLine>(Setup_.Arguments);

    Etr_.RatePerSecond = 30.0f;
    Etr_.OnPoll = [this](TObject*, std::int32_t& Position) { Position = ProgressPosition(); };
    Etr_.OnDisplay = [this](TObject*) { EtrDisplay(); };
    EtrPoll_ = new QTimer(this);
    EtrDisplay_ = new QTimer(this);
    connect(EtrPoll_, &QTimer::timeout, this, [this] { Etr_.DoPoll(); });
    connect(EtrDisplay_, &QTimer::timeout, this, [this] { Etr_.DoDisplay(); });

    CreatePieces();
    CreateActions();
    CreateProjectActions();
    CreateTitlesArea();
    CreateLogPanel();
    CreateInfoPanel();
    CreatePreviewPanel();
    CreateDialogWires();
    CreateMenus();
    CreateTray();
    CreateBurn();
    statusBar()->setObjectName("StatusBar");
    UpdateBusyState();
    UpdateSummary();
    CreateLang();
    CreateUpdate();
}

TFrm_TrevantoMain::~TFrm_TrevantoMain() {
    DestroyBurn();
    // The style the program had comes back while every widget is still whole.
    Themes_.reset();
    // A conversion still running (the window was not closed through its closing path): stop
    // it, letting its finish event through, before anything it reports to goes away.
    if (Converter_ && Converter_->HasWorker()) {
        Pieces_->Abort();
        Converter_->Abort();
        while (Converter_->HasWorker()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(5);
        }
        Converter_->WaitForWorker();
    }
    // The update check ends before anything it reports to goes away.
    DestroyUpdate();
    AudioWire_.reset();
    if (PreviewWire_) PreviewWire_->Shutdown();
    Log_->OnLogEntryAdded = nullptr;
    Etr_.OnDisplay = nullptr;
    Etr_.OnPoll = nullptr;
    // The widgets that show the project and the log go before what they show.
    delete centralWidget();
    delete DkpLog_;
    delete DkpInfo_;
    delete DkpPreview_;
    DestroyPieces();
    Converter_.reset();
    Project_.Clear();
    if (LibrariesLoaded_) UnloadAvLibraries();
    // The store may outlive the window.
    Store_->OnWriteFailure = nullptr;
    // The logger goes last (a member): it writes its closing entry and the log file.
}

void TFrm_TrevantoMain::CreateActions() {
    auto Make = [this](const char* Name, const std::string& Text, TMainIcon Icon, bool WithIcon = true) {
        auto* A = new QAction(QString::fromStdString(Translate(Text)), this);
        A->setObjectName(Name);
        if (WithIcon) A->setIcon(MainIcon(Icon));
        return A;
    };
    ActAdd = Make("ActAdd", "Add video files", TMainIcon::Add);
    ActAdd->setShortcut(QKeySequence(Qt::Key_Insert));
    connect(ActAdd, &QAction::triggered, this, [this] { AddFilesDialog(); });
    ActOptions = Make("ActOptions", "Settings", TMainIcon::Options);
    connect(ActOptions, &QAction::triggered, this, [this] { OptionsExecute(-1); });
    // The tree's own actions when it has them, else ours (disabled until a tree is there).
    auto TreeOr = [&](const char* TreeName, const char* Name, const std::string& Text, TMainIcon Icon) {
        if (QAction* A = Pieces_->TreeAction(TreeName)) {
            if (A->icon().isNull()) A->setIcon(MainIcon(Icon));
            return A;
        }
        QAction* A = Make(Name, Text, Icon);
        A->setEnabled(false);
        return A;
    };
    ActRemove = TreeOr("ActRemoveSegment", "ActRemove", "Remove video file", TMainIcon::Remove);
    ActMoveUp = TreeOr("ActMoveUp", "ActMoveUp", "Move video up", TMainIcon::Up);
    ActMoveDown = TreeOr("ActMoveDown", "ActMoveDown", "Move video down", TMainIcon::Down);

    ActConvert = Make("ActConvert", "Convert", TMainIcon::Convert);
    connect(ActConvert, &QAction::triggered, this, [this] { ConvertExecute(); });
    ActPause = Make("ActPause", "Pause", TMainIcon::Pause);
    ActPause->setCheckable(true);
    ActPause->setShortcut(QKeySequence(Qt::Key_Pause));
    connect(ActPause, &QAction::toggled, this, [this](bool P) { PauseToggled(P); });

    ActShutdown = Make("ActShutdown", "Shutdown when finished", TMainIcon::Program, false);
    ActShutdown->setCheckable(true);
    ActCloseOnTerminate = Make("ActCloseOnTerminate", "Close on terminate", TMainIcon::Program, false);
    ActCloseOnTerminate->setCheckable(true);
    ActTray = Make("ActTray", "Tray icon", TMainIcon::Program, false);
    ActTray->setCheckable(true);
    connect(ActTray, &QAction::toggled, this, [this](bool C) { TrayToggled(C); });
    ActOpenLog = Make("ActOpenLog", "Open Log file", TMainIcon::Program, false);
    connect(ActOpenLog, &QAction::triggered, this, [this] { OpenLogFile(); });
    ActExit = Make("ActExit", "Exit", TMainIcon::Program, false);
    connect(ActExit, &QAction::triggered, this, &QWidget::close);

    static const char* const Levels[7] = {"Idle", "Lowest", "Below normal", "Normal", "Higher", "Highest",
                                          "Time critical"};
    auto* Group = new QActionGroup(this);
    Group->setExclusive(true);
    for (int i = 0; i < 7; ++i) {
        QAction* A = Make(("ActPriority" + std::to_string(i)).c_str(), Levels[i], TMainIcon::Program, false);
        A->setCheckable(true);
        Group->addAction(A);
        connect(A, &QAction::triggered, this, [this, i] { SetPriority(i); });
        ActPriority[static_cast<size_t>(i)] = A;
    }
}

void TFrm_TrevantoMain::CreateMenus() {
    QMenu* File = menuBar()->addMenu(QString::fromStdString(Translate("&File")));
    File->addAction(ActAdd);
    File->addSeparator();
    if (QAction* A = Pieces_->TreeAction("ActNewProject")) File->addAction(A);
    File->addAction(ActLoadProject);
    File->addAction(ActSaveProject);
    File->addSeparator();
    File->addAction(ActExit);

    QMenu* Edit = menuBar()->addMenu(QString::fromStdString(Translate("&Edit")));
    Edit->addAction(ActRemove);
    Edit->addAction(ActMoveUp);
    Edit->addAction(ActMoveDown);
    for (const char* Name : {"ActExpandCollapse", "ActAddChapter", "ActRemoveChapter"})
        if (QAction* A = Pieces_->TreeAction(Name)) Edit->addAction(A);
    Edit->addAction(ActAddStt);
    if (QAction* A = Pieces_->TreeAction("ActRemoveStt")) Edit->addAction(A);

    QMenu* Conversion = menuBar()->addMenu(QString::fromStdString(Translate("&Conversion")));
    Conversion->addAction(ActConvert);
    Conversion->addAction(ActPause);
    PriorityMenu = Conversion->addMenu(QString::fromStdString(Translate("Priority")));
    PriorityMenu->setObjectName("PriorityMenu");
    for (QAction* A : ActPriority) PriorityMenu->addAction(A);
    Conversion->addSeparator();
    Conversion->addAction(ActShutdown);
    Conversion->addAction(ActCloseOnTerminate);

    CreateSettingsMenu();

    QMenu* View = menuBar()->addMenu(QString::fromStdString(Translate("&View")));
    for (QDockWidget* D : {DkpPreview_, DkpInfo_, DkpLog_}) View->addAction(D->toggleViewAction());
    if (PreviewWire_) View->addAction(PreviewWire_->Panel()->ActReactivatePreview());
    View->addSeparator();
    View->addAction(ActTray);

    QMenu* Help = menuBar()->addMenu(QString::fromStdString(Translate("&Help")));
    Help->addAction(ActOnlineHelp);
    Help->addAction(ActOpenLog);
    Help->addSeparator();
    Help->addAction(QString::fromStdString(Translate("About...")), this, [this] { Dialogs().About(); })
        ->setObjectName("ActAbout");
}

std::string TFrm_TrevantoMain::StatusBarText() const { return statusBar()->currentMessage().toStdString(); }

void TFrm_TrevantoMain::changeEvent(QEvent* Event) {
    QMainWindow::changeEvent(Event);
    // The first activation runs the start-up (after the window is shown and the event loop runs).
    if (Event->type() == QEvent::ActivationChange && isActiveWindow() && !StartupDone_)
        QTimer::singleShot(0, this, [this] { Startup(); });
}

}  // namespace orv
