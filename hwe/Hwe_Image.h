// Builds a disc image from a folder with genisoimage, started with an argument vector
// (never a shell). Measure asks genisoimage for the image's size first, so that a medium or a
// temporary folder without room for it is refused before anything is written; Write then
// builds it. The image goes into a temporary folder ($TMPDIR, else /tmp) removed with the
// object; a folder without room for the whole image is refused by Measure.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>
#include <sys/types.h>

namespace hwe {

enum class TImageKind { DvdVideo, Data };

// Bytes as whole megabytes, rounded up: "12 MB".
std::string Megabytes(std::uint64_t Bytes);

class TImageBuilder {
public:
    TImageBuilder() = default;
    ~TImageBuilder();
    TImageBuilder(const TImageBuilder&) = delete;
    TImageBuilder& operator=(const TImageBuilder&) = delete;

    // The size of the image in bytes (genisoimage -print-size); false with *Error set when it
    // failed, was stopped, or the temporary folder has no room for the image.
    bool Measure(TImageKind Kind, const std::string& Folder, const std::string& Label, std::uint64_t* Bytes,
                 std::string* Error);
    // Builds the image measured last; false with *Error set when it failed or was stopped.
    bool Write(std::string* Error);
    // Stops a running Build (from another thread).
    void Stop();
    const std::string& ImagePath() const { return image_; }

private:
    // Runs genisoimage with Args, its output to Output and its messages to LogPath; 0 when it
    // ended well, -1 with *Error set otherwise.
    int Run(std::vector<std::string> Args, const std::string& Output, const std::string& LogPath, std::string* Error);

    std::string dir_, image_, log_;
    std::vector<std::string> args_;  // genisoimage's arguments but the output and the folder
    std::string folder_;
    std::atomic<pid_t> child_{0};
    std::atomic<bool> stopped_{false};
};

}  // namespace hwe
