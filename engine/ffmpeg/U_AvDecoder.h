// A decoder of one stream, whichever layer provides it (the program's own decoders
// first, then the library's), behind the library's send and receive contract.
// Pictures always come out as planar YUV 4:2:0, audio as interleaved signed 16-bit
// samples at the stream's own rate and channel count.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/ffmpeg/U_AvPointers.h"
#include "engine/ffmpeg/U_AvRegistry.h"

namespace orv {

class TAvDecoder {
public:
    // A context holding the stream's parameters; nothing is opened yet.
    // Throws std::runtime_error when the library cannot make the context.
    explicit TAvDecoder(const AVCodecParameters* Parameters);
    ~TAvDecoder();
    TAvDecoder(const TAvDecoder&) = delete;
    TAvDecoder& operator=(const TAvDecoder&) = delete;

    AVCodecContext* Context() const { return Context_.get(); }
    AVMediaType Type() const { return Context_->codec_type; }

    // The decoder for the context's codec id, own decoders first; none when neither layer has one.
    TDecoderRef Find() const;
    // Opens the decoder found; the library's result code (AVERROR_DECODER_NOT_FOUND when none).
    // Threads is the number of decoder threads (the library's frame and slice threading).
    int Open(int Threads = 1);
    bool IsOpen() const { return Open_; }
    void Close();
    // The codec's name: the open decoder's, else the codec id's.
    std::string CodecName() const;

    // Pictures are converted to this size (0 x 0: the decoded picture's own size).
    void SetPictureSize(int Width, int Height);

    // The send and receive contract of the library. A null or empty packet drains.
    int SendPacket(const AVPacket* Packet);
    // The next decoded frame as the decoder made it.
    int ReceiveFrame(AVFrame* Frame);
    // The next picture, converted to YUV 4:2:0 when needed.
    int ReceivePicture(AVFrame* Picture);
    // The next audio frame's samples appended to Samples as interleaved 16-bit.
    int ReceiveSamples(std::vector<std::uint8_t>& Samples);

    // One packet in, at most one picture out; pictures the packet yields beyond the first
    // come out on the next calls. A null or empty packet drains the decoder.
    // Returns the bytes used (the whole packet) or a negative code. A picture that cannot
    // be converted is dropped (see LastConversionFailed).
    int DecodeVideo(const AVPacket* Packet, AVFrame* Picture, bool& GotPicture);
    // One packet in, all of its samples appended to Samples; the number of bytes appended
    // or a negative code.
    int DecodeAudio(const AVPacket* Packet, std::vector<std::uint8_t>& Samples);
    // The library's subtitle decoding; the bytes used or a negative code.
    int DecodeSubtitle(const AVPacket* Packet, AVSubtitle* Subtitle, bool& GotSubtitle);

    // The last DecodeVideo had a picture that could not be converted (it was dropped).
    bool LastConversionFailed() const { return ConversionFailed_; }

    // Forgets buffered data (after a seek).
    void Flush();

    // Conversions on their own: Source to YUV 4:2:0 of Width x Height (0: its own size).
    int ConvertPicture(AVFrame* Source, AVFrame* Target, int Width, int Height);
    int ConvertSamples(const AVFrame* Source, std::vector<std::uint8_t>& Samples);

private:
    int Send(const AVPacket* Packet);
    int Receive(AVFrame* Frame);
    // Receives every frame that is ready into Pending_.
    int DrainReady();

    TAvCodecContextPtr Context_;
    std::unique_ptr<TOwnDecoder> Own_;
    const TOwnCodec* OwnCodec_ = nullptr;
    bool Open_ = false;
    bool Draining_ = false;
    bool ConversionFailed_ = false;
    int PictureWidth_ = 0, PictureHeight_ = 0;
    std::deque<TAvFramePtr> Pending_;
    SwsContext* Scaler_ = nullptr;
    SwrContext* Resampler_ = nullptr;
    AVChannelLayout ResamplerLayout_{};
    int ResamplerFormat_ = -1;
    int ResamplerRate_ = 0;
};

}  // namespace orv
