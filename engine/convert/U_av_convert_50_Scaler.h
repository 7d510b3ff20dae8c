// The scaler pass of the video output: a decoded picture into a region of the DVD
// frame (the picture between its black bands), with the library's scaler, whose
// contexts are kept while the sizes and formats stay. With more than one thread the
// rows of the region are scaled in parallel, into the same pixels as one thread.
// An interlaced picture holds two fields, taken at two instants: scaled as a whole, each
// line would blend both, so such a picture is scaled field by field, or one of its fields
// alone fills the region (deinterlaced) where the output has no fields.
#pragma once

#include <array>

#include "engine/ffmpeg/U_AVCODEC_50.h"
#include "engine/ffmpeg/U_AvPointers.h"

namespace orv {

// How the lines of a picture are scaled.
enum class TFieldScaling {
    Frame,        // the picture as a whole (progressive)
    Fields,       // each field into the same field of the region, so the fields stay apart
    TopField,     // the top field alone over the whole region (deinterlaced)
    BottomField,  // the bottom field alone over the whole region (deinterlaced)
};

class TPictureScaler {
public:
    explicit TPictureScaler(int Threads = 1);
    ~TPictureScaler();
    TPictureScaler(const TPictureScaler&) = delete;
    TPictureScaler& operator=(const TPictureScaler&) = delete;

    // Scales Source (bicubic) into the Width x Height region of Target whose top left
    // corner is (Left, Top) in luma pixels (even values for 4:2:0); the rest of Target is
    // left as it is. Target must hold its own buffers. By fields when Lines says so and
    // both the picture and the region split into whole fields (FieldsFit), else as a
    // frame. False when the conversion is not possible or fails.
    bool Scale(const AVFrame* Source, AVFrame* Target, int Left, int Top, int Width, int Height,
               TFieldScaling Lines = TFieldScaling::Frame);

    // Whether a picture of Source's height and format and a region Top and Height in a
    // 4:2:0 frame split into whole fields: every plane of each holds its field's rows.
    static bool FieldsFit(const AVFrame* Source, int Top, int Height);

    int Threads() const { return Threads_; }

private:
    struct TKey {
        int SrcW = 0, SrcH = 0, SrcFormat = -1, DstW = 0, DstH = 0, DstFormat = -1;
        // Vertical chroma positions (1/256 of a chroma row; -513: the library's own) of a
        // field of 4:2:0, whose chroma rows sit elsewhere than a frame's.
        int SrcChromaV = -513, DstChromaV = -513;
        bool operator==(const TKey&) const = default;
    };
    struct TContext {
        TKey Key;
        SwsContext* Context = nullptr;
    };
    // A context for Key, kept with the others (a picture by fields needs two).
    SwsContext* Prepare(const TKey& Key);
    void Free();
    // One pass: Rows rows of Source from row First on, every Step-th, into the region's
    // rows likewise.
    bool Pass(const AVFrame* Source, AVFrame* Target, int Left, int Top, int Width, int Height, int SrcFirst,
              int DstFirst, int SrcStep, int DstStep);

    int Threads_;
    std::array<TContext, 3> Contexts_{};
    TAvFramePtr Region_;  // Target's buffers, its data pointers moved to the region
    TAvFramePtr Field_;   // Source's buffers, its data pointers moved to a field
};

}  // namespace orv
