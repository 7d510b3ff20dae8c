// Run-time loading of the decoding libraries: their file names, an owned library
// handle, typed look-up of entry points and the check of a library's major version.
#pragma once

#include <string>
#include <string_view>

namespace orv {

enum class TAvLibrary { AvUtil, AvCodec, SwScale, SwResample, AvFormat };

// The file name a library is loaded from: its soname unless overridden.
std::string_view DefaultAvLibraryFileName(TAvLibrary Lib);
std::string AvLibraryFileName(TAvLibrary Lib);
// Overrides the file name (an empty name restores the default); takes effect at the next load.
void SetAvLibraryFileName(TAvLibrary Lib, const std::string& FileName);

// One loaded shared library, released by Close (the binding's unload). The code stays
// mapped after release and at the program's end, since objects destroyed later may
// still call into it and the libraries do not support being loaded twice.
class TDynLib {
public:
    TDynLib() = default;
    TDynLib(const TDynLib&) = delete;
    TDynLib& operator=(const TDynLib&) = delete;

    // False with the loader's message in Error.
    bool Open(const std::string& FileName, std::string& Error);
    void Close();
    bool IsOpen() const { return Handle_ != nullptr; }

    // The address of Name; nullptr with the loader's message in Error.
    void* Symbol(const char* Name, std::string& Error) const;

    // Looks Name up into Ptr, typed by the caller's declaration.
    template <class T>
    bool LookUp(const char* Name, T& Ptr, std::string& Error) const {
        void* p = Symbol(Name, Error);
        Ptr = reinterpret_cast<T>(p);
        return p != nullptr;
    }

private:
    void* Handle_ = nullptr;
};

// True when the packed version (major << 16 | minor << 8 | micro) has the expected major;
// otherwise Error names the library and both versions.
bool CheckMajorVersion(const std::string& FileName, unsigned Version, unsigned ExpectedMajor,
                       std::string& Error);

}  // namespace orv
