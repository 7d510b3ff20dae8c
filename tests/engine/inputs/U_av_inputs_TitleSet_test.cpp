// A title set over files made by the ffmpeg tool: the packet sequence, DVD stream
// numbers, delays and continuation parts, judged against ffprobe.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/inputs/U_av_inputs_TitleSet.h"
#include "tests/support/AvTestSupport.h"
#include "tests/support/TempDir.h"

using namespace orv;
using namespace orv::test;

namespace {

namespace fs = std::filesystem;

// part_a.mkv (1 s) and part_b.mkv (0.6 s): mpeg4 160x120 25 fps with mp2 stereo, the two
// parts of one film; video_only.mkv: 1 s of mpeg4 alone.
void MakeTitleSetFixtures(const fs::path& D) {
    // Builds one ffmpeg command line from fixed leading flags (quiet, no stdin, overwrite) plus
    // the call's own arguments, and throws on a non-zero exit, so a failed fixture set is never
    // marked ready.
    auto ffmpeg = [&](std::vector<std::string> Args) {
        std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-v", "error", "-y"};
        argv.insert(argv.end(), Args.begin(), Args.end());
        std::string ignored;
        if (RunTool(argv, &ignored) != 0) throw std::runtime_error("ffmpeg failed making a fixture");
    };
    // Two lavfi sources, a test pattern and a sine tone, give one file with an mpeg4 video stream
    // and a stereo mp2 audio stream.
    ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=1", "-f", "lavfi", "-i",
            "sine=frequency=440:duration=1:sample_rate=48000", "-c:v", "mpeg4", "-c:a", "mp2", "-ac", "2",
            (D / "part_a.mkv").string()});
    ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=0.6", "-f", "lavfi", "-i",
            "sine=frequency=660:duration=0.6:sample_rate=48000", "-c:v", "mpeg4", "-c:a", "mp2", "-ac", "2",
            (D / "part_b.mkv").string()});
    // Only the test pattern is used here, so this file has a single video stream and no audio.
    ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=1", "-c:v", "mpeg4",
            (D / "video_only.mkv").string()});
}

// Made once and shared by every test process (the first one makes them under a lock).
std::string TitleSetFixture(const std::string& Name) {
    // A function-local static, so the directory is set up at most once per process, on the first
    // call.
    static const fs::path dir = [] {
        const char* base = std::getenv("ORV_TEST_TMP");
        // ORV_TEST_TMP picks the root if set; otherwise a per-user folder under the system temp
        // directory keeps different users' fixtures apart.
        fs::path root = base ? fs::path(base) : fs::temp_directory_path() / ("orv-tests-" + std::to_string(getuid()));
        fs::create_directories(root);
        fs::path d = root / "titleset-fixtures-v1";
        // An exclusive flock on this file makes concurrent test processes wait, so only one of
        // them builds the fixtures and the rest find the ready marker afterwards.
        int lock = open((root / "titleset-fixtures.lock").c_str(), O_CREAT | O_RDWR, 0644);
        if (lock < 0) throw std::runtime_error("cannot create the fixture lock");
        flock(lock, LOCK_EX);
        try {
            // The ready marker is checked only while the lock is held; a directory without it is
            // treated as unfinished and rebuilt.
            if (!fs::exists(d / "ready")) {
                // Files are built in a pid-named scratch folder, so a crash mid-build leaves that
                // folder behind rather than a half-filled fixture directory.
                fs::path tmp = root / ("titleset-fixtures-tmp-" + std::to_string(getpid()));
                fs::remove_all(tmp);
                fs::create_directories(tmp);
                MakeTitleSetFixtures(tmp);
                // The marker is written last, after all three files exist.
                std::ofstream(tmp / "ready") << "ok";
                // Any leftover fixture directory is removed first, because fs::rename cannot
                // replace a non-empty directory.
                fs::remove_all(d);
                fs::rename(tmp, d);
            }
        } catch (...) {
            // Closing the descriptor releases the flock before rethrowing, so other processes are
            // not left waiting.
            close(lock);
            throw;
        }
        close(lock);
        return d;
    }();
    // Only joins the name to the directory; it does not check that such a file exists.
    return (dir / Name).string();
}

