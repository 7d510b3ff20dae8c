// Interlaced sources: each field of a camcorder or broadcast picture is an instant of its
// own. Scaled to the disc, every field must still show one image, in its own place and
// in the source's order; a source at the disc's size keeps its fields as they are; where
// the disc's pictures are whole frames (pulldown), each is one field of the source
// (deinterlaced). Each clip shows a white bar moving right by the same distance from one
// field to the next over black. Judged by ffmpeg (each field of the disc split off by its
// separatefields filter: a row across it has one bar with two sharp edges, and the bar's
// edge lies where the source field's lies, by one scale for the whole clip) and ffprobe
// (the disc's pictures are interlaced with the source's field order, or whole frames).
// Rows: 1080i50 top field first to PAL, 1080i59.94 to NTSC, 1080i50 bottom field first,
// 704x576i (a sideways scale), 720x576i bottom field first at the disc's size, and 1080i50
// onto an NTSC disc (pulldown: whole frames).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "tests/engine/dvd/E2E_Support.h"
#include "tests/support/RequireTool.h"
#include "tests/support/RunTool.h"

using namespace orv;
using namespace orv::e2e;

namespace {

struct TFieldCase {
    const char* Label;
    int Width, Height;
    const char* Rate;  // pictures per second, two fields each
    bool TopFirst;     // the source's field order
    bool H264;         // else MPEG-2
    const char* Format;
    int Speed;                    // pixels the bar moves from one field to the next
    e_video_standard Standard;    // the disc's, when forced
    bool KeepsFields;             // the disc's pictures are interlaced (else whole frames)
    bool Unscaled;                // the disc's pictures have the source's size
    bool Tool;                    // converted by dvdconvert too
};

void PrintTo(const TFieldCase& C, std::ostream* Os) { *Os << C.Label; }

constexpr int Pictures = 20;

bool HasLibx264() {
    static const bool Has = [] {
        std::string Encoders;
        test::RunForOutput({"ffmpeg", "-hide_banner", "-encoders"}, &Encoders, test::TToolStream::Null);
        return Encoders.find("libx264") != std::string::npos;
    }();
    return Has;
}

std::string FieldClip(const TFieldCase& C) {
    const bool Hd = C.Height > 576;
    const std::string FieldRate = std::string(C.Rate) == "25" ? "50" : "60000/1001";
    const std::string Size = std::to_string(C.Width) + "x" + std::to_string(C.Height);
    const std::string Bar = std::to_string(Hd ? 96 : 48) + "x" + std::to_string(C.Height);
    // Every field of the source is a picture of its own at the field rate, woven in pairs:
    // the earlier one in the top lines for top field first, in the bottom lines otherwise.
    const std::string Graph = "color=c=black:s=" + Size + ":r=" + FieldRate + ",format=yuv420p[bg];color=c=white:s=" +
                              Bar + ":r=" + FieldRate + "[bar];[bg][bar]overlay=x='" + (Hd ? "100" : "40") + "+n*" +
                              std::to_string(C.Speed) + "':y=0:shortest=1,tinterlace=mode=" +
                              (C.TopFirst ? "interleave_top,setfield=tff" : "interleave_bottom,setfield=bff");
    std::vector<std::string> Args = {"-f", "lavfi", "-i", Graph, "-frames:v", std::to_string(Pictures)};
    const bool H264 = C.H264 && HasLibx264();
    if (H264)
        Args.insert(Args.end(), {"-c:v", "libx264", "-preset", "veryfast", "-threads", "1"});
    else
        Args.insert(Args.end(), {"-c:v", "mpeg2video", "-b:v", Hd ? "15M" : "6M", "-maxrate", Hd ? "20M" : "8M",
                                 "-bufsize", "4M"});
    Args.insert(Args.end(), {"-flags", "+ildct+ilme", "-top", C.TopFirst ? "1" : "0", "-pix_fmt", "yuv420p"});
    // Standard-definition pictures are 4:3, as on a disc.
    if (!Hd) Args.insert(Args.end(), {"-aspect", "4:3"});
    std::string Name = std::string("fields-") + std::to_string(C.Width) + "x" + std::to_string(C.Height) + "-" +
                       C.Rate + (C.TopFirst ? "-tff" : "-bff") + (H264 ? "-h264." : "-mpeg2.") + C.Format;
    Name = "v2-" + Name;
    std::replace(Name.begin(), Name.end(), '/', '_');
    return MadeClip(Name, Args);
}

// One field as a row across the middle of the picture: where the bar's left edge lies
// (pixels, between two columns), and how many columns lie between black and white (a
// sharp edge has one or two; two images blended into the lines leave a band of grey as
// wide as the bar moved).
struct TFieldRow {
    double Edge = -1;
    int Grey = 0;
};

std::vector<TFieldRow> FieldRows(const std::string& File) {
    const std::vector<e2e::TStream> Streams = ProbeStreams(File);
    if (Streams.empty()) return {};
    const int Width = std::atoi(Streams[0].at("width").c_str()), Height = std::atoi(Streams[0].at("height").c_str());
    constexpr int Rows = 16;
    // Fields in the order the pictures' own flags give (ffmpeg's separatefields).
    const std::string Crop = "separatefields,crop=iw:" + std::to_string(Rows) + ":0:" + std::to_string(Height / 4 - Rows / 2);
    std::string Raw;
    test::RunForOutput({"ffmpeg", "-nostdin", "-v", "error", "-i", File, "-vf", Crop, "-vsync", "passthrough", "-f",
                        "rawvideo", "-pix_fmt", "gray", "-"},
                       &Raw, test::TToolStream::Null);
    std::vector<TFieldRow> Out;
    const std::size_t Bytes = static_cast<std::size_t>(Width) * Rows;
    for (std::size_t At = 0; Width > 0 && At + Bytes <= Raw.size(); At += Bytes) {
        std::vector<double> Row(static_cast<std::size_t>(Width), 0.0);
        for (int r = 0; r < Rows; ++r)
            for (int x = 0; x < Width; ++x)
                Row[static_cast<std::size_t>(x)] +=
                    static_cast<unsigned char>(Raw[At + static_cast<std::size_t>(r * Width + x)]) / double{Rows};
        TFieldRow F;
        for (int x = 0; x < Width; ++x) {
            const double V = Row[static_cast<std::size_t>(x)];
            if (V > 64 && V < 176) ++F.Grey;
            if (F.Edge < 0 && x > 0 && Row[static_cast<std::size_t>(x - 1)] < 128 && V >= 128)
                F.Edge = x - 1 + (128 - Row[static_cast<std::size_t>(x - 1)]) / (V - Row[static_cast<std::size_t>(x - 1)]);
        }
        Out.push_back(F);
    }
    return Out;
}

// The interlace flags of the file's pictures: "i" and "t"/"b" for an interlaced picture
// with its first field, "p" for a whole frame.
std::string PictureFlags(const std::string& File) {
    std::string Flags;
    for (const std::string& L : test::OutputLines({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                                 "frame=interlaced_frame,top_field_first", "-of", "csv=p=0", File})) {
        if (L.rfind("1,", 0) == 0)
            Flags += L.rfind("1,1", 0) == 0 ? "it " : "ib ";
        else
            Flags += "p ";
    }
    return Flags;
}

class InterlacedSources : public EngineTable<TFieldCase> {
protected:

