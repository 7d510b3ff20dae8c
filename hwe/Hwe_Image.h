// Builds a disc image from a folder with genisoimage, started with an argument vector
// (never a shell). The image goes into a temporary folder ($TMPDIR, else /tmp) removed with
// the object; a folder without room for the whole image is refused before it is written.
#pragma once

#include <atomic>
#include <string>
#include <vector>
#include <sys/types.h>

namespace hwe {

enum class TImageKind { DvdVideo, Data };

class TImageBuilder {
public:
    TImageBuilder() = default;
    ~TImageBuilder();
    TImageBuilder(const TImageBuilder&) = delete;
    TImageBuilder& operator=(const TImageBuilder&) = delete;

    // Runs genisoimage to the end; false with *Error set when it failed or was stopped.
    bool Build(TImageKind Kind, const std::string& Folder, const std::string& Label, std::string* Error);
    // Stops a running Build (from another thread).
    void Stop();
    const std::string& ImagePath() const { return image_; }

private:
    // Runs genisoimage with Args, its output to Output and its messages to LogPath; 0 when it
    // ended well, -1 with *Error set otherwise.
    int Run(std::vector<std::string> Args, const std::string& Output, const std::string& LogPath, std::string* Error);

    std::string dir_, image_;
    std::atomic<pid_t> child_{0};
    std::atomic<bool> stopped_{false};
};

}  // namespace hwe
