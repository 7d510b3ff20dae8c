// Phone video stored on its side: the stream's display matrix tells players to turn it
// (a quarter turn, a half turn, three quarters), and they show it upright. The disc must
// show it as they do: turned before it is scaled, its upright shape deciding the disc's
// aspect and bands. Each clip's upright picture is grey with a red square in its top left
// corner and a blue one in its top right corner; the clip stores it turned the other way
// with the turn in its display matrix. Judged by ffprobe (the matrix, the disc's aspect)
// and ffmpeg (the source as a player shows it, the disc's picture: where the squares and
// the black bands are). Rows: a portrait phone clip stored as 1280x720 turned a quarter
// and three quarters (pillarboxed on a 4:3 disc), a landscape clip stored upside down
// (16:9, no bands), and a portrait clip whose upright picture has the disc's own size
// and shape (no scaling).
#include <gtest/gtest.h>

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

struct TTurnCase {
    const char* Label;
    int Turn;            // degrees clockwise that show the stored picture upright
    int Width, Height;   // the upright picture
    const char* Sar;     // the upright picture's sample aspect
    const char* Aspect;  // the disc's
    int Band;            // the black band on either side of the disc's picture
    bool Tool;           // converted by dvdconvert too
};

void PrintTo(const TTurnCase& C, std::ostream* Os) { *Os << C.Label; }

std::string TurnedClip(const TTurnCase& C) {
    // Stored turned the other way: turning it by C.Turn clockwise makes it upright.
    const std::string Store = C.Turn == 90 ? "transpose=cclock" : C.Turn == 180 ? "hflip,vflip" : "transpose=clock";
    // Upright sample aspect a/b becomes b/a once the picture lies on its side.
    std::string StoredSar = C.Sar;
    if (C.Turn != 180) {
        const std::size_t Colon = StoredSar.find('/');
        StoredSar = StoredSar.substr(Colon + 1) + "/" + StoredSar.substr(0, Colon);
    }
    const std::string Picture = "color=c=gray:s=" + std::to_string(C.Width) + "x" + std::to_string(C.Height) +
                                ":r=25:d=1,format=yuv420p,drawbox=x=40:y=40:w=120:h=120:color=red:t=fill,"
                                "drawbox=x=iw-160:y=40:w=120:h=120:color=blue:t=fill," +
                                Store + ",setsar=" + StoredSar;
    std::string Encoders;
    test::RunForOutput({"ffmpeg", "-hide_banner", "-encoders"}, &Encoders, test::TToolStream::Null);
    std::vector<std::string> Args = {"-f", "lavfi", "-i", Picture};
    if (Encoders.find("libx264") != std::string::npos)
        Args.insert(Args.end(), {"-c:v", "libx264", "-preset", "veryfast", "-threads", "1"});
    else
        Args.insert(Args.end(), {"-c:v", "mpeg4", "-q:v", "2"});
    Args.insert(Args.end(), {"-pix_fmt", "yuv420p"});
    const std::string Stored = MadeClip(std::string("turned-v2-") + C.Label + "-stored.mp4", Args);
    // The display matrix: ffmpeg 5.1 writes a "rotate" tag given to a stream copy as that
    // many degrees anticlockwise, so a clockwise turn T is the tag 360 - T (a phone's
    // quarter turn then reads -90, as in its own files).
    return MadeClip(std::string("turned-v2-") + C.Label + ".mp4",
                    {"-i", Stored, "-c", "copy", "-metadata:s:v:0", "rotate=" + std::to_string((360 - C.Turn) % 360)});
}

// One decoded picture (the sixth) as RGB.
struct TRgb {
    int Width = 0, Height = 0;
    std::string Pixels;
    const unsigned char* At(int X, int Y) const {
        return reinterpret_cast<const unsigned char*>(Pixels.data()) + (static_cast<std::size_t>(Y) * Width + X) * 3;
    }
};

// As a player shows it (ffmpeg turns a picture by its display matrix), Width x Height.
TRgb ShownPicture(const std::string& File, int Width, int Height) {
    TRgb P;
    test::RunForOutput({"ffmpeg", "-nostdin", "-v", "error", "-i", File, "-vf", "select=gte(n\\,5)", "-frames:v", "1",
                        "-f", "rawvideo", "-pix_fmt", "rgb24", "-"},
                       &P.Pixels, test::TToolStream::Null);
    P.Width = Width;
    P.Height = Height;
    if (P.Pixels.size() != static_cast<std::size_t>(Width) * Height * 3) P.Pixels.clear();
    return P;
}

// The centre of the pixels of one colour, as a fraction of the picture's width and
// height; negative when there are none.
struct TSpot {
    double X = -1, Y = -1;
};
TSpot FindSquare(const TRgb& P, bool Red) {
    double Sx = 0, Sy = 0, N = 0;
    for (int y = 0; y < P.Height; ++y)
        for (int x = 0; x < P.Width; ++x) {
            const unsigned char* C = P.At(x, y);
            const bool Hit = Red ? C[0] > 150 && C[1] < 100 && C[2] < 100 : C[2] > 150 && C[0] < 100 && C[1] < 100;
            if (!Hit) continue;
            Sx += x;
            Sy += y;
            ++N;
        }
    if (N < 16) return {};
    return {Sx / N / P.Width, Sy / N / P.Height};
}

