// Helpers of the conversion tests: clips made once per test program by the ffmpeg
// command-line tool, a driver wired to an event recorder, and ffprobe's view of the
// VOB files it wrote.
#pragma once

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/convert/U_av_convert_50.h"

namespace orv::convtest {

// Clips (each made on first use):
//   pal.mkv      2.4 s testsrc 352x288 25 fps mpeg4 + 440 Hz sine mp2 44.1 kHz stereo
//   long.mkv     8 s of the same, for pausing and aborting a running conversion
//   film.mkv     2 s testsrc 320x240 at 24000/1001 mpeg4 + mp2 48 kHz
//   ac3.mkv      2 s testsrc 352x288 25 fps + AC-3 48 kHz stereo 192 kbit/s (DVD-legal)
//   ac3big.mkv   2 s testsrc + AC-3 48 kHz 5.1 at 640 kbit/s (not DVD-legal)
//   surround8.mkv 2 s testsrc + 8-channel FLAC 48 kHz (7.1)
//   wide.mkv     2 s testsrc 720x576 with sample aspect 64:45 (16:9) + mp2
//   gap.ts       video and audio whose time stamps jump 31 s forward after 1 s
std::string Clip(const std::string& Name);

// Everything the driver reported.
struct TRecorder {
    std::mutex M;
    std::vector<std::string> Log;        // "I text", "W text", "E text"
    std::vector<int> Titlesets;
    std::vector<std::vector<int>> Formats;  // width, height, aspect num, den, rate
    std::vector<std::vector<std::int64_t>> Progress;
    std::vector<std::string> Status;
    std::atomic<int> Starts{0}, Finishes{0}, MainCalls{0};
    std::atomic<int> Frames{0};  // status lines so far
    std::thread::id FinishThread;

    bool Has(const std::string& Text) const;
    bool HasErrorOrWarning(const std::string& Text) const;
    std::string All() const;
    int Count(const std::string& Text) const;
};

// A driver writing into Dir/VIDEO_TS, wired to the recorder; its main-thread calls
// run directly (counted).
std::unique_ptr<AvConverter> MakeConverter(const std::string& Dir, TRecorder& R);
// The names of what a driver made by MakeConverter(Dir, ...) left in Dir/VIDEO_TS.
std::vector<std::string> VideoTsFiles(const std::string& Dir);

// Adds a title set with one input; every stream is kept. The input's start times are
// measured as the project would have them.
Tav_titleset* AddClip(AvConverter& C, const std::string& File, const std::string& Name = "clip");

// Runs a conversion on the worker and waits for its end.
bool RunOnWorker(AvConverter& C);

// ffprobe's media streams of a file (the navigation packs' data stream left out): per stream a map of key to value (codec_type,
// codec_name, width, height, r_frame_rate, sample_rate, channels, bit_rate,
// sample_aspect_ratio, display_aspect_ratio).
std::vector<std::map<std::string, std::string>> ProbeStreams(const std::string& File);
// The streams as text, for failure messages.
std::string StreamsText(const std::vector<std::map<std::string, std::string>>& Streams);
// The best-effort time stamps (in the stream's time base) of the decoded video frames
// in display order, and their repeat_pict values.
struct TFrameTimes {
    static constexpr std::int64_t Unknown = INT64_MIN;  // a frame ffmpeg gave no time
    std::vector<std::int64_t> Pts;
    std::vector<int> Repeat;
};
TFrameTimes ProbeVideoFrames(const std::string& File);
// Decoded duration in seconds of a stream kind ("a" or "v") measured by ffmpeg.
double DecodedSeconds(const std::string& File, const std::string& Kind);
// ffmpeg's complaints while decoding the whole file; empty when none.
std::string DecodeErrors(const std::string& File);

// Polls Done every 10 ms for up to a minute; Done's last answer.
template <class F>
bool WaitFor(F Done) {
    for (int i = 0; i < 6000; ++i) {
        if (Done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return Done();
}

}  // namespace orv::convtest
