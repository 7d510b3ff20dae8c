// The scaler pass of the video output: a decoded picture into a region of the DVD
// frame (the picture between its black bands), with the library's scaler, whose
// context is kept while the sizes and formats stay. With more than one thread the
// rows of the region are scaled in parallel, into the same pixels as one thread.
#pragma once

#include "engine/ffmpeg/U_AVCODEC_50.h"
#include "engine/ffmpeg/U_AvPointers.h"

namespace orv {

class TPictureScaler {
public:
    explicit TPictureScaler(int Threads = 1);
    ~TPictureScaler();
    TPictureScaler(const TPictureScaler&) = delete;
    TPictureScaler& operator=(const TPictureScaler&) = delete;

    // Scales the whole of Source (bicubic) into the Width x Height region of Target
    // whose top left corner is (Left, Top) in luma pixels (even values for 4:2:0);
    // the rest of Target is left as it is. Target must hold its own buffers. False
    // when the conversion is not possible or fails.
    bool Scale(const AVFrame* Source, AVFrame* Target, int Left, int Top, int Width, int Height);

    int Threads() const { return Threads_; }

private:
    struct TKey {
        int SrcW = 0, SrcH = 0, SrcFormat = -1, DstW = 0, DstH = 0, DstFormat = -1;
        bool operator==(const TKey&) const = default;
    };
    bool Prepare(const TKey& Key);
    void Free();

    int Threads_;
    SwsContext* Context_ = nullptr;
    TKey Key_;
    TAvFramePtr Region_;  // Target's buffers, its data pointers moved to the region
};

}  // namespace orv
