// What the media check dialog asks of the burning engine, and that interface over the
// burning-engine front. Tests give the dialog a scripted engine of their own.
#pragma once

#include <cstdint>
#include <string>

#include "components/C_EngineBase.h"

namespace orv {

class TCheckMediaEngine {
public:
    virtual ~TCheckMediaEngine() = default;
    virtual TEngineEvent GetOnEngineEvent() = 0;
    virtual void SetOnEngineEvent(TEngineEvent Event) = 0;
    virtual void SetEnablePolling(bool Value) = 0;
    // One line per writer, its drive letter as the line's object.
    virtual void ListWriters(TEngineLines& Lines) = 0;
    virtual void SetWriter(int32_t Index) = 0;
    // As the engine's media callbacks left it.
    virtual bool MediaReady() = 0;
    // Free space in 2048-byte sectors.
    virtual int32_t EmptyMediaSize() = 0;
    virtual void GetSuitableMediaList(int32_t Sectors, std::string& Text) = 0;
    virtual bool OpenTray() = 0;
    // MMC profile number of the loaded media.
    virtual int32_t GetMediaType() = 0;
    // The media's write speeds, fastest first, each with the value SelectWriteSpeed hands on.
    virtual void FillWriteSpeeds(TEngineLines& Lines) = 0;
    virtual void SelectWriteSpeed(const TEngineLines& Lines, int Index) = 0;
    // The selected writer's image file ("" for an optical drive).
    virtual std::string WriterImageFile() { return {}; }
    // The media status now (2: the medium holds data).
    virtual int32_t GetMediaStatus() { return -1; }
    // The user agreed to replace the image file that holds data.
    virtual void SetReplaceImage(bool) {}
    // True when the rewritable medium holds a file system: its volume name and size in bytes.
    virtual bool MediaFileSystem(std::string&, std::int64_t&) { return false; }
};

// The interface over the program's burning engine (which must outlive it).
class TCheckMediaFront final : public TCheckMediaEngine {
public:
    explicit TCheckMediaFront(TBurningEngine& Engine) : Engine_(Engine) {}
    TEngineEvent GetOnEngineEvent() override { return Engine_.GetOnEngineEvent(); }
    void SetOnEngineEvent(TEngineEvent Event) override { Engine_.SetOnEngineEvent(std::move(Event)); }
    void SetEnablePolling(bool Value) override { Engine_.SetEnablePolling(Value); }
    void ListWriters(TEngineLines& Lines) override { Engine_.ListWriters(Lines); }
    void SetWriter(int32_t Index) override { Engine_.SetWriter(Index); }
    bool MediaReady() override { return Engine_.MediaReady(); }
    int32_t EmptyMediaSize() override { return Engine_.EmptyMediaSize(); }
    void GetSuitableMediaList(int32_t Sectors, std::string& Text) override {
        Engine_.GetSuitableMediaList(Sectors, Text);
    }
    bool OpenTray() override { return Engine_.OpenTray(); }
    int32_t GetMediaType() override { return Engine_.GetMediaType(); }
    void FillWriteSpeeds(TEngineLines& Lines) override { orv::FillWriteSpeeds(&Engine_, &Lines); }
    void SelectWriteSpeed(const TEngineLines& Lines, int Index) override {
        orv::SelectWriteSpeed(&Engine_, Lines, Index);
    }
    std::string WriterImageFile() override { return Engine_.GetWriterImageFile(); }
    int32_t GetMediaStatus() override { return Engine_.GetMediaStatus(); }
    void SetReplaceImage(bool Value) override { Engine_.SetReplaceImage(Value); }
    bool MediaFileSystem(std::string& Volume, std::int64_t& Bytes) override {
        return Engine_.GetMediaFileSystem(Volume, Bytes);
    }

private:
    TBurningEngine& Engine_;
};

}  // namespace orv
