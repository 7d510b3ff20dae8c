/*
 * Writes the starting corpora for the fuzz targets, each under Corpus/<target>/ through Save. Text
 * seeds are written as literal SRT and SSA strings, and sub-picture units come from TSPUH::Build
 * plus one hand-laid chain unit. Those units are then packed into 2048-byte MPEG packs to form
 * VobSub idx/sub pairs. IFO files and navigation packs are harvested from a folder that
 * ConvertFile produces from DvdSource. WriteSeeds then reports every target whose folder stayed
 * missing or empty.
 */
#include "fuzz/FuzzSeeds.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/subtitles/U_SttRleCodec.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzTargets.h"

namespace orv::fuzz {

namespace {

namespace fs = std::filesystem;
using TBytes = std::vector<std::uint8_t>;

// Creates Dir on every call and truncates any file of the same name, so a rerun replaces earlier
// seeds.
void Save(const fs::path& Dir, const std::string& Name, const std::string& Bytes) {
    fs::create_directories(Dir);
    std::ofstream F(Dir / Name, std::ios::binary | std::ios::trunc);
    F.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
}

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string ReadAll(const fs::path& File) {
    std::ifstream F(File, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(F), std::istreambuf_iterator<char>());
}

// ---- text subtitle files ----

const char* const SrtSeeds[] = {
    "1\r\n00:00:01,000 --> 00:00:02,500\r\nFirst line\r\nSecond <i>line</i>\r\n\r\n"
    "2\r\n00:00:03,000 --> 00:00:04,000 X1:10 X2:200 Y1:20 Y2:80\r\n<b>bold</b> <u>under</u> "
    "<font color=\"#FF8000\" face=\"Tahoma\" size=\"30\">colour</font>\r\n\r\n"
    "3\r\n00:00:05,000 --> 00:00:06,000\r\n{\\an8}top {\\i1}italic{\\i0}\r\n",
    "\xEF\xBB\xBF" "1\n00:00:00,500 --> 00:00:01,500\n\xD0\x94\xD0\xB0 \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D\n\n"
    "2\n01:02:03,004 --> 01:02:04,5\n\xE4\xB8\xAD\xE6\x96\x87\n",
    "1\n00:00:01,000 --> 00:00:02,000\ncaf\xE9 \xC4\xE0\n\n2\n00:00:01,500 --> 00:00:03,000\noverlap\n",
};

// Three styles with different colours, flags, alignments and encodings; the events below name
// Default, Box and Hebrew.
const char* const SsaStyles =
    "[V4+ Styles]\n"
    "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, Italic, "
    "Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, "
    "MarginV, Encoding\n"
    "Style: Default,Arial,20,&H00FFFFFF,&H000000FF,&H00102030,&H00000000,-1,0,0,0,100,100,0,0,1,2,3,2,15,16,17,0\n"
    "Style: Box,Tahoma,32,&H400000FF,&H00000000,&H0000FF00,&HA0000000,0,1,1,1,110,90,0,0,3,4,4,7,0,0,0,204\n"
    "Style: Hebrew,Arial,24,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,1,1,9,0,0,0,177\n";

// Besides dialogue lines it holds a Comment line and a dialogue whose style, Missing, is declared
// nowhere in SsaStyles.
const char* const SsaEvents =
    "[Events]\n"
    "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
    "Dialogue: 0,0:00:01.00,0:00:02.50,Default,,0,0,0,,Hello, {\\b1}world{\\b0}\\Nsecond line\n"
    "Dialogue: 0,0:00:02.00,0:00:03.00,Box,,10,10,10,,{\\pos(100,200)\\c&H00FF00&}placed \xC4\xE0\n"
    "Comment: 0,0:00:03.00,0:00:04.00,Default,,0,0,0,,not shown\n"
    "Dialogue: 0,0:00:04.00,0:00:05.00,Hebrew,,0,0,0,,\xF9\xEC\xE5\xED\n"
    "Dialogue: 0,0:00:05.00,0:00:06.00,Missing,,0,0,0,,{\\an5\\i1}unknown style\n";

std::string SsaSeed(bool Legacy) {
    std::string Styles = SsaStyles;
    if (Legacy) {
        // 12 is the length of "[V4+ Styles]", which SsaStyles always contains, so find cannot
        // return npos here; the Format and Style lines stay as they are.
        Styles.replace(Styles.find("[V4+ Styles]"), 12, "[V4 Styles]");
    }
    return std::string("[Script Info]\n; a comment\nTitle: Seed\nScriptType: ") + (Legacy ? "v4.00" : "v4.00+") +
           "\nPlayResX: 640\nPlayResY: 480\nWrapStyle: 2\nTimer: 100.0000\n\n" + Styles + "\n" + SsaEvents;
}

// ---- sub-picture units ----

// A unit of a W x H picture of the four codes in bands and a frame, at (X, Y).
TBytes MakeUnit(int X, int Y, int W, int H, bool Pal, bool Forced, std::int64_t DurationMs) {
    std::vector<std::uint8_t> Pixels(static_cast<std::size_t>(W) * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const bool Edge = x == 0 || y == 0 || x == W - 1 || y == H - 1;
            // Edge pixels take code 2; inside, codes cycle through 0 to 3 in diagonal bands, e.g.
            // x=14, y=5 gives (2 + 1) % 4 = 3.
            Pixels[static_cast<std::size_t>(y) * W + x] = static_cast<std::uint8_t>(Edge ? 2 : (x / 7 + y / 5) % 4);
        }
    TSubPBuildRequest R;
    R.StartMs = 0;
    R.EndMs = DurationMs;
    R.Pal = Pal;
    R.Forced = Forced;
    TSubPArea A;
    A.X = static_cast<std::int16_t>(X);
    A.Y = static_cast<std::int16_t>(Y);
    A.Width = static_cast<std::uint16_t>(W);
    A.Height = static_cast<std::uint16_t>(H);
    A.Stride = W;
    A.Pixels = Pixels.data();
    R.Areas.push_back(A);
    TSPUH Unit;
    const int Size = Unit.Build(R);
    // A failed or empty build yields an empty vector, which WriteSeeds skips when saving units.
    if (Size <= 0) return {};
    return TBytes(Unit.Bytes(), Unit.Bytes() + Size);
}

// A unit of Count display control sequences in a chain, each naming a 64 x 32 area and
// the same fields (the shape that once decoded into an area per sequence; small areas
// keep each input quick).
TBytes ChainUnit(int Count) {
    constexpr std::size_t Step = 18, First = 8;
    // Count 40 gives 8 + 18 * 40 = 728 bytes, with the sequences at offsets 8, 26, ..., 710.
    const std::size_t Size = First + Step * static_cast<std::size_t>(Count);
    TBytes U(Size, 0);
    // Bytes 0-1 hold the total size big-endian and bytes 2-3 the offset of the first sequence,
    // here 8.
    U[0] = static_cast<std::uint8_t>(Size >> 8), U[1] = static_cast<std::uint8_t>(Size), U[3] = First;
    U[4] = 0x55, U[5] = 0xAA;
    for (std::size_t Pos = First; Pos + Step <= Size; Pos += Step) {
        // Each sequence links to the next; the last links to its own offset (710 for Count 40),
        // which ends the chain.
        const std::size_t Next = Pos + 2 * Step <= Size ? Pos + Step : Pos;
        const TBytes Dcsq = {0, 0, static_cast<std::uint8_t>(Next >> 8), static_cast<std::uint8_t>(Next), 0x01, 0x05,
                             0x00, 0x00, 0x3F, 0x00, 0x00, 0x1F, 0x06, 0, 4, 0, 5, 0xFF};
        std::copy(Dcsq.begin(), Dcsq.end(), U.begin() + static_cast<std::ptrdiff_t>(Pos));
    }
    return U;
}

// ---- VobSub ----

void PutPts(TBytes& B, std::int64_t Pts) {
    // Spreads the 33-bit PTS over five bytes as MPEG does: bits 32-30, then two 15-bit groups,
    // each followed by a marker bit of 1. For 90000 the bytes are 21 00 05 BF 21.
    B.push_back(static_cast<std::uint8_t>(0x21 | ((Pts >> 29) & 0x0E)));
    B.push_back(static_cast<std::uint8_t>(Pts >> 22));
    B.push_back(static_cast<std::uint8_t>(0x01 | ((Pts >> 14) & 0xFE)));
    B.push_back(static_cast<std::uint8_t>(Pts >> 7));
    B.push_back(static_cast<std::uint8_t>(0x01 | ((Pts << 1) & 0xFE)));
}

// The unit in 2048-byte packs of sub-stream 0x20 + Stream, the time stamp in the first.
void AppendPacks(TBytes& Sub, const TBytes& Unit, std::int64_t Pts, int Stream) {
    std::size_t Done = 0;
    bool First = true;
    do {
        // Every pack starts with this 14-byte pack header, whose first four bytes are the pack
        // start code.
        TBytes P = {0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x04, 0x00, 0x04, 0x01, 0x01, 0x89, 0xC3, 0xF8};
        const std::size_t HdrData = First ? 5 : 0;
        // Room is the payload left in a 2048-byte pack after the 14-byte pack header, the 9-byte
        // PES header, the 5 PTS bytes of the first pack and the sub-stream byte: 2019 in the first
        // pack, 2024 in later ones.
        const std::size_t Room = 2048 - 14 - 9 - HdrData - 1;
        const std::size_t Take = std::min(Unit.size() - Done, Room);
        const std::size_t Spare = Room - Take;
        // A gap of 1 to 5 bytes is too small for a padding packet with its 6-byte header, so it
        // goes into the PES header as 0xFF stuffing and the pack ends at exactly 2048 bytes.
        const std::size_t Stuffing = Spare > 0 && Spare < 6 ? Spare : 0;
        const std::size_t PesLength = 3 + HdrData + Stuffing + 1 + Take;
        P.insert(P.end(), {0x00, 0x00, 0x01, 0xBD, static_cast<std::uint8_t>(PesLength >> 8),
                           static_cast<std::uint8_t>(PesLength), 0x81, static_cast<std::uint8_t>(First ? 0x80 : 0),
                           static_cast<std::uint8_t>(HdrData + Stuffing)});
        if (First) PutPts(P, Pts);
        P.insert(P.end(), Stuffing, 0xFF);
        P.push_back(static_cast<std::uint8_t>(0x20 + Stream));
        P.insert(P.end(), Unit.begin() + static_cast<std::ptrdiff_t>(Done),
                 Unit.begin() + static_cast<std::ptrdiff_t>(Done + Take));
        // Otherwise a padding stream (0xBE) fills the rest. For example, a 3000-byte unit puts 981
        // bytes in its second pack, 1005 bytes in all, so Pad = 2048 - 1005 - 6 = 1037.
        if (P.size() < 2048) {
            const std::size_t Pad = 2048 - P.size() - 6;
            P.insert(P.end(), {0x00, 0x00, 0x01, 0xBE, static_cast<std::uint8_t>(Pad >> 8),
                               static_cast<std::uint8_t>(Pad)});
            P.insert(P.end(), Pad, 0xFF);
        }
        Sub.insert(Sub.end(), P.begin(), P.end());
        Done += Take;
        First = false;
    } while (Done < Unit.size());
}

// Units must not be empty, since the second track uses Units.front(); Height goes into the size
// line of the idx text.
std::string SubIdxSeed(const std::vector<TBytes>& Units, int Height) {
    TBytes Sub;
    std::string Idx = "# VobSub index file, v7 (do not modify this line!)\n#\nsize: 720x" + std::to_string(Height) +
                      "\norg: 0, 0\nscale: 100%, 100%\nalpha: 100%\nsmooth: OFF\nfadein/out: 50, 50\n"
                      "align: OFF at LEFT TOP\ntime offset: 0\nforced subs: OFF\n"
                      "palette: 000000, ffffff, 808080, c0c0c0, ff0000, 00ff00, 0000ff, ffff00, 00ffff, ff00ff, "
                      "101010, 202020, 303030, 404040, 505050, 606060\n"
                      "custom colors: OFF, tridx: 1000, colors: 000000, ffffff, 808080, 000000\n"
                      "langidx: 0\n\nid: en, index: 0\n";
    char Line[96];
    for (std::size_t i = 0; i < Units.size(); ++i) {
        // filepos is the hex offset in Sub where this unit's first pack is about to go. The idx
        // time is 1 + i seconds plus 250 * i ms, while the PTS below is 1 + i whole seconds at 90
        // kHz.
        std::snprintf(Line, sizeof Line, "timestamp: 00:00:%02zu:%03zu, filepos: %09zx\n", 1 + i, 250 * i, Sub.size());
        Idx += Line;
        AppendPacks(Sub, Units[i], static_cast<std::int64_t>(1 + i) * 90000, 0);
    }
    // A second track, index 1, repeats the first unit at 9 s in sub-stream 0x21.
    Idx += "\nid: de, index: 1\n";
    std::snprintf(Line, sizeof Line, "timestamp: 00:00:09:000, filepos: %09zx\n", Sub.size());
    Idx += Line;
    AppendPacks(Sub, Units.front(), 9 * 90000, 1);
    // The two-byte idx length prefix lets the SubIdx target's SplitSubIdx cut the pair apart
    // again.
    return JoinSubIdx(Idx, std::string(Sub.begin(), Sub.end()));
}

// ---- a converted folder ----

// IFO files and navigation packs of a DVD-Video folder converted from Media.
int SeedsFromDvd(const std::string& Media, const fs::path& Corpus) {
    const std::string Out = FreshFuzzFolder("seed-dvd");
    fs::create_directories(Out + "VIDEO_TS");
    // A failed conversion yields no IFO or nav-pack seeds; the five-minute limit replaces the four
    // seconds allowed a fuzz input.
    if (!ConvertFile(Media, Out, std::chrono::minutes(5))) return 0;
    int Seeds = 0;
    for (const auto& E : fs::directory_iterator(Out + "VIDEO_TS")) {
        const std::string Name = E.path().filename().string();
        const std::string Bytes = ReadAll(E.path());
        if (E.path().extension() == ".IFO") {
            Save(Corpus / "ifo", Name, Bytes);
            ++Seeds;
        } else if (E.path().extension() == ".VOB") {
            // A navigation pack's PCI packet starts at byte 38 of its sector; the seed is what
            // follows its start code.
            int Taken = 0;
            // Sectors are checked at 2048-byte steps, and at most four nav packs are taken per
            // VOB, each saved as name.sector.
            for (std::size_t At = 0; At + 2048 <= Bytes.size() && Taken < 4; At += 2048)
                if (Bytes.compare(At + 38, 4, std::string("\x00\x00\x01\xBF", 4)) == 0) {
                    Save(Corpus / "navpack", Name + "." + std::to_string(At / 2048), Bytes.substr(At + 42, 2048 - 42));
                    ++Taken;
                }
            Seeds += Taken;
        }
    }
    return Seeds;
}

}  // namespace

std::vector<std::string> WriteSeeds(const std::string& CorpusFolder, const std::string& DvdSource,
                                    const std::vector<std::string>& Media) {
    const fs::path Corpus = CorpusFolder;
    for (std::size_t i = 0; i < std::size(SrtSeeds); ++i) Save(Corpus / "srt", "seed" + std::to_string(i) + ".srt", SrtSeeds[i]);
    Save(Corpus / "ssa", "v4plus.ssa", SsaSeed(false));
    Save(Corpus / "ssa", "v4.ssa", SsaSeed(true));

    // The three units are a PAL-flagged one, a forced one of zero duration at the origin, and a
    // narrow tall one.
    const std::vector<TBytes> Units = {MakeUnit(100, 400, 300, 60, true, false, 2000),
                                       MakeUnit(0, 0, 40, 20, false, true, 0),
                                       MakeUnit(600, 300, 64, 100, false, false, 500)};
    for (std::size_t i = 0; i < Units.size(); ++i)
        if (!Units[i].empty()) Save(Corpus / "spu", "unit" + std::to_string(i), std::string(Units[i].begin(), Units[i].end()));
    const TBytes Chain = ChainUnit(40);
    Save(Corpus / "spu", "chain", std::string(Chain.begin(), Chain.end()));
    // The PAL pair carries all three units at height 576; the NTSC pair carries only the forced
    // unit at 480.
    Save(Corpus / "subidx", "pal", SubIdxSeed(Units, 576));
    Save(Corpus / "subidx", "ntsc", SubIdxSeed({Units[1]}, 480));

    for (const std::string& M : Media) Save(Corpus / "convert", fs::path(M).filename().string(), ReadAll(M));
    // Its count is not used: a failed conversion shows up as empty ifo and navpack folders in the
    // check below.
    SeedsFromDvd(DvdSource, Corpus);

    std::vector<std::string> Missing;
    // A target counts as missing when Corpus/<Name> does not exist or is empty, so each target's
    // Name must match one of the folder names used above.
    for (const TTarget& T : Targets())
        if (!fs::exists(Corpus / T.Name) || fs::is_empty(Corpus / T.Name)) Missing.push_back(T.Name);
    return Missing;
}

}  // namespace orv::fuzz