// Packets per stream index as ffprobe counts them.
std::map<int, int> ProbePacketCounts(const std::string& File) {
    // Packet keys are numbered 0, 1, 2, … without gaps; the loop stops at the first missing index
    // and counts packets per stream_index.
    const TProbeMap probe = FfProbe(File, true);
    std::map<int, int> counts;
    for (int i = 0;; ++i) {
        auto it = probe.find("packets.packet." + std::to_string(i) + ".stream_index");
        if (it == probe.end()) break;
        ++counts[std::stoi(it->second)];
    }
    return counts;
}

// start_time is in seconds; at() throws if the stream has no start_time entry.
double ProbeStreamStart(const TProbeMap& Probe, int Stream) {
    return std::stod(Probe.at("streams.stream." + std::to_string(Stream) + ".start_time"));
}

// One result of ReadNextPacket.
struct TReadStep {
    // The stream ReadNextPacket returned; its InputFile tells which input the step came from.
    TAV_Input_Stream* Stream;
    // True on the extra step that marks one input's end rather than a real packet.
    bool EndOfInput;
    std::int64_t Delta;
    std::int64_t CurrentTime;
    // ReadAll records AV_NOPTS_VALUE here on end-of-input steps.
    std::int64_t Pts;
};

class TitleSet : public ::testing::Test {
protected:
    void SetUp() override {
        // Stops the test at once if the av libraries could not be loaded.
        ASSERT_TRUE(EnsureAvLoaded());
        Ts = std::make_unique<Tav_titleset>();
        // The collector is built on the title set just created, so Log->All() and Contains report
        // what Ts logged.
        Log = std::make_unique<TLogCollector>(*Ts);
    }

    // Frame rate 0/0 and AvTimeMissing keep the input's own frame rate and duration, as the last
    // test shows.
    TAv_input_file* Add(const std::string& File, TAv_input_file* Predecessor = nullptr) {
        TFileCluster files;
        MakeCluster(files, File);
        return Ts->AddInputFile(files, 0, 0, Predecessor, AvTimeMissing);
    }

    // Streams start out discarded, so the tests clear Discard before numbering DVD streams or
    // reading packets.
    void KeepAll() {
        for (int i = 0; i < Ts->Streams.Count(); ++i) Ts->Streams[i].Discard = false;
    }

    // Reads until ReadNextPacket returns null, keeping one step per call, including each
    // end-of-input step.
    std::vector<TReadStep> ReadAll() {
        std::vector<TReadStep> steps;
        TAvPacketPtr pkt = MakeAvPacket();
        std::int64_t delta = 0;
        bool end = false;
        while (TAV_Input_Stream* s = Ts->ReadNextPacket(pkt.get(), delta, end)) {
            // Pts is copied before the packet is unreferenced below.
            steps.push_back({s, end, delta, s->CurrentTime, end ? AV_NOPTS_VALUE : pkt->pts});
            AvCodec.av_packet_unref(pkt.get());
            // Bounds the loop at 100000 steps in case reading never ends.
            if (steps.size() > 100000) break;
        }
        return steps;
    }

    std::unique_ptr<Tav_titleset> Ts;
    std::unique_ptr<TLogCollector> Log;
};

