/*
 * Binds the avutil shared library at run time: LoadAvUtil opens it, looks up every entry of the
 * table and checks the library's major version, and AvUtil exposes the filled table. The wrappers
 * below call through that table, so they need a successful load first. The exception is
 * AvErrorText, which falls back to "error N" when the library is not loaded or the code is
 * unknown.
 */
#include "engine/ffmpeg/U_AvUtils_50.h"

#include "engine/ffmpeg/U_AvDynLib.h"

namespace orv {

namespace {

TAvBinding<TAvUtilEntries> Binding;

}  // namespace

const TAvUtilEntries& AvUtil = Binding.Table;

bool AvUtilLoaded() { return Binding.Loaded; }
const std::string& AvUtilErrorText() { return Binding.ErrorText; }

bool LoadAvUtil() {
    return Binding.Load([](TAvUtilEntries& t, auto& Libraries, std::string& err) {
        TDynLib& Library = Libraries[0];
        const std::string name = AvLibraryFileName(TAvLibrary::AvUtil);
        bool ok = Library.Open(name, err);
// The && chain stops at the first failed step, so no later lookup runs after a failure.
#define ORV_AV_LOOKUP(Name) ok = ok && Library.LookUp(#Name, t.Name, err);
        ORV_AVUTIL_ENTRIES(ORV_AV_LOOKUP)
#undef ORV_AV_LOOKUP
        return ok && CheckMajorVersion(name, t.avutil_version(), LIBAVUTIL_VERSION_MAJOR, err);
    });
}

void UnloadAvUtil() { Binding.Unload(); }

AVRational AvSubQ(AVRational A, AVRational B) { return AvUtil.av_sub_q(A, B); }

AVRational AvD2Q(double Value, int Max) { return AvUtil.av_d2q(Value, Max); }

void AvLog(void* Context, int Level, const std::string& Text) {
    // Text is passed as a "%s" argument, so any percent signs in it are not read as format
    // directives.
    AvUtil.av_log(Context, Level, "%s", Text.c_str());
}

void AvLogFmt(void* Context, int Level, const std::string& Fmt, const TFmtArgs& Args) {
    AvLog(Context, Level, Format(Fmt, Args));
}

std::string AvErrorText(int Code) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    if (!Binding.Loaded || AvUtil.av_strerror(Code, buf, sizeof buf) < 0)
        return Format("error %d", {Code});
    return buf;
}

}  // namespace orv
