/*
 * Plays one audio stream of an input: a player thread reads packets, decodes those of the chosen
 * stream, converts the frames with swresample to the packed format TMCI_Out takes and writes them
 * to it. Play starts the thread, Stop sets a flag the loop checks around each read, and Wait joins
 * it; the destructor does Stop and Wait before closing the input. The error text is shared between
 * threads under ErrorMutex_.
 */
#include "engine/audio/U_AudioPlayer.h"

#include <algorithm>

#include "engine/inputs/U_av_inputs.h"
#include "engine/ffmpeg/U_AVCODEC_50.h"
#include "engine/ffmpeg/U_AvPointers.h"
#include "engine/ffmpeg/U_AvUtils_50.h"

namespace orv {

namespace {

// The packed format the samples are converted to for a width.
AVSampleFormat PlayFormat(int Width) {
    switch (Width) {
        case 8: return AV_SAMPLE_FMT_U8;
        case 16: return AV_SAMPLE_FMT_S16;
        default: return AV_SAMPLE_FMT_S32;  // 24 bits are the top three bytes of 32
    }
}

// Converts decoded frames to the output's packed format, channel count and rate.
class TSampleConverter {
public:
    // The output layout is the default one for Channels; the input side is set up on the first
    // frame by Prepare.
    TSampleConverter(int Width, int Channels, int Rate) : Width_(Width), Rate_(Rate) {
        AvUtil.av_channel_layout_default(&OutLayout_, Channels);
    }
    ~TSampleConverter() {
        if (Swr_) AvCodec.swr_free(&Swr_);
        AvUtil.av_channel_layout_uninit(&OutLayout_);
        AvUtil.av_channel_layout_uninit(&InLayout_);
    }
    TSampleConverter(const TSampleConverter&) = delete;
    TSampleConverter& operator=(const TSampleConverter&) = delete;

    // The frame's samples (null: what the converter still holds) into Out; the bytes made or -1.
    int Convert(const AVFrame* Frame, std::vector<std::uint8_t>& Out) {
        if (Frame && !Prepare(Frame)) return -1;
        if (!Swr_) return 0;
        const int InCount = Frame ? Frame->nb_samples : 0;
        // Room is what swresample can deliver for InCount samples plus what it still holds, with
        // 16 samples of margin; Out must hold Room samples of every channel at the play width (4
        // bytes each for 24 bits), or nothing is converted.
        const int Room = AvCodec.swr_get_out_samples(Swr_, InCount) + 16;
        const int Channels = OutLayout_.nb_channels;
        const int Bytes = Room * Channels * AvUtil.av_get_bytes_per_sample(PlayFormat(Width_));
        if (Bytes <= 0 || static_cast<size_t>(Bytes) > Out.size()) return -1;
        std::uint8_t* Target[1] = {Out.data()};
        const int Made = AvCodec.swr_convert(Swr_, Target, Room,
                                             Frame ? const_cast<const std::uint8_t**>(Frame->extended_data) : nullptr,
                                             InCount);
        if (Made < 0) return -1;
        const int Values = Made * Channels;
        // The 24-bit packing runs forward in place: value i is read from bytes 4i+1..4i+3 and
        // written to 3i..3i+2, so for i = 1 byte 5 is read before the third copy overwrites it.
        if (Width_ == 24) {
            // Little-endian 32-bit values: keep the top three bytes of each.
            for (int i = 0; i < Values; ++i)
                for (int b = 0; b < 3; ++b) Out[static_cast<size_t>(i) * 3 + b] = Out[static_cast<size_t>(i) * 4 + 1 + b];
            return Values * 3;
        }
        return Values * AvUtil.av_get_bytes_per_sample(PlayFormat(Width_));
    }

private:
    // The converter is rebuilt only when the frame's format, rate or channel layout differs from
    // what it was built for, so a stream whose properties change keeps playing; samples the old
    // converter still held are lost with it.
    bool Prepare(const AVFrame* Frame) {
        if (Swr_ && Frame->format == InFormat_ && Frame->sample_rate == InRate_ &&
            AvUtil.av_channel_layout_compare(&Frame->ch_layout, &InLayout_) == 0)
            return true;
        if (Swr_) AvCodec.swr_free(&Swr_);
        AvUtil.av_channel_layout_uninit(&InLayout_);
        // Sound at a rate sound cannot have would play each sample for seconds: left out.
        if (Frame->ch_layout.nb_channels < 1 || !AudioSampleRateUsable(Frame->sample_rate)) return false;
        // The layout is copied rather than pointed to, since each frame is unreferenced after its
        // conversion.
        if (AvUtil.av_channel_layout_copy(&InLayout_, &Frame->ch_layout) < 0) return false;
        InFormat_ = Frame->format;
        InRate_ = Frame->sample_rate;
        if (AvCodec.swr_alloc_set_opts2(&Swr_, &OutLayout_, PlayFormat(Width_), Rate_, &InLayout_,
                                        static_cast<AVSampleFormat>(InFormat_), InRate_, 0, nullptr) < 0 ||
            AvCodec.swr_init(Swr_) < 0) {
            if (Swr_) AvCodec.swr_free(&Swr_);
            return false;
        }
        return true;
    }

