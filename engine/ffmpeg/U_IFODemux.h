// The DVD title-set demuxer ("IFO/VOB/BUP"): one title set of an existing DVD-Video
// folder read as one input. The input layer hands it the title set's VOB parts as one
// byte stream and the name of a file of the set; the demuxer reads the set's IFO itself,
// declares the video, audio and sub-picture streams from the IFO, describes each audio
// stream from its first frame (found through the navigation packs), and delivers the
// program-stream packets with the time stamps of every VOB moved so that the title set
// plays as one timeline.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/inputs/U_av_inputs_TitleSetHooks.h"
#include "engine/dvd/U_IFO_File.h"
#include "engine/ffmpeg/U_AvRegistry.h"

namespace orv {

inline constexpr const char* IfoDemuxName = "IFO/VOB/BUP";
inline constexpr const char* IfoDemuxLongName = "DVD IFO/VOB/BUP Titleset";

// Stream keys: the value a packet is matched to its stream by.
inline constexpr int IfoVideoKey = 0x1E0;
inline constexpr int IfoAc3Key = 0x80;
inline constexpr int IfoDtsKey = 0x88;
inline constexpr int IfoLpcmKey = 0xA0;
inline constexpr int IfoMpegAudioKey = 0x1C0;
inline constexpr int IfoSubpictureKey = 0x20;

// Bytes searched for the next packet before the data counts as ended.
inline constexpr int IfoPesSearchLimit = 100000;

// One VOB of the title VOBs: where it lies and the time its video covers.
struct TIfoVobEntry {
    int VobId = 0;
    std::int64_t First = 0;  // byte positions in the title-VOB stream
    std::int64_t End = 0;
    std::int64_t Start = 0;   // VOB_V_S_PTM, 90 kHz
    std::int64_t Length = 0;  // VOB_V_E_PTM - VOB_V_S_PTM
    std::int64_t Shift = 0;   // added to every time stamp read inside the VOB
};

// The times the VOBs are moved by: each VOB (in byte order) starts where the video of
// the VOBs before it ended; the first keeps its own times.
void ComputeVobShifts(std::vector<TIfoVobEntry>& Vobs);
// The shift of a byte position: the VOB holding it, else the last one before it.
std::int64_t VobShiftAt(const std::vector<TIfoVobEntry>& Vobs, std::int64_t Pos);

// What the picture coding extensions of MPEG-2 video bytes say about field repeats.
struct TFieldRepeats {
    int Pictures = 0;  // picture coding extensions seen
    int Repeats = 0;   // of them, pictures that repeat their first field
    // The display indices (from the first picture, by the GOP headers and the pictures'
    // temporal references) of the pictures that repeat a field, in the order met.
    std::vector<int> RepeatIndices;
    // Where the count stands in the stream: the display index of the current GOP's first
    // picture, the pictures of the GOP so far, the current picture's temporal reference.
    int GopBase = 0, GopPictures = 0, TemporalReference = 0;
};
// Counts the pictures and the field repeats in the bytes, up to Limit pictures.
TFieldRepeats CountFieldRepeats(std::span<const std::uint8_t> Video, int Limit);
// Goes on counting in the next bytes of the same stream until R holds Limit pictures. A
// header is read only where its first 8 bytes are in Video, so bytes that a caller hands
// over again at the start of the next piece (up to 7) are never counted twice.
void CountMoreFieldRepeats(TFieldRepeats& R, std::span<const std::uint8_t> Video, int Limit);
// Film shown by soft pulldown: enough pictures seen, and at least a third of them repeat
// a field (3:2 pulldown repeats one in two).
bool IsSoftPulldownFilm(const TFieldRepeats& R);
// The film rate of PAL video whose pictures repeat a field now and then, as film coded
// at 24000/1001 or 24 pictures a second and shown at 25 repeats one field in about 12:
// the one of the two whose even spread of repeats the pictures' repeats follow (each
// within a picture of it, a picture's slack allowed for an authoring tool's cadence),
// among at least 3 repeats; 0/1 for any other.
TRational32 PalSoftPulldownFilmRate(const TFieldRepeats& R);
// Pictures looked at to tell soft-pulldown film: enough for 8 repeats of a PAL film, and
// to tell 24000/1001 from 24.
inline constexpr int FieldRepeatPictures = 96;

// An A_SYNCA entry as a signed sector offset from the navigation pack; false when it
// names no audio pack (0, or 0x3FFF: no audio in this or the following VOBUs).
bool AudioSyncOffset(std::uint16_t Value, int& Sectors);

class TIfoDemuxer : public TOwnDemuxer, public TSourcePaletteProvider, public TSoftPulldownProvider {
public:
    TIfoDemuxer();
    ~TIfoDemuxer() override;

