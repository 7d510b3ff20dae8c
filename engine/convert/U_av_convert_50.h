// The conversion driver: turns the prepared title sets into a DVD-Video folder on a
// worker thread. Per title set it picks the bit rate, PAL or NTSC, 4:3 or 16:9 and
// pulldown, opens the "dvd_mux" output with DVD encoder settings, runs the encode loop
// (decode, keep audio in sync, encode, hand every packet with its placement record to
// the multiplexer) and at the end writes the IFO and BUP files.
//
// Files: _Options (encoder settings and setters), _Output (output setup), _EncodeLoop
// (streams, decoding, audio, copies), _VideoOut (pictures: bands, scaling, repeat and
// drop, time stamps, cells, progress), _VobEnd (the end of an input and of a VOB: the
// audio encoders' tails, the last picture held to the end of the sound), _EncodingThread
// (encoding and multiplexing beside the decoding), _Driver (run, worker thread, events).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/files/U_FileFog.h"
#include "engine/base/U_LogConsts.h"
#include "engine/base/U_SerialWorker.h"
#include "engine/convert/U_av_convert_50_Rules.h"
#include "engine/convert/U_av_convert_50_Scaler.h"
#include "engine/inputs/U_av_inputs_TitleSet.h"
#include "engine/convert/U_pulldown.h"
#include "engine/dvd/U_DvdStructure.h"
#include "engine/dvd/U_PacketInterleaver.h"
#include "engine/dvd/U_VobuCollection.h"
#include "engine/ffmpeg/U_AvOutput.h"
#include "engine/ffmpeg/U_AvPointers.h"
#include "engine/ffmpeg/U_AvStreamIO.h"
#include "engine/ffmpeg/U_SliceExecutor.h"
#include "engine/subtitles/U_SttRleCodec.h"

namespace orv {

enum class TThreadPriority { Idle, Lowest, Lower, Normal, Higher, Highest, TimeCritical };

// The DVD's size unless the caller says otherwise: 4300 MiB.
inline constexpr std::int64_t DefaultTargetSize = 4508876800LL;

// Result codes of EncodeTitleset.
inline constexpr int ENC_OK = 0;
inline constexpr int ENC_NO_BUFFER = -3;
inline constexpr int ENC_NO_FIFO = -4;
inline constexpr int ENC_NO_PICTURE = -6;
inline constexpr int ENC_UNKNOWN_STREAM = -7;
inline constexpr int ENC_NO_ENCODER = -9;
inline constexpr int ENC_ENCODER_OPEN = -10;
inline constexpr int ENC_DECODER_OPEN = -12;
inline constexpr int ENC_HEADER = -13;
inline constexpr int ENC_NOTHING = -14;
// The multiplexer could not write a packet or the end of the VOB files (a full disk).
inline constexpr int ENC_WRITE = -15;

// The encoder settings of a conversion, with their defaults.
struct TEncodingOptions {
    std::string OutputFormat;  // "dvd_mux" once a title set is set up
    int FrameWidth = 0, FrameHeight = 0;
    float FrameAspect = 0;
    int PadTop = 0, PadBottom = 0, PadLeft = 0, PadRight = 0;
    int PadColor[3] = {16, 128, 128};  // Y, Cb, Cr
    int FrameRate = 25, FrameRateBase = 1;
    std::int64_t VideoBitRate = 6000000;
    std::int64_t VideoBitRateTolerance = 3000000;
    int QMin = 1, QMax = 31;
    int LMin = 118, MbLMin = 118;
    int LMax = 3658, MbLMax = 3658;
    int MaxQDiff = 3;
    float QBlur = 0.5f;
    float QSquish = 0;
    float QCompress = 0.5f;
    std::string RcEq = "tex^qComp";
    int RcBufferSize = 1835008;  // bits
    float RcBufferAggressivity = 1.0f;
    std::int64_t RcMaxRate = 9000000;
    std::int64_t RcMinRate = 0;
    float RcInitialComplexity = 0;
    float IQuantFactor = -0.8f, IQuantOffset = 0;
    float BQuantFactor = 1.25f, BQuantOffset = 1.25f;
    int IntraQuantBias = 999999, InterQuantBias = 999999;  // the library's "default" marker
    int MotionMethod = 5;                                   // EPZS
    int BFrames = 0;
    int PreMotionEstimation = 0;
    int Workaround = 1;
    int ErrorRate = 0, Strictness = 0;
    int TopFieldFirst = -1;  // -1: as the decoded picture says
    int SceneChangeThreshold = 0;
    int MotionThreshold = 0, MacroblockThreshold = 0;
    int IntraDcPrecision = 8;
    int MotionPenaltyCompensation = 256;
    int FrameSkipThreshold = 0, FrameSkipFactor = 0, FrameSkipExponent = 0;
    int MotionRange = 0;
    int GopSize = 12, KeyIntMin = 12;
    int AudioSampleRate = 44100;
    int PacketSize = 0;
    int MuxRate = 0;
    float MuxPreload = 0.5f, MuxMaxDelay = 0.5f;
    int Threads = 1;
    // Encoding and multiplexing run on a thread of their own, beside reading, decoding
    // and scaling; the bytes written are the same.
    bool SeparateEncoding = false;
};

// Library contexts, freed with their owners.
struct TSwrDeleter {
    void operator()(SwrContext* C) const;
};
struct TAudioFifoDeleter {
    void operator()(AVAudioFifo* F) const;
};

// One output stream of the title set being encoded.
class TAVOutputStream {
public:
    TAVOutputStream() = default;
    ~TAVOutputStream();
    TAVOutputStream(const TAVOutputStream&) = delete;
    TAVOutputStream& operator=(const TAVOutputStream&) = delete;

