// Helpers of the encoder wrapper tests: an encoder that also records every packet it
// hands to the multiplexer, a highlight-like sub-picture unit, and ffmpeg's view of
// the written VOB (pictures, closed GOPs, decoded colours).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/dvd/U_Encoder_50.h"

namespace orv::enctest {

// One packet as the multiplexer received it.
struct TSentPacket {
    TMuxPacketInfo Info;
    std::int64_t Pts = 0, Dts = 0, Duration = 0;
    int StreamIndex = 0;
    std::vector<std::uint8_t> Head;  // the first bytes (up to 8)
    int Size = 0;
    bool SequenceEnd() const { return Size == 4 && Head == std::vector<std::uint8_t>{0, 0, 1, 0xB7}; }
};

class TRecordingEncoder : public TFFMpeg_encoder {
public:
    using TFFMpeg_encoder::TFFMpeg_encoder;
    std::vector<TSentPacket> Sent;
    // The packets of one kind, in the order they were sent.
    std::vector<TSentPacket> OfKind(E_MuxPacketKind Kind) const;

protected:
    bool MuxPacket(AVPacket* Packet, const TMuxPacketInfo& Info) override;
};

// Loads the decoding libraries once; false with the reason.
bool EngineReady(std::string* Message);

// A forced unit without end time, like a menu highlight: a 64 x 32 frame of code 1 at (100, 100).
std::unique_ptr<TSPUH> MakeHighlightUnit();

// ffprobe's video pictures of the file in display order: picture type letters and
// presentation times in seconds; empty when ffprobe fails.
struct TProbedPictures {
    std::string Types;        // "IBBP..."
    std::vector<double> Pts;  // seconds
};
TProbedPictures ProbePictures(const std::string& File);

// The closed_gop flags of every GOP header of the file's video, as ffmpeg's header
// tracer reads them ("1" or "0" each); empty when none or ffmpeg fails.
std::string ClosedGopFlags(const std::string& File);

// The decoded RGB of picture Picture (display order) at (X, Y) of the coded frame;
// {-1, -1, -1} when it does not decode.
struct TRgb {
    int R = -1, G = -1, B = -1;
};
TRgb DecodedColor(const std::string& File, int Picture, int X, int Y);

// Occurrences of the 4 bytes in Data.
int CountCode(const std::vector<std::uint8_t>& Data, const std::vector<std::uint8_t>& Code);

}  // namespace orv::enctest