    int ReadHeader(AVFormatContext* Context) override;
    int ReadPacket(AVFormatContext* Context, AVPacket* Packet) override;
    // The decode time (90 kHz, VOB shift added) of the first video packet at or after
    // *Pos; *Pos moved to that packet.
    std::int64_t ReadTimestamp(AVFormatContext* Context, int StreamIndex, std::int64_t* Pos,
                               std::int64_t PosLimit) override;
    // To the last VOBU that starts at or before the time (bisection over the VOBU
    // address map); without a map, the byte bisection of the base class.
    int Seek(AVFormatContext* Context, int StreamIndex, std::int64_t Timestamp, int Flags) override;
    void Close(AVFormatContext* Context) override;
    bool NeedsParsing(int StreamIndex) const override;
    std::string ErrorText() const override { return Error_; }

    bool SourcePalette(std::array<std::uint32_t, 16>& Colors) const override;
    // The film rate: 24000/1001 for NTSC (whose first pictures repeat fields as 3:2
    // pulldown does; declared as film), 24000/1001 or 24 for PAL; 0/1 for video.
    TRational32 FilmRate() const override { return FilmRate_; }

    int TitleSetNumber() const { return TitleSet_; }
    const std::string& IfoName() const { return IfoName_; }
    const std::vector<TIfoVobEntry>& Vobs() const { return Vobs_; }
    const TIfo* Ifo() const { return Ifo_.get(); }

private:
    // The header of one program-stream packet as the reader found it.
    struct TPes {
        std::int64_t Pos = -1;  // where the packet starts
        int Key = 0;            // the stream key it belongs to
        std::int64_t Pts = AV_NOPTS_VALUE, Dts = AV_NOPTS_VALUE;
        std::int64_t Size = 0;  // payload bytes; the reader stands at the payload
    };
    int ReadHeaderOf(AVFormatContext* Context);
    // The size in the first sequence header of the video, when one is found.
    void ReadPictureSize(AVIOContext* Pb, int& Width, int& Height);
    // The field repeats of the first pictures of the video.
    TFieldRepeats ReadFieldRepeats(AVIOContext* Pb);
    void ReadDuration(AVFormatContext* Context);
    void BuildVobTable(AVFormatContext* Context);
    void AddAudioStreams(AVFormatContext* Context);
    void AddSubpictureStreams(AVFormatContext* Context);
    bool FindAudioPayload(AVFormatContext* Context, int Audio, int Key, std::vector<std::uint8_t>& Payload);
    bool AudioPayloadInVobu(AVFormatContext* Context, std::int64_t NavSector, int Audio, int Key,
                            std::vector<std::uint8_t>& Payload, int& Misses);
    int ReadPesHeader(AVIOContext* Pb, TPes& P);
    AVStream* NewStream(AVFormatContext* Context, int Key, AVMediaType Type, AVCodecID Codec, bool Parse);
    void Fail(const std::string& Text) { Error_ = Text; }

    std::unique_ptr<TIfo> Ifo_;
    std::array<std::uint32_t, 16> Palette_{};
    bool HasPalette_ = false;
    TRational32 FilmRate_{0, 1};
    int TitleSet_ = 0;
    std::string IfoName_;
    std::vector<TIfoVobEntry> Vobs_;
    std::int64_t DataSize_ = 0;
    std::string Error_;
    // Stream index by key (0 .. 0x1FF), -1 when the key has no stream.
    std::array<int, 0x200> StreamOfKey_{};
    std::vector<bool> Parse_;
};

class TIfoDemuxFormat : public TOwnInputFormat {
public:
    std::string Name() const override { return IfoDemuxName; }
    std::string LongName() const override { return IfoDemuxLongName; }
    // Stream identifiers shown.
    int Flags() const override { return AVFMT_SHOW_IDS; }
    // 100 when the IFO of the named file's set (its extension made ".IFO") loads as a valid
    // IFO and the set has VOB bytes; the video manager's IFO or BUP, and an information file
    // whose tables are damaged, score too, so that opening them ends with an error that says
    // why. The probe bytes are not looked at.
    int Probe(const TProbeData& Data) const override;
    std::unique_ptr<TOwnDemuxer> CreateDemuxer() const override;
};

// The program's one record; registering it registers the DTS parser too (its DTS streams
// are cut into frames by it). Each is registered once however often this is called.
const TIfoDemuxFormat& IfoDemuxFormat();
bool RegisterIfoDemux();

}  // namespace orv
