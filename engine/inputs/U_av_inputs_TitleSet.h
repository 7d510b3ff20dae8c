// One DVD title set while it is built: its inputs (a film and its continuation parts),
// the streams the disc carries, the external subtitles, the palette and styles, the
// multiplexer's result and the clock of the video generated so far. The inputs' packets
// are read as one time-ordered sequence.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/inputs/U_av_inputs.h"
#include "engine/inputs/U_av_inputs_AudioClock.h"
#include "engine/inputs/U_av_inputs_ExternalStreams.h"
#include "engine/dvd/U_VobuCollection.h"
#include "engine/subtitles/U_SttBase.h"
#include "engine/subtitles/U_SttFileFormats.h"
#include "engine/subtitles/U_SttPalette.h"

namespace orv {

// DVD stream ids.
inline constexpr std::uint8_t DvdVideoStreamId = 0xC0;
inline constexpr std::uint8_t DvdAudioStreamIdBase = 0x80;
inline constexpr std::uint8_t DvdSubpictureStreamIdBase = 0x20;

// Microseconds given to an audio packet that carries no duration, before a mean is known.
inline constexpr std::int64_t DefaultAudioPacketDuration = 32000;
// Start delays above this (microseconds) are reported and not applied.
inline constexpr std::int64_t MaxStreamDelay = 90LL * 1000000;

// One stream of one input that the title set knows.
class TAV_Input_Stream {
public:
    TAV_Input_Stream(TAv_input_file* Input, AVStream* Stream) : InputFile(Input), Stream(Stream) {}

    // The stream's kind; AVMEDIA_TYPE_UNKNOWN without a stream.
    AVMediaType CodecType() const;

    TAv_input_file* InputFile;
    std::int32_t Index = -1;
    std::int32_t InputIndex = -1;
    std::uint8_t DvdStreamId = 0;
    AVStream* Stream;
    // An external subtitle stream: owned by the title set (never by the input's demuxer),
    // its packets come from the subtitle frames.
    bool External = false;
    std::int32_t PacketCount = 0;
    bool DefaultSubtitle = false;
    bool Discard = true;
    bool DecodingNeeded = true;
    bool DecoderOpen = false;
    TAV_Input_Stream* Predecessor = nullptr;
    TAV_Input_Stream* Successor = nullptr;
    std::int64_t Delay = 0;
    std::int32_t GapCount = 0;
    std::int64_t Offset = 0;
    std::int64_t FirstTime = AvTimeMissing;
    std::int64_t LastTime = AvTimeMissing;
    std::int64_t CurrentTime = AvTimeMissing;
    std::int64_t NextTime = AvTimeMissing;
    std::int64_t PacketDuration = 0;
    bool TimeAdvanced = false;
    bool HasDuration = false;
    TAudioClock AudioDecodedTime;
    // Decoded sound at a sample rate sound cannot have was met and left out (said once).
    bool UnusableRateMet = false;
};

// The owning list of a title set's streams.
class TAv_Input_Stream_Array {
public:
    TAV_Input_Stream* Add(std::unique_ptr<TAV_Input_Stream> Item);
    int Count() const { return static_cast<int>(Items_.size()); }
    TAV_Input_Stream& GetItem(int Index) const { return *Items_.at(static_cast<size_t>(Index)); }
    TAV_Input_Stream& operator[](int Index) const { return GetItem(Index); }
    // The first item whose Stream is Stream; nullptr when none.
    TAV_Input_Stream* FindByStream(const AVStream* Stream) const;
    void Clear() { Items_.clear(); }

private:
    std::vector<std::unique_ptr<TAV_Input_Stream>> Items_;
};

class Tav_titleset : public TLoggingObject {
public:
    Tav_titleset();
    ~Tav_titleset() override;
    Tav_titleset(const Tav_titleset&) = delete;
    Tav_titleset& operator=(const Tav_titleset&) = delete;

    // Opens the file set as a new input of the title. A positive rate replaces the input's
    // frame rate; Predecessor is the input of the previous part of the same film (or
    // nullptr); UserDuration is in microseconds or missing. nullptr when the input does
    // not open (the title set is then left unchanged).
    TAv_input_file* AddInputFile(const TFileCluster& Files, int RateNum, int RateDen,
                                 TAv_input_file* Predecessor, std::int64_t UserDuration);
    // Creates the reader of an external subtitle file of the given format, lets Apply
    // give it the file's name and stream choices, and ties it to the input added last.
    // nullptr (nothing kept) for a format without reader or when no input was added yet.
    using TApplyToReader = std::function<void(TAbstractSubtitleFile& Reader)>;
    TAbstractSubtitleFile* AddSubtitleFile(E_SubtitleFileFormat Format, const TApplyToReader& Apply);
    // The input a subtitle file (by its position in SubtitleFiles) belongs to.
    TAv_input_file* SubtitleFileInput(int Index) const;
    // Stream Stream (0-31) of the subtitle file File becomes the title's default sub-picture
    // stream: the title-set stream PrepareSubtitleStreams makes for it is marked
    // DefaultSubtitle. nullptr: no file's stream is the default.
    void SetDefaultSubtitleFileStream(const TAbstractSubtitleFile* File, int Stream);
    void AssignTypeSettings(const TTypeSettingList& Settings);

