#include "engine/inputs/U_av_inputs_ExternalStreams.h"

namespace orv {

TExternalStreams::~TExternalStreams() { Clear(); }

AVStream* TExternalStreams::Add() {
    // A context without input or output format: a plain owner of stream records.
    if (!Holder_) Holder_ = AvFormat.avformat_alloc_context();
    if (!Holder_) return nullptr;
    return AvFormat.avformat_new_stream(Holder_, nullptr);
}

int TExternalStreams::Count() const { return Holder_ ? static_cast<int>(Holder_->nb_streams) : 0; }

void TExternalStreams::Clear() {
    if (Holder_) AvFormat.avformat_free_context(Holder_);
    Holder_ = nullptr;
}

}  // namespace orv
