/*
 * Helpers for the encoder tests: a recording encoder, library loading, a highlight sub-picture
 * unit, and wrappers around ffprobe and ffmpeg. TRecordingEncoder overrides MuxPacket to copy each
 * packet's times, size, stream and first bytes into Sent, then hands the packet on to the base
 * class so the VOB is still written. After Encode, tests filter Sent with OfKind. ProbePictures,
 * ClosedGopFlags and DecodedColor run the external tools on a finished VOB and parse their text or
 * raw output, returning empty or default results when a tool fails.
 */
#include "tests/engine/dvd/U_Encoder_50_TestSupport.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <sstream>

#include "engine/ffmpeg/U_AVFORMAT_50.h"
#include "tests/support/RunTool.h"

namespace orv::enctest {

// Keeps the recorded packets of one kind, in the order they were sent.
std::vector<TSentPacket> TRecordingEncoder::OfKind(E_MuxPacketKind Kind) const {
    std::vector<TSentPacket> Out;
    for (const TSentPacket& P : Sent)
        if (P.Info.Kind == Kind) Out.push_back(P);
    return Out;
}

bool TRecordingEncoder::MuxPacket(AVPacket* Packet, const TMuxPacketInfo& Info) {
    TSentPacket S;
    S.Info = Info;
    S.Pts = Packet->pts;
    S.Dts = Packet->dts;
    S.Duration = Packet->duration;
    S.StreamIndex = Packet->stream_index;
    S.Size = Packet->size;
    // Only up to the first 8 bytes are copied, and Head stays empty when the packet has no data.
    if (Packet->data) S.Head.assign(Packet->data, Packet->data + std::min(Packet->size, 8));
    Sent.push_back(std::move(S));
    // Forwarding to the base class keeps the VOB being written, and its result becomes the
    // override's result.
    return TFFMpeg_encoder::MuxPacket(Packet, Info);
}

bool EngineReady(std::string* Message) {
    // A static mutex serialises library loading across tests that run at the same time.
    static std::mutex M;
    std::lock_guard<std::mutex> G(M);
    std::string Msg;
    // Loading is tried only when the libraries are not already loaded, and Msg stays empty in that
    // case.
    const bool Ok = AvLibrariesLoaded() || LoadAvLibraries(Msg);
    if (Message) *Message = Msg;
    return Ok;
}

std::unique_ptr<TSPUH> MakeHighlightUnit() {
    // Static, so the storage A.Pixels points to outlives this call; each call rewrites it.
    static std::vector<std::uint8_t> Pixels;
    Pixels.assign(64 * 32, 0);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            if (y < 2 || y >= 30 || x < 2 || x >= 62) Pixels[static_cast<std::size_t>(y) * 64 + x] = 1;
    TSubPArea A;
    A.X = 100;
    A.Y = 100;
    A.Width = 64;
    A.Height = 32;
    A.ColorMode = SPU_CM_CODES;
    A.Stride = 64;
    A.Pixels = Pixels.data();
    TSubPBuildRequest R;
    R.Areas.push_back(A);
    R.Forced = true;
    R.Pal = true;
    auto U = std::make_unique<TSPUH>();
    // A build result of zero or less gives nullptr instead of a unit.
    if (U->Build(R) <= 0) return nullptr;
    return U;
}

namespace {

std::vector<std::string> Lines(const std::string& Text) {
    std::vector<std::string> Out;
    std::stringstream S(Text);
    std::string L;
    while (std::getline(S, L)) Out.push_back(L);
    return Out;
}

}  // namespace

TProbedPictures ProbePictures(const std::string& File) {
    TProbedPictures P;
    std::string Out;
    // csv=p=0 prints one line per frame with bare field values; a non-zero exit returns an empty
    // result.
    if (test::RunForOutput({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                            "frame=pict_type,best_effort_timestamp_time", "-of", "csv=p=0", File},
                           &Out, test::TToolStream::Null) != 0)
        return P;
    for (const std::string& L : Lines(Out)) {
        const std::size_t Comma = L.find(',');
        if (Comma == std::string::npos) continue;
        // The fields come in ffprobe's own order: time then type.
        const std::string A = L.substr(0, Comma), B = L.substr(Comma + 1);
        // Whichever field starts with a letter is taken as the picture type.
        const bool TypeFirst = !A.empty() && std::isalpha(static_cast<unsigned char>(A[0]));
        const std::string& Type = TypeFirst ? A : B;
        const std::string& Time = TypeFirst ? B : A;
        P.Types += Type.empty() ? '?' : Type[0];
        // A missing or N/A time is stored as −1.
        P.Pts.push_back(Time.empty() || Time == "N/A" ? -1.0 : std::stod(Time));
    }
    return P;
}

std::string ClosedGopFlags(const std::string& File) {
    // The trace_headers filter logs each parsed header to stderr, where the closed_gop lines are
    // read.
    const test::TToolRun R = test::RunProgram({"ffmpeg", "-nostdin", "-v", "info", "-nostats", "-i", File, "-map", "0:v", "-c",
                                               "copy", "-bsf:v", "trace_headers", "-f", "null", "-"});
    if (!R.Exited || R.ExitCode != 0) return "";
    std::string Flags;
    for (const std::string& L : Lines(R.Err)) {
        if (L.find(" closed_gop ") == std::string::npos) continue;
        const std::size_t Eq = L.rfind('=');
        if (Eq == std::string::npos) continue;
        // Takes the first non-space character after the last '=', or '?' when the value is blank.
        Flags += L.find_first_not_of(' ', Eq + 1) != std::string::npos ? L[L.find_first_not_of(' ', Eq + 1)] : '?';
    }
    return Flags;
}

TRgb DecodedColor(const std::string& File, int Picture, int X, int Y) {
    const test::TToolRun R =
        test::RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-i", File, "-map", "0:v", "-vf",
                          "select=eq(n\\," + std::to_string(Picture) + ")", "-frames:v", "1", "-f", "rawvideo",
                          "-pix_fmt", "rgb24", "-"});
    TRgb C;
    // The offset assumes 720-wide RGB24 frames; for example, (360, 288) lands at (288 × 720 + 360)
    // × 3 = 623160.
    constexpr int Width = 720;
    const std::size_t At = (static_cast<std::size_t>(Y) * Width + static_cast<std::size_t>(X)) * 3;
    // On a failed run or output that is too short, C is returned as default-constructed.
    if (!R.Exited || R.ExitCode != 0 || R.Out.size() < At + 3) return C;
    C.R = static_cast<unsigned char>(R.Out[At]);
    C.G = static_cast<unsigned char>(R.Out[At + 1]);
    C.B = static_cast<unsigned char>(R.Out[At + 2]);
    return C;
}

int CountCode(const std::vector<std::uint8_t>& Data, const std::vector<std::uint8_t>& Code) {
    int N = 0;
    // An empty code or data shorter than the code gives 0.
    if (Code.empty() || Data.size() < Code.size()) return 0;
    // The window moves one byte at a time, so overlapping matches are each counted.
    for (std::size_t i = 0; i + Code.size() <= Data.size(); ++i)
        if (std::equal(Code.begin(), Code.end(), Data.begin() + static_cast<std::ptrdiff_t>(i))) ++N;
    return N;
}

}  // namespace orv::enctest
