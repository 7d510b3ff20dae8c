// lsdvd's report of a DVD-Video folder (its -x -Oy form), read into plain records.
#pragma once

#include <string>
#include <vector>

namespace orv::test {

struct TLsdvdAudio {
    std::string LangCode;      // two letters, as the IFO has them
    std::string Format;        // "ac3", "mpeg1", "lpcm", "dts" ...
    int Frequency = 0;
    std::string Quantization;  // "16bit", "24bit", "drc" ...
    int Channels = 0;
};

struct TLsdvdSubpicture {
    std::string LangCode;
};

struct TLsdvdTitle {
    double Length = 0;  // seconds
    int Vts = 0;
    double Fps = 0;
    std::string Format;  // "PAL", "NTSC"
    std::string Aspect;  // "4/3", "16/9"
    int Width = 0, Height = 0;
    std::vector<std::string> Palette;  // 16 entries of six hexadecimal digits (Y Cr Cb)
    std::vector<TLsdvdAudio> Audio;
    std::vector<TLsdvdSubpicture> Subpictures;
};

// The titles of the folder Root; empty, with the reason in Error, when lsdvd fails.
std::vector<TLsdvdTitle> LsdvdTitlesOf(const std::string& Root, std::string* Error = nullptr);

}  // namespace orv::test
