/*
 * Create looks up the format, own formats first. An own format gets its muxer plus a plain
 * context, and a library format gets a library output context. WriteHeader must succeed before
 * packets or the trailer are accepted. Writing the trailer clears that state, so a second trailer
 * is refused. The destructor frees only the context.
 */
#include "engine/ffmpeg/U_AvOutput.h"

#include <string>

namespace orv {

std::unique_ptr<TAvOutput> TAvOutput::Create(std::string_view FormatName) {
    TOutputFormatRef f = FindOutputFormat(FormatName);
    if (!f) return nullptr;
    std::unique_ptr<TAvOutput> out(new TAvOutput());
    if (f.Own) {
        out->Own_ = f.Own->CreateMuxer();
        out->Context_ = AvFormat.avformat_alloc_context();
        // Returning here lets the unique_ptr free whatever was already made.
        if (!out->Own_ || !out->Context_) return nullptr;
    } else if (AvFormat.avformat_alloc_output_context2(&out->Context_, f.Av, nullptr, nullptr) < 0) {
        return nullptr;
    }
    // The caller's byte writer is never closed by the library.
    out->Context_->flags |= AVFMT_FLAG_CUSTOM_IO;
    return out;
}

TAvOutput::~TAvOutput() {
    if (Context_) AvFormat.avformat_free_context(Context_);
}

int TAvOutput::WriteHeader(AVDictionary** Options) {
    int r = Own_ ? Own_->WriteHeader(Context_) : AvFormat.avformat_write_header(Context_, Options);
    if (r >= 0) HeaderWritten_ = true;
    return r;
}

int TAvOutput::WritePacket(AVPacket* Packet) {
    if (!HeaderWritten_) return AVERROR(EINVAL);
    return Own_ ? Own_->WritePacket(Context_, Packet) : AvFormat.av_write_frame(Context_, Packet);
}

int TAvOutput::WriteTrailer() {
    if (!HeaderWritten_) return AVERROR(EINVAL);
    // The flag is cleared before writing, so even a failed trailer cannot be written again.
    HeaderWritten_ = false;
    return Own_ ? Own_->WriteTrailer(Context_) : AvFormat.av_write_trailer(Context_);
}

}  // namespace orv