    int Index = 0;
    // The output stream whose DVD stream the packets go into: a continuation part's
    // stream continues the stream of the part before it.
    int MuxIndex = 0;
    TAV_Input_Stream* InputStream = nullptr;
    AVStream* Stream = nullptr;
    // Video with separate encoding: the slice threads the encoder runs its batches on
    // (declared before the encoder, which it outlives).
    std::unique_ptr<TSliceExecutor> SliceThreads;
    TAvCodecContextPtr Encoder;
    bool EncoderOpen = false;
    bool EncodingNeeded = false;
    bool Copy = false;             // packets are carried as they are
    std::int32_t LastKeyPicture = 0;
    std::int32_t PacketsWritten = 0;
    std::int64_t OutputTime = 0;   // video: pictures; encoded audio: microseconds; copied audio: 90 kHz
    std::int64_t FrameTicks = 0;
    bool Resample = false, Pad = false;
    std::unique_ptr<TPulldown> Pulldown;
    TAvFramePtr TempPicture;
    std::unique_ptr<TPictureScaler> PictureResampler;
    int PadTop = 0, PadBottom = 0, PadLeft = 0, PadRight = 0;
    bool AudioResample = false;
    std::unique_ptr<SwrContext, TSwrDeleter> AudioResampler;
    std::unique_ptr<AVAudioFifo, TAudioFifoDeleter> AudioFifo;
    std::int64_t SyncDelay = 0;  // microseconds
    // Encoded audio: samples (at the encoder's rate) still to be left out at the start,
    // sound from before the title's start.
    std::int64_t SkipSamples = 0;

