#include "tests/support/DamagedMedia.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "tests/support/AvTestSupport.h"

namespace orv::test {

namespace {

void MakeWithFfmpeg(std::vector<std::string> Args) {
    std::vector<std::string> Argv = {"ffmpeg", "-nostdin", "-v", "error", "-y"};
    Argv.insert(Argv.end(), Args.begin(), Args.end());
    if (RunTool(Argv) != 0) throw std::runtime_error("ffmpeg failed making " + Args.back());
}

// Every occurrence of From in the file becomes To (of the same length); how many there were.
int ReplaceBytes(const std::string& File, const std::string& From, const std::string& To) {
    std::string Bytes;
    {
        std::ifstream In(File, std::ios::binary);
        Bytes.assign(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
    }
    int Count = 0;
    for (std::size_t At = Bytes.find(From); At != std::string::npos; At = Bytes.find(From, At + To.size())) {
        Bytes.replace(At, From.size(), To);
        ++Count;
    }
    std::ofstream(File, std::ios::binary | std::ios::trunc) << Bytes;
    return Count;
}

const char* const SmallVideo = "testsrc=size=176x144:rate=25:duration=1";

}  // namespace

std::string NoPicturesTs(const std::string& Dir) {
    const std::string File = Dir + "nopictures.ts";
    MakeWithFfmpeg({"-f", "lavfi", "-i", SmallVideo, "-c:v", "mpeg2video", "-g", "1", "-bf", "0", File});
    // Every picture start code becomes a user data start code.
    if (ReplaceBytes(File, std::string("\0\0\1\0", 4), std::string("\0\0\1\xB2", 4)) < 25)
        throw std::runtime_error("the pictures were not found in " + File);
    return File;
}

std::string NoStreamsTs(const std::string& Dir) {
    const std::string File = Dir + "nostreams.ts";
    std::string Packet(188, '\0');
    Packet[0] = '\x47';
    Packet[1] = '\x1F';
    Packet[2] = '\xFF';
    Packet[3] = '\x10';
    std::ofstream Out(File, std::ios::binary | std::ios::trunc);
    for (int i = 0; i < 2000; ++i) Out << Packet;
    if (!Out) throw std::runtime_error("cannot write " + File);
    return File;
}

std::string BrokenAacMkv(const std::string& Dir, bool WithVideo) {
    const std::string File = Dir + (WithVideo ? "brokenaac.mkv" : "brokenaac.mka");
    const std::string Sound = "sine=sample_rate=44100:duration=1";
    if (WithVideo)
        MakeWithFfmpeg({"-f", "lavfi", "-i", SmallVideo, "-f", "lavfi", "-i", Sound, "-c:v", "mpeg4", "-c:a", "aac", File});
    else
        MakeWithFfmpeg({"-f", "lavfi", "-i", Sound, "-c:a", "aac", File});
    // The track's codec private data (id 63 A2, 5 bytes) begins with the object type in
    // 5 bits: mono AAC LC at 44.1 kHz is 12 08, object type 0 is 02 08.
    if (ReplaceBytes(File, "\x63\xA2\x85\x12\x08", "\x63\xA2\x85\x02\x08") != 1)
        throw std::runtime_error("the AAC configuration was not found in " + File);
    return File;
}

}  // namespace orv::test
