// A small program stream made of our packs, read by ffprobe: a navigation pack,
// MPEG-2 video, AC-3 on private stream 1 and MPEG audio, each pack one sector.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/dvd/U_DvdPacks.h"
#include "engine/dvd/U_NavPack.h"
#include "tests/support/RunTool.h"
#include "tests/support/TempDir.h"
#include "tests/support/RequireTool.h"

using namespace orv;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Runs a program with an argument vector (no shell); its standard output goes
// to OutFile. Returns the exit code, or -1 when it could not run.
int RunTool(const std::vector<std::string>& Args, const std::string& OutFile) {
    test::TToolOptions O;
    O.Out = test::TToolStream::File;
    O.OutFile = OutFile;
    O.Err = test::TToolStream::Inherit;
    return test::RunProgram(Args, O).ExitCode;
}

Bytes ToBytes(const std::string& S) { return Bytes(S.begin(), S.end()); }

// Writes packs of one elementary stream; every pack is closed to 2048 bytes.
class TPackWriter {
public:
    explicit TPackWriter(TMemoryStream& Out) : Out_(Out) {}

    // Public so the navigation pack, written outside Start, can take the current value, with the
    // counter then advanced by hand. Each Start adds kScrStep, the 27 MHz time one 2048-byte
    // sector takes at the mux rate, so successive packs carry rising SCRs.
    double Scr = 0;

    // Starts a pack; returns the bytes left for payload after the PES header.
    int Start(TMPEG2_video_pack& Pes) {
        // The pack's first byte is kept so Close can hand it to ClosePack, which fills the pack
        // out to 2048 bytes counted from here.
        PackStart_ = Out_.Position();
        TMPEG2_program_pack Pack;
        Pack.SetScr(Scr);
        Scr += kScrStep;
        Pack.Write(Out_, false);
        // Room is the sector minus the 14-byte pack header minus the PES header. For the first
        // video pack (PTS, DTS and P-STD, 22 bytes) that is 2048 - 14 - 22 = 2012.
        return kPackSize - kPackHeaderSize - Pes.Write(Out_);
    }
    void Close(int Left) { ClosePack(Out_, PackStart_, Left); }

private:
    TMemoryStream& Out_;
    std::int64_t PackStart_ = 0;
};

// Frames of a constant frame size.
std::vector<Bytes> SplitFrames(const Bytes& Es, std::size_t FrameSize) {
    std::vector<Bytes> F;
    // A trailing piece shorter than FrameSize is dropped, so only whole frames are packed and
    // later counted.
    for (std::size_t p = 0; p + FrameSize <= Es.size(); p += FrameSize)
        F.emplace_back(Es.begin() + static_cast<std::ptrdiff_t>(p), Es.begin() + static_cast<std::ptrdiff_t>(p + FrameSize));
    return F;
}

// One second at 90 kHz. The video and the first frame of each audio stream are stamped from here.
constexpr std::int64_t kVideoStart = 90000;

void WriteVideo(TMemoryStream& Out, TPackWriter& W, const Bytes& Es) {
    TMPEG2_video_pack Pes(kVideoStreamId);
    std::size_t Pos = 0;
    bool First = true;
    while (Pos < Es.size()) {
        // Reset clears the previous pack's flags, so only the first pack carries PTS, DTS and the
        // P-STD field. Later packs get the bare 9-byte header.
        Pes.Reset();
        Pes.SetOriginal(true);
        if (First) {
            Pes.SetPtsDtsFlags(3);
            Pes.SetPts(kVideoStart);
            Pes.SetDts(kVideoStart);
            Pes.SetExtension(true);
            Pes.SetPstdFlag(true);
            Pes.SetPstdBuffer(kPstdVideo);
        }
        const int Room = W.Start(Pes);
        // The last pack usually takes fewer bytes than its room, and Close receives the difference
        // to fill.
        const int N = static_cast<int>(std::min<std::size_t>(Room, Es.size() - Pos));
        Out.WriteBuffer(Es.data() + Pos, N);
        Pos += static_cast<std::size_t>(N);
        W.Close(Room - N);
        First = false;
    }
}