    // Video: the last picture converted on the converting thread, which stands in for one
    // that cannot be converted there (the pictures keep their times).
    std::shared_ptr<AVFrame> LastConverted;
    // Video: pictures handed to the encoder (its frame numbers), the time the last key
    // frame was decoded (90 kHz), the encoder must be opened again after a drain, the
    // field order of the last decoded picture, the input whose chapters are placed and
    // the output time its pictures began at.
    std::int64_t PicturesSent = 0;
    std::int64_t KeyDecodeTime = 0;
    bool EncoderDrained = false;
    int LastTopFieldFirst = 1;
    // Video: how the encoder codes the pictures, decided with the first picture output:
    // -1 not yet, 1 by fields (interlaced, the source's fields kept), 0 as frames; the
    // field order of the fields (1: top first), which pictures of a single instant keep.
    int FieldCoding = -1;
    int FieldOrderTop = 1;
    // Video: the turn (degrees clockwise) that shows the input's pictures upright; the
    // turned picture and, for a source not in YUV 4:2:0, the picture it is turned from.
    int Rotation = 0;
    TAvFramePtr Upright;
    TAvFramePtr UprightSource;
    std::unique_ptr<TPictureScaler> UprightConverter;
    int GeometryWidth = 0, GeometryHeight = 0;  // the upright decoded size the geometry was chosen for
    // Video: the encoder's picture size and format, for the decoding side, which never
    // touches the encoder itself (it may be opened again on the encoding thread).
    int PictureWidth = 0, PictureHeight = 0;
    AVPixelFormat PictureFormat = AV_PIX_FMT_YUV420P;
    const TAv_input_file* ChapterInput = nullptr;
    std::int64_t ChapterBase = 0;
    // Video: the gaps removed (microseconds) when each packet still inside the decoder
    // was read, by the packet's presentation time; the latest picture time so far.
    std::map<std::int64_t, std::int64_t> PacketOffsets;
    std::int64_t LastPictureTime = NoPictureTime;
    // Video: where the fields of the latest picture end (its time plus its two or three
    // fields), the time of a next picture that has none.
    std::int64_t NextFieldTime = NoPictureTime;
    // Video: the latest decoded picture, held until the next one tells how many slots it
    // is on screen for; its time and its end (microseconds, with the sync delay), and how
    // many times it is output at least.
    std::shared_ptr<AVFrame> Held;
    std::int64_t HeldTime = 0, HeldEnd = 0;
    int HeldAtLeast = 0;
    // Video: how much later than a slot a picture may start and still count as started at
    // it (microseconds): wider once the stream's pictures repeat fields (soft pulldown).
    double SlotTolerance = SlotToleranceUs;
    // Video: the run of pictures whose stamps only round the stream's own rate.
    TRateRun RateRun;
    // Video: the title's time (90 kHz) at which this stream's pictures begin. A continuation
    // part's VOB counts its times from 0, the external subtitles from the title's start.
    std::int64_t TitleBase = 0;
    // Audio: samples handed to the encoder (its frame times); the source layout the
    // resampler was made for.
    std::int64_t SamplesSent = 0;
    // Audio: where the stream's last packet handed over starts (microseconds of its part's
    // times): the part's last picture is held until after it.
    std::int64_t LastSoundStart = 0;
    int ResamplerInRate = 0;
    int ResamplerInFormat = -1;
    AVChannelLayout ResamplerInLayout{};
    // Subtitles: the source is text that the sub-picture encoder cannot take (reported once).
    bool TextSubtitleReported = false;
};

using TAVOutputStreamArray = std::vector<std::unique_ptr<TAVOutputStream>>;

// Runs a call on the main thread and waits for it; tests run it directly.
using TMainThreadExecutor = std::function<void(const std::function<void()>&)>;

using TConvNotifyEvent = std::function<void(TObject* Sender)>;
using TTitlesetEvent = std::function<void(TObject* Sender, int Titleset)>;
using TVideoFormatEvent =
    std::function<void(TObject* Sender, int Width, int Height, int AspectNum, int AspectDen, int FrameRate)>;
using TConvProgressEvent =
    std::function<void(TObject* Sender, std::int64_t Done, std::int64_t TitlesetSize, std::int64_t Total)>;
using TTranslateEvent = std::function<void(TObject* Sender, std::string& Text)>;
using TStatusTextEvent = std::function<void(TObject* Sender, const std::string& Text)>;
using TPreviewFrameEvent = std::function<void(TObject* Sender, const AVFrame* Picture)>;

// Builds the IFO and BUP files from the finished title sets (and the menu domain's
// collection, none for a disc without menu); true when they were all written, else
// false with the reason in Error.
using TDvdStructureBuilder =
    std::function<bool(const std::string& Folder, const std::vector<const TVobuCollection*>& Titlesets,
                       const std::vector<const TVobuCollection*>& Menus, const TIfoParametersContext* Parameters,
                       std::string& Error)>;

class TAv_Conv_thread;
class TOutputFolder;
class TDVD_Menu_collection;

class AvConverter : public TObject {
public:
    AvConverter();
    ~AvConverter() override;
    AvConverter(const AvConverter&) = delete;
    AvConverter& operator=(const AvConverter&) = delete;