    // Gives every kept stream its DVD stream id; the number of kept streams that
    // continue no other. Audio and subtitle streams are numbered from 0 without gaps; a
    // stream beyond the DVD's 8 audio or 32 sub-picture streams is discarded with a warning.
    int NumberDvdStreams();
    // Lays the styles out for the PAL or NTSC picture, loads the external subtitle files
    // and adds one stream per used subtitle stream; its frames carry the new stream's
    // position in Streams. False (no frames) when a file does not load. Once per run.
    bool PrepareSubtitleStreams(bool Pal);
    // The stream of the next packet in time order over all inputs, nullptr when all are
    // done. With EndOfInput set the chosen stream's input has just ended and Packet is
    // not valid. Delta: the time the stream advanced with this packet (microseconds).
    TAV_Input_Stream* ReadNextPacket(AVPacket* Packet, std::int64_t& Delta, bool& EndOfInput);
    // Makes the streams' start delays relative to the earliest stream; always true.
    bool CheckStreamDelays();
    void ClearSubtitles();

    // Durations of the inputs with video; an unknown duration counts as 0.
    std::int64_t TotalDuration() const;
    std::int64_t ExpectedDuration() const;
    // Bit/s of the audio as it will be carried.
    std::int64_t AudioBitRate() const;
    // Bytes of the audio as it will be carried.
    std::int64_t AudioSize() const;
    // Adds Ticks (90 kHz) to Clock; the microseconds added.
    std::int64_t AddClock(std::int64_t Ticks);
    std::int64_t BytesRead() const;
    std::int64_t TotalFileSize() const;

    // The palette precedes the VOBU collection, which reads it.
    TDVDPalette Palette;
    std::unique_ptr<TVobuCollection> VobuCollection;
    Tav_input_file_array InputFiles;
    TAv_Input_Stream_Array Streams;
    TSubtitleFileList SubtitleFiles;
    TSubtitleFrameList SubtitleFrames;
    TTypeSettingList TypeSettings;
    std::int32_t ThreadCount = 1;
    double AspectRatio = 0;
    float FrameRate = 0;
    std::int32_t FrameRateNum = 0;
    std::int32_t FrameRateDen = 1;
    // The first video's film rate when it is film shown by repeated fields (a DVD title
    // set), which its pictures are coded at again; 0/1 otherwise.
    TRational32 FilmRate{0, 1};
    std::int32_t VideoStreamCount = 0;
    std::int32_t AudioStreamCount = 0;
    std::int32_t SubtitleStreamCount = 0;
    std::int64_t StartPosition = 0;
    TAv_input_file* LastInput = nullptr;
    std::uint16_t VobCounter = 0;
    std::int64_t Clock = 0;

private:
    // The streams of the subtitle files; freed after Streams, which refers to them.
    TExternalStreams ExternalStreams_;
    // The input of each subtitle file, in the order of SubtitleFiles.
    std::vector<TAv_input_file*> SubtitleInputs_;
    // The subtitle file stream that is the default sub-picture stream (none: nullptr).
    const TAbstractSubtitleFile* DefaultSubtitleFile_ = nullptr;
    int DefaultSubtitleFileStream_ = -1;

    TAV_Input_Stream* ChooseNextStream() const;
    void UpdateTimes(TAV_Input_Stream& S, const AVPacket& Packet, std::int64_t& Delta) const;
};

// The driver's owning list of title sets.
class Tav_titlesetList {
public:
    Tav_titleset* Add(std::unique_ptr<Tav_titleset> Item);
    int Count() const { return static_cast<int>(Items_.size()); }
    Tav_titleset& GetItem(int Index) const { return *Items_.at(static_cast<size_t>(Index)); }
    Tav_titleset& operator[](int Index) const { return GetItem(Index); }
    void Clear() { Items_.clear(); }

private:
    std::vector<std::unique_ptr<Tav_titleset>> Items_;
};

}  // namespace orv
