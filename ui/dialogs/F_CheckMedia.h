// The dialog shown before a DVD folder is burned: the writers, the media in the chosen one,
// its write speeds, and a countdown that starts the burn by itself 15 seconds after a usable
// disc is ready. It also carries the volume name and the two burn options the burn flow
// reads after it closes.
#pragma once

#include <QDialog>

#include <cstdint>
#include <string>
#include <vector>

#include "components/C_EngineBase.h"
#include "components/C_TextStorage.h"
#include "ui/dialogs/F_CheckMedia_Engine.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTimer;

namespace orv {

class TFrm_CheckMedia : public QDialog {
    Q_OBJECT

public:
    static constexpr int CountdownSeconds = 15;

    explicit TFrm_CheckMedia(QWidget* Owner = nullptr);
    ~TFrm_CheckMedia() override;

    // Shows the dialog modally for the engine's writers; true when it closed with OK, the
    // chosen writer and speed then being set in the engine. False at once without an engine.
    // It is Begin, exec and End; tests drive the shown dialog between Begin and End.
    bool Execute(TCheckMediaEngine* Engine, char WriterLetter, std::uint32_t MinSectors,
                 const std::string& SpeedText);
    bool Begin(TCheckMediaEngine* Engine, char WriterLetter, std::uint32_t MinSectors,
               const std::string& SpeedText);
    bool End(bool Accepted);

    // The engine's event while the dialog is open (Code 2 media changed, 3 no media).
    void UpdateMediaStatus(int32_t Code, int32_t Value);
    // One second of the countdown (the countdown timer calls it).
    void CountdownTick();

    // The job's files an image file never replaces: its inputs and its DVD folder (set
    // before each Execute; none for a folder chosen by hand).
    void SetJobFiles(std::vector<std::string> Inputs, std::string DvdFolder);
    // The medium is an image file that holds data: Burn replaces it, nothing starts by itself.
    bool OffersReplace() const { return ReplaceOffered_; }
    // The medium offered for replacing holds a file system (a rewritable disc or an image file):
    // its volume name ("" when it has none) and size.
    bool HoldsFileSystem() const { return HoldsFileSystem_; }
    const std::string& FileSystemVolume() const { return Volume_; }
    std::int64_t FileSystemBytes() const { return VolumeBytes_; }
    const std::string& ImageFile() const { return Image_; }
    // Why the medium reported last cannot take the disc ("" when it can, or it is only not
    // ready): too small, or an image file that is one of the job's own files.
    const std::string& Refusal() const { return Refusal_; }

    int SecondsLeft() const { return SecondsLeft_; }
    int32_t WantedSpeed() const { return WantedSpeed_; }
    std::string StatusText() const;
    TTextStorage& TsBurn() { return TsBurn_; }

    QLabel* LbTitle = nullptr;
    QComboBox* dvd_writers_list = nullptr;
    QLabel* lb_speeds = nullptr;
    QComboBox* CbSpeeds = nullptr;
    QCheckBox* ck_DeleteFolder = nullptr;
    QCheckBox* Ck_DontEject = nullptr;
    QLabel* lb_volumename = nullptr;
    QLineEdit* Ed_Volume_Name = nullptr;
    QPushButton* BtBurn = nullptr;
    QPushButton* BtCancel = nullptr;
    QStatusBar* StatusBar = nullptr;
    QTimer* countdown = nullptr;

private:
    std::string Tr(const std::string& English) const;
    void SetTitle(const std::string& Text);
    void SetStatus(const std::string& Text);
    void WriterChosen(int Index);
    void VolumeNameEdited();
    void ShowSpeeds(bool Shown);
    // The writers' list never makes the dialog wider than the screen.
    void FitWritersToScreen();
    // Burn disabled and the countdown stopped at 15: the media cannot be burned (yet).
    void Refuse();
    // Back to waiting for a medium: no Burn, no speeds, no countdown.
    void WaitForMedia();
    std::string WaitingTitle() const;
    std::string MediaName();
    // The titles and status naming the medium, without a name when it has none.
    std::string InsertedTitle(const std::string& Name) const;
    std::string CountingTitle(const std::string& Name, int Seconds) const;
    std::string FreeStatus(const std::string& Name, std::int64_t FreeSectors) const;
    // A byte size with the language's unit words and decimal separator.
    std::string SizeText(std::int64_t Bytes) const;

    TTextStorage TsBurn_;
    QLabel* StatusText_ = nullptr;
    QWidget* Inner_ = nullptr;  // everything above the status bar
    TCheckMediaEngine* Engine_ = nullptr;
    TEngineEvent SavedEvent_;
    bool Borrowed_ = false;
    TEngineLines Speeds_;
    int SecondsLeft_ = CountdownSeconds;
    int32_t WantedSpeed_ = -1;
    std::int64_t MinSectors_ = 0;
    std::vector<std::string> JobInputs_;
    std::string JobFolder_;
    std::string Image_;  // the selected writer's image file, at the last media report
    bool ReplaceOffered_ = false;
    bool HoldsFileSystem_ = false;
    std::string Volume_;
    std::int64_t VolumeBytes_ = 0;
    std::string Refusal_;
};

}  // namespace orv