    // ---- setup (main thread, between runs) ----
    void Reset();
    Tav_titleset* AddTitleset(const std::string& Name);
    void SetVideoStandard(e_video_standard Mode) { VideoStandard = Mode; }
    void SetTVScreen(e_tv_screen Mode) { TVScreen = Mode; }
    void SetVideoQMin(int Q);
    // Slice threads of the MPEG-2 video encoder (1 unless a caller gives more; clamped
    // to 1-64). Reset returns to 1.
    void SetEncoderThreads(int N);
    // Encodes and multiplexes on a thread of its own, beside reading, decoding and
    // scaling (off unless a caller turns it on; Reset turns it off). The files are the
    // same either way.
    void SetSeparateEncoding(bool On) { Options_.SeparateEncoding = On; }
    void SetEngineLogging(bool On);
    void SetPriority(TThreadPriority P);
    // Runs OnStart and OnFinish of a worker's run; none: they run on the worker.
    void SetMainThreadExecutor(TMainThreadExecutor Executor) { MainThread_ = std::move(Executor); }

    // ---- run control ----
    // Starts a run on the worker unless one is going on.
    void StartThread();
    void SetPaused(bool P);
    void Abort();
    // Waits until the worker (if any) has ended.
    void WaitForWorker();
    bool HasWorker() const { return WorkerActive_.load(); }
    // The worker is halted by a pause (between two packets, holding nothing).
    bool WorkerHalted() const { return Halted_.load(); }

    // ---- budget ----
    std::int64_t GetAudioSize() const;
    std::int64_t GetTotalDuration() const;
    std::int64_t GetSourceFilesSize() const;
    std::int64_t GetVideoBudget() const;

    // The conversion itself; normally called by the worker. False when a run is going
    // on already or no DVD structure was made.
    bool Run();

    // ---- parts of a run, open for the tests ----
    bool OpenOutput();
    int EncodeTitleset(int TitlesetNumber);
    void ComputeBands(AVCodecContext* Encoder, const TAv_input_file& Input);
    static void FillBands(AVFrame* Picture, int Height, const int PadColor[3], int Top, int Bottom, int Left, int Right,
                          int Width);
    const TEncodingOptions& Options() const { return Options_; }
    std::int64_t FramesDuplicated() const { return FramesDuplicated_; }
    std::int64_t FramesDropped() const { return FramesDropped_; }

    // A message of the decoding library (engine logging on): logged as "ENGINE: ..."
    // while a worker exists.
    void EngineMessage(const char* Text);

