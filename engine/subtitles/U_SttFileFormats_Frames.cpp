// Subtitle frames and the frame list.
#include <algorithm>
#include <cstdint>
#include <iterator>

#include "engine/base/U_CodePageText.h"
#include "engine/subtitles/U_SttFileFormats.h"
#include "engine/subtitles/U_SttFileFormats_SsaText.h"
#include "engine/subtitles/U_SubtitleMap8.h"

namespace orv {

namespace {

// Keeps the sign, so an end before the start gives a negative duration.
std::int32_t ClampDuration(std::int64_t D) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(D, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// Formats h:mm:ss.mmm, with negatives shown as zero; 3723004 ms gives "1:02:03.004".
std::string TimeText(std::int64_t Ms) {
    if (Ms < 0) Ms = 0;
    return Format("%d:%.2d:%.2d.%.3d", {static_cast<int>(Ms / 3600000), static_cast<int>(Ms / 60000 % 60),
                                        static_cast<int>(Ms / 1000 % 60), static_cast<int>(Ms % 1000)});
}

// A frame named in a message: its time, and the line of its file when known.
std::string FrameText(const TAbstractSubtitleFrame& F) {
    return F.SourceLine > 0 ? Format("%s (line %d)", {TimeText(F.Start), F.SourceLine}) : TimeText(F.Start);
}

}  // namespace

std::unique_ptr<TAbstractSubtitleFrame> MakeTextFrame(TAbstractSubtitleFile* Owner,
                                                      const std::vector<std::string>& Lines,
                                                      const TTextLinesForm& Form, std::int64_t Start,
                                                      std::int64_t End, int Stream, const std::string& Name,
                                                      int SourceLine) {
    // Decoded starts from Form.Utf8, so text already decoded from a byte-order mark is not
    // converted again by a code page.
    auto F = std::make_unique<TTextSubtitleFrame>(Owner);
    F->Lines = Lines;
    F->Decoded = Form.Utf8;
    F->FileUtf8 = Form.FileUtf8;
    F->SsaMarkup = Form.SsaMarkup;
    F->Start = Start;
    F->Duration = ClampDuration(End - Start);
    F->Stream = Stream;
    F->Name = Name;
    F->SourceLine = SourceLine;
    return F;
}

int AddTextFrame(TSubtitleFrameList& List, TAbstractSubtitleFile* Owner, const std::vector<std::string>& Lines,
                 const TTextLinesForm& Form, std::int64_t Start, std::int64_t End, int Stream,
                 const std::string& Name, int SourceLine) {
    return List.AddFrame(MakeTextFrame(Owner, Lines, Form, Start, End, Stream, Name, SourceLine));
}

// ---------------------------------------------------------------------------------------------
// Text frames

void TTextSubtitleFrame::DecodeLines(const TTypeSettingEntry* Style) {
    // Decoding runs once per frame, since Decoded stays set after it.
    if (!Decoded) {
        // Decided for the whole file, so that no line of a file is read in another page.
        const std::uint32_t CodePage = TextCodePage(Style ? Style->CodePage() : SystemCodePage, FileUtf8);
        for (auto& L : Lines) L = CodePageToUtf8(L, CodePage);
        Decoded = true;
    }
    // One input line can become several tagged lines, with the style's font style as the base. The
    // flag is cleared so that the markup is never parsed twice.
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
    // Each packet gets its own text engine from the list's factory, when one is set.
    if (List_ && List_->TextEngineFactory()) Engine = List_->TextEngineFactory()();
    TSubtitleMap8 Map(Palette, Style, std::move(Engine));
    if (List_ && List_->AbortCheck()) Map.SetAbortCheck(List_->AbortCheck());
    // A text far longer than a picture can show is cut: laying it out and drawing it would
    // cost time in proportion to it for nothing anyone could see.
    TSttLines Text;
    // Chars counts what is kept, and Total counts the whole text, with each line at least 1 so
    // empty lines count. If the limit were 10, lines of 6 and 7 keep 6 and 4, and Total 13
    // triggers the warning. Later lines are skipped but still counted.
    std::size_t Chars = 0, Total = 0;
    for (const auto& L : Lines) {
        std::u32string Line = Utf8ToUtf32(L);
        Total += std::max<std::size_t>(Line.size(), 1);
        if (Chars >= MaxSubtitleEventChars) continue;
        if (Line.size() > MaxSubtitleEventChars - Chars) Line.resize(MaxSubtitleEventChars - Chars);
        Chars += std::max<std::size_t>(Line.size(), 1);
        Text.push_back(std::move(Line));
    }
    if (Total > MaxSubtitleEventChars && Owner_)
        Owner_->LogFmt(EVT_WARNING,
                       "Subtitle file \"%s\": the subtitle at %s is %d characters long, more than a picture can "
                       "show; only its first %d are drawn",
                       Owner_->FirstFileName(), FrameText(*this),
                       static_cast<int>(std::min<std::size_t>(Total, INT32_MAX)),
                       static_cast<int>(MaxSubtitleEventChars));
    Map.SetLines(Text);
    Map.Prepare();
    // An abort during layout yields no packet and counts no built frame.
    if (List_ && List_->Aborted()) return 0;

    TSubPBuildRequest Req;
    Req.StartMs = Start;
    Req.EndMs = Start + Duration;
    // The standard is chosen by the style's render height: above 480 lines is treated as PAL.
    Req.Pal = Style->RenderResY() > 480;
    Req.Areas.push_back(Map.Area());

    TSPUH Spu(Palette);
    const int Size = Spu.Build(Req);
    // A frame that cannot be encoded returns 0, like an aborted or hidden one, and is not counted
    // as built.
    if (Size <= 0) {
        if (Owner_)
            Owner_->LogFmt(EVT_WARNING, "Subtitle at %s is too large for a sub-picture and is left out",
                           TimeText(Start));
        return 0;
    }
    if (Spu.DurationClamped && Owner_)
        Owner_->LogFmt(EVT_WARNING, "Subtitle at %s is shown for %d ms, the longest a sub-picture can last",
                       TimeText(Start), static_cast<int>((std::int64_t(MaxSpuDelay) * 1024) / 90));
    // Milliseconds times 90 gives 90 kHz ticks; a start of 1500 ms becomes 135000.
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

// The packet points into this frame's own Spu vector without copying. The bytes therefore stay
// valid only while the frame and that vector are unchanged.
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
        // Heights above 480 count as PAL, so an IDX of 576 lines used with a style rendering 480
        // lines is re-coded.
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
    // lower_bound places the frame before any frames with the same start. The returned value is
    // its index.
    const auto It = std::lower_bound(Frames_.begin(), Frames_.end(), Frame->Start,
                                     [](const std::unique_ptr<TAbstractSubtitleFrame>& F, std::int64_t S) {
                                         return F->Start < S;
                                     });
    Frame->List_ = this;
    NextStale_ = true;
    const int Pos = static_cast<int>(It - Frames_.begin());
    Frames_.insert(It, std::move(Frame));
    // Insertion exactly at the cursor is not shifted past, so that frame is the next one built.
    if (Pos < Cursor_) ++Cursor_;  // the cursor stays on its frame
    return Pos;
}

void TSubtitleFrameList::AddFrames(std::vector<std::unique_ptr<TAbstractSubtitleFrame>> Frames) {
    // Null entries are dropped before sorting and merging.
    Frames.erase(std::remove(Frames.begin(), Frames.end(), nullptr), Frames.end());
    if (Frames.empty()) return;
    // Added one by one, a frame goes before the frames with its start: so among equal
    // starts the later added comes first, and before the frames already in the list.
    std::reverse(Frames.begin(), Frames.end());
    auto ByStart = [](const std::unique_ptr<TAbstractSubtitleFrame>& A, const std::unique_ptr<TAbstractSubtitleFrame>& B) {
        return A->Start < B->Start;
    };
    // After the reverse, the stable sort keeps equal starts in reverse order of adding. std::merge
    // takes from the first range on ties, so new frames precede old ones with the same start, just
    // as AddFrame orders them.
    std::stable_sort(Frames.begin(), Frames.end(), ByStart);
    for (auto& F : Frames) F->List_ = this;
    // As with AddFrame, the cursor stays just after the frame before it, so a frame that
    // lands right there is the next one taken.
    const TAbstractSubtitleFrame* BeforeCursor =
        Cursor_ > 0 && Cursor_ <= Count() ? Frames_[static_cast<std::size_t>(Cursor_ - 1)].get() : nullptr;
    std::vector<std::unique_ptr<TAbstractSubtitleFrame>> Merged;
    Merged.reserve(Frames_.size() + Frames.size());
    std::merge(std::make_move_iterator(Frames.begin()), std::make_move_iterator(Frames.end()),
               std::make_move_iterator(Frames_.begin()), std::make_move_iterator(Frames_.end()),
               std::back_inserter(Merged), ByStart);
    Frames_ = std::move(Merged);
    NextStale_ = true;
    if (BeforeCursor)
        for (std::size_t i = 0; i < Frames_.size(); ++i)
            if (Frames_[i].get() == BeforeCursor) Cursor_ = static_cast<int>(i) + 1;
}

// A negative period becomes 0, which turns off the hiding test.
void TSubtitleFrameList::SetPicturePeriod(std::int64_t Ticks) { PicturePeriod_ = std::max<std::int64_t>(Ticks, 0); }

// A frame is hidden when the next frame of its output stream starts at or before the first picture
// at or after its own start. The per-frame next starts are cached and rebuilt after any change to
// the frames or output streams.
bool TSubtitleFrameList::HiddenByNext(int Index) {
    if (PicturePeriod_ <= 0) return false;
    if (NextStale_ || NextOfStream_.size() != Frames_.size()) {
        // One walk from the end: the next start of every output stream.
        NextOfStream_.assign(Frames_.size(), std::numeric_limits<std::int64_t>::max());
        std::vector<std::pair<int, std::int64_t>> Next;  // output stream, start
        for (std::size_t i = Frames_.size(); i-- > 0;) {
            const TAbstractSubtitleFrame& F = *Frames_[i];
            auto It = std::find_if(Next.begin(), Next.end(), [&](const auto& P) { return P.first == F.OutputStream; });
            if (It == Next.end()) {
                Next.emplace_back(F.OutputStream, F.Start);
            } else {
                NextOfStream_[i] = It->second;
                It->second = F.Start;
            }
        }
        NextStale_ = false;
    }
    const std::int64_t Next = NextOfStream_[static_cast<std::size_t>(Index)];
    if (Next == std::numeric_limits<std::int64_t>::max()) return false;
    // The first picture at or after the frame's start (pictures at whole periods).
    const std::int64_t S = Frames_[static_cast<std::size_t>(Index)]->Start;
    // Times are in ms and become 90 kHz ticks. A value whose product would overflow is simply not
    // hidden.
    if (S > INT64_MAX / 90 || S < INT64_MIN / 90 || Next > INT64_MAX / 90) return false;
    const std::int64_t T = S * 90, P = PicturePeriod_;
    // Period 3600 ticks, start 100 ms: T=9000, Q rounds up to 3, so the picture is at 10800. A
    // next start at 110 ms (9900) hides the frame; one at 130 ms (11700) does not.
    std::int64_t Q = T / P;
    if (Q * P < T) ++Q;
    return Next * 90 <= Q * P;
}

int TSubtitleFrameList::BindStream(const TAbstractSubtitleFile* File, int Stream, int OutputStream) {
    // Marked stale because the next-start cache groups frames by output stream.
    NextStale_ = true;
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
    // Hidden_ is not reset, so the hiding warning appears at most once until Clear.
    Cursor_ = 0;
}

std::int64_t TSubtitleFrameList::NextTime() const {
    if (Cursor_ >= Count()) return std::numeric_limits<std::int64_t>::max();
    // Returned in 90 kHz ticks; the maximum value means no frame is left.
    return Frames_[static_cast<std::size_t>(Cursor_)]->Start * 90;
}

int TSubtitleFrameList::BuildNextPacket(TSubPacket& Packet) {
    if (Cursor_ >= Count()) return 0;
    // The cursor moves before the abort and hiding checks, so a frame returning 0 there is passed
    // over and not retried.
    const int Index = Cursor_++;
    TAbstractSubtitleFrame& F = *Frames_[static_cast<std::size_t>(Index)];
    if (Aborted()) return 0;
    if (HiddenByNext(Index)) {
        if (Hidden_++ == 0 && F.Owner())
            F.Owner()->LogFmt(EVT_WARNING,
                              "Subtitle file \"%s\": the subtitle at %s is replaced by the next one before a picture "
                              "shows it and is left out (so is every later one like it)",
                              F.Owner()->FirstFileName(), FrameText(F));
        return 0;
    }
    // With no type settings the style is null. A text frame then uses a default style, and a
    // VobSub frame skips re-coding.
    const TTypeSettingEntry* Style = TypeSettings_ ? TypeSettings_->FindOrFirst(F.Name) : nullptr;
    return F.BuildPacket(Packet, Style);
}

TAbstractSubtitleFrame* TSubtitleFrameList::GetItem(int Index) const {
    return Index >= 0 && Index < Count() ? Frames_[static_cast<std::size_t>(Index)].get() : nullptr;
}

void TSubtitleFrameList::Clear() {
    Frames_.clear();
    Cursor_ = 0;
    NextStale_ = true;
    // Hidden_ is reset so the hiding warning can appear again. The type settings and the picture
    // period are kept.
    Hidden_ = 0;
}

}  // namespace orv