TEST_F(TitleSet, TwoAudioStreamsAndSubtitlesAreNumberedAndReadLikeFfprobe) {
    const std::string file = Fixture("multi.mkv");
    TAv_input_file* in = Add(file);
    ASSERT_NE(in, nullptr) << Log->All();
    EXPECT_EQ(Ts->LastInput, in);
    EXPECT_EQ(in->VobId, 1);
    EXPECT_EQ(Ts->VobCounter, 1);
    EXPECT_EQ(Ts->VideoStreamCount, 1);
    EXPECT_EQ(Ts->AudioStreamCount, 2);
    EXPECT_EQ(Ts->SubtitleStreamCount, 1);
    EXPECT_FLOAT_EQ(Ts->FrameRate, 25.0f);
    EXPECT_NEAR(Ts->AspectRatio, 160.0 / 120.0, 1e-9);
    // The font attachment is a stream of the input as well.
    ASSERT_EQ(Ts->Streams.Count(), in->StreamCount());
    // Title-set streams follow the input's stream order, and FindByStream maps each AVStream back
    // to its entry.
    for (int i = 0; i < Ts->Streams.Count(); ++i) {
        EXPECT_EQ(Ts->Streams[i].Index, i);
        EXPECT_EQ(Ts->Streams[i].InputIndex, 0);
        EXPECT_TRUE(Ts->Streams[i].Discard);
        EXPECT_EQ(Ts->Streams.FindByStream(in->FormatContext->streams[i]), &Ts->Streams[i]);
    }

    KeepAll();
    // Stream 3 is the subtitle stream; as the first subtitle it gets 0x20, and the default
    // subpicture stream is then expected to be 0.
    Ts->Streams[3].DefaultSubtitle = true;
    // The attachment is counted in the five, though only the first four ids are checked.
    EXPECT_EQ(Ts->NumberDvdStreams(), 5);  // video, two audio, subtitles, attachment
    EXPECT_EQ(Ts->Streams[0].DvdStreamId, 0xC0);
    // Audio ids count up from 0x80, one per audio stream: 0x80 and then 0x81.
    EXPECT_EQ(Ts->Streams[1].DvdStreamId, 0x80);
    EXPECT_EQ(Ts->Streams[2].DvdStreamId, 0x81);
    EXPECT_EQ(Ts->Streams[3].DvdStreamId, 0x20);
    EXPECT_EQ(Ts->VobuCollection->DefaultSubpictureStream, 0);

    const std::vector<TReadStep> steps = ReadAll();
    ASSERT_FALSE(steps.empty());
    EXPECT_TRUE(steps.back().EndOfInput);
    EXPECT_EQ(steps.back().Stream->InputFile, in);
    EXPECT_TRUE(in->EndOfFile);
    std::map<int, int> counts;
    // The last step is the end-of-input step, so it is left out of the count.
    for (size_t i = 0; i + 1 < steps.size(); ++i) {
        EXPECT_FALSE(steps[i].EndOfInput);
        ++counts[steps[i].Stream->Index];
    }
    EXPECT_EQ(counts, ProbePacketCounts(file));
    // PacketCount is checked for video and both audio streams only.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Ts->Streams[i].PacketCount, counts[i]);

    // Subtitle times are the file's own (milliseconds in Matroska), from the input's
    // earliest time (0: not scanned).
    std::vector<std::int64_t> subtitleTimes, probed;
    for (const auto& s : steps)
        if (!s.EndOfInput && s.Stream->Index == 3) subtitleTimes.push_back(s.CurrentTime);
    const TProbeMap probe = FfProbe(file, true);
    // Matroska pts are in milliseconds; times 1000 gives the title set's microseconds.
    for (int i = 0; probe.count("packets.packet." + std::to_string(i) + ".stream_index"); ++i)
        if (probe.at("packets.packet." + std::to_string(i) + ".stream_index") == "3")
            probed.push_back(std::stoll(probe.at("packets.packet." + std::to_string(i) + ".pts")) * 1000);
    EXPECT_EQ(subtitleTimes.size(), 2u);
    EXPECT_EQ(subtitleTimes, probed);
    // Audio times count from the stream's first time and follow its packets.
    EXPECT_EQ(Ts->Streams[1].FirstTime, 0);
    // LastTime is in microseconds: more than 1.9 s of audio was read.
    EXPECT_GT(Ts->Streams[1].LastTime, 1900000);
    // After the last packet, NextTime sits one packet duration past CurrentTime.
    EXPECT_EQ(Ts->Streams[1].NextTime, Ts->Streams[1].CurrentTime + Ts->Streams[1].PacketDuration);
}

