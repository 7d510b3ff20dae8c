// Video frame output: black bands, one scaler pass to the DVD frame, frame-rate
// conversion by repeating and dropping pictures or by pulldown, encoding, 90 kHz time
// stamps and placement records, cells at chapter points, the external sub-pictures,
// and progress, status and preview. Encoding runs through InOrder: on the encoding
// thread when there is one.
#include <algorithm>
#include <cstring>

#include "engine/base/U_Round.h"
#include "engine/convert/U_av_convert_50.h"
#include "engine/convert/U_av_convert_50_Rotation.h"

namespace orv {

namespace {

constexpr std::uint8_t SequenceEndCode[4] = {0x00, 0x00, 0x01, 0xB7};
// The encoder's flags for pictures coded by fields.
constexpr int InterlacedCoding = AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME;
static_assert(NoPictureTime == AvTimeMissing, "a missing picture time is a missing stream time");

// Picture type and quality of a coded picture, from the encoder's side data.
void PictureTypeOf(const AVPacket* P, int& Type, std::int64_t& Quality) {
    Type = (P->flags & AV_PKT_FLAG_KEY) ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    std::size_t Size = 0;
    const std::uint8_t* D = AvCodec.av_packet_get_side_data(P, AV_PKT_DATA_QUALITY_STATS, &Size);
    if (D && Size >= 5) {
        Quality = static_cast<std::int64_t>(D[0] | (D[1] << 8) | (D[2] << 16) | (static_cast<std::uint32_t>(D[3]) << 24));
        Type = D[4];
    }
}

// Gives the picture buffers of its own, of the same size and format; their content is undefined.
bool RenewBuffers(AVFrame* F) {
    const int Format = F->format, Width = F->width, Height = F->height;
    AvUtil.av_frame_unref(F);
    F->format = Format;
    F->width = Width;
    F->height = Height;
    return AvUtil.av_frame_get_buffer(F, 0) >= 0;
}

// One picture of the stream's own rate in microseconds (the rate all its times fit, else
// its average); 0 when it tells none or one above 1000 pictures a second.
double StreamPeriodUs(const AVStream* St) {
    AVRational Rate = St->r_frame_rate;
    if (Rate.num <= 0 || Rate.den <= 0) Rate = St->avg_frame_rate;
    if (Rate.num <= 0 || Rate.den <= 0 || Rate.num > 1000 * static_cast<std::int64_t>(Rate.den)) return 0;
    return 1e6 * Rate.den / Rate.num;
}

}  // namespace

std::int64_t AvConverter::PictureDuration(const TAV_Input_Stream& S, const AVFrame* Decoded) const {
    // Two fields and the ones its flags repeat, at the coded rate; the stream's own rate
    // when the decoder knows none.
    const TAvDecoder* D = S.InputFile->Decoder(S.Stream->index);
    AVRational Rate = D && D->Context() ? D->Context()->framerate : AVRational{0, 1};
    // An MPEG-4 part 2 decoder gives the resolution of its clock (24000/1), no picture rate.
    if (Rate.num > 1000 * static_cast<std::int64_t>(Rate.den)) Rate = AVRational{0, 1};
    if (Rate.num <= 0 || Rate.den <= 0) Rate = S.Stream->avg_frame_rate;
    if (Rate.num <= 0 || Rate.den <= 0) Rate = S.Stream->r_frame_rate;
    if ((Rate.num <= 0 || Rate.den <= 0) && S.InputFile->FrameDuration > 0)
        return S.InputFile->FrameDuration * (2 + std::clamp(Decoded->repeat_pict, 0, 4)) / 2;
    return PictureFieldsDuration(Decoded->repeat_pict, {Rate.num, Rate.den});
}

void AvConverter::ComputeBands(AVCodecContext* Encoder, const TAv_input_file& Input) {
    const TPads P = ComputeBandsFor(Options_.FrameAspect, Input.AspectRatio, Encoder->width, Encoder->height);
    Options_.PadTop = P.Top;
    Options_.PadBottom = P.Bottom;
    Options_.PadLeft = P.Left;
    Options_.PadRight = P.Right;
}

void AvConverter::FillBands(AVFrame* Picture, int Height, const int PadColor[3], int Top, int Bottom, int Left,
                            int Right, int Width) {
    for (int Plane = 0; Plane < 3; ++Plane) {
        const int Shift = Plane == 0 ? 0 : 1;
        const int W = Width >> Shift, H = Height >> Shift;
        const int T = Top >> Shift, B = Bottom >> Shift, L = Left >> Shift, R = Right >> Shift;
        const auto Value = static_cast<std::uint8_t>(PadColor[Plane]);
        std::uint8_t* Base = Picture->data[Plane];
        const int Stride = Picture->linesize[Plane];
        for (int y = 0; y < H; ++y) {
            std::uint8_t* Row = Base + static_cast<std::ptrdiff_t>(y) * Stride;
            if (y < T || y >= H - B) {
                std::memset(Row, Value, static_cast<std::size_t>(W));
                continue;
            }
            if (L > 0) std::memset(Row, Value, static_cast<std::size_t>(L));
            if (R > 0) std::memset(Row + W - R, Value, static_cast<std::size_t>(R));
        }
    }
}

bool AvConverter::PrepareGeometry(TAVOutputStream& O, int DecoderWidth, int DecoderHeight) {
    const int Width = O.PictureWidth, Height = O.PictureHeight;
    const TPads Pads{Options_.PadTop, Options_.PadBottom, Options_.PadLeft, Options_.PadRight};
    // A source of the frame's own size that needs bands is letterboxed by scaling, so
    // its picture keeps its shape.
    const TGeometry G = ChooseGeometry(Width, Height, DecoderWidth, DecoderHeight, Pads, true);
    O.Resample = G == TGeometry::Scaled;
    O.Pad = G == TGeometry::Padded;
    O.PadTop = G == TGeometry::Direct ? 0 : Pads.Top;
    O.PadBottom = G == TGeometry::Direct ? 0 : Pads.Bottom;
    O.PadLeft = G == TGeometry::Direct ? 0 : Pads.Left;
    O.PadRight = G == TGeometry::Direct ? 0 : Pads.Right;
    O.GeometryWidth = DecoderWidth;
    O.GeometryHeight = DecoderHeight;
    O.TempPicture.reset();
    O.PictureResampler.reset();
    if (G == TGeometry::Direct) return true;
    O.TempPicture = MakeAvFrame();
    O.TempPicture->format = AV_PIX_FMT_YUV420P;
    O.TempPicture->width = Width;
    O.TempPicture->height = Height;
    if (AvUtil.av_frame_get_buffer(O.TempPicture.get(), 0) < 0) {
        O.TempPicture.reset();
        LogFmt(EVT_ERROR, "Cannot allocate YUV420P picture of size (%dx%d)", Width, Height);
        return false;
    }
    FillBands(O.TempPicture.get(), Height, Options_.PadColor, O.PadTop, O.PadBottom, O.PadLeft, O.PadRight, Width);
    return true;
}

AVFrame* AvConverter::UprightPicture(TAVOutputStream& O, AVFrame* Decoded) {
    AVFrame* From = Decoded;
    if (Decoded->format != AV_PIX_FMT_YUV420P) {
        // Turned in YUV 4:2:0: converted at its own size first.
        TAvFramePtr& F = O.UprightSource;
        if (!F || F->width != Decoded->width || F->height != Decoded->height) {
            F = MakeAvFrame();
            F->format = AV_PIX_FMT_YUV420P;
            F->width = Decoded->width;
            F->height = Decoded->height;
            if (AvUtil.av_frame_get_buffer(F.get(), 0) < 0) {
                F.reset();
                return nullptr;
            }
        }
        if (!O.UprightConverter) O.UprightConverter = std::make_unique<TPictureScaler>(Options_.Threads);
        if (!O.UprightConverter->Scale(Decoded, F.get(), 0, 0, F->width, F->height,
                                       Decoded->interlaced_frame ? TFieldScaling::Fields : TFieldScaling::Frame))
            return nullptr;
        From = F.get();
    }
    const bool Quarter = O.Rotation % 180 != 0;
    const int Width = Quarter ? From->height : From->width, Height = Quarter ? From->width : From->height;
    TAvFramePtr& U = O.Upright;
    if (!U || U->width != Width || U->height != Height) {
        U = MakeAvFrame();
        U->format = AV_PIX_FMT_YUV420P;
        U->width = Width;
        U->height = Height;
        if (AvUtil.av_frame_get_buffer(U.get(), 0) < 0) {
            U.reset();
            return nullptr;
        }
    } else if (!AvUtil.av_frame_is_writable(U.get()) && !RenewBuffers(U.get())) {
        // The encoder may still hold the previous upright picture.
        return nullptr;
    }
    if (!RotatePicture(From, U.get(), O.Rotation)) return nullptr;
    AvUtil.av_frame_copy_props(U.get(), Decoded);
    return U.get();
}

bool AvConverter::ConvertPicture(TAVOutputStream& O, AVFrame* Decoded, const TPictureOrder& Order, AVFrame*& Picture) {
    const int Width = O.PictureWidth, Height = O.PictureHeight;
    Picture = nullptr;
    if (O.Rotation != 0) {
        // Turned upright first: the bands and the scaling are those of the turned picture.
        Decoded = UprightPicture(O, Decoded);
        if (!Decoded) {
            LogFmt(EVT_WARNING, "Can't resample picture");
            return false;
        }
    }
    if (Decoded->width != O.GeometryWidth || Decoded->height != O.GeometryHeight) {
        // The source changed its size: the geometry follows it.
        if (!PrepareGeometry(O, Decoded->width, Decoded->height)) return false;
    }
    const auto Format = static_cast<AVPixelFormat>(Decoded->format);
    if (!O.Resample && !O.Pad) {
        if (Format == O.PictureFormat) {
            Picture = Decoded;
            return true;
        }
        // Another pixel format: converted at the same size.
        if (!O.TempPicture) {
            O.TempPicture = MakeAvFrame();
            O.TempPicture->format = O.PictureFormat;
            O.TempPicture->width = Width;
            O.TempPicture->height = Height;
            if (AvUtil.av_frame_get_buffer(O.TempPicture.get(), 0) < 0) {
                O.TempPicture.reset();
                LogFmt(EVT_WARNING, "Can't resample picture");
                return false;
            }
        }
    }
    AVFrame* T = O.TempPicture.get();
    // The encoder may still hold the previous picture: never write into its buffer. Every
    // pixel is written below (the picture, then the bands), so new buffers need no copy.
    if (!AvUtil.av_frame_is_writable(T) && !RenewBuffers(T)) {
        LogFmt(EVT_WARNING, "Can't resample picture");
        return false;
    }
    const int InnerW = Width - O.PadLeft - O.PadRight;
    const int InnerH = Height - O.PadTop - O.PadBottom;
    std::uint8_t* Dst[4] = {nullptr, nullptr, nullptr, nullptr};
    int DstStride[4] = {0, 0, 0, 0};
    for (int p = 0; p < 3; ++p) {
        const int Shift = p == 0 ? 0 : 1;
        Dst[p] = T->data[p] + static_cast<std::ptrdiff_t>(O.PadTop >> Shift) * T->linesize[p] + (O.PadLeft >> Shift);
        DstStride[p] = T->linesize[p];
    }
    if (O.Pad && Format == AV_PIX_FMT_YUV420P) {
        // Padded: the planes' rows go into the frame at the band offsets.
        for (int p = 0; p < 3; ++p) {
            const int Shift = p == 0 ? 0 : 1;
            const int W = Decoded->width >> Shift, H = Decoded->height >> Shift;
            for (int y = 0; y < H; ++y)
                std::memcpy(Dst[p] + static_cast<std::ptrdiff_t>(y) * DstStride[p],
                            Decoded->data[p] + static_cast<std::ptrdiff_t>(y) * Decoded->linesize[p],
                            static_cast<std::size_t>(W));
        }
    } else {
        // Scaled (or converted): one pass of the scaler from the decoded picture, on as
        // many threads as the encoder has (they would only wait for the picture).
        // An interlaced picture keeps its fields apart: each is scaled on its own, or,
        // where the encoder codes frames and the picture is scaled, the first field shown
        // fills the frame alone (deinterlaced). Unscaled lines stay as they are.
        TFieldScaling Lines = TFieldScaling::Frame;
        if (Order.Interlaced) {
            if (Order.FieldCoding || !O.Resample)
                Lines = TFieldScaling::Fields;
            else
                Lines = Order.TopFieldFirst ? TFieldScaling::TopField : TFieldScaling::BottomField;
        }
        if (!O.PictureResampler) O.PictureResampler = std::make_unique<TPictureScaler>(Options_.Threads);
        if (!O.PictureResampler->Scale(Decoded, T, O.PadLeft, O.PadTop, InnerW, InnerH, Lines)) {
            LogFmt(EVT_WARNING, "pixel format conversion not handled");
            return false;
        }
    }
    if (O.Pad || O.Resample)
        FillBands(T, Height, Options_.PadColor, O.PadTop, O.PadBottom, O.PadLeft, O.PadRight, Width);
    AvUtil.av_frame_copy_props(T, Decoded);
    Picture = T;
    return true;
}

bool AvConverter::DecodeVideo(TAV_Input_Stream& S, TAVOutputStream& O, const AVPacket* Packet) {
    TAvDecoder* D = S.InputFile->Decoder(S.Stream->index);
    if (!D) return false;
    if (Packet && Packet->pts != AV_NOPTS_VALUE) {
        // The gaps removed so far belong to this packet's picture, whenever it comes out.
        O.PacketOffsets[Packet->pts] = S.Offset;
        while (O.PacketOffsets.size() > MaxPendingPictureTimes) O.PacketOffsets.erase(O.PacketOffsets.begin());
    }
    int R = D->SendPacket(Packet);
    if (R < 0 && R != AVERROR_EOF) return false;
    const bool Draining = Packet == nullptr;
    // Drained pictures without a time of their own are output once each.
    const bool Advanced = S.TimeAdvanced;
    if (Draining) S.TimeAdvanced = false;
    for (;;) {
        TAvFramePtr F = MakeAvFrame();
        R = D->ReceiveFrame(F.get());
        if (R < 0) break;
        if (O.EncodingNeeded) WriteVideoFrame(S, O, F.get());
        if (MuxFailed_) break;
    }
    // The stream's last picture stays held until its VOB ends (HoldLastPicture).
    if (Draining) S.TimeAdvanced = Advanced;
    return true;
}

void AvConverter::WriteVideoFrame(TAV_Input_Stream& S, TAVOutputStream& O, AVFrame* Decoded) {
    if (!O.EncoderOpen || !Decoded || Decoded->width <= 0 || Decoded->height <= 0) return;
    // The picture's time. The decoder hands pictures out later than their packets were
    // read (reordering, frame threads), so the packet just read would misplace them and
    // a constant-rate source would get repeats and drops. A picture without a time of
    // its own begins where the picture before it ends, unless the decoder's guess from a
    // packet's decode time shows a jump (a skipped picture in AVI); with neither it takes
    // the decoder's guess, and before any picture had a time the packet's.
    std::int64_t Time = S.CurrentTime;
    bool Advanced = S.TimeAdvanced;
    const std::int64_t Duration = S.Stream && S.InputFile ? PictureDuration(S, Decoded) : 0;
    const bool OwnStamp = Decoded->pts != AV_NOPTS_VALUE;
    const std::int64_t Stamp = OwnStamp ? Decoded->pts : Decoded->best_effort_timestamp;
    if (Stamp != AV_NOPTS_VALUE && S.Stream) {
        std::int64_t Offset = S.Offset;
        const auto Read = O.PacketOffsets.find(Stamp);
        if (Read != O.PacketOffsets.end()) {
            Offset = Read->second;
            O.PacketOffsets.erase(Read);
        }
        const std::int64_t Us = AvUtil.av_rescale_q(Stamp, S.Stream->time_base, AVRational{1, AV_TIME_BASE});
        Time = PictureClock(Us, S.FirstTime, Offset, O.LastPictureTime).Time;
        if (!OwnStamp) Time = UnstampedPictureTime(Time, O.NextFieldTime, Duration);
        Advanced = O.LastPictureTime == NoPictureTime || Time > O.LastPictureTime;
        if (Advanced) O.LastPictureTime = Time;
    } else if (O.NextFieldTime != NoPictureTime) {
        Time = O.NextFieldTime;
        Advanced = O.LastPictureTime == NoPictureTime || Time > O.LastPictureTime;
        if (Advanced) O.LastPictureTime = Time;
    }
    if (S.Stream && S.InputFile) O.NextFieldTime = Time + Duration;
    // Soft-pulldown film is stamped by its fields: its pictures start a field apart from a
    // steady film rate, half of them half a field after the slot they belong to (and a hard
    // 3:2 cadence puts the next picture a whole field after it).
    if (Decoded->repeat_pict > 0 && Duration > 0)
        O.SlotTolerance = std::max(O.SlotTolerance, PulldownSlotTolerance(Duration / (2 + std::min(Decoded->repeat_pict, 4))));

    // Stamps that only round the stream's own rate count at their place on it.
    const double OnRate = S.Stream ? OnStreamRate(Time, StreamPeriodUs(S.Stream),
                                                  StampRoundingUs(S.Stream->time_base.num, S.Stream->time_base.den), O.RateRun)
                                   : static_cast<double>(Time);

    // The picture held so far is on screen until this one starts. A picture whose time did
    // not advance tells nothing of that: the held one is shown once, and this one at least
    // once after it.
    const double Start = OnRate + static_cast<double>(O.SyncDelay);
    int AtLeast = 0;
    if (!Advanced && O.Held) {
        OutputHeldPicture(S, O, Start, std::max(O.HeldAtLeast, 1));
        AtLeast = 1;
    } else {
        OutputHeldPicture(S, O, Start, O.HeldAtLeast);
    }
    if (MuxFailed_) return;
    std::shared_ptr<AVFrame> Held(AvUtil.av_frame_alloc(), [](AVFrame* F) { AvUtil.av_frame_free(&F); });
    if (!Held || AvUtil.av_frame_ref(Held.get(), Decoded) < 0) {
        LogFmt(EVT_WARNING, "Can't resample picture");
        return;
    }
    O.Held = std::move(Held);
    O.HeldTime = static_cast<std::int64_t>(Start);
    // It ends where the container says, else after its fields.
    const std::int64_t Own = Decoded->pkt_duration > 0 && S.Stream ? AvUtil.av_rescale_q(Decoded->pkt_duration, S.Stream->time_base, AVRational{1, AV_TIME_BASE}) : 0;
    O.HeldEnd = O.HeldTime + (Own > 0 ? Own : std::max<std::int64_t>(Duration, 0));
    O.HeldAtLeast = AtLeast;
}

void AvConverter::OutputHeldPicture(TAV_Input_Stream& S, TAVOutputStream& O, double Next, int AtLeast) {
    if (!O.Held) return;
    std::shared_ptr<AVFrame> Held = std::move(O.Held);
    O.Held.reset();
    O.HeldAtLeast = 0;
    const double V = Next / FramePeriod_ - static_cast<double>(O.OutputTime);
    OutputPicture(S, O, Held.get(), HeldPictureCount(V, O.SlotTolerance / FramePeriod_, AtLeast));
}

void AvConverter::OutputPicture(TAV_Input_Stream& S, TAVOutputStream& O, AVFrame* Decoded, int N) {
    if (N == 0) {
        ++FramesDropped_;
        return;
    }
    const TPictureOrder Fields = PictureFields(O, Decoded);
    if (!Encoding_) {
        AVFrame* Picture = nullptr;
        if (!ConvertPicture(O, Decoded, Fields, Picture)) return;
        EncodePicture(S, O, Picture, OrderPicture(O, Fields, N));
        return;
    }
    // The converting thread gets a reference of its own to the decoded picture.
    std::shared_ptr<AVFrame> Source(AvUtil.av_frame_alloc(), [](AVFrame* F) { AvUtil.av_frame_free(&F); });
    if (!Source || AvUtil.av_frame_ref(Source.get(), Decoded) < 0) {
        LogFmt(EVT_WARNING, "Can't resample picture");
        return;
    }
    ConvertInOrder(S, O, std::move(Source), OrderPicture(O, Fields, N));
}

AvConverter::TPictureOrder AvConverter::PictureFields(TAVOutputStream& O, const AVFrame* Decoded) {
    // The decoder's flags tell: they come from the picture's own headers (the containers'
    // and parsers' field order is often missing or wrong).
    TPictureOrder Order;
    bool Interlaced = Decoded->interlaced_frame != 0;
    int Top = Decoded->top_field_first ? 1 : 0;
    if (O.Rotation % 180 != 0) {
        // A quarter turn makes the lines columns: the turned picture is one image.
        Interlaced = false;
    } else if (O.Rotation == 180 && Decoded->height % 2 == 0) {
        // Upside down, the top field's lines are the bottom field's.
        Top = 1 - Top;
    }
    if (O.FieldCoding < 0) {
        // Fields are kept where the pictures are shown as they come; pulldown shows some
        // pictures for three fields, so its pictures are whole frames.
        O.FieldCoding = Interlaced && !O.Pulldown ? 1 : 0;
        O.FieldOrderTop = Top;
    }
    if (O.FieldCoding == 1) {
        // One field order throughout: a picture of a single instant takes the stream's.
        if (Interlaced)
            O.FieldOrderTop = Top;
        else
            Top = O.FieldOrderTop;
    }
    Order.Interlaced = Interlaced ? 1 : 0;
    Order.TopFieldFirst = Top;
    Order.FieldCoding = O.FieldCoding == 1;
    return Order;
}

AvConverter::TPictureOrder AvConverter::OrderPicture(TAVOutputStream& O, TPictureOrder Fields, int Count) {
    if (Count > 1) FramesDuplicated_ += Count - 1;
    TPictureOrder Order = Fields;
    Order.Count = Count;
    O.OutputTime += Count;
    Order.OutputTime = O.OutputTime;
    Order.BytesRead = CurrentTitleset->BytesRead();
    return Order;
}

void AvConverter::EncodePicture(TAV_Input_Stream& S, TAVOutputStream& O, AVFrame* Picture,
                                const TPictureOrder& Order) {
    O.LastTopFieldFirst = Order.TopFieldFirst;
    // The first picture tells whether the stream is coded by fields.
    if (O.PicturesSent == 0 && !O.EncoderDrained && !UseFieldCoding(O, Order.FieldCoding)) return;
    bool ProducedLast = false, LastWasKey = false;
    std::int64_t Bytes = 0;
    for (int i = 0; i < Order.Count && !MuxFailed_; ++i) {
        TAvFramePtr Copy = MakeAvFrame();
        if (AvUtil.av_frame_ref(Copy.get(), Picture) < 0) break;
        Copy->interlaced_frame = Order.Interlaced;
        // The encoder as it is now: a drained one is opened again with the same settings.
        if (O.Encoder->flags & (AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME))
            Copy->top_field_first = Options_.TopFieldFirst >= 0 ? Options_.TopFieldFirst : Order.TopFieldFirst;
        Copy->quality = static_cast<int>(LastQuality_);
        Copy->pict_type = AV_PICTURE_TYPE_NONE;
        Copy->pts = O.PicturesSent++;
        const int Packets = EncodeVideo(S, O, Copy.get(), true, LastWasKey, Bytes);
        ProducedLast = Packets > 0;
    }
    if (ProducedLast) ReportProgress(O, LastWasKey, Picture, Order.BytesRead, Order.OutputTime);
}

int AvConverter::EncodeVideo(TAV_Input_Stream& S, TAVOutputStream& O, AVFrame* Picture, bool Chapters,
                             bool& LastWasKey, std::int64_t& Bytes) {
    if (O.EncoderDrained) {
        if (!Picture) return 0;
        if (!ReopenVideoEncoder(O, (O.Encoder->flags & InterlacedCoding) != 0)) return 0;
    }
    AVCodecContext* C = O.Encoder.get();
    const int Sent = AvCodec.avcodec_send_frame(C, Picture);
    if (Sent < 0 && Sent != AVERROR_EOF) {
        LogFmt(EVT_WARNING, "Video stream #%d: the encoder refused a picture (%s)", O.Index, AvErrorText(Sent));
        return 0;
    }
    if (!Picture) O.EncoderDrained = true;
    int Count = 0;
    TAvPacketPtr P = MakeAvPacket();
    while (!MuxFailed_ && AvCodec.avcodec_receive_packet(C, P.get()) >= 0) {
        LastWasKey = (P->flags & AV_PKT_FLAG_KEY) != 0;
        Bytes += P->size;
        WriteVideoPacket(S, O, P.get(), Chapters);
        AvCodec.av_packet_unref(P.get());
        ++Count;
    }
    return Count;
}

bool AvConverter::WriteVideoPacket(TAV_Input_Stream& S, TAVOutputStream& O, AVPacket* P, bool Chapters) {
    int Type = 0;
    PictureTypeOf(P, Type, LastQuality_);
    const bool Key = (P->flags & AV_PKT_FLAG_KEY) != 0 || Type == AV_PICTURE_TYPE_I;
    const std::int64_t Coded = O.PacketsWritten;
    const std::int64_t Display = P->pts != AV_NOPTS_VALUE ? P->pts : Coded;
    const AVCodecContext* C = O.Encoder.get();
    // A continuation part's stream starts its VOB's times at 0 where the title has come
    // so far; the previous VOB's sub-pictures do not reach into it.
    if (Coded == 0) {
        O.TitleBase = TotalVideoDuration_;
        if (O.TitleBase > 0) LastSubpictureEnd_ = 0;
    }

    // Time stamps in the stream's 90 kHz time base.
    std::int64_t Dts, Duration, GopTime, Fields;
    if (O.Pulldown) {
        TPulldown& Pd = *O.Pulldown;
        if (!Pd.PatternReady()) Pd.InitPattern(O.LastTopFieldFirst);
        const std::int64_t FieldsBefore = Pd.TotalFields();
        Dts = FieldsBefore * Pd.FrameTicks() / 2;
        Pd.ProcessFrame(P->data, static_cast<std::size_t>(P->size));
        Duration = static_cast<std::int64_t>(Pd.PictureFields()) * Pd.FrameTicks() / 2;
        GopTime = Pd.FrameTicks() * FieldsSinceKey_ / 2;
        Fields = Pd.PictureFields();
    } else {
        Dts = AvUtil.av_rescale_q(Coded, C->time_base, O.Stream->time_base);
        Duration = O.FrameTicks;
        GopTime = AvUtil.av_rescale_q(Coded - O.LastKeyPicture, C->time_base, O.Stream->time_base);
        Fields = 2;
    }
    ++O.PacketsWritten;

    // Key-frame bookkeeping.
    if (!Key) {
        FieldsSinceKey_ += Fields;
    } else {
        O.LastKeyPicture = static_cast<std::int32_t>(Coded);
        O.KeyDecodeTime = Dts;
        KeyFrameOdd_ = (FieldsSinceKey_ & 1) != 0;
        FieldsSinceKey_ = Fields;
    }

    // Presentation time: counted from the decode time of the GOP's key frame, which
    // is where the GOP's first displayed picture would be decoded.
    const std::int64_t TemporalRef = Display - O.LastKeyPicture;
    std::int64_t Pts;
    if (O.Pulldown)
        Pts = O.KeyDecodeTime + (static_cast<std::int64_t>(O.Pulldown->FieldOffset()) + 2) * O.Pulldown->FrameTicks() / 2;
    else
        Pts = O.KeyDecodeTime + AvUtil.av_rescale_q(TemporalRef + 1, C->time_base, O.Stream->time_base);

    TMuxPacketInfo Info = InfoFor(S, MPK_VIDEO);
    Info.PictureType = static_cast<std::uint8_t>(Type);
    Info.TemporalRef = static_cast<std::uint8_t>(TemporalRef & 0xFF);
    Info.GopTime = GopTime;

    // Chapters, at key frames after an even number of fields and outside sub-pictures.
    // A continuation input's chapter times count from its own first picture.
    if (S.InputFile && O.ChapterInput != S.InputFile) {
        O.ChapterInput = S.InputFile;
        O.ChapterBase = Dts;
    }
    if (Chapters && Key && !KeyFrameOdd_ && Dts >= LastSubpictureEnd_ && S.InputFile) {
        TUserChapterList& List = S.InputFile->Chapters;
        if (List.Reached(Dts - O.ChapterBase) && List.Current()) {
            TUserChapter& Ch = *List.Current();
            LogFmt(EVT_INFO, "Chapter #%d start at %d:%d.%.3d", Ch.Number, Dts / 5400000, (Dts / 90000) % 60,
                   (Dts / 90) % 1000);
            Ch.ReachedAt = Dts;
        }
        const TUserChapter* Cur = List.Current();
        Info.CellId = static_cast<std::uint8_t>(Cur && Cur->Number > 0 ? Cur->Number : 1);
    }

    // Statistics and hand-over.
    if (Duration > 0) PeakBitRate_ = std::max(PeakBitRate_, static_cast<std::int64_t>(P->size) * 8 * 90000 / Duration);
    TotalVideoDuration_ += Duration;
    VideoBytesWritten_ += P->size;
    CurrentTitleset->AddClock(Duration);
    P->pts = Pts;
    P->dts = Dts;
    P->duration = Duration;
    P->stream_index = O.MuxIndex;
    if (!Key) P->flags &= ~AV_PKT_FLAG_KEY;
    const bool Ok = Mux(P, Info);
    if (Chapters && Ok) InterleaveSubpictures(O.TitleBase, Dts + Duration, Info);
    return Ok;
}

void AvConverter::InterleaveSubpictures(std::int64_t Base, std::int64_t Until, const TMuxPacketInfo& VideoInfo) {
    if (!Subpictures_) return;
    Tav_titleset& Ts = *CurrentTitleset;
    while (!MuxFailed_ && !Aborting() && Subpictures_->NextTime() <= Base + Until) {
        TSubPacket Unit;
        const int Size = Subpictures_->BuildNextPacket(Unit);
        if (Size <= 0 || !Unit.Data) continue;
        if (Unit.StreamIndex < 0 || Unit.StreamIndex >= Ts.Streams.Count() ||
            Unit.StreamIndex >= static_cast<int>(OutputStreams.size()))
            continue;
        TAV_Input_Stream& Sub = Ts.Streams[Unit.StreamIndex];
        if (Sub.Discard) continue;
        TAvPacketPtr P = MakeAvPacket();
        P->data = const_cast<std::uint8_t*>(Unit.Data);
        P->size = Unit.Size;
        // In the part's times; one that began while the previous part's last pictures were
        // drained starts with this part.
        P->pts = std::max<std::int64_t>(Unit.Pts - Base, 0) + VideoPeriodTicks();
        P->dts = P->pts;
        P->duration = Unit.Duration;
        P->stream_index = OutputStreams[static_cast<size_t>(Unit.StreamIndex)]->MuxIndex;
        TMuxPacketInfo Info = VideoInfo;
        Info.Kind = MPK_SUBPICTURE;
        Info.StreamId = Sub.DvdStreamId;
        Info.PictureType = 0;
        Info.TemporalRef = 0;
        Info.GopTime = 0;
        Info.Page = nullptr;
        LastSubpictureEnd_ = std::max(LastSubpictureEnd_, P->pts + P->duration);
        ++OutputStreams[static_cast<size_t>(Unit.StreamIndex)]->PacketsWritten;
        Mux(P.get(), Info);
        P->data = nullptr;
        P->size = 0;
    }
}

void AvConverter::FlushVideo(TAV_Input_Stream& S, TAVOutputStream& O) {
    if (!O.EncoderOpen || O.EncoderDrained) return;
    bool LastWasKey = false;
    std::int64_t Bytes = 0;
    EncodeVideo(S, O, nullptr, false, LastWasKey, Bytes);
    if (MuxFailed_) return;
    // The sequence end code, at the time the next picture would have.
    TAvPacketPtr P = MakeAvPacket();
    P->data = const_cast<std::uint8_t*>(SequenceEndCode);
    P->size = sizeof SequenceEndCode;
    const std::int64_t T = O.Pulldown ? static_cast<std::int64_t>(O.Pulldown->TotalFields()) * O.Pulldown->FrameTicks() / 2
                                      : AvUtil.av_rescale_q(O.PacketsWritten, O.Encoder->time_base, O.Stream->time_base);
    P->pts = T;
    P->dts = T;
    P->duration = 0;
    P->stream_index = O.MuxIndex;
    TMuxPacketInfo Info = InfoFor(S, MPK_VIDEO);
    Info.PictureType = 0;
    Info.TemporalRef = 0;
    Info.GopTime = 0;
    Mux(P.get(), Info);
    P->data = nullptr;
    P->size = 0;
    ++O.OutputTime;
}

bool AvConverter::UseFieldCoding(TAVOutputStream& O, bool Fields) {
    if (((O.Encoder->flags & InterlacedCoding) != 0) == Fields) return true;
    return ReopenVideoEncoder(O, Fields);
}

bool AvConverter::ReopenVideoEncoder(TAVOutputStream& O, bool Fields) {
    // A drained encoder takes no more pictures: the next input gets a fresh one with the
    // same settings.
    const AVCodec* Codec = AvCodec.avcodec_find_encoder(AV_CODEC_ID_MPEG2VIDEO);
    TAvCodecContextPtr C(Codec ? AvCodec.avcodec_alloc_context3(Codec) : nullptr);
    if (!C) return false;
    SetupVideoEncoder(C.get());
    if (Fields) C->flags |= InterlacedCoding;
    C->time_base = O.Encoder->time_base;
    C->framerate = O.Encoder->framerate;
    C->bit_rate = O.Encoder->bit_rate;
    C->bit_rate_tolerance = O.Encoder->bit_rate_tolerance;
    if (AvCodec.avcodec_open2(C.get(), Codec, nullptr) < 0) {
        LogFmt(EVT_ERROR,
               "Error while opening encoder for stream #%d - maybe incorrect parameters such as bit_rate, frame_rate, frame_rate_base, width or height",
               O.Index);
        return false;
    }
    O.Encoder = std::move(C);
    O.EncoderDrained = false;
    AttachSliceThreads(O);
    return true;
}

void AvConverter::AttachSliceThreads(TAVOutputStream& O) {
    AVCodecContext* C = O.Encoder.get();
    if (!C || !Options_.SeparateEncoding || C->thread_count <= 1) return;
    if (!O.SliceThreads || O.SliceThreads->Threads() != C->thread_count)
        O.SliceThreads = std::make_unique<TSliceExecutor>(C->thread_count);
    O.SliceThreads->Attach(C);
}

void AvConverter::ReportProgress(TAVOutputStream& O, bool LastWasKey, AVFrame* Picture, std::int64_t BytesRead,
                                 std::int64_t OutputTime) {
    if (LastWasKey) {
        TitlesetBytesRead = BytesRead;
        if (OnProgress) OnProgress(this, DoneBytes + TitlesetBytesRead, TitlesetSize, SourceFilesSize);
    }
    const auto Ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                          TitlesetStart_)
                        .count();
    const double Fps = Ms > 0 ? static_cast<double>(OutputTime) * 1000.0 / static_cast<double>(Ms) : 0.0;
    const double Speed =
        Options_.FrameRate > 0 ? Fps * Options_.FrameRateBase / static_cast<double>(Options_.FrameRate) : 0.0;
    const std::int64_t Average = TotalVideoDuration_ > 0 ? VideoBytesWritten_ * 8 * 90 / TotalVideoDuration_ : 0;
    if (OnStatusText) {
        std::string Fmt = "Encoding frame %d - %.1f fps (%.2fx) - average video bitrate %d kbits/s";
        if (OnTranslate) OnTranslate(this, Fmt);
        OnStatusText(this, Format(Fmt, {O.PacketsWritten, Fps, Speed, Average}));
    }
    if (OnPreviewFrame && PreviewEnabled.load() && Picture) OnPreviewFrame(this, Picture);
}

}  // namespace orv
