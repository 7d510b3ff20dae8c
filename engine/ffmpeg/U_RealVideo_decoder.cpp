// The codec operations of the RealVideo records: the stream header, the library's
// init record and size message, the output buffer, and one picture per packet.
#include "engine/ffmpeg/U_RealVideo_decoder.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/ffmpeg/U_AvUtils_50.h"

namespace orv {

namespace {

// Reads four bytes at At as one big-endian word; the caller must make sure At + 4 is within B.
std::uint32_t BE32(std::span<const std::uint8_t> B, size_t At) {
    return static_cast<std::uint32_t>(B[At]) << 24 | static_cast<std::uint32_t>(B[At + 1]) << 16 |
           static_cast<std::uint32_t>(B[At + 2]) << 8 | B[At + 3];
}
// Two bytes at At, big-endian.
std::uint16_t BE16(std::span<const std::uint8_t> B, size_t At) {
    return static_cast<std::uint16_t>(B[At] << 8 | B[At + 1]);
}

// The header kind at bytes 4 to 7 that marks a whole header rather than a short one.
constexpr std::uint32_t KindVideo = RVFourCC('V', 'I', 'D', 'O');
// MakeRVSizeMessage reads the six sizes only from extra data of at least this many bytes.
constexpr size_t SizeMessageExtra = 82;
// The reference sizes are big-endian words from this byte on, so all six need 56 bytes.
constexpr size_t SizesOffset = 32;

// Planar YUV 4:2:0 of W x H laid out from the start of Buffer; its byte count.
size_t FillPicture(TRVPicture& P, std::uint8_t* Buffer, int W, int H) {
    // Cleared first, so the fourth plane stays null with line size 0.
    P = TRVPicture{};
    const size_t luma = static_cast<size_t>(W) * static_cast<size_t>(H);
    // Odd sizes round the chroma planes up: W 5, H 3 gives luma 15 and chroma 3 x 2 = 6 per plane,
    // so V starts at Buffer + 21 and the result is 27.
    const int cw = (W + 1) / 2, ch = (H + 1) / 2;
    const size_t chroma = static_cast<size_t>(cw) * static_cast<size_t>(ch);
    P.Data[0] = Buffer;
    P.Data[1] = Buffer + luma;
    P.Data[2] = Buffer + luma + chroma;
    P.LineSize[0] = W;
    P.LineSize[1] = P.LineSize[2] = cw;
    return luma + 2 * chroma;
}

bool KnownId(AVCodecID Id) { return Id == AV_CODEC_ID_RV20 || Id == AV_CODEC_ID_RV30 || Id == AV_CODEC_ID_RV40; }

// Closing releases the library, and its instance when Init had succeeded, so a failed Init keeps
// nothing open.
int Fail(TRVDecoderContext& Ctx) {
    RVDecoderClose(Ctx);
    return -1;
}

// One transform into the output buffer as a picture of the context's size.
void Transform(TRVDecoderContext& Ctx, AVCodecContext* C, TRVPicture& Picture, int& GotPicture,
               const std::uint8_t* Data, const TRVTransformIn& In) {
    // Cleared first, so every early return reports no picture.
    GotPicture = 0;
    const size_t need = FillPicture(Picture, Ctx.OutputBuffer.data(), C->width, C->height);
    // The size is the context's at each call, so a change after Init is caught here before the
    // library is called; zero or negative sizes also stop here.
    if (need > Ctx.OutputBuffer.size() || C->width <= 0 || C->height <= 0) {
        // The header's size made the buffer; a larger context size would not fit in it.
        if (!Ctx.TooSmallLogged)
            AvLogFmt(C, AV_LOG_ERROR, "Real Video picture %dx%d does not fit the decoder's buffer of %d bytes",
                     {C->width, C->height, static_cast<int>(Ctx.OutputBuffer.size())});
        // Set after the first message, so oversize pictures log once; only the context reset in
        // RVDecoderInit clears it.
        Ctx.TooSmallLogged = true;
        // Picture then holds no pointers while GotPicture is 0.
        Picture = TRVPicture{};
        return;
    }
    TRVTransformOut out;
    out.Width = static_cast<std::uint32_t>(C->width);
    out.Height = static_cast<std::uint32_t>(C->height);
    // Stays RVError if the library throws, so an exception ends as no picture for this call.
    std::uint32_t status = RVError;
    try {
        status = Ctx.Library->Transform(Data, Ctx.OutputBuffer.data(), Ctx.OutputBuffer.size(), In, out);
    } catch (...) {
        status = RVError;
    }
    // RVNoPicture, RVError and RVBufferTooSmall all leave GotPicture at 0; on success it is the
    // whole buffer's size, not the picture's.
    if (status == RVOk) GotPicture = static_cast<int>(Ctx.OutputBuffer.size());
}

}  // namespace

bool ParseRVHeader(std::span<const std::uint8_t> Extra, int ContextWidth, int ContextHeight, TRVHeader& H) {
    H = TRVHeader{};
    // Both forms need at least the two words at bytes 0 to 7, so anything shorter is rejected.
    if (Extra.size() < 8) return false;
    if (BE32(Extra, 4) == KindVideo) {
        // The whole header as the file stores it.
        if (Extra.size() < RVHeaderSize) return false;
        H.HeaderSize = BE32(Extra, 0);
        H.Kind = BE32(Extra, 4);
        H.SubFormat = BE32(Extra, 8);
        H.Width = BE16(Extra, 12);
        H.Height = BE16(Extra, 14);
        H.BitsPerPixel = BE16(Extra, 16);
        H.FrameRate = BE32(Extra, 20);
        H.SubFormatFlags = BE32(Extra, 26);
        H.Version = BE32(Extra, 30);
        // Reads only sizes whose four bytes are present: 34 bytes read none, 40 bytes read the
        // first two, 56 bytes read all six; the rest stay 0.
        for (size_t i = 0; i < H.Sizes.size() && SizesOffset + 4 * i + 4 <= Extra.size(); ++i)
            H.Sizes[i] = BE32(Extra, SizesOffset + 4 * i);
        // From offset 26, the sub-format flags, to the end, which matches the short form's layout.
        H.LibraryData.assign(Extra.begin() + 26, Extra.end());
        return true;
    }
    // Flags and version, then what the library's demuxers keep of the header (the
    // reference picture sizes).
    H.Short = true;
    H.SubFormatFlags = BE32(Extra, 0);
    H.Version = BE32(Extra, 4);
    // The short form carries no size, so the context's is used, clamped to 16 bits: -1 becomes 0
    // and 70000 becomes 65535.
    H.Width = static_cast<std::uint16_t>(std::clamp(ContextWidth, 0, 0xFFFF));
    H.Height = static_cast<std::uint16_t>(std::clamp(ContextHeight, 0, 0xFFFF));
    // The short form is already flags, version and sizes, so it is kept whole.
    H.LibraryData.assign(Extra.begin(), Extra.end());
    return true;
}

// Writes the fields in declaration order, each little-endian at its own width (four of 2 bytes,
// four of 4 bytes), filling exactly 24 bytes; Width 320 becomes 0x40, 0x01.
std::array<std::uint8_t, 24> TRVInitRecord::Bytes() const {
    std::array<std::uint8_t, 24> b{};
    size_t at = 0;
    auto put = [&](std::uint32_t V, int N) {
        for (int i = 0; i < N; ++i) b[at++] = static_cast<std::uint8_t>(V >> (8 * i));
    };
    put(Eleven, 2);
    put(Width, 2);
    put(Height, 2);
    put(Zero16, 2);
    put(Zero32, 4);
    put(SubFormatFlags, 4);
    put(One, 4);
    put(Version, 4);
    return b;
}

// Only size, flags and version come from the header; the other fields keep their defaults.
TRVInitRecord MakeRVInitRecord(const TRVHeader& H) {
    TRVInitRecord r;
    r.Width = H.Width;
    r.Height = H.Height;
    r.SubFormatFlags = H.SubFormatFlags;
    r.Version = H.Version;
    return r;
}

bool MakeRVSizeMessage(const TRVHeader& H, std::span<const std::uint8_t> Extra, TRVSizeMessage& M) {
    if (H.SubFormat != RVFourCC('R', 'V', '2', '0') && H.SubFormat != RVFourCC('R', 'V', '3', '0')) return false;
    // Both checks run before M is cleared, so a false result leaves M as it was; a short header
    // has SubFormat 0 and fails the first check.
    if (H.Version < 0x20200002 || Extra.size() < SizeMessageExtra) return false;
    M = TRVSizeMessage{};
    // Bits 16 to 18 of the first big-endian word (the header size) plus one, so Count is 1 to 8.
    M.Count = 1 + ((BE32(Extra, 0) >> 16) & 7);
    M.Values[0] = H.Width;
    M.Values[1] = H.Height;
    // The sizes are read again from the extra data at the same offsets as H.Sizes and multiplied
    // by 4: a stored 20 becomes 80.
    for (size_t i = 0; i < 6; ++i) M.Values[2 + i] = BE32(Extra, SizesOffset + 4 * i) * 4;
    return true;
}

int RVDecoderInit(TRVDecoderContext& Ctx, const TRVDecoderCodec& Codec, AVCodecContext* C) {
    // Any library from an earlier Init is released before the context is reset, so a second Init
    // does not keep the first instance.
    RVDecoderClose(Ctx);
    Ctx = TRVDecoderContext{};
    Ctx.Codec = &Codec;
    // A null pointer or a negative size gives an empty span, which the parser rejects.
    const std::span<const std::uint8_t> extra(C->extradata, C->extradata ? static_cast<size_t>(std::max(0, C->extradata_size)) : 0);
    if (!ParseRVHeader(extra, C->width, C->height, Ctx.Header)) {
        AvLog(C, AV_LOG_ERROR, "RV extradata missing, must be 34 bytes.");
        return -1;
    }
    // Both the stream's id and the record's must be RV20, RV30 or RV40.
    if (!KnownId(C->codec_id) || !KnownId(Codec.Id())) {
        AvLog(C, AV_LOG_ERROR, "unknown real video version");
        return -1;
    }
    const TRVKind& kind = Codec.Kind();
    // With no loader, or a loader that returns null, Library stays empty; the thread count passed
    // is at least 1.
    if (Codec.Loader()) Ctx.Library = Codec.Loader()(kind, Ctx.Header, std::max(1, C->thread_count));
    if (!Ctx.Library) {
        AvLogFmt(C, AV_LOG_INFO, "Real video support DLL (%s) not found - load code %d", {kind.LibraryName, 0});
        // Nothing was loaded, so this returns without Fail.
        return -1;
    }
    Ctx.InitRecord = MakeRVInitRecord(Ctx.Header);
    const std::uint32_t status = Ctx.Library->Init(Ctx.InitRecord);
    if (status != 0) {
        AvLogFmt(C, AV_LOG_ERROR, "Could not open Real Video Decoder, code %.8X", {status});
        // Fail releases the loaded library; Instance is still false, so Free is not called.
        return Fail(Ctx);
    }
    // Set only after a successful Init, so RVDecoderClose calls Free only for an opened instance.
    Ctx.Instance = true;
    // Optional: a stream without a size message still opens, and the library's reply to the
    // message is not checked.
    if (MakeRVSizeMessage(Ctx.Header, extra, Ctx.SizeMessage)) {
        Ctx.HasSizeMessage = true;
        Ctx.Library->CustomMessage(Ctx.SizeMessage);
    }
    // The buffer's width and height round up to multiples of 16: a 100 x 50 header gives 112 x 64,
    // so 112 * 64 * 3 / 2 = 10752 bytes.
    const size_t w = (static_cast<size_t>(Ctx.Header.Width) + 15) & ~static_cast<size_t>(15);
    const size_t h = (static_cast<size_t>(Ctx.Header.Height) + 15) & ~static_cast<size_t>(15);
    try {
        Ctx.OutputBuffer.assign(w * h * 3 / 2, 0);
    } catch (const std::bad_alloc&) {
        // A failed allocation also closes the instance opened above.
        return Fail(Ctx);
    }
    // Runs after the buffer is sized from the header, so this only changes the picture size
    // Transform lays out.
    if (C->width == 400 && C->height == 300) {
        C->width = 352;
        C->height = 288;
    }
    C->pix_fmt = AV_PIX_FMT_YUV420P;
    return 0;
}

int RVDecoderDecode(TRVDecoderContext& Ctx, AVCodecContext* C, TRVPicture& Picture, int& GotPicture,
                    const AVPacket& Packet) {
    GotPicture = 0;
    // Returns 0, nothing consumed, for packets of 0 or 1 byte, missing data or no library.
    if (Packet.size <= 1 || !Packet.data || !Ctx.Library) return 0;
    // One byte with the number of slices - 1, 8 bytes per slice, then the data.
    const std::uint32_t slices = Packet.data[0];
    // A first byte of 2 means 3 slices, so the table ends at 1 + 24 = 25 and a 100-byte packet
    // carries 75 bytes of data.
    const size_t table = 1 + 8 * (static_cast<size_t>(slices) + 1);
    if (static_cast<size_t>(Packet.size) < table) return Packet.size;  // a cut packet gives no picture
    TRVTransformIn in;
    in.DataLength = static_cast<std::uint32_t>(static_cast<size_t>(Packet.size) - table);
    in.SliceCount = slices;
    // The table is passed in place, right after the count byte.
    in.Slices = Packet.data + 1;
    Transform(Ctx, C, Picture, GotPicture, Packet.data + table, in);
    // The whole packet counts as consumed whether or not a picture came out.
    return Packet.size;
}

bool RVDecoderDrain(TRVDecoderContext& Ctx, AVCodecContext* C, TRVPicture& Picture, int& GotPicture) {
    GotPicture = 0;
    if (!Ctx.Library) return false;
    // Null data with length 0 is the end-of-stream signal; each call can give back one held
    // picture.
    Transform(Ctx, C, Picture, GotPicture, nullptr, TRVTransformIn{});
    return GotPicture > 0;
}

int RVDecoderClose(TRVDecoderContext& Ctx) {
    if (Ctx.Library) {
        // The buffer's memory is released, not only emptied.
        Ctx.OutputBuffer.clear();
        Ctx.OutputBuffer.shrink_to_fit();
        if (Ctx.Instance) Ctx.Library->Free();
        Ctx.Instance = false;
        // Released whether or not an instance was opened; a context without a library skips the
        // whole block.
        Ctx.Library.reset();
    }
    return 0;
}

}  // namespace orv