TEST_F(TitleSet, AudioStartingLateGetsItsDelay) {
    const std::string file = Fixture("delayed.ts");
    TAv_input_file* in = Add(file);
    ASSERT_NE(in, nullptr) << Log->All();
    // The first times are measured on an input of their own, as the project does when adding.
    TAv_input_file probeInput;
    TFileCluster files;
    MakeCluster(files, file);
    probeInput.SetFiles(files);
    ASSERT_TRUE(probeInput.Open());
    ASSERT_TRUE(probeInput.ScanStartTimes());
    for (int i = 0; i < in->StreamCount(); ++i) in->SetFirstPts(i, probeInput.GetFirstPts(i));

    KeepAll();
    EXPECT_TRUE(Ts->CheckStreamDelays());
    const TProbeMap probe = FfProbe(file, false);
    // Start times in seconds, converted to microseconds; about 0.4 s in this file.
    const double expected = (ProbeStreamStart(probe, 1) - ProbeStreamStart(probe, 0)) * 1e6;
    EXPECT_NEAR(expected, 400000, 30000);
    EXPECT_EQ(Ts->Streams[0].Delay, 0);
    // Within 1 ms of ffprobe's difference, with video as the zero reference.
    EXPECT_NEAR(static_cast<double>(Ts->Streams[1].Delay), expected, 1000);
    EXPECT_FALSE(Log->Contains(EVT_WARNING, "is too big")) << Log->All();

    // The delay is not in the stream's own times: both start at 0.
    const std::vector<TReadStep> steps = ReadAll();
    bool firstVideo = true, firstAudio = true;
    for (const auto& s : steps) {
        if (s.EndOfInput) continue;
        // Stream 0 is video; any other index is counted as audio.
        bool& first = s.Stream->Index == 0 ? firstVideo : firstAudio;
        if (first) {
            EXPECT_EQ(s.CurrentTime, 0) << s.Stream->Index;
            EXPECT_EQ(s.Delta, 0) << s.Stream->Index;
            first = false;
        }
    }
    // Both must have been seen, or the checks above would have tested nothing.
    EXPECT_FALSE(firstVideo);
    EXPECT_FALSE(firstAudio);
}

