// The burning-engine front: the abstract engine interface the windows use, and its
// implementation over the burning-engine library loaded at run time (libkvu_hwe.so).
// Without the library (or when it fails to start) the engine stays usable and inactive.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/U_LogConsts.h"
#include "engine/base/U_Object.h"

namespace orv {

// (Sender, Code, Value).
using TEngineEvent = std::function<void(TObject* Sender, int32_t Code, int32_t Value)>;
// Runs a task on the thread that owns the windows (the program queues it to the main thread).
using TEngineExecutor = std::function<void(std::function<void()>)>;

// A list line with its object (a drive letter, a speed value).
struct TEngineLine {
    std::string Text;
    intptr_t Object = 0;
};
using TEngineLines = std::vector<TEngineLine>;

class TAbstractHeadlessEngine : public TObject {
public:
    virtual int32_t GetLayerBreak() = 0;
    virtual void SetLayerBreak(int32_t Value) = 0;
    virtual int32_t GetMediaStatus() = 0;
    virtual int32_t GetDvdWritersCount() = 0;
    virtual int32_t GetDvdReadersCount() = 0;
    virtual int32_t GetWriteStatus() = 0;
    virtual int32_t GetLayerStatus() = 0;
    virtual int32_t GetMediaType() = 0;
    virtual void GetDvdWriterName(int32_t Index, std::string& Name) = 0;
    virtual TEngineEvent GetOnEngineEvent() = 0;
    virtual void SetOnEngineEvent(TEngineEvent Event) = 0;
    virtual bool GetEnablePolling() = 0;
    virtual void SetEnablePolling(bool Value) = 0;
    virtual bool GetSendWebStats() = 0;
    virtual void SetSendWebStats(bool Value) = 0;
    virtual bool GetDontAutoEject() = 0;
    virtual void SetDontAutoEject(bool Value) = 0;
    virtual bool GetPreferDVDRSao() = 0;
    virtual void SetPreferDVDRSao(bool Value) = 0;
    virtual void ListWriters(TEngineLines& Lines) = 0;
    virtual void ListDevices(TEngineLines& Lines) = 0;
    virtual void StartWriting(const std::string& Folder, const std::string& VolumeLabel) = 0;
    virtual void StartDataWriting(const std::string& First, const std::string& Second) = 0;
    virtual void StartIsoWriting(const std::string& ImageFile) = 0;
    virtual void Blank(bool First, bool Second) = 0;
    virtual void SetWriter(int32_t Index) = 0;
    virtual void AbortWrite() = 0;
    virtual bool OpenTray() = 0;
    virtual bool CloseTray() = 0;
    virtual bool LockTray() = 0;
    virtual bool UnlockTray() = 0;
    virtual void GetMediaVolumeName(std::string& Name) = 0;
    virtual int32_t EmptyMediaSize() = 0;
    virtual void GetSuitableMediaList(int32_t Sectors, std::string& Text) = 0;
    virtual int32_t GetWriterMode(bool Value) = 0;
    virtual bool SetWriterMode(bool First, bool Second) = 0;
    virtual bool SetMediaToRom(bool Value) = 0;
    virtual int32_t GetDriveStatus(char Letter) = 0;
    virtual void GetDeviceName(char Letter, std::string& Name) = 0;
    virtual bool SetWriterBydosDevice(char Letter) = 0;
    virtual char GetWriterDosDevice(int32_t Index) = 0;
    virtual int32_t DmaEnabled(int32_t Value) = 0;
    virtual void GetWriterSupportedMediaList(std::string& Text) = 0;
    virtual bool IsDvdWriter() = 0;
};

struct THweEntries;
class TBurningEngine;

// What the library's callback holds: the engine (cleared at its destruction) and the executor.
struct TEngineLink {
    std::atomic<TBurningEngine*> Engine{nullptr};
    TEngineExecutor Executor;
};

class TBurningEngine final : public TAbstractHeadlessEngine {
public:
    // Executor empty: events are handled on the engine's own thread.
    TBurningEngine(const std::string& Name, int32_t Param, TEngineExecutor Executor = {});
    ~TBurningEngine() override;
    TBurningEngine(const TBurningEngine&) = delete;
    TBurningEngine& operator=(const TBurningEngine&) = delete;

