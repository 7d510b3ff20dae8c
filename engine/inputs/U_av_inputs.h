// One opened input (a media file, a set of split parts read as one stream, or a DVD
// title set), read through the decoding libraries over the program's own file set,
// and the switch of the libraries' log hook.
#pragma once

#include <array>
#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/U_DateTime.h"
#include "engine/files/U_FileFog.h"
#include "engine/base/U_LogConsts.h"
#include "engine/project/U_UserChapters.h"
#include "engine/inputs/U_av_inputs_Check.h"
#include "engine/inputs/U_av_inputs_Rules.h"
#include "engine/ffmpeg/U_AvDecoder.h"
#include "engine/ffmpeg/U_AvOwnInput.h"
#include "engine/ffmpeg/U_AvRegistry.h"
#include "engine/ffmpeg/U_AvStreamIO.h"

namespace orv {

// The "missing" time: the library's mark for an absent time stamp.
inline constexpr std::int64_t AvTimeMissing = AV_NOPTS_VALUE;

inline constexpr int MaxInputStreams = 48;
inline constexpr int MaxAudioStreams = 8;
inline constexpr int MaxSubtitleStreams = 32;
// Bytes of the first file judged by the content probe.
inline constexpr int InputProbeSize = 262144;
// Microseconds of a day.
inline constexpr double MicroSecsPerDay = 86400000000.0;

// Progress of the duration measurement: read position, total size, time measured so far.
using TInputProgressEvent =
    std::function<void(TObject* Sender, std::int64_t Position, std::int64_t Total, std::int64_t Done)>;

class TAv_input_file : public TLoggingObject {
public:
    TAv_input_file();
    ~TAv_input_file() override;
    TAv_input_file(const TAv_input_file&) = delete;
    TAv_input_file& operator=(const TAv_input_file&) = delete;

    void Reset();
    void SetFiles(const TFileCluster& NewFiles);
    // Every file of the set is checked (stat) before any is opened; a FIFO, a device or
    // a folder is refused, never opened. On failure Problem says why and ProblemFile
    // names the file.
    bool Open();
    void Close();

    // The next packet of any stream (the packet is released first). False at the end or on error.
    bool ReadPacket(AVPacket* Packet);
    // Decodes a packet of the main video into Picture (YUV 4:2:0 of Width x Height).
    // A null or empty packet drains the decoder.
    bool DecodeVideoFrame(AVPacket* Packet, AVFrame* Picture, bool& GotPicture);
    // All streams to Time (microseconds); open decoders forget what they held.
    bool Seek(std::int64_t Time);
    // All streams to the key picture at or before Time (microseconds), else to the first one
    // after it; open decoders forget what they held. False, without a warning, when neither
    // exists (the caller decodes forward from there to the picture it wants).
    bool SeekAtOrBefore(std::int64_t Time);
    bool OpenDecoders();
    void CloseDecoders();
    bool ScanStartTimes();
    // Measures the start times on an opening of Files of its own and takes them, so this
    // input stays at its start (a seek back to 0 lands on the first key frame and loses
    // the packets stored ahead of it). False when Files does not open.
    bool TakeStartTimesFrom(const TFileCluster& Files);
    std::int64_t MeasureDuration();

    std::int64_t GetDuration() const;
    void SetUserDuration(std::int64_t Value);
    TDateTime DurationAsDateTime() const;
    int StreamCount() const;
    std::string FormatName() const;
    std::string StreamDescription(int Stream) const;
    float FrameRate() const;
    // The stream of the N-th audio stream; nullptr for N outside 0 .. AudioCount - 1.
    AVStream* AudioStream(int N) const;
    std::int64_t GetFirstPts(int Stream) const { return FirstPts[Slot(Stream)]; }
    std::int64_t GetFirstDts(int Stream) const { return FirstDts[Slot(Stream)]; }
    void SetFirstPts(int Stream, std::int64_t Value) { FirstPts[Slot(Stream)] = Value; }
    void SetFirstDts(int Stream, std::int64_t Value) { FirstDts[Slot(Stream)] = Value; }
    void Abort() { Aborted = true; }

    // The decoder of a stream (its context holds the stream's parameters); nullptr when
    // the stream has none or the input is closed.
    TAvDecoder* Decoder(int Stream) const;
    AVCodecContext* CodecContext(int Stream) const;
    // The demuxer when the input is read through one of the program's own formats.
    TOwnDemuxer* OwnDemuxer() const { return OwnInput_ ? OwnInput_->Demuxer() : nullptr; }
    // The main video is film shown by its pictures' repeat-field flags (its demuxer says
    // so): a picture without a time of its own begins where the one before it ends.
    bool SoftPulldownFilm() const;
    // The rate such a film's pictures are coded at (0/1 for any other input).
    TRational32 FilmRate() const;
    TFileClusterReadOnlyStream* ReadStream() const { return ReadStream_.get(); }

