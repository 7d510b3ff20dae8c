// The encoder's settings, their defaults and the drawing canvas.
#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "engine/base/U_Round.h"
#include "engine/dvd/U_DVDMux_50_Format.h"
#include "engine/dvd/U_Encoder_50.h"

namespace orv {

// Freed only when one was made; swr_free also nulls the pointer.
TFFMpeg_encoder::TOutStream::~TOutStream() {
    if (Converter) AvCodec.swr_free(&Converter);
}

// Without a given collection, the encoder makes and owns one built from the palette, and
// TakeCollection can hand it over. With a given collection, the caller keeps ownership.
TFFMpeg_encoder::TFFMpeg_encoder(const TDVDPalette* Palette, TVobuCollection* Collection)
    : Palette_(Palette), Collection_(Collection) {
    if (!Collection_) {
        OwnCollection_ = std::make_unique<TVobuCollection>(Palette);
        Collection_ = OwnCollection_.get();
    }
    SetDefaults();
    RegisterDvdMux();
}

TFFMpeg_encoder::~TFFMpeg_encoder() { CloseOutput(); }

// Resets every setting but the file set. Through SetAspect it also sets the collection's Wide flag
// back to false.
void TFFMpeg_encoder::SetDefaults() {
    SetStandard("pal");
    SetAspect(Aspect4x3);
    BitRate_ = DefaultBitRate;
    FrameCount_ = 0;
    AudioDisabled = false;
    AudioStreams_ = 1;
    AudioCodec_ = AV_CODEC_ID_MP2;
    AudioBitRate_ = DefaultAudioBitRate;
    AudioSampleRate_ = 48000;
    AudioChannels_ = 2;
    SubpictureStreams_ = 0;
    SubpictureLanguages_.assign(MaxSubpictureStreams, std::string());
    CanvasSizing = false;
    IntraOnly = false;
    ClosedGop = false;
}

void TFFMpeg_encoder::SetStandard(const std::string& Standard) {
    // Anything else, upper case included, throws and leaves the standard unchanged.
    if (Standard != "pal" && Standard != "ntsc") throw std::runtime_error("Incorrect video standard set");
    Standard_ = Standard;
}

void TFFMpeg_encoder::SetAspect(double Ratio) {
    // The negated form also rejects NaN.
    if (!(Ratio > 0.1 && Ratio < 10.0)) throw std::invalid_argument("Incorrect aspect ratio set");
    Aspect_ = Ratio;
    // Wide above 1.5: 16/9 ≈ 1.78 is wide, 4/3 ≈ 1.33 is not.
    if (Collection_) Collection_->Wide = Ratio > 1.5;
}

void TFFMpeg_encoder::SetBitRate(std::int64_t BitsPerSecond) { BitRate_ = BitsPerSecond; }

void TFFMpeg_encoder::SetFrameCount(int Count) { FrameCount_ = std::max(Count, 0); }

// At least one stream is always counted, even with AudioDisabled, and MaxBitRate subtracts it.
void TFFMpeg_encoder::SetAudioStreams(int Count) { AudioStreams_ = std::clamp(Count, 1, MaxAudioStreams); }

void TFFMpeg_encoder::SetAudioCodec(AVCodecID Codec) {
    AudioCodec_ = Codec;
    // Reapplies the channel limit for the new codec: going from AC3 with 6 channels to MP2 leaves
    // 2.
    SetAudioChannels(AudioChannels_);
}

void TFFMpeg_encoder::SetAudioBitRate(int BitsPerSecond) { AudioBitRate_ = std::max(BitsPerSecond, 0); }

// Zero or negative falls back to 48000.
void TFFMpeg_encoder::SetAudioSampleRate(int Hz) { AudioSampleRate_ = Hz > 0 ? Hz : 48000; }

void TFFMpeg_encoder::SetAudioChannels(int Channels) {
    const bool Many = AudioCodec_ == AV_CODEC_ID_AC3 || AudioCodec_ == AV_CODEC_ID_DTS;
    AudioChannels_ = std::clamp(Channels, 1, Many ? 6 : 2);
}

void TFFMpeg_encoder::SetSubpictureStreams(int Count) {
    SubpictureStreams_ = std::clamp(Count, 0, MaxSubpictureStreams);
}

void TFFMpeg_encoder::SetSubpictureLanguage(int Stream, const std::string& Code) {
    if (Stream < 0 || Stream >= MaxSubpictureStreams) return;
    std::string L;
    // Codes shorter than two characters clear the language; longer ones keep only the first two,
    // lowercased, so "ENG" gives "en".
    if (Code.size() >= 2)
        for (int i = 0; i < 2; ++i) L += static_cast<char>(std::tolower(static_cast<unsigned char>(Code[i])));
    SubpictureLanguages_[static_cast<std::size_t>(Stream)] = L;
}

const std::string& TFFMpeg_encoder::SubpictureLanguage(int Stream) const {
    // A static empty string gives out-of-range calls a reference to return.
    static const std::string None;
    if (Stream < 0 || Stream >= MaxSubpictureStreams) return None;
    return SubpictureLanguages_[static_cast<std::size_t>(Stream)];
}

void TFFMpeg_encoder::SetOutputFile(const std::string& FileName, std::int64_t PartLimit, THeldFolderPtr Folder) {
    Files_.Clear();
    Files_.SetFolder(std::move(Folder));
    // An empty name leaves the set empty, and OpenOutput then fails.
    if (!FileName.empty()) Files_.AddFile(FileName, PartLimit);
}

std::int64_t TFFMpeg_encoder::MaxBitRate() const {
    // With a limit of 9,800,000 and two 224,000 streams this gives 9,352,000.
    return TotalRateLimit - static_cast<std::int64_t>(AudioStreams_) * AudioBitRate_;
}

std::int64_t TFFMpeg_encoder::EffectiveBitRate() const { return std::min(BitRate_, MaxBitRate()); }

std::int64_t TFFMpeg_encoder::DurationUs() const {
    const AVRational Tb = TimeBase();
    // Multiplying before dividing keeps precision: 25 frames at 1/25 give 25 × 1,000,000 × 1 / 25
    // = 1,000,000.
    return static_cast<std::int64_t>(FrameCount_) * 1000000 * Tb.num / Tb.den;
}

namespace {

// Rounds up to a multiple of 4: 5 gives 8, 8 stays 8.
int UpTo4(std::int64_t V) { return static_cast<int>((V + 3) / 4 * 4); }

}  // namespace

int TFFMpeg_encoder::CanvasWidth() const {
    if (CanvasSizing) return 720;
    // Height 576 at 4:3 gives 768; at 16:9 it gives 1024.
    return UpTo4(RoundHalfEven(Height() * Aspect_));
}

int TFFMpeg_encoder::CanvasHeight() const {
    // 720 / (4/3) = 540 stays 540; 720 / (16/9) = 405 becomes 408.
    if (CanvasSizing) return UpTo4(RoundHalfEven(720.0 / Aspect_));
    return Height();
}

// Empty when a collection was passed in or was already taken.
std::unique_ptr<TVobuCollection> TFFMpeg_encoder::TakeCollection() { return std::move(OwnCollection_); }

}  // namespace orv
