/*
 * TWFileStream wraps one POSIX descriptor, opened by name or inside a held folder, and closes it
 * when destroyed. The low 16 bits of the mode choose between creating and opening. Opening by name
 * goes through UniFileOpen, which refuses folders, FIFOs and sockets; the held-folder form checks
 * for a regular file itself. Read and Write loop until the whole count has moved, retrying after
 * EINTR.
 */
#include "engine/files/U_SpannedFileStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "engine/base/U_Format.h"
#include "engine/files/U_HeldFolder.h"

namespace orv {

TWFileStream::TWFileStream(const std::string& FileName, std::uint32_t Mode, std::uint32_t /*Rights*/)
    : FileName_(FileName) {
    // fmNoFollow lies above the low 16 bits, so fmCreate | fmNoFollow still counts as a create:
    // 0x1FFFF & 0xFFFF is 0xFFFF.
    if ((Mode & 0xFFFF) == fmCreate) {
        Fd_ = (Mode & fmNoFollow) ? UniCreateNewFile(FileName) : UniCreateFile(FileName);
        if (Fd_ < 0) {
            // errno is saved before Format and the string building, which may change it.
            const int Err = errno;
            throw std::system_error(Err, std::generic_category(), Format("Cannot create file %s", {FileName}));
        }
    } else {
        Fd_ = UniFileOpen(FileName, Mode);
        if (Fd_ < 0) throw std::runtime_error(Format("Cannot open file %s", {FileName}));
    }
}

TWFileStream::TWFileStream(const THeldFolder& Folder, const std::string& FileName, std::uint32_t Mode)
    : FileName_(FileName) {
    const std::string Name = THeldFolder::NameOf(FileName);
    if ((Mode & 0xFFFF) == fmCreate) {
        Fd_ = Folder.OpenFile(Name, O_RDWR | O_CREAT | O_EXCL);
        if (Fd_ < 0) {
            const int Err = errno;
            throw std::system_error(Err, std::generic_category(), Format("Cannot create file %s", {FileName}));
        }
        return;
    }
    // Bits 0-1 give the access; any value other than 0 or 1 opens for reading and writing.
    const std::uint32_t Access = Mode & 3;
    const int Flags = Access == 0 ? O_RDONLY : Access == 1 ? O_WRONLY : O_RDWR;
    // Never waits in open, and takes regular files only.
    Fd_ = Folder.OpenFile(Name, Flags | O_NONBLOCK);
    struct stat St {};
    const int Fl = Fd_ >= 0 ? ::fcntl(Fd_, F_GETFL) : -1;
    // Once open, the descriptor is kept only if it names a regular file and its non-blocking flag
    // can be cleared, so later reads and writes wait as usual. Every failure ends in the same open
    // error below.
    if (Fd_ >= 0 && (::fstat(Fd_, &St) != 0 || !S_ISREG(St.st_mode) || Fl < 0 ||
                     ::fcntl(Fd_, F_SETFL, Fl & ~O_NONBLOCK) != 0)) {
        ::close(Fd_);
        Fd_ = -1;
    }
    if (Fd_ < 0) throw std::runtime_error(Format("Cannot open file %s", {FileName}));
}

TWFileStream::~TWFileStream() {
    if (Fd_ >= 0) ::close(Fd_);
}

std::int64_t TWFileStream::Read(void* Buffer, std::int64_t Count) {
    auto* p = static_cast<std::uint8_t*>(Buffer);
    std::int64_t total = 0;
    while (total < Count) {
        ssize_t n = ::read(Fd_, p + total, static_cast<size_t>(Count - total));
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error(Format("Error reading %s: %s", {FileName_, std::strerror(errno)}));
        }
        // A zero read means the end of the file: the bytes read so far are returned, which may be
        // fewer than Count.
        if (n == 0) break;
        total += n;
    }
    return total;
}

std::int64_t TWFileStream::Write(const void* Buffer, std::int64_t Count) {
    const auto* p = static_cast<const std::uint8_t*>(Buffer);
    std::int64_t total = 0;
    while (total < Count) {
        ssize_t n = ::write(Fd_, p + total, static_cast<size_t>(Count - total));
        if (n < 0) {
            if (errno == EINTR) continue;
            // The system's reason travels with the error, so callers can pass it on.
            const int Err = errno;
            throw std::system_error(Err, std::generic_category(), Format("Error writing %s", {FileName_}));
        }
        // A write that moves no bytes would otherwise loop without end, so it is reported as a
        // full disk (ENOSPC).
        if (n == 0) throw std::system_error(ENOSPC, std::generic_category(), Format("Error writing %s", {FileName_}));
        total += n;
    }
    return total;
}

std::int64_t TWFileStream::Seek(std::int64_t Offset, TSeekOrigin Origin) {
    int whence = Origin == soBeginning ? SEEK_SET : Origin == soCurrent ? SEEK_CUR : SEEK_END;
    off_t r = ::lseek(Fd_, static_cast<off_t>(Offset), whence);
    return r < 0 ? -1 : static_cast<std::int64_t>(r);
}

std::int64_t TWFileStream::GetSize() {
    struct stat st {};
    if (::fstat(Fd_, &st) != 0) return -1;
    return static_cast<std::int64_t>(st.st_size);
}

void TWFileStream::SetSize(std::int64_t NewSize) {
    // The position moves to NewSize before truncating, so a following Write lands at the new end.
    if (::lseek(Fd_, static_cast<off_t>(NewSize), SEEK_SET) < 0 || ::ftruncate(Fd_, static_cast<off_t>(NewSize)) != 0)
        throw std::runtime_error(Format("Error resizing %s: %s", {FileName_, std::strerror(errno)}));
}

}  // namespace orv
