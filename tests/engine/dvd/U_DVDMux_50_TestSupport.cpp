/*
 * Supports the DVD multiplexer tests. It reads and writes files, runs outside programs, and parses
 * 2048-byte program stream sectors into packs and PES packets. It also cuts ffmpeg-made elementary
 * streams into pictures or audio frames and builds a synthetic sub-picture unit. Callers turn
 * those units into TFeed entries with AddVideo, AddAudio and AddSubpicture, then call Finalise to
 * order them by DTS and copy VOB and cell ids, then Feed to pass them to TDvdMultiplexer. Fixtures
 * builds every ffmpeg input once per process and shares it through a function-local static.
 */
#include "tests/engine/dvd/U_DVDMux_50_TestSupport.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "tests/support/RunTool.h"
#include "tests/support/TempDir.h"

namespace orv::muxtest {

// A file that cannot be opened reads as an empty vector rather than throwing, unlike WriteBytes.
TBytes ReadBytes(const std::string& Path) {
    std::ifstream F(Path, std::ios::binary);
    return TBytes(std::istreambuf_iterator<char>(F), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& Path, const TBytes& Data) {
    std::ofstream F(Path, std::ios::binary | std::ios::trunc);
    F.write(reinterpret_cast<const char*>(Data.data()), static_cast<std::streamsize>(Data.size()));
    // The stream state covers both a failed open and a short write, since writing to an unopened
    // stream leaves it failed.
    if (!F) throw std::runtime_error("cannot write " + Path);
}

// ---- outside programs ----

TRunResult Run(const std::vector<std::string>& Args, const std::map<std::string, std::string>& Env) {
    test::TToolOptions O;
    O.In = test::TToolStream::Null;
    // Each environment entry becomes a single "K=V" string; the child reads no input.
    for (const auto& [K, V] : Env) O.Env.push_back(K + "=" + V);
    test::TToolRun Ran = test::RunProgram(Args, O);
    TRunResult R;
    // When the program never started, Code stays -1 and only Err is filled, naming Args[0].
    if (!Ran.Started) {
        R.Err = "cannot start " + Args[0];
        return R;
    }
    R.Code = Ran.ExitCode;
    R.Out = std::move(Ran.Out);
    R.Err = std::move(Ran.Err);
    return R;
}

bool HaveTool(const std::string& Name) { return test::ProgramOnPath(Name); }

// ---- reading a program stream ----

namespace {

// Joins the 33-bit PTS or DTS spread over five bytes and skips the marker bits: 3 bits from B[0],
// 8 from B[1], 7 from B[2], 8 from B[3], 7 from B[4]. For example, bytes 21 00 05 00 03 give (2 <<
// 15) | 1 = 65537.
std::int64_t Stamp(const std::uint8_t* B) {
    return (std::int64_t{(B[0] >> 1) & 7} << 30) | (std::int64_t{B[1]} << 22) | (std::int64_t{B[2] >> 1} << 15) |
           (std::int64_t{B[3]} << 7) | (B[4] >> 1);
}

[[noreturn]] void Bad(std::int64_t Sector, const std::string& What) {
    throw std::runtime_error("sector " + std::to_string(Sector) + ": " + What);
}

}  // namespace

std::vector<TPack> ParseProgramStream(const TBytes& Data) {
    // Each 2048-byte slice is treated as one pack, so a partial trailing sector is rejected before
    // any parsing.
    if (Data.size() % 2048 != 0) throw std::runtime_error("size is not a whole number of sectors");
    std::vector<TPack> Packs;
    for (std::size_t Off = 0; Off < Data.size(); Off += 2048) {
        const std::uint8_t* P = Data.data() + Off;
        TPack K;
        K.Sector = static_cast<std::int64_t>(Off / 2048);
        if (!(P[0] == 0 && P[1] == 0 && P[2] == 1 && P[3] == 0xBA)) Bad(K.Sector, "no pack header");
        // Checks the fixed marker bits of an MPEG-2 pack header, so an MPEG-1 pack header fails
        // here.
        if ((P[4] & 0xC4) != 0x44 || !(P[6] & 4) || !(P[8] & 4) || !(P[9] & 1)) Bad(K.Sector, "SCR markers");
        // The 33-bit SCR base is assembled from 3+2+8+5+2+8+5 bits, skipping the marker bits
        // between them.
        K.ScrBase = (std::int64_t{(P[4] >> 3) & 7} << 30) | (std::int64_t{P[4] & 3} << 28) |
                    (std::int64_t{P[5]} << 20) | (std::int64_t{(P[6] >> 3) & 0x1F} << 15) |
                    (std::int64_t{P[6] & 3} << 13) | (std::int64_t{P[7]} << 5) | (P[8] >> 3);
        // The 9-bit SCR extension takes two bits from P[8] and seven from P[9].
        K.ScrExt = ((P[8] & 3) << 7) | (P[9] >> 1);
        // Packets begin after the 14-byte pack header plus the stuffing count held in the low 3
        // bits of P[13]; for example, P[13] = 0xF8 gives 14.
        int Pos = 14 + (P[13] & 7);
        while (Pos < 2048) {
            // An FF byte where a start code should be begins end-of-pack stuffing, and every
            // remaining byte must then be FF; StuffingAtEnd stays 0 when the packets fill the
            // sector exactly.
            if (P[Pos] == 0xFF) {
                for (int i = Pos; i < 2048; ++i)
                    if (P[i] != 0xFF) Bad(K.Sector, "garbage after the last packet");
                K.StuffingAtEnd = 2048 - Pos;
                break;
            }
            // Six bytes are needed for the start code, the stream id and the 16-bit packet length.
            if (Pos + 6 > 2048 || !(P[Pos] == 0 && P[Pos + 1] == 0 && P[Pos + 2] == 1))
                Bad(K.Sector, "no start code at " + std::to_string(Pos));
            const std::uint8_t Id = P[Pos + 3];
            const int Len = (P[Pos + 4] << 8) | P[Pos + 5];
            const int End = Pos + 6 + Len;
            if (End > 2048) Bad(K.Sector, "packet runs past the sector");
            // System headers and private stream 2 packets are skipped whole; either BF packet
            // marks the pack as a navigation pack.
            if (Id == 0xBB || Id == 0xBF) {
                if (Id == 0xBF) K.Nav = true;
            } else if (Id == 0xBE) {
                // Only a padding packet reaching byte 2048 sets the flag; a later padding packet
                // that stops short clears it again.
                K.EndsInPadding = End == 2048;
                for (int i = Pos + 6; i < End; ++i)
                    if (P[i] != 0xFF) Bad(K.Sector, "padding packet not FF");
            } else if (Id == 0xE0 || Id == 0xBD || (Id >= 0xC0 && Id <= 0xDF)) {
                TPes E;
                E.StreamId = Id;
                // The MPEG-2 PES header starts with the bits 10.
                if ((P[Pos + 6] & 0xC0) != 0x80) Bad(K.Sector, "PES marker bits");
                const int Flags = P[Pos + 7];
                const int HdrLen = P[Pos + 8];
                int H = Pos + 9;
                const int HdrEnd = H + HdrLen;
                // The PTS_DTS flags decide the layout: 10 means a PTS with prefix 0010, 11 means a
                // PTS (0011) followed by a DTS (0001), and 01 is rejected.
                if ((Flags & 0xC0) == 0x80) {
                    E.HasPts = true;
                    if ((P[H] >> 4) != 2) Bad(K.Sector, "PTS prefix");
                    E.Pts = Stamp(P + H);
                    H += 5;
                } else if ((Flags & 0xC0) == 0xC0) {
                    E.HasPts = E.HasDts = true;
                    if ((P[H] >> 4) != 3 || (P[H + 5] >> 4) != 1) Bad(K.Sector, "PTS/DTS prefix");
                    E.Pts = Stamp(P + H);
                    E.Dts = Stamp(P + H + 5);
                    H += 10;
                } else if ((Flags & 0xC0) == 0x40) {
                    Bad(K.Sector, "DTS without PTS");
                }
                // Any of ESCR, ES rate, trick mode, copy info or CRC makes the pack fail; only the
                // extension flag may follow.
                if (Flags & 0x3E) Bad(K.Sector, "unexpected PES flags");
                if (Flags & 1) {
                    const int Ext = P[H++];
                    // The mask works out to 0xE1, so only the P-STD flag (0x10) and the three
                    // reserved bits may be set; the 2-byte P-STD buffer field is skipped.
                    if (Ext & 0xEF & ~0x0E) Bad(K.Sector, "unexpected PES extension flags");
                    if (Ext & 0x10) {
                        E.Pstd = true;
                        H += 2;
                    }
                }
                // Whatever the header length leaves after the parsed fields must be FF stuffing.
                if (H > HdrEnd) Bad(K.Sector, "PES header longer than its length");
                for (int i = H; i < HdrEnd; ++i)
                    if (P[i] != 0xFF) Bad(K.Sector, "PES stuffing not FF");
                int Pay = HdrEnd;
                // In private stream 1 the first payload byte is the sub-stream id; ids 80-8F carry
                // three more bytes: a frame count and a 16-bit first access pointer.
                if (Id == 0xBD) {
                    E.SubId = P[Pay++];
                    if (E.SubId >= 0x80 && E.SubId <= 0x8F) {
                        E.FrameCount = P[Pay];
                        E.FirstAccess = (P[Pay + 1] << 8) | P[Pay + 2];
                        Pay += 3;
                    }
                }
                if (Pay > End) Bad(K.Sector, "PES header runs past the packet");
                // The offset is from the start of the pack, not of the packet.
                E.PayloadOffset = Pay;
                E.Payload.assign(P + Pay, P + End);
                K.Pes.push_back(std::move(E));
            } else {
                Bad(K.Sector, "unexpected stream id");
            }
            Pos = End;
        }
        Packs.push_back(std::move(K));
    }
    return Packs;
}

TBytes StreamPayload(const std::vector<TPack>& Packs, int Id) {
    TBytes Out;
    for (const TPack& K : Packs)
        for (const TPes& E : K.Pes) {
            // Private stream 1 packets are matched by sub-stream id and all others by stream id,
            // so 0x20 selects sub-picture 0 and 0xE0 selects video.
            const int Key = E.StreamId == 0xBD ? E.SubId : E.StreamId;
            if (Key == Id) Out.insert(Out.end(), E.Payload.begin(), E.Payload.end());
        }
    return Out;
}

// ---- elementary streams ----

std::vector<TEsPicture> SplitMpeg2Video(const TBytes& Es) {
    std::vector<TEsPicture> Out;
    std::size_t UnitStart = 0;
    bool HasPicture = false;
    int Type = 0, Tref = 0;
    // Emits the bytes from UnitStart up to At as one unit, skipping empty spans. A unit without a
    // picture start is given type 0.
    auto Cut = [&](std::size_t At) {
        if (At > UnitStart) {
            TEsPicture Pic;
            Pic.Data.assign(Es.begin() + static_cast<std::ptrdiff_t>(UnitStart),
                            Es.begin() + static_cast<std::ptrdiff_t>(At));
            Pic.Type = HasPicture ? Type : 0;
            Pic.TemporalRef = Tref;
            Out.push_back(std::move(Pic));
        }
        UnitStart = At;
    };
    // A start code needs four bytes, so the scan stops three bytes before the end.
    for (std::size_t I = 0; I + 3 < Es.size(); ++I) {
        if (!(Es[I] == 0 && Es[I + 1] == 0 && Es[I + 2] == 1)) continue;
        const std::uint8_t Code = Es[I + 3];
        if (Code == 0xB3 || Code == 0xB8 || Code == 0xB7) {
            // Sequence and GOP headers close a pending picture and then belong to the next unit. A
            // sequence end code always cuts, so the trailing B7 becomes its own type-0 unit.
            if (HasPicture || Code == 0xB7) {
                Cut(I);
                HasPicture = false;
            }
        } else if (Code == 0x00) {
            if (HasPicture) Cut(I);
            HasPicture = true;
            // The temporal reference is 10 bits, made of byte 4 plus the top two bits of byte 5;
            // the coding type is bits 5-3 of byte 5. For example, bytes 00 4A give Tref 1 and type
            // 1 (I).
            Tref = (Es[I + 4] << 2) | (Es[I + 5] >> 6);
            Type = (Es[I + 5] >> 3) & 7;
        }
    }
    Cut(Es.size());
    return Out;
}

std::vector<TBytes> SplitAc3(const TBytes& Es) {
    static const int Kbps[19] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 448, 512, 576, 640};
    std::vector<TBytes> Out;
    std::size_t I = 0;
    while (I + 5 < Es.size()) {
        if (Es[I] != 0x0B || Es[I + 1] != 0x77) throw std::runtime_error("AC-3 sync lost");
        if ((Es[I + 4] >> 6) != 0) throw std::runtime_error("AC-3 fixture is not 48 kHz");
        // At 48 kHz an AC-3 frame holds kbps × 4 bytes, with the bitrate chosen by frmsizecod / 2.
        // For example, 192 kbit/s gives 768 bytes and 640 kbit/s gives 2560.
        const int Size = Kbps[(Es[I + 4] & 0x3F) / 2] * 4;
        // An incomplete last frame, like fewer than six leftover bytes, is dropped without error.
        if (I + static_cast<std::size_t>(Size) > Es.size()) break;
        Out.emplace_back(Es.begin() + static_cast<std::ptrdiff_t>(I), Es.begin() + static_cast<std::ptrdiff_t>(I) + Size);
        I += static_cast<std::size_t>(Size);
    }
    return Out;
}

std::vector<TBytes> SplitDts(const TBytes& Es) {
    std::vector<TBytes> Out;
    std::size_t I = 0;
    while (I + 8 < Es.size()) {
        if (!(Es[I] == 0x7F && Es[I + 1] == 0xFE && Es[I + 2] == 0x80 && Es[I + 3] == 0x01))
            throw std::runtime_error("DTS sync lost");
        // The 14-bit FSIZE field holds the frame length minus one. For example, 2011 (0x7DB) comes
        // from byte5 & 3 = 0, byte6 = 0x7D and byte7 >> 4 = 0xB, giving a 2012-byte frame.
        const int Size = (((Es[I + 5] & 3) << 12) | (Es[I + 6] << 4) | (Es[I + 7] >> 4)) + 1;
        if (I + static_cast<std::size_t>(Size) > Es.size()) break;
        Out.emplace_back(Es.begin() + static_cast<std::ptrdiff_t>(I), Es.begin() + static_cast<std::ptrdiff_t>(I) + Size);
        I += static_cast<std::size_t>(Size);
    }
    return Out;
}

std::vector<TBytes> SplitMpegAudio(const TBytes& Es) {
    static const int Kbps[15] = {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384};
    static const int Rates[3] = {44100, 48000, 32000};
    std::vector<TBytes> Out;
    std::size_t I = 0;
    while (I + 4 < Es.size()) {
        // The mask 0xFE against 0xFC accepts only MPEG-1 layer II, with or without CRC protection.
        if (Es[I] != 0xFF || (Es[I + 1] & 0xFE) != 0xFC) throw std::runtime_error("MPEG audio sync lost");
        const int Bitrate = Kbps[(Es[I + 2] >> 4) & 0xF];
        const int Rate = Rates[(Es[I + 2] >> 2) & 3];
        // Frame bytes = 144000 × kbit/s ÷ sample rate plus the padding bit. For example, 384
        // kbit/s at 48000 Hz gives 1152.
        const int Size = 144000 * Bitrate / Rate + ((Es[I + 2] >> 1) & 1);
        // Bitrate index 0 gives a size of at most 1, which ends the split instead of looping
        // forever.
        if (Size <= 4 || I + static_cast<std::size_t>(Size) > Es.size()) break;
        Out.emplace_back(Es.begin() + static_cast<std::ptrdiff_t>(I), Es.begin() + static_cast<std::ptrdiff_t>(I) + Size);
        I += static_cast<std::size_t>(Size);
    }
    return Out;
}

namespace {

// Packs 4-bit values into bytes, high nibble first. Half_ is true while the last byte holds only
// its high nibble.
class TNibbles {
public:
    // Writes the low Nibbles × 4 bits of Value, most significant nibble first.
    void Put(unsigned Value, int Nibbles) {
        for (int i = Nibbles - 1; i >= 0; --i) PutOne((Value >> (4 * i)) & 0xF);
    }
    void Align() {
        if (Half_) PutOne(0);
    }
    TBytes Bytes;

private:
    void PutOne(unsigned N) {
        if (Half_)
            Bytes.back() = static_cast<std::uint8_t>(Bytes.back() | N);
        else
            Bytes.push_back(static_cast<std::uint8_t>(N << 4));
        Half_ = !Half_;
    }
    bool Half_ = false;
};

// Writes one DVD sub-picture run code: the run length shifted left by 2 with the 2-bit colour, in
// 1 to 4 nibbles depending on length. For example, 5 pixels of colour 2 gives 0x16 as two nibbles.
// Runs stay at or below 255, so four nibbles are always enough.
void PutRun(TNibbles& N, int Len, int Color) {
    if (Len < 4)
        N.Put(static_cast<unsigned>((Len << 2) | Color), 1);
    else if (Len < 16)
        N.Put(static_cast<unsigned>((Len << 2) | Color), 2);
    else if (Len < 64)
        N.Put(static_cast<unsigned>((Len << 2) | Color), 3);
    else
        N.Put(static_cast<unsigned>((Len << 2) | Color), 4);
}

}  // namespace

TBytes MakeSpu(int W, int H, int Seed, std::int64_t DurationTicks) {
    // A xorshift32 generator seeded from Seed, so the same arguments always give the same picture.
    std::uint32_t Rng = 2463534242u + static_cast<std::uint32_t>(Seed) * 2654435761u;
    auto Next = [&] {
        Rng ^= Rng << 13;
        Rng ^= Rng >> 17;
        Rng ^= Rng << 5;
        return Rng;
    };
    std::vector<std::vector<int>> Lines(static_cast<std::size_t>(H));
    for (auto& L : Lines) {
        int X = 0;
        while (X < W) {
            // Random runs of 1-5 pixels in colours 1-3, clipped at the line width.
            const int Len = std::min(W - X, 1 + static_cast<int>(Next() % 5));
            const int Color = 1 + static_cast<int>(Next() % 3);
            for (int i = 0; i < Len; ++i) L.push_back(Color);
            X += Len;
        }
    }
    // Even lines go to the top field and odd lines to the bottom; Align pads each line to a whole
    // byte.
    TNibbles Fields[2];
    for (int Y = 0; Y < H; ++Y) {
        TNibbles& N = Fields[Y & 1];
        const auto& L = Lines[static_cast<std::size_t>(Y)];
        int X = 0;
        while (X < W) {
            int Len = 1;
            while (X + Len < W && L[static_cast<std::size_t>(X + Len)] == L[static_cast<std::size_t>(X)] && Len < 255) ++Len;
            PutRun(N, Len, L[static_cast<std::size_t>(X)]);
            X += Len;
        }
        N.Align();
    }
    // The first four bytes are reserved for the unit size and the first control block offset,
    // which are filled in at the end.
    TBytes Spu(4);
    const std::size_t Top = Spu.size();
    Spu.insert(Spu.end(), Fields[0].Bytes.begin(), Fields[0].Bytes.end());
    const std::size_t Bottom = Spu.size();
    Spu.insert(Spu.end(), Fields[1].Bytes.begin(), Fields[1].Bytes.end());
    auto Put16 = [&](std::size_t Value) {
        Spu.push_back(static_cast<std::uint8_t>(Value >> 8));
        Spu.push_back(static_cast<std::uint8_t>(Value & 0xFF));
    };
    const std::size_t Ctrl1 = Spu.size();
    // The size of the first control block: 4 bytes of delay and next pointer, then 3 for colours,
    // 3 for contrast, 7 for the area, 5 for the field offsets, 1 for start display and 1 for the
    // FF end. That is 24 bytes in all, so the second block follows right after it.
    const std::size_t Ctrl1Size = 4 + 3 + 3 + 7 + 5 + 1 + 1;
    const std::size_t Ctrl2 = Ctrl1 + Ctrl1Size;
    Put16(0);
    Put16(Ctrl2);
    Spu.insert(Spu.end(), {0x03, 0x32, 0x10});            // colours
    Spu.insert(Spu.end(), {0x04, 0xFF, 0xF0});            // contrast
    // The display area is placed at x 16 and y 400. Each pair of 12-bit coordinates shares three
    // bytes; for example, W = 100 gives X2 = 115, written as 01 00 73.
    const int X1 = 16, X2 = 16 + W - 1, Y1 = 400, Y2 = 400 + H - 1;
    Spu.push_back(0x05);
    Spu.push_back(static_cast<std::uint8_t>(X1 >> 4));
    Spu.push_back(static_cast<std::uint8_t>(((X1 & 0xF) << 4) | (X2 >> 8)));
    Spu.push_back(static_cast<std::uint8_t>(X2 & 0xFF));
    Spu.push_back(static_cast<std::uint8_t>(Y1 >> 4));
    Spu.push_back(static_cast<std::uint8_t>(((Y1 & 0xF) << 4) | (Y2 >> 8)));
    Spu.push_back(static_cast<std::uint8_t>(Y2 & 0xFF));
    Spu.push_back(0x06);
    // Offsets of the two RLE fields from the start of the unit.
    Put16(Top);
    Put16(Bottom);
    Spu.push_back(0x01);  // start display
    Spu.push_back(0xFF);
    // Stop display after the duration (delays in 1024/90000 s units).
    Put16(static_cast<std::size_t>(std::min<std::int64_t>(DurationTicks / 1024, 0xFFFF)));
    // The second block's next pointer points at itself, which ends the control sequence after the
    // stop-display command. For example, 90000 ticks gives a delay of 87.
    Put16(Ctrl2);
    Spu.push_back(0x02);
    Spu.push_back(0xFF);
    // The total size is written last, once every byte has been appended.
    Spu[0] = static_cast<std::uint8_t>(Spu.size() >> 8);
    Spu[1] = static_cast<std::uint8_t>(Spu.size() & 0xFF);
    Spu[2] = static_cast<std::uint8_t>(Ctrl1 >> 8);
    Spu[3] = static_cast<std::uint8_t>(Ctrl1 & 0xFF);
    return Spu;
}

// ---- packets ----

void AddVideo(TFeedList& Out, const std::vector<TEsPicture>& Pictures, const TVideoPlan& Plan) {
    // K counts decoded pictures only. A type-0 unit takes DTS = PTS of the next decode slot
    // without advancing K and gets no duration.
    const std::int64_t Fd = Plan.FrameDuration;
    int GopStart = 0, LastI = -1;
    std::uint16_t Vob = 1;
    std::uint8_t Cell = 1;
    int K = 0;
    for (const TEsPicture& Pic : Pictures) {
        TFeed F;
        F.Data = Pic.Data;
        F.Info.Kind = MPK_VIDEO;
        F.Info.StreamId = 0xE0;
        F.Packet.StreamIndex = Plan.StreamIndex;
        if (Pic.Type == 0) {
            F.Packet.Dts = F.Packet.Pts = Plan.DtsBase + K * Fd;
        } else {
            if (Pic.Type == 1) {
                F.Info.GopTime = LastI < 0 ? 0 : (K - LastI) * Fd;
                LastI = GopStart = K;
                for (const auto& [From, Id] : Plan.VobFrom)
                    if (From <= K) Vob = Id;
                for (const auto& [From, Id] : Plan.CellFrom)
                    if (From <= K) Cell = Id;
            }
            F.Info.PictureType = static_cast<std::uint8_t>(Pic.Type);
            F.Info.TemporalRef = static_cast<std::uint8_t>(Pic.TemporalRef);
            F.Packet.Dts = Plan.DtsBase + K * Fd;
            F.Packet.Pts = Plan.DtsBase + (GopStart + Pic.TemporalRef + 1) * Fd;
            F.Packet.Duration = Fd;
            ++K;
        }
        F.Info.VobId = Vob;
        F.Info.CellId = Cell;
        Out.push_back(std::move(F));
    }
}

void AddAudio(TFeedList& Out, const std::vector<TBytes>& Frames, int StreamIndex, int Number,
              std::int64_t FrameTicks, std::int64_t Delay) {
    std::int64_t T = 0;
    for (const TBytes& Frame : Frames) {
        TFeed F;
        F.Data = Frame;
        F.Info.Kind = MPK_AUDIO;
        // Audio gets ids 0x80 + Number, and the frames are stamped back to back starting from
        // Delay.
        F.Info.StreamId = static_cast<std::uint8_t>(0x80 + Number);
        F.Packet.StreamIndex = StreamIndex;
        F.Packet.Pts = F.Packet.Dts = T + Delay;
        F.Packet.Duration = FrameTicks;
        T += FrameTicks;
        Out.push_back(std::move(F));
    }
}

void AddSubpicture(TFeedList& Out, const TBytes& Unit, int StreamIndex, int Number, std::int64_t Pts,
                   std::int64_t Duration) {
    TFeed F;
    F.Data = Unit;
    F.Info.Kind = MPK_SUBPICTURE;
    // Sub-picture streams get ids 0x20 + Number.
    F.Info.StreamId = static_cast<std::uint8_t>(0x20 + Number);
    F.Packet.StreamIndex = StreamIndex;
    F.Packet.Pts = F.Packet.Dts = Pts;
    F.Packet.Duration = Duration;
    Out.push_back(std::move(F));
}

void Finalise(TFeedList& Feeds) {
    // The stable sort keeps insertion order among equal DTS values, so feeds added earlier go
    // first on a tie.
    std::stable_sort(Feeds.begin(), Feeds.end(),
                     [](const TFeed& A, const TFeed& B) { return A.Packet.Dts < B.Packet.Dts; });
    std::uint16_t Vob = 1;
    std::uint8_t Cell = 1;
    for (TFeed& F : Feeds) {
        if (F.Info.Kind == MPK_VIDEO) {
            Vob = F.Info.VobId;
            Cell = F.Info.CellId;
        } else {
            F.Info.VobId = Vob;
            F.Info.CellId = Cell;
        }
    }
}

void Feed(TDvdMultiplexer& Mux, TFeedList& Feeds) {
    for (TFeed& F : Feeds) {
        // The span is built just before writing so that it points into this feed's own bytes after
        // any sorting of the list; Feeds must stay unchanged during the call.
        F.Packet.Data = std::span<const std::uint8_t>(F.Data.data(), F.Data.size());
        Mux.WritePacket(F.Packet, &F.Info);
    }
}

TDvdMuxSetup MakeSetup(const std::string& FileName, const std::vector<TDvdAudioCodec>& Audio, int SubpictureCount,
                       std::int64_t DurationUs) {
    TDvdMuxSetup S;
    S.FileName = FileName;
    S.DurationUs = DurationUs;
    TDvdMuxStream V;
    V.Kind = TDvdMuxStreamKind::Video;
    S.Streams.push_back(V);
    for (std::size_t i = 0; i < Audio.size(); ++i) {
        TDvdMuxStream A;
        A.Kind = TDvdMuxStreamKind::Audio;
        A.AudioCodec = Audio[i];
        A.Channels = 2;
        A.SampleRate = 48000;
        // The first audio stream is tagged "en" and any later one "fra". All are stereo at 48 kHz
        // with ids 0x80 + i; every sub-picture stream is tagged "de".
        A.Language = i == 0 ? "en" : "fra";
        A.Id = 0x80 + static_cast<int>(i);
        S.Streams.push_back(A);
    }
    for (int i = 0; i < SubpictureCount; ++i) {
        TDvdMuxStream P;
        P.Kind = TDvdMuxStreamKind::Subpicture;
        P.Language = "de";
        S.Streams.push_back(P);
    }
    return S;
}

// ---- fixtures ----

const TFixtures& Fixtures() {
    // The directory and the fixtures are function-local statics, so ffmpeg runs at most once per
    // process and every test shares the result.
    static test::TempDir Dir;
    static const TFixtures F = [] {
        TFixtures R;
        R.Dir = Dir.str();
        if (!HaveTool("ffmpeg")) {
            R.Error = "ffmpeg is not installed";
            return R;
        }
        // A failing command appends its name and stderr to Error and leaves its buffer empty; the
        // remaining fixtures are still attempted.
        auto Make = [&](const std::vector<std::string>& Args, const std::string& Name, TBytes& Into) {
            std::vector<std::string> A = {"ffmpeg", "-v", "error", "-y"};
            A.insert(A.end(), Args.begin(), Args.end());
            A.push_back(R.Dir + Name);
            const TRunResult Res = Run(A);
            if (Res.Code != 0) {
                R.Error += Name + ": " + Res.Err;
                return;
            }
            Into = ReadBytes(R.Dir + Name);
        };
        const std::vector<std::string> Mpeg2 = {"-c:v", "mpeg2video", "-g", "15", "-bf", "2", "-flags", "+cgop",
                                                "-sc_threshold", "1000000000", "-b:v", "1500k", "-aspect", "4:3",
                                                "-f", "mpeg2video"};
        auto V = [&](const std::string& Src, const std::string& T) {
            std::vector<std::string> A = {"-f", "lavfi", "-i", Src, "-t", T};
            A.insert(A.end(), Mpeg2.begin(), Mpeg2.end());
            return A;
        };
        Make(V("testsrc=size=352x288:rate=25", "4"), "pal.m2v", R.VideoPal);
        Make(V("testsrc=size=352x240:rate=30000/1001", "3"), "ntsc.m2v", R.VideoNtsc);
        const std::vector<std::string> Sine = {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-ac", "2"};
        auto A = [&](const std::vector<std::string>& More) {
            std::vector<std::string> X = Sine;
            X.insert(X.end(), More.begin(), More.end());
            return X;
        };
        Make(A({"-t", "4", "-c:a", "ac3", "-b:a", "192k", "-f", "ac3"}), "a192.ac3", R.Ac3);
        Make(A({"-t", "4", "-c:a", "ac3", "-b:a", "640k", "-f", "ac3"}), "a640.ac3", R.Ac3Big);
        // DTS output needs -strict -2 because ffmpeg's DTS encoder is experimental.
        Make(A({"-t", "2", "-c:a", "dca", "-strict", "-2", "-b:a", "1509000", "-f", "dts"}), "d2012.dts", R.Dts2012);
        Make(A({"-t", "1", "-c:a", "dca", "-strict", "-2", "-b:a", "754500", "-f", "dts"}), "d1008.dts", R.Dts1008);
        Make(A({"-t", "4", "-c:a", "mp2", "-b:a", "384k", "-f", "mp2"}), "a.mp2", R.Mp2);
        // Ok is true only if every fixture was made.
        R.Ok = R.Error.empty();
        return R;
    }();
    return F;
}

}  // namespace orv::muxtest
