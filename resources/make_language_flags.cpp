// Gives a language file its flag: reads IN, draws the flag of the file's language from the
// shapes below and writes OUT with the same records, record r5 holding the flag as a 24-bit
// BMP picture (42 x 28 pixels, the height the language list's rows are laid out for).
// Deterministic: the same file on every build. A language without a drawn flag stops the
// build, so a new language file is never shipped without one.
//
// Usage: orv_make_language_flags IN.SPK OUT.SPK
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "components/C_LangFile.h"
#include "components/C_LangFile_Store.h"
#include "engine/drawing/U_Bitmap32.h"
#include "engine/drawing/U_Bitmap32_File.h"

namespace {

using namespace orv;

constexpr int FlagW = 42, FlagH = 28;  // 3:2
constexpr int Fine = 8;                // drawn this much larger, then averaged down

// One shape on the field; coordinates are fractions of the field's width (X) and height (Y).
struct TShape {
    enum class TKind { Box, Star } Kind;
    double X1, Y1, X2, Y2;  // Box: the corners. Star: the centre, and its outer radius (X2, of the height)
    TColor32 Colour;
};

struct TFlag {
    std::uint16_t LanguageId;
    std::vector<TShape> Shapes;
};

TShape Box(double X1, double Y1, double X2, double Y2, TColor32 C) { return {TShape::TKind::Box, X1, Y1, X2, Y2, C}; }

// Three vertical bands of equal width.
std::vector<TShape> VerticalTricolour(TColor32 Left, TColor32 Middle, TColor32 Right) {
    return {Box(0, 0, 1.0 / 3, 1, Left), Box(1.0 / 3, 0, 2.0 / 3, 1, Middle), Box(2.0 / 3, 0, 1, 1, Right)};
}

// Thirteen stripes, red first, a blue canton over the top seven, and fifty stars in nine rows
// of six and five.
std::vector<TShape> StarsAndStripes() {
    const TColor32 Red = Color32(0xB2, 0x22, 0x34), White = Color32(0xFF, 0xFF, 0xFF), Blue = Color32(0x3C, 0x3B, 0x6E);
    std::vector<TShape> S;
    for (int I = 0; I < 13; ++I) S.push_back(Box(0, I / 13.0, 1, (I + 1) / 13.0, I % 2 == 0 ? Red : White));
    const double CantonW = 0.4, CantonH = 7.0 / 13;
    S.push_back(Box(0, 0, CantonW, CantonH, Blue));
    for (int Row = 0; Row < 9; ++Row)
        for (int Col = Row % 2; Col < 11; Col += 2)
            S.push_back({TShape::TKind::Star, CantonW * (Col + 1) / 12.0, CantonH * (Row + 1) / 10.0, 0.0308, 0, White});
    return S;
}

const std::vector<TFlag>& Flags() {
    static const std::vector<TFlag> F = {
        {0x040C, VerticalTricolour(Color32(0x00, 0x55, 0xA4), Color32(0xFF, 0xFF, 0xFF), Color32(0xEF, 0x41, 0x35))},
        {0x0409, StarsAndStripes()},
    };
    return F;
}

void DrawShape(TBitmap32& B, const TShape& S) {
    const double W = B.Width(), H = B.Height();
    if (S.Kind == TShape::TKind::Box) {
        B.FillRect(static_cast<int>(std::lround(S.X1 * W)), static_cast<int>(std::lround(S.Y1 * H)),
                   static_cast<int>(std::lround(S.X2 * W)), static_cast<int>(std::lround(S.Y2 * H)), S.Colour);
        return;
    }
    // A five-pointed star, one point up: ten corners alternating the outer and inner radius.
    const double R = S.X2 * H, Inner = R * 0.382;
    std::vector<TFloatPoint> P;
    for (int I = 0; I < 10; ++I) {
        const double A = -M_PI / 2 + I * M_PI / 5, Rad = I % 2 == 0 ? R : Inner;
        P.push_back({S.X1 * W + Rad * std::cos(A), S.Y1 * H + Rad * std::sin(A)});
    }
    B.FillPolygon(P, S.Colour);
}

// The flag, drawn large and averaged down so thin stripes and small stars keep their share.
TBitmap32 DrawFlag(const TFlag& F) {
    TBitmap32 Big(FlagW * Fine, FlagH * Fine);
    Big.Clear(clWhite32);
    for (const TShape& S : F.Shapes) DrawShape(Big, S);
    TBitmap32 Small(FlagW, FlagH);
    for (int Y = 0; Y < FlagH; ++Y)
        for (int X = 0; X < FlagW; ++X) {
            unsigned R = 0, G = 0, Bl = 0;
            for (int V = 0; V < Fine; ++V)
                for (int U = 0; U < Fine; ++U) {
                    const TColor32 C = Big.Pixel(X * Fine + U, Y * Fine + V);
                    R += RedOf(C);
                    G += GreenOf(C);
                    Bl += BlueOf(C);
                }
            const unsigned N = Fine * Fine;
            Small.SetPixel(X, Y, Color32(static_cast<std::uint8_t>((R + N / 2) / N), static_cast<std::uint8_t>((G + N / 2) / N),
                                         static_cast<std::uint8_t>((Bl + N / 2) / N)));
        }
    return Small;
}

void Put16(std::string& S, std::uint32_t V) {
    S.push_back(static_cast<char>(V & 0xFF));
    S.push_back(static_cast<char>((V >> 8) & 0xFF));
}
void Put32(std::string& S, std::uint32_t V) {
    Put16(S, V & 0xFFFF);
    Put16(S, V >> 16);
}

// A 24-bit BMP: file header, information header, rows from the bottom up, each padded to 4 bytes.
std::string Bmp(const TBitmap32& B) {
    const std::uint32_t RowBytes = (static_cast<std::uint32_t>(B.Width()) * 3 + 3) & ~3u;
    const std::uint32_t Pixels = RowBytes * static_cast<std::uint32_t>(B.Height());
    std::string S = "BM";
    Put32(S, 14 + 40 + Pixels);
    Put32(S, 0);
    Put32(S, 14 + 40);
    Put32(S, 40);
    Put32(S, static_cast<std::uint32_t>(B.Width()));
    Put32(S, static_cast<std::uint32_t>(B.Height()));
    Put16(S, 1);
    Put16(S, 24);
    Put32(S, 0);  // no compression
    Put32(S, Pixels);
    Put32(S, 3780);  // 96 dpi
    Put32(S, 3780);
    Put32(S, 0);
    Put32(S, 0);
    for (int Y = B.Height() - 1; Y >= 0; --Y) {
        for (int X = 0; X < B.Width(); ++X) {
            const TColor32 C = B.Pixel(X, Y);
            S.push_back(static_cast<char>(BlueOf(C)));
            S.push_back(static_cast<char>(GreenOf(C)));
            S.push_back(static_cast<char>(RedOf(C)));
        }
        S.append(RowBytes - static_cast<std::uint32_t>(B.Width()) * 3, '\0');
    }
    return S;
}

struct TRecord {
    std::uint32_t Type;
    std::string Data;
};

std::vector<TRecord> ReadRecords(const std::string& FileName) {
    TStorefile F;
    F.SetSignature(LangFileSignature);
    F.SetFilename(FileName);
    F.SetReadOnly(true);
    F.SetActive(true);
    if (!F.Active()) throw std::runtime_error(F.ErrorText().empty() ? FileName + ": cannot be read" : F.ErrorText());
    std::vector<TRecord> R;
    F.First();
    while (!F.Eof()) {
        TRecord Rec;
        Rec.Type = F.ReadString(Rec.Data, true);
        R.push_back(std::move(Rec));
    }
    if (R.size() < LangMinRecords) throw std::runtime_error(FileName + ": not a language file");
    return R;
}

std::string RecordFile(const std::vector<TRecord>& Records) {
    std::string S = LangFileSignature;
    Put32(S, static_cast<std::uint32_t>(Records.size()));
    for (const TRecord& R : Records) {
        const auto N = static_cast<std::uint32_t>(R.Data.size());
        Put32(S, N + 8);
        Put32(S, R.Type);
        S += R.Data;
        Put32(S, N + 12);
    }
    return S;
}

}  // namespace