TEST_F(TitleSet, ContinuationPartIsReadAfterTheFirstPartHasEnded) {
    TAv_input_file* a = Add(TitleSetFixture("part_a.mkv"));
    ASSERT_NE(a, nullptr) << Log->All();
    TAv_input_file* b = Add(TitleSetFixture("part_b.mkv"), a);
    ASSERT_NE(b, nullptr) << Log->All();
    EXPECT_FALSE(Log->Contains(EVT_WARNING, "doesn't match its predecessor")) << Log->All();
    // Two streams per part: indices 0 and 1 come from part_a, 2 and 3 from part_b.
    ASSERT_EQ(Ts->Streams.Count(), 4);
    EXPECT_EQ(a->VobId, 1);
    EXPECT_EQ(b->VobId, 2);
    EXPECT_EQ(Ts->Streams[2].InputIndex, 1);
    for (int i = 0; i < 2; ++i) {
        // The continuation chain links each stream of part_a to the stream in the same position in
        // part_b, and back.
        EXPECT_EQ(Ts->Streams[i].Successor, &Ts->Streams[i + 2]);
        EXPECT_EQ(Ts->Streams[i + 2].Predecessor, &Ts->Streams[i]);
        EXPECT_EQ(Ts->Streams[i].Predecessor, nullptr);
    }

    KeepAll();
    // Continuation streams reuse their predecessor's id, so only two DVD streams are counted for
    // four entries.
    EXPECT_EQ(Ts->NumberDvdStreams(), 2);
    EXPECT_EQ(Ts->Streams[2].DvdStreamId, Ts->Streams[0].DvdStreamId);
    EXPECT_EQ(Ts->Streams[3].DvdStreamId, 0x80);
    EXPECT_EQ(Ts->Streams[1].DvdStreamId, 0x80);

    const std::vector<TReadStep> steps = ReadAll();
    ASSERT_GE(steps.size(), 4u);
    // Finds part_a's end-of-input step; every step before it must come from part_a and every later
    // one from part_b.
    size_t endA = 0;
    while (endA < steps.size() && !steps[endA].EndOfInput) ++endA;
    ASSERT_LT(endA, steps.size());
    EXPECT_EQ(steps[endA].Stream->InputFile, a);
    for (size_t i = 0; i < endA; ++i) ASSERT_EQ(steps[i].Stream->InputFile, a) << i;
    // The loop stops before the last step, which is part_b's end marker.
    for (size_t i = endA + 1; i + 1 < steps.size(); ++i) {
        ASSERT_FALSE(steps[i].EndOfInput) << i;
        ASSERT_EQ(steps[i].Stream->InputFile, b) << i;
    }
    EXPECT_TRUE(steps.back().EndOfInput);
    EXPECT_EQ(steps.back().Stream->InputFile, b);

    // The second part's clock starts at its own beginning, without a gap from the first part.
    std::map<int, int> counts;
    std::map<int, bool> seen;
    for (size_t i = 0; i + 1 < steps.size(); ++i) {
        if (steps[i].EndOfInput) continue;
        const int idx = steps[i].Stream->Index;
        ++counts[idx];
        // Delta stays between 0 and 100 ms for every packet in both parts.
        EXPECT_GE(steps[i].Delta, 0) << i;
        EXPECT_LT(steps[i].Delta, 100000) << i;
        // Each of the four stream indices starts at CurrentTime 0 with Delta 0, so part_b's clock
        // does not carry on from part_a's.
        if (!seen[idx]) {
            EXPECT_EQ(steps[i].CurrentTime, 0) << idx;
            EXPECT_EQ(steps[i].Delta, 0) << idx;
            seen[idx] = true;
        }
    }
    const std::map<int, int> probeA = ProbePacketCounts(TitleSetFixture("part_a.mkv"));
    const std::map<int, int> probeB = ProbePacketCounts(TitleSetFixture("part_b.mkv"));
    EXPECT_EQ(counts[0], probeA.at(0));
    EXPECT_EQ(counts[1], probeA.at(1));
    EXPECT_EQ(counts[2], probeB.at(0));
    EXPECT_EQ(counts[3], probeB.at(1));
    // part_b is 0.6 s at 25 fps: 15 frames, the last starting at 14 × 40000 = 560000 µs.
    EXPECT_NEAR(static_cast<double>(Ts->Streams[2].LastTime), 560000, 1000);
    // Finished stays finished.
    TAvPacketPtr pkt = MakeAvPacket();
    // delta and end are preset to other values to show a call after the end returns null and sets
    // end back to false.
    std::int64_t delta = 1;
    bool end = true;
    EXPECT_EQ(Ts->ReadNextPacket(pkt.get(), delta, end), nullptr);
    EXPECT_FALSE(end);
}

TEST_F(TitleSet, SeparateInputsAreInterleavedByTime) {
    // A video file and an audio file of the same title, neither continuing the other.
    TAv_input_file* v = Add(TitleSetFixture("video_only.mkv"));
    // The title set has no other audio input; this one gives the second of the two DVD streams.
    TAv_input_file* a = Add(Fixture("tone.mp2"));
    ASSERT_TRUE(v && a) << Log->All();
    EXPECT_EQ(a->VobId, 1);  // no video: the number of the last video input
    KeepAll();
    EXPECT_EQ(Ts->NumberDvdStreams(), 2);

    const std::vector<TReadStep> steps = ReadAll();
    // 40000 µs is one frame at 25 fps, the allowed lag behind the latest time seen.
    std::int64_t latest = 0;
    std::map<const TAv_input_file*, int> counts;
    int ends = 0;
    for (const auto& s : steps) {
        if (s.EndOfInput) {
            ++ends;
            continue;
        }
        ++counts[s.Stream->InputFile];
        // Each packet is at most one packet period behind the latest time delivered.
        EXPECT_GE(s.CurrentTime, latest - 40000);
        latest = std::max(latest, s.CurrentTime);
    }
    // One end-of-input step for each of the two inputs.
    EXPECT_EQ(ends, 2);
    EXPECT_EQ(counts[v], ProbePacketCounts(TitleSetFixture("video_only.mkv")).at(0));
    EXPECT_EQ(counts[a], ProbePacketCounts(Fixture("tone.mp2")).at(0));
    // Half-way through, both inputs have been read from.
    std::map<const TAv_input_file*, int> firstHalf;
    // Counts steps in the first half of the sequence; both inputs must appear more than five times
    // there.
    for (size_t i = 0; i < steps.size() / 2; ++i) ++firstHalf[steps[i].Stream->InputFile];
    EXPECT_GT(firstHalf[v], 5);
    EXPECT_GT(firstHalf[a], 5);
}

