// Picture files: pictures written by the ffmpeg CLI are read in their colours; what we write
// is read back by ffprobe/ffmpeg; broken, unknown and oversized files are errors, never the
// end of the program.
#include "engine/drawing/U_Bitmap32_File.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "tests/support/RunTool.h"
#include "tests/support/TempDir.h"
#include "tests/support/RequireTool.h"

namespace orv {
namespace {

using test::TempDir;

// Both tools are needed: ffmpeg to make and decode pictures, ffprobe to inspect ours.
bool HaveFfmpeg() { return test::ProgramOnPath("ffmpeg") && test::ProgramOnPath("ffprobe"); }

// The picture as the ffmpeg CLI decodes it: W x H pixels of red, green, blue.
std::string FfmpegRgb(const std::string& Path) {
    std::string raw;
    // ffmpeg decodes to packed 8-bit RGB on its standard output. On a non-zero exit the result is
    // emptied, so the caller's size check fails.
    if (test::RunForOutput({"ffmpeg", "-v", "error", "-i", Path, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"}, &raw,
                           test::TToolStream::Null) != 0)
        raw.clear();
    return raw;
}

// Colour channels may differ by up to Tolerance, but alpha must match exactly.
bool Near(TColor32 A, TColor32 B, int Tolerance) {
    return std::abs(RedOf(A) - RedOf(B)) <= Tolerance && std::abs(GreenOf(A) - GreenOf(B)) <= Tolerance &&
           std::abs(BlueOf(A) - BlueOf(B)) <= Tolerance && AlphaOf(A) == AlphaOf(B);
}

TEST(Bitmap32File, ReadsPicturesTheFfmpegCliWrote) {
    if (!HaveFfmpeg()) ORV_MISSING((::testing::Message() << "ffmpeg is missing").GetString());
    TempDir dir;
    struct TCase {
        const char* Name;
        std::vector<std::string> Extra;
        int Tolerance;
    };
    // Every pixel as ffmpeg decodes it (two JPEG decoders may differ by a few levels).
    const TCase cases[] = {
        {"a.jpg", {"-q:v", "2", "-pix_fmt", "yuvj444p"}, 4}, {"a.png", {}, 0}, {"a.bmp", {}, 0},
        {"a.gif", {}, 0},            {"a.tiff", {}, 0}, {"a.ppm", {}, 0},
    };
    // One ffmpeg run writes every file, one more decodes them all to raw RGB.
    std::vector<std::string> make = {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=s=64x48"};
    std::vector<std::string> decode = {"ffmpeg", "-v", "error", "-y"};
    // For each case, the make command takes one frame of input 0 and writes it to that file, and
    // the decode command gains the file as one more input.
    for (const TCase& c : cases) {
        make.insert(make.end(), {"-map", "0", "-frames:v", "1"});
        make.insert(make.end(), c.Extra.begin(), c.Extra.end());
        make.push_back(dir.file(c.Name));
        decode.insert(decode.end(), {"-i", dir.file(c.Name)});
    }
    // Output i maps input i, so each picture is decoded to raw RGB beside it.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        decode.insert(decode.end(), {"-map", std::to_string(i), "-f", "rawvideo", "-pix_fmt", "rgb24",
                                     dir.file(std::string(cases[i].Name) + ".rgb")});
    ASSERT_EQ(test::RunForOutput(make, nullptr, test::TToolStream::Null), 0);
    ASSERT_EQ(test::RunForOutput(decode, nullptr, test::TToolStream::Null), 0);
    for (const TCase& c : cases) {
        TBitmap32 b;
        std::string error;
        ASSERT_TRUE(LoadPicture(dir.file(c.Name), b, error)) << c.Name << ": " << error;
        ASSERT_EQ(b.Width(), 64) << c.Name;
        ASSERT_EQ(b.Height(), 48) << c.Name;
        const std::string raw = test::ReadFile(dir.file(std::string(c.Name) + ".rgb"));
        ASSERT_EQ(raw.size(), 64u * 48 * 3) << c.Name;
        // The worst channel difference over all pixels is compared with the case's tolerance.
        // Alpha must be fully opaque in every pixel.
        int worst = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                const std::size_t o = (static_cast<std::size_t>(y) * 64 + x) * 3;
                const TColor32 p = b.Pixel(x, y);
                ASSERT_EQ(AlphaOf(p), 255) << c.Name;
                worst = std::max({worst, std::abs(RedOf(p) - static_cast<std::uint8_t>(raw[o])),
                                  std::abs(GreenOf(p) - static_cast<std::uint8_t>(raw[o + 1])),
                                  std::abs(BlueOf(p) - static_cast<std::uint8_t>(raw[o + 2]))});
            }
        EXPECT_LE(worst, c.Tolerance) << c.Name;
    }
}

TEST(Bitmap32File, PngAndJpegWeWriteAreReadByFfmpeg) {
    if (!HaveFfmpeg()) ORV_MISSING((::testing::Message() << "ffmpeg is missing").GetString());
    TempDir dir;
    TBitmap32 b(40, 30);
    // A red picture whose left half, columns 0 to 19, is blue.
    b.Clear(Color32(200, 10, 20));
    b.FillRect(0, 0, 20, 30, Color32(0, 0, 255));
    for (const char* name : {"out.png", "out.jpg"}) {
        const std::string path = dir.file(name);
        if (std::string(name).ends_with(".png")) SavePng(b, path);
        else SaveJpeg(b, path, 95);
        std::string out;
        ASSERT_EQ(test::RunForOutput({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name,width,height",
                                      "-of", "csv=p=0", path},
                                     &out, test::TToolStream::Null),
                  0);
        // ffprobe reports a PNG stream as png and a JPEG stream as mjpeg, each with our 40×30
        // size.
        EXPECT_EQ(out, std::string(name).ends_with(".png") ? "png,40,30\n" : "mjpeg,40,30\n");
        // Decoded by ffmpeg: the left half blue, the right half red.
        const std::string raw = FfmpegRgb(path);
        ASSERT_EQ(raw.size(), 40u * 30 * 3);
        auto px = [&](int X, int Y) {
            const std::size_t o = (static_cast<std::size_t>(Y) * 40 + X) * 3;
            return Color32(static_cast<std::uint8_t>(raw[o]), static_cast<std::uint8_t>(raw[o + 1]),
                           static_cast<std::uint8_t>(raw[o + 2]));
        };
        // One sample from the middle of each half. The 8-level tolerance allows for JPEG loss.
        EXPECT_TRUE(Near(px(5, 15), Color32(0, 0, 255), 8)) << name;
        EXPECT_TRUE(Near(px(35, 15), Color32(200, 10, 20), 8)) << name;
        // No file with a .tmp suffix may remain beside the saved picture.
        EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    }
    // Transparency survives in PNG.
    TBitmap32 t(4, 4);
    t.SetPixel(1, 1, Color32(1, 2, 3, 77));
    SavePng(t, dir.file("alpha.png"));
    TBitmap32 back;
    std::string error;
    ASSERT_TRUE(LoadPicture(dir.file("alpha.png"), back, error)) << error;
    EXPECT_EQ(back.Pixel(1, 1), Color32(1, 2, 3, 77));
    EXPECT_EQ(AlphaOf(back.Pixel(0, 0)), 0);
    // Saving an empty bitmap throws rather than writing a file.
    EXPECT_THROW(SavePng(TBitmap32(), dir.file("empty.png")), std::runtime_error);
}

TEST(Bitmap32File, UnreadablePicturesAreErrorsAndLeaveTheBitmap) {
    if (!HaveFfmpeg()) ORV_MISSING((::testing::Message() << "ffmpeg is missing").GetString());
    TempDir dir;
    const std::string good = dir.file("good.jpg");
    ASSERT_EQ(test::RunForOutput({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=s=320x240",
                                  "-frames:v", "1", "-q:v", "2", good},
                                 nullptr, test::TToolStream::Null),
              0);
    const std::string jpeg = test::ReadFile(good);
    ASSERT_GT(jpeg.size(), 1000u);
    // A JPEG wider than the limit (libjpeg writes it; we refuse to read it).
    TBitmap32 wide(MaxPictureSide + 1, 8);
    wide.Clear(clWhite32);
    SaveJpeg(wide, dir.file("wide.jpg"));

    // A fixed four-byte start followed by 4000 bytes of noise.
    std::string garbage = "\xFF\xD8\xFF\xE0";
    for (int i = 0; i < 4000; ++i) garbage += static_cast<char>((i * 7919) % 251);
    // The first half of a valid JPEG, so the data ends early.
    test::WriteFile(dir.file("truncated.jpg"), jpeg.substr(0, jpeg.size() / 2));
    test::WriteFile(dir.file("garbage.jpg"), garbage);
    test::WriteFile(dir.file("text.jpg"), "this is not a picture");
    // A PNG that stops inside its first chunk.
    test::WriteFile(dir.file("truncated.png"), "\x89PNG\r\n\x1a\n\0\0\0\rIHDR");
    test::WriteFile(dir.file("empty.jpg"), "");
    // missing.jpg is never written.
    for (const char* name :
         {"truncated.jpg", "garbage.jpg", "text.jpg", "truncated.png", "empty.jpg", "missing.jpg", "wide.jpg"}) {
        // Each failure must leave this 3×3 white bitmap untouched and give a non-empty error.
        TBitmap32 b(3, 3);
        b.Clear(clWhite32);
        std::string error;
        EXPECT_FALSE(LoadPicture(dir.file(name), b, error)) << name;
        EXPECT_FALSE(error.empty()) << name;
        EXPECT_EQ(b.Width(), 3) << name;
        EXPECT_EQ(b.Pixel(1, 1), clWhite32) << name;
    }
    TBitmap32 b;
    std::string error;
    EXPECT_FALSE(LoadPicture(dir.file("wide.jpg"), b, error));
    // The error for the oversized picture must contain 8192.
    EXPECT_NE(error.find("8192"), std::string::npos) << error;
    EXPECT_FALSE(LoadPicture(dir.file("truncated.jpg"), b, error));
    // A cut-short JPEG must be reported as ending early.
    EXPECT_NE(error.find("ends early"), std::string::npos) << error;
}

}  // namespace
}  // namespace orv
