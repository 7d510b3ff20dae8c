/*
 * Keeps one temporary folder per process, made on first use under TMPDIR (or /tmp when that is
 * unset or empty) and removed with its contents at process exit. WriteFuzzFile and FreshFuzzFolder
 * place every fuzz file inside it.
 */
#include "fuzz/FuzzSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace orv::fuzz {

namespace {

namespace fs = std::filesystem;

class TProcessFolder {
public:
    TProcessFolder() {
        const char* Base = std::getenv("TMPDIR");
        std::string Template = std::string(Base && *Base ? Base : "/tmp") + "/orvfuzz-XXXXXX";
        // mkdtemp replaces the XXXXXX in place, so Template then holds the new folder's name.
        if (!::mkdtemp(Template.data())) throw std::runtime_error("cannot make a folder for the fuzz files");
        Path_ = Template;
    }
    ~TProcessFolder() {
        std::error_code Ec;
        // The error_code form keeps the destructor from throwing.
        fs::remove_all(Path_, Ec);
    }
    const std::string& Path() const { return Path_; }

private:
    std::string Path_;
};

}  // namespace

const std::string& FuzzDir() {
    static const TProcessFolder Folder;
    return Folder.Path();
}

std::string WriteFuzzFile(const std::string& Name, const void* Data, std::size_t Size) {
    const std::string Path = FuzzDir() + "/" + Name;
    std::ofstream F(Path, std::ios::binary | std::ios::trunc);
    F.write(static_cast<const char*>(Data), static_cast<std::streamsize>(Size));
    F.close();
    // Checked after close, so a failed final flush is reported too.
    if (!F) throw std::runtime_error("cannot write " + Path);
    return Path;
}

std::string FreshFuzzFolder(const std::string& Name) {
    const fs::path P = fs::path(FuzzDir()) / Name;
    std::error_code Ec;
    fs::remove_all(P, Ec);
    fs::create_directories(P);
    // The trailing slash lets callers append names directly, as in Out + "VIDEO_TS".
    return P.string() + "/";
}

}  // namespace orv::fuzz