    // The library's log hook (module-wide): on sends the library's messages up to the
    // debug level to the debugger output; off removes the hook and sets the level to information.
    static void SetLibraryLogging(bool On);

    TFileCluster Files;
    TFileCluster ReadFiles;
    AVFormatContext* FormatContext = nullptr;
    TInputFormatRef InputFormat;
    bool IsMpegTs = false;
    std::int32_t LastResult = 0;
    bool Opened = false;
    E_InputProblem Problem = ipNone;
    std::string ProblemFile;
    std::int64_t UserDuration = AvTimeMissing;
    std::int64_t Duration = AvTimeMissing;
    int AudioCount = 0;
    std::array<std::uint8_t, MaxAudioStreams> AudioStreams{};
    int SubtitleCount = 0;
    std::array<std::uint8_t, MaxSubtitleStreams> SubtitleStreams{};
    int VideoCount = 0;
    std::int32_t ThreadCount = 1;
    int VideoStream = -1;
    AVPixelFormat PixelFormat = AV_PIX_FMT_NONE;
    std::int32_t WorkaroundBugs = 1;
    std::int32_t Width = 0, Height = 0;
    std::int32_t SampleAspectNum = 0, SampleAspectDen = 1;
    // Display aspect of the main video as it is shown: upright, after Rotation.
    double AspectRatio = 0;
    // The turn (0, 90, 180, 270 degrees clockwise) that shows the stored pictures of the
    // main video upright (its display matrix: phone video); Width and Height stay the
    // stored size.
    int Rotation = 0;
    std::int32_t FrameRateNum = 0, FrameRateDen = 1;
    std::int64_t FrameDuration = 0;
    bool HasVideo = false;
    bool EndOfFile = false;
    bool DecodersOpen = false;
    std::int64_t StartPosition = 0;
    bool DurationMeasured = false;
    bool StartTimesScanned = false;
    std::int64_t FirstPtsBase = 0, FirstDtsBase = 0;
    std::array<std::int64_t, MaxInputStreams> FirstPts{};
    std::array<std::int64_t, MaxInputStreams> FirstDts{};
    std::uint16_t VobId = 0;
    TUserChapterList Chapters;
    std::atomic<bool> Aborted{false};
    TInputProgressEvent OnProgress;

private:
    static size_t Slot(int Stream) { return static_cast<size_t>(((Stream % MaxInputStreams) + MaxInputStreams) % MaxInputStreams); }
    bool CheckFiles();
    bool FindFormat(const std::string& FileName);
    bool OpenContext(const std::string& FileName);
    void ReleaseContext();
    // Sorts the streams; returns how many audio streams were left out for a sample rate
    // sound cannot have.
    int ClassifyStreams();
    void SetMainVideo(int Stream);
    int SeekContext(std::int64_t Time, int Flags);

    std::unique_ptr<TFileClusterReadOnlyStream> ReadStream_;
    std::unique_ptr<TAvStreamIO> ByteReader_;
    std::unique_ptr<TAvOwnInput> OwnInput_;
    std::vector<std::unique_ptr<TAvDecoder>> Decoders_;
};

// An owning list of input files.
class Tav_input_file_array {
public:
    TAv_input_file* Add(std::unique_ptr<TAv_input_file> Item);
    int Count() const { return static_cast<int>(Items_.size()); }
    TAv_input_file& GetItem(int Index) const { return *Items_.at(static_cast<size_t>(Index)); }
    TAv_input_file& operator[](int Index) const { return GetItem(Index); }
    int IndexOf(const TAv_input_file* Item) const;
    void Delete(int Index);
    void Clear() { Items_.clear(); }

private:
    std::vector<std::unique_ptr<TAv_input_file>> Items_;
};

// The debugger output: where the library hook's messages go. Silent unless a sink is
// set, or the environment variable ORV_DEBUG_OUTPUT is set (then standard error).
using TDebugOutputSink = std::function<void(std::string_view Text)>;
void SetDebugOutputSink(TDebugOutputSink Sink);
bool DebugOutputActive();
void DebugOutput(std::string_view Text);

// A library log callback that takes the hook's place: while one is set (a conversion
// with engine logging runs), switching the hook on installs it instead of the inputs'
// own, so inputs opened meanwhile do not take the library's messages away from it.
// None: the inputs' own hook again (the library's callback is left as it is).
using TLibraryLogRoute = void (*)(void* Context, int Level, const char* Fmt, va_list Args);
void SetLibraryLogRoute(TLibraryLogRoute Route);
TLibraryLogRoute LibraryLogRoute();

// Copies a file set (names, offsets, sizes and capacities; no open files).
void CopyFileCluster(const TFileCluster& From, TFileCluster& To);

// Microseconds of sound at the front of an audio packet that its decoder drops (an
// encoder's priming, marked by the demuxer on the stream's first packet); 0 for none.
// The stream's sound begins at the packet's time plus this.
std::int64_t SkippedStartMicroseconds(const AVPacket& Packet, const AVStream& Stream);

}  // namespace orv
