/*
 * Holds the file names of the five decoding libraries, with fixed defaults and overrides kept
 * under a mutex, indexed by the TAvLibrary value. TDynLib wraps dlopen, dlsym and dlclose for one
 * handle, and reports failures as the loader's text or a formatted fallback. CheckMajorVersion
 * unpacks a packed version number to compare its major part.
 */
#include "engine/ffmpeg/U_AvDynLib.h"

#include <dlfcn.h>

#include <array>
#include <mutex>

#include "engine/base/U_Format.h"

namespace orv {

namespace {

// Ordered as the TAvLibrary values; at() throws std::out_of_range for a value outside them.
constexpr std::array<std::string_view, 5> DefaultNames = {
    "libavutil.so.57", "libavcodec.so.59", "libswscale.so.6", "libswresample.so.4", "libavformat.so.59"};

std::mutex NamesLock;
std::array<std::string, 5> OverriddenNames;

size_t Slot(TAvLibrary Lib) { return static_cast<size_t>(Lib); }

}  // namespace

std::string_view DefaultAvLibraryFileName(TAvLibrary Lib) { return DefaultNames.at(Slot(Lib)); }

std::string AvLibraryFileName(TAvLibrary Lib) {
    std::lock_guard<std::mutex> g(NamesLock);
    const std::string& o = OverriddenNames.at(Slot(Lib));
    // An empty override selects the default; a copy is returned so that no reference outlives the
    // lock.
    return o.empty() ? std::string(DefaultNames.at(Slot(Lib))) : o;
}

void SetAvLibraryFileName(TAvLibrary Lib, const std::string& FileName) {
    std::lock_guard<std::mutex> g(NamesLock);
    OverriddenNames.at(Slot(Lib)) = FileName;
}

bool TDynLib::Open(const std::string& FileName, std::string& Error) {
    Close();
    // Clears any earlier loader message so that the dlerror below reports this call.
    dlerror();
    // The decoding libraries and what they pull in set up process-wide state once;
    // they stay mapped after being closed, so a later load finds them intact.
    Handle_ = dlopen(FileName.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!Handle_) {
        const char* e = dlerror();
        Error = e ? e : Format("%s: cannot be loaded", {FileName});
        return false;
    }
    return true;
}

void TDynLib::Close() {
    if (Handle_) {
        dlclose(Handle_);
        Handle_ = nullptr;
    }
}

void* TDynLib::Symbol(const char* Name, std::string& Error) const {
    if (!Handle_) {
        Error = Format("%s: library not loaded", {Name});
        return nullptr;
    }
    // dlsym's result alone does not say why it failed, so the message is cleared first and read
    // only on a null result.
    dlerror();
    void* p = dlsym(Handle_, Name);
    if (!p) {
        const char* e = dlerror();
        Error = e ? e : Format("undefined symbol: %s", {Name});
    }
    return p;
}

bool CheckMajorVersion(const std::string& FileName, unsigned Version, unsigned ExpectedMajor,
                       std::string& Error) {
    // For example, 0x010203 unpacks to major 1, minor 2, micro 3.
    unsigned major = Version >> 16;
    if (major == ExpectedMajor) return true;
    Error = Format("%s: version %u.%u.%u found, major version %u needed",
                   {FileName, major, (Version >> 8) & 0xFFu, Version & 0xFFu, ExpectedMajor});
    return false;
}

}  // namespace orv