// Audio: whole frames per pack, PTS of the first; AC-3 with its sub-header.
void WriteAudio(TMemoryStream& Out, TPackWriter& W, const std::vector<Bytes>& Frames, std::int64_t FrameTicks,
                bool Ac3, std::map<std::int64_t, int>& PtsWritten) {
    TMPEG2_video_pack Pes(Ac3 ? kPrivateStream1Id : MpegAudioStreamId(0));
    const int Capacity = Ac3 ? kCapAc3 : kCapMpegAudio;
    // For 768-byte AC-3 frames, kCapAc3 is 2016 and 2016/768 = 2, so one frame per pack after
    // subtracting one. For 576-byte MPEG audio frames, kCapMpegAudio is 2020 and 2020/576 = 3, so
    // two frames per pack.
    const int PerPack = Capacity / static_cast<int>(Frames[0].size()) - 1;  // leave room for the P-STD field
    bool First = true;
    for (std::size_t f = 0; f < Frames.size(); f += static_cast<std::size_t>(PerPack)) {
        const std::size_t Count = std::min<std::size_t>(static_cast<std::size_t>(PerPack), Frames.size() - f);
        // The PTS is that of the pack's first frame. E.g. the second MPEG audio pack starts at
        // frame 2, giving 90000 + 2 x 2160 = 94320.
        const std::int64_t Pts = kVideoStart + static_cast<std::int64_t>(f) * FrameTicks;
        Pes.Reset();
        Pes.SetOriginal(true);
        Pes.SetPtsDtsFlags(2);
        Pes.SetPts(Pts);
        // Only the first pack of each stream carries the extension and its P-STD buffer field.
        Pes.SetExtension(First);
        Pes.SetPstdFlag(First);
        Pes.SetPstdBuffer(Ac3 ? kPstdPrivate1 : kPstdMpegAudio);
        int Room = W.Start(Pes);
        if (Ac3) {
            // The sub-header is written with this pack's frame count. Its four bytes come out of
            // Room so Close fills by the right amount.
            WriteAudioSubHeader(Out, Ac3SubStreamId(0), static_cast<int>(Count), 1);
            Room -= 4;
        }
        for (std::size_t k = 0; k < Count; ++k) {
            Out.WriteBuffer(Frames[f + k].data(), static_cast<std::int64_t>(Frames[f + k].size()));
            Room -= static_cast<int>(Frames[f + k].size());
        }
        W.Close(Room);
        // Each written PTS is recorded for the later comparison with the packet stamps ffprobe
        // reports.
        PtsWritten[Pts]++;
        First = false;
    }
}

}  // namespace

