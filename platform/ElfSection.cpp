/*
 * Finds one named ELF section. The identification bytes choose a field layout (32 or 64 bits) and
 * a byte order. The file header then gives the place of the section header table, which is read
 * whole, followed by the section-name table, and the entries are scanned for the name. TElfFile
 * refuses any read that does not lie wholly inside the file; TFields decodes integers in the
 * file's byte order; TLayout takes its offsets from the system's elf.h structures, so a single
 * code path serves both classes.
 */
#include "platform/ElfSection.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace orv {

namespace {

// Tables larger than this (section headers, section names) are taken as damage.
constexpr std::uint64_t TableLimit = 16 * 1024 * 1024;

class TElfFile {
public:
    explicit TElfFile(const std::string& Path) {
        // O_NONBLOCK keeps the open of a FIFO from waiting. A file that is not regular leaves
        // Size_ at 0, so every Read on it fails.
        Fd_ = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        struct stat St;
        if (Fd_ >= 0 && ::fstat(Fd_, &St) == 0 && S_ISREG(St.st_mode)) Size_ = static_cast<std::uint64_t>(St.st_size);
    }
    ~TElfFile() {
        if (Fd_ >= 0) ::close(Fd_);
    }
    TElfFile(const TElfFile&) = delete;
    TElfFile& operator=(const TElfFile&) = delete;

    // Len bytes at Offset; false when they are not all inside the file.
    bool Read(std::uint64_t Offset, std::uint64_t Len, std::string& Out) const {
        // The check is written as Len > Size_ - Offset so that Offset + Len cannot overflow.
        if (Offset > Size_ || Len > Size_ - Offset) return false;
        Out.resize(static_cast<size_t>(Len));
        size_t Done = 0;
        while (Done < Out.size()) {
            const ssize_t N = ::pread(Fd_, Out.data() + Done, Out.size() - Done, static_cast<off_t>(Offset + Done));
            // Only an interrupted read is retried; an error, or 0 bytes from a file that shrank
            // since fstat, fails the read.
            if (N < 0 && errno == EINTR) continue;
            if (N <= 0) return false;
            Done += static_cast<size_t>(N);
        }
        return true;
    }
    std::uint64_t Size() const { return Size_; }

private:
    int Fd_ = -1;
    std::uint64_t Size_ = 0;
};

// Unsigned fields of N bytes in the file's byte order.
class TFields {
public:
    explicit TFields(bool Big) : Big_(Big) {}
    // Assembles the value most significant byte first; for little endian the bytes are taken from
    // the last one back. Example: bytes 34 12 with N = 2, little endian, give 0x1234. The caller
    // keeps Offset + N inside B.
    std::uint64_t Get(const std::string& B, size_t Offset, size_t N) const {
        std::uint64_t V = 0;
        for (size_t I = 0; I < N; ++I) {
            const unsigned char C = static_cast<unsigned char>(B[Offset + (Big_ ? I : N - 1 - I)]);
            V = (V << 8) | C;
        }
        return V;
    }

private:
    bool Big_;
};

struct TLayout {
    // Byte offsets of the needed fields in the file header and in one section header; ShOffLen and
    // WordLen are the width of address and size fields, 8 or 4.
    size_t EhdrSize, ShOff, ShOffLen, ShEntSize, ShNum, ShStrNdx;
    size_t ShdrSize, Name, Type, Offset, Size, Link, WordLen;
};

#define ORV_ELF_LAYOUT(E, S, Word)                                                                      \
    TLayout {                                                                                           \
        sizeof(E), offsetof(E, e_shoff), Word, offsetof(E, e_shentsize), offsetof(E, e_shnum),          \
            offsetof(E, e_shstrndx), sizeof(S), offsetof(S, sh_name), offsetof(S, sh_type),             \
            offsetof(S, sh_offset), offsetof(S, sh_size), offsetof(S, sh_link), Word                    \
    }
// The structures are used only for their sizes and offsets; the file's bytes are never cast to
// them, so the host's byte order does not matter.
constexpr TLayout Layout64 = ORV_ELF_LAYOUT(Elf64_Ehdr, Elf64_Shdr, 8);
constexpr TLayout Layout32 = ORV_ELF_LAYOUT(Elf32_Ehdr, Elf32_Shdr, 4);
#undef ORV_ELF_LAYOUT

}  // namespace

