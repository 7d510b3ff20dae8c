// Opening real media files made by the ffmpeg tool and checking what the input sees
// against ffprobe's view of the same files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/inputs/U_av_inputs.h"
#include "tests/support/AvTestSupport.h"
#include "tests/support/TempDir.h"

using namespace orv;
using namespace orv::test;

namespace {

// One packet reduced to plain values. The defaulted operator== compares every field, payload bytes
// included, so two vectors of these are equal only when the streams, timestamps, sizes and
// contents all match in order.
struct PacketInfo {
    int Stream;
    std::int64_t Pts, Dts;
    int Size;
    std::string Data;
    bool operator==(const PacketInfo&) const = default;
};

// Every test first needs the av libraries loaded and the fixture directory present. SetUp asserts
// both, so a test stops before it touches an input when either is missing.
class InputFile : public ::testing::Test {
protected:
    void SetUp() override {
        std::string msg;
        ASSERT_TRUE(EnsureAvLoaded(&msg)) << msg;
        ASSERT_FALSE(FixtureDir().empty());
    }

    // An input over File (with its numbered parts when Collect); opened when Open.
    std::unique_ptr<TAv_input_file> Make(const std::string& File, bool Collect = false) {
        auto in = std::make_unique<TAv_input_file>();
        // Log is replaced on each Make, so it always refers to the most recently made input. In a
        // test that makes two inputs, the log lines it checks belong to the second one.
        Log = std::make_unique<TLogCollector>(*in);
        TFileCluster c;
        // When Collect is set, the numbered parts next to File are added as further members of the
        // cluster.
        MakeCluster(c, File, Collect);
        in->SetFiles(c);
        return in;
    }
    std::unique_ptr<TAv_input_file> OpenInput(const std::string& File, bool Collect = false) {
        auto in = Make(File, Collect);
        // EXPECT rather than ASSERT, so a failed open still hands back the input for further
        // checks; the collector's text is printed on failure.
        EXPECT_TRUE(in->Open()) << Log->All();
        return in;
    }

    // Reads every remaining packet of In, in order, through one reused packet. Each payload is
    // copied into PacketInfo::Data before the next read overwrites the packet, so the vectors from
    // two inputs can be compared afterwards. The packet is freed once, when ReadPacket first
    // returns false.
    static std::vector<PacketInfo> ReadAll(TAv_input_file& In) {
        std::vector<PacketInfo> r;
        AVPacket* p = AvCodec.av_packet_alloc();
        while (In.ReadPacket(p)) {
            r.push_back(PacketInfo{p->stream_index, p->pts, p->dts, p->size,
                                   std::string(reinterpret_cast<const char*>(p->data), static_cast<size_t>(p->size))});
        }
        AvCodec.av_packet_free(&p);
        return r;
    }

    // Converts a stream timestamp written as text into microseconds, using that stream's "num/den"
    // time base, which is split at the slash. For example, time base "1/90000" and value "126000"
    // give 126000 × 1000000 / 90000 = 1400000.
    static std::int64_t Microseconds(const TProbeMap& M, int Stream, const std::string& Value) {
        const std::string tb = M.at("streams.stream." + std::to_string(Stream) + ".time_base");
        AVRational r{std::stoi(tb.substr(0, tb.find('/'))), std::stoi(tb.substr(tb.find('/') + 1))};
        return AvUtil.av_rescale_q(std::stoll(Value), r, AVRational{1, AV_TIME_BASE});
    }

    // The smallest presentation time of every stream in ffprobe's packet list, in microseconds.
    static std::map<int, std::int64_t> ProbeFirstPts(const TProbeMap& M) {
        std::map<int, std::int64_t> first;
        // Walks packet indices from 0 until no stream_index key exists. Packets whose pts is "N/A"
        // are skipped, and a stream keeps only its smallest time.
        for (int i = 0;; ++i) {
            const std::string k = "packets.packet." + std::to_string(i) + ".";
            auto s = M.find(k + "stream_index");
            if (s == M.end()) break;
            const std::string pts = M.at(k + "pts");
            if (pts == "N/A") continue;
            int si = std::stoi(s->second);
            std::int64_t us = Microseconds(M, si, pts);
            if (!first.count(si) || us < first[si]) first[si] = us;
        }
        return first;
    }

