// The DTS frame parser: whole frames are returned in place when they lie in the
// input; a frame that straddles calls is collected in the parser's buffer.
#include <algorithm>
#include <cstring>

#include "engine/ffmpeg/U_AVCODEC_50.h"
#include "engine/ffmpeg/U_AvRegistry.h"
#include "engine/ffmpeg/U_Parser.h"

namespace orv {

namespace {

constexpr std::uint8_t Sync[4] = {0x7F, 0xFE, 0x80, 0x01};
// The smallest core frame (FSIZE 95): a shorter "frame" is a sync word by chance.
constexpr int MinFrameSize = 96;

bool IsSyncAt(const std::uint8_t* P, int Size) { return Size >= 4 && std::memcmp(P, Sync, 4) == 0; }

}  // namespace

bool TDtsFrameParser::ReadHeaderAt(const std::uint8_t* Bytes, int Size) {
    TAudioHeader H;
    if (Size < HeaderNeed || !ParseDtsHeader(std::span<const std::uint8_t>(Bytes, static_cast<std::size_t>(Size)), H))
        return false;
    if (H.FrameSize < MinFrameSize) return false;
    Header_ = H;
    HeaderRead_ = true;
    return true;
}

void TDtsFrameParser::DropFront(int Offset) {
    Offset = std::clamp(Offset, 0, Held_);
    if (Offset == 0) return;
    std::memmove(Buffer_.data(), Buffer_.data() + Offset, static_cast<std::size_t>(Held_ - Offset));
    Held_ -= Offset;
}

void TDtsFrameParser::KeepTail() {
    // The first position from which the rest is a sync word or the start of one.
    for (int i = 0; i < Held_; ++i) {
        const int Len = std::min(4, Held_ - i);
        if (std::memcmp(Buffer_.data() + i, Sync, static_cast<std::size_t>(Len)) == 0) {
            DropFront(i);
            return;
        }
    }
    DropFront(std::max(0, Held_ - 3));
}

int TDtsFrameParser::Parse(const std::uint8_t** Frame, int* FrameSize, const std::uint8_t* Data, int Size) {
    *Frame = nullptr;
    *FrameSize = 0;
    HeaderRead_ = false;
    AfterFrame_ = 0;
    if (!Data || Size < 0) Size = 0;
    // The frame returned from the buffer last time is gone now.
    if (Consumed_ > 0) {
        DropFront(Consumed_);
        Consumed_ = 0;
    }
    if (Held_ > 0 || Size == 0) return ParseBuffered(Frame, FrameSize, Data, Size);
    return ParseDirect(Frame, FrameSize, Data, Size);
}

int TDtsFrameParser::ParseBuffered(const std::uint8_t** Frame, int* FrameSize, const std::uint8_t* Data, int Size) {
    // Each round appends input, returns a frame, drops bytes or learns a larger frame
    // size, so a few rounds always get on.
    for (int Round = 0; Round < 8 && Held_ > 0; ++Round) {
        int Add = std::min(BufferSize - Held_, Size);
        // A frame whose size is known takes no more than it lacks.
        if (Header_.FrameSize > 0 && IsSyncAt(Buffer_.data(), Held_)) Add = std::min(Add, Header_.FrameSize - Held_);
        Add = std::max(0, Add);
        if (Add > 0) std::memcpy(Buffer_.data() + Held_, Data, static_cast<std::size_t>(Add));
        Held_ += Add;

        const int At = FindDtsSync(Buffer_.data(), Held_);
        if (At >= 0) {
            DropFront(At);
            if (IsSyncAt(Buffer_.data(), Held_)) {
                if (ReadHeaderAt(Buffer_.data(), Held_)) {
                    if (Held_ >= Header_.FrameSize) {
                        *Frame = Buffer_.data();
                        *FrameSize = Header_.FrameSize;
                        Consumed_ = Header_.FrameSize;
                        AfterFrame_ = Held_ - Header_.FrameSize;
                        return Add;
                    }
                } else if (Held_ >= HeaderNeed) {
                    DropFront(1);  // a sync word that begins no frame
                }
            }
        }
        if (Held_ < HeaderNeed) KeepTail();
        if (Add > 0 || Size == 0) return Add;
    }
    if (Held_ == 0 && Size > 0) return ParseDirect(Frame, FrameSize, Data, Size);
    return 0;
}

int TDtsFrameParser::ParseDirect(const std::uint8_t** Frame, int* FrameSize, const std::uint8_t* Data, int Size) {
    if (Size < HeaderNeed + 1) {
        std::memcpy(Buffer_.data(), Data, static_cast<std::size_t>(Size));
        Held_ = Size;
        return Size;
    }
    const int At = FindDtsSync(Data, Size);
    const bool Found = At >= 0 && IsSyncAt(Data + At, Size - At);
    if (Found && Size - At >= HeaderNeed) {
        if (!ReadHeaderAt(Data + At, Size - At)) return At + 1;  // a sync word that begins no frame
        if (Size - At >= Header_.FrameSize) {
            *Frame = Data + At;
            *FrameSize = Header_.FrameSize;
            return At + Header_.FrameSize;
        }
        // The frame goes on in the next input: collect it from its sync word on.
        const int Keep = std::min(Size - At, BufferSize);
        std::memcpy(Buffer_.data(), Data + At, static_cast<std::size_t>(Keep));
        Held_ = Keep;
        return At + Keep;
    }
    // A sync word too near the end to be read is kept whole; otherwise only the last
    // three bytes, which may begin one.
    const int From = Found ? At : Size - 3;
    Held_ = Size - From;
    std::memcpy(Buffer_.data(), Data + From, static_cast<std::size_t>(Held_));
    return Size;
}

namespace {

// The parser as our reader layer uses it: it also describes the stream.
class TDtsParserInstance : public TOwnParserInstance {
public:
    int Parse(AVCodecContext* Context, const std::uint8_t** Frame, int* FrameSize, const std::uint8_t* Data,
              int Size) override {
        const int Used = Parser_.Parse(Frame, FrameSize, Data, Size);
        if (Parser_.HeaderChanged() && Context) {
            const TAudioHeader& H = Parser_.Header();
            if (H.SampleRate > 0) Context->sample_rate = static_cast<int>(H.SampleRate);
            if (H.BitRate > 0) Context->bit_rate = std::int64_t{H.BitRate} * 1000;
            if (H.Channels > 0 && Context->ch_layout.nb_channels != H.Channels) {
                AvUtil.av_channel_layout_uninit(&Context->ch_layout);
                AvUtil.av_channel_layout_default(&Context->ch_layout, H.Channels);
            }
            Context->frame_size = H.BlockValue;
        }
        return Used;
    }
    int BytesAfterFrame() const override { return Parser_.BytesAfterFrame(); }

private:
    TDtsFrameParser Parser_;
};

}  // namespace

std::unique_ptr<TOwnParserInstance> TDtsParser::Create() const { return std::make_unique<TDtsParserInstance>(); }

const TDtsParser& DtsParser() {
    static const TDtsParser Record;
    return Record;
}

bool RegisterDtsParser() { return RegisterParser(DtsParser()); }

}  // namespace orv