    // The source's fields, checked: one bar each, moving by the row's distance each field.
    std::vector<TFieldRow> SourceFields(const std::string& Clip) const {
        const TFieldCase& C = GetParam();
        const std::vector<TFieldRow> Was = FieldRows(Clip);
        EXPECT_EQ(Was.size(), static_cast<std::size_t>(2 * Pictures));
        for (std::size_t k = 0; k < Was.size(); ++k) {
            EXPECT_LE(Was[k].Grey, 2) << "source field " << k;
            if (k > 0) {
                EXPECT_NEAR(Was[k].Edge - Was[k - 1].Edge, C.Speed, 1.0) << "source field " << k;
            }
        }
        return Was;
    }

    void Judge(const std::string& Clip, const std::string& Vob, const std::string& Log) const {
        const TFieldCase& C = GetParam();
        const std::vector<TFieldRow> Was = SourceFields(Clip);
        const std::vector<TFieldRow> Is = FieldRows(Vob);
        ASSERT_EQ(Is.size(), Was.size()) << Log;

        // The disc's pictures: interlaced in the source's order, or whole frames.
        const std::string Flags = PictureFlags(Vob);
        std::string Want;
        for (int i = 0; i < Pictures; ++i) Want += C.KeepsFields ? (C.TopFirst ? "it " : "ib ") : "p ";
        EXPECT_EQ(Flags, Want);

        // Each field one image; the source field it shows: the same one, or for whole
        // frames the first of the picture's two. Its edge lies where that field's lies, by
        // one scale and offset for the whole clip (least squares).
        std::vector<double> From, To;
        for (std::size_t k = 0; k < Is.size(); ++k) {
            EXPECT_LE(Is[k].Grey, 6) << "disc field " << k << ": more than one image\n" << Log;
            ASSERT_GE(Is[k].Edge, 0) << "disc field " << k;
            From.push_back(Was[C.KeepsFields ? k : k - k % 2].Edge);
            To.push_back(Is[k].Edge);
        }
        const double N = static_cast<double>(From.size());
        double Sx = 0, Sy = 0, Sxx = 0, Sxy = 0;
        for (std::size_t k = 0; k < From.size(); ++k) {
            Sx += From[k];
            Sy += To[k];
            Sxx += From[k] * From[k];
            Sxy += From[k] * To[k];
        }
        const double Scale = (N * Sxy - Sx * Sy) / (N * Sxx - Sx * Sx), Offset = (Sy - Scale * Sx) / N;
        EXPECT_GT(Scale, 0.3);
        if (C.Unscaled) {
            EXPECT_NEAR(Scale, 1.0, 0.01);
            EXPECT_NEAR(Offset, 0.0, 1.0);
        }
        for (std::size_t k = 0; k < From.size(); ++k)
            EXPECT_NEAR(To[k], Scale * From[k] + Offset, 1.5) << "disc field " << k << " shows another instant";
    }
};

TEST_P(InterlacedSources, EveryFieldOneImageInItsPlaceAndOrder) {
    const std::string Clip = FieldClip(GetParam());
    TConversion Conv;
    Tav_titleset* Ts = Conv.AddTitle("fields");
    Conv.AddInput(*Ts, Clip);
    if (GetParam().Standard != vs_automatic) Conv.Driver().SetVideoStandard(GetParam().Standard);
    ASSERT_TRUE(Conv.Run()) << Conv.Log();
    Judge(Clip, Conv.Vob(1), Conv.Log());
}

// dvdconvert takes its own path to the driver: the rows marked for it.
class InterlacedSourcesByTool : public InterlacedSources {};

TEST_P(InterlacedSourcesByTool, DvdconvertAlike) {
    ASSERT_FALSE(DvdconvertPath().empty());
    const std::string Clip = FieldClip(GetParam());
    test::TempDir Dir;
    std::vector<std::string> Args = {"--no-menu", "-o", Dir.str() + "disc", Clip};
    if (GetParam().Standard != vs_automatic) Args.insert(Args.begin(), GetParam().Standard == vs_forcepal ? "--pal" : "--ntsc");
    const test::TToolResult R = RunDvdconvert(Args);
    ASSERT_EQ(R.ExitCode, 0) << R.Out << R.Err;
    Judge(Clip, Dir.str() + "disc/VIDEO_TS/VTS_01_1.VOB", R.Out + R.Err);
}

const TFieldCase FieldCases[] = {
    {"Hd50TopFirstToPal", 1920, 1080, "25", true, true, "mp4", 40, vs_automatic, true, false, true},
    {"Hd5994TopFirstToNtsc", 1920, 1080, "30000/1001", true, false, "ts", 40, vs_automatic, true, false, false},
    {"Hd50BottomFirstToPal", 1920, 1080, "25", false, true, "mkv", 40, vs_automatic, true, false, false},
    {"Sd704TopFirstToPal", 704, 576, "25", true, false, "mpg", 12, vs_automatic, true, false, false},
    {"Sd720BottomFirstAtDiscSize", 720, 576, "25", false, false, "mpg", 12, vs_automatic, true, true, false},
    {"Hd50ToNtscWholeFrames", 1920, 1080, "25", true, true, "mp4", 40, vs_forcentsc, false, false, false}};

INSTANTIATE_TEST_SUITE_P(Rows, InterlacedSources, testing::ValuesIn(FieldCases), RowLabel());
INSTANTIATE_TEST_SUITE_P(Rows, InterlacedSourcesByTool, testing::ValuesIn(ToolRowsOf(FieldCases)), RowLabel());

}  // namespace