    std::unique_ptr<TLogCollector> Log;
};

TEST_F(InputFile, MatroskaWithTwoAudioStreamsSubtitlesAndAFontAgreesWithFfprobe) {
    const std::string file = Fixture("multi.mkv");
    const TProbeMap probe = FfProbe(file, false);
    auto in = OpenInput(file);
    ASSERT_TRUE(in->Opened);
    // The input's stream count must match ffprobe's, so the per-stream loop below cannot index
    // past either side.
    ASSERT_EQ(in->StreamCount(), std::stoi(probe.at("format.nb_streams")));
    // Maps ffprobe's codec_type words to the library's media types, so each stream's kind can be
    // compared directly.
    std::map<std::string, AVMediaType> kinds = {{"video", AVMEDIA_TYPE_VIDEO},
                                               {"audio", AVMEDIA_TYPE_AUDIO},
                                               {"subtitle", AVMEDIA_TYPE_SUBTITLE},
                                               {"attachment", AVMEDIA_TYPE_ATTACHMENT}};
    for (int i = 0; i < in->StreamCount(); ++i)
        EXPECT_EQ(in->FormatContext->streams[i]->codecpar->codec_type,
                  kinds.at(probe.at("streams.stream." + std::to_string(i) + ".codec_type")))
            << i;
    EXPECT_EQ(in->FormatName(), "matroska,webm");
    EXPECT_FALSE(in->IsMpegTs);
    EXPECT_TRUE(in->HasVideo);
    EXPECT_EQ(in->VideoCount, 1);
    EXPECT_EQ(in->VideoStream, 0);
    EXPECT_EQ(in->AudioCount, 2);
    EXPECT_EQ(in->AudioStreams[0], 1);
    EXPECT_EQ(in->AudioStreams[1], 2);
    EXPECT_EQ(in->SubtitleCount, 1);
    EXPECT_EQ(in->SubtitleStreams[0], 3);
    // AudioStream takes a position in the audio list, not a stream number: position 1 is stream 2,
    // and position 2 lies past the two audio streams, giving nullptr.
    EXPECT_EQ(in->AudioStream(1), in->FormatContext->streams[2]);
    EXPECT_EQ(in->AudioStream(2), nullptr);
    EXPECT_EQ(in->AudioStream(1)->codecpar->ch_layout.nb_channels, std::stoi(probe.at("streams.stream.2.channels")));
    EXPECT_EQ(in->Width, 160);
    EXPECT_EQ(in->Height, 120);
    EXPECT_EQ(in->PixelFormat, AV_PIX_FMT_YUV420P);
    // 160 / 120 gives 4/3, so a square-pixel picture's ratio is expected.
    EXPECT_NEAR(in->AspectRatio, 4.0 / 3.0, 1e-9);
    EXPECT_EQ(in->FrameRateNum, 25);
    EXPECT_EQ(in->FrameRateDen, 1);
    EXPECT_FLOAT_EQ(in->FrameRate(), 25.0f);
    // One frame at 25/1 fps lasts 1000000 / 25 = 40000 microseconds.
    EXPECT_EQ(in->FrameDuration, 40000);
    EXPECT_NEAR(static_cast<double>(in->Duration) / 1e6, std::stod(probe.at("format.duration")), 1e-3);
    // DurationAsDateTime counts in days, so multiplying by 86400 gives seconds to compare with
    // ffprobe's duration.
    EXPECT_NEAR(in->DurationAsDateTime() * 86400.0, std::stod(probe.at("format.duration")), 1e-3);
    EXPECT_EQ(in->GetDuration(), in->Duration);
    // A user duration overrides the file's. Setting -1 afterwards brings back the duration read
    // from the file.
    in->SetUserDuration(5000000);
    EXPECT_EQ(in->GetDuration(), 5000000);
    in->SetUserDuration(-1);
    EXPECT_EQ(in->GetDuration(), in->Duration);

    EXPECT_TRUE(Log->Contains(EVT_INFO, "Opening file \"" + file + "\"")) << Log->All();
    EXPECT_TRUE(Log->Contains(EVT_INFO, "5 Stream(s) found - est. duration 00:00:02.02")) << Log->All();
    EXPECT_TRUE(Log->Contains(EVT_INFO, "Stream #1 - Audio: mp2")) << Log->All();
    // Stream 4 has the attachment media type, whose numeric value 4 appears in the warning.
    EXPECT_TRUE(Log->Contains(EVT_WARNING, "Stream #4 (unknown): skipped (codec type 4)")) << Log->All();
    EXPECT_NE(in->StreamDescription(0).find("Video: mpeg4"), std::string::npos);
    // The log's line names the frame rate, never the library's time base of a bare context.
    EXPECT_EQ(in->StreamDescription(0).find("0/1"), std::string::npos) << in->StreamDescription(0);
    EXPECT_NE(in->StreamDescription(0).find(" fps"), std::string::npos) << in->StreamDescription(0);
    // Indices one past the last stream and below zero both give the same fixed text instead of a
    // description.
    EXPECT_EQ(in->StreamDescription(in->StreamCount()), "Not a valid stream");
    EXPECT_EQ(in->StreamDescription(-1), "Not a valid stream");
}

TEST_F(InputFile, ScanStartTimesFindsTheDelayedAudioAndTheStartPosition) {
    const std::string file = Fixture("delayed.ts");
    const TProbeMap probe = FfProbe(file, true);
    auto in = OpenInput(file);
    EXPECT_TRUE(in->IsMpegTs);
    EXPECT_EQ(in->FormatName(), "mpegts");
    // StartPosition is in microseconds; ffprobe reports start_time in seconds.
    EXPECT_NEAR(static_cast<double>(in->StartPosition) / 1e6, std::stod(probe.at("format.start_time")), 1e-6);
    ASSERT_TRUE(in->ScanStartTimes());
    EXPECT_TRUE(in->StartTimesScanned);
    const auto first = ProbeFirstPts(probe);
    ASSERT_EQ(first.size(), 2u);
    // The base is the earlier of the two streams' first times. Each stream's first pts is then
    // reported relative to it, so the earlier stream reads 0 and the audio reads its delay.
    const std::int64_t base = std::min(first.at(0), first.at(1));
    EXPECT_EQ(in->FirstPtsBase, base);
    EXPECT_EQ(in->GetFirstPts(0), first.at(0) - base);
    EXPECT_EQ(in->GetFirstPts(1), first.at(1) - base);
    EXPECT_NEAR(static_cast<double>(in->GetFirstPts(1)), 400000.0, 50000.0);
    // Entries of streams that do not exist are 0; numbers wrap at 48.
    EXPECT_EQ(in->GetFirstPts(7), 0);
    EXPECT_EQ(in->GetFirstPts(49), in->GetFirstPts(1));
}

TEST_F(InputFile, ReadingStartsWithTheFilesFirstPacket) {
    // Also for a transport stream that starts later than 0 with reordered pictures.
    for (const char* name : {"delayed.ts", "multi.mkv", "whole.avi"}) {
        // Passing true makes FfProbe list packets as well, which supplies the packets.packet.N
        // keys read below.
        const TProbeMap probe = FfProbe(Fixture(name), true);
        auto in = OpenInput(Fixture(name));
        const auto packets = ReadAll(*in);
        // Only the first eight packets are compared with ffprobe's list. dts is checked only where
        // ffprobe knows it, and pts is not checked at all.
        ASSERT_GE(packets.size(), 8u) << name;
        for (int i = 0; i < 8; ++i) {
            const std::string k = "packets.packet." + std::to_string(i) + ".";
            EXPECT_EQ(packets[static_cast<size_t>(i)].Stream, std::stoi(probe.at(k + "stream_index"))) << name << i;
            EXPECT_EQ(packets[static_cast<size_t>(i)].Size, std::stoi(probe.at(k + "size"))) << name << i;
            const std::string dts = probe.at(k + "dts");
            if (dts != "N/A") {
                EXPECT_EQ(packets[static_cast<size_t>(i)].Dts, std::stoll(dts)) << name << i;
            }
        }
    }
}

TEST_F(InputFile, ScanStartTimesIgnoresSubtitleTimes) {
    const std::string file = Fixture("multi.mkv");
    const auto first = ProbeFirstPts(FfProbe(file, true));
    auto in = OpenInput(file);
    ASSERT_TRUE(in->ScanStartTimes());
    // The base is taken over streams 0 to 2 only. The subtitle stream 3 takes no part, as the
    // expectation on GetFirstPts(3) shows.
    const std::int64_t base = std::min({first.at(0), first.at(1), first.at(2)});
    EXPECT_EQ(in->FirstPtsBase, base);
    for (int s : {0, 1, 2}) EXPECT_EQ(in->GetFirstPts(s), first.at(s) - base) << s;
    EXPECT_EQ(in->GetFirstPts(3), 0);  // subtitle
}

TEST_F(InputFile, SplitPartsGiveTheSamePacketsAsTheWholeFile) {
    auto whole = OpenInput(Fixture("whole.avi"));
    // Collect is true, so split.avi and its numbered parts are opened as one cluster; Log now
    // refers to this input.
    auto split = OpenInput(Fixture("split.avi"), true);
    ASSERT_EQ(split->Files.Count(), 3);
    EXPECT_TRUE(Log->Contains(EVT_INFO, "Cluster of files opened:"));
    EXPECT_TRUE(Log->Contains(EVT_INFO, "#2 - \"split.avi.001\""));
    EXPECT_TRUE(Log->Contains(EVT_INFO, "#3 - \"split.avi.002\""));
    // The parts' sizes add up to exactly the whole file's byte count.
    EXPECT_EQ(split->ReadFiles.TotalSize(), static_cast<std::int64_t>(std::filesystem::file_size(Fixture("whole.avi"))));
    const auto a = ReadAll(*whole);
    const auto b = ReadAll(*split);
    // Both readers stopped at end of file rather than on a read error.
    EXPECT_EQ(whole->LastResult, AVERROR_EOF);
    EXPECT_EQ(split->LastResult, AVERROR_EOF);
    ASSERT_FALSE(a.empty());
    // Uses PacketInfo's operator==, so every packet's payload must match across the part
    // boundaries.
    EXPECT_TRUE(a == b);
    // And as many packets as ffprobe lists.
    const TProbeMap probe = FfProbe(Fixture("whole.avi"), true);
    int n = 0;
    while (probe.count("packets.packet." + std::to_string(n) + ".size")) ++n;
    EXPECT_EQ(static_cast<int>(a.size()), n);
}

TEST_F(InputFile, AudioOnlyFile) {
    const std::string file = Fixture("tone.mp2");
    const TProbeMap probe = FfProbe(file, false);
    auto in = OpenInput(file);
    EXPECT_FALSE(in->HasVideo);
    EXPECT_EQ(in->VideoStream, -1);
    EXPECT_EQ(in->StreamCount(), 1);
    EXPECT_EQ(in->AudioCount, 1);
    EXPECT_EQ(in->AudioStream(0)->codecpar->sample_rate, std::stoi(probe.at("streams.stream.0.sample_rate")));
    EXPECT_NEAR(static_cast<double>(in->Duration) / 1e6, std::stod(probe.at("format.duration")), 0.05);
    EXPECT_EQ(in->MeasureDuration(), 0);  // only the main video is measured
    EXPECT_TRUE(in->DurationMeasured);
    // got starts true so the check below shows that DecodeVideoFrame clears it when there is no
    // video to decode.
    TAvFramePtr pic = MakeAvFrame();
    bool got = true;
    TAvPacketPtr pkt = MakeAvPacket();
    ASSERT_TRUE(in->ReadPacket(pkt.get()));
    EXPECT_FALSE(in->DecodeVideoFrame(pkt.get(), pic.get(), got));
    EXPECT_FALSE(got);
}

TEST_F(InputFile, StartTimesFromASeparateOpeningLeaveTheInputAtItsFirstPacket) {
    const std::string file = Fixture("delayed.ts");
    // Three separate openings of one file: one scanned, one only read to get the untouched packet
    // list, and the one under test.
    auto scanned = OpenInput(file);
    ASSERT_TRUE(scanned->ScanStartTimes());
    auto fresh = OpenInput(file);
    const std::vector<PacketInfo> expected = ReadAll(*fresh);

    auto in = OpenInput(file);
    TFileCluster c;
    MakeCluster(c, file, false);
    // Start times come from a second opening of cluster c, so this input's own read position is
    // not moved.
    ASSERT_TRUE(in->TakeStartTimesFrom(c));
    EXPECT_TRUE(in->StartTimesScanned);
    EXPECT_EQ(in->FirstPtsBase, scanned->FirstPtsBase);
    EXPECT_EQ(in->FirstDtsBase, scanned->FirstDtsBase);
    for (int i = 0; i < in->StreamCount(); ++i) {
        EXPECT_EQ(in->GetFirstPts(i), scanned->GetFirstPts(i)) << i;
        EXPECT_EQ(in->GetFirstDts(i), scanned->GetFirstDts(i)) << i;
    }
    // Nothing was read from this input: every packet is still there, from the first.
    EXPECT_EQ(ReadAll(*in), expected);

    // A cluster whose only file does not exist gives no start times and returns false.
    TFileCluster missing;
    missing.AddFile(file + ".missing", -1);
    EXPECT_FALSE(in->TakeStartTimesFrom(missing));
}

TEST_F(InputFile, CoverArtIsNotAVideoStream) {
    auto in = OpenInput(Fixture("cover.mp3"));
    EXPECT_EQ(in->StreamCount(), 2);
    // The attached picture is counted as a stream but not as video, so no main video stream is
    // chosen.
    EXPECT_FALSE(in->HasVideo);
    EXPECT_EQ(in->VideoCount, 0);
    EXPECT_EQ(in->VideoStream, -1);
    EXPECT_EQ(in->AudioCount, 1);
    EXPECT_TRUE(Log->Contains(EVT_WARNING, "Stream #1 (video): attached picture skipped")) << Log->All();
}

TEST_F(InputFile, TheLargestPictureIsTheMainVideoInEitherOrder) {
    for (const char* name : {"two_small_first.mkv", "two_large_first.mkv"}) {
        auto in = OpenInput(Fixture(name));
        EXPECT_EQ(in->VideoCount, 2) << name;
        EXPECT_EQ(in->Width, 720) << name;
        EXPECT_EQ(in->Height, 576) << name;
        EXPECT_EQ(in->FormatContext->streams[in->VideoStream]->codecpar->width, 720) << name;
        // The 720×576 stream is chosen whatever its position: index 1 when the small stream comes
        // first, index 0 otherwise.
        EXPECT_EQ(in->VideoStream, std::string(name) == "two_small_first.mkv" ? 1 : 0) << name;
    }
}

TEST_F(InputFile, MeasureDurationSumsTheVideoPacketsAndRewinds) {
    const std::string file = Fixture("whole.avi");
    auto in = OpenInput(file);
    const auto firstRead = ReadAll(*in);
    // The input was read to its end, so it is sought back to the start before measuring.
    ASSERT_TRUE(in->Seek(0));
    int calls = 0;
    std::int64_t lastDone = 0;
    // Each progress call must name this input, report a position no larger than the total, and
    // never let the measured amount shrink.
    in->OnProgress = [&](TObject* sender, std::int64_t pos, std::int64_t total, std::int64_t done) {
        EXPECT_EQ(sender, in.get());
        EXPECT_LE(pos, total);
        EXPECT_GE(done, lastDone);
        lastDone = done;
        ++calls;
    };
    const std::int64_t d = in->MeasureDuration();
    EXPECT_TRUE(in->DurationMeasured);
    // The video packets sum to 2000000 microseconds, and progress is reported 50 times during the
    // pass.
    EXPECT_EQ(d, 2000000);
    EXPECT_EQ(calls, 50);
    // Sought back to the start: the same packets again.
    in->OnProgress = nullptr;
    // After measuring, the input is back at its first packet, so a full read gives the same
    // packets as before.
    EXPECT_TRUE(ReadAll(*in) == firstRead);
}

TEST_F(InputFile, MeasureDurationAbortedEarlyExtrapolatesFromTheReadPosition) {
    auto in = OpenInput(Fixture("whole.avi"));
    std::int64_t atPos = 0, atTotal = 0, atDone = 0;
    in->OnProgress = [&](TObject*, std::int64_t pos, std::int64_t total, std::int64_t done) {
        // Fires once, at the first report at or past a third of the total (atPos still 0), and
        // aborts the measurement there.
        if (pos * 3 >= total && atPos == 0) {
            atPos = pos;
            atTotal = total;
            atDone = done;
            in->Abort();
        }
    };
    const std::int64_t d = in->MeasureDuration();
    ASSERT_GT(atPos, 0);
    EXPECT_FALSE(in->DurationMeasured);
    // Extrapolates the amount done at the abort by total / position. For example, 700000
    // microseconds done at position 100 of 300 gives 2100000. The product is formed in double to
    // keep it from overflowing.
    EXPECT_EQ(d, static_cast<std::int64_t>(static_cast<double>(atDone) * atTotal / atPos));
    EXPECT_GT(d, atDone);
}

TEST_F(InputFile, DecodesPicturesAsPlanarYuv420LikeTheFfmpegTool) {
    struct Case {
        const char* File;
        int W, H;
        bool Converted;
    };
    // whole.avi is already planar 4:2:0; rgb.mkv is not, so its pictures are converted and
    // compared only approximately.
    for (const Case& c : {Case{"whole.avi", 160, 120, false}, Case{"rgb.mkv", 64, 48, true}}) {
        auto in = OpenInput(Fixture(c.File));
        ASSERT_TRUE(in->OpenDecoders());
        EXPECT_TRUE(in->DecodersOpen);
        EXPECT_EQ(in->PixelFormat == AV_PIX_FMT_YUV420P, !c.Converted);
        TAvPacketPtr pkt = MakeAvPacket();
        TAvFramePtr pic = MakeAvFrame();
        bool got = false;
        while (!got && in->ReadPacket(pkt.get()))
            if (pkt->stream_index == in->VideoStream) {
                ASSERT_TRUE(in->DecodeVideoFrame(pkt.get(), pic.get(), got));
            }
        // Feeding nullptr drains pictures the decoder still holds. Sixteen tries bound the wait.
        for (int i = 0; !got && i < 16; ++i) ASSERT_TRUE(in->DecodeVideoFrame(nullptr, pic.get(), got));
        ASSERT_TRUE(got) << c.File;
        EXPECT_EQ(pic->format, AV_PIX_FMT_YUV420P);
        EXPECT_EQ(pic->width, c.W);
        EXPECT_EQ(pic->height, c.H);
        // The tool's first picture in the same format.
        std::string ref;
        ASSERT_EQ(RunTool({"ffmpeg", "-nostdin", "-v", "error", "-i", Fixture(c.File), "-map", "0:v:0", "-frames:v",
                           "1", "-f", "rawvideo", "-pix_fmt", "yuv420p", "-"},
                          &ref),
                  0);
        // A 4:2:0 picture has a full-size luma plane and two quarter-size chroma planes: for
        // 160×120, 19200 + 2 × 4800 = 28800 bytes.
        ASSERT_EQ(ref.size(), static_cast<size_t>(c.W * c.H * 3 / 2));
        std::string mine;
        for (int plane = 0; plane < 3; ++plane) {
            // Chroma planes are half as wide and half as high. Each row is copied without its
            // linesize padding so the layout matches the tool's tightly packed output.
            const int w = plane ? c.W / 2 : c.W, h = plane ? c.H / 2 : c.H;
            for (int y = 0; y < h; ++y)
                mine.append(reinterpret_cast<const char*>(pic->data[plane] + y * pic->linesize[plane]),
                            static_cast<size_t>(w));
        }
        if (!c.Converted) {
            EXPECT_TRUE(mine == ref) << c.File;
        } else {
            double diff = 0;
            for (size_t i = 0; i < ref.size(); ++i)
                diff += std::abs(static_cast<int>(static_cast<unsigned char>(mine[i])) -
                                 static_cast<int>(static_cast<unsigned char>(ref[i])));
            // Converted pictures pass when their mean absolute byte difference from the tool's
            // output is under 2.
            EXPECT_LT(diff / static_cast<double>(ref.size()), 2.0) << c.File;
        }
        in->CloseDecoders();
        EXPECT_FALSE(in->DecodersOpen);
        // Decoders open again after being closed.
        EXPECT_TRUE(in->OpenDecoders());
    }
}

TEST_F(InputFile, AudioComesOutAsInterleaved16BitLikeTheFfmpegTool) {
    const std::string file = Fixture("multi.mkv");
    for (int n : {0, 1}) {  // mp2 (planar 16-bit) and ac3 (planar float)
        auto in = OpenInput(file);
        ASSERT_TRUE(in->OpenDecoders());
        const int stream = in->AudioStreams[static_cast<size_t>(n)];
        // Each stream has its own decoder. DecodeAudio appends interleaved 16-bit samples to the
        // given vector.
        TAvDecoder* dec = in->Decoder(stream);
        ASSERT_NE(dec, nullptr);
        std::vector<std::uint8_t> samples;
        TAvPacketPtr pkt = MakeAvPacket();
        while (in->ReadPacket(pkt.get()))
            if (pkt->stream_index == stream) {
                ASSERT_GE(dec->DecodeAudio(pkt.get(), samples), 0);
            }
        // A null packet flushes the decoder's remaining samples into the vector.
        ASSERT_GE(dec->DecodeAudio(nullptr, samples), 0);
        std::string ref;
        ASSERT_EQ(RunTool({"ffmpeg", "-nostdin", "-v", "error", "-i", file, "-map", "0:a:" + std::to_string(n), "-f",
                           "s16le", "-"},
                          &ref),
                  0);
        ASSERT_FALSE(samples.empty());
        // Both the length and every byte must equal the tool's s16le output.
        EXPECT_EQ(samples.size(), ref.size()) << n;
        EXPECT_TRUE(std::string(samples.begin(), samples.end()) == ref) << n;
    }
}

TEST_F(InputFile, SeekLandsNearTheWantedTime) {
    auto in = OpenInput(Fixture("whole.avi"));
    // Seeks to one second. The first video packet read afterwards must lie within 0.4 to 1.6
    // seconds of it, allowing for landing on a nearby key picture.
    ASSERT_TRUE(in->Seek(1000000));
    TAvPacketPtr pkt = MakeAvPacket();
    bool found = false;
    while (!found && in->ReadPacket(pkt.get())) {
        if (pkt->stream_index != in->VideoStream) continue;
        found = true;
        const AVStream* st = in->FormatContext->streams[in->VideoStream];
        const std::int64_t t = AvUtil.av_rescale_q(pkt->dts, st->time_base, AVRational{1, AV_TIME_BASE});
        EXPECT_GE(t, 400000);
        EXPECT_LE(t, 1600000);
    }
    EXPECT_TRUE(found);
}

TEST_F(InputFile, AFileNamedLikeAFormatIsOpenedWithThatFormatWithoutProbing) {
    TempDir dir;
    // A transport stream named "mpegts" opens as one; named "matroska" it is forced to the
    // wrong demuxer and fails.
    std::filesystem::copy_file(Fixture("delayed.ts"), dir.file("mpegts"));
    std::filesystem::copy_file(Fixture("delayed.ts"), dir.file("MATROSKA"));
    std::filesystem::copy_file(Fixture("delayed.ts"), dir.file("movie.avi"));
    {
        auto in = OpenInput(dir.file("mpegts"));
        EXPECT_TRUE(in->IsMpegTs);
    }
    {
        auto in = OpenInput(dir.file("movie.avi"));  // probed by content
        EXPECT_EQ(in->FormatName(), "mpegts");
    }
    {
        // Make rather than OpenInput, because this open is expected to fail.
        auto in = Make(dir.file("MATROSKA"));
        EXPECT_FALSE(in->Open());
        EXPECT_FALSE(in->Opened);
        // After the failure the input still reports the format it was forced to use.
        EXPECT_EQ(in->FormatName(), "matroska,webm");
        EXPECT_TRUE(Log->Contains(EVT_ERROR, "] - Cannot open input file \"" + dir.file("MATROSKA") + "\""))
            << Log->All();
        EXPECT_TRUE(Log->Contains(EVT_ERROR, "[Code 0x")) << Log->All();
    }
}

TEST_F(InputFile, FailuresAreReportedAndLeaveTheInputClosed) {
    TempDir dir;
    // 4096 zero bytes give no recognisable format, so opening fails.
    WriteFile(dir.file("zeros.bin"), std::string(4096, '\0'));
    {
        auto in = Make(dir.file("zeros.bin"));
        EXPECT_FALSE(in->Open());
        EXPECT_TRUE(Log->Contains(EVT_ERROR, "Cannot determine format of input file \"" + dir.file("zeros.bin") + "\""))
            << Log->All();
        // After a failed open the input reports no streams, the "unknown" format, and no packets.
        EXPECT_EQ(in->StreamCount(), 0);
        EXPECT_EQ(in->FormatName(), "unknown");
        TAvPacketPtr pkt = MakeAvPacket();
        EXPECT_FALSE(in->ReadPacket(pkt.get()));
    }
    {
        auto in = Make(dir.file("missing.avi"));
        EXPECT_FALSE(in->Open());
        EXPECT_FALSE(Log->Lines.empty());
        // Opening a missing file ends with an error entry in the log.
        EXPECT_EQ(Log->Lines.back().Severity, EVT_ERROR);
    }
    {
        // A file that changed after it was added to the set.
        std::filesystem::copy_file(Fixture("tone.mp2"), dir.file("tone.mp2"));
        auto in = Make(dir.file("tone.mp2"));
        // The file gains one byte after it was added to the cluster, so Open sees a mismatch and
        // refuses.
        WriteFile(dir.file("tone.mp2"), ReadFile(Fixture("tone.mp2")) + "x");
        EXPECT_FALSE(in->Open());
        EXPECT_TRUE(Log->Contains(EVT_ERROR, "missing or modified")) << Log->All();
    }
    {
        // Truncated in the middle: opens, reads to its end without failing hard.
        const std::string whole = ReadFile(Fixture("multi.mkv"));
        // Keeps only the first half of the file's bytes.
        WriteFile(dir.file("cut.mkv"), whole.substr(0, whole.size() / 2));
        auto in = Make(dir.file("cut.mkv"));
        ASSERT_TRUE(in->Open()) << Log->All();
        ASSERT_TRUE(in->OpenDecoders());
        TAvPacketPtr pkt = MakeAvPacket();
        TAvFramePtr pic = MakeAvFrame();
        bool got;
        int packets = 0;
        while (in->ReadPacket(pkt.get())) {
            ++packets;
            if (pkt->stream_index == in->VideoStream) in->DecodeVideoFrame(pkt.get(), pic.get(), got);
        }
        // The truncated file still yields at least one packet before reading stops.
        EXPECT_GT(packets, 0);
    }
}

TEST_F(InputFile, ReopensAfterClose) {
    auto in = OpenInput(Fixture("tone.mp2"));
    // Close empties the stream and audio counts and stops reading; a later Open fills them again.
    in->Close();
    EXPECT_FALSE(in->Opened);
    EXPECT_EQ(in->StreamCount(), 0);
    EXPECT_EQ(in->AudioCount, 0);
    TAvPacketPtr pkt = MakeAvPacket();
    EXPECT_FALSE(in->ReadPacket(pkt.get()));
    ASSERT_TRUE(in->Open());
    EXPECT_EQ(in->AudioCount, 1);
    EXPECT_TRUE(in->ReadPacket(pkt.get()));
}

TEST_F(InputFile, CreatedWithOneChapterAtZero) {
    // Checks the defaults of an input that was never given files or opened.
    TAv_input_file in;
    ASSERT_EQ(in.Chapters.Count(), 1);
    EXPECT_EQ(in.Chapters[0].Time, 0);
    EXPECT_EQ(in.ThreadCount, 1);
    EXPECT_EQ(in.WorkaroundBugs, 1);
    EXPECT_EQ(in.UserDuration, AvTimeMissing);
    EXPECT_EQ(in.StreamCount(), 0);
    EXPECT_EQ(in.DurationAsDateTime(), 0);
}

TEST_F(InputFile, OpeningSwitchesTheLibraryHookOn) {
    std::vector<std::string> received;
    SetDebugOutputSink([&](std::string_view t) { received.emplace_back(t); });
    // Starts with the library hook off, so any received text comes from Open switching it on.
    TAv_input_file::SetLibraryLogging(false);
    auto in = OpenInput(Fixture("multi.mkv"));
    SetDebugOutputSink(nullptr);
    // Removes the sink and turns the hook off again so later tests start from the same state.
    TAv_input_file::SetLibraryLogging(false);
    EXPECT_FALSE(received.empty());
}

TEST_F(InputFile, ManyThreadsDecodeTheSamePictures) {
    // Decodes every video picture of delayed.ts with the given thread count and joins only the
    // luma rows, without row padding.
    auto decodeAll = [&](int threads) {
        auto in = Make(Fixture("delayed.ts"));
        in->ThreadCount = threads;
        EXPECT_TRUE(in->Open());
        EXPECT_TRUE(in->OpenDecoders());
        EXPECT_EQ(in->CodecContext(in->VideoStream)->thread_count, threads);
        std::string all;
        TAvPacketPtr pkt = MakeAvPacket();
        TAvFramePtr pic = MakeAvFrame();
        bool got = false;
        auto take = [&] {
            for (int y = 0; y < pic->height; ++y)
                all.append(reinterpret_cast<const char*>(pic->data[0] + y * pic->linesize[0]),
                           static_cast<size_t>(pic->width));
        };
        while (in->ReadPacket(pkt.get()))
            if (pkt->stream_index == in->VideoStream && in->DecodeVideoFrame(pkt.get(), pic.get(), got) && got) take();
        while (in->DecodeVideoFrame(nullptr, pic.get(), got) && got) take();
        return all;
    };
    const std::string one = decodeAll(1);
    // 176 × 144 luma bytes for each of 50 pictures gives 1267200 bytes.
    EXPECT_EQ(one.size(), static_cast<size_t>(176 * 144 * 50));
    // Four threads must give the same pictures in the same order as one thread.
    EXPECT_TRUE(decodeAll(4) == one);
}

}  // namespace
