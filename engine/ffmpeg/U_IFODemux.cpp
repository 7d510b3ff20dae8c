/*
 * Holds the shared parts of the DVD title-set demuxer: the VOB time-shift helpers, A_SYNCA
 * decoding, the demuxer's small accessors and cleanup, and the input-format record. The record's
 * probe looks for the IFO of the named file's set by a case-insensitive search of its folder, then
 * scores the file by how that IFO loads. ComputeVobShifts must run on the VOB table before
 * VobShiftAt is used, because the lookup relies on the byte order it sorts into.
 */
#include "engine/ffmpeg/U_IFODemux.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include "engine/files/U_FileFog.h"
#include "engine/files/U_SpannedFileStream.h"
#include "engine/files/U_UnicodeUtils.h"
#include "engine/ffmpeg/U_Parser.h"

namespace orv {

void ComputeVobShifts(std::vector<TIfoVobEntry>& Vobs) {
    // Sorting by byte position makes the shifts pile up in playback order. Example: Start 1000,
    // Length 500 then Start 200, Length 300 gives shifts 0 and 1500 - 200 = 1300.
    std::sort(Vobs.begin(), Vobs.end(), [](const TIfoVobEntry& A, const TIfoVobEntry& B) { return A.First < B.First; });
    if (Vobs.empty()) return;
    // Where the next VOB's first picture belongs on the title set's timeline.
    std::int64_t Next = Vobs.front().Start;
    for (TIfoVobEntry& V : Vobs) {
        V.Shift = Next - V.Start;
        Next += V.Length;
    }
}

// Stops at the first VOB that starts past Pos, which needs the table sorted by First. A position
// before the first VOB gets 0.
std::int64_t VobShiftAt(const std::vector<TIfoVobEntry>& Vobs, std::int64_t Pos) {
    std::int64_t Shift = 0;
    for (const TIfoVobEntry& V : Vobs) {
        if (V.First > Pos) break;
        Shift = V.Shift;
    }
    return Shift;
}

bool AudioSyncOffset(std::uint16_t Value, int& Sectors) {
    // The low 15 bits are the magnitude and the top bit is the sign, so 0x8005 gives -5 sectors.
    const int Offset = Value & 0x7FFF;
    if (Offset == 0 || Offset == 0x3FFF) return false;
    Sectors = (Value & 0x8000) ? -Offset : Offset;
    return true;
}

// A value of -1 marks a key with no stream; NewStream refuses any key whose slot is already set.
TIfoDemuxer::TIfoDemuxer() { StreamOfKey_.fill(-1); }

TIfoDemuxer::~TIfoDemuxer() = default;

bool TIfoDemuxer::SourcePalette(std::array<std::uint32_t, 16>& Colors) const {
    if (!HasPalette_) return false;
    Colors = Palette_;
    return true;
}

bool TIfoDemuxer::NeedsParsing(int StreamIndex) const {
    return StreamIndex >= 0 && static_cast<std::size_t>(StreamIndex) < Parse_.size() &&
           Parse_[static_cast<std::size_t>(StreamIndex)];
}

// Only the IFO, its name and the VOB table are dropped. The palette, film rate and stream keys
// keep their values.
void TIfoDemuxer::Close(AVFormatContext* /*Context*/) {
    Ifo_.reset();
    IfoName_.clear();
    Vobs_.clear();
}

namespace {

bool SameTextNoCase(const std::string& A, const std::string& B) {
    return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char X, char Y) {
               return std::tolower(static_cast<unsigned char>(X)) == std::tolower(static_cast<unsigned char>(Y));
           });
}

// The file begins with the identifier of a DVD information file.
bool HasIfoIdentifier(const std::string& File) {
    try {
        TWFileStream S(File, fmOpenRead | fmShareDenyNone);
        char Id[12] = {};
        if (S.Read(Id, sizeof Id) != sizeof Id) return false;
        const std::string Text(Id, sizeof Id);
        return Text == "DVDVIDEO-VTS" || Text == "DVDVIDEO-VMG";
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

int TIfoDemuxFormat::Probe(const TProbeData& Data) const {
    if (Data.FileName.empty()) return 0;
    std::string Name = Data.FileName;
    const std::string Ext = UniExtractFileExt(Name, false);
    const bool InfoFile = SameTextNoCase(Ext, ".IFO") || SameTextNoCase(Ext, ".BUP");
    // Any extension other than .IFO, including .BUP, is swapped for .IFO before the search.
    if (!SameTextNoCase(Ext, ".IFO")) Name = UniChangeFileExt(Name, ".IFO");
    const std::string Found = UniFindFileNoCase(UniExtractFileDir(Name, true), UniExtractFileName(Name));
    if (Found.empty() || !UniFileExists(Found)) return 0;
    try {
        TIfo Ifo;
        Ifo.LoadFromFile(Found);
        // An IFO that does not load as valid still scores when its first 12 bytes carry an
        // identifier, so opening it can report the error.
        if (!Ifo.IsValid()) return HasIfoIdentifier(Found) ? AVPROBE_SCORE_MAX : 0;
        // The video manager holds no title: opening its information file ends with an error
        // that says so; its menu VOB is left to the library's program-stream reader.
        if (!Ifo.IsTitleSet()) return InfoFile ? AVPROBE_SCORE_MAX : 0;
        TFileCluster Menu, Titles;
        Menu.OpenTitleSet(Found, true);
        Titles.OpenTitleSet(Found, false);
        // Either the menu VOB or the title VOBs having bytes is enough.
        return Menu.TotalSize() > 0 || Titles.TotalSize() > 0 ? AVPROBE_SCORE_MAX : 0;
    } catch (const std::exception&) {
        // A DVD information file whose tables are damaged is still ours: opening it says
        // what is wrong with it.
        return HasIfoIdentifier(Found) ? AVPROBE_SCORE_MAX : 0;
    }
}

std::unique_ptr<TOwnDemuxer> TIfoDemuxFormat::CreateDemuxer() const { return std::make_unique<TIfoDemuxer>(); }

const TIfoDemuxFormat& IfoDemuxFormat() {
    static const TIfoDemuxFormat Record;
    return Record;
}

bool RegisterIfoDemux() {
    // The DTS parser is registered before the format that relies on it.
    RegisterDtsParser();
    return RegisterInputFormat(IfoDemuxFormat());
}

}  // namespace orv
