// The one-line description of a stream.
#include "engine/ffmpeg/U_AvStreamText.h"

#include <cmath>
#include <cstdio>

#include "engine/ffmpeg/U_AVCODEC_50.h"
#include "engine/ffmpeg/U_AVFORMAT_50.h"
#include "engine/ffmpeg/U_AvPointers.h"

namespace orv {

namespace {

// A frame rate as "25 fps" or "29.97 fps"; empty when the stream tells none.
std::string FrameRateText(const AVStream* Stream) {
    AVRational R = Stream->avg_frame_rate;
    if (R.num <= 0 || R.den <= 0) R = Stream->r_frame_rate;
    if (R.num <= 0 || R.den <= 0) return {};
    const double Fps = static_cast<double>(R.num) / R.den;
    char Text[64];
    std::snprintf(Text, sizeof Text, std::llround(Fps * 100) % 100 ? "%.2f fps" : "%.0f fps", Fps);
    return Text;
}

// The library's one-line description of a stream, through a codec context filled from
// the stream's parameters, with the frame rate of a video stream; empty when no context can
// be made.
std::string Describe(const AVStream* Stream, int& MediaType) {
    MediaType = Stream->codecpar ? Stream->codecpar->codec_type : AVMEDIA_TYPE_UNKNOWN;
    if (!Stream->codecpar) return {};
    TAvCodecContextPtr Context(AvCodec.avcodec_alloc_context3(nullptr));
    if (!Context || AvCodec.avcodec_parameters_to_context(Context.get(), Stream->codecpar) < 0) return {};
    MediaType = Context->codec_type;
    // At the debug log level the library adds the context's time base (", 0/1" for a context
    // made from parameters), which reads as a frame rate: a marker of our own takes its place
    // and is taken out again, and the stream's real frame rate follows.
    const bool Video = Context->codec_type == AVMEDIA_TYPE_VIDEO;
    if (Video) Context->time_base = AVRational{1, 1};
    char Buffer[1024] = {};
    AvCodec.avcodec_string(Buffer, sizeof Buffer, Context.get(), 0);
    Buffer[sizeof Buffer - 1] = 0;
    std::string Text = Buffer;
    if (!Video) return Text;
    if (const auto At = Text.find(", 1/1"); At != std::string::npos) Text.erase(At, 5);
    if (const std::string Rate = FrameRateText(Stream); !Rate.empty()) Text += ", " + Rate;
    return Text;
}

}  // namespace

std::string AvStreamText(const AVStream* Stream, int* MediaType) {
    int Type = AVMEDIA_TYPE_UNKNOWN;
    std::string Text = Stream ? Describe(Stream, Type) : std::string();
    if (MediaType) *MediaType = Type;
    return Text;
}

}  // namespace orv
