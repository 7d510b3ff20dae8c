// The DVD multiplexer: encoded video, audio and sub-picture packets, each with
// its placement record, become VOBUs (a navigation pack followed by the packs of
// one GOP unit) grouped into cells, written through a byte writer into the VOB
// parts of a title set or the menu, and recorded in a TVobuCollection for the
// IFO builder. A model of the video decoder buffer sets the system clock.
//
// This is the multiplexer itself, over a plain byte stream; the "dvd_mux"
// output format of the reader/writer layer (U_DVDMux_50_Format.h) drives it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/U_LogConsts.h"
#include "engine/base/U_Stream.h"
#include "engine/dvd/U_NavPack.h"
#include "engine/dvd/U_PacketInterleaver.h"
#include "engine/dvd/U_VobuCollection.h"

namespace orv {

class TGopBuffer;
class TGopStorage;

enum class TDvdMuxStreamKind { Video, Audio, Subpicture, Other };
enum class TDvdAudioCodec { Unknown, Ac3, Dts, MpegAudio, Lpcm };

// One output stream as the multiplexer sees it.
struct TDvdMuxStream {
    TDvdMuxStreamKind Kind = TDvdMuxStreamKind::Other;
    TDvdAudioCodec AudioCodec = TDvdAudioCodec::Unknown;  // audio only
    std::string CodecName;                                // for messages
    int Channels = 0;
    int SampleRate = 0;
    std::string Language;  // as the output stream carries it ("en", "fra", "")
    int Id = 0;            // audio: the DVD stream number, 0x80 + n or n
    bool Discarded = false;
};

// What write_header is given.
struct TDvdMuxSetup {
    std::string FileName;        // the output's first file; its folder takes "Muxer.Tmp"
    THeldFolderPtr Folder;       // that folder held open by the run (null: by name)
    std::int64_t DurationUs = 0;  // expected duration of the video, microseconds
    std::vector<TDvdMuxStream> Streams;
};

// Called when a sub-picture unit highlights a menu page: the page records
// HighlightStart (the unit's PTS) as its highlight start and hands back what the
// navigation packs show of it (colour table and buttons).
using TPageHighlightEvent = std::function<TNavHighlight(TMenuPage& Page, std::int64_t HighlightStart)>;

class TDvdMultiplexer : public TLoggingObject {
public:
    // Video decoder buffer of the model and the fill level the SCR is held under.
    static constexpr std::int64_t VideoBufferSize = 0x3A000;        // 237,568 bytes
    static constexpr std::int64_t VideoBufferLimit = 0x38000;       // 229,376 bytes
    static constexpr std::int64_t VobuStartBufferLimit = 213811;
    // A VOBU's navigation pack is completed once a VOBU more than this many ticks
    // later (120 s) is complete; the VOBU itself is written when it is complete.
    static constexpr std::int64_t HoldSpan = 10800000;

    TDvdMultiplexer();
    ~TDvdMultiplexer() override;
    TDvdMultiplexer(const TDvdMultiplexer&) = delete;
    TDvdMultiplexer& operator=(const TDvdMultiplexer&) = delete;

    // "ntsc" (exactly) selects 30 frames (29.97); anything else 25. A collection
    // becomes the target (not owned; it must outlive the multiplexer's use); none
    // keeps the current one.
    void SetParameters(const std::string& TvStandard, TVobuCollection* Collection);
    void SetPageHighlight(TPageHighlightEvent Event) { PageHighlight_ = std::move(Event); }

    // Starts the output: Writer is the byte writer of the VOB parts (kept by
    // reference until WriteTrailer); the first VOBU is placed at its end, which must
    // be a whole number of sectors. The writer must seek: navigation packs are
    // written over the first sector of their VOBU when they are completed.
    // Throws std::runtime_error.
    void WriteHeader(TStream& Writer, const TDvdMuxSetup& Setup);
    // One packet with its placement record (none: a video packet that is not an I
    // picture). Throws std::runtime_error for a packet that cannot be carried; a
    // write error of the byte writer propagates.
    void WritePacket(const TMuxPacket& Packet, const TMuxPacketInfo* Info);
    // Writes everything left and ends the output.
    void WriteTrailer();

