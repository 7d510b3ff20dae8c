/*
 * Drives the dialog that waits for a writable medium before a burn. Begin borrows the engine's
 * event handler, lists the writers, picks the wanted one and calls SetWriter last. The engine then
 * calls UpdateMediaStatus, which refuses the medium (a clash with the job, not ready, too small,
 * no medium), offers to replace one that holds data, or enables Burn and starts the one-second
 * timer. CountdownTick counts SecondsLeft_ down and accepts when it reaches zero. End applies the
 * chosen speed and the replace choice, then hands the engine its handler back.
 */
#include "ui/dialogs/F_CheckMedia.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

#include "components/U_CountText.h"
#include "components/U_SizeText.h"
#include "engine/base/U_Format.h"
#include "engine/base/Various_utils.h"
#include "ui/widgets/C_LangPack_Widgets.h"
#include "ui/dialogs/F_CheckMedia_Rules.h"
#include "ui/dialogs/F_CheckMedia_Unattended.h"
#include "ui/widgets/U_QtText.h"

namespace orv {

namespace {

// Each English text is what Tr looks up, and each one is listed in BurnTexts, the list TsBurn_ is
// built from.
const char* const TextPleaseInsert = "Please insert a writable media in the selected device.";
const char* const TextWillStart = "The burning process will start automatically.";
const char* const TextMinSize = "Min. Media size %s";
const char* const TextIncorrect = "Incorrect media. Use one of these :";
const char* const TextInserted = "%s media inserted";
const char* const TextFree = "%s - %s bytes free";
const char* const TextNoMedia = "No media in device";
// The one-second forms go to CountText paired with their plurals, together with the count.
const char* const TextCountingOne = "%s media inserted, burning will start in %d second";
const char* const TextCounting = "%s media inserted, burning will start in %d seconds";
const char* const TextRestart = "Burning will start in %d seconds";
// A medium without a name, and an image file as the medium.
const char* const TextInsertedNoName = "Media inserted";
const char* const TextCountingNoNameOne = "Media inserted, burning will start in %d second";
const char* const TextCountingNoName = "Media inserted, burning will start in %d seconds";
const char* const TextFreeNoName = "%s bytes free";
const char* const TextImageFile = "Image file";
const char* const TextImageHoldsData = "The image file \"%s\" holds data (%s).\nPress Burn to replace it.";
const char* const TextImageTooSmall = "The medium is too small: the image file needs %s, %s free, %s missing";
const char* const TextImageIsInput = "The image file \"%s\" is one of the files of this job: choose another writer";
const char* const TextImageInFolder = "The image file \"%s\" lies inside the DVD folder: choose another writer";
// A rewritable medium (or an image file) that holds a file system.
const char* const TextHoldsFileSystem = "The medium holds the file system \"%s\" (%s): press Burn to write over it.";
const char* const TextHoldsFileSystemNoName = "The medium holds a file system (%s): press Burn to write over it.";

// The texts the dialog builds at run time, with the unit words of the sizes it writes, then the
// reasons of its unattended check.
std::vector<std::string> BurnTexts() {
    std::vector<std::string> Texts = {
        TextPleaseInsert,      TextWillStart,      TextMinSize,       TextIncorrect,       TextInserted,
        TextFree,              TextNoMedia,        TextCounting,      TextRestart,         TextInsertedNoName,
        TextCountingNoName,    TextFreeNoName,     TextImageFile,     TextImageHoldsData,  TextImageTooSmall,
        TextImageIsInput,      TextImageInFolder,  TextHoldsFileSystem, TextHoldsFileSystemNoName,
        TextCountingOne,       TextCountingNoNameOne};
    // The unit words that SizeText writes are added, so sizes are translated through the same
    // storage.
    for (const std::string& Unit : ByteSizeUnits()) Texts.push_back(Unit);
    const std::vector<std::string>& Unattended = UnattendedMediaCheckTexts();
    Texts.insert(Texts.end(), Unattended.begin(), Unattended.end());
    return Texts;
}

}  // namespace

// TsBurn_ is built from BurnTexts before the body runs; it is then wrapped in a child object named
// TsBurn that the dialog owns.
TFrm_CheckMedia::TFrm_CheckMedia(QWidget* Owner) : QDialog(Owner), TsBurn_(BurnTexts()) {
    setObjectName("Frm_CheckMedia");
    new TTextStorageObject("TsBurn", TsBurn_, this);
    setWindowTitle("Burn DVD");

    LbTitle = new QLabel(this);
    LbTitle->setObjectName("LbTitle");
    LbTitle->setWordWrap(true);
    dvd_writers_list = new QComboBox(this);
    dvd_writers_list->setObjectName("dvd_writers_list");
    // As wide as its longest name, also after it is filled again: the dialog grows with it.
    dvd_writers_list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    lb_speeds = new QLabel("Burning Speed", this);
    lb_speeds->setObjectName("lb_speeds");
    CbSpeeds = new QComboBox(this);
    CbSpeeds->setObjectName("CbSpeeds");
    CbSpeeds->setToolTip("Burning Speed");
    lb_speeds->setBuddy(CbSpeeds);
    ck_DeleteFolder = new QCheckBox("Delete folder after successful burn", this);
    ck_DeleteFolder->setObjectName("ck_DeleteFolder");
    Ck_DontEject = new QCheckBox("Don't eject media at completion", this);
    Ck_DontEject->setObjectName("Ck_DontEject");
    lb_volumename = new QLabel("Volume Name", this);
    lb_volumename->setObjectName("lb_volumename");
    Ed_Volume_Name = new QLineEdit(this);
    Ed_Volume_Name->setObjectName("Ed_Volume_Name");
    lb_volumename->setBuddy(Ed_Volume_Name);
    BtBurn = new QPushButton("&Burn", this);
    BtBurn->setObjectName("BtBurn");
    // Burn starts disabled; only a medium that UpdateMediaStatus accepts, or offers to replace,
    // enables it.
    BtBurn->setEnabled(false);
    BtCancel = new QPushButton("&Cancel", this);
    BtCancel->setObjectName("BtCancel");
    // Return in the volume name must not start a burn.
    BtBurn->setAutoDefault(false);
    BtCancel->setAutoDefault(false);
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName("StatusBar");
    StatusBar->setSizeGripEnabled(false);
    StatusText_ = new QLabel(StatusBar);
    StatusBar->addWidget(StatusText_, 1);
    countdown = new QTimer(this);
    countdown->setObjectName("countdown");
    // One tick per second: each tick of this timer takes one second off SecondsLeft_.
    countdown->setInterval(1000);

    auto* Writers = new QHBoxLayout;
    Writers->addWidget(dvd_writers_list, 1);
    Writers->addWidget(lb_speeds);
    Writers->addWidget(CbSpeeds);
    auto* Volume = new QHBoxLayout;
    Volume->addWidget(lb_volumename);
    Volume->addWidget(Ed_Volume_Name, 1);
    auto* Buttons = new QHBoxLayout;
    Buttons->addStretch(1);
    Buttons->addWidget(BtBurn);
    Buttons->addWidget(BtCancel);
    auto* Body = new QVBoxLayout;
    Body->addWidget(LbTitle);
    Body->addLayout(Writers);
    Body->addWidget(ck_DeleteFolder);
    Body->addWidget(Ck_DontEject);
    Body->addLayout(Volume);
    Body->addLayout(Buttons);
    auto* Outer = new QVBoxLayout(this);
    Outer->setContentsMargins(0, 0, 0, 0);
    Outer->setSpacing(0);
    // At least 440 wide, and wider when its texts need it (a layout's minimum, not the
    // window's own, which the layout would never raise).
    Outer->addStrut(440);
    // The body sits in its own widget, so its layout keeps margins while the outer layout has none
    // and the status bar reaches the dialog's edges.
    Inner_ = new QWidget(this);
    Inner_->setLayout(Body);
    Outer->addWidget(Inner_, 1);
    Outer->addWidget(StatusBar);
    // The speeds stay hidden until a medium is accepted; this call also sizes the writers' list
    // for the first time.
    ShowSpeeds(false);

    connect(BtBurn, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(countdown, &QTimer::timeout, this, &TFrm_CheckMedia::CountdownTick);
    // activated fires only on a user's choice, not on setCurrentIndex, so Begin's own selection
    // never calls WriterChosen.
    connect(dvd_writers_list, qOverload<int>(&QComboBox::activated), this, &TFrm_CheckMedia::WriterChosen);
    connect(Ed_Volume_Name, &QLineEdit::textEdited, this, &TFrm_CheckMedia::VolumeNameEdited);
}

TFrm_CheckMedia::~TFrm_CheckMedia() {
    // If the dialog is destroyed between Begin and End, the engine gets its earlier handler back.
    if (Borrowed_ && Engine_) Engine_->SetOnEngineEvent(SavedEvent_);
}

std::string TFrm_CheckMedia::Tr(const std::string& English) const { return TsBurn_.Translate(English); }

void TFrm_CheckMedia::SetTitle(const std::string& Text) { LbTitle->setText(Q(Text)); }

void TFrm_CheckMedia::SetStatus(const std::string& Text) { StatusText_->setText(Q(Text)); }

std::string TFrm_CheckMedia::StatusText() const { return StatusText_->text().toStdString(); }

std::string TFrm_CheckMedia::WaitingTitle() const { return Tr(TextPleaseInsert) + "\n" + Tr(TextWillStart); }

// A writer backed by an image file is named "Image file" whatever media type the engine reports;
// an empty profile name selects the texts without a name.
std::string TFrm_CheckMedia::MediaName() {
    if (!Engine_->WriterImageFile().empty()) return Tr(TextImageFile);
    return MediaProfileName(Engine_->GetMediaType());
}

std::string TFrm_CheckMedia::InsertedTitle(const std::string& Name) const {
    return Name.empty() ? Tr(TextInsertedNoName) : Format(Tr(TextInserted), {TFmtArg(Name)});
}

std::string TFrm_CheckMedia::CountingTitle(const std::string& Name, int Seconds) const {
    const TTranslate T = [this](const std::string& English) { return Tr(English); };
    // The count never reaches 0: the burn starts instead.
    return Name.empty() ? CountText(T, Seconds, nullptr, TextCountingNoNameOne, TextCountingNoName, {Seconds})
                        : CountText(T, Seconds, nullptr, TextCountingOne, TextCounting, {Name, Seconds});
}

std::string TFrm_CheckMedia::SizeText(std::int64_t Bytes) const {
    return ByteSizeText(Bytes, [this](const std::string& English) { return Tr(English); }, DecimalPoint());
}

std::string TFrm_CheckMedia::FreeStatus(const std::string& Name, std::int64_t FreeSectors) const {
    // Sectors are counted as 2048 bytes here, so 1000 free sectors show as the size of 2,048,000
    // bytes.
    const std::string Free = SizeText(FreeSectors * 2048);
    return Name.empty() ? Format(Tr(TextFreeNoName), {TFmtArg(Free)})
                        : Format(Tr(TextFree), {TFmtArg(Name), TFmtArg(Free)});
}

// The files are kept across runs until they are set again.
void TFrm_CheckMedia::SetJobFiles(std::vector<std::string> Inputs, std::string DvdFolder) {
    JobInputs_ = std::move(Inputs);
    JobFolder_ = std::move(DvdFolder);
}

// Showing or hiding the speeds changes the room beside the writers' list, so the list is fitted
// again.
void TFrm_CheckMedia::ShowSpeeds(bool Shown) {
    lb_speeds->setVisible(Shown);
    CbSpeeds->setVisible(Shown);
    FitWritersToScreen();
}

void TFrm_CheckMedia::FitWritersToScreen() {
    // Before the dialog has a screen, the primary screen is used; with no screen at all nothing
    // changes.
    const QScreen* Screen = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!Screen) return;
    // What the row and the dialog need beside the list: margins, the window's frame, and the
    // speeds when they show.
    const QMargins M = Inner_->layout()->contentsMargins();
    int Beside = M.left() + M.right() + (frameGeometry().width() - width());
    if (!CbSpeeds->isHidden())
        Beside += lb_speeds->sizeHint().width() + CbSpeeds->sizeHint().width() + 2 * Inner_->layout()->spacing();
    // The list's own least width is worked out once only: it is set from the width its names
    // need (worked out again whenever the list changes).
    const int Room = std::max(100, Screen->availableGeometry().width() - Beside);
    dvd_writers_list->setMaximumWidth(Room);
    dvd_writers_list->setMinimumWidth(std::min(dvd_writers_list->sizeHint().width(), Room));
}

bool TFrm_CheckMedia::Execute(TCheckMediaEngine* Engine, char WriterLetter, std::uint32_t MinSectors,
                              const std::string& SpeedText) {
    // Without an engine Begin returns false, and the dialog is never shown.
    if (!Begin(Engine, WriterLetter, MinSectors, SpeedText)) return false;
    return End(exec() == QDialog::Accepted);
}

bool TFrm_CheckMedia::Begin(TCheckMediaEngine* Engine, char WriterLetter, std::uint32_t MinSectors,
                            const std::string& SpeedText) {
    MinSectors_ = MinSectors;
    Engine_ = Engine;
    if (!Engine_) return false;
    // The result is reset, so a dialog reused after an accepted run does not keep its old result.
    setResult(QDialog::Rejected);
    // The handler is saved only on the first borrow, so a second Begin before End does not save
    // the dialog's own handler over the engine's real one.
    if (!Borrowed_) SavedEvent_ = Engine_->GetOnEngineEvent();
    Borrowed_ = true;
    // The QPointer turns any event that arrives after the dialog is deleted into a no-op.
    QPointer<TFrm_CheckMedia> Self(this);
    Engine_->SetOnEngineEvent([Self](TObject*, int32_t Code, int32_t Value) {
        if (Self) Self->UpdateMediaStatus(Code, Value);
    });
    Engine_->SetEnablePolling(true);

    TEngineLines Writers;
    Engine_->ListWriters(Writers);
    dvd_writers_list->clear();
    const QIcon Drive = QIcon::fromTheme("drive-optical");
    // Each item keeps the writer's Object as its data; the letter match below reads that same
    // Object as a char.
    for (const auto& W : Writers) dvd_writers_list->addItem(Drive, Q(W.Text), QVariant::fromValue<qlonglong>(W.Object));
    FitWritersToScreen();

    WantedSpeed_ = WantedSpeedValue(SpeedText);

    // Letters are compared in lower case; with no match, the current item stays where the filled
    // list left it.
    const char Wanted = LowerAsciiChar(WriterLetter);
    for (int I = 0; I < static_cast<int>(Writers.size()); ++I)
        if (LowerAsciiChar(static_cast<char>(Writers[I].Object)) == Wanted) {
            dvd_writers_list->setCurrentIndex(I);
            break;
        }
    WaitForMedia();
    // A MinSectors of 0 means no minimum, and the status line is left empty.
    SetStatus(MinSectors_ > 0 ? Format(Tr(TextMinSize), {TFmtArg(SizeText(MinSectors_ * 2048))}) : "");
    // The writer is set last: the engine may report its medium before SetWriter returns.
    if (dvd_writers_list->count() > 0) {
        if (dvd_writers_list->currentIndex() < 0) dvd_writers_list->setCurrentIndex(0);
        Engine_->SetWriter(dvd_writers_list->currentIndex());
    }
    return true;
}

bool TFrm_CheckMedia::End(bool Accepted) {
    countdown->stop();
    // With no engine, End only stops the timer and returns false.
    if (!Engine_) return false;
    // The speed is applied only on Burn with a speed selected; the index matches because CbSpeeds
    // was filled from Speeds_ in the same order.
    if (Accepted && CbSpeeds->currentIndex() >= 0) Engine_->SelectWriteSpeed(Speeds_, CbSpeeds->currentIndex());
    // Burn pressed on an image file that holds data: the user agreed to replace it.
    Engine_->SetReplaceImage(Accepted && ReplaceOffered_);
    if (Borrowed_) Engine_->SetOnEngineEvent(SavedEvent_);
    Borrowed_ = false;
    SavedEvent_ = nullptr;
    return Accepted;
}

void TFrm_CheckMedia::WriterChosen(int Index) {
    if (!Engine_ || Index < 0) return;
    WaitForMedia();
    SetStatus("");
    // Last: the engine may report the new writer's medium before SetWriter returns.
    Engine_->SetWriter(Index);
}

void TFrm_CheckMedia::WaitForMedia() {
    countdown->stop();
    // The replace offer and the file-system flag are cleared, so neither carries over to the next
    // medium.
    ReplaceOffered_ = false;
    HoldsFileSystem_ = false;
    SecondsLeft_ = CountdownSeconds;
    SetTitle(WaitingTitle());
    BtBurn->setEnabled(false);
    ShowSpeeds(false);
    CbSpeeds->clear();
    Speeds_.clear();
}

// The title changes only when a countdown was running; callers that refuse for a reason set their
// own title afterwards.
void TFrm_CheckMedia::Refuse() {
    BtBurn->setEnabled(false);
    ReplaceOffered_ = false;
    HoldsFileSystem_ = false;
    // A countdown shown for an earlier disc would go on saying the burn is about to start.
    if (countdown->isActive()) SetTitle(WaitingTitle());
    countdown->stop();
    SecondsLeft_ = CountdownSeconds;
}

void TFrm_CheckMedia::UpdateMediaStatus(int32_t Code, int32_t) {
    if (!Engine_) return;
    // Code 2, the medium changed. The checks run in order: a clash with the job's files, a medium
    // that is not ready and holds no data, too little room, data to replace; only a medium that
    // passes all of them starts the countdown.
    if (Code == 2) {
        Refusal_.clear();
        Image_ = Engine_->WriterImageFile();
        // An image file that is one of the job's own files never takes the disc.
        if (!Image_.empty()) {
            const TImageFileClash Clash = ImageFileClash(Image_, JobInputs_, JobFolder_);
            if (Clash != TImageFileClash::None) {
                Refuse();
                Refusal_ = Format(Tr(Clash == TImageFileClash::Input ? TextImageIsInput : TextImageInFolder),
                                  {TFmtArg(Image_)});
                SetTitle(Refusal_);
                ShowSpeeds(false);
                return;
            }
        }
        // An image file that holds data, and a rewritable disc that holds a file system, are media
        // to be replaced, only when the user agrees.
        Volume_.clear();
        // These are cleared first, so a medium without a file system leaves an empty name and 0
        // bytes.
        VolumeBytes_ = 0;
        HoldsFileSystem_ = Engine_->MediaFileSystem(Volume_, VolumeBytes_);
        // Data counts only when the engine's media status is also 2; an image file or a file
        // system alone is not enough.
        const bool HoldsData = (!Image_.empty() || HoldsFileSystem_) && Engine_->GetMediaStatus() == 2;
        // This refusal sets no text: Refusal_ stays empty, as for a medium that is only not ready.
        if (!Engine_->MediaReady() && !HoldsData) {
            Refuse();
            ShowSpeeds(false);
            return;
        }
        const std::int64_t Free = Engine_->EmptyMediaSize();
        // With MinSectors_ at 2,000,000 and Free at 1,500,000 the medium is refused; for an image
        // file the title then gives the needed, free and missing sizes, the last one from 500,000
        // sectors.
        if (MinSectors_ > 0 && Free < MinSectors_) {
            Refuse();
            if (!Image_.empty()) {
                // No list of discs fits a file system: say by how much it is too small.
                Refusal_ = Format(Tr(TextImageTooSmall), {TFmtArg(SizeText(MinSectors_ * 2048)),
                                                          TFmtArg(SizeText(Free * 2048)),
                                                          TFmtArg(SizeText((MinSectors_ - Free) * 2048))});
                SetTitle(Refusal_);
                ShowSpeeds(false);
                return;
            }
            std::string List;
            // The minimum is capped at INT32_MAX to fit the engine's 32-bit argument.
            Engine_->GetSuitableMediaList(static_cast<int32_t>(std::min<std::int64_t>(MinSectors_, INT32_MAX)), List);
            Refusal_ = Tr(TextIncorrect) + "\n" + List;
            SetTitle(Refusal_);
            Engine_->OpenTray();
            ShowSpeeds(false);
            return;
        }
        BtBurn->setEnabled(true);
        ShowSpeeds(true);
        Speeds_.clear();
        Engine_->FillWriteSpeeds(Speeds_);
        CbSpeeds->clear();
        for (const auto& S : Speeds_) CbSpeeds->addItem(Q(S.Text), QVariant::fromValue<qlonglong>(S.Object));
        // With no speeds the box stays empty, and End selects no speed.
        if (!Speeds_.empty()) CbSpeeds->setCurrentIndex(SpeedIndexFor(Speeds_, WantedSpeed_));
        SecondsLeft_ = CountdownSeconds;
        const std::string Name = MediaName();
        SetStatus(FreeStatus(Name, Free));
        // HoldsData can be true while MediaReady is false; Burn is then enabled only to replace
        // the medium, and End passes that choice on through SetReplaceImage.
        if (HoldsData) {
            // Nothing starts by itself: only Burn replaces the file.
            countdown->stop();
            ReplaceOffered_ = true;
            if (HoldsFileSystem_) {
                const std::string Size = SizeText(VolumeBytes_);
                SetTitle(Volume_.empty() ? Format(Tr(TextHoldsFileSystemNoName), {TFmtArg(Size)})
                                         : Format(Tr(TextHoldsFileSystem), {TFmtArg(Volume_), TFmtArg(Size)}));
                return;
            }
            // file_size with an error code does not throw; a file whose size cannot be read shows
            // as 0.
            std::error_code Ec;
            const auto Size = std::filesystem::file_size(Image_, Ec);
            SetTitle(Format(Tr(TextImageHoldsData),
                            {TFmtArg(Image_), TFmtArg(SizeText(Ec ? 0 : static_cast<std::int64_t>(Size)))}));
            return;
        }
        ReplaceOffered_ = false;
    HoldsFileSystem_ = false;
        // Only a medium that is ready, clash-free and large enough, and holds no data, reaches
        // this point and starts the countdown.
        countdown->start();
        SetTitle(InsertedTitle(Name));
    } else if (Code == 3) {
        Refusal_.clear();
        SetStatus(Tr(TextNoMedia));
        Refuse();
        ShowSpeeds(false);
        CbSpeeds->clear();
        Speeds_.clear();
    }
}

void TFrm_CheckMedia::CountdownTick() {
    // An image file offered for replacing waits for Burn: nothing counts down.
    if (!Engine_ || ReplaceOffered_) {
        countdown->stop();
        return;
    }
    // Only a disc the dialog accepted (Burn enabled) may start the burn.
    if (!Engine_->MediaReady()) {
        // A medium that stops being ready during the count sends the dialog back to the waiting
        // title, with the timer stopped.
        Refuse();
        SetTitle(WaitingTitle());
        return;
    }
    if (!BtBurn->isEnabled()) {
        countdown->stop();
        SecondsLeft_ = CountdownSeconds;
        return;
    }
    // Starting from 15, the first tick shows 14 and the tick that reaches 0 accepts, so Burn comes
    // 15 ticks after the countdown starts.
    --SecondsLeft_;
    if (SecondsLeft_ > 0) {
        SetTitle(CountingTitle(MediaName(), SecondsLeft_));
        return;
    }
    countdown->stop();
    accept();
}

void TFrm_CheckMedia::VolumeNameEdited() {
    // Typing restarts the count at 15, so the burn waits while the name is being edited; with no
    // countdown running nothing changes.
    if (!countdown->isActive()) return;
    SecondsLeft_ = CountdownSeconds;
    // The restart text shows the full count until the next tick replaces it with the counting
    // title.
    SetTitle(Format(Tr(TextRestart), {TFmtArg(CountdownSeconds)}));
}

}  // namespace orv
