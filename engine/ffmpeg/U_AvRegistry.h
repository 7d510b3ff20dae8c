// The program's reader and writer layer: its own input formats, parsers, decoders
// and output formats, kept in registration order and asked before the library's own.
//
// Records are owned by the modules that define them and must live as long as the
// program (static records); each is registered once however often it is offered.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/ffmpeg/U_AvRegistry_Codec.h"
#include "engine/ffmpeg/U_AvRegistry_Demux.h"
#include "engine/ffmpeg/U_AvRegistry_Mux.h"

namespace orv {

enum class TAdditionKind { InputFormat, Parser, Decoder, OutputFormat };

struct TRegisteredAddition {
    TAdditionKind Kind;
    std::string Name;
};

// False when the record (or another of the same kind and name) is registered already.
bool RegisterInputFormat(const TOwnInputFormat& Format);
bool RegisterParser(const TOwnParser& Parser);
bool RegisterDecoder(const TOwnCodec& Codec);
bool RegisterOutputFormat(const TOwnOutputFormat& Format);

// Everything registered, in registration order.
std::vector<TRegisteredAddition> RegisteredAdditions();
// Forgets every registration (the program's end, tests).
void ClearRegisteredAdditions();

// The own additions alone.
const TOwnInputFormat* FindOwnInputFormat(std::string_view Name);
std::vector<const TOwnInputFormat*> OwnInputFormats();
const TOwnParser* FindOwnParser(AVCodecID Id);
const TOwnCodec* FindOwnDecoder(AVCodecID Id);
const TOwnCodec* FindOwnDecoderByName(std::string_view Name);
const TOwnOutputFormat* FindOwnOutputFormat(std::string_view Name);

// An input format of either layer.
struct TInputFormatRef {
    const TOwnInputFormat* Own = nullptr;
    const AVInputFormat* Av = nullptr;
    explicit operator bool() const { return Own || Av; }
    // The short name ("unknown" when none).
    std::string Name() const;
};

// A decoder of either layer.
struct TDecoderRef {
    const TOwnCodec* Own = nullptr;
    const AVCodec* Av = nullptr;
    explicit operator bool() const { return Own || Av; }
    std::string Name() const;
};

// An output format of either layer.
struct TOutputFormatRef {
    const TOwnOutputFormat* Own = nullptr;
    const AVOutputFormat* Av = nullptr;
    explicit operator bool() const { return Own || Av; }
    std::string Name() const;
};

// Input formats that read or fetch other files or addresses named inside the input
// (playlists, concatenation lists, session descriptions, numbered image sequences):
// never used for an input.
bool IsRefusedInputFormat(const AVInputFormat* Format);
// The library's demuxers that may read an input, comma-separated (its format whitelist).
std::string AllowedInputFormatList();

// By short name: own formats first, then the library's; refused formats give none.
TInputFormatRef FindInputFormat(std::string_view ShortName);
// By content and name: the highest score wins, own formats on a tie. A refused winner
// gives none, with its name in Refused. Score receives the winning score.
TInputFormatRef ProbeInputFormat(const TProbeData& Data, int* Score = nullptr, std::string* Refused = nullptr);

TDecoderRef FindDecoder(AVCodecID Id);
TDecoderRef FindDecoderByName(std::string_view Name);
TOutputFormatRef FindOutputFormat(std::string_view Name);

}  // namespace orv