    bool HeaderWritten() const { return Interleaver_ != nullptr; }
    // The target collection (an own one when none was given).
    TVobuCollection& Collection() { return *Collection_; }
    int FrameRate() const { return FrameRate_; }
    std::int64_t FrameDuration() const;

    // Streams met so far in this output.
    bool VideoPresent() const { return VideoPresent_; }
    int AudioStreamsSeen() const { return AudioStreamCount_; }
    int SubpictureStreamsSeen() const { return SubpictureStreamCount_; }

private:
    struct TStreamBuffer {
        TDvdMuxStreamKind Kind = TDvdMuxStreamKind::Other;
        TDvdAudioCodec Codec = TDvdAudioCodec::Unknown;
        int Number = 0;  // audio 0-7, sub-picture 0-31
        std::array<std::uint8_t, 4096> Data{};
        int Count = 0;
        int Frames = 0;
        std::int64_t Time = 0;
        int FirstOffset = 0;
        std::uint8_t Identity = 0;
        bool PstdSent = false;
        bool FrameBegun = false;         // audio: the frame being written has bytes in a pack already
        std::int64_t DroppedFrames = 0;  // DTS frames of sizes no pack layout takes
    };

    TStreamBuffer& StreamFor(const TAvPacketContainer& C);
    void StartVobu(std::vector<std::unique_ptr<TAvPacketContainer>>& Unit);
    void WriteContainer(const TAvPacketContainer& C);
    void WriteUnit(std::vector<std::unique_ptr<TAvPacketContainer>>& Unit);

    void WriteVideo(TStreamBuffer& B, const TAvPacketContainer& C);
    void WriteFramedAudio(TStreamBuffer& B, const TAvPacketContainer& C);
    void WriteDts(TStreamBuffer& B, const TAvPacketContainer& C);
    void WriteSubpicture(TStreamBuffer& B, const TAvPacketContainer& C);

    // Pack starters: each closes the pack left open, writes the pack header with
    // the SCR for ScrTime and the PES header, and leaves Left at the payload room.
    // StepBytes: what the buffer model receives (-1: the payload room).
    void StartVideoPack(std::int64_t ScrTime, std::int64_t Dts, std::int64_t Pts, bool WithStamps,
                        std::int64_t StepBytes = -1);
    // Audio pack with the sub-header of AC-3 and DTS; without a PTS when no frame
    // begins in it.
    void StartAudioPack(TStreamBuffer& B, std::int64_t ScrTime, bool WithPts, int FrameCount, int Pointer,
                        bool OneStuffing);
    void WritePackHeader(double Scr);
    TGopStorage& Vobu();

    // Held data of the VOBU being completed: the video, and the audio of every
    // stream with AudioStreams[stream index] set (all when empty).
    void FlushHeld(const std::vector<bool>& AudioStreams);
    void FlushVideo(TStreamBuffer& B);
    void FlushAudio(TStreamBuffer& B);
    void Finish();
    // Time stamps the PES builders have written modulo 2^33 so far.
    int OutOfRangeStamps() const;

    int FrameRate_ = 25;
    int RateNum_ = 25, RateDen_ = 1;
    TVobuCollection* Collection_ = nullptr;
    std::unique_ptr<TVobuCollection> OwnCollection_;
    TPageHighlightEvent PageHighlight_;

    TDvdMuxSetup Setup_;
    std::unique_ptr<TAvPacketInterleaver> Interleaver_;
    std::unique_ptr<TGopBuffer> Gop_;
    std::vector<std::unique_ptr<TStreamBuffer>> Buffers_;  // by output stream index
    int VideoStreamIndex_ = -1;
    bool VideoPresent_ = false;
    int SubpictureStreamCount_ = 0;
    int AudioStreamCount_ = 0;
    bool NoHighlightReported_ = false;
    int OutOfRangeAtHeader_ = 0;  // OutOfRangeStamps when the output started

    TMPEG2_program_pack PackHeader_;

    // PES builders, one per stream kind.
    TMPEG2_video_pack VideoPes_{kVideoStreamId};
    TMPEG2_video_pack AudioPes_{kPrivateStream1Id};
    TMPEG2_video_pack SubPes_{kPrivateStream1Id};
};

}  // namespace orv