    TLogFmtEvent OnEngineLog;
    bool Active() const { return active_; }
    bool MediaReady() const { return mediaReady_; }
    int32_t handle() const { return handle_; }

    // What the library's callback brings, on the executor's thread.
    void HandleEngineEvent(int32_t Code, int32_t Value, const std::string& Text);

    int32_t GetLayerBreak() override;
    void SetLayerBreak(int32_t Value) override;
    int32_t GetMediaStatus() override;
    int32_t GetDvdWritersCount() override;
    int32_t GetDvdReadersCount() override;
    int32_t GetWriteStatus() override;
    int32_t GetLayerStatus() override;
    int32_t GetMediaType() override;
    void GetDvdWriterName(int32_t Index, std::string& Name) override;
    TEngineEvent GetOnEngineEvent() override { return onEngineEvent_; }
    void SetOnEngineEvent(TEngineEvent Event) override { onEngineEvent_ = std::move(Event); }
    bool GetEnablePolling() override;
    void SetEnablePolling(bool Value) override;
    bool GetSendWebStats() override;
    void SetSendWebStats(bool Value) override;
    bool GetDontAutoEject() override;
    void SetDontAutoEject(bool Value) override;
    bool GetPreferDVDRSao() override;
    void SetPreferDVDRSao(bool Value) override;
    void ListWriters(TEngineLines& Lines) override;
    void ListDevices(TEngineLines& Lines) override;
    void StartWriting(const std::string& Folder, const std::string& VolumeLabel) override;
    void StartDataWriting(const std::string& First, const std::string& Second) override;
    void StartIsoWriting(const std::string& ImageFile) override;
    void Blank(bool First, bool Second) override;
    void SetWriter(int32_t Index) override;
    void AbortWrite() override;
    bool OpenTray() override;
    bool CloseTray() override;
    bool LockTray() override;
    bool UnlockTray() override;
    void GetMediaVolumeName(std::string& Name) override;
    int32_t EmptyMediaSize() override;
    void GetSuitableMediaList(int32_t Sectors, std::string& Text) override;
    int32_t GetWriterMode(bool Value) override;
    bool SetWriterMode(bool First, bool Second) override;
    bool SetMediaToRom(bool Value) override;
    int32_t GetDriveStatus(char Letter) override;
    void GetDeviceName(char Letter, std::string& Name) override;
    bool SetWriterBydosDevice(char Letter) override;
    char GetWriterDosDevice(int32_t Index) override;
    int32_t DmaEnabled(int32_t Value) override;
    void GetWriterSupportedMediaList(std::string& Text) override;
    bool IsDvdWriter() override;

    // Beyond the abstract interface: the selected writer's image file ("" for an optical
    // drive, or a library without image files), and the user's consent to replace an image
    // file that holds data (the library writes over none without it).
    std::string GetWriterImageFile();
    void SetReplaceImage(bool Value);
    // True when the selected rewritable medium holds a file system (the library then reports it
    // as holding data and writes over it only with the consent above): its volume name and size.
    bool GetMediaFileSystem(std::string& Volume, std::int64_t& Bytes);

private:
    friend struct TEngineCallbackBridge;
    const THweEntries* Entries() const;

    int32_t handle_ = 0;
    TEngineEvent onEngineEvent_;
    bool active_ = false;
    bool loaded_ = false;  // this object holds a count of the library
    bool mediaReady_ = false;
    std::shared_ptr<TEngineLink> link_;  // queued events check it still names this engine
};

// Where the library is looked for (a file name for dlopen's search, or a path); takes effect
// at the next load. Default "libkvu_hwe.so".
void SetEngineLibraryName(const std::string& Name);
// The library installed with the program: <folder of ProgramPath>/../lib/libkvu_hwe.so when it
// exists, else the bare name for dlopen's search.
std::string EngineLibraryOfProgram(const std::string& ProgramPath);
// Number of engine objects holding the library (0 when it is not loaded).
int EngineLibraryUsers();

// The write speeds of the loaded media as lines "x16", "x2.4" with the value for SelectWriteSpeed.
void FillWriteSpeeds(TBurningEngine* Engine, TEngineLines* Lines);
void SelectWriteSpeed(TBurningEngine* Engine, const TEngineLines& Lines, int Index);
// The name of an MMC profile number (low 16 bits); "" for an unknown one.
std::string MediaProfileName(int32_t Profile);

}  // namespace orv
