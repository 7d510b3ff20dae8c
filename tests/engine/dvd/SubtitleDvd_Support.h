// Helpers of the subtitle conversion tests: clips and VobSub files made once by outside
// tools, one conversion through the driver on its worker thread, and the outside views of
// the sub-pictures in the VOB (ffprobe's streams, ffmpeg's overlay of a sub-picture stream
// on the video, ffprobe's decoded display times).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/convert/U_av_convert_50.h"
#include "tests/support/TempDir.h"

namespace orv::subdvd {

// One PAL picture, in milliseconds.
inline constexpr double PalFrameMs = 40.0;

// A time span in milliseconds of the source: shown from Start, gone at End.
struct TSpan {
    double Start = 0;
    double End = 0;
};

// Files made by outside tools on first use, shared by the test programs of a build
// (3.2 s long unless said otherwise):
//   pal.mkv      grey 176x144 at 25 fps, mp2 sine
//   long.mkv     the same, 5.2 s
//   ntsc.mkv     the same at 30000/1001
//   box.idx      VobSub 720x576 in German: a 240x40 white box with a black frame at two
//                times (units by spumux, re-coded by ffmpeg into Matroska, IDX and SUB by
//                mkvextract)
//   box480.idx   the same VobSub for a 720x480 picture
//   dvdsub.mkv   pal.mkv with the boxes as a dvdsub track
std::string Fixture(const std::string& Name);
// The display spans ffprobe reads from a file's first subtitle stream.
std::vector<TSpan> ProbedSpans(const std::string& File);

// A file of raw bytes in this program's own folder (for subtitle texts); its full name.
std::string WriteFixture(const std::string& Name, const std::string& Bytes);

// One conversion into a temporary DVD folder, with what the driver logged.
class TSubConversion {
public:
    TSubConversion();
    ~TSubConversion();

    // A new title set with File as its input, every stream carried.
    Tav_titleset* AddTitle(const std::string& File);
    // An external subtitle file of the last title set, its stream 0 in Language.
    TAbstractSubtitleFile* AddSubtitle(E_SubtitleFileFormat Format, const std::string& File,
                                       const std::string& Language);
    bool Run();

    std::string Root() const { return Dir_.path().string(); }
    std::string Vob(int Titleset = 1) const;
    std::string Log() const;

private:
    test::TempDir Dir_;
    std::unique_ptr<AvConverter> Conv_;
    mutable std::mutex M_;
    std::string Log_;
};

// A conversion made once for a test suite (in SetUpTestSuite) and freed after it.
struct TSharedRun {
    std::unique_ptr<TSubConversion> Conv;
    bool Ok = false;
    std::string Error;  // why the conversion could not be set up
    std::string Why() const { return !Error.empty() || !Conv ? Error : Conv->Log(); }
};
// Setup adds the titles and files (false when one is refused); then the run. Exceptions
// (a tool that failed making a fixture) become Error.
std::unique_ptr<TSharedRun> RunShared(const std::function<bool(TSubConversion&)>& Setup);

// ffprobe's sub-picture streams of a VOB: stream id ("0x20") and codec name, in file order.
struct TProbedStream {
    std::string Id;
    std::string Codec;
};
std::vector<TProbedStream> SubpictureStreams(const std::string& Vob);

// ffmpeg's overlay of sub-picture stream SubStream (0:s:N) on the VOB's video, in the
// colours of the title set's IFO palette, as grey pictures at half size in display order,
// beside the same pictures without it.
struct TOverlay {
    int Width = 0, Height = 0;
    std::vector<std::vector<std::uint8_t>> Plain, Over;
    // Pixels the sub-picture changed in picture N.
    int Changed(std::size_t N) const;
    // The changed rows of picture N: first and last (-1, -1 when none).
    std::pair<int, int> ChangedRows(std::size_t N) const;
    // The changed columns of picture N: first and last (-1, -1 when none).
    std::pair<int, int> ChangedColumns(std::size_t N) const;
};
TOverlay Overlay(const std::string& Vob, int SubStream);

// Where the overlay disagrees with the spans: every picture at least one frame away from
// a span's edges must show the sub-picture exactly when it lies inside a span. Empty when
// all agree; FrameMs is the picture period.
std::string SpanMismatches(const TOverlay& O, double FrameMs, const std::vector<TSpan>& Spans);

}  // namespace orv::subdvd
