// Picture files: reading a file into memory, choosing the decoder, writing through a
// temporary name.
#include "engine/drawing/U_Bitmap32_File.h"

#include <cstdio>
#include <stdexcept>
#include <vector>

#include "engine/files/U_SpannedFileStream.h"
#include "engine/files/U_UnicodeUtils.h"

namespace orv {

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
        if (size <= 0) {
            Error = "the file is empty";
            return false;
        }
        if (size > MaxPictureFileSize) {
            Error = "the file is too large";
            return false;
        }
        data.resize(static_cast<std::size_t>(size));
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
    if (Data.size() >= 3 && Data[0] == 0xFF && Data[1] == 0xD8 && Data[2] == 0xFF)
        return DecodeJpeg(Data, Bitmap, Error);
    return DecodeWithAvCodec(Data, Bitmap, Error);
}

void WriteFileReplacing(const std::string& FileName, std::span<const std::uint8_t> Bytes) {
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
