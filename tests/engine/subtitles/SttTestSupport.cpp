/*
 * Helpers for subtitle tests that build VobSub files, run external tools and read back what they
 * produce. AppendVobSubUnit splits raw SPU units into 2048-byte MPEG program stream packs through
 * PutPack and PutPts, and WriteVobSub pairs the resulting .sub data with a text .idx index. The
 * ffprobe helpers parse compact "key=value|..." output through CompactLines, Field and ToInt.
 * RenderVobSub and MakePng use ffmpeg to make raw pixel data. SpumuxUnits runs spumux and
 * reassembles its units with ExtractSpuUnits. Fixture files go into one temporary folder that
 * lasts for the whole run.
 */
#include "tests/engine/subtitles/SttTestSupport.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "tests/support/RunTool.h"
#include "tests/support/TempDir.h"

namespace orv::test {

namespace fs = std::filesystem;

// Runs the command and returns its exit status, passing TToolStream::Null to RunForOutput.
int RunTool(const std::vector<std::string>& Args, std::string* Out) {
    return RunForOutput(Args, Out, TToolStream::Null);
}

// Discards the output. On a nonzero status it throws with every argument followed by a space, as
// in "tool failed: ffmpeg -y ".
void RunToolOrThrow(const std::vector<std::string>& Args) {
    std::string Ignored;
    if (RunTool(Args, &Ignored) != 0) {
        std::string Line;
        for (const auto& A : Args) Line += A + " ";
        throw std::runtime_error("tool failed: " + Line);
    }
}

// The TempDir is created on the first call and kept until the process exits. Its path is taken
// once, so every fixture of the run shares one folder.
const std::string& SttFixtureDir() {
    static TempDir Dir;
    static const std::string Path = Dir.str();
    return Path;
}

// Name is appended as is, with no separator added.
std::string SttFixture(const std::string& Name) { return SttFixtureDir() + Name; }

namespace {

// Splits a 33-bit 90 kHz timestamp over five bytes as in MPEG PES headers: bits 32-30, 29-15 and
// 14-0, each group followed by a marker bit set to 1.
void PutPts(std::vector<std::uint8_t>& B, std::int64_t Pts) {
    B.push_back(static_cast<std::uint8_t>(0x21 | ((Pts >> 29) & 0x0E)));
    B.push_back(static_cast<std::uint8_t>(Pts >> 22));
    B.push_back(static_cast<std::uint8_t>(0x01 | ((Pts >> 14) & 0xFE)));
    B.push_back(static_cast<std::uint8_t>(Pts >> 7));
    B.push_back(static_cast<std::uint8_t>(0x01 | ((Pts << 1) & 0xFE)));
}

// One 2048-byte pack carrying Payload (at most what fits) of sub-stream 0x20 + Stream.
std::size_t PutPack(std::vector<std::uint8_t>& Out, const std::uint8_t* Payload, std::size_t Left, bool First,
                    std::int64_t Pts, int Stream) {
    std::vector<std::uint8_t> P;
    // Pack header with SCR 0 and mux rate 10080000 bit/s.
    const std::uint8_t Header[14] = {0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x04, 0x00, 0x04, 0x01, 0x01, 0x89, 0xC3, 0xF8};
    P.insert(P.end(), Header, Header + 14);
    // Only the first pack of a unit carries the 5-byte PTS in its PES header.
    const std::size_t HdrData = First ? 5 : 0;
    // Payload room after the 14-byte pack header, the 9 bytes of PES start code, length and header
    // fields, the PTS and the sub-stream byte: 2019 bytes in a first pack and 2024 in later ones.
    const std::size_t Room = 2048 - 14 - 9 - HdrData - 1;
    std::size_t Take = std::min(Left, Room);
    std::size_t Stuffing = 0;
    const std::size_t Spare = Room - Take;
    // A padding packet needs at least its 6-byte header, so 1 to 5 spare bytes become 0xFF
    // stuffing inside the PES header instead. Either way the pack ends at exactly 2048 bytes.
    if (Spare > 0 && Spare < 6) Stuffing = Spare;  // too small for a padding packet
    // Counts the bytes after the length field: three flag and header-length bytes, the header
    // data, the stuffing, the sub-stream byte and the payload.
    const std::size_t PesLength = 3 + HdrData + Stuffing + 1 + Take;
    P.insert(P.end(), {0x00, 0x00, 0x01, 0xBD, static_cast<std::uint8_t>(PesLength >> 8),
                       static_cast<std::uint8_t>(PesLength), 0x81, static_cast<std::uint8_t>(First ? 0x80 : 0x00),
                       static_cast<std::uint8_t>(HdrData + Stuffing)});
    if (First) PutPts(P, Pts);
    P.insert(P.end(), Stuffing, 0xFF);
    P.push_back(static_cast<std::uint8_t>(0x20 + Stream));
    P.insert(P.end(), Payload, Payload + Take);
    // A short piece fills the rest with a padding stream. For example, 500 bytes in a first pack
    // leave 1519 spare, filled by a 6-byte padding header and 1513 bytes of 0xFF.
    if (P.size() < 2048) {
        const std::size_t Pad = 2048 - P.size() - 6;
        P.insert(P.end(), {0x00, 0x00, 0x01, 0xBE, static_cast<std::uint8_t>(Pad >> 8), static_cast<std::uint8_t>(Pad)});
        P.insert(P.end(), Pad, 0xFF);
    }
    Out.insert(Out.end(), P.begin(), P.end());
    return Take;
}

// Formats milliseconds as hours:minutes:seconds:milliseconds, so 3723004 gives 01:02:03:004; hours
// are not wrapped.
std::string TimeText(std::int64_t Ms) {
    char Buf[64];
    std::snprintf(Buf, sizeof Buf, "%02lld:%02lld:%02lld:%03lld", static_cast<long long>(Ms / 3600000),
                  static_cast<long long>(Ms / 60000 % 60), static_cast<long long>(Ms / 1000 % 60),
                  static_cast<long long>(Ms % 1000));
    return Buf;
}

}  // namespace

// Splits Unit over as many packs as needed and returns the offset in Sub where its first pack
// starts. The do-while writes one pack even for an empty unit, and only that first pack carries
// Pts.
std::size_t AppendVobSubUnit(std::vector<std::uint8_t>& Sub, const std::vector<std::uint8_t>& Unit, std::int64_t Pts,
                             int Stream) {
    const std::size_t Start = Sub.size();
    std::size_t Done = 0;
    bool First = true;
    do {
        Done += PutPack(Sub, Unit.data() + Done, Unit.size() - Done, First, Pts, Stream);
        First = false;
    } while (Done < Unit.size());
    return Start;
}

// Writes Base.idx and Base.sub for one stream with id en. Each unit is packed with 90 ticks per
// millisecond, so StartMs 1500 gives PTS 135000. Its index line records the .sub offset before the
// unit is appended.
void WriteVobSub(const std::string& Base, int Width, int Height, const std::array<std::uint32_t, 16>& Palette,
                 const std::vector<TTimedUnit>& Units) {
    std::vector<std::uint8_t> Sub;
    std::ostringstream Idx;
    Idx << "# VobSub index file, v7 (do not modify this line!)\n#\n";
    Idx << "size: " << Width << "x" << Height << "\n";
    Idx << "palette: ";
    for (std::size_t i = 0; i < 16; ++i) {
        char Buf[16];
        // Only the low 24 bits of each palette entry are written, as six hex digits.
        std::snprintf(Buf, sizeof Buf, "%06x", Palette[i] & 0xFFFFFF);
        Idx << (i ? ", " : "") << Buf;
    }
    Idx << "\n\nlangidx: 0\n\nid: en, index: 0\n";
    for (const auto& U : Units) {
        char Pos[16];
        // The file position is written as nine hex digits.
        std::snprintf(Pos, sizeof Pos, "%09zx", Sub.size());
        Idx << "timestamp: " << TimeText(U.StartMs) << ", filepos: " << Pos << "\n";
        AppendVobSubUnit(Sub, U.Bytes, U.StartMs * 90, 0);
    }
    WriteFile(Base + ".idx", Idx.str());
    WriteFile(Base + ".sub", std::string(Sub.begin(), Sub.end()));
}

namespace {

// The lines "key=value|key=value" of ffprobe's compact output, as one map per line.
std::vector<std::vector<std::pair<std::string, std::string>>> CompactLines(const std::string& Text) {
    std::vector<std::vector<std::pair<std::string, std::string>>> R;
    std::istringstream S(Text);
    std::string Line;
    // Skips empty lines and splits the rest into fields on '|'. A field without '=' is dropped, so
    // each entry keeps the other key-value pairs in order, duplicates included.
    while (std::getline(S, Line)) {
        if (Line.empty()) continue;
        std::vector<std::pair<std::string, std::string>> Fields;
        std::istringstream L(Line);
        std::string F;
        while (std::getline(L, F, '|')) {
            const auto Eq = F.find('=');
            if (Eq != std::string::npos) Fields.emplace_back(F.substr(0, Eq), F.substr(Eq + 1));
        }
        R.push_back(std::move(Fields));
    }
    return R;
}

// Returns the value of the first field with that key, or an empty string when no field has it.
std::string Field(const std::vector<std::pair<std::string, std::string>>& Fields, const std::string& Key) {
    for (const auto& [K, V] : Fields)
        if (K == Key) return V;
    return {};
}

// A missing field or text such as N/A becomes 0; stoll stops at the first non-digit after a
// number.
std::int64_t ToInt(const std::string& V) {
    try {
        return std::stoll(V);
    } catch (...) {
        return 0;
    }
}

}  // namespace

std::vector<TProbedSubFrame> ProbeSubtitleFrames(const std::string& File) {
    std::string Out;
    // The tool's exit status is not checked; whatever it printed is parsed, one frame per output
    // line.
    RunTool({"ffprobe", "-v", "error", "-of", "compact=p=0", "-show_entries",
             "frame=pts,start_display_time,end_display_time,num_rects", "-show_frames", File},
            &Out);
    std::vector<TProbedSubFrame> R;
    for (const auto& L : CompactLines(Out)) {
        TProbedSubFrame F;
        // For example, a pts of 1500000 microseconds becomes 1500 ms.
        F.PtsMs = ToInt(Field(L, "pts")) / 1000;  // AV_TIME_BASE
        F.EndDisplayMs = ToInt(Field(L, "end_display_time"));
        F.Rects = static_cast<int>(ToInt(Field(L, "num_rects")));
        R.push_back(F);
    }
    return R;
}

std::vector<TProbedPacket> ProbePackets(const std::string& File) {
    std::string Out;
    // Lists only stream 0's packets; Pts stays in the stream's own time base.
    RunTool({"ffprobe", "-v", "error", "-of", "compact=p=0", "-select_streams", "0", "-show_entries",
             "packet=pts,size,pos", File},
            &Out);
    std::vector<TProbedPacket> R;
    for (const auto& L : CompactLines(Out)) {
        TProbedPacket P;
        P.Pts = ToInt(Field(L, "pts"));
        P.Size = static_cast<int>(ToInt(Field(L, "size")));
        P.Pos = ToInt(Field(L, "pos"));
        R.push_back(P);
    }
    return R;
}

std::string ProbeStreamValue(const std::string& File, const std::string& Key) {
    std::string Out;
    RunTool({"ffprobe", "-v", "error", "-of", "compact=p=0", "-select_streams", "0", "-show_entries", "stream=" + Key,
             File},
            &Out);
    auto L = CompactLines(Out);
    // Reads the key from the first output line; empty output gives an empty string.
    return L.empty() ? std::string() : Field(L.front(), Key);
}

std::vector<std::vector<std::uint8_t>> RenderVobSub(const std::string& Idx, int Width, int Height, std::uint32_t Bg,
                                                    const std::vector<double>& Seconds) {
    // Ten pictures a second, as long as the latest time asked for.
    double Last = 0;
    for (double S : Seconds) Last = std::max(Last, S);
    char Color[256];
    // The background runs 0.5 s past the latest time asked for, so the frame for that time exists.
    // Times 1.0 and 2.3 give d=2.8, which is 28 frames.
    std::snprintf(Color, sizeof Color, "color=c=0x%06X:s=%dx%d:r=10:d=%.1f,format=rgb24", Bg & 0xFFFFFF, Width, Height,
                  Last + 0.5);
    const std::string Raw = Idx + ".rgb";
    // Overlays the subtitle stream of Idx on the colour source and writes raw rgb24 frames;
    // eof_action=pass keeps the background showing once the subtitles end.
    RunToolOrThrow({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", Color, "-i", Idx, "-filter_complex",
                    "[0:v][1:s]overlay=format=rgb:eof_action=pass,format=rgb24", "-f", "rawvideo", "-pix_fmt", "rgb24",
                    Raw});
    const std::string Data = ReadFile(Raw);
    fs::remove(Raw);
    const std::size_t FrameBytes = static_cast<std::size_t>(Width) * Height * 3;
    std::vector<std::vector<std::uint8_t>> R;
    for (double S : Seconds) {
        // Picks the nearest frame at ten per second, so 2.34 s gives frame 23, and throws when the
        // raw data ends before that frame.
        const std::size_t N = static_cast<std::size_t>(S * 10 + 0.5);
        if ((N + 1) * FrameBytes > Data.size()) throw std::runtime_error("ffmpeg rendered too few pictures");
        R.emplace_back(Data.begin() + static_cast<std::ptrdiff_t>(N * FrameBytes),
                       Data.begin() + static_cast<std::ptrdiff_t>((N + 1) * FrameBytes));
    }
    return R;
}

TRgbaPicture MakePng(const std::string& Png, int Width, int Height, const std::string& R, const std::string& G,
                     const std::string& B, const std::string& A) {
    // The geq filter computes each channel from its own expression, on a fully transparent black
    // source of the given size.
    const std::string Src = "color=c=black@0:s=" + std::to_string(Width) + "x" + std::to_string(Height) +
                            ",format=rgba,geq=r='" + R + "':g='" + G + "':b='" + B + "':a='" + A + "'";
    RunToolOrThrow({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", Src, "-frames:v", "1", Png});
    const std::string Raw = Png + ".rgba";
    // Decodes the written PNG back to raw RGBA so the pixels returned are what the file holds; any
    // size other than Width*Height*4 bytes throws.
    RunToolOrThrow({"ffmpeg", "-v", "error", "-y", "-i", Png, "-f", "rawvideo", "-pix_fmt", "rgba", Raw});
    TRgbaPicture P;
    P.Width = Width;
    P.Height = Height;
    const std::string Data = ReadFile(Raw);
    P.Pixels.assign(Data.begin(), Data.end());
    if (P.Pixels.size() != static_cast<std::size_t>(Width) * Height * 4) throw std::runtime_error("bad picture " + Png);
    return P;
}

// Reassembles SPU units of sub-stream 0x20 + Stream from an MPEG program stream file, such as the
// one spumux writes.
std::vector<TSpuPacketBytes> ExtractSpuUnits(const std::string& ProgramStream, int Stream) {
    const std::string D = ReadFile(ProgramStream);
    const auto* B = reinterpret_cast<const std::uint8_t*>(D.data());
    const std::size_t N = D.size();
    std::vector<TSpuPacketBytes> R;
    std::size_t Expected = 0;
    std::size_t P = 0;
    while (P + 4 <= N) {
        // Not on a start code: move one byte and search again.
        if (B[P] != 0 || B[P + 1] != 0 || B[P + 2] != 1) {
            ++P;
            continue;
        }
        const std::uint8_t Id = B[P + 3];
        if (Id == 0xBA) {
            // Pack header: 14 bytes plus the stuffing count in the low three bits of its last
            // byte.
            if (P + 14 > N) break;
            P += 14 + (B[P + 13] & 7);
            continue;
        }
        // Other ids below 0xBB carry no length field, so only the 4-byte start code is skipped. A
        // packet cut short at the end of the file is clamped to that end.
        if (Id < 0xBB || P + 6 > N) {
            P += 4;
            continue;
        }
        const std::size_t Len = (std::size_t(B[P + 4]) << 8) | B[P + 5];
        const std::size_t End = std::min(N, P + 6 + Len);
        // In private stream 0xBD, the sub-stream byte follows the PES header, whose length is at
        // byte 8.
        if (Id == 0xBD && P + 9 < End) {
            const std::size_t HdrLen = B[P + 8];
            const std::size_t Sub = P + 9 + HdrLen;
            if (Sub < End && B[Sub] == 0x20 + Stream) {
                const bool HasPts = (B[P + 7] & 0x80) != 0;
                // A new unit starts when this packet has a PTS, when no unit exists yet, or when
                // the current unit already holds its declared size. Otherwise the payload
                // continues the current unit.
                if (HasPts || R.empty() || R.back().Bytes.size() >= Expected) {
                    TSpuPacketBytes U;
                    if (HasPts) {
                        const std::uint8_t* T = B + P + 9;
                        // Rebuilds the 33-bit PTS from five header bytes, dropping the marker
                        // bits; the PTS is read as the first header field.
                        U.Pts = (std::int64_t(T[0] & 0x0E) << 29) | (std::int64_t(T[1]) << 22) |
                                (std::int64_t(T[2] & 0xFE) << 14) | (std::int64_t(T[3]) << 7) | (T[4] >> 1);
                    }
                    R.push_back(std::move(U));
                    Expected = 0;
                }
                R.back().Bytes.insert(R.back().Bytes.end(), B + Sub + 1, B + End);
                // The declared size is read once the unit's first two bytes are present; 0x01 0x2C
                // means 300 bytes.
                if (R.back().Bytes.size() >= 2 && !Expected)
                    Expected = (std::size_t(R.back().Bytes[0]) << 8) | R.back().Bytes[1];
            }
        }
        P = End;
    }
    // Trims each unit to its declared size, dropping any bytes the last packet carried past it.
    for (auto& U : R)
        if (U.Bytes.size() >= 2) U.Bytes.resize(std::min(U.Bytes.size(), (std::size_t(U.Bytes[0]) << 8) | U.Bytes[1]));
    return R;
}

// The base stream is a 6 s black 720x576, 25 fps MPEG-2 DVD stream, made once per Dir and then
// reused. Each entry becomes one spu element with its start, end, image and offsets.
std::vector<TSpuPacketBytes> SpumuxUnits(const std::string& Dir, const std::vector<TSpumuxEntry>& Entries) {
    const std::string Base = Dir + "spumux_in.mpg";
    if (!fs::exists(Base))
        RunToolOrThrow({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "color=black:s=720x576:r=25:d=6", "-c:v",
                        "mpeg2video", "-f", "dvd", Base});
    std::ostringstream Xml;
    Xml << "<subpictures><stream>\n";
    for (const auto& E : Entries)
        Xml << "<spu start=\"" << E.Start << "\" end=\"" << E.End << "\" image=\"" << E.Image << "\" xoffset=\"" << E.X
            << "\" yoffset=\"" << E.Y << "\"/>\n";
    Xml << "</stream></subpictures>\n";
    const std::string XmlName = Dir + "spumux.xml";
    WriteFile(XmlName, Xml.str());
    // spumux reads the program stream on standard input and writes the result to standard output.
    TToolOptions O;
    O.In = O.Out = TToolStream::File;
    O.InFile = Base;
    O.OutFile = Dir + "spumux_out.mpg";
    O.Err = TToolStream::Null;
    // Any nonzero exit status throws; on success the units of sub-stream 0 are read back from the
    // output stream.
    if (RunProgram({"spumux", "-m", "dvd", "-P", "-s", "0", XmlName}, O).ExitCode != 0)
        throw std::runtime_error("spumux failed");
    return ExtractSpuUnits(Dir + "spumux_out.mpg", 0);
}

}  // namespace orv::test
