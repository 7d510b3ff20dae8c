// Helpers of the DVD multiplexer tests: running outside tools, a reader of the
// program stream we wrote, splitters of the elementary streams that ffmpeg made,
// a sub-picture unit builder and the packets fed to the multiplexer.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/dvd/U_DVDMux_50.h"
#include "tests/support/RequireTool.h"

namespace orv::muxtest {

using TBytes = std::vector<std::uint8_t>;

TBytes ReadBytes(const std::string& Path);
void WriteBytes(const std::string& Path, const TBytes& Data);

// ---- outside programs ----

struct TRunResult {
    int Code = -1;
    std::string Out;
    std::string Err;
};
// Runs Args[0] (looked up in PATH) with an argument vector, no shell.
TRunResult Run(const std::vector<std::string>& Args, const std::map<std::string, std::string>& Env = {});
bool HaveTool(const std::string& Name);
std::string Md5(const TBytes& Data);

// ---- reading a program stream ----

struct TPes {
    std::uint8_t StreamId = 0;
    std::uint8_t SubId = 0;  // private stream 1: the sub-stream id
    bool HasPts = false, HasDts = false, Pstd = false;
    std::int64_t Pts = 0, Dts = 0;
    int FrameCount = -1;    // AC-3 / DTS sub-header
    int FirstAccess = -1;   // AC-3 / DTS first access unit pointer
    int PayloadOffset = 0;  // of the elementary data within the pack
    TBytes Payload;         // elementary data (after any sub-header)
};

struct TPack {
    std::int64_t Sector = 0;
    std::int64_t ScrBase = 0;
    int ScrExt = 0;
    bool Nav = false;
    bool EndsInPadding = false;  // a padding packet closes the pack
    int StuffingAtEnd = 0;       // FF bytes after the last packet
    std::vector<TPes> Pes;
};

// Every 2048-byte pack of the data; a malformed pack throws std::runtime_error
// naming its sector.
std::vector<TPack> ParseProgramStream(const TBytes& Data);

// Elementary data of one stream in pack order: E0, C0+n, or a private stream 1
// sub-stream id (20+n, 80+n, 88+n).
TBytes StreamPayload(const std::vector<TPack>& Packs, int Id);

// ---- elementary streams ----

struct TEsPicture {
    TBytes Data;
    int Type = 0;  // 1 I, 2 P, 3 B; 0 for the sequence end code
    int TemporalRef = 0;
};
std::vector<TEsPicture> SplitMpeg2Video(const TBytes& Es);
std::vector<TBytes> SplitAc3(const TBytes& Es);
std::vector<TBytes> SplitDts(const TBytes& Es);
// MPEG-1 layer II frames.
std::vector<TBytes> SplitMpegAudio(const TBytes& Es);
// A sub-picture unit: a W x H picture of noise in colours 1-3, shown for
// DurationTicks (90 kHz); Seed varies the picture.
TBytes MakeSpu(int W, int H, int Seed, std::int64_t DurationTicks);

// ---- packets for the multiplexer ----

struct TFeed {
    TMuxPacket Packet;
    TMuxPacketInfo Info;
    TBytes Data;
};
using TFeedList = std::vector<TFeed>;

// Video packets of the pictures at FrameDuration ticks each (decode index k:
// DTS = k x FrameDuration + DtsBase); a new VOB id or cell id from a given
// decode index on (taking effect at I pictures only, as the writers do).
struct TVideoPlan {
    int StreamIndex = 0;
    std::int64_t FrameDuration = 3600;
    std::int64_t DtsBase = 0;
    std::map<int, std::uint16_t> VobFrom;  // decode index -> VOB id
    std::map<int, std::uint8_t> CellFrom;  // decode index -> cell id
};
void AddVideo(TFeedList& Out, const std::vector<TEsPicture>& Pictures, const TVideoPlan& Plan);
// Audio frames of FrameTicks each from StartTicks, one video frame later
// (Delay); VOB and cell ids from the video packets' times.
void AddAudio(TFeedList& Out, const std::vector<TBytes>& Frames, int StreamIndex, int Number,
              std::int64_t FrameTicks, std::int64_t Delay);
void AddSubpicture(TFeedList& Out, const TBytes& Unit, int StreamIndex, int Number, std::int64_t Pts,
                   std::int64_t Duration);
// Sorted by decode time (stable), VOB and cell ids of audio and sub-pictures
// taken from the video at their time; then fed into the multiplexer.
void Finalise(TFeedList& Feeds);
void Feed(TDvdMultiplexer& Mux, TFeedList& Feeds);

// The streams of a typical output: video, then the given audio codecs, then
// SubpictureCount sub-picture streams.
TDvdMuxSetup MakeSetup(const std::string& FileName, const std::vector<TDvdAudioCodec>& Audio,
                       int SubpictureCount, std::int64_t DurationUs = 0);

// ---- running the multiplexer ----

struct TMuxRun {
    TVobuCollection Collection;
    std::vector<std::string> Log;  // formatted messages
    TBytes Vob;
};
// Multiplexes Feeds into memory; Dir takes the temporary file.
std::unique_ptr<TMuxRun> MuxToMemory(const std::string& Dir, TDvdMuxSetup Setup, TFeedList& Feeds,
                                     const std::string& Standard = "pal");

// ---- judging the result ----

// A navigation pack as libdvdread reads it.
struct TNavRead {
    std::int64_t Sector = 0;
    std::uint32_t PciLbn = 0, DsiLbn = 0, VobuEa = 0, Scr = 0;
    std::uint32_t Ref[3] = {};
    std::uint32_t NextVobu = 0, PrevVobu = 0, NextVideo = 0, PrevVideo = 0;
    std::uint16_t VobId = 0;
    std::uint8_t CellId = 0;
    std::uint32_t SPtm = 0, EPtm = 0, VobVStart = 0, VobVEnd = 0;
    std::uint8_t EEltm[4] = {}, CEltm[4] = {};
    std::uint16_t ASync[8] = {};
    std::uint32_t SpSync[32] = {};
    std::uint32_t Fwd[19] = {}, Bwd[19] = {};
    std::uint16_t HliSs = 0;
    int ButtonCount = 0;
    std::string Complaints;  // what libdvdread printed while reading
};
bool DvdreadAvailable();
// The navigation packs of a VOB stream (every pack with private stream 2).
std::vector<TNavRead> ReadNavPacks(const TBytes& Vob);

// The checks every VOB must pass; returns the failures (empty when sound):
// 2048-byte packs of valid syntax, a navigation pack opening every VOBU with
// the right sector numbers, end address and neighbour pointers as libdvdread
// reads them, SCR rising within each VOB and never past a time stamp.
// FirstSector: the sector number of the data's first pack.
std::vector<std::string> CheckVob(const TBytes& Vob, std::int64_t FirstSector = 0);

// ffmpeg's complaints while decoding every stream of the file (empty: none).
std::string FfmpegDecodeErrors(const std::string& Path);
// The elementary stream ffmpeg demuxes: Map "0:v", Format "mpeg2video" etc.
TBytes FfmpegExtract(const std::string& Path, const std::string& Map, const std::string& Format);
// dvdauthor's output for a title set made of the file (warnings included).
std::string DvdauthorReport(const std::string& Path, const std::string& WorkDir, bool Pal);
// The warnings of a dvdauthor report that mean a broken multiplex.
std::vector<std::string> DvdauthorComplaints(const std::string& Report);

// ---- fixtures made once per test program by the ffmpeg CLI ----

struct TFixtures {
    std::string Dir;
    TBytes VideoPal;      // 352x288, 25 fps, GOP 15, 2 B pictures, closed GOPs, 4 s
    TBytes VideoNtsc;     // 352x240, 29.97 fps, 3 s
    TBytes Ac3;           // 48 kHz stereo, 192 kbit/s, 4 s
    TBytes Ac3Big;        // 640 kbit/s: 2560-byte frames
    TBytes Dts2012;       // DTS frames of 2012 bytes, 2 s
    TBytes Dts1008;       // DTS frames of 1008 bytes, 1 s
    TBytes Mp2;           // MPEG-1 layer II, 48 kHz stereo, 384 kbit/s, 4 s
    bool Ok = false;
    std::string Error;
};
const TFixtures& Fixtures();

// The first twenty lines, one per line, for a failure message.
inline std::string Joined(const std::vector<std::string>& Lines) {
    std::string S;
    for (std::size_t i = 0; i < Lines.size() && i < 20; ++i) S += Lines[i] + "\n";
    return S;
}

}  // namespace orv::muxtest

// The fixtures of a test: a missing ffmpeg skips it (fails it when CI=true); fixtures
// ffmpeg could not make fail it.
#define REQUIRE_FIXTURES()                                                               \
    do {                                                                                 \
        ORV_REQUIRE_TOOL("ffmpeg");                                                      \
        ASSERT_TRUE(::orv::muxtest::Fixtures().Ok) << ::orv::muxtest::Fixtures().Error; \
    } while (0)