    int Width_, Rate_;
    AVChannelLayout OutLayout_{}, InLayout_{};
    int InFormat_ = -1, InRate_ = 0;
    SwrContext* Swr_ = nullptr;
};

}  // namespace

int AudioSampleWidth(int SampleFormat) {
    switch (SampleFormat) {
        case AV_SAMPLE_FMT_NONE: return 0;
        case AV_SAMPLE_FMT_U8:
        case AV_SAMPLE_FMT_U8P: return 8;
        case AV_SAMPLE_FMT_S16:
        case AV_SAMPLE_FMT_S16P: return 16;
        case AV_SAMPLE_FMT_S32:
        case AV_SAMPLE_FMT_S32P:
        case AV_SAMPLE_FMT_FLT:
        case AV_SAMPLE_FMT_FLTP: return 32;
        default: return 16;
    }
}

TAVAudioStreamPlayer::TAVAudioStreamPlayer(const TFileCluster& Cluster, int AudioNumber)
    : Input_(std::make_unique<TAv_input_file>()) {
    Input_->SetFiles(Cluster);
    if (!Input_->Open()) return;
    // Only the low three bits count: AudioNumber 9 chooses audio stream 1; a number past the
    // input's audio count, or an input that fails to open, leaves StreamIndex_ at -1.
    const int N = AudioNumber & 7;
    if (N < Input_->AudioCount) StreamIndex_ = Input_->AudioStreams[static_cast<size_t>(N)];
}

std::unique_ptr<TAVAudioStreamPlayer> TAVAudioStreamPlayer::ForStream(const TFileCluster& Cluster, int StreamIndex) {
    auto Player = std::make_unique<TAVAudioStreamPlayer>(Cluster, 0);
    // The stream the constructor chose is discarded: StreamIndex_ stays -1 unless StreamIndex is
    // one of the input's audio streams.
    Player->StreamIndex_ = -1;
    const TAv_input_file& In = *Player->Input_;
    for (int n = 0; n < In.AudioCount; ++n)
        if (In.AudioStreams[static_cast<size_t>(n)] == StreamIndex) Player->StreamIndex_ = StreamIndex;
    return Player;
}

TAVAudioStreamPlayer::~TAVAudioStreamPlayer() {
    // The thread is stopped and joined before the input closes, since the loop reads from it.
    Stop();
    Wait();
    Input_->Close();
}

bool TAVAudioStreamPlayer::CanDecode() const {
    if (!Input_->Opened || StreamIndex_ < 0) return false;
    return static_cast<bool>(FindDecoder(Input_->FormatContext->streams[StreamIndex_]->codecpar->codec_id));
}

void TAVAudioStreamPlayer::Play() {
    if (OnPlayerThread()) return;  // called from OnStop on the player's own thread
    if (Playing_) return;
    // A finished thread is still joinable; assigning a new std::thread to it would call
    // std::terminate.
    Wait();  // a thread that already ended
    StopRequested_ = false;
    Playing_ = true;
    if (OnStart) OnStart(this);
    // OnStart runs before the thread exists, so it always completes before OnStop of this run.
    Thread_ = std::thread([this] { ThreadBody(); });
}

void TAVAudioStreamPlayer::Stop() { StopRequested_ = true; }

void TAVAudioStreamPlayer::Wait() {
    // From OnStop, on the player's own thread, there is nothing to wait for.
    if (OnPlayerThread()) return;
    if (Thread_.joinable()) Thread_.join();
}

bool TAVAudioStreamPlayer::OnPlayerThread() const { return WorkerId_.load() == std::this_thread::get_id(); }

std::string TAVAudioStreamPlayer::LastError() const {
    std::lock_guard<std::mutex> Lock(ErrorMutex_);
    return Error_;
}

void TAVAudioStreamPlayer::ThreadBody() {
    WorkerId_ = std::this_thread::get_id();
    PlayLoop();
    // Playing_ is cleared before OnStop, so a handler that asks Playing() sees the player as
    // ended.
    Playing_ = false;
    if (OnStop) OnStop(this);
}

bool TAVAudioStreamPlayer::PlayLoop() {
    auto Fail = [this](const std::string& Text) {
        std::lock_guard<std::mutex> Lock(ErrorMutex_);
        Error_ = Text;
        return false;
    };
    {
        std::lock_guard<std::mutex> Lock(ErrorMutex_);
        Error_.clear();
    }
    if (!Input_->Opened || StreamIndex_ < 0) return Fail("the input is not open");
    if (!Input_->OpenDecoders()) return Fail("the decoders cannot be opened");
    TAvDecoder* Decoder = Input_->Decoder(StreamIndex_);
    if (!Decoder || !Decoder->IsOpen()) return Fail("the audio stream's decoder cannot be opened");
    AVCodecContext* Ctx = Decoder->Context();
    const AVCodecParameters* Par = Input_->FormatContext->streams[StreamIndex_]->codecpar;

    // The codec context's values win; the stream's parameters fill in what the decoder has not
    // set.
    int Format = Ctx->sample_fmt;
    if (Format == AV_SAMPLE_FMT_NONE) Format = Par->format;
    const int Width = AudioSampleWidth(Format);
    if (Width == 0) return Fail("the audio stream has no sample format");
    int Channels = Ctx->ch_layout.nb_channels > 0 ? Ctx->ch_layout.nb_channels : Par->ch_layout.nb_channels;
    // DTS streams are always opened as two channels; the converter's output layout follows this
    // count.
    if (Par->codec_id == AV_CODEC_ID_DTS) Channels = 2;
    const int Rate = Ctx->sample_rate > 0 ? Ctx->sample_rate : Par->sample_rate;

    Output_ = std::make_unique<TMCI_Out>();
    Output_->DeviceName = DeviceName;
    if (!Output_->Open(Rate, Channels, PreviewChannelFlags, PreviewBufferCount, PreviewSamplesPerBuffer, Width)) {
        const std::string Text = Output_->ErrorText();
        Output_.reset();
        return Fail(Text);
    }
    // One decode buffer of PreviewDecodeBufferSize bytes is reused for every frame; Convert
    // refuses frames whose output would not fit in it.
    DecodeBuffer_.assign(PreviewDecodeBufferSize, 0);
    TSampleConverter Converter(Width, Channels, Rate);
    TAvPacketPtr Packet = MakeAvPacket();
    TAvFramePtr Frame = MakeAvFrame();

    // Everything the decoder has ready goes to the output.
    auto Drain = [&] {
        // Frames are taken until ReceiveFrame returns a negative value; a frame that converts to
        // nothing or fails is dropped.
        for (;;) {
            const int R = Decoder->ReceiveFrame(Frame.get());
            if (R < 0) return;
            const int Made = Converter.Convert(Frame.get(), DecodeBuffer_);
            AvUtil.av_frame_unref(Frame.get());
            if (Made > 0) Output_->Write(DecodeBuffer_.data(), Made);
        }
    };

    bool StoppedAfterRead = false;
    bool Stopped = false;
    for (;;) {
        // The stop flag is checked before and after each read so a stop ends the loop without
        // feeding another packet, and after each packet a stop drops the queued sound at once.
        if (StopRequested_) {
            Stopped = true;
            break;
        }
        if (!Input_->ReadPacket(Packet.get())) break;
        if (StopRequested_) {
            StoppedAfterRead = true;
            break;
        }
        if (Packet->stream_index == StreamIndex_) {
            // A packet the decoder refuses is skipped.
            if (Decoder->SendPacket(Packet.get()) >= 0) Drain();
        }
        if (StopRequested_) Output_->Reset();
    }
    // Only a loop that reached the input's end flushes the decoder and the converter; a stopped
    // one drops everything queued instead.
    if (!Stopped && !StoppedAfterRead) {
        // The end of the input: what the decoder and the converter still hold plays too.
        Decoder->SendPacket(nullptr);
        Drain();
        const int Made = Converter.Convert(nullptr, DecodeBuffer_);
        if (Made > 0) Output_->Write(DecodeBuffer_.data(), Made);
    }
    if (StoppedAfterRead || Stopped) Output_->Reset();
    // Flush queues a partly filled buffer; destroying the output then waits in Close until the
    // queued buffers have played.
    Output_->Flush();
    Output_.reset();
    DecodeBuffer_.clear();
    DecodeBuffer_.shrink_to_fit();
    Input_->Close();
    return true;
}

}  // namespace orv
