// Sources whose picture rate differs from the disc's, or that come in the disc's own rate
// as MPEG-2 with only some pictures stamped: every output picture shows the source
// picture on screen at its time (the latest one that started at or before it, a
// millisecond of stamp rounding allowed), and every beep stays with its flash. Each clip
// carries its picture number (modulo 24) as the grey level of its top band, a white
// picture (the one on screen at the whole second) and a 40 ms beep every second from 1 s.
// Judged by ffprobe: the pictures on the disc, which source picture each of them shows,
// and the flash-to-beep offsets on the disc against the source's. Rows: 50 fps to PAL and
// 59.94 fps to NTSC (the even pictures survive); 15 fps to PAL and NTSC and 12.5 fps to
// NTSC (each picture from its own start, the first one twice); a 30 fps WebM stamped in
// whole milliseconds to NTSC (no picture lost); a phone clip of 30 then 24 pictures per
// second and a screen recording of irregular pictures (variable rate); PAL, NTSC and
// film discs made by the program, by their IFO, their folder or their VOB alone,
// converted again (picture for picture). Rows whose disc gets pulldown (20 fps, its pictures
// repeated to 24000/1001, to NTSC and PAL) show in each coded slot the source picture on
// screen at its middle, and every picture within one disc frame of its time by the fields
// the disc shows; 30 fps in Matroska and WebM over minutes (stamps in whole milliseconds)
// are judged on their own rate and lose only the pictures 30 -> 29.97 needs; our PAL film
// discs (23.976 and 24 fps films) come through picture for picture with their repeated
// fields, and stay PAL. Beeps are found by ffmpeg's silencedetect.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/dvd/U_IFO_Scanner.h"
#include "tests/engine/dvd/E2E_Support.h"
#include "tests/support/RequireTool.h"
#include "tests/support/RunTool.h"

using namespace orv;
using namespace orv::e2e;

