// Picture files: reading a file into memory, choosing the decoder, writing through a
// temporary name.
#include "engine/drawing/U_Bitmap32_File.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "engine/files/U_ReplaceTarget.h"
#include "engine/files/U_SpannedFileStream.h"
#include "engine/files/U_UnicodeUtils.h"

namespace orv {

// Only the final DecodePicture call writes Bitmap, so every early return leaves it as it was. An
// exception from the stream becomes the Error text instead of propagating.
bool LoadPicture(const std::string& FileName, TBitmap32& Bitmap, std::string& Error) {
    if (FileName.empty()) {
        Error = "no file name";
        return false;
    }
    if (!UniFileExists(FileName)) {
        Error = "the file does not exist";
        return false;
    }
    std::vector<std::uint8_t> data;
    try {
        TWFileStream f(FileName, fmOpenRead | fmShareDenyWrite);
        const std::int64_t size = f.GetSize();
        // A size of zero or less is refused here, so the resize below never allocates an empty
        // buffer.
        if (size <= 0) {
            Error = "the file is empty";
            return false;
        }
        // The cap is checked before the resize, so a huge file never reaches the allocation; 256
        // MiB is the most that is read.
        if (size > MaxPictureFileSize) {
            Error = "the file is too large";
            return false;
        }
        data.resize(static_cast<std::size_t>(size));
        // A short read is an error rather than a partly filled buffer handed to a decoder.
        if (f.Read(data.data(), size) != size) {
            Error = "the file could not be read";
            return false;
        }
    } catch (const std::exception& e) {
        Error = e.what();
        return false;
    }
    return DecodePicture(data, Bitmap, Error);
}

bool DecodePicture(std::span<const std::uint8_t> Data, TBitmap32& Bitmap, std::string& Error) {
    // The three bytes FF D8 FF are the JPEG start-of-image marker followed by the start of another
    // marker. Anything else goes to the other decoder, including data shorter than three bytes.
    if (Data.size() >= 3 && Data[0] == 0xFF && Data[1] == 0xD8 && Data[2] == 0xFF)
        return DecodeJpeg(Data, Bitmap, Error);
    return DecodeWithAvCodec(Data, Bitmap, Error);
}

namespace {

// A character device named as the output (/dev/null, /dev/full, a terminal) takes the bytes
// as a shell redirection would give them to it; it is never replaced by a file.
void WriteIntoDevice(const std::string& FileName, std::span<const std::uint8_t> Bytes) {
    // There is no O_CREAT or O_TRUNC because the device already exists. O_NOCTTY keeps a terminal
    // from becoming the controlling terminal.
    const int Fd = ::open(FileName.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (Fd < 0) throw std::runtime_error("Cannot write " + FileName + ": " + std::strerror(errno));
    std::size_t Done = 0;
    int Err = 0;
    while (Done < Bytes.size()) {
        const ssize_t N = ::write(Fd, Bytes.data() + Done, Bytes.size() - Done);
        // A write interrupted by a signal is retried. A write that returns zero would otherwise
        // loop forever, so it ends the loop as EIO.
        if (N < 0 && errno == EINTR) continue;
        if (N <= 0) {
            Err = N < 0 ? errno : EIO;
            break;
        }
        Done += static_cast<std::size_t>(N);
    }
    // A close error is kept only when writing had not already failed, so the first error is the
    // one reported.
    if (::close(Fd) != 0 && Err == 0) Err = errno;
    if (Err != 0) throw std::runtime_error("Cannot write " + FileName + ": " + std::strerror(Err));
}

}  // namespace

// Ordinary targets are written whole to FileName + ".tmp" and only then renamed over FileName.
// When writing or renaming fails, the temporary file is deleted and the error is thrown.
void WriteFileReplacing(const std::string& FileName, std::span<const std::uint8_t> Bytes) {
    if (TargetKind(FileName) == TTargetKind::CharDevice) {
        WriteIntoDevice(FileName, Bytes);
        return;
    }
    CheckReplaceable(FileName);
    const std::string temp = FileName + ".tmp";
    try {
        TWFileStream f(temp, fmCreate);
        f.Write(Bytes.data(), static_cast<std::int64_t>(Bytes.size()));
    } catch (...) {
        UniDeleteFile(temp);
        throw;
    }
    if (std::rename(temp.c_str(), FileName.c_str()) != 0) {
        UniDeleteFile(temp);
        throw std::runtime_error("Cannot create file " + FileName);
    }
}

}  // namespace orv
