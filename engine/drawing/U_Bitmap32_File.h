// Picture files and 32-bit bitmaps: reading JPEG (libjpeg-turbo) and the other common picture
// formats (PNG, BMP, GIF, TIFF, WebP, PPM/PGM through the decoding library's image decoders),
// and writing PNG (the decoding library's PNG encoder) and JPEG.
//
// A file that cannot be read (missing, unreadable, unknown format, corrupt or truncated,
// larger than MaxPictureSide on a side) is an error with a message; it never ends the
// program.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "engine/drawing/U_Bitmap32.h"

namespace orv {

inline constexpr int MaxPictureSide = 8192;
// Files larger than this are not read.
inline constexpr std::int64_t MaxPictureFileSize = 256ll * 1024 * 1024;

// Reads a picture file; on failure Bitmap is left as it was and Error says why.
bool LoadPicture(const std::string& FileName, TBitmap32& Bitmap, std::string& Error);
// The same from bytes in memory.
bool DecodePicture(std::span<const std::uint8_t> Data, TBitmap32& Bitmap, std::string& Error);

// The parts: JPEG bytes, and the formats the decoding library reads.
bool DecodeJpeg(std::span<const std::uint8_t> Data, TBitmap32& Bitmap, std::string& Error);
bool DecodeWithAvCodec(std::span<const std::uint8_t> Data, TBitmap32& Bitmap, std::string& Error);

// Writes the bitmap as PNG (with alpha when a pixel is not opaque) or as JPEG (alpha
// dropped), under a temporary name renamed into place. An empty bitmap or a failure
// throws std::runtime_error.
void SavePng(const TBitmap32& Bitmap, const std::string& FileName);
void SaveJpeg(const TBitmap32& Bitmap, const std::string& FileName, int Quality = 90);

// Writes Bytes to FileName through a temporary name in the same folder; throws
// std::runtime_error.
void WriteFileReplacing(const std::string& FileName, std::span<const std::uint8_t> Bytes);

}  // namespace orv
