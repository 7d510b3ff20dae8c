// A scripted burning engine for the media check dialog: writers, the medium, its free space,
// speeds and image file as a test sets them, and the engine's events a test sends.
#pragma once

#include <QTimer>

#include <cstdint>
#include <string>
#include <vector>

#include "ui/dialogs/F_CheckMedia.h"

namespace orv::test {

class TFakeMediaEngine : public TCheckMediaEngine {
public:
    TEngineLines Writers = {{"Writer D", 'D'}, {"Writer E", 'E'}};
    bool Ready = false;
    int32_t Free = 0;
    int32_t Profile = 0x1B;  // DVD+R
    TEngineLines Speeds = {{"x16", 22320}, {"x12", 16740}, {"x8", 11160}, {"x4", 5580}};
    std::string Suitable = "DVD+R DL, DVD-R DL";
    int TrayOpened = 0;
    std::vector<int> WritersSet;
    int SelectedSpeed = -1;
    int32_t SuitableAskedFor = 0;
    bool Polling = false;
    bool ReadyOnSetWriter = false;  // reports a ready medium from inside SetWriter
    bool ReportAfterSetWriter = false;  // reports the medium as it is through the event loop
    std::string Image;                  // the writer's image file ("" for an optical drive)
    int32_t Status = -1;                // the media status (2: it holds data)
    bool Replace = false;               // the consent to replace the image file, last handed over
    bool FileSystem = false;            // the medium holds a file system of this name and size
    std::string Volume;
    std::int64_t VolumeBytes = 0;
    TEngineEvent Event;

    // What the engine's callbacks bring: code 2 after the media status was read, code 3.
    void MediaChanged(bool NowReady) {
        Ready = NowReady;
        if (Event) Event(nullptr, 2, 0);
    }
    void NoMedia() {
        Ready = false;
        if (Event) Event(nullptr, 3, 0);
    }

    TEngineEvent GetOnEngineEvent() override { return Event; }
    void SetOnEngineEvent(TEngineEvent E) override { Event = std::move(E); }
    void SetEnablePolling(bool Value) override { Polling = Value; }
    void ListWriters(TEngineLines& Lines) override { Lines = Writers; }
    void SetWriter(int32_t Index) override {
        WritersSet.push_back(Index);
        if (ReadyOnSetWriter) MediaChanged(true);
        if (ReportAfterSetWriter)
            QTimer::singleShot(0, [this] {
                if (Event) Event(nullptr, 2, 0);
            });
    }
    bool MediaReady() override { return Ready; }
    int32_t EmptyMediaSize() override { return Free; }
    void GetSuitableMediaList(int32_t Sectors, std::string& Text) override {
        SuitableAskedFor = Sectors;
        Text = Suitable;
    }
    bool OpenTray() override {
        ++TrayOpened;
        return true;
    }
    int32_t GetMediaType() override { return Profile; }
    void FillWriteSpeeds(TEngineLines& Lines) override { Lines = Speeds; }
    void SelectWriteSpeed(const TEngineLines& Lines, int Index) override {
        SelectedSpeed = static_cast<int>(Lines.at(static_cast<size_t>(Index)).Object);
    }
    std::string WriterImageFile() override { return Image; }
    int32_t GetMediaStatus() override { return Status; }
    void SetReplaceImage(bool Value) override { Replace = Value; }
    bool MediaFileSystem(std::string& Name, std::int64_t& Bytes) override {
        if (!FileSystem) return false;
        Name = Volume;
        Bytes = VolumeBytes;
        return true;
    }
};

}  // namespace orv::test
