// The codec operations of the Windows Media records: opening a decoder object with
// the stream's input type and the wanted output type, passing packets in media
// buffers and collecting pictures or samples.
#include "engine/ffmpeg/U_wmv3_decoder.h"

#include <algorithm>
#include <cstring>

namespace orv {

namespace {

// ReorderSixChannels reads source slot [k] into target slot k, and RestoreSixChannels writes
// source slot k back to slot [k], so Restore undoes Reorder. For example, target slot 5 takes
// source slot 3, and target slot 1 takes source slot 2.
constexpr int SixChannelOrder[6] = {0, 2, 1, 4, 5, 3};  // target channel k takes source channel [k]

// The stream's parameters become the wave format. Bytes per second come from bit_rate / 8, so
// 192000 bit/s gives 24000. The sub type is built from the same tag as FormatTag, and
// TAvDecoderObject::SetInputType requires that the two agree.
TWMMediaType AudioInputType(const TWMKind& Kind, const AVCodecContext* C) {
    TWaveFormat f;
    f.FormatTag = static_cast<std::uint16_t>(Kind.Tag);
    f.Channels = static_cast<std::uint16_t>(C->ch_layout.nb_channels);
    f.SamplesPerSec = static_cast<std::uint32_t>(C->sample_rate);
    f.AvgBytesPerSec = static_cast<std::uint32_t>(C->bit_rate / 8);
    f.BlockAlign = static_cast<std::uint16_t>(C->block_align);
    f.BitsPerSample = static_cast<std::uint16_t>(C->bits_per_coded_sample);
    f.Extra.assign(C->extradata, C->extradata + C->extradata_size);
    TWMMediaType t;
    t.MajorType = MediaTypeAudio;
    t.SubType = FourCCGuid(Kind.Tag);
    t.FixedSizeSamples = true;
    t.TemporalCompression = true;
    t.FormatType = FormatWaveFormatEx;
    t.Format = WaveFormatBlock(f);
    return t;
}

// These values must match what the object checks in SetOutputType: 16 bits, BlockAlign = channels
// * 2 and the same rate. For example, 44100 Hz stereo gives 4 bytes per frame and 176400 bytes per
// second.
TWMMediaType AudioOutputType(const AVCodecContext* C) {
    const int channels = C->ch_layout.nb_channels;
    TWaveFormat f;
    f.FormatTag = WaveFormatPcm;
    f.Channels = static_cast<std::uint16_t>(channels);
    f.SamplesPerSec = static_cast<std::uint32_t>(C->sample_rate);
    f.BitsPerSample = 16;
    f.BlockAlign = static_cast<std::uint16_t>(channels * 2);
    f.AvgBytesPerSec = static_cast<std::uint32_t>(C->sample_rate) * static_cast<std::uint32_t>(channels) * 2;
    TWMMediaType t;
    t.MajorType = MediaTypeAudio;
    t.SubType = MediaSubtypePcm;
    t.FixedSizeSamples = true;
    t.TemporalCompression = false;
    t.SampleSize = 0;
    t.FormatType = FormatWaveFormatEx;
    t.Format = WaveFormatBlock(f);
    return t;
}

// The header is 40 bytes, with the extradata after it, so HeaderSize grows by extradata_size.
TWMMediaType VideoInputType(const TWMKind& Kind, const AVCodecContext* C) {
    TVideoInfo v;
    v.Source = v.Target = TRect{0, 0, C->width, C->height};
    v.HeaderSize = 40 + static_cast<std::uint32_t>(C->extradata_size);
    v.Width = C->width;
    v.Height = C->height;
    v.Planes = 1;
    v.BitCount = 24;
    v.Compression = Kind.Tag;
    v.Extra.assign(C->extradata, C->extradata + C->extradata_size);
    TWMMediaType t;
    t.MajorType = MediaTypeVideo;
    t.SubType = FourCCGuid(Kind.Tag);
    t.FixedSizeSamples = false;
    t.TemporalCompression = true;
    t.FormatType = FormatVideoInfo;
    t.Format = VideoInfoBlock(v);
    return t;
}

// The picture size is width * height * 3, so 720x576 gives 1244160 bytes. The negative height
// marks top-down rows, and the object rejects any height but minus the input's height.
TWMMediaType VideoOutputType(const AVCodecContext* C) {
    const std::uint32_t size = static_cast<std::uint32_t>(C->width) * static_cast<std::uint32_t>(C->height) * 3;
    TVideoInfo v;
    v.Source = v.Target = TRect{0, 0, C->width, C->height};
    v.HeaderSize = 40;
    v.Width = C->width;
    v.Height = -C->height;  // rows top-down
    v.Planes = 1;
    v.BitCount = 24;
    v.Compression = 0;
    v.SizeImage = size;
    TWMMediaType t;
    t.MajorType = MediaTypeVideo;
    t.SubType = MediaSubtypeRgb24;
    t.FixedSizeSamples = true;
    t.TemporalCompression = false;
    t.SampleSize = size;
    t.FormatType = FormatVideoInfo;
    t.Format = VideoInfoBlock(v);
    return t;
}

void Error(AVCodecContext* C, const std::string& Text) { AvLog(C, AV_LOG_ERROR, Text); }

// Fail drops the object and the picture buffer, so later Decode, Drain and Flush calls find no
// Object and return early. It always returns -1, so callers can return its result directly.
int Fail(TWMDecoderContext& Ctx, AVCodecContext* C, const std::string& Text) {
    Error(C, Text);
    Ctx.Object.reset();
    Ctx.OutputBuffer.clear();
    return -1;
}

// One output call into the caller's picture or sample buffer.
void CollectOutput(TWMDecoderContext& Ctx, AVCodecContext* C, TWMOutput& Out) {
    // Size is cleared first, so each early return below reports no output.
    Out.Size = 0;
    std::shared_ptr<TWMMediaBuffer> buffer;
    TWMResult made = TWMResult::Ok;
    // These are the bytes per sample frame: 6 channels give 12. The max() keeps this above zero
    // for the divisions below.
    const size_t frame = static_cast<size_t>(std::max(1, Ctx.Channels)) * 2;
    if (!Ctx.IsAudio) {
        // The picture points into Ctx.OutputBuffer, which every video output call decodes into
        // again.
        if (Out.Picture) {
            *Out.Picture = TWMPicture{};
            Out.Picture->Data[0] = Ctx.OutputBuffer.data();
            Out.Picture->LineSize[0] = Ctx.Width * 3;
        }
        buffer = CreateSaveMemMediaBuffer(Ctx.OutputBuffer.data(), static_cast<std::uint32_t>(Ctx.OutputBuffer.size()), &made);
    } else {
        // Never more than the caller's buffer holds, in whole sample frames.
        const size_t capacity = Out.Samples ? static_cast<size_t>(std::max(0, Out.Capacity)) / frame * frame : 0;
        // For example, a capacity of 1000 bytes with 12-byte frames rounds down to 996, and the
        // object's own output size can make the limit smaller still.
        const auto limit = static_cast<std::uint32_t>(std::min<size_t>(Ctx.OutputSize, capacity));
        // Up to two channels are written straight into the caller's samples. More channels go to a
        // temporary buffer, and the code below copies them out, reordered when there are six.
        buffer = Ctx.Channels <= 2 ? CreateSaveMemMediaBuffer(Out.Samples, limit, &made)
                                   : CreateTmpMemMediaBuffer(limit, &made);
    }
    // Pending is cleared so that the next Decode offers input instead of retrying output.
    if (!buffer) {
        Error(C, "Error allocating MediaBuffer for input");
        Ctx.Pending = false;
        return;
    }
    bool incomplete = false;
    const TWMResult r = Ctx.Object->ProcessOutput(*buffer, incomplete);
    // More output is left only when the call succeeded and the object says so.
    Ctx.Pending = r == TWMResult::Ok && incomplete;
    if (r == TWMResult::Fail) {
        AvLogFmt(C, AV_LOG_ERROR, "Error decoding WMV frame %d", {Ctx.PacketCount});
        return;
    }
    // Other results, such as False when no frame is ready, yield no output and are not logged.
    if (r != TWMResult::Ok) return;
    std::uint8_t* data = nullptr;
    std::uint32_t length = 0;
    buffer->GetBufferAndLength(&data, &length);
    // Only whole sample frames are copied, and the reported length is cut down to match.
    if (Ctx.IsAudio && Ctx.Channels > 2) {
        const size_t frames = length / frame;
        if (Ctx.Channels == 6)
            ReorderSixChannels(data, Out.Samples, frames);
        else
            std::memcpy(Out.Samples, data, frames * frame);
        length = static_cast<std::uint32_t>(frames * frame);
    }
    Out.Size = static_cast<int>(length);
}

}  // namespace

// Each frame is 12 bytes of six 2-byte samples. Source and Target must be separate buffers,
// because slot 1 is written before it is read for slot 2.
void ReorderSixChannels(const std::uint8_t* Source, std::uint8_t* Target, std::size_t Frames) {
    for (std::size_t i = 0; i < Frames; ++i)
        for (int k = 0; k < 6; ++k) std::memcpy(Target + (i * 6 + k) * 2, Source + (i * 6 + SixChannelOrder[k]) * 2, 2);
}

void RestoreSixChannels(const std::uint8_t* Source, std::uint8_t* Target, std::size_t Frames) {
    for (std::size_t i = 0; i < Frames; ++i)
        for (int k = 0; k < 6; ++k) std::memcpy(Target + (i * 6 + SixChannelOrder[k]) * 2, Source + (i * 6 + k) * 2, 2);
}

// The steps run in this order: reset, extradata check, library check, object creation, input type,
// output type, size info, picture buffer. Every failure goes through Fail, so the object is
// released again.
int WMDecoderInit(TWMDecoderContext& Ctx, const TWMDecoderCodec& Codec, AVCodecContext* C) {
    Ctx = TWMDecoderContext{};
    Ctx.Codec = &Codec;
    const TWMKind& kind = Codec.Kind();
    Ctx.IsAudio = kind.Type == AVMEDIA_TYPE_AUDIO;
    if (!C->extradata || C->extradata_size <= 0)
        return Fail(Ctx, C, "Demux problem: Some extradata are required for Wmv decoding");
    if (!Codec.Source().LibraryPresent || !Codec.Source().LibraryPresent(kind))
        return Fail(Ctx, C, "Wmxdmod.dll can't be loaded");
    // If CreateObject is empty, Object stays null, and the next line reports the failure.
    if (Codec.Source().CreateObject) Ctx.Object = Codec.Source().CreateObject(kind, std::max(1, C->thread_count));
    if (!Ctx.Object) return Fail(Ctx, C, "WMV decoder class factory can't be instanciated");

    // The input type goes in before the output type, because the object in this document rejects
    // an output type while it has no input type.
    Ctx.InputType = Ctx.IsAudio ? AudioInputType(kind, C) : VideoInputType(kind, C);
    if (!Succeeded(Ctx.Object->SetInputType(Ctx.InputType))) return Fail(Ctx, C, "WM decoder has rejected the input format");
    Ctx.OutputType = Ctx.IsAudio ? AudioOutputType(C) : VideoOutputType(C);
    if (!Succeeded(Ctx.Object->SetOutputType(Ctx.OutputType)))
        return Fail(Ctx, C, "WMV decoder has rejected the output format (BGR24)");
    Ctx.Width = C->width;
    Ctx.Height = C->height;
    Ctx.Channels = C->ch_layout.nb_channels;
    if (!Ctx.IsAudio) {
        C->pix_fmt = AV_PIX_FMT_BGR24;
        C->coded_width = C->width;
        C->coded_height = C->height;
    }
    if (!Succeeded(Ctx.Object->GetInputSizeInfo(Ctx.InputSize))) return Fail(Ctx, C, "WMV decoder can't determine input size");
    // An output size of 0 is rejected because the audio limit in CollectOutput is based on it.
    if (!Succeeded(Ctx.Object->GetOutputSizeInfo(Ctx.OutputSize)) || Ctx.OutputSize == 0)
        return Fail(Ctx, C, "WMV decoder can't determine Output size");
    if (!Ctx.IsAudio) {
        // Room for a whole picture, whatever size the object asked for.
        const size_t picture = static_cast<size_t>(Ctx.Width) * static_cast<size_t>(Ctx.Height) * 3;
        try {
            Ctx.OutputBuffer.assign(std::max<size_t>(Ctx.OutputSize, picture), 0);
        } catch (const std::bad_alloc&) {
            return Fail(Ctx, C, "Out of memory error in WMV decoder");
        }
    }
    return 0;
}

int WMDecoderDecode(TWMDecoderContext& Ctx, AVCodecContext* C, TWMOutput& Out, const AVPacket& Packet) {
    Out.Size = 0;
    // An empty packet, or a context whose open failed, consumes nothing and gives no output.
    if (Packet.size <= 0 || !Ctx.Object) return 0;
    bool accepts = false;
    if (!Succeeded(Ctx.Object->GetInputStatus(accepts))) {
        Error(C, "Error Error getting status");
        return 0;
    }
    // Output comes first while the object refuses input or still holds output. Returning 0 has the
    // caller offer the same packet again.
    if (!accepts || Ctx.Pending) {
        CollectOutput(Ctx, C, Out);
        return 0;
    }
    // The buffer holds a reference to the packet's data, so the object may keep it.
    TWMResult made = TWMResult::Ok;
    std::shared_ptr<TWMMediaBuffer> buffer = CreatePacketMediaBuffer(Packet, &made);
    if (!buffer) {
        Error(C, "Error allocating MediaBuffer for input");
        // The whole packet counts as consumed, so it is dropped.
        return Packet.size;
    }
    // Each packet is marked as a sync point; the object turns this into the key flag.
    const TWMResult r = Ctx.Object->ProcessInput(std::move(buffer), true);
    // Output is collected at once, so each call gives at most one output.
    if (r == TWMResult::Ok) {
        CollectOutput(Ctx, C, Out);
        ++Ctx.PacketCount;
    } else if (r == TWMResult::NotAccepting) {
        // Output came first after all: collect it and have the packet offered again.
        CollectOutput(Ctx, C, Out);
        return 0;
    } else if (r != TWMResult::False) {
        ++Ctx.PacketCount;
    }
    return Packet.size;
}

bool WMDecoderDrain(TWMDecoderContext& Ctx, AVCodecContext* C, TWMOutput& Out) {
    Out.Size = 0;
    if (!Ctx.Object) return false;
    // Discontinuity is sent only once, so repeated Drain calls just collect what is left.
    if (!Ctx.Ended) {
        Ctx.Object->Discontinuity();
        Ctx.Ended = true;
    }
    CollectOutput(Ctx, C, Out);
    return Out.Size > 0;
}

void WMDecoderFlush(TWMDecoderContext& Ctx) {
    if (Ctx.Object) Ctx.Object->Flush();
    // Ended is cleared so that a later Drain announces the end again.
    Ctx.Ended = false;
}

int WMDecoderClose(TWMDecoderContext& Ctx) {
    // The object is flushed before it is released, and the picture buffer's memory is given back.
    if (Ctx.Object) Ctx.Object->Flush();
    Ctx.Object.reset();
    Ctx.OutputBuffer.clear();
    Ctx.OutputBuffer.shrink_to_fit();
    Ctx.InputType = TWMMediaType{};
    return 0;
}

}  // namespace orv
