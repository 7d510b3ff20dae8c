// Binding of the container library (libavformat), the loading of all decoding
// libraries, and the packet functions of the binding.
#pragma once

extern "C" {
#include <libavformat/avformat.h>
#include <libavformat/avio.h>
}

#include <string>

#include "engine/ffmpeg/U_AVCODEC_50.h"
#include "engine/ffmpeg/U_AvUtils_50.h"

// Entry points of libavformat, in look-up order.
#define ORV_AVFORMAT_ENTRIES(X)                                                                  \
    X(avformat_version) X(av_demuxer_iterate) X(av_muxer_iterate) X(av_find_input_format)       \
    X(av_probe_input_format3) X(av_guess_format) X(avformat_alloc_context)                      \
    X(avformat_free_context) X(avformat_open_input) X(avformat_close_input)                     \
    X(avformat_find_stream_info) X(avformat_new_stream) X(av_read_frame) X(av_seek_frame)       \
    X(avformat_seek_file) X(av_add_index_entry) X(av_index_search_timestamp)                    \
    X(av_guess_frame_rate) X(av_guess_sample_aspect_ratio) X(avformat_alloc_output_context2)    \
    X(avformat_write_header) X(av_write_frame) X(av_interleaved_write_frame) X(av_write_trailer) \
    X(avio_alloc_context) X(avio_context_free) X(avio_r8) X(avio_rb16) X(avio_rb32) X(avio_rl16) \
    X(avio_rl32) X(avio_read) X(avio_seek) X(avio_skip) X(avio_size) X(avio_feof) X(avio_w8)    \
    X(avio_wb16) X(avio_wb32) X(avio_write) X(avio_flush) X(av_stream_get_side_data)

namespace orv {

struct TAvFormatEntries {
#define ORV_AV_ENTRY(Name) decltype(&::Name) Name = nullptr;
    ORV_AVFORMAT_ENTRIES(ORV_AV_ENTRY)
#undef ORV_AV_ENTRY
};

// The table of entry points; valid while AvFormatLoaded().
extern const TAvFormatEntries& AvFormat;

bool AvFormatLoaded();
const std::string& AvFormatErrorText();

bool LoadAvFormat();
void UnloadAvFormat();

// Loads avutil, avcodec (with swscale and swresample) and avformat in this order;
// never throws. Msg: "All DLL Loaded" or the failure text.
bool LoadAvLibraries(std::string& Msg);
// Unloads avformat, avcodec, avutil; true when none is left loaded.
bool UnloadAvLibraries();
// True when all three are loaded.
bool AvLibrariesLoaded();

// Packet functions. They share their names with functions of the library's headers:
// call them qualified (orv::av_init_packet).
//
// Both time stamps "no value", position -1, stream index, flags and duration 0, no
// owned buffer and no side data; data and size are left as they are.
void av_init_packet(AVPacket* Packet);
// Releases what the packet owns (its buffer and side data) and resets it.
void av_free_packet(AVPacket* Packet);
// For packets whose data the engine allocated with av_malloc: frees the data
// (through the packet's buffer when it has one) and clears the data pointer and size.
void FreePacketData(AVPacket* Packet);

// The position of a byte I/O context (the header's avio_tell is inline over avio_seek).
inline std::int64_t AvioTell(AVIOContext* Pb) { return AvFormat.avio_seek(Pb, 0, SEEK_CUR); }

}  // namespace orv
