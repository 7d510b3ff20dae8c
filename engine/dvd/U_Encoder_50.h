// The encoder wrapper: pictures drawn by the program (menu pages, stills) and
// sub-picture units built on the fly become DVD program stream. TFFMpeg_encoder
// opens a "dvd_mux" output over a file set, creates an MPEG-2 video stream and, on
// request, audio and sub-picture streams, asks its owner through events for every
// picture, sub-picture unit and audio frame, encodes them and hands every packet
// with its placement record straight to the multiplexer. TStill_Encoder adds a
// one-picture still VOB.
//
// Files: _Settings (settings and canvas), _Output (output setup and codec settings),
// _Encode (the encode loop), _Still (the still encoder).
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/drawing/U_Bitmap32.h"
#include "engine/files/U_FileFog.h"
#include "engine/base/U_LogConsts.h"
#include "engine/dvd/U_DVDMux_50.h"
#include "engine/ffmpeg/U_AvOutput.h"
#include "engine/ffmpeg/U_AvPointers.h"
#include "engine/ffmpeg/U_AvStreamIO.h"
#include "engine/subtitles/U_SttRleCodec.h"

namespace orv {

class TMenuPage;
class TDVDPalette;

// The owner draws picture Picture (0-based) into Bitmap (Width x Height, the canvas),
// shown at TimeUs microseconds. It may change VobId and CellId, which take effect at
// the next I picture, and set Stop to end the run after this picture.
using TEncDrawFrameEvent =
    std::function<void(TObject* Sender, int Picture, std::uint16_t& VobId, std::uint8_t& CellId, TBitmap32& Bitmap,
                       std::int64_t TimeUs, int Width, int Height, bool& Stop)>;
// The owner may hand over a unit for sub-picture stream Stream (0-based) to be shown
// from picture Picture on, and the menu page whose buttons it highlights.
using TEncGetSubpictureEvent = std::function<void(TObject* Sender, int Stream, int Picture,
                                                  std::unique_ptr<TSPUH>& Unit, TMenuPage*& Page)>;
// The owner fills Size bytes of interleaved 16-bit samples for audio stream Stream
// (0-based) starting at TimeUs; samples left alone are silence.
using TEncAudioFrameEvent =
    std::function<void(TObject* Sender, int Stream, std::int16_t* Samples, int Size, std::int64_t TimeUs)>;
// The picture as it goes to the encoder (YUV 4:2:0 at the coded size).
using TEncFrameReadyEvent = std::function<void(TObject* Sender, const AVFrame* Frame, int Picture)>;
// Progress 0-65536 and a message.
using TEncProgressEvent = std::function<void(TObject* Sender, int Progress, const std::string& Message)>;
// The video format: coded size, frame rate, display aspect.
using TEncStartEvent = std::function<void(TObject* Sender, int Width, int Height, int RateNum, int RateDen,
                                          int AspectNum, int AspectDen)>;

class TFFMpeg_encoder : public TLoggingObject {
public:
    static constexpr double Aspect4x3 = 1.3333333333333333;
    static constexpr double Aspect16x9 = 1.7777777777777777;
    // The rate a DVD's video and audio share, and the video buffer of the codec.
    static constexpr std::int64_t TotalRateLimit = 9100000;
    static constexpr int RcBufferSize = 1835008;
    static constexpr std::int64_t DefaultBitRate = 6000000;
    static constexpr int DefaultAudioBitRate = 384000;
    static constexpr int MaxSubpictureStreams = 32;
    static constexpr int MaxAudioStreams = 8;

    // Palette: the colours of a collection the encoder makes itself (not owned; it
    // must outlive that collection). Collection: the target (not owned); none makes
    // an own collection, which TakeCollection hands over.
    explicit TFFMpeg_encoder(const TDVDPalette* Palette = nullptr, TVobuCollection* Collection = nullptr);
    ~TFFMpeg_encoder() override;
    TFFMpeg_encoder(const TFFMpeg_encoder&) = delete;
    TFFMpeg_encoder& operator=(const TFFMpeg_encoder&) = delete;

    // ---- settings ----

