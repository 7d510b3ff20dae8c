// The VobSub reader: an IDX text file describing the streams and the times and positions
// of their sub-pictures, and a SUB file of 2048-byte program-stream packs holding them.
#include <algorithm>
#include <cctype>
#include <exception>
#include <optional>

#include "engine/files/U_SpannedFileStream.h"
#include "engine/files/U_UnicodeUtils.h"
#include "engine/base/Various_utils.h"
#include "engine/dvd/U_IFO_Languages.h"
#include "engine/subtitles/U_SttFileFormats.h"

namespace orv {

namespace {

// ReadSpu reads one pack of this size at a time, and the next pack starts this many bytes further
// on.
constexpr int PackSize = 2048;
// Packs looked at for one unit, its own and those of other streams between them.
constexpr int MaxPacksPerUnit = 1024;


// Leading decimal digits (after blanks and an optional sign); nothing when there are none.
std::optional<std::int64_t> LeadingInt(const std::string& S, std::size_t* End = nullptr) {
    // At most 15 digits are taken, which keeps V inside 64 bits; any further digits stay unread
    // and End points at the first of them. Example: " -42:07" gives -42 with End at the colon,
    // index 4.
    std::size_t P = 0;
    while (P < S.size() && (S[P] == ' ' || S[P] == '\t')) ++P;
    bool Neg = false;
    if (P < S.size() && (S[P] == '-' || S[P] == '+')) Neg = S[P++] == '-';
    const std::size_t B = P;
    std::int64_t V = 0;
    while (P < S.size() && std::isdigit(static_cast<unsigned char>(S[P])) && P - B < 15) V = V * 10 + (S[P++] - '0');
    // No digit after the blanks and sign: End is left untouched.
    if (P == B) return std::nullopt;
    if (End) *End = P;
    return Neg ? -V : V;
}

std::optional<std::int64_t> HexInt(const std::string& S) {
    const std::string T = TrimBlanks(S);
    // After trimming only hex digits are allowed, with no prefix or sign, and more than 15 are
    // refused so V cannot overflow. Example: "1800" gives 0x1800, which is 6144.
    if (T.empty() || T.size() > 15) return std::nullopt;
    std::int64_t V = 0;
    for (char C : T) {
        if (!std::isxdigit(static_cast<unsigned char>(C))) return std::nullopt;
        V = V * 16 + (std::isdigit(static_cast<unsigned char>(C)) ? C - '0' : (std::tolower(C) - 'a' + 10));
    }
    return V;
}

// Comma-separated parts of a value, trimmed.
std::vector<std::string> SplitCommas(const std::string& S) {
    std::vector<std::string> R;
    // The result always holds at least one part, so callers may read element 0 without a check; an
    // empty string gives one empty part, and "a,,b" gives "a", "", "b".
    std::size_t P = 0;
    for (;;) {
        const std::size_t C = S.find(',', P);
        R.push_back(TrimBlanks(S.substr(P, C == std::string::npos ? std::string::npos : C - P)));
        if (C == std::string::npos) break;
        P = C + 1;
    }
    return R;
}

// "hh:mm:ss:zzz" (a sign allowed); a value without three colons is a number of milliseconds.
std::optional<std::int64_t> IdxTime(const std::string& Text) {
    std::string T = TrimBlanks(Text);
    bool Neg = false;
    if (!T.empty() && (T[0] == '-' || T[0] == '+')) {
        Neg = T[0] == '-';
        T = T.substr(1);
    }
    std::vector<std::int64_t> Parts;
    std::size_t P = 0;
    for (;;) {
        std::size_t End = 0;
        const auto V = LeadingInt(T.substr(P), &End);
        // Each part must be unsigned digits; a sign inside ("1:-2") or any separator other than a
        // colon rejects the whole time.
        if (!V || *V < 0) return std::nullopt;
        Parts.push_back(*V);
        P += End;
        if (P >= T.size()) break;
        if (T[P] != ':') return std::nullopt;
        ++P;
    }
    std::int64_t Ms;
    // Example: "00:01:02:345" gives ((0*60+1)*60+2)*1000+345 = 62345 ms. Two or three parts are
    // rejected.
    if (Parts.size() == 4)
        Ms = ((Parts[0] * 60 + Parts[1]) * 60 + Parts[2]) * 1000 + Parts[3];
    else if (Parts.size() == 1)
        Ms = Parts[0];
    else
        return std::nullopt;
    return Neg ? -Ms : Ms;
}

// The value after "Key:" somewhere in Text (e.g. "filepos: 1800"), up to the next comma.
std::string Named(const std::string& Text, const std::string& Key) {
    // Only the first occurrence of Key counts. When Key is absent the result is empty, and HexInt
    // and LeadingInt then give nothing.
    const std::size_t K = Text.find(Key);
    if (K == std::string::npos) return {};
    const std::size_t B = K + Key.size();
    const std::size_t C = Text.find(',', B);
    return TrimBlanks(Text.substr(B, C == std::string::npos ? std::string::npos : C - B));
}

}  // namespace

TSubIdxSubtitleFile::TSubIdxSubtitleFile() { Format_ = SFF_SUBIDX; }

void TSubIdxSubtitleFile::SetFiles(const std::string& Name) {
    // Both names come from the one given, so either path may be passed; Load reads element 0 as
    // the index text and element 1 as the pack data.
    FileNames_ = {UniChangeFileExt(Name, ".idx"), UniChangeFileExt(Name, ".sub")};
}

void TSubIdxSubtitleFile::SetPalette(TDVDPalette* Palette) {
    TAbstractSubtitleFile::SetPalette(Palette);
    // Reapplied so that a palette attached after Load still receives the colours read from the IDX
    // file.
    ApplyPalette();
}

void TSubIdxSubtitleFile::ApplyPalette() {
    // Without a "palette:" line nothing is set, and the attached palette keeps what it held.
    if (Palette_ && HasPalette_) Palette_->SetColors(Colors_);
}

bool TSubIdxSubtitleFile::Load() {
    // Every per-load field is reset first, so a second Load starts from the same state as the
    // first.
    ZeroFrameCounts();
    Current_ = 0;
    Width_ = Height_ = 0;
    HasPalette_ = false;
    Timestamps_ = 0;
    BeginLoad();
    std::string Missing;
    // FilesPresent reports the failing file in Missing. A SUB file missing beside its IDX gets its
    // own message, and a file that does exist is reported as empty.
    if (FileNames_.size() < 2 || !FilesPresent(&Missing)) {
        LogFmt(EVT_ERROR, "subtitle file (%s.sub or .idx) is missing",
               UniChangeFileExt(FileNames_.empty() ? std::string() : FileNames_.front(), ""));
        // Which of the two, and why.
        if (FileNames_.size() < 2)
            LoadFailed(EVT_ERROR, "no subtitle file is set");
        else if (!UniFileExists(Missing) && Missing == FileNames_[1])
            LoadFailed(EVT_ERROR, "subtitle file \"%s\" is missing: the IDX file \"%s\" needs its SUB file beside it",
                       Missing, FileNames_[0]);
        else if (!UniFileExists(Missing))
            LoadFailed(EVT_ERROR, "subtitle file \"%s\" is missing", Missing);
        else
            LoadFailed(EVT_ERROR, "subtitle file \"%s\" is empty.", Missing);
        return false;
    }
    const std::string Prefix = orv::Format("VobSub file \"%s\": ", {FileNames_[0]});
    try {
        const TSubtitleTextLines Idx = ReadSubtitleTextLines(FileNames_[0]);
        std::unique_ptr<TWFileStream> Sub;
        // The SUB file is opened only when frames are collected. Without a frame list the lines
        // are still parsed for header values, stream names and frame counts.
        if (FrameList_) Sub = std::make_unique<TWFileStream>(FileNames_[1], fmOpenRead | fmShareDenyNone);
        Batch_.clear();
        for (std::size_t i = 0; i < Idx.Lines.size(); ++i) {
            // An abort discards the frames gathered so far instead of handing on a partial list.
            if (FrameList_ && FrameList_->Aborted()) {
                Batch_.clear();
                return false;
            }
            ParseLine(TrimBlanks(Idx.Lines[i]), static_cast<int>(i + 1), Sub.get());
        }
        // Frames reach the list in one batch, only after the whole IDX file has been read.
        if (FrameList_) FrameList_->AddFrames(std::move(Batch_));
        Batch_.clear();
    } catch (const std::exception& E) {
        // An exception while reading either file ends the load and discards the partial batch.
        Batch_.clear();
        LoadFailed(EVT_ERROR, "VobSub file loading error: [%s]", E.what());
        return false;
    }
    EndProblems(Prefix);
    // Applied after parsing, so the last "palette:" line is the one that takes effect.
    ApplyPalette();
    if (!HasAnyFrame()) {
        // The warning tells an IDX file with no timestamp at all apart from one whose timestamps
        // all failed, and in the second case it quotes the first noted problem.
        if (Timestamps_ == 0)
            LoadFailed(EVT_WARNING, "%sno subtitle could be read (no \"timestamp:\" line)", Prefix);
        else if (!FirstProblem().empty())
            LoadFailed(EVT_WARNING, "%sno subtitle could be read (%s)", Prefix, FirstProblem());
        else
            LoadFailed(EVT_WARNING, "%sno subtitle could be read", Prefix);
        return false;
    }
    return true;
}

void TSubIdxSubtitleFile::ParseLine(const std::string& Line, int LineNumber, TStream* Sub) {
    // Keys are matched as line prefixes in this order and the first match wins. Lines matching
    // none, or lacking a colon, are ignored.
    static const char* const Keys[] = {"size",        "org",     "scale",         "alpha",   "smooth",
                                       "fadein/out",  "align",   "time offset",   "forced subs", "palette",
                                       "custom colors", "langidx", "id",          "timestamp"};
    std::string Key;
    for (const char* K : Keys)
        if (Line.starts_with(K)) {
            Key = K;
            break;
        }
    if (Key.empty()) return;
    const std::size_t Colon = Line.find(':');
    if (Colon == std::string::npos) return;
    // At most 255 characters after the first colon are kept. So for "timestamp: 00:00:01:000,
    // filepos: 0" the value starts at the time.
    const std::string Value = TrimBlanks(Line.substr(Colon + 1, 255));

    if (Key == "size") {
        // "720x576": the numbers on both sides of the "x".
        const std::size_t X = Value.find('x');
        if (X == std::string::npos) return;
        // Each side is clamped to 0..4096, and a side without digits becomes 0. Example: "720x576"
        // gives 720 by 576.
        Width_ = static_cast<int>(std::clamp<std::int64_t>(LeadingInt(Value.substr(0, X)).value_or(0), 0, 4096));
        Height_ = static_cast<int>(std::clamp<std::int64_t>(LeadingInt(Value.substr(X + 1)).value_or(0), 0, 4096));
    } else if (Key == "org") {
        const auto P = SplitCommas(Value);
        // Numbers that are missing or unreadable fall back to 0 for the origin, 100 for the scale
        // and 50 for the fades.
        OriginX = static_cast<int>(LeadingInt(P[0]).value_or(0));
        OriginY = P.size() > 1 ? static_cast<int>(LeadingInt(P[1]).value_or(0)) : 0;
    } else if (Key == "scale") {
        const auto P = SplitCommas(Value);
        ScaleX = static_cast<int>(LeadingInt(P[0]).value_or(100));
        ScaleY = P.size() > 1 ? static_cast<int>(LeadingInt(P[1]).value_or(100)) : 100;
    } else if (Key == "alpha") {
        Alpha = static_cast<int>(LeadingInt(Value).value_or(255));
    } else if (Key == "smooth") {
        // Any value containing "ON" counts as on; the same test is used for forced subs and custom
        // colors.
        Smooth = Value.find("ON") != std::string::npos;
    } else if (Key == "fadein/out") {
        const auto P = SplitCommas(Value);
        FadeIn = static_cast<int>(LeadingInt(P[0]).value_or(50));
        FadeOut = P.size() > 1 ? static_cast<int>(LeadingInt(P[1]).value_or(50)) : 50;
    } else if (Key == "time offset") {
        // An unreadable offset becomes 0. A sign is allowed, so "-00:00:01:500" gives -1500.
        TimeOffset = IdxTime(Value).value_or(0);
    } else if (Key == "forced subs") {
        ForcedSubs = Value.find("ON") != std::string::npos;
    } else if (Key == "palette") {
        const auto P = SplitCommas(Value);
        // All 16 entries are always written. Missing or unreadable ones become black, and the top
        // byte is forced to 0xFF. Example: "ff8000" gives 0xFFFF8000.
        for (std::size_t i = 0; i < 16; ++i) {
            const std::uint32_t Rgb = i < P.size() ? static_cast<std::uint32_t>(HexInt(P[i]).value_or(0)) & 0xFFFFFF : 0;
            Colors_[i] = 0xFF000000u | Rgb;
        }
        HasPalette_ = true;
    } else if (Key == "custom colors") {
        CustomColors = Value.find("ON") != std::string::npos;
        // The transparency index is read in hex and is 0 when absent.
        CustomTransparency = static_cast<std::uint16_t>(HexInt(Named(Value, "tridx:")).value_or(0));
        const std::size_t C = Value.find("colors:");
        if (C != std::string::npos) {
            const auto P = SplitCommas(Value.substr(C + 7));
            // Up to 4 colours after "colors:", each forced opaque like the palette; entries not
            // given keep their earlier values.
            for (std::size_t i = 0; i < 4 && i < P.size(); ++i)
                CustomColorValues[i] = 0xFF000000u | (static_cast<std::uint32_t>(HexInt(P[i]).value_or(0)) & 0xFFFFFF);
        }
    } else if (Key == "langidx") {
        LanguageIndex = static_cast<int>(LeadingInt(Value).value_or(0));
    } else if (Key == "id") {
        // "en, index: 0": the language (two letters, or three turned into two) and the stream.
        const std::string Lang = TrimBlanks(Value.substr(0, Value.find(',')));
        std::string Code;
        // A language code of any other length leaves Code empty.
        if (Lang.size() == 2)
            Code = Lang;
        else if (Lang.size() == 3)
            LanguageCode3To2(Lang, Code);
        // A negative index becomes 0 and larger ones wrap by MaxSubtitleFileStreams. Every later
        // timestamp belongs to this stream until the next "id:" line.
        std::int64_t Index = LeadingInt(Named(Value, "index:")).value_or(0);
        if (Index < 0) Index = 0;
        Current_ = static_cast<int>(Index % MaxSubtitleFileStreams);
        SetLanguage(Current_, Code);
    } else if (Key == "timestamp") {
        // Counted even when the line turns out bad, so Load can tell a file without timestamps
        // from one whose timestamps all failed.
        ++Timestamps_;
        const std::string Prefix = orv::Format("VobSub file \"%s\": ", {FileNames_[0]});
        // The time is the text before the first comma. filepos is hex, so "filepos: 000001800"
        // gives byte 6144 of the SUB file.
        const auto Time = IdxTime(Value.substr(0, Value.find(',')));
        const auto Pos = HexInt(Named(Value, "filepos:"));
        if (!Time || !Pos || *Time < 0 || *Pos < 0) {
            NoteProblem(Prefix,
                        orv::Format("bad timestamp at line %d: \"%s\"", {LineNumber, ShortenForMessage(Value)}));
            return;
        }
        // The unit is read only when a frame list and the SUB stream exist and the current stream
        // is not discarded.
        if (FrameList_ && Sub && !GetDiscard(Current_)) {
            auto Spu = ReadSpu(*Sub, *Pos, Current_);
            if (!Spu.empty()) {
                auto F = std::make_unique<TSubIdxSubtitleFrame>(this);
                F->Start = *Time;
                F->FilePos = *Pos;
                F->Stream = Current_;
                F->Name = GetStreamName(Current_);
                // The display time is the unit's own.
                TSPUH Parsed;
                // Parse returns the unit size or 0; when it returns 0, Duration is not set here. A
                // duration too large for 32 bits is clamped.
                if (Parsed.Parse(Spu.data(), Spu.size()) > 0)
                    F->Duration = static_cast<std::int32_t>(std::clamp<std::int64_t>(Parsed.DurationMs, 0, 0x7FFFFFFF));
                // The raw unit bytes move into the frame; Parsed was used only to read the
                // duration.
                F->Spu = std::move(Spu);
                F->SourceLine = LineNumber;
                Batch_.push_back(std::move(F));
            } else {
                NoteProblem(orv::Format("VobSub file \"%s\": ", {FileNames_[1]}),
                            orv::Format("the sub-picture at %s (line %d of the IDX file) cannot be read",
                                   {ShortenForMessage(Value.substr(0, Value.find(','))), LineNumber}));
            }
        }
        // Every well-formed timestamp counts for its stream, including those whose unit was not
        // read or could not be read.
        AddFrameCount(Current_);
    }
}

std::vector<std::uint8_t> TSubIdxSubtitleFile::ReadSpu(TStream& Sub, std::int64_t Pos, int Stream) {
    // Sub-picture sub-stream ids start at 0x20, so stream 1 looks for 0x21; streams above 31 wrap.
    const int Wanted = 0x20 + (Stream & 31);
    const std::int64_t FileSize = Sub.GetSize();
    std::vector<std::uint8_t> Out;
    std::size_t Expected = 0;
    std::uint8_t B[PackSize];
    std::int64_t P = Pos;
    // Packs are read in turn from Pos, skipping those of other streams, until the unit is
    // complete, the file ends, or 1024 packs have been seen.
    for (int Packs = 0; Packs < MaxPacksPerUnit && P >= 0 && P < FileSize; ++Packs, P += PackSize) {
        if (Sub.Seek(P, soBeginning) != P) return {};
        const std::size_t N = static_cast<std::size_t>(Sub.Read(B, PackSize));
        // An MPEG-2 pack header, then a PES packet.
        if (N < 14 || B[0] || B[1] || B[2] != 1 || B[3] != 0xBA || (B[4] & 0xC0) != 0x40) return {};
        // The low three bits of byte 13 count the stuffing bytes after the 14-byte pack header.
        const std::size_t Pes = 14 + (B[13] & 7);
        if (Pes + 9 > N || B[Pes] || B[Pes + 1] || B[Pes + 2] != 1) return {};
        if (B[Pes + 3] != 0xBD) continue;  // padding or another kind of stream
        // The PES length word counts the bytes after itself, so the packet ends 6 bytes after its
        // start plus that length, clipped to what was read.
        const std::size_t PesEnd = std::min(N, Pes + 6 + ((std::size_t(B[Pes + 4]) << 8) | B[Pes + 5]));
        // Byte 8 of the PES header gives the length of the optional header fields, and the
        // sub-stream id follows them.
        const std::size_t SubId = Pes + 9 + B[Pes + 8];
        if (SubId >= PesEnd || B[SubId] != Wanted) continue;  // another stream's pack
        const std::uint8_t* Payload = B + SubId + 1;
        const std::size_t Length = PesEnd - SubId - 1;
        // The first payload begins with the unit's own size word. A size under 4, or larger than
        // the file beyond Pos, is refused.
        if (Out.empty() && Expected == 0) {
            if (Length < 2) return {};
            Expected = (std::size_t(Payload[0]) << 8) | Payload[1];
            if (Expected < 4 || FileSize - Pos < static_cast<std::int64_t>(Expected)) return {};
            Out.reserve(Expected);
        }
        // Only up to Expected bytes are taken, so padding at the end of the last packet is
        // dropped.
        Out.insert(Out.end(), Payload, Payload + std::min(Length, Expected - Out.size()));
        if (Out.size() == Expected) return Out;
    }
    return {};
}

}  // namespace orv