    // ---- fields ----
    Tav_titlesetList Titlesets;
    Tav_titleset* CurrentTitleset = nullptr;
    std::vector<std::string> TitleNames;
    TFileCluster OutputFiles;
    TAVOutputStreamArray OutputStreams;
    TIfoParametersContext IfoParameters;
    // The menu model (made for PAL; a run gives it the disc's standard): its title,
    // background, fonts and entries per page are set by the caller before a run. A run
    // builds its pages when IfoParameters.MenuPresent is set.
    std::unique_ptr<TDVD_Menu_collection> Menus;
    // The menu domain's collection of the last run that encoded menus (none otherwise).
    std::unique_ptr<TVobuCollection> MenuVobus;
    std::int64_t TargetSize = DefaultTargetSize;
    bool IncludeSources = false;
    std::atomic<bool> PreviewEnabled{false};
    e_tv_screen TVScreen = tvs_automatic;
    e_video_standard VideoStandard = vs_automatic;
    bool IsPal = true;
    // The standard of the whole disc, decided by its first title set; every later
    // title set and the menus take it from here.
    bool DiscIsPal() const { return DiscPal_.value_or(IsPal); }
    bool NoPulldown = false;
    // Decoder threads of each new title set's inputs (1 unless a caller gives more):
    // the library's threaded decoding gives the same pictures, only sooner.
    int DecoderThreads = 1;
    TThreadPriority Priority = TThreadPriority::Normal;
    std::atomic<bool> Paused{false};
    std::atomic<bool> Running{false};
    std::atomic<std::int32_t> AbortRequested{0};
    std::atomic<bool> Succeeded{false};
    std::int64_t SourceFilesSize = 0;
    std::int64_t DoneBytes = 0;
    std::int64_t TitlesetSize = 0;
    std::int64_t TitlesetBytesRead = 0;

    // The IFO builder; BuildDvdStructure unless a test gives another.
    TDvdStructureBuilder StructureBuilder;

    // Events.
    TLogFmtEvent OnLog;
    TConvNotifyEvent OnStart;
    TConvNotifyEvent OnFinish;
    TTitlesetEvent OnTitleset;
    TVideoFormatEvent OnVideoFormat;
    TConvProgressEvent OnProgress;
    TTranslateEvent OnTranslate;
    TStatusTextEvent OnStatusText;
    TPreviewFrameEvent OnPreviewFrame;

private:
    friend class TAv_Conv_thread;

    template <class... A>
    void LogFmt(TSeverity Severity, const std::string& Fmt, const A&... Args) {
        if (OnLog) OnLog(this, Severity, Fmt, TFmtArgs{TFmtArg(Args)...});
    }
    void OnMain(const std::function<void()>& Call);
    void FireStart();
    void FireFinish();
    // Waits while paused (never while an abort is requested).
    void PausePoint();
    bool Aborting() const { return AbortRequested.load() != 0; }

    // _Options
    void ResetOptions();
    void SetTitlesetBitRate(Tav_titleset& Ts, std::int64_t Budget, std::int64_t Remaining);
    void DecideFormat(Tav_titleset& Ts);

    // _Output
    bool AddOutputStream(TAV_Input_Stream& S);
    void ReportSubtitleFilesLoaded(Tav_titleset& Ts);
    bool SetupVideoEncoder(AVCodecContext* C);
    void CloseOutput();

