// Subtitle file readers: the common base, the reader list, the factory and text reading.
#include "engine/subtitles/U_SttFileFormats.h"

#include <algorithm>
#include <stdexcept>

#include "engine/base/U_CodePageText.h"
#include "engine/files/U_SpannedFileStream.h"
#include "engine/files/U_UnicodeUtils.h"
#include "engine/base/Various_utils.h"

namespace orv {

namespace {

// Larger text files are not subtitles; reading stops there.
constexpr std::int64_t MaxSubtitleTextFile = 64 * 1024 * 1024;
// Problems of one file logged one by one; the rest are counted.
constexpr int MaxProblemsLogged = 10;

}  // namespace

E_SubtitleFileFormat SubtitleFormatOfFile(const std::string& Name) {
    if (!UniFileExists(Name)) return SFF_UNKNOWN;
    const std::string Ext = LowerAscii(UniExtractFileExt(Name, false));
    if (Ext == ".sub" || Ext == ".idx") return SFF_SUBIDX;
    if (Ext == ".srt") return SFF_SRT;
    // ASS files are SSA with the V4+ style block, which the SSA reader understands.
    if (Ext == ".ssa" || Ext == ".ass") return SFF_SSA;
    return SFF_UNKNOWN;
}

// The extension is lowercased, so ".SRT" and ".srt" both match. Existence is checked first, so a
// missing file is SFF_UNKNOWN even with a known extension.
TSubtitleTextLines ReadSubtitleTextLines(const std::string& FileName) {
    TWFileStream F(FileName, fmOpenRead | fmShareDenyNone);
    const std::int64_t Size = F.GetSize();
    if (Size < 0) throw std::runtime_error(Format("Cannot read file %s", {FileName}));
    // The size is checked before the buffer is allocated, so an oversized file never allocates its
    // full length.
    if (Size > MaxSubtitleTextFile) throw std::runtime_error(Format("File %s is too large for subtitles", {FileName}));
    std::string Bytes(static_cast<std::size_t>(Size), '\0');
    // The buffer is cut to the count Read returns, so a short read leaves no trailing zero bytes.
    Bytes.resize(static_cast<std::size_t>(F.Read(Bytes.data(), Size)));

    TSubtitleTextLines R;
    // With a byte-order mark the text is decoded and re-encoded as UTF-8. Without one, the bytes
    // stay as they are and are only marked as valid UTF-8 or not, for a later code-page choice.
    if (DetectBom(Bytes) != TTextBom::None) {
        Bytes = Utf32ToUtf8(DecodeTextBytes(Bytes, 0));
        R.Utf8 = true;
    } else {
        R.BytesUtf8 = IsValidUtf8(Bytes);
    }
    // "\r\n", a lone "\r" and a lone "\n" each end one line. For "a\r\nb\n\nc" the lines are "a",
    // "b", "" and "c". A break at the very end adds no empty last line, and an empty file gives no
    // lines.
    std::size_t P = 0;
    while (P < Bytes.size()) {
        const std::size_t E = Bytes.find_first_of("\r\n", P);
        if (E == std::string::npos) {
            R.Lines.push_back(Bytes.substr(P));
            break;
        }
        R.Lines.push_back(Bytes.substr(P, E - P));
        P = E + 1;
        if (Bytes[E] == '\r' && P < Bytes.size() && Bytes[P] == '\n') ++P;
    }
    return R;
}

// The limit counts characters, not bytes. It is checked before each character, so "..." is added
// only when text remains: "abcdef" with 3 gives "abc...", while "abc" with 3 gives "abc".
std::string ShortenForMessage(std::string_view Text, std::size_t MaxChars) {
    std::string R;
    std::size_t Chars = 0, i = 0;
    while (i < Text.size()) {
        if (Chars == MaxChars) return R + "...";
        // One character: a valid UTF-8 sequence, or a single byte shown as '?'.
        std::size_t Len = 1;
        const auto B = static_cast<unsigned char>(Text[i]);
        if (B >= 0x80) {
            // The lead byte sets the length: 0xF0 and up is 4, 0xE0 and up is 3, otherwise 2. A
            // truncated or invalid sequence gets length 0, so only that one byte becomes '?' and
            // the next byte is looked at afresh.
            Len = B >= 0xF0 ? 4 : B >= 0xE0 ? 3 : 2;
            if (i + Len > Text.size() || !IsValidUtf8(Text.substr(i, Len))) Len = 0;
        }
        if (Len == 0) {
            R += '?';
            ++i;
        } else if (B < 0x20 || B == 0x7F) {
            R += ' ';
            ++i;
        } else {
            R.append(Text.substr(i, Len));
            i += Len;
        }
        ++Chars;
    }
    return R;
}

// ---------------------------------------------------------------------------------------------

TAbstractSubtitleFile::TAbstractSubtitleFile() = default;
TAbstractSubtitleFile::~TAbstractSubtitleFile() = default;

// Replaces the list with this single name.
void TAbstractSubtitleFile::SetFiles(const std::string& Name) { FileNames_ = {Name}; }

// Delays and stream names survive as well as the discard flags.
void TAbstractSubtitleFile::Clear() {
    FrameCounts_.fill(0);
    for (auto& L : Language_) L.clear();
    FramesBuilt_ = 0;
    FileNames_.clear();
}

void TAbstractSubtitleFile::SetPalette(TDVDPalette* Palette) { Palette_ = Palette; }

bool TAbstractSubtitleFile::SetFrameListAndLoad(TSubtitleFrameList* List) {
    // The frame list is set before Load so that Load can put its frames into it.
    FrameList_ = List;
    return Load();
}

bool TAbstractSubtitleFile::ContainsFile(const std::string& Name) const {
    const std::string L = LowerAscii(Name);
    return std::any_of(FileNames_.begin(), FileNames_.end(), [&](const std::string& F) { return LowerAscii(F) == L; });
}

bool TAbstractSubtitleFile::GetDiscard(int Stream) const { return ValidStream(Stream) && Discard_[Stream]; }
void TAbstractSubtitleFile::SetDiscard(int Stream, bool Value) {
    if (ValidStream(Stream)) Discard_[Stream] = Value;
}
std::string TAbstractSubtitleFile::GetLanguage(int Stream) const {
    return ValidStream(Stream) ? Language_[Stream] : std::string();
}
void TAbstractSubtitleFile::SetLanguage(int Stream, const std::string& Value) {
    // Only the first two bytes are kept, so "eng" becomes "en".
    if (ValidStream(Stream)) Language_[Stream] = Value.substr(0, 2);
}
std::string TAbstractSubtitleFile::GetStreamName(int Stream) const {
    return ValidStream(Stream) ? StreamName_[Stream] : std::string();
}
void TAbstractSubtitleFile::SetStreamName(int Stream, const std::string& Value) {
    if (ValidStream(Stream)) StreamName_[Stream] = Value;
}
std::int64_t TAbstractSubtitleFile::GetDelay(int Stream) const { return ValidStream(Stream) ? Delay_[Stream] : 0; }
void TAbstractSubtitleFile::SetDelay(int Stream, std::int64_t Value) {
    if (ValidStream(Stream)) Delay_[Stream] = Value;
}
int TAbstractSubtitleFile::GetFrameCount(int Stream) const { return ValidStream(Stream) ? FrameCounts_[Stream] : 0; }

void TAbstractSubtitleFile::AddFrameCount(int Stream) {
    if (ValidStream(Stream)) ++FrameCounts_[Stream];
}

int TAbstractSubtitleFile::UsedStreamCount() const {
    int N = 0;
    for (int S = 0; S < MaxSubtitleFileStreams; ++S)
        if (FrameCounts_[S] > 0 && !Discard_[S]) ++N;
    return N;
}

// N counts down only on used streams, because the && stops before N-- on the others. With frames
// in streams 0 and 2 and stream 1 discarded, N=1 gives 2.
int TAbstractSubtitleFile::StreamOfIndex(int N) const {
    if (N < 0) return -1;
    for (int S = 0; S < MaxSubtitleFileStreams; ++S)
        if (FrameCounts_[S] > 0 && !Discard_[S] && N-- == 0) return S;
    return -1;
}

bool TAbstractSubtitleFile::HasAnyFrame() const {
    std::int64_t Sum = 0;
    // The sum is 64-bit, so 32 large counts cannot overflow. Discarded streams count here too.
    for (auto C : FrameCounts_) Sum += C;
    return Sum >= 1;
}

void TAbstractSubtitleFile::BeginLoad() {
    LoadError_.clear();
    FirstProblem_.clear();
    Problems_ = 0;
}

void TAbstractSubtitleFile::NoteProblem(const std::string& Prefix, const std::string& Problem) {
    // The first problem is kept whatever follows. With 13 problems, 10 are logged and EndProblems
    // reports the other 3.
    if (Problems_ == 0) FirstProblem_ = Problem;
    if (++Problems_ <= MaxProblemsLogged) Log(EVT_WARNING, Prefix + Problem);
}

void TAbstractSubtitleFile::EndProblems(const std::string& Prefix) {
    if (Problems_ > MaxProblemsLogged)
        LogFmt(EVT_WARNING, "%s%d more parts of the file are left out", Prefix, Problems_ - MaxProblemsLogged);
}

// A missing or zero-size file stops the check and is reported. An empty name list also gives
// false.
bool TAbstractSubtitleFile::FilesPresent(std::string* Missing) const {
    for (const auto& F : FileNames_)
        if (!UniFileExists(F) || UniFileSize(F) <= 0) {
            if (Missing) *Missing = F;
            return false;
        }
    return !FileNames_.empty();
}

// ---------------------------------------------------------------------------------------------

TAbstractSubtitleFile* TSubtitleFileList::GetItem(int Index) const {
    return Index >= 0 && Index < Count() ? Items_[static_cast<std::size_t>(Index)].get() : nullptr;
}

void TSubtitleFileList::Add(std::unique_ptr<TAbstractSubtitleFile> File) {
    if (File) Items_.push_back(std::move(File));
}

std::unique_ptr<TAbstractSubtitleFile> CreateSubtitleFileReader(E_SubtitleFileFormat Format) {
    switch (Format) {
        case SFF_SRT:
            return std::make_unique<TSrtSubtitleFile>();
        case SFF_SSA:
            return std::make_unique<TSSaSubtitleFile>();
        case SFF_SUBIDX:
            return std::make_unique<TSubIdxSubtitleFile>();
        default:
            return nullptr;
    }
}

// Load's own result is not looked at. The reader is kept only if it produced a frame, and it has
// no frame list or palette at this point.
std::unique_ptr<TAbstractSubtitleFile> OpenSubtitleFile(const std::string& Name) {
    auto R = CreateSubtitleFileReader(SubtitleFormatOfFile(Name));
    if (!R) return nullptr;
    R->SetFiles(Name);
    R->Load();
    if (!R->HasAnyFrame()) return nullptr;
    return R;
}

}  // namespace orv
