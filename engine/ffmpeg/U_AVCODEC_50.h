// Binding of the codec library (libavcodec) together with the scaling
// (libswscale) and resampling (libswresample) libraries, which now hold the
// picture conversion and audio resampling the codec library once exported.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <string>

#include "engine/ffmpeg/U_AvUtils_50.h"

// Entry points of libavcodec, in look-up order.
#define ORV_AVCODEC_ENTRIES(X)                                                                      \
    X(avcodec_version) X(avcodec_find_decoder) X(avcodec_find_decoder_by_name)                      \
    X(avcodec_find_encoder) X(avcodec_find_encoder_by_name) X(av_codec_iterate)                     \
    X(av_codec_is_decoder) X(av_codec_is_encoder) X(avcodec_get_name) X(avcodec_get_type)          \
    X(avcodec_descriptor_get) X(avcodec_string) X(av_get_bits_per_sample)                           \
    X(av_get_audio_frame_duration2) X(avcodec_alloc_context3) X(avcodec_free_context)               \
    X(avcodec_parameters_alloc) X(avcodec_parameters_free) X(avcodec_parameters_copy)               \
    X(avcodec_parameters_to_context) X(avcodec_parameters_from_context) X(avcodec_open2)            \
    X(avcodec_close) X(avcodec_send_packet) X(avcodec_receive_frame) X(avcodec_send_frame)          \
    X(avcodec_receive_packet) X(avcodec_flush_buffers) X(avcodec_decode_subtitle2)                  \
    X(avcodec_encode_subtitle) X(avsubtitle_free) X(av_packet_alloc) X(av_packet_free)              \
    X(av_packet_ref) X(av_packet_unref) X(av_packet_move_ref) X(av_packet_clone)                    \
    X(av_packet_copy_props) X(av_packet_make_refcounted) X(av_packet_rescale_ts) X(av_new_packet)   \
    X(av_shrink_packet) X(av_grow_packet) X(av_packet_from_data) X(av_parser_init)                  \
    X(av_parser_parse2) X(av_parser_close) X(av_packet_get_side_data)

// Entry points of libswscale.
#define ORV_SWSCALE_ENTRIES(X)                                                                    \
    X(swscale_version) X(sws_getContext) X(sws_getCachedContext) X(sws_scale) X(sws_freeContext)  \
    X(sws_alloc_context) X(sws_init_context) X(sws_scale_frame)

// Entry points of libswresample.
#define ORV_SWRESAMPLE_ENTRIES(X)                                                         \
    X(swresample_version) X(swr_alloc_set_opts2) X(swr_init) X(swr_is_initialized)       \
    X(swr_convert) X(swr_get_delay) X(swr_get_out_samples) X(swr_free)

namespace orv {

struct TAvCodecEntries {
#define ORV_AV_ENTRY(Name) decltype(&::Name) Name = nullptr;
    ORV_AVCODEC_ENTRIES(ORV_AV_ENTRY)
    ORV_SWSCALE_ENTRIES(ORV_AV_ENTRY)
    ORV_SWRESAMPLE_ENTRIES(ORV_AV_ENTRY)
#undef ORV_AV_ENTRY
};

// The table of entry points; valid while AvCodecLoaded().
extern const TAvCodecEntries& AvCodec;

bool AvCodecLoaded();
const std::string& AvCodecErrorText();

// Loads the codec, scaling and resampling libraries (nothing when loaded); true when
// all three are loaded. Needs the utility library.
bool LoadAvCodec();
void UnloadAvCodec();

}  // namespace orv