    // _EncodeLoop
    void ResetCounters();
    int PrepareStreams(Tav_titleset& Ts);
    void JoinContinuationStreams();
    int PrepareAudio(TAVOutputStream& O, TAV_Input_Stream& S);
    int PrepareVideo(TAVOutputStream& O, TAV_Input_Stream& S);
    int OpenDecoders(Tav_titleset& Ts);
    int OpenEncoders();
    int OpenEncoder(TAVOutputStream& O);
    bool OutputPacket(TAV_Input_Stream& S, AVPacket* Packet);
    bool DecodeAudio(TAV_Input_Stream& S, TAVOutputStream& O, const AVPacket* Packet);
    bool DecodeVideo(TAV_Input_Stream& S, TAVOutputStream& O, const AVPacket* Packet);
    bool DecodeSubtitle(TAV_Input_Stream& S, TAVOutputStream& O, AVPacket* Packet);
    // What every stream's start delay loses so that the video begins on a whole picture.
    std::int64_t StartShift() const;
    void RemoveGap(Tav_titleset& Ts, TAV_Input_Stream& S, std::int64_t& Delta);
    bool EncodeAudio(TAV_Input_Stream& S, TAVOutputStream& O, const AVFrame* Samples);
    bool WriteSilence(TAV_Input_Stream& S, TAVOutputStream& O);
    // Queues Samples samples of silence for the encoder and encodes the whole frames.
    bool QueueSilence(TAVOutputStream& O, std::int64_t Samples);
    bool DrainAudioFifo(TAVOutputStream& O);
    // Hands every packet the audio encoder has ready to the multiplexer.
    void MuxEncodedAudio(TAVOutputStream& O);
    // At the end of the stream's input: encodes what its resampler and queue still hold,
    // the last frame filled with silence, and drains the encoder.
    void FinishAudio(TAVOutputStream& O);
    void CopyAudio(TAV_Input_Stream& S, TAVOutputStream& O, AVPacket* Packet);
    void CopySubpicture(TAV_Input_Stream& S, TAVOutputStream& O, AVPacket* Packet);
    void WriteSubtitlePacket(TAV_Input_Stream& S, TAVOutputStream& O, std::int64_t Time, AVSubtitle& Subtitle);
    bool CloseStreams();
    // Hands one packet to the multiplexer; false (logged) when it refused it.
    bool Mux(AVPacket* Packet, const TMuxPacketInfo& Info);
    TMuxPacketInfo InfoFor(const TAV_Input_Stream& S, E_MuxPacketKind Kind) const;
    std::int64_t VideoPeriodTicks() const { return IsPal ? 3600 : 3003; }

    // _VobEnd
    // An input has been read to its end: its decoders are drained and its audio encoders
    // encode their last samples; its VOB ends once the last of the VOB's inputs has.
    void EndOfInput(Tav_titleset& Ts, TAV_Input_Stream& Ended);
    // The end of VOB VobId: its last picture is held until its sound and sub-pictures have
    // ended, then its video encoder is drained.
    void EndOfVob(Tav_titleset& Ts, std::uint16_t VobId);
    // The external sub-pictures still to come, which the title's last VOB shows: the end of
    // the last one (microseconds of the part that began at Base, 90 kHz of the title; 0 for
    // none); those that start after Limit are left out (counted in LeftOut).
    std::int64_t ExternalSubpicturesEnd(std::int64_t Base, std::int64_t Limit, int& LeftOut) const;
    // Outputs the held picture to its own end and further, until after the start of the
    // VOB's last sound packet (SoundStart) and the end of its last sub-picture
    // (SubpictureEnd), microseconds of the part's times.
    void HoldLastPicture(TAV_Input_Stream& S, TAVOutputStream& O, std::int64_t SoundStart,
                         std::int64_t SubpictureEnd);

