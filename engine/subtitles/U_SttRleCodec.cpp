// Sub-picture units: byte views, the run-length code, building, parsing and decoding.
#include "engine/subtitles/U_SttRleCodec.h"

#include <algorithm>
#include <cstring>

#include "engine/subtitles/U_SttPalette.h"

namespace orv {

namespace {

// Opcodes of the display control sequences.
enum : std::uint8_t {
    // CMD_FORCED_START, CMD_START and CMD_STOP take no operand. CMD_COLORS and CMD_CONTRAST take
    // one word each, CMD_AREA takes six bytes and CMD_ADDRESSES two words. CMD_CHANGE takes a word
    // counting its own bytes, and CMD_END ends the sequence.
    CMD_FORCED_START = 0x00,
    CMD_START = 0x01,
    CMD_STOP = 0x02,
    CMD_COLORS = 0x03,
    CMD_CONTRAST = 0x04,
    CMD_AREA = 0x05,
    CMD_ADDRESSES = 0x06,
    CMD_CHANGE = 0x07,
    CMD_END = 0xFF,
};

// Bits one coded line may hold before its terminating rest-of-line code.
constexpr int LineBitBudget = 1424;

// Writes codes of 4 to 16 bits from the most significant end of each byte.
class TBitWriter {
public:
    explicit TBitWriter(std::vector<std::uint8_t>& Out) : Out_(Out) {}
    // Bits go out most significant first, and a new zero byte is appended whenever the last one is
    // full. Example: Put(0x5, 4) then Put(0x3, 4) gives the byte 0x53.
    void Put(std::uint32_t Value, int Bits) {
        for (int i = Bits - 1; i >= 0; --i) {
            if (Fill_ == 0) Out_.push_back(0);
            if ((Value >> i) & 1u) Out_.back() |= static_cast<std::uint8_t>(0x80u >> Fill_);
            Fill_ = (Fill_ + 1) & 7;
        }
    }
    // The unused low bits of the last byte stay zero, and the next Put starts a fresh byte.
    void Align() { Fill_ = 0; }

private:
    std::vector<std::uint8_t>& Out_;
    int Fill_ = 0;  // bits used in the last byte; 0: a new byte starts
};

// Reads nibbles from [Begin, End) of a byte array.
class TNibbleReader {
public:
    // Positions count nibbles, so Begin 4 starts at nibble 8; the high nibble of each byte comes
    // first.
    TNibbleReader(const std::uint8_t* Data, std::size_t Begin, std::size_t End)
        : Data_(Data), Pos_(Begin * 2), End_(End * 2) {}
    // The next nibble, -1 past the end.
    int Get() {
        if (Pos_ >= End_) return -1;
        std::uint8_t B = Data_[Pos_ / 2];
        int V = (Pos_ & 1) ? (B & 15) : (B >> 4);
        ++Pos_;
        return V;
    }
    // Rounds up to an even nibble, so a line that ends in the middle of a byte skips that byte's
    // low nibble.
    void AlignToByte() { Pos_ = (Pos_ + 1) & ~static_cast<std::size_t>(1); }
    bool AtEnd() const { return Pos_ >= End_; }

private:
    const std::uint8_t* Data_;
    std::size_t Pos_;
    std::size_t End_;
};

int Clamp(int V, int Lo, int Hi) { return std::max(Lo, std::min(V, Hi)); }

// Decodes the lines FirstLine, FirstLine + 2, ... of an area from [Begin, End).
void DecodeField(const std::uint8_t* Data, std::size_t Begin, std::size_t End, TSubPDecodedArea& A, int FirstLine) {
    if (Begin >= End) return;
    TNibbleReader R(Data, Begin, End);
    const int W = A.Width;
    for (int Line = FirstLine; Line < A.Height; Line += 2) {
        std::uint8_t* Row = A.Pixels.data() + static_cast<std::size_t>(Line) * A.Stride;
        int X = 0;
        while (X < W) {
            int V = R.Get();
            // When the data ends before the line is full, decoding stops and the remaining pixels
            // keep their earlier values.
            if (V < 0) return;
            // A first nibble of 4 or more is a complete 4-bit code. Otherwise nibbles are added
            // until the value reaches 0x10, then 0x40, or four nibbles have been read. Example:
            // nibbles 0, 5, A give 0x5A, which is colour 2 with a run of 22; nibble 9 alone gives
            // colour 1 with a run of 2.
            if (V < 0x4) {
                int N = R.Get();
                if (N < 0) return;
                V = (V << 4) | N;
                if (V < 0x10) {
                    N = R.Get();
                    if (N < 0) return;
                    V = (V << 4) | N;
                    if (V < 0x40) {
                        N = R.Get();
                        if (N < 0) return;
                        V = (V << 4) | N;
                    }
                }
            }
            const std::uint8_t Code = static_cast<std::uint8_t>(V & 3);
            int Len = V >> 2;
            if (Len == 0 || X + Len > W) Len = W - X;  // rest of the line, or a run cut at its end
            std::memset(Row + X, Code, static_cast<std::size_t>(Len));
            X += Len;
        }
        // Each coded line starts on a byte boundary, matching RleEncodeLine's padding.
        R.AlignToByte();
        if (R.AtEnd()) return;
    }
}

std::uint32_t PaletteColor(const TDVDPalette* P, int Index) {
    // Without a palette the colour comes from StandardSpuPalette, and Index must then be within
    // 0..15.
    return P ? P->GetColor(Index) : StandardSpuPalette()[static_cast<std::size_t>(Index)];
}

int NearestPaletteIndex(const TDVDPalette* P, std::uint32_t Color) {
    // With a palette the colour is first converted by SttColorToDVD and matched there. Without one
    // it is matched on the standard table's red, green and blue, and the lowest index wins among
    // equals.
    if (P) return P->NearestIndex(SttColorToDVD(Color));
    // Without a palette: the nearest of the standard colours.
    const auto& S = StandardSpuPalette();
    long long Best = 0x7FFFFFFF;
    int BestIndex = 0;
    for (int i = 0; i < 16; ++i) {
        long long Dr = static_cast<long long>((S[i] >> 16) & 255) - ((Color >> 16) & 255);
        long long Dg = static_cast<long long>((S[i] >> 8) & 255) - ((Color >> 8) & 255);
        long long Db = static_cast<long long>(S[i] & 255) - (Color & 255);
        long long D = Dr * Dr + Dg * Dg + Db * Db;
        if (D < Best) {
            Best = D;
            BestIndex = i;
        }
    }
    return BestIndex;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Delay units

std::int64_t MsToSpuDelay(bool Pal, std::int64_t M) {
    // Negative times count as 0.
    if (M < 0) M = 0;
    // The time is converted piece by piece (minutes, tens of seconds, seconds, then milliseconds),
    // each into units of 1024/90 ms and rounded down separately; 60000 ms gives 5273 units.
    const std::int64_t Minutes = M / 60000;
    const std::int64_t Tens = (M % 60000) / 10000;
    const std::int64_t Seconds = (M % 10000) / 1000;
    const std::int64_t Ms = M % 1000;
    std::int64_t Frame;
    // The milliseconds are first cut to whole frames: frames of 40 ms for PAL, otherwise frames
    // counted at 1001/30 ms and worth 1000/30 ms each. Example, PAL, 1500 ms: 87 units for the
    // second, plus 12 frames giving 42 units, 129 in all.
    if (Pal) {
        const std::int64_t F = Ms / 40;
        Frame = (F * 40 * 90) / 1024;
    } else {
        const std::int64_t F = (Ms * 30) / 1001;
        Frame = (F * 1000 * 90) / (30 * 1024);
    }
    return Minutes * 5273 + (Tens * 10000 * 90) / 1024 + (Seconds * 1000 * 90) / 1024 + Frame;
}

const std::array<std::uint32_t, 16>& StandardSpuPalette() {
    static const std::array<std::uint32_t, 16> P = {
        0xFFBFBFBFu, 0xFFFFFFFFu, 0xFF000000u, 0xFF7F0000u, 0xFF007F00u, 0xFF7F7F00u,
        0xFF00007Fu, 0xFF7F007Fu, 0xFF007F7Fu, 0xFFFF0000u, 0xFF00FF00u, 0xFFFFFF00u,
        0xFF0000FFu, 0xFFFF00FFu, 0xFF00FFFFu, 0x00000000u};
    return P;
}

TSubPArea TSubPDecodedArea::Area() const {
    // The view points into this area's Palette and Pixels, so it is valid only while the area
    // lives and neither vector is resized.
    TSubPArea A;
    A.X = X;
    A.Y = Y;
    A.Width = Width;
    A.Height = Height;
    A.ColorMode = SPU_CM_PALETTE16;
    A.Stride = Stride;
    A.Colors = Palette.data();
    A.Pixels = Pixels.data();
    return A;
}

// ---------------------------------------------------------------------------------------------
// Byte views

void TSubPData::SetSize(std::size_t NewSize) {
    // The new buffer starts zeroed and receives the old bytes up to the smaller size; the view
    // then owns it and no longer refers to a parent.
    auto Buf = std::make_unique<std::uint8_t[]>(NewSize);  // zero-filled
    if (Data_ && Size_) std::memcpy(Buf.get(), Data_, std::min(Size_, NewSize));
    Owned_ = std::move(Buf);
    Data_ = Owned_.get();
    Size_ = NewSize;
    Parent_ = nullptr;
    Offset_ = 0;
}

void TSubPData::Attach(std::size_t Offset) {
    Owned_.reset();
    Offset_ = Offset;
    // The view covers the parent from Offset to its end. No parent, or an Offset at or past its
    // end, gives an empty view.
    if (Parent_ && Offset < Parent_->Size_) {
        Data_ = Parent_->Data_ + Offset;
        Size_ = Parent_->Size_ - Offset;
    } else {
        Data_ = nullptr;
        Size_ = 0;
    }
}

void TSubPData::Create(TSubPData* Parent, std::size_t Offset) {
    Parent_ = Parent;
    Attach(Offset);
}

std::unique_ptr<std::uint8_t[]> TSubPData::Detach() {
    // The caller takes the owned bytes, or null if this view owned nothing; either way the view is
    // left empty.
    std::unique_ptr<std::uint8_t[]> R = std::move(Owned_);
    Data_ = nullptr;
    Size_ = 0;
    return R;
}

// ---------------------------------------------------------------------------------------------
// Display control sequences

void TSubPControlHdr::Attach(std::size_t Offset) {
    TSubPData::Attach(Offset);
    // The first two words are the delay and the offset of the next sequence. Example: 129 units
    // give 129*1024/90 = 1467 ms.
    DelayUnits = GetWord(0);
    DelayMs = (static_cast<std::int64_t>(DelayUnits) * 1024) / 90;
    NextOffset = GetWord(2);
    const std::size_t SpuSize = Parent_ ? Parent_->Size() : 0;
    std::size_t End;
    // A sequence pointing at itself is the last one and runs to the end of the unit.
    if (NextOffset == Offset) {
        End = SpuSize;
    } else if (NextOffset > Offset && NextOffset < SpuSize) {
        End = NextOffset;
    } else {
        // Backwards or outside the unit: this one runs to the end and nothing follows.
        End = SpuSize;
        BrokenChain = true;
    }
    Length = End > Offset ? End - Offset : 0;
    ParseCommands();
}

void TSubPControlHdr::ParseCommands() {
    // Commands start after the delay and next-offset words. A command whose operands would run
    // past Length stops the parsing.
    std::size_t P = 4;
    while (P < Length) {
        const std::uint8_t Op = GetByte(P++);
        auto Has = [&](std::size_t N) { return P + N <= Length; };
        switch (Op) {
            case CMD_FORCED_START:
                Forced = true;
                if (Spu_) Spu_->Forced = true;
                break;
            case CMD_START:
                State = SPU_STATE_SHOWN;
                break;
            case CMD_STOP:
                State = SPU_STATE_STOPPED;
                // The unit's display time is the delay of the sequence that holds the stop
                // command.
                if (Spu_) Spu_->DurationMs = DelayMs;
                break;
            case CMD_COLORS:
                if (!Has(2)) return;
                Colors = GetWord(P);
                P += 2;
                break;
            case CMD_CONTRAST:
                if (!Has(2)) return;
                Contrast = GetWord(P);
                P += 2;
                break;
            case CMD_AREA:
                if (!Has(6)) return;
                // Four 12-bit coordinates packed into six bytes. Example: 00 02 CF 03 C1 1F give X
                // 0..719 and Y 60..287.
                X1 = (GetByte(P) << 4) | (GetByte(P + 1) >> 4);
                X2 = ((GetByte(P + 1) & 15) << 8) | GetByte(P + 2);
                Y1 = (GetByte(P + 3) << 4) | (GetByte(P + 4) >> 4);
                Y2 = ((GetByte(P + 4) & 15) << 8) | GetByte(P + 5);
                P += 6;
                break;
            case CMD_ADDRESSES:
                if (!Has(4)) return;
                TopOffset = GetWord(P);
                BottomOffset = GetWord(P + 2);
                HasPixelAddresses = true;
                P += 4;
                break;
            case CMD_CHANGE: {
                if (!Has(2)) return;
                // The word counts the whole command from the word itself, so P skips N bytes from
                // there. A count below 2, or one running past Length, stops the parsing.
                const std::size_t N = GetWord(P);
                if (N < 2 || !Has(N)) return;
                P += N;
                break;
            }
            case CMD_END:
                return;
            default:
                break;  // unknown: skipped alone
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Units

int TSPUH::Parse(const std::uint8_t* Data, std::size_t Length) {
    Hdrs_.clear();
    Forced = false;
    DurationMs = 0;
    Owned_.reset();
    Data_ = nullptr;
    Size_ = 0;
    // All earlier state is dropped first, so a failed parse leaves an empty unit and returns 0.
    if (!Data || Length < 4) return 0;
    // The size word in bytes 0-1 sets the buffer size. Input shorter than that leaves the rest
    // zero, and input beyond it is ignored.
    const std::size_t Size = (static_cast<std::size_t>(Data[0]) << 8) | Data[1];
    if (Size == 0) return 0;
    SetSize(Size);
    std::memcpy(Owned_.get(), Data, std::min(Length, Size));
    ParseSequences();
    return static_cast<int>(Size);
}

void TSPUH::ParseSequences() {
    Hdrs_.clear();
    // Word 2 gives the first sequence. Each sequence's Length leads to the next one, because
    // Attach sets Length to the distance to the next offset.
    std::size_t Pos = GetWord(2);
    // A sequence needs more than its four header bytes, so offsets within the last five bytes of
    // the unit are not read.
    while (Size_ > 5 && Pos < Size_ - 5) {
        auto H = std::make_unique<TSubPControlHdr>(this);
        H->Create(this, Pos);
        const std::size_t Len = H->Length;
        // The chain ends at a sequence pointing at itself, at a broken link, or at a zero length,
        // so the loop cannot run forever.
        const bool Last = H->BrokenChain || H->NextOffset == Pos;
        Hdrs_.push_back(std::move(H));
        if (Last || Len == 0) break;
        Pos += Len;
    }
}

void TSPUH::DecodeBitmaps(TSubPBitmaps& Out) const {
    // StartUs is in microseconds. The end is the start plus the duration taken from the stop
    // sequence.
    Out.StartMs = StartUs / 1000;
    Out.EndMs = Out.StartMs + DurationMs;
    Out.Areas.clear();
    std::array<std::uint32_t, 16> Pal{};
    // One 16-colour table is copied into every area decoded here.
    for (int i = 0; i < 16; ++i) Pal[static_cast<std::size_t>(i)] = PaletteColor(Palette_, i);
    const std::size_t DcsqOffset = GetWord(2);
    for (const auto& H : Hdrs_) {
        // Only sequences with CMD_ADDRESSES describe pixels, and at most MaxSpuDecodedAreas areas
        // are produced.
        if (!H->HasPixelAddresses) continue;
        if (Out.Areas.size() >= MaxSpuDecodedAreas) break;
        TSubPDecodedArea A;
        // Coordinates are clamped to a 720 by 576 frame, and a reversed area becomes 1 pixel wide
        // or high.
        A.X = static_cast<std::int16_t>(Clamp(H->X1, 0, 719));
        A.Y = static_cast<std::int16_t>(Clamp(H->Y1, 0, 575));
        A.Width = static_cast<std::uint16_t>(Clamp(H->X2 - H->X1 + 1, 1, 720));
        A.Height = static_cast<std::uint16_t>(Clamp(H->Y2 - H->Y1 + 1, 1, 576));
        // Rows are padded to a multiple of 16: width 100 gives stride 112.
        A.Stride = (A.Width + 15) & ~15;
        A.ColorsWord = H->Colors;
        A.ContrastWord = H->Contrast;
        A.Palette = Pal;
        // One spare row is added past Height, and pixels never decoded stay colour 0.
        A.Pixels.assign(static_cast<std::size_t>(A.Stride) * (A.Height + 1u), 0);
        // A field ends where the next of the other field, the sequences or the unit begins.
        auto FieldEnd = [&](std::size_t Begin) {
            std::size_t End = Size_;
            for (std::size_t C : {static_cast<std::size_t>(H->TopOffset), static_cast<std::size_t>(H->BottomOffset),
                                  DcsqOffset})
                if (C > Begin && C < End) End = C;
            return End;
        };
        // The top field fills the even lines and the bottom field the odd ones. An offset outside
        // the unit leaves those lines at 0.
        if (H->TopOffset < Size_) DecodeField(Data_, H->TopOffset, FieldEnd(H->TopOffset), A, 0);
        if (H->BottomOffset < Size_) DecodeField(Data_, H->BottomOffset, FieldEnd(H->BottomOffset), A, 1);
        Out.Areas.push_back(std::move(A));
    }
}

// ---------------------------------------------------------------------------------------------
// Coding

int RleEncodeLine(const std::uint8_t* Pixels, int Width, std::vector<std::uint8_t>& Out) {
    // Appends one coded line to Out and returns the number of bytes added. Pixel values above 3
    // are coded as colour 0.
    const std::size_t Before = Out.size();
    TBitWriter W(Out);
    auto CodeAt = [&](int X) -> std::uint32_t { return Pixels[X] > 3 ? 0u : Pixels[X]; };
    int Bits = 0;
    int X = 0;
    while (X < Width) {
        const std::uint32_t C = CodeAt(X);
        int Run = 1;
        while (X + Run < Width && CodeAt(X + Run) == C) ++Run;
        // A run of 64 or more that reaches the end of the line uses the rest-of-line code, whose
        // length bits are zero. Shorter final runs are coded with their length.
        if (Run >= 64 && X + Run == Width) {
            W.Put(C, 16);  // 14 zero bits and the colour: the rest of the line
            X = Width;
            break;
        }
        int N = Run;
        int CodeBits;
        // A run of 1-3 takes 4 bits, 4-15 takes 8, 16-63 takes 12 and 64-255 takes 16. A longer
        // run is cut at 255 and the remainder is coded on the next pass. Example: 10 pixels of
        // colour 1 give (10<<2)|1 = 0x29 in 8 bits.
        if (N >= 64) {
            N = std::min(N, 255);
            CodeBits = 16;
        } else if (N >= 16) {
            CodeBits = 12;
        } else if (N >= 4) {
            CodeBits = 8;
        } else {
            CodeBits = 4;
        }
        // Past the budget the remaining pixels are not coded, and the rest of the line decodes as
        // colour 0.
        if (Bits + CodeBits > LineBitBudget) {
            W.Put(0, 16);  // out of room: the line ends in colour 0
            X = Width;
            break;
        }
        W.Put((static_cast<std::uint32_t>(N) << 2) | C, CodeBits);
        Bits += CodeBits;
        X += N;
    }
    // Pads to a whole byte, so each line starts on a byte as DecodeField expects.
    W.Align();
    return static_cast<int>(Out.size() - Before);
}

namespace {

// Bytes holds both fields back to back, and TopLength is the offset within it where the bottom
// field begins.
struct TCodedArea {
    std::vector<std::uint8_t> Bytes;
    std::size_t TopLength = 0;
};

// Codes the top field (lines 0, 2, ...) and then the bottom field (lines 1, 3, ...).
TCodedArea RleEncodeFields(const TSubPArea& A) {
    TCodedArea R;
    R.Bytes.reserve(static_cast<std::size_t>(A.Height) * MaxSpuLineBytes + 4);
    for (int Field = 0; Field < 2; ++Field) {
        for (int Line = Field; Line < A.Height; Line += 2)
            RleEncodeLine(A.Pixels + static_cast<std::ptrdiff_t>(Line) * A.Stride, A.Width, R.Bytes);
        if (Field == 0) R.TopLength = R.Bytes.size();
    }
    return R;
}

}  // namespace

int TSPUH::Build(const TSubPBuildRequest& Request) {
    // StartUs and DurationMs keep the requested times. Only the coded delay may be clamped, and
    // DurationClamped reports when it is.
    DurationClamped = false;
    StartUs = Request.StartMs * 1000;
    DurationMs = Request.EndMs - Request.StartMs;
    Forced = Request.Forced;

    // Areas without pixels take no part.
    std::vector<const TSubPArea*> Areas;
    // Areas with no size or no pixels are skipped. The colours below are still taken from the
    // request's first area, even when it is one of those.
    for (const auto& A : Request.Areas)
        if (A.Width > 0 && A.Height > 0 && A.Pixels) Areas.push_back(&A);

    // The colours and contrasts come from the first area.
    std::uint16_t ColorsWord = 0x3210;
    std::uint16_t ContrastWord = 0xFFF0;
    PaletteIndices = {0, 1, 2, 3};
    if (!Request.Areas.empty()) {
        const TSubPArea& F = Request.Areas.front();
        // When the first area is not in SPU_CM_COLORS4 mode and sequences remain from an earlier
        // Parse or Build, their first colour and contrast words are reused and unpacked into
        // PaletteIndices.
        if (F.ColorMode != SPU_CM_COLORS4 && !Hdrs_.empty()) {
            ColorsWord = Hdrs_.front()->Colors;
            ContrastWord = Hdrs_.front()->Contrast;
            for (int k = 0; k < 4; ++k) PaletteIndices[k] = static_cast<std::uint8_t>((ColorsWord >> (4 * k)) & 15);
        } else {
            ColorsWord = 0;
            if (F.Colors) ContrastWord = 0;
            for (int k = 0; k < 4; ++k) {
                int Index = k;
                // For SPU_CM_COLORS4 each of the four colours is matched to the nearest palette
                // entry; otherwise index k is used, which gives 0x3210.
                if (F.ColorMode == SPU_CM_COLORS4 && F.Colors) Index = NearestPaletteIndex(Palette_, F.Colors[k]);
                PaletteIndices[k] = static_cast<std::uint8_t>(Index & 15);
                ColorsWord = static_cast<std::uint16_t>(ColorsWord | ((Index & 15) << (4 * k)));
                if (F.Colors) {
                    const std::uint32_t Transparency = F.Colors[k] >> 24;
                    // Each contrast nibble is 255 minus the colour's top byte, divided by 16: a
                    // top byte of 0xFF gives 0 and 0x00 gives 15. Without colours the contrast
                    // stays 0xFFF0.
                    ContrastWord = static_cast<std::uint16_t>(ContrastWord | (((255 - Transparency) >> 4) << (4 * k)));
                }
            }
        }
    }

    std::vector<TCodedArea> Coded;
    Coded.reserve(Areas.size());
    std::size_t PixelBytes = 0;
    for (const TSubPArea* A : Areas) {
        Coded.push_back(RleEncodeFields(*A));
        PixelBytes += Coded.back().Bytes.size();
    }
    const std::size_t N = Areas.size();
    // 4 bytes of size and offset, the pixel bytes, 12 bytes for the first sequence including its
    // CMD_END, 12 per area for CMD_AREA and CMD_ADDRESSES, and 6 for a stop sequence. Example: one
    // area of 1000 pixel bytes with a duration gives 1034.
    std::size_t Size = 4 + PixelBytes + 12 + 12 * N + (DurationMs > 0 ? 6 : 0);
    // Rounded up to even; an odd spare byte is filled with 0xFF at the end.
    Size = (Size + 1) & ~static_cast<std::size_t>(1);

    // The old unit is dropped before the size check, so a refused build leaves an empty unit and
    // returns 0.
    Hdrs_.clear();
    Owned_.reset();
    Data_ = nullptr;
    Size_ = 0;
    if (Size > static_cast<std::size_t>(MaxSpuSize)) return 0;  // also beyond the size word

    SetSize(Size);
    std::size_t P = 4;
    std::vector<std::pair<std::size_t, std::size_t>> FieldOffsets;
    for (const auto& C : Coded) {
        std::memcpy(Owned_.get() + P, C.Bytes.data(), C.Bytes.size());
        FieldOffsets.emplace_back(P, P + C.TopLength);
        P += C.Bytes.size();
    }
    // Pixel data runs from offset 4, and the first sequence follows it directly.
    const std::size_t First = P;
    SetWord(0, static_cast<std::uint16_t>(Size));
    SetWord(2, static_cast<std::uint16_t>(First));

    const std::size_t Second = First + 12 + 12 * N;
    auto Put = [&](std::uint8_t B) { SetByte(P++, B); };
    auto PutWord = [&](std::uint16_t W) {
        SetWord(P, W);
        P += 2;
    };
    PutWord(0);
    // With a duration the first sequence links to the stop sequence; otherwise it points at itself
    // and is the last.
    PutWord(static_cast<std::uint16_t>(DurationMs > 0 ? Second : First));
    Put(Forced ? CMD_FORCED_START : CMD_START);
    Put(CMD_COLORS);
    PutWord(ColorsWord);
    Put(CMD_CONTRAST);
    PutWord(ContrastWord);
    for (std::size_t i = 0; i < N; ++i) {
        const TSubPArea& A = *Areas[i];
        // Coordinates are clamped to 12 bits and packed the way ParseCommands unpacks them.
        const int X1 = Clamp(A.X, 0, 4095), X2 = Clamp(A.X + A.Width - 1, 0, 4095);
        const int Y1 = Clamp(A.Y, 0, 4095), Y2 = Clamp(A.Y + A.Height - 1, 0, 4095);
        Put(CMD_AREA);
        Put(static_cast<std::uint8_t>(X1 >> 4));
        Put(static_cast<std::uint8_t>(((X1 & 15) << 4) | (X2 >> 8)));
        Put(static_cast<std::uint8_t>(X2 & 255));
        Put(static_cast<std::uint8_t>(Y1 >> 4));
        Put(static_cast<std::uint8_t>(((Y1 & 15) << 4) | (Y2 >> 8)));
        Put(static_cast<std::uint8_t>(Y2 & 255));
        Put(CMD_ADDRESSES);
        // The offsets are absolute within the unit, and the bottom field starts TopLength bytes
        // after the top field.
        PutWord(static_cast<std::uint16_t>(FieldOffsets[i].first));
        PutWord(static_cast<std::uint16_t>(FieldOffsets[i].second));
    }
    Put(CMD_END);
    if (DurationMs > 0) {
        // The delay has a floor of 3 units for PAL or 2 otherwise, and a ceiling of MaxSpuDelay;
        // reaching the ceiling sets DurationClamped.
        std::int64_t Delay = std::max<std::int64_t>(MsToSpuDelay(Request.Pal, DurationMs), Request.Pal ? 3 : 2);
        if (Delay > MaxSpuDelay) {
            Delay = MaxSpuDelay;
            DurationClamped = true;
        }
        PutWord(static_cast<std::uint16_t>(Delay));
        // The stop sequence points at itself, which ends the chain.
        PutWord(static_cast<std::uint16_t>(Second));
        Put(CMD_STOP);
        Put(CMD_END);
    }
    if (P & 1) Put(0xFF);

    // The sequences now describe the new bytes; the times stay those asked for.
    const std::int64_t Duration = DurationMs;
    // ParseSequences sets DurationMs from the stop sequence's rounded delay, so the requested
    // duration is restored afterwards.
    ParseSequences();
    DurationMs = Duration;
    return static_cast<int>(Size);
}

}  // namespace orv