    // PAL, 4:3, 6,000,000 bit/s, no pictures, one MPEG-1 layer II stereo audio stream
    // of 384,000 bit/s at 48000 Hz (enabled), no sub-picture streams, canvas sizing,
    // intra only and closed GOP off.
    void SetDefaults();
    // "pal" or "ntsc"; any other text throws std::runtime_error "Incorrect video standard set".
    void SetStandard(const std::string& Standard);
    // Display aspect (4:3 is Aspect4x3); marks the collection wide above 1.5. A ratio
    // outside 0.1-10 throws std::invalid_argument "Incorrect aspect ratio set".
    void SetAspect(double Ratio);
    // The requested video rate; the effective rate is capped at MaxBitRate().
    void SetBitRate(std::int64_t BitsPerSecond);
    void SetFrameCount(int Count);
    // 1 to 8 (0 and below give 1).
    void SetAudioStreams(int Count);
    // MPEG-1 layer II (the default), AC-3 or DTS; other codecs are kept and fail when opened.
    void SetAudioCodec(AVCodecID Codec);
    void SetAudioBitRate(int BitsPerSecond);
    void SetAudioSampleRate(int Hz);
    // More than 2 channels only for AC-3 and DTS.
    void SetAudioChannels(int Channels);
    // 0 to 32.
    void SetSubpictureStreams(int Count);
    // Stream 0-31; the first two letters, lower-cased; a shorter text gives none.
    void SetSubpictureLanguage(int Stream, const std::string& Code);
    // The output: one file (the file set is emptied first) with its part limit; with a held
    // Folder the file is written inside that folder only (see TFileCluster::SetFolder).
    void SetOutputFile(const std::string& FileName, std::int64_t PartLimit = VobPartLimit,
                       THeldFolderPtr Folder = nullptr);
    // The output file set itself, for several parts.
    TFileCluster& OutputFiles() { return Files_; }

    bool CanvasSizing = false;
    bool IntraOnly = false;
    bool ClosedGop = false;
    bool AudioDisabled = false;

    const std::string& Standard() const { return Standard_; }
    bool Pal() const { return Standard_ == "pal"; }
    int Width() const { return 720; }
    int Height() const { return Pal() ? 576 : 480; }
    AVRational TimeBase() const { return Pal() ? AVRational{1, 25} : AVRational{1001, 30000}; }
    AVRational FrameRate() const { return Pal() ? AVRational{25, 1} : AVRational{30000, 1001}; }
    // 90 kHz ticks of one picture (3600 or 3003).
    std::int64_t FrameTicks() const { return Pal() ? 3600 : 3003; }
    int GopSize() const { return IntraOnly ? 0 : (Pal() ? 12 : 15); }
    double Aspect() const { return Aspect_; }
    std::int64_t RequestedBitRate() const { return BitRate_; }
    // TotalRateLimit less every audio stream's rate (also while audio is disabled).
    std::int64_t MaxBitRate() const;
    std::int64_t EffectiveBitRate() const;
    int FrameCount() const { return FrameCount_; }
    // The run's length in microseconds.
    std::int64_t DurationUs() const;
    int AudioStreams() const { return AudioStreams_; }
    AVCodecID AudioCodec() const { return AudioCodec_; }
    int AudioBitRate() const { return AudioBitRate_; }
    int AudioSampleRate() const { return AudioSampleRate_; }
    int AudioChannels() const { return AudioChannels_; }
    int SubpictureStreams() const { return SubpictureStreams_; }
    // Two lower-case letters or empty.
    const std::string& SubpictureLanguage(int Stream) const;
    // The drawing canvas: 720 wide with square pixels when sizing is on, else the
    // coded height with the display width; both rounded up to a multiple of 4.
    int CanvasWidth() const;
    int CanvasHeight() const;

    // ---- running ----

    // Encodes FrameCount pictures as VOB VobId (cell 1 unless the drawing event asks
    // for others), appended to the file set and the collection. True when every
    // picture was written; false when the run was stopped or failed (logged).
    bool Encode(std::uint16_t VobId);

    // The target collection.
    TVobuCollection* Collection() const { return Collection_; }
    // Hands over the collection the encoder made itself (nullptr when the caller gave
    // it); the encoder keeps writing into it, so it must outlive further runs.
    std::unique_ptr<TVobuCollection> TakeCollection();