std::optional<TElfSection> ReadElfSection(const std::string& Path, std::string_view Name, size_t MaxSize) {
    const TElfFile File(Path);
    std::string Ident;
    if (!File.Read(0, EI_NIDENT, Ident) || std::memcmp(Ident.data(), ELFMAG, SELFMAG) != 0) return std::nullopt;
    const int Class = static_cast<unsigned char>(Ident[EI_CLASS]);
    const int Data = static_cast<unsigned char>(Ident[EI_DATA]);
    if ((Class != ELFCLASS32 && Class != ELFCLASS64) || (Data != ELFDATA2LSB && Data != ELFDATA2MSB))
        return std::nullopt;
    const TLayout& L = Class == ELFCLASS64 ? Layout64 : Layout32;
    const TFields F(Data == ELFDATA2MSB);

    std::string Ehdr;
    if (!File.Read(0, L.EhdrSize, Ehdr)) return std::nullopt;
    const std::uint64_t ShOff = F.Get(Ehdr, L.ShOff, L.ShOffLen);
    const std::uint64_t EntSize = F.Get(Ehdr, L.ShEntSize, 2);
    std::uint64_t Count = F.Get(Ehdr, L.ShNum, 2);
    std::uint64_t StrIndex = F.Get(Ehdr, L.ShStrNdx, 2);
    // EntSize >= ShdrSize keeps each entry's fields inside that entry and, since ShdrSize is
    // nonzero, keeps the divisions by EntSize below from dividing by 0.
    if (ShOff == 0 || ShOff > File.Size() || EntSize < L.ShdrSize) return std::nullopt;

    auto Header = [&](std::uint64_t Index, std::string& Out) {
        // Index <= Size / EntSize keeps Index * EntSize from overflowing before Read bounds the
        // offset.
        return Index <= (File.Size() / EntSize) && File.Read(ShOff + Index * EntSize, L.ShdrSize, Out);
    };
    // Many sections: the real count and name-table index stand in section 0.
    std::string First;
    if (!Header(0, First)) return std::nullopt;
    // Extended numbering: an e_shnum of 0 puts the count in section 0's sh_size, and SHN_XINDEX
    // puts the name-table index in its sh_link.
    if (Count == 0) Count = F.Get(First, L.Size, L.WordLen);
    if (StrIndex == SHN_XINDEX) StrIndex = F.Get(First, L.Link, 4);
    // The bound on Count keeps the table within TableLimit bytes. StrIndex < Count keeps the
    // name-table entry inside Table.
    if (Count == 0 || Count > TableLimit / EntSize || StrIndex >= Count) return std::nullopt;

    std::string Table;
    // Every Field call reads inside Table, because Index < Count and each offset plus width stays
    // within ShdrSize, which is at most EntSize.
    if (!File.Read(ShOff, Count * EntSize, Table)) return std::nullopt;
    auto Field = [&](std::uint64_t Index, size_t Offset, size_t N) {
        return F.Get(Table, static_cast<size_t>(Index * EntSize) + Offset, N);
    };
    std::string Names;
    const std::uint64_t NamesSize = Field(StrIndex, L.Size, L.WordLen);
    // A SHT_NOBITS name table takes no room in the file, so its offset would point at unrelated
    // bytes.
    if (Field(StrIndex, L.Type, 4) == SHT_NOBITS || NamesSize > TableLimit ||
        !File.Read(Field(StrIndex, L.Offset, L.WordLen), NamesSize, Names))
        return std::nullopt;

    // Index 0 is the null entry, so the scan starts at 1.
    for (std::uint64_t I = 1; I < Count; ++I) {
        const std::uint64_t At = Field(I, L.Name, 4);
        // Name offsets past the table, or names with no terminating NUL, are skipped.
        if (At >= Names.size()) continue;
        const size_t End = Names.find('\0', static_cast<size_t>(At));
        if (End == std::string::npos || std::string_view(Names).substr(At, End - At) != Name) continue;
        const std::uint64_t Size = Field(I, L.Size, L.WordLen);
        TElfSection S;
        S.BigEndian = Data == ELFDATA2MSB;
        // The first entry with a matching name decides the result: if it is NOBITS or larger than
        // MaxSize, the result is nullopt and no later entry is tried.
        if (Field(I, L.Type, 4) == SHT_NOBITS || Size > MaxSize ||
            !File.Read(Field(I, L.Offset, L.WordLen), Size, S.Bytes))
            return std::nullopt;
        return S;
    }
    return std::nullopt;
}

}  // namespace orv
