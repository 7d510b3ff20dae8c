// Helpers of the end-to-end tests: clips made once per test program by the ffmpeg
// command-line tool, a conversion through the driver on its worker thread, and the
// outside readers that judge the folder it wrote (libdvdread, libdvdnav, ffprobe,
// ffmpeg, lsdvd).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/convert/U_av_convert_50.h"
#include "tests/engine/dvd/U_IFO_TestSupport.h"
#include "tests/support/RequireTool.h"
#include "tests/support/TempDir.h"

namespace orv::e2e {

// Every clip shows a full white picture at t = 1 s (one frame) over testsrc2 and beeps
// (1 kHz, 40 ms) at the same instant, in silence otherwise; the audio is mp2 48 kHz stereo.
//   pal.mkv       3 s 320x240 25 fps
//   ntsc.mkv      3 s 320x240 30000/1001
//   film.mkv      3 s 320x240 24000/1001
//   wide.mkv      3 s 320x180 25 fps (16:9 with square pixels)
//   twoaudio.mkv  3 s 320x240 25 fps, second audio stream AC-3 (beep at 500 Hz)
//   late.mkv      3 s 320x240 25 fps, the audio starts 0.5 s after the video
//   noaudio.mkv   3 s 320x240 25 fps, no audio
//   part2.mkv     2 s 320x240 25 fps (a continuation of pal.mkv)
//   long.mkv      6.5 s 320x240 25 fps (chapters, pause and abort)
//   bframes.mkv   3.68 s 320x240 25 fps H.264 with B pictures, audio 3.5 s
//   startgap.mkv  3 s 320x240 25 fps starting one frame (40 ms) after its audio (PCM)
std::string Clip(const std::string& Name);
// The commonest download: H.264 (B pictures) with AAC sound from ffmpeg's own encoder
// (its priming marked in the first packet) in MP4, 6 s 320x240 at Rate ("24000/1001", "25",
// "30000/1001"), a white picture and a 40 ms beep at 1, 3 and 5 s; AudioStreams AAC streams
// (the second beeps at 500 Hz).
std::string AacClip(const std::string& Rate, int AudioStreams);
// A clip of the caller's own, made once by "ffmpeg ARGUMENTS FILE" (shared like the clips
// above: Name must tell it apart from every other clip; made again when the arguments
// change); its full name.
std::string MadeClip(const std::string& Name, const std::vector<std::string>& Arguments);

// A folder that Make fills (it is given the folder, empty) once for each build of the
// test program and that the program's processes running side by side share: one makes
// it, under a lock, the others wait and use it; a Make that throws leaves nothing. Its
// full name. Name must tell it apart from every other shared folder.
std::string SharedFolder(const std::string& Name, const std::function<void(const std::string& Folder)>& Make);

// The dvdconvert program of this build ("" when the build has none).
const std::string& DvdconvertPath();
// dvdconvert of this build run with Args, stopped after two minutes.
test::TToolResult RunDvdconvert(std::vector<std::string> Args);
// The names in a folder, sorted.
std::vector<std::string> FolderEntries(const std::string& Folder);

// Loads the decoding libraries once; false with the reason.
bool EnsureEngine(std::string* Message);

// One conversion: a driver writing into its own temporary folder, with everything it
// reported. The main-thread calls run directly on the worker.
class TConversion {
public:
    TConversion();
    ~TConversion();
    TConversion(const TConversion&) = delete;
    TConversion& operator=(const TConversion&) = delete;

    // A new title set (the next title).
    Tav_titleset* AddTitle(const std::string& Name);
    // Adds a file to the title set as the project does (start times measured, every
    // stream carried); Predecessor makes it the continuation of an earlier input.
    TAv_input_file* AddInput(Tav_titleset& Ts, const std::string& File, TAv_input_file* Predecessor = nullptr);

    // Starts the worker and waits for the finish event; the driver's Succeeded.
    bool Run();
    // Starts the worker; with HoldAtFrame > 0 the worker waits in its status event of
    // that frame until Release.
    void Start(int HoldAtFrame = 0);
    void WaitHeld();
    void Release();
    // Waits for the finish event and the worker's end.
    void WaitFinished();

