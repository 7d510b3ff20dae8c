// One engine object of the burning-engine library: its drive list, the selected
// (grabbed) writer, the settings, and the worker thread that writes or blanks.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "hwe/Hwe_Api.h"
#include "hwe/Hwe_Drives.h"
#include "hwe/Hwe_FileSystem.h"
#include "hwe/Hwe_Image.h"

namespace burn {
struct burn_drive;
struct burn_drive_info;
}  // namespace burn

namespace hwe {

// libburn is set up once per process while any engine exists.
bool AcquireLibrary();
void ReleaseLibrary();

class THweEngine {
public:
    explicit THweEngine(int32_t Handle);
    ~THweEngine();

    void RegisterCallback(THweCallback Callback, void* User);
    // Ends the engine's work for good: no callback is called once it returns (one running on
    // the calling thread itself excepted), running work is aborted and its threads joined.
    // Called from inside a callback on the engine's worker, the join is left to Reap.
    void Close();
    // Joins what a Close from inside a callback left running; true when nothing is left.
    bool Reap();
    void AddDrive(TDrive Drive);

    int32_t DriveCount();
    std::string DriveName(int32_t Index);
    char DriveLetter(int32_t Index);
    int DriveIndexOf(char Letter);
    bool DriveAt(int Index, TDrive* Drive);  // a copy of drive Index; false when there is none
    void SelectWriter(int32_t Index);
    int32_t SelectedIndex();

    int32_t MediaStatus();
    // The file system on the selected rewritable medium (an image file too); none while a job runs.
    TFileSystem MediumFileSystem();
    int32_t MediaType();
    int32_t LayerStatus();
    int64_t FreeBytes();
    // The file of the selected writer when it is an image file, else "".
    std::string ImageFile();
    // The selected image file may be replaced although it holds data (the user agreed); cleared
    // when a writer is selected and when a job ends.
    void SetReplaceImage(bool On) { replaceImage_ = On; }
    bool IsWriter();
    std::string VolumeName();
    std::string SupportedMedia();
    // Write speeds of the loaded media: x-factors and the values for SetWriteSpeed.
    void Speeds(std::vector<float>* Factors, std::vector<uint32_t>* Values);
    void SetWriteSpeed(int32_t Value) { writeSpeed_ = Value; }
    bool Tray(TTrayOp Op);

    enum class TJob { DvdVideo, Data, Iso, Blank };
    void Start(TJob Job, std::string First, std::string Second, bool Fast = false, bool Format = false);
    void Abort();
    int32_t WriteStatus() const { return busy_ ? 1 : 0; }

    void SetPolling(bool On);
    bool Polling() const { return polling_; }

    std::atomic<int32_t> LayerBreak{-1};
    std::atomic<bool> SendWebStats{false}, DontAutoEject{false}, PreferDvdRSao{false};
    std::atomic<bool> WriterModeFirst{false}, WriterModeSecond{false};

private:
    void Emit(int32_t Code, intptr_t Value);
    void Message(const std::string& Text);
    struct TLibraryMessage {
        int Code;
        std::string Text;  // with "Error: " or "Critical error: " in front
    };
    // The messages libburn queued (of every engine of the process), taken from its queue.
    static std::vector<TLibraryMessage> TakeLibraryMessages();
    void DrainLibraryMessages();
    void ReportMedia();
    // Sends Status as the media event with the poll lock held in Lock (let go during the call).
    void SendMedia(int32_t Status, std::unique_lock<std::mutex>& Lock);
    void ReleaseDrive(bool Eject = false);
    bool Grab(int32_t Index, std::string* Failure);  // takes drive Index; false for a bad index
    void Run(TJob Job, const std::string& First, const std::string& Second, bool Fast, bool Format);
    // The file system on the selected medium when libburn calls it blank or appendable and it is
    // written in place; read with mutex_ held.
    TFileSystem FileSystemHeld();
    // Free space of the selected medium, also while a job runs (0 when it cannot be written).
    int64_t AvailableBytes();
    // Whether the selected writer may take the job's image: 0, or the result that refuses it.
    int32_t CheckTarget(TJob Job, const std::string& Source);
    int32_t WriteImage(const std::string& Path);
    int32_t WriteImageFile(const std::string& Path, const std::string& Target);
    int32_t BurnTo(burn::burn_drive* Drive, const std::string& Path);
    int32_t BlankMedia(bool Fast, bool Format);
    void PollLoop();

    const int32_t handle_;
    std::mutex mutex_;  // drives_, the grabbed drive, the callback
    std::vector<TDrive> drives_;
    int selected_ = -1;
    burn::burn_drive_info* info_ = nullptr;
    burn::burn_drive* drive_ = nullptr;
    THweCallback callback_ = nullptr;
    void* user_ = nullptr;
    bool closed_ = false;
    // Callbacks being called right now, and the wake-up for Close waiting on them.
    std::mutex callMutex_;
    std::condition_variable callDone_;
    int inFlight_ = 0;
    std::atomic<int32_t> writeSpeed_{0};

    std::thread worker_;
    std::mutex threadsMutex_;  // worker_ and retired_ (a job may be started from a worker's callback)
    std::thread retired_;  // the last job's worker when the next job was started from its callback
    std::atomic<bool> busy_{false}, abort_{false}, replaceImage_{false};
    std::mutex builderMutex_;
    TImageBuilder* builder_ = nullptr;

    std::thread poller_;
    std::mutex pollMutex_;
    std::condition_variable pollWake_;
    std::atomic<bool> polling_{false};
    bool quit_ = false;
    // The media status last reported, UnknownStatus when a report may have been overtaken,
    // and the number of reports sent; all under pollMutex_.
    static constexpr int32_t UnknownStatus = -2;
    int32_t lastStatus_ = UnknownStatus;
    uint64_t mediaReports_ = 0;
};

}  // namespace hwe
