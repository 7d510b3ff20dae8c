/*
 * Loads libavcodec, libswscale and libswresample into one shared table of function pointers
 * through a binding that holds three libraries. LoadAvCodec hands the binding a callback that
 * opens each library in turn, looks up its entry points in list order and checks its major version
 * against the compiled headers. The remaining functions report or clear the binding's state.
 */
#include "engine/ffmpeg/U_AVCODEC_50.h"

#include "engine/ffmpeg/U_AvDynLib.h"

namespace orv {

namespace {

// libavcodec, libswscale and libswresample, in that order.
TAvBinding<TAvCodecEntries, 3> Binding;

}  // namespace

// A read-only alias of the binding's table, filled in by LoadAvCodec.
const TAvCodecEntries& AvCodec = Binding.Table;

bool AvCodecLoaded() { return Binding.Loaded; }
const std::string& AvCodecErrorText() { return Binding.ErrorText; }

bool LoadAvCodec() {
    // Every step is chained through ok with &&, so after the first failure no further opens,
    // look-ups or version checks run, and err keeps that first failure's text.
    return Binding.Load([](TAvCodecEntries& t, auto& Libraries, std::string& err) {
        // The three references follow the binding's library order: codec, scale, then resample.
        auto& [CodecLib, ScaleLib, ResampleLib] = Libraries;
        const std::string codecName = AvLibraryFileName(TAvLibrary::AvCodec);
        const std::string scaleName = AvLibraryFileName(TAvLibrary::SwScale);
        const std::string resampleName = AvLibraryFileName(TAvLibrary::SwResample);
#define ORV_AV_LOOKUP_CODEC(Name) ok = ok && CodecLib.LookUp(#Name, t.Name, err);
#define ORV_AV_LOOKUP_SCALE(Name) ok = ok && ScaleLib.LookUp(#Name, t.Name, err);
#define ORV_AV_LOOKUP_RESAMPLE(Name) ok = ok && ResampleLib.LookUp(#Name, t.Name, err);
        bool ok = CodecLib.Open(codecName, err);
        ORV_AVCODEC_ENTRIES(ORV_AV_LOOKUP_CODEC)
        ok = ok && CheckMajorVersion(codecName, t.avcodec_version(), LIBAVCODEC_VERSION_MAJOR, err);
        ok = ok && ScaleLib.Open(scaleName, err);
        ORV_SWSCALE_ENTRIES(ORV_AV_LOOKUP_SCALE)
        ok = ok && CheckMajorVersion(scaleName, t.swscale_version(), LIBSWSCALE_VERSION_MAJOR, err);
        ok = ok && ResampleLib.Open(resampleName, err);
        ORV_SWRESAMPLE_ENTRIES(ORV_AV_LOOKUP_RESAMPLE)
        ok = ok && CheckMajorVersion(resampleName, t.swresample_version(), LIBSWRESAMPLE_VERSION_MAJOR, err);
#undef ORV_AV_LOOKUP_CODEC
#undef ORV_AV_LOOKUP_SCALE
#undef ORV_AV_LOOKUP_RESAMPLE
        return ok;
    });
}

void UnloadAvCodec() { Binding.Unload(); }

}  // namespace orv