    // _VideoOut
    bool PrepareGeometry(TAVOutputStream& O, int DecoderWidth, int DecoderHeight);
    void WriteVideoFrame(TAV_Input_Stream& S, TAVOutputStream& O, AVFrame* Decoded);
    // Outputs the held picture as many times as the slots before Next (microseconds, with
    // the sync delay) ask, at least AtLeast times; nothing when no picture is held.
    void OutputHeldPicture(TAV_Input_Stream& S, TAVOutputStream& O, double Next, int AtLeast);
    // Converts and encodes a decoded picture Count times (0: counts it dropped).
    void OutputPicture(TAV_Input_Stream& S, TAVOutputStream& O, AVFrame* Decoded, int Count);
    // How long a decoded picture of the stream is shown, in microseconds.
    std::int64_t PictureDuration(const TAV_Input_Stream& S, const AVFrame* Decoded) const;
    // What the encoding side needs of one decoded picture.
    struct TPictureOrder {
        int Count = 0;  // times the picture is encoded
        int Interlaced = 0;
        int TopFieldFirst = 1;
        bool FieldCoding = false;     // the encoder codes fields: the picture keeps its own
        std::int64_t BytesRead = 0;   // of the title set's inputs when it was decoded
        std::int64_t OutputTime = 0;  // pictures output with this one
    };
    // The picture upright and in the frame, its fields kept or deinterlaced as Order says.
    bool ConvertPicture(TAVOutputStream& O, AVFrame* Decoded, const TPictureOrder& Order, AVFrame*& Picture);
    // The decoded picture turned upright (O.Rotation); none when that fails.
    AVFrame* UprightPicture(TAVOutputStream& O, AVFrame* Decoded);
    // Whether a decoded picture holds two fields and in which order they are shown, and how
    // the stream is coded (decided with its first picture). Count and the rest are left.
    TPictureOrder PictureFields(TAVOutputStream& O, const AVFrame* Decoded);
    // Opens the encoder again, before its first picture, when it should code fields and
    // does not, or the other way round.
    bool UseFieldCoding(TAVOutputStream& O, bool Fields);
    // Sends one picture (none: drain) and hands over every packet that comes out;
    // Chapters places cells and interleaves sub-pictures. The number of packets.
    int EncodeVideo(TAV_Input_Stream& S, TAVOutputStream& O, AVFrame* Picture, bool Chapters, bool& LastWasKey,
                    std::int64_t& Bytes);
    bool WriteVideoPacket(TAV_Input_Stream& S, TAVOutputStream& O, AVPacket* Packet, bool Chapters);
    // Hands over the external sub-pictures that start before Until (the part's time); Base
    // is the title's time at the part's start.
    void InterleaveSubpictures(std::int64_t Base, std::int64_t Until, const TMuxPacketInfo& VideoInfo);
    void FlushVideo(TAV_Input_Stream& S, TAVOutputStream& O);
    // A fresh encoder with the same settings, coding fields when Fields is set.
    bool ReopenVideoEncoder(TAVOutputStream& O, bool Fields);
    // Gives an opened video encoder the stream's own slice threads (with separate encoding
    // and more than one thread).
    void AttachSliceThreads(TAVOutputStream& O);
    // The order for a decoded picture (its fields as PictureFields found them) output
    // Count times; counts the pictures output.
    TPictureOrder OrderPicture(TAVOutputStream& O, TPictureOrder Fields, int Count);
    // Encodes a converted picture as ordered, then reports progress.
    void EncodePicture(TAV_Input_Stream& S, TAVOutputStream& O, AVFrame* Picture, const TPictureOrder& Order);
    void ReportProgress(TAVOutputStream& O, bool LastWasKey, AVFrame* Picture, std::int64_t BytesRead,
                        std::int64_t OutputTime);

    // _EncodingThread
    // Starts the converting and encoding threads when the options ask for them.
    void StartEncodingThread();
    // Runs what was handed over (drops it when the run is aborted) and ends the threads.
    void EndEncodingThread();
    // Runs Job on the encoding side after everything handed over before it: on the
    // encoding thread when there is one, else now. Stream names the stream in a warning
    // when Job throws.
    void InOrder(std::function<void()> Job, int Stream);
    // Converts a decoded picture on the converting thread, then encodes it in order.
    void ConvertInOrder(TAV_Input_Stream& S, TAVOutputStream& O, std::shared_ptr<AVFrame> Source,
                        const TPictureOrder& Order);
    // Waits until both threads have run everything handed over.
    void SyncEncoding();
    // Hands a packet to the multiplexer in order, its placement record made when it is
    // written. SubpictureEnd (when not NoSubpictureEnd) extends the time sub-pictures
    // cover; Counted is the stream whose written packets it counts.
    static constexpr std::int64_t NoSubpictureEnd = -1;
    void MuxInOrder(AVPacket* Packet, TAV_Input_Stream& S, E_MuxPacketKind Kind,
                    std::int64_t SubpictureEnd = NoSubpictureEnd, TAVOutputStream* Counted = nullptr);

