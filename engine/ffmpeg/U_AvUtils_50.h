// Binding of the utility library (libavutil): loaded at run time, one typed entry
// point per name, plus the few wrappers the engine calls by their own names.
#pragma once

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libavutil/avutil.h>
#include <libavutil/buffer.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/display.h>
#include <libavutil/error.h>
#include <libavutil/fifo.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libavutil/rational.h>
#include <libavutil/samplefmt.h>
}

#include <cstdint>
#include <string>

#include "engine/base/U_Format.h"

// The entry points looked up in libavutil, in look-up order.
#define ORV_AVUTIL_ENTRIES(X)                                                                      \
    X(avutil_version) X(av_version_info) X(av_log) X(av_log_set_level) X(av_log_get_level)        \
    X(av_log_set_callback) X(av_log_format_line2) X(av_strerror) X(av_rescale_q)                  \
    X(av_rescale_q_rnd) X(av_rescale_rnd) X(av_rescale) X(av_compare_ts) X(av_gcd) X(av_sub_q)    \
    X(av_add_q) X(av_mul_q) X(av_div_q) X(av_d2q) X(av_reduce) X(av_malloc) X(av_mallocz)         \
    X(av_realloc) X(av_free) X(av_freep) X(av_strdup) X(av_buffer_create) X(av_buffer_alloc)      \
    X(av_buffer_unref) X(av_frame_alloc) X(av_frame_free) X(av_frame_ref) X(av_frame_unref)       \
    X(av_frame_move_ref) X(av_frame_get_buffer) X(av_frame_make_writable) X(av_frame_copy_props)  \
    X(av_image_alloc) X(av_image_fill_arrays) X(av_image_get_buffer_size) X(av_image_copy)        \
    X(av_dict_set) X(av_dict_set_int) X(av_dict_get) X(av_dict_copy) X(av_dict_free)              \
    X(av_get_pix_fmt_name) X(av_pix_fmt_desc_get) X(av_get_sample_fmt_name)                       \
    X(av_get_bytes_per_sample) X(av_sample_fmt_is_planar) X(av_samples_get_buffer_size)           \
    X(av_audio_fifo_alloc) X(av_audio_fifo_free) X(av_audio_fifo_write) X(av_audio_fifo_read)     \
    X(av_audio_fifo_size) X(av_fifo_alloc2) X(av_fifo_write) X(av_fifo_read) X(av_fifo_can_read)  \
    X(av_fifo_freep2) X(av_channel_layout_default) X(av_channel_layout_copy)                      \
    X(av_channel_layout_uninit) X(av_channel_layout_compare) X(av_channel_layout_describe)        \
    X(av_opt_set) X(av_opt_set_int) X(av_opt_set_q) X(av_opt_set_sample_fmt)                      \
    X(av_opt_set_chlayout) X(av_opt_get_int) X(av_get_picture_type_char)                          \
    X(av_get_media_type_string)                                                                    \
    X(av_frame_is_writable) X(av_display_rotation_get)

namespace orv {

struct TAvUtilEntries {
#define ORV_AV_ENTRY(Name) decltype(&::Name) Name = nullptr;
    ORV_AVUTIL_ENTRIES(ORV_AV_ENTRY)
#undef ORV_AV_ENTRY
};

// The table of entry points; valid while AvUtilLoaded().
extern const TAvUtilEntries& AvUtil;

bool AvUtilLoaded();
// The loader's message for the last failed load; empty otherwise.
const std::string& AvUtilErrorText();

// Loads the library (nothing when loaded); true when loaded. A missing entry
// point or another major version fails the load.
bool LoadAvUtil();
void UnloadAvUtil();

// Wrappers.
AVRational AvSubQ(AVRational A, AVRational B);
AVRational AvD2Q(double Value, int Max);
// The text reaches the library's log as finished text; it is never read as a format.
void AvLog(void* Context, int Level, const std::string& Text);
void AvLogFmt(void* Context, int Level, const std::string& Fmt, const TFmtArgs& Args);

// The library's message for an error code.
std::string AvErrorText(int Code);

}  // namespace orv
