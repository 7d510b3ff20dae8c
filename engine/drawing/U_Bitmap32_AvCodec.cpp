// Picture formats other than JPEG through the decoding library's image decoders, and PNG
// writing through its PNG encoder, both called through the run-time binding.
#include <cstring>
#include <stdexcept>
#include <vector>

#include "engine/drawing/U_Bitmap32_File.h"
#include "engine/ffmpeg/U_AVCODEC_50.h"
#include "engine/ffmpeg/U_AvPointers.h"

namespace orv {

namespace {

// Both libraries are loaded on first need. The error text names whichever one failed.
bool LibrariesReady(std::string& Error) {
    if (!LoadAvUtil()) {
        Error = "the decoding library is not available: " + AvUtilErrorText();
        return false;
    }
    if (!LoadAvCodec()) {
        Error = "the decoding library is not available: " + AvCodecErrorText();
        return false;
    }
    return true;
}

// The decoder for the file's signature; AV_CODEC_ID_NONE when none is known.
AVCodecID CodecFor(std::span<const std::uint8_t> D) {
    // True when the bytes at Offset match the signature, with a bounds check first so short data
    // never matches.
    auto starts = [&](const char* Sig, std::size_t Offset = 0) {
        const std::size_t n = std::strlen(Sig);
        return D.size() >= Offset + n && std::memcmp(D.data() + Offset, Sig, n) == 0;
    };
    // A PNG file begins with its standard eight-byte signature.
    if (starts("\x89PNG\r\n\x1a\n")) return AV_CODEC_ID_PNG;
    if (starts("BM")) return AV_CODEC_ID_BMP;
    if (starts("GIF87a") || starts("GIF89a")) return AV_CODEC_ID_GIF;
    // TIFF begins with a byte-order mark followed by the magic value 42, stored little-endian
    // after II and big-endian after MM.
    if (D.size() >= 4 && ((D[0] == 'I' && D[1] == 'I' && D[2] == 42 && D[3] == 0) ||
                          (D[0] == 'M' && D[1] == 'M' && D[2] == 0 && D[3] == 42)))
        return AV_CODEC_ID_TIFF;
    // WebP is a RIFF container whose form type sits at offset 8.
    if (starts("RIFF") && starts("WEBP", 8)) return AV_CODEC_ID_WEBP;
    if (starts("P6")) return AV_CODEC_ID_PPM;
    if (starts("P5")) return AV_CODEC_ID_PGM;
    return AV_CODEC_ID_NONE;
}

struct TSwsDeleter {
    void operator()(SwsContext* C) const { AvCodec.sws_freeContext(C); }
};

}  // namespace

// Decodes Data into Bitmap and returns true on success. On failure it sets Error and returns
// false, leaving Bitmap untouched, since it is assigned only at the end. Allocation failures throw
// instead of returning false.
bool DecodeWithAvCodec(std::span<const std::uint8_t> Data, TBitmap32& Bitmap, std::string& Error) {
    const AVCodecID id = CodecFor(Data);
    if (id == AV_CODEC_ID_NONE) {
        Error = "unknown picture format";
        return false;
    }
    // The signature is checked before the libraries load, so an unknown format fails without
    // needing them.
    if (!LibrariesReady(Error)) return false;
    const AVCodec* codec = AvCodec.avcodec_find_decoder(id);
    if (!codec) {
        Error = "no decoder for this picture format";
        return false;
    }
    TAvCodecContextPtr ctx(AvCodec.avcodec_alloc_context3(codec));
    if (!ctx) throw std::bad_alloc();
    // The decoder refuses pictures above this pixel count itself, before allocating a frame.
    ctx->max_pixels = static_cast<std::int64_t>(MaxPictureSide) * MaxPictureSide;
    if (AvCodec.avcodec_open2(ctx.get(), codec, nullptr) < 0) {
        Error = "the picture decoder could not be opened";
        return false;
    }
    TAvPacketPtr pkt = MakeAvPacket();
    // av_new_packet reserves padding beyond the size, so the limit keeps size plus padding within
    // an int.
    if (Data.size() > static_cast<std::size_t>(INT32_MAX - AV_INPUT_BUFFER_PADDING_SIZE) ||
        AvCodec.av_new_packet(pkt.get(), static_cast<int>(Data.size())) < 0)
        throw std::bad_alloc();
    std::memcpy(pkt->data, Data.data(), Data.size());
    pkt->flags |= AV_PKT_FLAG_KEY;
    TAvFramePtr frame = MakeAvFrame();
    int rc = AvCodec.avcodec_send_packet(ctx.get(), pkt.get());
    if (rc >= 0) {
        // A null packet flushes the decoder, so a decoder that holds its frame until end of stream
        // still returns it to the one receive call below.
        AvCodec.avcodec_send_packet(ctx.get(), nullptr);
        rc = AvCodec.avcodec_receive_frame(ctx.get(), frame.get());
    }
    if (rc < 0) {
        Error = "corrupt picture: " + AvErrorText(rc);
        return false;
    }
    // The side limit is checked again here, because max_pixels bounds only the product of width
    // and height.
    const int w = frame->width, h = frame->height;
    if (w <= 0 || h <= 0 || w > MaxPictureSide || h > MaxPictureSide) {
        Error = "the picture is " + std::to_string(w) + " x " + std::to_string(h) + " pixels, more than " +
                std::to_string(MaxPictureSide) + " on a side";
        return false;
    }
    // Native 0xAARRGGBB words, converted as the ffmpeg tool converts them.
    std::unique_ptr<SwsContext, TSwsDeleter> sws(
        AvCodec.sws_getContext(w, h, static_cast<AVPixelFormat>(frame->format), w, h, AV_PIX_FMT_RGB32,
                               SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!sws) {
        Error = "the picture's pixel format cannot be converted";
        return false;
    }
    TBitmap32 out(w, h);
    // RGB32 is a single packed plane, so only the first pointer and stride are used, with the
    // stride taken from the bitmap's rows.
    std::uint8_t* dst[4] = {reinterpret_cast<std::uint8_t*>(out.Bits()), nullptr, nullptr, nullptr};
    int dstStride[4] = {out.Stride(), 0, 0, 0};
    // sws_scale returns the number of output rows written. Anything short of h means the
    // conversion failed.
    if (AvCodec.sws_scale(sws.get(), frame->data, frame->linesize, 0, h, dst, dstStride) != h) {
        Error = "the picture could not be converted";
        return false;
    }
    // Formats without alpha leave the alpha byte as the converter chose: make them opaque.
    const AVPixFmtDescriptor* desc = AvUtil.av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
    // Palette formats are skipped, since their palette entries carry their own alpha.
    if (desc && !(desc->flags & AV_PIX_FMT_FLAG_ALPHA) && !(desc->flags & AV_PIX_FMT_FLAG_PAL)) {
        TColor32* p = out.Bits();
        for (std::size_t i = 0, n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h); i < n; ++i)
            p[i] |= 0xFF000000u;
    }
    Bitmap = std::move(out);
    return true;
}

void SavePng(const TBitmap32& Bitmap, const std::string& FileName) {
    if (Bitmap.Empty()) throw std::runtime_error("Cannot save an empty picture to " + FileName);
    std::string error;
    if (!LibrariesReady(error)) throw std::runtime_error("Cannot save " + FileName + ": " + error);
    const AVCodec* codec = AvCodec.avcodec_find_encoder(AV_CODEC_ID_PNG);
    if (!codec) throw std::runtime_error("Cannot save " + FileName + ": no PNG encoder");
    bool opaque = true;
    const std::size_t n = static_cast<std::size_t>(Bitmap.Width()) * static_cast<std::size_t>(Bitmap.Height());
    // The scan stops at the first pixel that is not fully opaque. Any such pixel selects an RGBA
    // output with four bytes per pixel instead of three.
    for (std::size_t i = 0; i < n && opaque; ++i) opaque = AlphaOf(Bitmap.Bits()[i]) == 255;

    TAvCodecContextPtr ctx(AvCodec.avcodec_alloc_context3(codec));
    if (!ctx) throw std::bad_alloc();
    ctx->width = Bitmap.Width();
    ctx->height = Bitmap.Height();
    ctx->pix_fmt = opaque ? AV_PIX_FMT_RGB24 : AV_PIX_FMT_RGBA;
    // avcodec_open2 rejects a video encoder with no time base, even for a single picture.
    ctx->time_base = AVRational{1, 25};
    if (AvCodec.avcodec_open2(ctx.get(), codec, nullptr) < 0)
        throw std::runtime_error("Cannot save " + FileName + ": the PNG encoder could not be opened");
    TAvFramePtr frame = MakeAvFrame();
    frame->width = ctx->width;
    frame->height = ctx->height;
    frame->format = ctx->pix_fmt;
    if (AvUtil.av_frame_get_buffer(frame.get(), 0) < 0) throw std::bad_alloc();
    for (int y = 0; y < Bitmap.Height(); ++y) {
        const TColor32* s = Bitmap.Row(y);
        // linesize may exceed the packed row width, so each row starts from it rather than from
        // the width.
        std::uint8_t* d = frame->data[0] + static_cast<std::ptrdiff_t>(y) * frame->linesize[0];
        for (int x = 0; x < Bitmap.Width(); ++x) {
            *d++ = RedOf(s[x]);
            *d++ = GreenOf(s[x]);
            *d++ = BlueOf(s[x]);
            if (!opaque) *d++ = AlphaOf(s[x]);
        }
    }
    TAvPacketPtr pkt = MakeAvPacket();
    std::vector<std::uint8_t> bytes;
    int rc = AvCodec.avcodec_send_frame(ctx.get(), frame.get());
    // Flushing first lets the loop below drain every packet the encoder holds.
    if (rc >= 0) AvCodec.avcodec_send_frame(ctx.get(), nullptr);
    // The loop collects packets until receive reports end of stream or asks for more input; both
    // come back as a negative code.
    while (rc >= 0) {
        rc = AvCodec.avcodec_receive_packet(ctx.get(), pkt.get());
        if (rc < 0) break;
        bytes.insert(bytes.end(), pkt->data, pkt->data + pkt->size);
        AvCodec.av_packet_unref(pkt.get());
    }
    // An encoder that produced no bytes is treated as a failure, so an empty file is never
    // written.
    if (bytes.empty()) throw std::runtime_error("Cannot save " + FileName + ": the PNG encoder gave nothing");
    WriteFileReplacing(FileName, bytes);
}

}  // namespace orv
