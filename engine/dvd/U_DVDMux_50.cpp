/*
 * Turns encoded packets into DVD VOB output: WriteHeader checks the byte writer's sector-aligned
 * end, creates the packet interleaver and the GOP buffer, and resets per-output state; WritePacket
 * feeds the interleaver and writes each unit it releases; WriteTrailer flushes the rest and tears
 * everything down. Each released unit opens a VOBU in StartVobu, which first flushes held audio,
 * then routes each container through StreamFor and WriteContainer to a per-kind writer. Per-stream
 * buffers are created lazily by output stream index and also register the stream with the target
 * TVobuCollection. SetParameters must come before WriteHeader, since it fixes the frame rate and
 * the collection the header uses.
 */
#include "engine/dvd/U_DVDMux_50.h"

#include <stdexcept>
#include <utility>

#include "engine/base/U_Format.h"
#include "engine/base/U_Round.h"
#include "engine/files/U_UnicodeUtils.h"
#include "engine/dvd/U_DVDMux_50_Gop.h"

namespace orv {

TDvdMultiplexer::TDvdMultiplexer() = default;

TDvdMultiplexer::~TDvdMultiplexer() = default;

// Frame length in 90 kHz ticks, truncated: NTSC gives 100 x 90000 / 2997 = 3003.003, so 3003; PAL
// gives 90000 / 25 = 3600.
std::int64_t TDvdMultiplexer::FrameDuration() const { return Trunc(RateDen_ * 90000.0 / RateNum_); }

void TDvdMultiplexer::SetParameters(const std::string& TvStandard, TVobuCollection* Collection) {
    if (TvStandard == "ntsc") {
        FrameRate_ = 30;
        RateNum_ = 2997;
        RateDen_ = 100;
    } else {
        FrameRate_ = 25;
        RateNum_ = 25;
        RateDen_ = 1;
    }
    // A null collection leaves the previous one in place, so a caller can change the TV standard
    // alone.
    if (Collection) Collection_ = Collection;
}

void TDvdMultiplexer::WriteHeader(TStream& Writer, const TDvdMuxSetup& Setup) {
    // Interleaver_ is set only at the end of a successful header, so it marks a started output and
    // blocks a second header.
    if (Interleaver_) throw std::runtime_error("The DVD multiplexer has already started its output");
    if (Setup.FileName.empty()) throw std::runtime_error("The DVD multiplexer needs the output file name");
    // With no collection given, an owned one is created once and kept for later outputs of this
    // object.
    if (!Collection_) {
        OwnCollection_ = std::make_unique<TVobuCollection>();
        Collection_ = OwnCollection_.get();
    }

    std::vector<int> AudioIds;
    for (const TDvdMuxStream& S : Setup.Streams)
        if (S.Kind == TDvdMuxStreamKind::Audio && !S.Discarded) AudioIds.push_back(S.Id);

    // The first VOBU goes at the end of what the VOB parts already hold.
    const std::int64_t End = Writer.Seek(0, soEnd);
    // Seeking to the end also yields the size already held, so new VOBUs append; a negative result
    // or a partial sector is refused.
    if (End < 0 || End % kPackSize != 0)
        throw std::runtime_error(
            Format("The VOB output holds %d bytes, which is not a whole number of sectors", {End}));
    const std::int64_t Sectors = End / kPackSize;
    if (Sectors > 0x3FFFFFFF) throw std::runtime_error("The VOB output is too large for DVD sector numbers");

    // The interleaver is built before any member changes, so if its constructor throws, the
    // multiplexer stays in its not-started state.
    auto Interleaver = std::make_unique<TAvPacketInterleaver>(UniExtractFileDir(Setup.FileName, true), AudioIds,
                                                              TAvPacketInterleaver::DefaultSpillThreshold, Setup.Folder);
    Setup_ = Setup;
    Buffers_.clear();
    Buffers_.resize(Setup.Streams.size());
    VideoStreamIndex_ = -1;
    VideoPresent_ = false;
    SubpictureStreamCount_ = 0;
    AudioStreamCount_ = 0;
    NoHighlightReported_ = false;
    // The PES builders keep counting across outputs, so the count at start is saved and Finish
    // adds only this output's difference.
    OutOfRangeAtHeader_ = OutOfRangeStamps();
    const std::int64_t DurationUs = Setup.DurationUs > 0 ? Setup.DurationUs : 0;
    // The expected duration goes from microseconds to 90 kHz ticks: 2,000,000 us x 90 / 1000 =
    // 180,000 ticks.
    Gop_ = std::make_unique<TGopBuffer>(*Collection_, Writer, static_cast<std::uint32_t>(Sectors), FrameRate_,
                                        FrameDuration(), DurationUs * 90 / 1000);
    Interleaver_ = std::move(Interleaver);
}

void TDvdMultiplexer::WritePacket(const TMuxPacket& Packet, const TMuxPacketInfo* Info) {
    if (!Interleaver_) throw std::runtime_error("The DVD multiplexer received a packet before its header");
    if (Packet.StreamIndex < 0 || static_cast<std::size_t>(Packet.StreamIndex) >= Setup_.Streams.size())
        throw std::runtime_error(Format("Packet of unknown output stream #%d", {Packet.StreamIndex}));
    Interleaver_->Add(Packet, Info);
    if (Interleaver_->TryRelease()) {
        // A moved-from vector is valid but unspecified, so it is cleared to leave the
        // interleaver's output empty for the next unit.
        auto Unit = std::move(Interleaver_->Output());
        Interleaver_->Output().clear();
        WriteUnit(Unit);
    }
}

void TDvdMultiplexer::WriteTrailer() {
    if (!Interleaver_) return;
    try {
        // Flush keeps releasing units until nothing is held; each one is written like a unit from
        // WritePacket.
        while (Interleaver_->Flush()) {
            auto Unit = std::move(Interleaver_->Output());
            Interleaver_->Output().clear();
            WriteUnit(Unit);
        }
        Finish();
    } catch (...) {
        Buffers_.clear();
        Gop_.reset();
        Interleaver_.reset();
        throw;
    }
    // The title ends with its last picture (a VOBU may not span more than a second).
    if (Interleaver_->DroppedAtEnd() > 0)
        LogFmt(EVT_WARNING, "%d packets of sound or sub-pictures after the last picture were left out (%.3f s of sound)",
               Interleaver_->DroppedAtEnd(), static_cast<double>(Interleaver_->DroppedSoundAtEnd()) / 90000.0);
    // DTS frame drops are reported per stream before the buffers holding the counts are cleared.
    for (const auto& B : Buffers_)
        if (B && B->DroppedFrames > 0)
            LogFmt(EVT_WARNING, "DTS audio stream %d: %d frames were left out (DVD packs take DTS frames of 1006, 2012 or 2013 bytes only)",
                   B->Number, B->DroppedFrames);
    Buffers_.clear();
    Gop_.reset();
    Interleaver_.reset();
}

void TDvdMultiplexer::WriteUnit(std::vector<std::unique_ptr<TAvPacketContainer>>& Unit) {
    if (Unit.empty()) return;
    StartVobu(Unit);
    for (const auto& C : Unit) WriteContainer(*C);
    Unit.clear();
}

void TDvdMultiplexer::StartVobu(std::vector<std::unique_ptr<TAvPacketContainer>>& Unit) {
    // The VOBU is timed by the first container that has a unit duration; when none has one, the
    // last container is used.
    const TAvPacketContainer* U = Unit.back().get();
    for (const auto& C : Unit)
        if (C->UnitDuration > 0) {
            U = C.get();
            break;
        }
    const bool NewVob = Gop_->StartsNewVob(*U);
    if (Gop_->Current()) {
        // Audio stays held for the next unit, which continues it, except where that
        // cannot be: at a VOB change the held audio is written into the VOBU being
        // completed, in the time base of the VOB it belongs to; and a stream with no
        // packet in the next unit (it has ended or pauses) does not wait for one,
        // so that its data never arrives after its time stamp.
        std::vector<bool> Flush(Buffers_.size(), true);
        // At a VOB change every stream is flushed; otherwise only streams with a container in this
        // unit keep their audio held.
        if (!NewVob) {
            for (const auto& C : Unit)
                if (C->StreamIndex >= 0 && static_cast<std::size_t>(C->StreamIndex) < Flush.size())
                    Flush[static_cast<std::size_t>(C->StreamIndex)] = false;
        }
        FlushHeld(Flush);
    }
    Gop_->BeginVobu(*U, Unit);
    // In a new VOB, PstdSent is cleared so each stream's next pack there is again handled as not
    // yet having sent it.
    if (NewVob)
        for (auto& B : Buffers_)
            if (B) B->PstdSent = false;
}

TDvdMultiplexer::TStreamBuffer& TDvdMultiplexer::StreamFor(const TAvPacketContainer& C) {
    const auto Index = static_cast<std::size_t>(C.StreamIndex);
    // Indexed by the container's Kind value: 0 video, 1 sub-picture, 2 audio.
    static constexpr TDvdMuxStreamKind KindOf[] = {TDvdMuxStreamKind::Video, TDvdMuxStreamKind::Subpicture,
                                                   TDvdMuxStreamKind::Audio};
    const TDvdMuxStreamKind Kind = KindOf[C.Kind];
    // An existing buffer is reused, but a stream index may not switch kinds between containers.
    if (auto& Existing = Buffers_[Index]) {
        if (Existing->Kind != Kind)
            throw std::runtime_error(
                Format("Output stream #%d mixes packets of different kinds", {C.StreamIndex}));
        return *Existing;
    }

    const TDvdMuxStream& S = Setup_.Streams[Index];
    auto B = std::make_unique<TStreamBuffer>();
    B->Kind = Kind;
    switch (Kind) {
        case TDvdMuxStreamKind::Video:
            if (VideoStreamIndex_ >= 0)
                throw std::runtime_error(Format("Output stream #%d is a second video stream; a VOB carries one",
                                                {C.StreamIndex}));
            B->Identity = kVideoStreamId;
            VideoStreamIndex_ = C.StreamIndex;
            VideoPresent_ = true;
            break;
        case TDvdMuxStreamKind::Subpicture: {
            // Sub-picture ids start at 0x20, so id 0x23 is DVD sub-picture stream 3; the result
            // must be below DvdSubpictureStreams.
            const int N = C.StreamId - 0x20;
            if (N < 0 || N >= DvdSubpictureStreams)
                throw std::runtime_error(Format("Sub-picture packet of output stream #%d has the stream id %x",
                                                {C.StreamIndex, static_cast<int>(C.StreamId)}));
            for (const auto& O : Buffers_)
                if (O && O->Kind == Kind && O->Number == N)
                    throw std::runtime_error(
                        Format("Output stream #%d uses DVD sub-picture stream %d a second time", {C.StreamIndex, N}));
            B->Number = N;
            B->Identity = C.StreamId;
            Collection_->RegisterSubpicture(N, S.Language);
            ++SubpictureStreamCount_;
            break;
        }
        case TDvdMuxStreamKind::Audio: {
            // The low three bits select the DVD audio stream, so ids 0x8A and 0x02 both give
            // stream 2; a second stream mapping to the same number is refused.
            const int N = C.StreamId & 7;
            for (const auto& O : Buffers_)
                if (O && O->Kind == Kind && O->Number == N)
                    throw std::runtime_error(
                        Format("Output stream #%d uses DVD audio stream %d a second time", {C.StreamIndex, N}));
            if (S.Kind != TDvdMuxStreamKind::Audio)
                throw std::runtime_error(Format("Audio packet for output stream #%d, which is not an audio stream",
                                                {C.StreamIndex}));
            // Mode is what the collection records for the stream's coding; the Identity byte is
            // the sub-stream or stream id its packs carry.
            int Mode = AudioCodingAc3;
            switch (S.AudioCodec) {
                case TDvdAudioCodec::Ac3:
                    B->Identity = Ac3SubStreamId(N);
                    Mode = AudioCodingAc3;
                    break;
                case TDvdAudioCodec::Dts:
                    B->Identity = DtsSubStreamId(N);
                    Mode = AudioCodingDts;
                    break;
                case TDvdAudioCodec::MpegAudio:
                    B->Identity = MpegAudioStreamId(N);
                    Mode = AudioCodingMpeg;
                    break;
                case TDvdAudioCodec::Lpcm:
                    // Only 48, 96, 44.1 and 32 kHz with at most 8 channels are accepted, even
                    // though WriteContainer writes no LPCM packs.
                    if ((S.SampleRate != 48000 && S.SampleRate != 96000 && S.SampleRate != 44100 &&
                         S.SampleRate != 32000) ||
                        S.Channels > 8)
                        throw std::runtime_error(Format("LPCM audio stream #%d of %d Hz with %d channels cannot be carried on DVD",
                                                        {C.StreamIndex, S.SampleRate, S.Channels}));
                    B->Identity = LpcmSubStreamId(N);
                    Mode = AudioCodingLpcm;
                    LogFmt(EVT_WARNING, "LPCM audio stream #%d is not written into the VOB", C.StreamIndex);
                    break;
                case TDvdAudioCodec::Unknown:
                    throw std::runtime_error(Format("Audio stream #%d (%s) cannot be carried on DVD",
                                                    {C.StreamIndex, S.CodecName}));
            }
            B->Codec = S.AudioCodec;
            B->Number = N;
            ++AudioStreamCount_;
            Collection_->RegisterAudio(N, Mode, S.Channels, S.Language);
            break;
        }
        case TDvdMuxStreamKind::Other:
            break;
    }
    // The buffer is stored only after all checks pass, so a refused stream leaves no entry and
    // fails again on its next container.
    Buffers_[Index] = std::move(B);
    return *Buffers_[Index];
}

void TDvdMultiplexer::WriteContainer(const TAvPacketContainer& C) {
    TStreamBuffer& B = StreamFor(C);
    switch (B.Kind) {
        case TDvdMuxStreamKind::Video:
            WriteVideo(B, C);
            break;
        case TDvdMuxStreamKind::Subpicture:
            WriteSubpicture(B, C);
            break;
        case TDvdMuxStreamKind::Audio:
            // The codec chosen in StreamFor picks the writer: AC-3 and MPEG audio share the framed
            // path, DTS has its own.
            switch (B.Codec) {
                case TDvdAudioCodec::Ac3:
                case TDvdAudioCodec::MpegAudio:
                    WriteFramedAudio(B, C);
                    break;
                case TDvdAudioCodec::Dts:
                    WriteDts(B, C);
                    break;
                default:
                    break;  // LPCM: no pack layout is settled, nothing is written
            }
            break;
        case TDvdMuxStreamKind::Other:
            break;
    }
}

void TDvdMultiplexer::Finish() {
    // An empty selection flushes the held audio of every stream, then the GOP buffer completes the
    // remaining VOBUs.
    if (Gop_->Current()) FlushHeld({});
    Gop_->Finish();
    Collection_->OutOfRangeStamps += OutOfRangeStamps() - OutOfRangeAtHeader_;
}

int TDvdMultiplexer::OutOfRangeStamps() const {
    return VideoPes_.OutOfRangeStamps() + AudioPes_.OutOfRangeStamps() + SubPes_.OutOfRangeStamps();
}

}  // namespace orv
