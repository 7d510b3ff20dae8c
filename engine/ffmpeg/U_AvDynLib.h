// Run-time loading of the decoding libraries: their file names, an owned library
// handle, typed look-up of entry points and the check of a library's major version.
#pragma once

#include <array>
#include <cstddef>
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

// One binding: its table of entry points, the libraries it is taken from, whether it
// is loaded and why the last load failed.
template <class TTable, std::size_t LibraryCount = 1>
struct TAvBinding {
    using TLibraries = std::array<TDynLib, LibraryCount>;

    TTable Table;
    TLibraries Libraries;
    bool Loaded = false;
    std::string ErrorText;

    // Fill(Table, Libraries, Error) opens the libraries and looks the entries up; when it
    // fails, every library is closed again and Error becomes ErrorText.
    template <class TFill>
    bool Load(TFill Fill) {
        if (Loaded) return true;
        ErrorText.clear();
        std::string err;
        TTable t;
        if (!Fill(t, Libraries, err)) {
            CloseAll();
            ErrorText = err;
            return false;
        }
        Table = t;
        Loaded = true;
        return true;
    }

    void Unload() {
        if (!Loaded) return;
        Loaded = false;
        Table = TTable{};
        CloseAll();
    }

private:
    // The last opened first.
    void CloseAll() {
        for (auto it = Libraries.rbegin(); it != Libraries.rend(); ++it) it->Close();
    }
};

}  // namespace orv