int main(int Argc, char** Argv) {
    if (Argc != 3) {
        std::fprintf(stderr, "usage: %s IN.SPK OUT.SPK\n", Argv[0]);
        return 2;
    }
    try {
        std::vector<TRecord> Records = ReadRecords(Argv[1]);
        const std::string& R0 = Records[0].Data;
        if (R0.size() < 2) throw std::runtime_error(std::string(Argv[1]) + ": no language identifier");
        const auto Id = static_cast<std::uint16_t>(static_cast<unsigned char>(R0[0]) |
                                                   (static_cast<unsigned char>(R0[1]) << 8));
        const auto F = std::find_if(Flags().begin(), Flags().end(), [Id](const TFlag& X) { return X.LanguageId == Id; });
        if (F == Flags().end()) {
            std::fprintf(stderr, "%s: no flag is drawn for language 0x%04X\n", Argv[1], Id);
            return 1;
        }
        Records[5].Data = Bmp(DrawFlag(*F));
        const std::string Bytes = RecordFile(Records);
        WriteFileReplacing(Argv[2], std::span(reinterpret_cast<const std::uint8_t*>(Bytes.data()), Bytes.size()));
    } catch (const std::exception& E) {
        std::fprintf(stderr, "%s\n", E.what());
        return 1;
    }
    return 0;
}
