// Writing the containers of a unit into the packs of the current VOBU: video
// pictures, AC-3 / MPEG audio frames, DTS frames and sub-picture units, and the
// held data flushed when a VOBU is completed or the output ends.
#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "engine/base/U_Format.h"
#include "engine/dvd/U_DVDMux_50.h"
#include "engine/dvd/U_DVDMux_50_Gop.h"

namespace orv {

namespace {

// DTS frames of this size are written two to a pack by WriteDts.
constexpr int kDtsPairFrame = 1006;
// Video held at most into one pack at the end of a VOBU; more goes into two.
constexpr int kOnePackFlush = 2011;
// Held video up to which a key picture still plans with a time-stamped pack.
constexpr int kStampedHeld = 2004;

// Falls back to the DTS when the container has no PTS.
std::int64_t PtsOf(const TAvPacketContainer& C) { return C.Pts != NoTimestamp ? C.Pts : C.Dts; }

}  // namespace

// Every pack writer needs a VOBU begun by BeginVobu; without one this throws rather than writing
// nowhere.
TGopStorage& TDvdMultiplexer::Vobu() {
    TGopStorage* V = Gop_->Current();
    if (!V) throw std::logic_error("No VOBU is being filled");
    return *V;
}

// Writes at the image's current position, which BeginPack has set to the new pack's start.
void TDvdMultiplexer::WritePackHeader(double Scr) {
    PackHeader_.SetScr(Scr);
    PackHeader_.Write(Vobu().Image, false);
}

// ---- video ----

void TDvdMultiplexer::StartVideoPack(std::int64_t ScrTime, std::int64_t Dts, std::int64_t Pts, bool WithStamps,
                                     std::int64_t StepBytes) {
    TGopStorage& V = Vobu();
    // The order matters: pack header, then PES header, then StartPayload so that Left excludes
    // both headers, then the buffer step that uses Left.
    V.BeginPack();
    WritePackHeader(Gop_->NextScr(ScrTime));
    VideoPes_.Reset();
    VideoPes_.SetOriginal(true);
    if (WithStamps) {
        // Flags 2 write the PTS only; the DTS is added (flags 3) only while the picture is the
        // first of its VOBU.
        int Flags = 2;
        VideoPes_.SetPts(Gop_->Stamp(Pts));
        if (V.PictureCount == 1) {
            Flags = 3;
            VideoPes_.SetDts(Gop_->Stamp(Dts));
        }
        if (!Gop_->VideoPstdSent) {
            VideoPes_.SetExtension(true);
            VideoPes_.SetPstdFlag(true);
            VideoPes_.SetPstdBuffer(kPstdVideo);
            Gop_->VideoPstdSent = true;
        }
        VideoPes_.SetPtsDtsFlags(Flags);
    }
    VideoPes_.Write(V.Image);
    V.StartPayload();
    // A full pack steps the buffer model by its whole payload; FlushVideo passes the actual part
    // size instead.
    Gop_->VideoPackStep(StepBytes < 0 ? V.Left : StepBytes);
}

void TDvdMultiplexer::WriteVideo(TStreamBuffer& B, const TAvPacketContainer& C) {
    TGopStorage& V = Vobu();
    // Containers of 4 bytes or fewer are written but not recorded as pictures or buffer entries.
    if (C.Size > 4) {
        V.RecordPicture(C.PictureType);
        Gop_->AddPicture(C.Dts, C.Size);
    }
    B.Time = C.Dts;
    bool First = C.Key;
    const std::uint8_t* P = C.Data.data();
    int Rest = static_cast<int>(C.Data.size());
    while (Rest > 0) {
        int Capacity = kCapVideo;
        // A key picture with little held data plans for the larger header of a stamped pack, and
        // less room still while the P-STD field is owed.
        if (First && B.Count <= kStampedHeld)
            Capacity = (V.PictureCount == 1 ? kCapVideoPtsDts : kCapVideoPts) -
                       (Gop_->VideoPstdSent ? 0 : kPstdFieldSize);
        // Data that fits stays held in B for the next container or for FlushVideo, without
        // starting a pack.
        if (B.Count + Rest <= Capacity) {
            std::memcpy(B.Data.data() + B.Count, P, static_cast<std::size_t>(Rest));
            B.Count += Rest;
            break;
        }
        // Pictures recorded so far without an end get the pack about to start, since their data
        // runs into it.
        V.SetPendingEnds(V.NextPackIndex());
        // Held data goes first in an unstamped pack and the new container fills the rest; a
        // stamped pack is used only when nothing is held.
        if (B.Count > 0) {
            StartVideoPack(C.Dts, C.Dts, PtsOf(C), false);
            V.Put(B.Data.data(), B.Count);
            B.Count = 0;
        } else {
            StartVideoPack(C.Dts, C.Dts, PtsOf(C), First);
        }
        // Each pass fills one pack; a filled pack stays open until the next BeginPack or ClosePack
        // pads it.
        const int N = std::min(Rest, V.Left);
        V.Put(P, N);
        P += N;
        Rest -= N;
        First = false;
    }
}

void TDvdMultiplexer::FlushVideo(TStreamBuffer& B) {
    if (B.Count == 0) return;
    TGopStorage& V = Vobu();
    V.SetPendingEnds(V.NextPackIndex());
    int Parts[2] = {B.Count, 0};
    // Above kOnePackFlush the held bytes are split into halves, e.g. 3001 becomes 1500 and 1501,
    // each in its own padded pack.
    if (B.Count > kOnePackFlush) {
        Parts[0] = B.Count / 2;
        Parts[1] = B.Count - Parts[0];
    }
    int Offset = 0;
    for (int Part : Parts) {
        if (Part == 0) continue;
        // Both parts are stamped at the DTS of the last container held.
        StartVideoPack(B.Time, B.Time, B.Time, false, Part);
        V.Put(B.Data.data() + Offset, Part);
        Offset += Part;
        V.ClosePack();
    }
    B.Count = 0;
}

// ---- audio ----

void TDvdMultiplexer::StartAudioPack(TStreamBuffer& B, std::int64_t ScrTime, bool WithPts, int FrameCount,
                                     int Pointer, bool OneStuffing) {
    TGopStorage& V = Vobu();
    // The returned index is the pack's position in the VOBU, with the navigation pack as 0, and is
    // recorded as the audio sync for the stream's first pack.
    const int Index = V.BeginPack();
    WritePackHeader(Gop_->NextScr(ScrTime));
    const bool Mpeg = B.Codec == TDvdAudioCodec::MpegAudio;
    AudioPes_.SetStreamId(Mpeg ? B.Identity : kPrivateStream1Id);
    AudioPes_.Reset();
    AudioPes_.SetOriginal(true);
    if (WithPts) {
        AudioPes_.SetPtsDtsFlags(2);
        AudioPes_.SetPts(Gop_->Stamp(B.Time));
    }
    AudioPes_.ThreeStuffing = B.Codec == TDvdAudioCodec::Dts;
    AudioPes_.OneStuffing = OneStuffing;
    if (!B.PstdSent) {
        AudioPes_.SetExtension(true);
        AudioPes_.SetPstdFlag(true);
        AudioPes_.SetPstdBuffer(Mpeg ? kPstdMpegAudio : kPstdPrivate1);
        B.PstdSent = true;
    }
    AudioPes_.Write(V.Image);
    // Non-MPEG streams go in private stream 1 and need the sub-header with frame count and
    // first-frame pointer; MPEG audio uses its own stream id.
    if (!Mpeg) WriteAudioSubHeader(V.Image, B.Identity, FrameCount, Pointer);
    V.StartPayload();
    const auto Bit = static_cast<std::uint8_t>(1u << B.Number);
    // Only the stream's first pack in the VOBU is recorded; the bit uses B.Number, so it must be
    // below 8.
    if (!(V.AudioPresent & Bit)) {
        V.AudioSync[static_cast<std::size_t>(B.Number)] = static_cast<std::uint16_t>(Index);
        V.AudioPresent |= Bit;
    }
    ++Collection_->AudioPacks;
}

void TDvdMultiplexer::WriteFramedAudio(TStreamBuffer& B, const TAvPacketContainer& C) {
    TGopStorage& V = Vobu();
    const bool Mpeg = B.Codec == TDvdAudioCodec::MpegAudio;
    if (B.Frames == 0) B.Time = PtsOf(C);
    B.FrameBegun = false;
    const std::uint8_t* P = C.Data.data();
    int Rest = static_cast<int>(C.Data.size());
    while (Rest > 0) {
        const int Capacity = (Mpeg ? kCapMpegAudio : kCapAc3) - (B.PstdSent ? 0 : kPstdFieldSize);
        // Strictly less: data that exactly fills the capacity is written out at once.
        if (B.Count + Rest < Capacity) {
            // Held until a pack is full: as a whole frame, as the tail of a frame
            // already begun, or after the frames held.
            std::memcpy(B.Data.data() + B.Count, P, static_cast<std::size_t>(Rest));
            // A held tail belongs to a frame already begun. The next frame starts after it, so it
            // counts no frame and gets a first offset of its length.
            if (B.Count == 0 && B.FrameBegun) {
                B.Frames = 0;
                B.FirstOffset = Rest;
                B.Time = PtsOf(C);
            } else if (B.Count == 0) {
                B.Frames = 1;
                B.FirstOffset = 0;
            } else {
                ++B.Frames;
            }
            B.Count += Rest;
            break;
        }
        // The pack's frame count is the held frames plus the current one. E.g. a held 300-byte
        // tail gives count 1 and pointer 301; two held whole frames give count 3 and pointer 1.
        if (B.Count > 0 || !B.FrameBegun) {
            // A pack in which the current frame begins, after the held bytes.
            StartAudioPack(B, B.Time, true, B.Frames + 1, B.FirstOffset + 1, false);
            V.Put(B.Data.data(), B.Count);
        } else {
            // The rest of a frame longer than a pack: no frame begins in this pack.
            StartAudioPack(B, PtsOf(C), false, 0, 0, false);
        }
        B.Count = 0;
        B.Frames = 0;
        B.FirstOffset = 0;
        // After each pack the current frame counts as begun, so any later pack for it carries no
        // PTS.
        const int N = std::min(Rest, V.Left);
        V.Put(P, N);
        P += N;
        Rest -= N;
        B.FrameBegun = true;
        V.ClosePack();
    }
}

void TDvdMultiplexer::WriteDts(TStreamBuffer& B, const TAvPacketContainer& C) {
    TGopStorage& V = Vobu();
    const int Size = static_cast<int>(C.Data.size());
    if (Size == kDtsPairFrame) {
        // The first frame of a pair is held and its time kept for the pack that will hold both.
        if (B.Count == 0) {
            std::memcpy(B.Data.data(), C.Data.data(), static_cast<std::size_t>(Size));
            B.Count = Size;
            B.Frames = 1;
            B.Time = PtsOf(C);
            return;
        }
        // The second of a pair completes a pack holding both.
        StartAudioPack(B, B.Time, true, 2, 1, true);
        V.Put(B.Data.data(), B.Count);
        V.Put(C.Data.data(), Size);
        B.Count = 0;
        B.Frames = 0;
        V.ClosePack();
        return;
    }
    // Frames of these two sizes fill a pack alone; only 2012 sets OneStuffing.
    if (Size == 2012 || Size == 2013) {
        FlushAudio(B);  // a single held frame goes first, so that the order stays
        B.Time = PtsOf(C);
        StartAudioPack(B, B.Time, true, 1, 1, Size == 2012);
        V.Put(C.Data.data(), Size);
        V.ClosePack();
        return;
    }
    // Frames of other sizes are counted and dropped, and only the first drop is logged.
    if (B.DroppedFrames++ == 0)
        LogFmt(EVT_WARNING,
               "DTS audio stream %d: a frame of %d bytes does not fit a DVD pack and is left out (only frames of 1006, 2012 or 2013 bytes fit)",
               B.Number, Size);
}

void TDvdMultiplexer::FlushAudio(TStreamBuffer& B) {
    if (B.Count == 0) return;
    TGopStorage& V = Vobu();
    // AC-3 and MPEG held data carries a PTS only when a frame begins in it; a held DTS frame is a
    // lone pair half. Other codecs' held bytes are discarded.
    switch (B.Codec) {
        case TDvdAudioCodec::Ac3:
        case TDvdAudioCodec::MpegAudio:
            // The frames that begin in the held data, or none for a held tail.
            if (B.Frames > 0)
                StartAudioPack(B, B.Time, true, B.Frames, B.FirstOffset + 1, false);
            else
                StartAudioPack(B, B.Time, false, 0, 0, false);
            break;
        case TDvdAudioCodec::Dts:
            StartAudioPack(B, B.Time, true, 1, 1, true);
            break;
        default:
            B.Count = 0;
            return;
    }
    V.Put(B.Data.data(), B.Count);
    V.ClosePack();
    B.Count = 0;
    B.Frames = 0;
    B.FirstOffset = 0;
}

void TDvdMultiplexer::FlushHeld(const std::vector<bool>& AudioStreams) {
    // Video buffers are always flushed, and audio only where the mask selects the buffer's index;
    // an empty mask selects every audio buffer.
    for (std::size_t i = 0; i < Buffers_.size(); ++i) {
        TStreamBuffer* B = Buffers_[i].get();
        if (!B) continue;
        if (B->Kind == TDvdMuxStreamKind::Video)
            FlushVideo(*B);
        else if (B->Kind == TDvdMuxStreamKind::Audio && (AudioStreams.empty() || AudioStreams[i]))
            FlushAudio(*B);
    }
    // Closes a pack left open by WriteVideo, so the VOBU ends on a pack boundary.
    Vobu().ClosePack();
}

// ---- sub-pictures ----

void TDvdMultiplexer::WriteSubpicture(TStreamBuffer& B, const TAvPacketContainer& C) {
    TGopStorage& V = Vobu();
    const std::int64_t Pts = PtsOf(C);
    if (C.Page) {
        V.Page = C.Page;
        // Highlight data comes from the PageHighlight callback; without one, the page is kept with
        // no highlight and the warning is logged only once.
        if (PageHighlight_) {
            V.Highlight = std::make_shared<const TNavHighlight>(PageHighlight_(*C.Page, Pts));
        } else {
            V.Highlight.reset();
            if (!NoHighlightReported_)
                Log(EVT_WARNING, "A menu page reached the DVD multiplexer without its highlight information");
            NoHighlightReported_ = true;
        }
    }
    TSubpictureState& State = Gop_->Subpictures[static_cast<std::size_t>(B.Number)];
    // BeginVobu derives later VOBUs' sub-picture sync from this sector.
    State.Sector = V.FirstSector;
    State.End = Pts + C.Duration;

    const std::uint8_t* P = C.Data.data();
    int Rest = static_cast<int>(C.Data.size());
    bool FirstPack = true;
    while (Rest > 0) {
        V.BeginPack();
        WritePackHeader(Gop_->NextScr(Pts));
        SubPes_.Reset();
        SubPes_.SetOriginal(true);
        if (FirstPack) {
            SubPes_.SetPtsDtsFlags(2);
            SubPes_.SetPts(Gop_->Stamp(Pts));
            // The P-STD field goes out only in the stream's first pack ever, since State.Started
            // is never reset here.
            if (!State.Started) {
                SubPes_.SetExtension(true);
                SubPes_.SetPstdFlag(true);
                SubPes_.SetPstdBuffer(kPstdPrivate1);
                State.Started = true;
            }
        }
        SubPes_.Write(V.Image);
        WriteSubpictureSubHeader(V.Image, B.Identity);
        V.StartPayload();
        ++Collection_->SubpicturePacks;
        // A tail that would leave 1-13 bytes free is shared between two packs,
        // so that each ends in a padding packet.
        int N = std::min(Rest, V.Left);
        // E.g. with Left 2000, a 1990-byte tail is split into 995 and 995. A 1980-byte tail fits
        // whole, leaving 20 free bytes.
        if (Rest < V.Left && Rest > V.Left - 14) N = Rest / 2;
        V.Put(P, N);
        P += N;
        Rest -= N;
        V.ClosePack();
        FirstPack = false;
    }
}

}  // namespace orv
