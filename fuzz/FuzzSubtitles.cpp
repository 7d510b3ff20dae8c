// Subtitle files (SRT, SSA, VobSub) and sub-picture units. A loaded file has its first
// frames built as the encode loop builds them; every unit we build must parse back whole.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/base/U_Format.h"
#include "engine/subtitles/U_SttFileFormats.h"
#include "engine/subtitles/U_SttRleCodec.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzTargets.h"

namespace orv::fuzz {

namespace {

// Frames built per input: enough to reach every kind of frame, few enough to stay fast.
constexpr int FramesBuilt = 4;
// Text frames are laid out on a quarter of the PAL canvas: the same code runs, on a
// sixteenth of the pixels (drawing the whole picture would take most of the time).
constexpr int CanvasWidth = 180, CanvasHeight = 143;
// Larger units than a size word can declare are not looked at.
constexpr std::size_t MaxUnitInput = 1 << 17;

// A unit of ours must parse back to its own size.
void CheckOwnUnit(const std::uint8_t* Data, std::size_t Size) {
    TSPUH Again;
    if (Again.Parse(Data, Size) != static_cast<int>(Size)) std::abort();
    TSubPBitmaps B;
    Again.DecodeBitmaps(B);
}

// Formats every message the reader logs (the texts carry file content as arguments).
void FormatMessages(TLoggingObject& Reader) {
    Reader.OnLog = [](TObject*, TSeverity, const std::string& Fmt, const TFmtArgs& Args) { (void)Format(Fmt, Args); };
}

// Binds every stream with frames to an output stream and builds the first frames with
// the styles, as the title set and the encode loop do.
void BuildFrames(TAbstractSubtitleFile& Reader, TSubtitleFrameList& Frames, TTypeSettingList& Styles) {
    for (int S = 0; S < MaxSubtitleFileStreams; ++S)
        if (Reader.HasFrames(S)) Frames.BindStream(&Reader, S, S);
    Frames.Rewind(&Styles);
    for (int i = 0; i < FramesBuilt && Frames.NextTime() != INT64_MAX; ++i) {
        TSubPacket Packet;
        const int Size = Frames.BuildNextPacket(Packet);
        if (Size < 0) std::abort();
        if (Size > 0 && Packet.Data && Packet.Owned) CheckOwnUnit(Packet.Data, static_cast<std::size_t>(Packet.Size));
    }
}

// Loads a text subtitle file written from the input and builds its first frames.
template <class TReader>
void LoadText(const char* Name, const std::uint8_t* Data, std::size_t Size) {
    const std::string Path = WriteFuzzFile(Name, Data, Size);
    TDVDPalette Palette;
    Palette.Add(0x000000);
    Palette.Add(0xFFFFFF);
    TReader Reader;
    FormatMessages(Reader);
    TSubtitleFrameList Frames;
    Reader.SetFiles(Path);
    Reader.SetPalette(&Palette);
    if (!Reader.SetFrameListAndLoad(&Frames)) return;

    TTypeSettingList Own;
    TTypeSettingList* Styles = &Own;
    if constexpr (std::is_same_v<TReader, TSSaSubtitleFile>) Styles = &Reader.TypeSettings();
    if (Styles->Count() == 0) Styles->Add();
    for (int i = 0; i < Styles->Count(); ++i) Styles->GetItem(i)->Rescale(CanvasWidth, CanvasHeight);
    BuildFrames(Reader, Frames, *Styles);
}

}  // namespace

int Spu(const std::uint8_t* Data, std::size_t Size) {
    if (Size > MaxUnitInput) return 0;
    TSPUH Unit;
    if (Unit.Parse(Data, Size) == 0) return 0;
    TSubPBitmaps Bitmaps;
    Unit.DecodeBitmaps(Bitmaps);
    for (const auto& A : Bitmaps.Areas)
        if (A.Pixels.size() < static_cast<std::size_t>(A.Stride) * A.Height || A.Width > A.Stride) std::abort();

    // Re-coded for the other standard's height: what comes out is a unit of ours.
    for (const auto& [Old, New] : {std::pair{576, 480}, std::pair{480, 576}}) {
        const std::vector<std::uint8_t> Recoded = RecodeSpuToHeight(Data, Size, 90000, Old, New);
        if (!Recoded.empty()) CheckOwnUnit(Recoded.data(), Recoded.size());
    }
    TSubPacket Packet;
    Packet.Data = Data;
    Packet.Size = static_cast<int>(Size);
    if (RescaleSpu(Packet, true) && Packet.Data) CheckOwnUnit(Packet.Data, static_cast<std::size_t>(Packet.Size));
    return 0;
}

int Srt(const std::uint8_t* Data, std::size_t Size) {
    LoadText<TSrtSubtitleFile>("in.srt", Data, Size);
    return 0;
}

int Ssa(const std::uint8_t* Data, std::size_t Size) {
    LoadText<TSSaSubtitleFile>("in.ssa", Data, Size);
    return 0;
}

void SplitSubIdx(const std::uint8_t* Data, std::size_t Size, std::string& Idx, std::string& Sub) {
    Idx.clear();
    Sub.clear();
    if (Size < 2) return;
    const std::size_t IdxLength = std::min<std::size_t>((std::size_t{Data[0]} << 8) | Data[1], Size - 2);
    Idx.assign(reinterpret_cast<const char*>(Data) + 2, IdxLength);
    Sub.assign(reinterpret_cast<const char*>(Data) + 2 + IdxLength, Size - 2 - IdxLength);
}

std::string JoinSubIdx(const std::string& Idx, const std::string& Sub) {
    const std::size_t N = std::min<std::size_t>(Idx.size(), 0xFFFF);
    std::string R;
    R += static_cast<char>(N >> 8);
    R += static_cast<char>(N & 0xFF);
    return R + Idx.substr(0, N) + Sub;
}

int SubIdx(const std::uint8_t* Data, std::size_t Size) {
    std::string Idx, Sub;
    SplitSubIdx(Data, Size, Idx, Sub);
    const std::string IdxPath = WriteFuzzFile("in.idx", Idx.data(), Idx.size());
    WriteFuzzFile("in.sub", Sub.data(), Sub.size());
    TDVDPalette Palette;
    TSubIdxSubtitleFile Reader;
    FormatMessages(Reader);
    TSubtitleFrameList Frames;
    Reader.SetFiles(IdxPath);
    Reader.SetPalette(&Palette);
    if (!Reader.SetFrameListAndLoad(&Frames)) return 0;
    // Built for a PAL and for an NTSC title: units of the other height are re-coded.
    for (const int Height : {572, 476}) {
        TTypeSettingList Styles;
        Styles.Add()->Rescale(720, Height);
        BuildFrames(Reader, Frames, Styles);
    }
    return 0;
}

}  // namespace orv::fuzz