namespace {

// A clip, or a disc that dvdconvert made from one: by its title set's IFO, by its folder
// (expanded into title sets as the program does) or by its VOB alone.
enum class TRateSource { Clip, OwnDisc, OwnFolder, OwnVob };

struct TRateCase {
    const char* Label;
    TRateSource Kind;
    const char* Rate;     // the clip's rate; "vfr": 2 s at 30 then 2 s at 24 pictures per second;
                          // "screen": pictures at irregular times, as a screen recorder keeps them
    const char* Format;   // the clip's file name extension
    bool Pal;             // the disc's standard
    bool Forced;          // the standard is chosen by the user (else by the source's rate)
    bool Tool;            // converted by dvdconvert too
    const char* Coded = nullptr;  // the rate the disc's pictures are coded at when it gets pulldown
    int Seconds = 0;              // the clip's length; 0: 3 s (4 s for the variable rates)
};

bool FilmDisc(const TRateCase& C) {
    return C.Kind != TRateSource::Clip && (std::string(C.Rate) == "24000/1001" || std::string(C.Rate) == "24");
}

double RateOf(const char* Rate) {
    const std::string R = Rate;
    const std::size_t Slash = R.find('/');
    return Slash == std::string::npos ? std::atof(R.c_str()) : std::atof(R.c_str()) / std::atof(R.c_str() + Slash + 1);
}

void PrintTo(const TRateCase& C, std::ostream* Os) { *Os << C.Label; }

// The mean luma of a crop of every decoded picture, with its time (seconds).
std::vector<std::pair<double, double>> CropLevels(const std::string& File, const std::string& Crop) {
    std::vector<std::pair<double, double>> Out;
    const std::string Graph = "movie=filename='" + File + "',crop=" + Crop + ",signalstats";
    for (const std::string& L : test::OutputLines({"ffprobe", "-v", "error", "-f", "lavfi", "-i", Graph,
                                                 "-show_entries", "frame=pts_time:frame_tags=lavfi.signalstats.YAVG",
                                                 "-of", "csv=p=0"})) {
        const std::size_t Comma = L.find(',');
        if (Comma == std::string::npos) continue;
        Out.emplace_back(std::atof(L.c_str()), std::atof(L.c_str() + Comma + 1));
    }
    return Out;
}

// The picture number (modulo 24) of every decoded picture, with its time: the left half
// of the top band is 16 + 8 n, its right half 16 + 8 x 23, which tells how the file's
// levels were scaled.
struct TBandPicture {
    double Time;
    int Number;
};
std::vector<TBandPicture> BandNumbers(const std::string& File) {
    const auto Number = CropLevels(File, "iw/2-16:ih/4-8:8:4"), Reference = CropLevels(File, "iw/2-16:ih/4-8:iw/2+8:4");
    std::vector<TBandPicture> Out;
    for (std::size_t i = 0; i < Number.size() && i < Reference.size(); ++i) {
        const double Step = Reference[i].second > 16 + 8 ? (Reference[i].second - 16) / 23 : 8;
        Out.push_back({Number[i].first, static_cast<int>(std::lround((Number[i].second - 16) / Step))});
    }
    return Out;
}

// The time (seconds) where the last picture of the file ends: its time and its duration;
// NaN when the file does not tell the duration.
double PicturesEnd(const std::string& File) {
    const std::vector<std::string> Lines = test::OutputLines(
        {"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
         "frame=best_effort_timestamp_time,pkt_duration_time", "-of", "csv=p=0", File});
    if (Lines.empty()) return std::nan("");
    const std::string& L = Lines.back();
    const std::size_t Comma = L.find(',');
    if (Comma == std::string::npos || L.compare(0, 3, "N/A") == 0 || L.compare(Comma + 1, 3, "N/A") == 0)
        return std::nan("");
    const double Duration = std::atof(L.c_str() + Comma + 1);
    return Duration > 0 ? std::atof(L.c_str()) + Duration : std::nan("");
}

// A constant-rate source's pictures on its own rate (ffprobe's r_frame_rate), where their
// stamps only round it (each within a millisecond, as Matroska and WebM keep them); else as
// stamped.
void OnOwnRate(std::vector<TBandPicture>& Pictures, const std::string& File) {
    const std::vector<std::string> L = test::OutputLines(
        {"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "stream=r_frame_rate", "-of", "csv=p=0", File});
    if (L.empty() || Pictures.empty()) return;
    const double Rate = RateOf(L[0].c_str());
    if (!(Rate > 0) || Rate > 1000) return;
    const double First = Pictures.front().Time;
    for (std::size_t i = 0; i < Pictures.size(); ++i)
        if (std::fabs(Pictures[i].Time - (First + static_cast<double>(i) / Rate)) > 0.0011) return;
    for (std::size_t i = 0; i < Pictures.size(); ++i) Pictures[i].Time = First + static_cast<double>(i) / Rate;
}

// The height of the file's video (ffprobe).
std::string VideoHeight(const std::string& File) {
    for (const orv::e2e::TStream& S : ProbeStreams(File))
        if (S.count("codec_type") && S.at("codec_type") == "video" && S.count("height")) return S.at("height");
    return "";
}

std::string RateClip(const TRateCase& C) {
    const std::string Rate = C.Rate;
    const bool Vfr = Rate == "vfr", Screen = Rate == "screen";
    const bool Selected = Vfr || Screen;
    const std::string Band = "geq=lum='if(lt(Y,32),if(lt(X,W/2),16+8*mod(N,24),200),lum(X,Y))':cb='if(lt(Y,32),128,cb(X,Y))':"
                             "cr='if(lt(Y,32),128,cr(X,Y))'";
    // The flash lights the picture that starts at every whole second from 1 s, or at 12.5
    // pictures per second (none starts at an odd second) the one on screen at it, which
    // starts less than a picture (80 ms) before it; a millisecond's margin keeps the
    // comparison clear of the rounding of t. None in the last half second, which has no beep.
    const std::string Made = Selected ? "120" : Rate;
    const std::string Seconds = C.Seconds > 0 ? std::to_string(C.Seconds) : Selected ? "4" : "3";
    const std::string Lit = Rate == "25/2" ? "lt(mod(t+0.079,1),0.08)" : "lt(mod(t,1),0.008)";
    const std::string Flash = "drawbox=x=0:y=32:w=iw:h=ih:color=white:t=fill:enable='" + Lit + "*gte(t,0.5)*lt(t," +
                              Seconds + "-0.5)'";
    // Variable rates are picked from 120 pictures per second: every fourth for 2 s then
    // every fifth; or, for the screen recording, the pictures where something changes (a
    // seventh, an eleventh and the one at every whole second).
    const std::string Select = Vfr ? ",select='if(lt(t,2),not(mod(n,4)),not(mod(n,5)))'"
                                   : ",select='not(mod(n,7))+not(mod(n,11))+not(mod(n,120))'";
    std::string Video = "testsrc2=size=160x128:rate=" + Made + ":duration=" + Seconds + "," + Flash +
                        (Selected ? Select : std::string()) + "," + Band;
    std::vector<std::string> Args = {
        "-f", "lavfi", "-i", Video, "-f", "lavfi", "-i",
        "sine=frequency=1000:sample_rate=48000:samples_per_frame=48:duration=" + Seconds +
            ",volume='lt(mod(t,1),0.04)*gte(t,0.5)':eval=frame"};
    if (Selected) Args.insert(Args.end(), {"-vsync", "vfr"});
    std::vector<std::string> Codec = {"-c:v", "mpeg4", "-q:v", "2"};
    std::vector<std::string> Sound = {"-c:a", "aac", "-ac", "2", "-b:a", "128k"};
    if (std::string(C.Format) == "webm") {
        // WebM stamps in whole milliseconds.
        Codec = {"-c:v", "libvpx", "-deadline", "realtime", "-cpu-used", "8", "-b:v", "1M"};
        Sound = {"-c:a", "libopus", "-ac", "2", "-b:a", "96k"};
    } else {
        std::string Encoders;
        test::RunForOutput({"ffmpeg", "-hide_banner", "-encoders"}, &Encoders, test::TToolStream::Null);
        if (Encoders.find("libx264") != std::string::npos) Codec = {"-c:v", "libx264", "-preset", "veryfast"};
    }
    Args.insert(Args.end(), Codec.begin(), Codec.end());
    Args.insert(Args.end(), {"-pix_fmt", "yuv420p"});
    Args.insert(Args.end(), Sound.begin(), Sound.end());
    std::string Name = std::string("rates-") + (Selected ? Rate : C.Rate) +
                       (C.Seconds > 0 ? "-" + std::to_string(C.Seconds) + "s" : std::string()) + "." + C.Format;
    std::replace(Name.begin(), Name.end(), '/', '_');
    return MadeClip(Name, Args);
}

// A disc made by dvdconvert from a clip of the case's rate: its VIDEO_TS.
std::string OwnDisc(const TRateCase& C) {
    TRateCase Clip = C;
    Clip.Kind = TRateSource::Clip;
    const std::string Source = RateClip(Clip);
    std::string Name = std::string("rates-disc-") + C.Rate + (C.Pal ? "-pal" : "-ntsc") +
                       (C.Seconds > 0 ? "-" + std::to_string(C.Seconds) + "s" : std::string());
    std::replace(Name.begin(), Name.end(), '/', '_');
    return SharedFolder(Name, [&](const std::string& Folder) {
               const test::TToolResult R =
                   RunDvdconvert({C.Pal ? "--pal" : "--ntsc", "--no-menu", "-o", Folder + "/disc", Source});
               if (R.ExitCode != 0) throw std::runtime_error("dvdconvert failed: " + R.Err);
           }) +
           "/disc/VIDEO_TS/";
}

// How many slots of Period the conversion's log says the last picture was held for, its
// sound running on (at most one more for the rounding of the logged time).
std::size_t HeldPictures(const std::string& Log, double Period) {
    const std::string Said = "the last picture is held ";
    const std::size_t At = Log.find(Said);
    if (At == std::string::npos) return 0;
    const double Seconds = std::strtod(Log.c_str() + At + Said.size(), nullptr);
    return static_cast<std::size_t>(std::ceil(Seconds / Period)) + 1;
}

class SourceRates : public EngineTable<TRateCase> {
protected:

    // The source as converted: a clip, a disc's title set (by its IFO) or its VOB; the
    // file judged as the source.
    std::string Source(std::string& Judged) const {
        const TRateCase& C = GetParam();
        if (C.Kind == TRateSource::Clip) return Judged = RateClip(C);
        const std::string VideoTs = OwnDisc(C);
        Judged = VideoTs + "VTS_01_1.VOB";
        if (C.Kind == TRateSource::OwnFolder) return VideoTs.substr(0, VideoTs.size() - std::string("VIDEO_TS/").size());
        return C.Kind == TRateSource::OwnDisc ? VideoTs + "VTS_01_0.IFO" : Judged;
    }

    // The disc's pictures, which source pictures they show, when the disc shows them, and
    // the flash-to-beep offsets.
    void Judge(const std::string& Was, const std::string& Vob, const std::string& Log) const {
        const TRateCase& C = GetParam();
        std::vector<TBandPicture> From = BandNumbers(Was);
        const std::vector<TBandPicture> To = BandNumbers(Vob);
        ASSERT_GT(From.size(), 30u);
        OnOwnRate(From, Was);
        const std::vector<double> Shown = DisplayTimes(Vob, C.Pal);
        ASSERT_EQ(Shown.size(), To.size());
        std::string Wrong;
        int WrongCount = 0;
        if (FilmDisc(C)) {
            // Film at its own rate: picture for picture, with the same repeated fields, in
            // the first disc's standard.
            EXPECT_EQ(To.size(), From.size()) << Log;
            for (std::size_t j = 0; j < To.size() && j < From.size(); ++j)
                if (To[j].Number != From[j].Number && ++WrongCount <= 5)
                    Wrong += " picture " + std::to_string(j) + " shows " + std::to_string(To[j].Number) + " for " +
                             std::to_string(From[j].Number) + ";";
            EXPECT_EQ(RepeatedFields(Vob), RepeatedFields(Was)) << Log;
            EXPECT_EQ(VideoHeight(Vob), VideoHeight(Was)) << Log;
        } else {
            // Slot j (at j periods after the first picture) shows the source picture on screen
            // at its time: the latest that started at or before it, a millisecond of rounding
            // allowed; with pulldown, the slots are the coded pictures, and each shows the
            // picture on screen at its middle. As many slots as begin before the source's last
            // picture ends.
            const double Disc = C.Pal ? 0.040 : 1.001 / 30;
            const double Period = C.Coded ? 1 / RateOf(C.Coded) : Disc;
            const double Tolerance = C.Coded ? Period / 2 : 0.001;
            const double End = PicturesEnd(Was);
            if (std::isnan(End)) {
                const double Span = From.back().Time - From.front().Time;
                EXPECT_NEAR(static_cast<double>(To.size()), std::lround(Span / Period) + 1.0, 1.0) << Log;
            } else {
                // A source whose sound runs past its last picture gets that picture held for as
                // many more slots as the log says.
                const std::size_t Pictures =
                    static_cast<std::size_t>(std::ceil((End - From.front().Time - Tolerance) / Period));
                const std::size_t Held = HeldPictures(Log, Period);
                EXPECT_GE(To.size(), Pictures) << Log;
                EXPECT_LE(To.size(), Pictures + Held) << Log;
            }
            std::size_t On = 0;
            int Late = 0;
            for (std::size_t j = 0; j < To.size(); ++j) {
                const double At = From.front().Time + static_cast<double>(j) * Period;
                const std::size_t Before = On;
                while (On + 1 < From.size() && From[On + 1].Time <= At + Tolerance) ++On;
                // A picture that starts exactly at the slot's limit (30 against 29.97 pictures a
                // second meet there once in a thousand) may take the slot or leave it.
                auto AtLimit = [&](std::size_t k) { return std::fabs(From[k].Time - (At + Tolerance)) < 1e-6; };
                std::size_t Expected = On;
                if (On + 1 < From.size() && AtLimit(On + 1) && From[On + 1].Number == To[j].Number) ++Expected;
                if (On > Before && AtLimit(On) && From[On - 1].Number == To[j].Number) --Expected;
                if (From[Expected].Number != To[j].Number && ++WrongCount <= 5)
                    Wrong += " slot " + std::to_string(j) + " shows " + std::to_string(To[j].Number) + " for " +
                             std::to_string(From[Expected].Number) + ";";
                // A picture first shown here is on screen within one disc frame of its time.
                const double Off = (Shown[j] - Shown.front()) - (From[On].Time - From.front().Time);
                if ((j == 0 || On != Before) && std::fabs(Off) >= Disc && ++Late <= 5)
                    Wrong += " picture " + std::to_string(On) + " shown " + std::to_string(std::lround(Off * 1000)) +
                             " ms from its time;";
            }
            WrongCount += Late;
        }
        EXPECT_EQ(WrongCount, 0) << Wrong << "\n" << Log;

        const std::vector<double> WasOff = FlashToBeep(Was), IsOff = FlashToBeep(Vob);
        ASSERT_GE(WasOff.size(), 2u);
        ASSERT_EQ(IsOff.size(), WasOff.size()) << Log;
        for (std::size_t k = 0; k < WasOff.size(); ++k) {
            ASSERT_FALSE(std::isnan(WasOff[k]));
            ASSERT_FALSE(std::isnan(IsOff[k])) << "no beep near flash " << k;
            EXPECT_NEAR(IsOff[k], WasOff[k], 0.040) << "flash " << k << "\n" << Log;
        }
    }

    // For every flash of the file, the nearest beep minus the flash, in seconds (NaN where
    // no beep lies within half a second); on a disc, the flash at the time its fields give.
    std::vector<double> FlashToBeep(const std::string& File) const {
        const bool Disc = File.size() > 4 && File.compare(File.size() - 4, 4, ".VOB") == 0;
        const std::vector<double> Shown = Disc ? DisplayTimes(File, GetParam().Pal) : std::vector<double>();
        const std::vector<double> Beeps = BeepStarts(File);
        std::vector<double> Out;
        for (const TFlash& F : FindFlashes(File)) {
            const double T = Disc && F.Picture < static_cast<int>(Shown.size()) ? Shown[static_cast<std::size_t>(F.Picture)] : F.Time;
            double Best = NAN;
            for (double B : Beeps)
                if (std::fabs(B - T) < 0.5 && (std::isnan(Best) || std::fabs(B - T) < std::fabs(Best))) Best = B - T;
            Out.push_back(Best);
        }
        return Out;
    }
};

TEST_P(SourceRates, EveryPictureOnScreenAtItsTimeAndInSync) {
    std::string Was;
    const std::string In = Source(Was);
    TConversion Conv;
    Tav_titleset* Ts = Conv.AddTitle("rates");
    // A folder is its title sets, as the program adds it: this one has one.
    std::vector<std::string> Ifos;
    if (GetParam().Kind == TRateSource::OwnFolder) {
        ASSERT_TRUE(DvdTitleSetFiles(In, Ifos) && Ifos.size() == 1u) << In;
    }
    Conv.AddInput(*Ts, Ifos.empty() ? In : Ifos[0]);
    if (GetParam().Forced) Conv.Driver().SetVideoStandard(GetParam().Pal ? vs_forcepal : vs_forcentsc);
    ASSERT_TRUE(Conv.Run()) << Conv.Log();
    Judge(Was, Conv.Vob(1), Conv.Log());
}

// dvdconvert takes its own path to the driver: the rows marked for it.
class SourceRatesByTool : public SourceRates {};

TEST_P(SourceRatesByTool, DvdconvertAlike) {
    ASSERT_FALSE(DvdconvertPath().empty());
    std::string Was;
    const std::string In = Source(Was);
    test::TempDir Dir;
    std::vector<std::string> Args = {"--no-menu", "-o", Dir.str() + "disc", In};
    if (GetParam().Forced) Args.insert(Args.begin(), GetParam().Pal ? "--pal" : "--ntsc");
    const test::TToolResult R = RunDvdconvert(Args);
    ASSERT_EQ(R.ExitCode, 0) << R.Out << R.Err;
    Judge(Was, Dir.str() + "disc/VIDEO_TS/VTS_01_1.VOB", R.Out + R.Err);
}

const TRateCase RateCases[] = {
    {"FiftyToPal", TRateSource::Clip, "50", "mp4", true, false, true},
    {"FiftyNineToNtsc", TRateSource::Clip, "60000/1001", "mp4", false, false, false},
    {"FifteenToPal", TRateSource::Clip, "15", "mp4", true, true, false},
    {"FifteenToNtsc", TRateSource::Clip, "15", "mp4", false, false, false},
    {"TwelveAndAHalfToNtsc", TRateSource::Clip, "25/2", "mp4", false, false, false},
    {"WebmThirtyInMillisecondsToNtsc", TRateSource::Clip, "30", "webm", false, false, false},
    {"PhoneThirtyThenTwentyFourToPal", TRateSource::Clip, "vfr", "mp4", true, true, false},
    {"PhoneThirtyThenTwentyFourToNtsc", TRateSource::Clip, "vfr", "mp4", false, false, false},
    {"ScreenRecordingToPal", TRateSource::Clip, "screen", "mp4", true, true, false},
    {"OwnPalDisc", TRateSource::OwnDisc, "25", "mp4", true, false, true},
    {"OwnPalVob", TRateSource::OwnVob, "25", "mp4", true, false, false},
    {"OwnNtscDisc", TRateSource::OwnDisc, "30000/1001", "mp4", false, false, false},
    {"OwnNtscVob", TRateSource::OwnVob, "30000/1001", "mp4", false, false, false},
    {"OwnFilmDisc", TRateSource::OwnDisc, "24000/1001", "mp4", false, false, false},
    {"OwnFilmFolder", TRateSource::OwnFolder, "24000/1001", "mp4", false, false, true},
    {"TwentyToNtsc", TRateSource::Clip, "20", "mp4", false, false, false, "24000/1001", 12},
    {"TwentyToPal", TRateSource::Clip, "20", "mp4", true, true, false, "24000/1001", 12},
    {"MkvThirtyForFiveMinutesToNtsc", TRateSource::Clip, "30", "mkv", false, false, false, nullptr, 300},
    {"WebmThirtyForSeventySecondsToNtsc", TRateSource::Clip, "30", "webm", false, false, false, nullptr, 70},
    {"OwnPalFilmDisc", TRateSource::OwnDisc, "24000/1001", "mp4", true, false, false, nullptr, 6},
    {"OwnPalFilmFolder", TRateSource::OwnFolder, "24000/1001", "mp4", true, false, true, nullptr, 6},
    {"OwnPalTwentyFourFilmDisc", TRateSource::OwnDisc, "24", "mp4", true, false, false, nullptr, 6}};

INSTANTIATE_TEST_SUITE_P(Rows, SourceRates, testing::ValuesIn(RateCases), RowLabel());
INSTANTIATE_TEST_SUITE_P(Rows, SourceRatesByTool, testing::ValuesIn(ToolRowsOf(RateCases)), RowLabel());

}  // namespace
