// The library's byte I/O over one of the program's streams: read, write and seek
// callbacks with the stream as their opaque value.
#pragma once

#include <memory>

#include "engine/base/U_Stream.h"
#include "engine/ffmpeg/U_AVFORMAT_50.h"

namespace orv {

inline constexpr int AvInputBufferSize = 32768;
inline constexpr int AvOutputBufferSize = 131072;

class TAvStreamIO {
public:
    // A reader (Writable false) or writer over Stream, which must outlive it.
    // Throws std::bad_alloc when the library cannot allocate.
    TAvStreamIO(TStream& Stream, bool Writable, int BufferSize);
    ~TAvStreamIO();
    TAvStreamIO(const TAvStreamIO&) = delete;
    TAvStreamIO& operator=(const TAvStreamIO&) = delete;

    AVIOContext* Context() const { return Context_; }
    TStream& Stream() const { return Stream_; }

    // The callbacks, also usable on their own. Exceptions of the stream become AVERROR(EIO).
    // Read: the bytes read, AVERROR_EOF at the end.
    static int ReadCallback(void* Opaque, std::uint8_t* Buf, int Size);
    // Write: the bytes written; a short write is AVERROR(EIO), a write the system refused
    // (std::system_error of the stream) AVERROR of its error number.
    static int WriteCallback(void* Opaque, std::uint8_t* Buf, int Size);
    // Seek: the new position; AVSEEK_SIZE answers the stream's size.
    static std::int64_t SeekCallback(void* Opaque, std::int64_t Offset, int Whence);

private:
    TStream& Stream_;
    AVIOContext* Context_ = nullptr;
};

}  // namespace orv