    // ---- events (each called only when assigned, on the encoding thread) ----
    TEncDrawFrameEvent OnDrawFrame;
    TEncGetSubpictureEvent OnGetSubpicture;
    TEncAudioFrameEvent OnAudioFrame;
    TEncFrameReadyEvent OnFrameReady;
    TEncProgressEvent OnProgress;
    TEncStartEvent OnStart;
    // Given to the multiplexer: what the navigation packs show of a menu page.
    TPageHighlightEvent OnPageHighlight;

protected:
    // Hands one packet with its placement record to the multiplexer; false when the
    // multiplexer failed (it logged why).
    virtual bool MuxPacket(AVPacket* Packet, const TMuxPacketInfo& Info);

private:
    enum class TKind { Video, Audio, Subpicture };
    struct TOutStream {
        TKind Kind = TKind::Video;
        AVStream* Stream = nullptr;
        TAvCodecContextPtr Codec;
        int Number = 0;             // audio and sub-picture: 0-based among its kind
        std::int64_t Time = 0;      // running time in the codec's time base
        std::deque<std::int64_t> SentTimes;  // audio: times of frames not yet out
        SwrContext* Converter = nullptr;     // audio: 16-bit interleaved to the codec's format
        ~TOutStream();
    };

    bool OpenOutput();
    bool AddVideoStream();
    bool AddAudioStream(int Number);
    bool AddSubpictureStream(int Number);
    void SetupVideoCodec(AVCodecContext* C);
    void SetOption(AVCodecContext* C, const char* Name, const std::string& Value);
    bool PrepareStreams();
    bool PrepareVideo(TOutStream& S);
    bool PrepareAudio(TOutStream& S);
    void CloseOutput();

    void ReportProgress();
    int ChooseStream() const;
    bool WriteVideoPicture(TOutStream& S);
    bool EncodeVideo(TOutStream& S, AVFrame* Frame);
    bool WriteVideoPacket(TOutStream& S, AVPacket* P);
    bool WriteSequenceEnd(TOutStream& S);
    bool WriteSubpictures();
    bool WriteAudioFrame(TOutStream& S);
    bool EncodeAudio(TOutStream& S, AVFrame* Frame);
    bool ConvertCanvas(TOutStream& S);
    TMuxPacketInfo VideoInfo() const;

    // Settings.
    std::string Standard_ = "pal";
    double Aspect_ = Aspect4x3;
    std::int64_t BitRate_ = DefaultBitRate;
    int FrameCount_ = 0;
    int AudioStreams_ = 1;
    AVCodecID AudioCodec_ = AV_CODEC_ID_MP2;
    int AudioBitRate_ = DefaultAudioBitRate;
    int AudioSampleRate_ = 48000;
    int AudioChannels_ = 2;
    int SubpictureStreams_ = 0;
    std::vector<std::string> SubpictureLanguages_;
    TFileCluster Files_;

    // Target.
    const TDVDPalette* Palette_ = nullptr;
    TVobuCollection* Collection_ = nullptr;
    std::unique_ptr<TVobuCollection> OwnCollection_;

    // One run.
    std::unique_ptr<TAvOutput> Output_;
    std::unique_ptr<TStream> OutputStream_;
    std::unique_ptr<TAvStreamIO> Writer_;
    std::vector<std::unique_ptr<TOutStream>> Streams_;
    TOutStream* Video_ = nullptr;
    TBitmap32 Canvas_;
    TAvFramePtr Picture_;
    SwsContext* Scaler_ = nullptr;
    std::uint16_t VobId_ = 0, NextVobId_ = 0;
    std::uint8_t CellId_ = 1, NextCellId_ = 1;
    int PictureCounter_ = 0;     // pictures drawn and sent to the encoder
    std::int64_t CodedPictures_ = 0;  // pictures out of the encoder
    std::int64_t GopStart_ = 0;  // coded number of the current GOP's I picture
    bool Stopped_ = false;
    bool Failed_ = false;
    std::chrono::steady_clock::time_point RunStart_;
    std::chrono::steady_clock::duration VideoTime_{}, AudioTime_{};
};

// A one-picture still VOB appended to a menu or title file.
class TStill_Encoder : public TLoggingObject {
public:
    // Encodes Picture (none or empty: opaque black), scaled to the canvas, as one
    // intra-only closed-GOP picture into FileName and Collection, as VOB id = the
    // collection's cell count + 1; 16:9 when Wide, PAL or NTSC; inside the held Folder when
    // given. True on success.
    bool Encode(const std::string& FileName, const TBitmap32* Picture, TVobuCollection& Collection, bool Wide,
                bool Pal, THeldFolderPtr Folder = nullptr);

    // What the still's drawing event puts on a Width x Height canvas: opaque black,
    // and the picture stretched over it (blended over black) when the scaling library
    // is loaded.
    static void DrawPicture(const TBitmap32* Picture, TBitmap32& Canvas, int Width, int Height);
};

}  // namespace orv
