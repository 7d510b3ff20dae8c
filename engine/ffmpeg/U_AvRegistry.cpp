/*
 * Keeps one mutex-guarded list of the program's own input formats, parsers, decoders and output
 * formats, and answers lookups from it before falling back to the library. Registration refuses a
 * record already in the list, or an entry of the same kind with the same name, so each record
 * appears once and in registration order. Every Find function asks the own list first and takes
 * its first match, then the library. Input-format lookup and probing also screen out the library
 * demuxers that open further inputs by name. Each Ref returned here holds at most one of its two
 * pointers.
 */
#include "engine/ffmpeg/U_AvRegistry.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <variant>

namespace orv {

namespace {

using TRecord = std::variant<const TOwnInputFormat*, const TOwnParser*, const TOwnCodec*, const TOwnOutputFormat*>;

struct TEntry {
    TAdditionKind Kind;
    std::string Name;
    TRecord Record;
};

std::mutex Lock;
std::vector<TEntry> Entries;

// The record pointer is compared across all kinds, but the name only within the same kind, so a
// parser and a decoder may share a name.
bool Add(TAdditionKind Kind, std::string Name, TRecord Record) {
    std::lock_guard<std::mutex> g(Lock);
    for (const auto& e : Entries)
        if (e.Record == Record || (e.Kind == Kind && e.Name == Name)) return false;
    Entries.push_back(TEntry{Kind, std::move(Name), Record});
    return true;
}

// Returns the first record of type T, in registration order, that satisfies P. P runs while the
// non-recursive lock is held, so it must not call back into the registry.
template <class T, class Pred>
const T* FindFirst(Pred P) {
    std::lock_guard<std::mutex> g(Lock);
    for (const auto& e : Entries)
        if (auto r = std::get_if<const T*>(&e.Record); r && P(**r)) return *r;
    return nullptr;
}

// Demuxers that open further files or network addresses named by the input.
constexpr std::array<std::string_view, 10> RefusedDemuxers = {
    "hls", "applehttp", "concat", "dash", "imf", "image2", "rtsp", "rtp", "sdp", "sap"};

// Checks every comma-separated piece, including the empty piece after a trailing comma. For
// example, "mov,mp4" checks "mov" and then "mp4". An empty Names checks one empty piece, which
// matches no refused name.
bool IsRefusedName(std::string_view Names) {
    // A format's name may list several names separated by commas.
    size_t start = 0;
    while (start <= Names.size()) {
        size_t end = Names.find(',', start);
        if (end == std::string_view::npos) end = Names.size();
        std::string_view n = Names.substr(start, end - start);
        if (std::find(RefusedDemuxers.begin(), RefusedDemuxers.end(), n) != RefusedDemuxers.end()) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

bool RegisterInputFormat(const TOwnInputFormat& Format) {
    return Add(TAdditionKind::InputFormat, Format.Name(), &Format);
}
bool RegisterParser(const TOwnParser& Parser) { return Add(TAdditionKind::Parser, Parser.Name(), &Parser); }
bool RegisterDecoder(const TOwnCodec& Codec) { return Add(TAdditionKind::Decoder, Codec.Name(), &Codec); }
bool RegisterOutputFormat(const TOwnOutputFormat& Format) {
    return Add(TAdditionKind::OutputFormat, Format.Name(), &Format);
}

// Copies each kind and name under the lock, so the caller gets a snapshot that later registrations
// do not change.
std::vector<TRegisteredAddition> RegisteredAdditions() {
    std::lock_guard<std::mutex> g(Lock);
    std::vector<TRegisteredAddition> r;
    for (const auto& e : Entries) r.push_back(TRegisteredAddition{e.Kind, e.Name});
    return r;
}

void ClearRegisteredAdditions() {
    std::lock_guard<std::mutex> g(Lock);
    Entries.clear();
}

const TOwnInputFormat* FindOwnInputFormat(std::string_view Name) {
    return FindFirst<TOwnInputFormat>([&](const TOwnInputFormat& f) { return f.Name() == Name; });
}

// Returns a snapshot of the pointers, so ProbeInputFormat can call each Probe without holding the
// lock.
std::vector<const TOwnInputFormat*> OwnInputFormats() {
    std::lock_guard<std::mutex> g(Lock);
    std::vector<const TOwnInputFormat*> r;
    for (const auto& e : Entries)
        if (auto p = std::get_if<const TOwnInputFormat*>(&e.Record)) r.push_back(*p);
    return r;
}

// A parser matches when any of its listed ids equals Id. CodecIds is called anew for each parser
// checked.
const TOwnParser* FindOwnParser(AVCodecID Id) {
    return FindFirst<TOwnParser>([&](const TOwnParser& p) {
        auto ids = p.CodecIds();
        return std::find(ids.begin(), ids.end(), Id) != ids.end();
    });
}

const TOwnCodec* FindOwnDecoder(AVCodecID Id) {
    return FindFirst<TOwnCodec>([&](const TOwnCodec& c) { return c.Id() == Id; });
}

const TOwnCodec* FindOwnDecoderByName(std::string_view Name) {
    return FindFirst<TOwnCodec>([&](const TOwnCodec& c) { return c.Name() == Name; });
}

const TOwnOutputFormat* FindOwnOutputFormat(std::string_view Name) {
    return FindFirst<TOwnOutputFormat>([&](const TOwnOutputFormat& f) { return f.Name() == Name; });
}

// The own record's name is preferred. "unknown" covers an empty ref and a library format whose
// name is null.
std::string TInputFormatRef::Name() const {
    if (Own) return Own->Name();
    if (Av && Av->name) return Av->name;
    return "unknown";
}

std::string TDecoderRef::Name() const {
    if (Own) return Own->Name();
    if (Av && Av->name) return Av->name;
    return "unknown";
}

std::string TOutputFormatRef::Name() const {
    if (Own) return Own->Name();
    if (Av && Av->name) return Av->name;
    return "unknown";
}

bool IsRefusedInputFormat(const AVInputFormat* Format) {
    return Format && Format->name && IsRefusedName(Format->name);
}

// Walks every library demuxer and skips those that are unnamed or refused. The commas are placed
// between names only, so there is never a trailing comma.
std::string AllowedInputFormatList() {
    std::string list;
    void* it = nullptr;
    while (const AVInputFormat* f = AvFormat.av_demuxer_iterate(&it)) {
        if (!f->name || IsRefusedInputFormat(f)) continue;
        if (!list.empty()) list += ',';
        list += f->name;
    }
    return list;
}

// An own match is decided by exact name alone. A refused library format yields an empty ref rather
// than any fallback. The name is copied so the library receives a null-terminated string.
TInputFormatRef FindInputFormat(std::string_view ShortName) {
    TInputFormatRef r;
    if ((r.Own = FindOwnInputFormat(ShortName))) return r;
    const std::string name(ShortName);
    const AVInputFormat* f = AvFormat.av_find_input_format(name.c_str());
    if (f && !IsRefusedInputFormat(f)) r.Av = f;
    return r;
}

// Own formats must beat bestScore strictly, so a score of 0 is never picked and the
// earliest-registered format wins a tie. The library must beat the best own score, so with own 50
// and library 50 the own format wins. A refused library winner clears the result entirely: with
// own 25 and a refused library format at 100, the result is none and Score is 0.
TInputFormatRef ProbeInputFormat(const TProbeData& Data, int* Score, std::string* Refused) {
    TInputFormatRef best;
    int bestScore = 0;
    for (const TOwnInputFormat* f : OwnInputFormats()) {
        int s = f->Probe(Data);
        if (s > bestScore) {
            bestScore = s;
            best.Own = f;
        }
    }
    // The probe data points into Data's buffers and file name, which stay valid for the call. The
    // const_cast only fits the library's non-const field. The argument 1 tells the library that
    // the input is already open.
    AVProbeData pd{};
    pd.filename = Data.FileName.c_str();
    pd.buf = const_cast<unsigned char*>(Data.Buf);
    pd.buf_size = Data.BufSize;
    int avScore = 0;
    const AVInputFormat* av = AvFormat.av_probe_input_format3(&pd, 1, &avScore);
    if (av && avScore > bestScore) {
        if (IsRefusedInputFormat(av)) {
            if (Refused) *Refused = av->name;
            best = TInputFormatRef{};
            bestScore = 0;
        } else {
            best = TInputFormatRef{nullptr, av};
            bestScore = avScore;
        }
    }
    if (Score) *Score = bestScore;
    return best;
}

// When neither layer has a decoder, Av is nullptr and the ref tests false.
TDecoderRef FindDecoder(AVCodecID Id) {
    TDecoderRef r;
    if ((r.Own = FindOwnDecoder(Id))) return r;
    r.Av = AvCodec.avcodec_find_decoder(Id);
    return r;
}

TDecoderRef FindDecoderByName(std::string_view Name) {
    TDecoderRef r;
    if ((r.Own = FindOwnDecoderByName(Name))) return r;
    const std::string name(Name);
    r.Av = AvCodec.avcodec_find_decoder_by_name(name.c_str());
    return r;
}

// The library's format is guessed from the short name alone, with no file name or MIME type.
TOutputFormatRef FindOutputFormat(std::string_view Name) {
    TOutputFormatRef r;
    if ((r.Own = FindOwnOutputFormat(Name))) return r;
    const std::string name(Name);
    r.Av = AvFormat.av_guess_format(name.c_str(), nullptr, nullptr);
    return r;
}

}  // namespace orv
