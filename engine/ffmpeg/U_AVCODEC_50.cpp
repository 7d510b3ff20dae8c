#include "engine/ffmpeg/U_AVCODEC_50.h"

#include "engine/ffmpeg/U_AvDynLib.h"

namespace orv {

namespace {

TAvCodecEntries Table;
TDynLib CodecLib, ScaleLib, ResampleLib;
bool Loaded = false;
std::string ErrorText;

void CloseAll() {
    ResampleLib.Close();
    ScaleLib.Close();
    CodecLib.Close();
}

}  // namespace

const TAvCodecEntries& AvCodec = Table;

bool AvCodecLoaded() { return Loaded; }
const std::string& AvCodecErrorText() { return ErrorText; }

bool LoadAvCodec() {
    if (Loaded) return true;
    ErrorText.clear();
    const std::string codecName = AvLibraryFileName(TAvLibrary::AvCodec);
    const std::string scaleName = AvLibraryFileName(TAvLibrary::SwScale);
    const std::string resampleName = AvLibraryFileName(TAvLibrary::SwResample);
    std::string err;
    TAvCodecEntries t;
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
    if (!ok) {
        CloseAll();
        ErrorText = err;
        return false;
    }
    Table = t;
    Loaded = true;
    return true;
}

void UnloadAvCodec() {
    if (!Loaded) return;
    Loaded = false;
    Table = TAvCodecEntries{};
    CloseAll();
}

}  // namespace orv
