// An input that names other files or addresses inside it (playlists, concatenation
// lists, session descriptions) is never followed: nothing else is opened or fetched.
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "engine/inputs/U_av_inputs.h"
#include "tests/support/AvTestSupport.h"
#include "tests/support/TempDir.h"

using namespace orv;
using namespace orv::test;

namespace {

// Counts how often a file is opened while it is watched.
class OpenWatch {
public:
    // The descriptor is non-blocking so that Events can drain the queue and stop as soon as it is
    // empty; the watch reports opens and reads of File. A failed inotify_init1 leaves Fd_ at -1,
    // which Valid reports.
    explicit OpenWatch(const std::string& File) {
        Fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (Fd_ >= 0) inotify_add_watch(Fd_, File.c_str(), IN_OPEN | IN_ACCESS);
    }
    ~OpenWatch() {
        if (Fd_ >= 0) close(Fd_);
    }
    bool Valid() const { return Fd_ >= 0; }
    // Counts every event queued since the last drain. Each record is an inotify_event header
    // followed by e->len name bytes, so p steps over both, and the outer loop repeats until read
    // returns nothing more.
    int Events() {
        int n = 0;
        // Aligned so that the casts to inotify_event land on a correctly aligned header.
        alignas(inotify_event) char buf[4096];
        for (;;) {
            ssize_t r = read(Fd_, buf, sizeof buf);
            if (r <= 0) break;
            for (char* p = buf; p < buf + r;) {
                auto* e = reinterpret_cast<inotify_event*>(p);
                ++n;
                p += sizeof(inotify_event) + e->len;
            }
        }
        return n;
    }

private:
    int Fd_ = -1;
};

// Label names the test, FileName is the list written next to segment.ts, and Content is its text,
// which names that segment.
struct ListCase {
    const char* Label;
    const char* FileName;
    const char* Content;
};

void PrintTo(const ListCase& C, std::ostream* Os) { *Os << C.Label; }

class NamedInsideInput : public ::testing::TestWithParam<ListCase> {
protected:
    void SetUp() override { ASSERT_TRUE(EnsureAvLoaded()); }
};

// Open may refuse the list, with an error as the last log line, or accept it and yield no packets.
// Either way segment.ts must see no open and no read.
TEST_P(NamedInsideInput, IsNeverOpened) {
    const ListCase& c = GetParam();
    TempDir dir;
    const std::string segment = dir.file("segment.ts");
    std::filesystem::copy_file(Fixture("delayed.ts"), segment);
    WriteFile(dir.file(c.FileName), c.Content);

    // The watch starts after the copy, so copy_file's own opening of segment.ts is not counted.
    OpenWatch watch(segment);
    ASSERT_TRUE(watch.Valid());
    auto in = std::make_unique<TAv_input_file>();
    TLogCollector log(*in);
    TFileCluster files;
    files.AddFile(dir.file(c.FileName), -1);
    in->SetFiles(files);
    const bool opened = in->Open();
    if (opened) {
        // Whatever was opened holds nothing from the named file.
        TAvPacketPtr pkt = MakeAvPacket();
        int packets = 0;
        while (in->ReadPacket(pkt.get())) ++packets;
        EXPECT_EQ(packets, 0) << log.All();
    }
    // The input is destroyed before counting, so any access made while closing is included in the
    // count.
    in.reset();
    EXPECT_EQ(watch.Events(), 0) << "the named file was opened\n" << log.All();
    if (!opened) {
        EXPECT_FALSE(log.Lines.empty());
        EXPECT_EQ(log.Lines.back().Severity, EVT_ERROR);
    }
}

// HlsAddress points at a loopback address. FileNamedConcat and FileNamedHls carry no extension,
// and ConcatListAsText hides a concat list behind a .txt name, so only content and name can lead
// to those formats.
INSTANTIATE_TEST_SUITE_P(
    Cases, NamedInsideInput,
    ::testing::Values(
        ListCase{"HlsPlaylist", "list.m3u8",
                 "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n#EXTINF:2.0,\nsegment.ts\n#EXT-X-ENDLIST\n"},
        ListCase{"HlsAddress", "remote.m3u8",
                 "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2.0,\nhttp://127.0.0.1:9/segment.ts\n#EXT-X-ENDLIST\n"},
        ListCase{"FfconcatList", "list.ffconcat", "ffconcat version 1.0\nfile 'segment.ts'\n"},
        ListCase{"ConcatListAsText", "list.txt", "ffconcat version 1.0\nfile segment.ts\nfile segment.ts\n"},
        ListCase{"FileNamedConcat", "concat", "ffconcat version 1.0\nfile 'segment.ts'\n"},
        ListCase{"FileNamedHls", "hls", "#EXTM3U\n#EXTINF:2.0,\nsegment.ts\n#EXT-X-ENDLIST\n"},
        ListCase{"SessionDescription", "session.sdp",
                 "v=0\no=- 0 0 IN IP4 127.0.0.1\ns=x\nc=IN IP4 127.0.0.1\nt=0 0\nm=video 5004 RTP/AVP 96\n"
                 "a=rtpmap:96 MP4V-ES/90000\n"}),
    [](const auto& Info) { return std::string(Info.param.Label); });

// This control proves the watch sees an ordinary open; without it, a zero count elsewhere could
// simply mean the watch sees nothing.
TEST(NamedInsideInputControl, TheWatchSeesAnOrdinaryOpen) {
    ASSERT_TRUE(EnsureAvLoaded());
    TempDir dir;
    const std::string segment = dir.file("segment.ts");
    std::filesystem::copy_file(Fixture("delayed.ts"), segment);
    OpenWatch watch(segment);
    TAv_input_file in;
    TFileCluster files;
    files.AddFile(segment, -1);
    in.SetFiles(files);
    ASSERT_TRUE(in.Open());
    EXPECT_GT(watch.Events(), 0);
}

// The segment is named twice, once as a file: address and once as a plain absolute path. Neither
// may be followed, and the refusal must be logged as a warning.
TEST(NamedInsideInputControl, PlaylistWithAnAbsolutePathIsNotFollowed) {
    ASSERT_TRUE(EnsureAvLoaded());
    TempDir dir;
    const std::string segment = dir.file("segment.ts");
    std::filesystem::copy_file(Fixture("delayed.ts"), segment);
    WriteFile(dir.file("abs.m3u8"), "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2.0,\nfile:" + segment +
                                        "\n#EXTINF:2.0,\n" + segment + "\n#EXT-X-ENDLIST\n");
    OpenWatch watch(segment);
    TAv_input_file in;
    TLogCollector log(in);
    TFileCluster files;
    files.AddFile(dir.file("abs.m3u8"), -1);
    in.SetFiles(files);
    EXPECT_FALSE(in.Open());
    EXPECT_TRUE(log.Contains(EVT_WARNING, "refused")) << log.All();
    EXPECT_EQ(watch.Events(), 0);
}

TEST(NamedInsideInputControl, RefusedFormatsAreNotOnTheAllowedList) {
    ASSERT_TRUE(EnsureAvLoaded());
    // Commas around the list and around each name make every match whole. ",mp4," cannot match
    // inside a longer name, and grouped names such as "matroska,webm" must stand together in that
    // order.
    const std::string list = "," + AllowedInputFormatList() + ",";
    for (const char* refused : {",hls,", ",concat,", ",image2,", ",sdp,", ",rtsp,", ",sap,"})
        EXPECT_EQ(list.find(refused), std::string::npos) << refused;
    for (const char* allowed : {",mpegts,", ",avi,", ",mp3,", ",matroska,webm,", ",mov,mp4,m4a,3gp,3g2,mj2,"})
        EXPECT_NE(list.find(allowed), std::string::npos) << allowed;
    // The lookup by name refuses the same formats, so they cannot be reached by going around the
    // list.
    EXPECT_FALSE(FindInputFormat("hls"));
    EXPECT_FALSE(FindInputFormat("concat"));
    EXPECT_TRUE(FindInputFormat("mpegts"));
}

}  // namespace
