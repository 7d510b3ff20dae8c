/*
 * Wraps a TStream in a library AVIOContext whose read, write and seek callbacks receive the stream
 * as their opaque pointer. The constructor allocates the buffer with the library's allocator, so
 * the library may replace or free it, and marks the context seekable. The destructor flushes a
 * writer, then frees whatever buffer the context currently holds, and then the context itself.
 * Each callback catches every exception and turns it into an AVERROR code, so no exception passes
 * through the library.
 */
#include "engine/ffmpeg/U_AvStreamIO.h"

#include <new>
#include <system_error>

namespace orv {

TAvStreamIO::TAvStreamIO(TStream& Stream, bool Writable, int BufferSize) : Stream_(Stream) {
    // The buffer must come from av_malloc because the context takes it over and may reallocate it.
    auto* buffer = static_cast<unsigned char*>(AvUtil.av_malloc(static_cast<size_t>(BufferSize)));
    if (!buffer) throw std::bad_alloc();
    Context_ = AvFormat.avio_alloc_context(buffer, BufferSize, Writable ? 1 : 0, &Stream_, &ReadCallback,
                                           Writable ? &WriteCallback : nullptr, &SeekCallback);
    // No context took the buffer, so it is freed here.
    if (!Context_) {
        AvUtil.av_free(buffer);
        throw std::bad_alloc();
    }
    Context_->seekable = AVIO_SEEKABLE_NORMAL;
}

TAvStreamIO::~TAvStreamIO() {
    if (!Context_) return;
    if (Context_->write_flag) AvFormat.avio_flush(Context_);
    // The library may have replaced the buffer; free the one it holds now.
    AvUtil.av_freep(&Context_->buffer);
    AvFormat.avio_context_free(&Context_);
}

int TAvStreamIO::ReadCallback(void* Opaque, std::uint8_t* Buf, int Size) {
    if (Size <= 0) return 0;
    try {
        std::int64_t n = static_cast<TStream*>(Opaque)->Read(Buf, Size);
        // A read of zero bytes or a negative count is reported as the end of the stream.
        return n > 0 ? static_cast<int>(n) : AVERROR_EOF;
    } catch (...) {
        return AVERROR(EIO);
    }
}

int TAvStreamIO::WriteCallback(void* Opaque, std::uint8_t* Buf, int Size) {
    if (Size <= 0) return 0;
    try {
        std::int64_t n = static_cast<TStream*>(Opaque)->Write(Buf, Size);
        return n == Size ? Size : AVERROR(EIO);
    } catch (const std::system_error& E) {
        // The system's reason (a full disk, a file too large) reaches the library's error.
        const int Code = E.code().value();
        const std::error_category& Kind = E.code().category();
        const bool Errno = Kind == std::generic_category() || Kind == std::system_category();
        // A positive error number from the generic or system category is passed through, so ENOSPC
        // becomes AVERROR(ENOSPC). Any other category or value becomes AVERROR(EIO).
        return Errno && Code > 0 ? AVERROR(Code) : AVERROR(EIO);
    } catch (...) {
        return AVERROR(EIO);
    }
}

std::int64_t TAvStreamIO::SeekCallback(void* Opaque, std::int64_t Offset, int Whence) {
    auto* s = static_cast<TStream*>(Opaque);
    try {
        if (Whence & AVSEEK_SIZE) return s->GetSize();
        std::int64_t base;
        // AVSEEK_FORCE is masked off, since only the base of the seek matters here.
        switch (Whence & ~AVSEEK_FORCE) {
            case SEEK_SET: base = 0; break;
            case SEEK_CUR: base = s->Seek(0, soCurrent); break;
            case SEEK_END: base = s->GetSize(); break;
            default: return AVERROR(EINVAL);
        }
        std::int64_t target;
        // Offsets that would overflow the 64-bit target are refused before the stream is touched.
        if (__builtin_add_overflow(base, Offset, &target)) return AVERROR(EINVAL);
        // A position before the start is refused and leaves the stream where it was.
        if (target < 0) return AVERROR(EINVAL);
        std::int64_t p = s->Seek(target, soBeginning);
        return p < 0 ? AVERROR(EINVAL) : p;
    } catch (...) {
        return AVERROR(EIO);
    }
}

}  // namespace orv
