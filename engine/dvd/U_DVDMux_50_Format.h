// The "dvd_mux" output format of the reader/writer layer: an output context of
// this format writes its packets through the DVD multiplexer into the context's
// byte writer (the VOB parts of a title set or of the menu).
//
// Use: TAvOutput::Create("dvd_mux") after RegisterDvdMux(), add the streams (an
// audio stream's id is its DVD audio stream number, its "language" metadata the
// language), set Context()->url to the first VOB file, Context()->duration to the
// expected video duration in microseconds and Context()->pb to the byte writer,
// then DvdMuxSetParameters, WriteHeader, WritePacket for every packet (90 kHz
// time stamps, the TMuxPacketInfo hung on AVPacket::opaque) and WriteTrailer.
#pragma once

#include <memory>
#include <string>

#include "engine/base/U_LogConsts.h"
#include "engine/dvd/U_DVDMux_50.h"
#include "engine/ffmpeg/U_AvOutput.h"
#include "engine/ffmpeg/U_AvRegistry_Mux.h"

namespace orv {

// The parameters of set_parameters.
struct TDvdMuxParameters {
    std::string TvStandard = "pal";            // "ntsc" selects 29.97 frames per second
    TVobuCollection* Collection = nullptr;     // the target; none keeps the current one
    TPageHighlightEvent PageHighlight;         // menus: the highlight of a page
    TLogFmtEvent OnLog;                        // the multiplexer's messages
    THeldFolderPtr Folder;                     // the output's folder held open (null: by name)
};

class TDvdMuxer : public TOwnMuxer {
public:
    TDvdMuxer();
    ~TDvdMuxer() override;

    // Returns 0.
    int SetParameters(AVFormatContext* Context, const TDvdMuxParameters& Parameters);
    // 0, or a negative error code with the reason logged.
    int WriteHeader(AVFormatContext* Context) override;
    int WritePacket(AVFormatContext* Context, AVPacket* Packet) override;
    int WriteTrailer(AVFormatContext* Context) override;

    TDvdMultiplexer& Multiplexer() { return Mux_; }

private:
    int Fail(const char* Operation, const std::exception& E, int Code);

    TDvdMultiplexer Mux_;
    std::unique_ptr<TStream> Writer_;
    THeldFolderPtr Folder_;
};

class TDvdMuxFormat : public TOwnOutputFormat {
public:
    std::string Name() const override { return "dvd_mux"; }
    std::string LongName() const override { return "DVD player compliant PS format (VOB)"; }
    std::string MimeType() const { return "video/vob"; }
    std::string Extensions() const { return "vob"; }
    AVCodecID AudioCodec() const { return AV_CODEC_ID_MP2; }
    AVCodecID VideoCodec() const { return AV_CODEC_ID_MPEG2VIDEO; }
    std::unique_ptr<TOwnMuxer> CreateMuxer() const override;
};

// The format record (lives as long as the program).
const TDvdMuxFormat& DvdMuxFormat();
// Registers "dvd_mux" with the reader/writer layer; false when it was already.
bool RegisterDvdMux();

// set_parameters of an output created for "dvd_mux": 0, or AVERROR(EINVAL) for
// an output of another format.
int DvdMuxSetParameters(TAvOutput& Output, const TDvdMuxParameters& Parameters);

// The multiplexer's view of an output stream of the library.
TDvdMuxStream DvdMuxStreamOf(const AVStream& Stream);

}  // namespace orv