// Mean brightness of the columns [From, To).
double ColumnBrightness(const TRgb& P, int From, int To) {
    double Sum = 0;
    for (int y = 0; y < P.Height; ++y)
        for (int x = From; x < To; ++x) {
            const unsigned char* C = P.At(x, y);
            Sum += (C[0] + C[1] + C[2]) / 3.0;
        }
    return Sum / (static_cast<double>(P.Height) * (To - From));
}

class RotatedSources : public EngineTable<TTurnCase> {
protected:

    // The squares upright: red in the top left, blue in the top right, within Left and
    // Right (fractions of the width).
    static void ExpectUpright(const TRgb& P, double Left, double Right, const std::string& What) {
        ASSERT_FALSE(P.Pixels.empty()) << What << ": no picture";
        const TSpot R = FindSquare(P, true), B = FindSquare(P, false);
        const double Mid = (Left + Right) / 2;
        EXPECT_GT(R.X, Left) << What << ": red";
        EXPECT_LT(R.X, Mid) << What << ": red";
        EXPECT_GT(B.X, Mid) << What << ": blue";
        EXPECT_LT(B.X, Right) << What << ": blue";
        EXPECT_GT(R.Y, 0.0) << What << ": red";
        EXPECT_LT(R.Y, 0.25) << What << ": red";
        EXPECT_GT(B.Y, 0.0) << What << ": blue";
        EXPECT_LT(B.Y, 0.25) << What << ": blue";
    }

    void Judge(const std::string& Clip, const std::string& Vob, const std::string& Log) const {
        const TTurnCase& C = GetParam();
        // The source: its display matrix, and upright as ffmpeg plays it.
        const std::vector<std::string> Matrix = test::OutputLines(
            {"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "stream_side_data=rotation", "-of",
             "csv=p=0", Clip});
        ASSERT_FALSE(Matrix.empty());
        const int Read = std::atoi(Matrix[0].c_str());
        EXPECT_EQ(((-Read) % 360 + 360) % 360, C.Turn) << "the clip's display matrix (anticlockwise " << Read << ")";
        ExpectUpright(ShownPicture(Clip, C.Width, C.Height), 0.0, 1.0, "source");

        // The disc: the aspect of the upright shape, the bands, the squares upright.
        const std::vector<e2e::TStream> Streams = ProbeStreams(Vob);
        ASSERT_FALSE(Streams.empty()) << Log;
        EXPECT_EQ(Streams[0].at("display_aspect_ratio"), C.Aspect) << Log;
        const TRgb Disc = ShownPicture(Vob, 720, 576);
        ASSERT_FALSE(Disc.Pixels.empty()) << Log;
        if (C.Band > 0) {
            EXPECT_LT(ColumnBrightness(Disc, 0, C.Band - 8), 24.0) << "left band\n" << Log;
            EXPECT_LT(ColumnBrightness(Disc, Disc.Width - C.Band + 8, Disc.Width), 24.0) << "right band\n" << Log;
        }
        EXPECT_GT(ColumnBrightness(Disc, C.Band + 8, Disc.Width - C.Band - 8), 80.0) << "the picture\n" << Log;
        ExpectUpright(Disc, static_cast<double>(C.Band) / Disc.Width, 1.0 - static_cast<double>(C.Band) / Disc.Width,
                      "disc");
    }
};

TEST_P(RotatedSources, UprightAndBandedByItsUprightShape) {
    const std::string Clip = TurnedClip(GetParam());
    TConversion Conv;
    Tav_titleset* Ts = Conv.AddTitle("turned");
    Conv.AddInput(*Ts, Clip);
    ASSERT_TRUE(Conv.Run()) << Conv.Log();
    Judge(Clip, Conv.Vob(1), Conv.Log());
}

// dvdconvert takes its own path to the driver: the rows marked for it.
class RotatedSourcesByTool : public RotatedSources {};

TEST_P(RotatedSourcesByTool, DvdconvertAlike) {
    ASSERT_FALSE(DvdconvertPath().empty());
    const std::string Clip = TurnedClip(GetParam());
    test::TempDir Dir;
    const test::TToolResult R = RunDvdconvert({"--no-menu", "-o", Dir.str() + "disc", Clip});
    ASSERT_EQ(R.ExitCode, 0) << R.Out << R.Err;
    Judge(Clip, Dir.str() + "disc/VIDEO_TS/VTS_01_1.VOB", R.Out + R.Err);
}

// A portrait picture (9:16) on a 4:3 disc: bands of (4 - 3 x 9/16) / 4 x 720 / 2 = 208.
const TTurnCase TurnCases[] = {
    {"PhoneQuarterTurn", 90, 720, 1280, "1/1", "4:3", 208, true},
    {"PhoneThreeQuarterTurn", 270, 720, 1280, "1/1", "4:3", 208, false},
    {"LandscapeUpsideDown", 180, 1280, 720, "1/1", "16:9", 0, false},
    {"QuarterTurnAtDiscSize", 90, 720, 576, "16/15", "4:3", 0, false}};

INSTANTIATE_TEST_SUITE_P(Rows, RotatedSources, testing::ValuesIn(TurnCases), RowLabel());
INSTANTIATE_TEST_SUITE_P(Rows, RotatedSourcesByTool, testing::ValuesIn(ToolRowsOf(TurnCases)), RowLabel());

}  // namespace
