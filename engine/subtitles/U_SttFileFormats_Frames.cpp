// Subtitle frames and the frame list.
#include <algorithm>

#include "engine/base/U_CodePageText.h"
#include "engine/subtitles/U_SttFileFormats.h"
#include "engine/subtitles/U_SttFileFormats_SsaText.h"
#include "engine/subtitles/U_SubtitleMap8.h"

namespace orv {

namespace {

std::int32_t ClampDuration(std::int64_t D) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(D, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

std::string TimeText(std::int64_t Ms) {
    if (Ms < 0) Ms = 0;
    return Format("%d:%.2d:%.2d.%.3d", {static_cast<int>(Ms / 3600000), static_cast<int>(Ms / 60000 % 60),
                                        static_cast<int>(Ms / 1000 % 60), static_cast<int>(Ms % 1000)});
}

}  // namespace

int AddTextFrame(TSubtitleFrameList& List, TAbstractSubtitleFile* Owner, const std::vector<std::string>& Lines,
                 const TTextLinesForm& Form, std::int64_t Start, std::int64_t End, int Stream,
                 const std::string& Name) {
    auto F = std::make_unique<TTextSubtitleFrame>(Owner);
    F->Lines = Lines;
    F->Decoded = Form.Utf8;
    F->FileUtf8 = Form.FileUtf8;
    F->SsaMarkup = Form.SsaMarkup;
    F->Start = Start;
    F->Duration = ClampDuration(End - Start);
    F->Stream = Stream;
    F->Name = Name;
    return List.AddFrame(std::move(F));
}

// ---------------------------------------------------------------------------------------------
// Text frames

void TTextSubtitleFrame::DecodeLines(const TTypeSettingEntry* Style) {
    if (!Decoded) {
        // Decided for the whole file, so that no line of a file is read in another page.
        const std::uint32_t CodePage = TextCodePage(Style ? Style->CodePage() : SystemCodePage, FileUtf8);
        for (auto& L : Lines) L = CodePageToUtf8(L, CodePage);
        Decoded = true;
    }
    if (SsaMarkup) {
        const std::uint32_t Base = Style ? Style->Font().Style : TTypeSettingEntry().Font().Style;
        std::vector<std::string> Tagged;
        for (const auto& L : Lines)
            for (auto& T : SsaTextToTaggedLines(L, Base)) Tagged.push_back(std::move(T));
        Lines = std::move(Tagged);
        SsaMarkup = false;
    }
}

int TTextSubtitleFrame::BuildPacket(TSubPacket& Packet, const TTypeSettingEntry* Style) {
    TTypeSettingEntry Default;
    if (!Style) Style = &Default;
    DecodeLines(Style);

    TDVDPalette* Palette = Owner_ ? Owner_->Palette() : nullptr;
    std::unique_ptr<TTextEngine> Engine;
    if (List_ && List_->TextEngineFactory()) Engine = List_->TextEngineFactory()();
    TSubtitleMap8 Map(Palette, Style, std::move(Engine));
    TSttLines Text;
    Text.reserve(Lines.size());
    for (const auto& L : Lines) Text.push_back(Utf8ToUtf32(L));
    Map.SetLines(Text);
    Map.Prepare();

    TSubPBuildRequest Req;
    Req.StartMs = Start;
    Req.EndMs = Start + Duration;
    Req.Pal = Style->RenderResY() > 480;
    Req.Areas.push_back(Map.Area());

    TSPUH Spu(Palette);
    const int Size = Spu.Build(Req);
    if (Size <= 0) {
        if (Owner_)
            Owner_->LogFmt(EVT_WARNING, "Subtitle at %s is too large for a sub-picture and is left out",
                           TimeText(Start));
        return 0;
    }
    if (Spu.DurationClamped && Owner_)
        Owner_->LogFmt(EVT_WARNING, "Subtitle at %s is shown for %d ms, the longest a sub-picture can last",
                       TimeText(Start), static_cast<int>((std::int64_t(MaxSpuDelay) * 1024) / 90));
    Packet.Pts = Packet.Dts = Start * 90;
    Packet.TakeData(Spu.Detach(), Size);
    Packet.Duration = std::int64_t(Duration) * 90;
    Packet.StreamIndex = OutputStream;
    Packet.Flags = 0;
    Packet.Pos = -1;
    if (Owner_) Owner_->CountBuiltFrame();
    return Size;
}

// ---------------------------------------------------------------------------------------------
// VobSub frames

TSubIdxSubtitleFrame::TSubIdxSubtitleFrame(TSubIdxSubtitleFile* Owner) : TAbstractSubtitleFrame(Owner), SubIdx_(Owner) {}

int TSubIdxSubtitleFrame::BuildPacket(TSubPacket& Packet, const TTypeSettingEntry* Style) {
    Packet.Free();
    Packet.Data = Spu.data();
    Packet.Size = static_cast<int>(Spu.size());
    Packet.Flags = SpuPacketFlagKey;
    Packet.Pts = Packet.Dts = Start * 90;
    Packet.Duration = std::int64_t(Duration) * 90;
    Packet.StreamIndex = OutputStream;
    Packet.Pos = FilePos;
    const int Size = Packet.Size;
    // A unit made for the other standard's picture height is re-coded for the style's.
    if (Style && SubIdx_ && SubIdx_->Height() > 0) {
        const bool IdxPal = SubIdx_->Height() > 480;
        const bool StylePal = Style->RenderResY() > 480;
        if (IdxPal != StylePal) RescaleSpu(Packet, StylePal);
    }
    if (Owner_) Owner_->CountBuiltFrame();
    return Size;
}

// ---------------------------------------------------------------------------------------------
// Frame list

int TSubtitleFrameList::AddFrame(std::unique_ptr<TAbstractSubtitleFrame> Frame) {
    if (!Frame) return -1;
    const auto It = std::lower_bound(Frames_.begin(), Frames_.end(), Frame->Start,
                                     [](const std::unique_ptr<TAbstractSubtitleFrame>& F, std::int64_t S) {
                                         return F->Start < S;
                                     });
    Frame->List_ = this;
    const int Pos = static_cast<int>(It - Frames_.begin());
    Frames_.insert(It, std::move(Frame));
    if (Pos < Cursor_) ++Cursor_;  // the cursor stays on its frame
    return Pos;
}

int TSubtitleFrameList::BindStream(const TAbstractSubtitleFile* File, int Stream, int OutputStream) {
    int N = 0;
    for (auto& F : Frames_)
        if (F->Owner() == File && F->Stream == Stream) {
            F->OutputStream = OutputStream;
            ++N;
        }
    return N;
}

void TSubtitleFrameList::Rewind(TTypeSettingList* TypeSettings) {
    TypeSettings_ = TypeSettings;
    Cursor_ = 0;
}

std::int64_t TSubtitleFrameList::NextTime() const {
    if (Cursor_ >= Count()) return std::numeric_limits<std::int64_t>::max();
    return Frames_[static_cast<std::size_t>(Cursor_)]->Start * 90;
}

int TSubtitleFrameList::BuildNextPacket(TSubPacket& Packet) {
    if (Cursor_ >= Count()) return 0;
    TAbstractSubtitleFrame& F = *Frames_[static_cast<std::size_t>(Cursor_)];
    const TTypeSettingEntry* Style = TypeSettings_ ? TypeSettings_->FindOrFirst(F.Name) : nullptr;
    ++Cursor_;
    return F.BuildPacket(Packet, Style);
}

TAbstractSubtitleFrame* TSubtitleFrameList::GetItem(int Index) const {
    return Index >= 0 && Index < Count() ? Frames_[static_cast<std::size_t>(Index)].get() : nullptr;
}

void TSubtitleFrameList::Clear() {
    Frames_.clear();
    Cursor_ = 0;
}

}  // namespace orv