TEST_F(TitleSet, AnInputThatDoesNotOpenIsReportedAndNotKept) {
    TempDir dir;
    // 64 bytes of 0x01 form no media file; missing.avi is never created.
    WriteFile(dir.file("junk.bin"), std::string(64, '\x01'));
    TAv_input_file* first = Add(TitleSetFixture("part_a.mkv"));
    ASSERT_NE(first, nullptr);
    const int streams = Ts->Streams.Count();
    for (const std::string& name : {dir.file("junk.bin"), dir.file("missing.avi")}) {
        // Each failure returns null, even with a predecessor given.
        EXPECT_EQ(Add(name, first), nullptr);
        EXPECT_TRUE(Log->Contains(EVT_ERROR, "Input file \"" + name + "\" can't be opened")) << Log->All();
    }
    // Failed inputs leave the input list, stream list, last input, VOB counter and part_a's
    // successor links unchanged.
    EXPECT_EQ(Ts->InputFiles.Count(), 1);
    EXPECT_EQ(Ts->Streams.Count(), streams);
    EXPECT_EQ(Ts->LastInput, first);
    EXPECT_EQ(Ts->VobCounter, 1);
    EXPECT_EQ(Ts->Streams[0].Successor, nullptr);
}

TEST_F(TitleSet, SizesDurationsAndFrameRateChoice) {
    TFileCluster files;
    MakeCluster(files, Fixture("multi.mkv"));
    // A user duration and a frame rate given by the caller replace the input's own.
    TAv_input_file* in = Ts->AddInputFile(files, 30000, 1001, nullptr, 5000000);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->UserDuration, 5000000);
    EXPECT_EQ(in->FrameRateNum, 30000);
    EXPECT_EQ(in->FrameRateDen, 1001);
    // FrameDuration stays 40000 µs, one frame at the file's 25 fps, even though the rate fields
    // take 30000/1001 ≈ 29.97.
    EXPECT_EQ(in->FrameDuration, 40000);
    EXPECT_NEAR(Ts->FrameRate, 29.97f, 0.01f);
    EXPECT_EQ(Ts->TotalDuration(), 5000000);
    EXPECT_EQ(Ts->ExpectedDuration(), 5000000);
    // TotalFileSize matches the size of multi.mkv on disk.
    EXPECT_EQ(Ts->TotalFileSize(), static_cast<std::int64_t>(fs::file_size(Fixture("multi.mkv"))));
    // BytesRead equals the current position of the input's read stream.
    EXPECT_EQ(Ts->BytesRead(), in->ReadStream()->Position());

    // mp2 stereo is encoded at 192 kbit/s, and so is the AC-3 stream: at 44.1 kHz the DVD
    // does not take it as it is.
    EXPECT_EQ(Ts->AudioBitRate(), 192000 + 192000);
    // 5000 ms × 384000 bit/s / 1000 / 8 = 240000 bytes for the 5 s user duration.
    EXPECT_EQ(Ts->AudioSize(), 5000 * (192000 + 192000) / 1000 / 8);

    // Without a user duration the input's own duration is taken.
    Tav_titleset other;
    TFileCluster again;
    MakeCluster(again, Fixture("multi.mkv"));
    TAv_input_file* own = other.AddInputFile(again, 0, 0, nullptr, AvTimeMissing);
    ASSERT_NE(own, nullptr);
    // With AvTimeMissing, UserDuration takes the input's own duration and the frame rate stays at
    // the file's 25.
    EXPECT_EQ(own->UserDuration, own->Duration);
    EXPECT_EQ(other.TotalDuration(), own->Duration);
    EXPECT_EQ(own->FrameRateNum, 25);
}

}  // namespace