    AvConverter& Driver() { return *Driver_; }
    std::string Root() const { return Dir_.path().string(); }
    std::string VideoTs() const { return Dir_.str() + "VIDEO_TS/"; }
    std::string Vob(int TitleSet) const;
    std::string Log() const;
    int Frames() const { return Frames_.load(); }
    int Finishes() const { return Finishes_.load(); }
    std::vector<std::string> FilesIn(const std::string& Extension) const;

private:
    test::TempDir Dir_;
    std::unique_ptr<AvConverter> Driver_;
    mutable std::mutex M_;
    std::condition_variable Cv_;
    std::vector<std::string> Log_;
    std::atomic<int> Frames_{0}, Finishes_{0};
    int HoldAt_ = 0;
    bool Held_ = false, Released_ = false, Finished_ = false;
};

// ---- judges ----

// libdvdread's complaints on opening the folder and every title set's IFO; empty
// when none. NotOpened is set when an IFO does not open.
std::string DvdreadComplaints(const std::string& Root, int TitleSets, bool* AllOpen = nullptr);

// The start of every chapter of title set n's first title in seconds, from the cell
// playing times of its program chain as libdvdread reads them.
std::vector<double> ChapterStarts(const std::string& Root, int TitleSet);

// Playback by libdvdnav from first play: the cells entered ("T1 C1"), the sectors
// read in each title, how it ended ("stop", or "loop" when a cell was entered again),
// libdvdnav's complaints and a failed read.
struct TNavPlay {
    std::vector<std::string> Cells;
    std::map<int, std::int64_t> TitleSectors;
    // libdvdnav's active sub-picture stream when title n's first cell was entered (its
    // pre-commands have run): the stream number, with 0x80 set when it is hidden.
    std::map<int, int> StartSubpicture;
    std::string End;
    std::string Log;
    std::string Error;
};
TNavPlay PlayFromFirstPlay(const std::string& Root);
// Sectors of title set n's VOB files.
std::int64_t VobSectors(const std::string& VideoTs, int TitleSet);
// The cells of title n as libdvdnav should enter them: "Tn C1" .. "Tn Ck".
std::vector<std::string> ExpectedCells(const std::string& Root, int Titles);

// ffprobe's media streams (data streams left out): key to value per stream.
using TStream = std::map<std::string, std::string>;
std::vector<TStream> ProbeStreams(const std::string& File);
std::string StreamsText(const std::vector<TStream>& Streams);
// ffmpeg's complaints decoding the video and audio streams of the file; empty when none.
std::string DecodeErrors(const std::string& File);
// Decoded video frames of the file.
int DecodedFrames(const std::string& File);

// lsdvd's report, one block per title.
std::vector<std::string> LsdvdTitles(const std::string& Root, std::string* Error);
std::string LsdvdValue(const std::string& Title, const std::string& Key);
int LsdvdCount(const std::string& Title, const std::string& Key);

// Where the picture turns white: the decoded picture's number (from 0, in display
// order) and its time stamp in seconds.
struct TFlash {
    int Picture;
    double Time;
};
std::vector<TFlash> FindFlashes(const std::string& File);
// The time stamps (seconds) where a beep begins in audio stream AudioIndex (from 0).
std::vector<double> FindBeeps(const std::string& File, int AudioIndex);
// The filters that give the peak level of each millisecond of 48 kHz sound as the frame tag
// lavfi.astats.Overall.Peak_level (only that measure is tagged: ffprobe's work grows with
// every tag of every frame).
inline constexpr const char* PeakPerMillisecond =
    "asetnsamples=n=48:p=0,astats=metadata=1:reset=1:measure_perchannel=none:measure_overall=Peak_level";

// For every flash of the file (FindFlashes), the nearest beep of audio stream AudioIndex
// minus the flash, in seconds; NaN where no beep lies within half a second.
std::vector<double> BeepOffsets(const std::string& File, int AudioIndex);
// Where each beep of the file's first audio stream begins (seconds, on the file's own
// times): ffmpeg's silencedetect (-30 dB, after at least 100 ms of quiet) in one pass,
// which costs a fraction of a measure per millisecond on long clips.
std::vector<double> BeepStarts(const std::string& File);
// Decoded pictures of the file's video that repeat their first field (ffprobe's repeat_pict).
int RepeatedFields(const std::string& File);
// When each decoded picture of an MPEG-2 file begins to be shown (seconds, display order):
// the first picture's time, then the fields of the pictures before it (two, or three with a
// repeated one) at the display rate of a PAL or NTSC disc. Soft pulldown leaves many
// pictures without a time stamp of their own, so a reader's guess is not used.
std::vector<double> DisplayTimes(const std::string& File, bool Pal);

// Decoded pictures of the first video stream that differ from the picture before them
// (ffmpeg's mpdecimate with its default thresholds): a picture coded twice counts once.
int DistinctPictures(const std::string& File);

// Mean luma (as coded: black is 16) of a band of rows of decoded video frame Frame (from 0); -1 when
// the frame does not decode.
double BandLuma(const std::string& File, int Frame, int Top, int Rows);

// A table of cases, each converted by the engine and judged by ffmpeg and ffprobe.
template <class Case>
class EngineTable : public testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        ORV_REQUIRE_TOOL("ffmpeg");
        ORV_REQUIRE_TOOL("ffprobe");
        std::string Msg;
        ASSERT_TRUE(EnsureEngine(&Msg)) << Msg;
    }
};

// The rows of a case table that also run through dvdconvert (their Tool flag).
template <class Case, std::size_t N>
std::vector<Case> ToolRowsOf(const Case (&Cases)[N]) {
    std::vector<Case> Rows;
    for (const Case& C : Cases)
        if (C.Tool) Rows.push_back(C);
    return Rows;
}

// Names a parameterised test after its row's Label.
struct RowLabel {
    template <class Info>
    std::string operator()(const Info& I) const {
        return std::string(I.param.Label);
    }
};

}  // namespace orv::e2e