TEST(DvdPacksFfprobe, ProgramStreamOfOurPacksIsReadable) {
    test::TempDir Dir;
    const std::string Video = Dir.file("v.m2v"), Ac3 = Dir.file("a.ac3"), Mp2 = Dir.file("a.mp2");
    const std::string Null = Dir.file("null.txt");
    ORV_REQUIRE_TOOL("ffmpeg");
    ORV_REQUIRE_TOOL("ffprobe");
    // Twelve frames in one GOP with no B pictures. Standard output of each ffmpeg run goes to
    // null.txt.
    ASSERT_EQ(RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=720x576:rate=25", "-frames:v", "12",
                       "-c:v", "mpeg2video", "-g", "12", "-bf", "0", "-f", "mpeg2video", Video},
                      Null),
              0);
    ASSERT_EQ(RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-t",
                       "0.5", "-ac", "2", "-c:a", "ac3", "-b:a", "192k", "-f", "ac3", Ac3},
                      Null),
              0);
    ASSERT_EQ(RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-t",
                       "0.5", "-c:a", "mp2", "-b:a", "192k", "-f", "mp2", Mp2},
                      Null),
              0);

    // 192 kbit/s at 48 kHz: AC-3 frames of 768 bytes (1536 samples), MPEG audio 576 (1152).
    const auto Ac3Frames = SplitFrames(ToBytes(test::ReadFile(Ac3)), 768);
    const auto Mp2Frames = SplitFrames(ToBytes(test::ReadFile(Mp2)), 576);
    // At least ten frames each, so every audio stream spans several packs: one AC-3 frame or two
    // MPEG audio frames per pack.
    ASSERT_GE(Ac3Frames.size(), 10u);
    ASSERT_GE(Mp2Frames.size(), 10u);

    TMemoryStream S;
    TPackWriter W(S);
    TMPEG2_Nav_Pack Nav;
    TNavVobuInfo V;
    // The VOBU starts at the first video PTS and lasts 12 frames of 3600 ticks, which is 43200, or
    // 0.48 s at 90 kHz.
    V.StartPts = kVideoStart;
    V.Duration = 12 * 3600;
    Nav.FillNav(V);
    TMPEG2_program_pack NavHeader;
    WriteNavigationPack(S, NavHeader, Nav, W.Scr, 2);
    // The navigation pack is not written through TPackWriter, so its sector's SCR step is added
    // here to keep the next pack one sector later.
    W.Scr += kScrStep;
    WriteVideo(S, W, ToBytes(test::ReadFile(Video)));
    std::map<std::int64_t, int> Ac3Pts, Mp2Pts;
    WriteAudio(S, W, Ac3Frames, 2880, true, Ac3Pts);
    WriteAudio(S, W, Mp2Frames, 2160, false, Mp2Pts);
    // Every pack is closed to exactly one sector, so each 2048-byte step must land on the pack
    // start code 00 00 01 BA.
    ASSERT_EQ(S.Size() % kPackSize, 0);
    for (std::int64_t p = 0; p < S.Size(); p += kPackSize) {
        const std::uint8_t* P = S.Data().data() + p;
        ASSERT_TRUE(P[0] == 0 && P[1] == 0 && P[2] == 1 && P[3] == 0xBA) << "pack at " << p;
    }
    const std::string Vob = Dir.file("test.vob");
    test::WriteFile(Vob, std::string(S.Data().begin(), S.Data().end()));

    const std::string Streams = Dir.file("streams.txt");
    // -count_frames makes nb_read_frames the number of frames actually read. csv=p=0 prints
    // index,codec,frames lines without the section name.
    ASSERT_EQ(RunTool({"ffprobe", "-v", "error", "-count_frames", "-show_entries",
                       "stream=index,codec_name,nb_read_frames", "-of", "csv=p=0", Vob},
                      Streams),
              0);
    std::map<std::string, std::string> FramesByCodec;
    {
        std::istringstream In(test::ReadFile(Streams));
        std::string Line;
        while (std::getline(In, Line)) {
            std::istringstream L(Line);
            std::string Index, Codec, Frames;
            std::getline(L, Index, ',');
            std::getline(L, Codec, ',');
            std::getline(L, Frames, ',');
            // Keyed by codec name, which is unique here because each codec appears in only one
            // stream.
            FramesByCodec[Codec] = Frames;
        }
    }
    EXPECT_EQ(FramesByCodec["mpeg2video"], "12");
    // Audio counts must equal the frames packed, so no frame was lost or cut across packs.
    EXPECT_EQ(FramesByCodec["ac3"], std::to_string(Ac3Frames.size()));
    EXPECT_EQ(FramesByCodec["mp2"], std::to_string(Mp2Frames.size()));

    // Packet time stamps: the first packet of each PES carries our PTS (90 kHz).
    const std::string Packets = Dir.file("packets.txt");
    ASSERT_EQ(RunTool({"ffprobe", "-v", "error", "-show_entries", "packet=codec_type,pts:stream=codec_name",
                       "-select_streams", "a", "-of", "csv=p=0", Vob},
                      Packets),
              0);
    std::map<std::int64_t, int> SeenPts;
    {
        std::istringstream In(test::ReadFile(Packets));
        std::string Line;
        while (std::getline(In, Line)) {
            const auto Comma = Line.find(',');
            // Stream entries print only the codec name, while packets print codec_type then pts.
            // Lines whose first field is not "audio" are skipped, as are packets without a PTS.
            if (Comma == std::string::npos || Line.compare(0, Comma, "audio") != 0) continue;
            const std::string Pts = Line.substr(Comma + 1);
            if (!Pts.empty() && Pts != "N/A") SeenPts[std::stoll(Pts)]++;
        }
    }
    // Only presence is checked: every PES PTS written must appear on at least one audio packet,
    // and other stamps ffprobe lists do not fail the test.
    for (const auto& [Pts, N] : Ac3Pts) EXPECT_GE(SeenPts[Pts], 1) << "AC-3 PTS " << Pts;
    for (const auto& [Pts, N] : Mp2Pts) EXPECT_GE(SeenPts[Pts], 1) << "MPEG audio PTS " << Pts;
}