    // _Driver
    // The title sets into the claimed folder, then the IFO and BUP files; true when the
    // DVD was made.
    bool ConvertTitlesets();
    // Removes the files of a run that made no DVD.
    void DiscardOutput(TOutputFolder& Folder);
    // Every file the title sets read (inputs and their parts, subtitle files).
    std::vector<std::string> InputFileNames() const;
    // The menu pages for the first Titles titles into "VIDEO_TS.VOB" in PAL or NTSC; true
    // when MenuVobus holds them.
    bool EncodeMenus(int Titles, bool Pal);
    void ThreadEnded();
    void AbortCleanup();
    void ReportSubtitleFilesUsed(Tav_titleset& Ts);
    // Warns that the title sets from First (1-based) on are left out of the disc.
    void ReportTitlesLeftOut(int First);
    // Warns when the finished folder (and the sources going with it) exceeds the target.
    void ReportFolderSize();
    void ApplyPriority();
    // Logs, once in the driver's life, that the system refused to raise a priority (Err its
    // error number); other errors are not reported.
    void NoteRefusedRaise(int Err);

    TEncodingOptions Options_;
    std::string StandardName_ = "pal";
    std::optional<bool> DiscPal_;  // none until a run's first title set is set up
    TMainThreadExecutor MainThread_;

    // The output of the title set being encoded.
    std::unique_ptr<TAvOutput> Output_;
    std::unique_ptr<TFileClusterReadOnlyStream> OutputStream_;
    std::unique_ptr<TAvStreamIO> OutputWriter_;
    TSubtitleFrameList* Subpictures_ = nullptr;
    std::vector<std::uint8_t> SubtitleBuffer_;

    // Counters of the title set being encoded.
    double FramePeriod_ = 40000;
    std::int64_t FramesDuplicated_ = 0, FramesDropped_ = 0;
    std::int64_t FieldsSinceKey_ = 0;  // carried over from one title set to the next
    bool KeyFrameOdd_ = false;
    std::int64_t LastSubpictureEnd_ = 0;
    std::int64_t VideoBytesWritten_ = 0;
    std::int64_t TotalVideoDuration_ = 0;
    std::int64_t PeakBitRate_ = 0;
    std::int32_t DiscontinuityNumber_ = 0;
    std::int64_t ReferenceGap_ = 0;
    std::chrono::steady_clock::time_point TitlesetStart_;
    std::int64_t LastQuality_ = 0;
    std::atomic<bool> MuxFailed_{false};

    // When encoding runs beside the decoding: the converting thread (scaling) and the
    // encoding thread (encoding and multiplexing), and their kernel ids.
    std::unique_ptr<TSerialWorker> Converting_;
    std::unique_ptr<TSerialWorker> Encoding_;
    std::atomic<int> ConvertingTid_{0};
    std::atomic<int> EncodingTid_{0};

    // The worker and pausing.
    std::unique_ptr<TAv_Conv_thread> Worker_;
    std::atomic<bool> WorkerActive_{false};
    std::mutex PauseMutex_;
    std::condition_variable PauseCv_;
    std::atomic<int> WorkerTid_{0};
    std::atomic<bool> Halted_{false};
    int BaseNice_ = 0;  // the process's nice value when the driver was made
    std::atomic<bool> RaiseRefusedLogged_{false};
};

// The worker: runs AvConverter::Run once; an exception ends the run as a failure.
class TAv_Conv_thread {
public:
    explicit TAv_Conv_thread(AvConverter& Owner);
    ~TAv_Conv_thread();
    TAv_Conv_thread(const TAv_Conv_thread&) = delete;
    TAv_Conv_thread& operator=(const TAv_Conv_thread&) = delete;

    void Start();
    void Join();
    bool Joinable() const { return Thread_.joinable(); }

private:
    void Execute();
    AvConverter& Owner_;
    std::thread Thread_;
};

// The nice value a priority adds to the process's own (Linux threads have their own
// nice value; raising a priority needs a privilege, and a refusal is logged once).
int NiceValueOf(TThreadPriority P);
// The calling thread's priority for a given worker priority.
TThreadPriority CallingThreadPriorityFor(TThreadPriority Worker);

}  // namespace orv
