/*
 * Decodes the version record from raw section bytes. It checks the magic, reads the fourteen
 * 32-bit head fields in the record's byte order, and checks the sizes against the buffer before
 * reading any variable part. It then reads the translation words and the name and value text
 * pairs. ReadVersionRecord fetches the section from the ELF file with a size limit and passes its
 * bytes and byte order to the decoder. Text searches Strings linearly and returns a pointer that
 * is valid while the record lives.
 */
#include "platform/VersionRecord.h"

#include <cstddef>
#include <cstring>

#include "platform/ElfSection.h"

namespace orv {

namespace {

// At most 1 MiB of section is read.
constexpr size_t RecordLimit = 1024 * 1024;

std::uint32_t Word(std::string_view B, size_t Offset, bool Big) {
    std::uint32_t V = 0;
    // The caller must make sure Offset + 4 lies within B. Little-endian bytes 01 02 03 04 give
    // 0x04030201.
    for (size_t I = 0; I < 4; ++I) V = (V << 8) | static_cast<unsigned char>(B[Offset + (Big ? I : 3 - I)]);
    return V;
}

}  // namespace

const std::string* TVersionRecord::Text(std::string_view Name) const {
    for (const auto& [N, V] : Strings)
        if (N == Name) return &V;
    return nullptr;
}

std::optional<TVersionRecord> DecodeVersionRecord(std::string_view Bytes, bool Big) {
    constexpr size_t HeadSize = sizeof(TVersionRecordHead);
    // The whole 64-byte head must be present before any field is read.
    if (Bytes.size() < HeadSize || std::memcmp(Bytes.data(), VersionRecordMagic, 8) != 0) return std::nullopt;
    TVersionRecord R;
    std::memcpy(R.Head.Magic, Bytes.data(), 8);
    std::uint32_t* Fields[] = {&R.Head.HeadSize,      &R.Head.RecordSize,       &R.Head.FileVersionMS,
                               &R.Head.FileVersionLS, &R.Head.ProductVersionMS, &R.Head.ProductVersionLS,
                               &R.Head.FileFlagsMask, &R.Head.FileFlags,        &R.Head.FileOS,
                               &R.Head.FileType,      &R.Head.FileSubtype,      &R.Head.FileDateMS,
                               &R.Head.FileDateLS,    &R.Head.TranslationCount};
    // The fields follow the 8-byte magic at offsets 8, 12, …, 60, ending at 64.
    for (size_t I = 0; I < std::size(Fields); ++I) *Fields[I] = Word(Bytes, 8 + 4 * I, Big);
    // The values are widened to 64 bits, so Head + 4 * Count cannot wrap.
    const std::uint64_t Size = R.Head.RecordSize, Head = R.Head.HeadSize, Count = R.Head.TranslationCount;
    // These checks keep every later read inside Bytes. For example, with Size 100 and Head 64, at
    // most 9 translations fit.
    if (Head < HeadSize || Size > Bytes.size() || Head > Size || Count > (Size - Head) / 4) return std::nullopt;
    for (std::uint64_t I = 0; I < Count; ++I)
        R.Translations.push_back(Word(Bytes, static_cast<size_t>(Head + 4 * I), Big));

    // Name and value pairs up to the empty name; a pair cut off by the end is dropped.
    const std::uint64_t Texts = Head + 4 * Count;
    // The texts run from the end of the translations to RecordSize. Any bytes past RecordSize are
    // ignored.
    std::string_view Rest = Bytes.substr(static_cast<size_t>(Texts), static_cast<size_t>(Size - Texts));
    for (;;) {
        const size_t NameEnd = Rest.find('\0');
        // A zero at the very start is the empty name that ends the list. npos means the name is
        // not terminated.
        if (NameEnd == 0 || NameEnd == std::string_view::npos) break;
        const size_t ValueEnd = Rest.find('\0', NameEnd + 1);
        if (ValueEnd == std::string_view::npos) break;
        R.Strings.emplace_back(std::string(Rest.substr(0, NameEnd)),
                               std::string(Rest.substr(NameEnd + 1, ValueEnd - NameEnd - 1)));
        // Moves past the value's terminating zero to the next pair.
        Rest.remove_prefix(ValueEnd + 1);
    }
    return R;
}

std::optional<TVersionRecord> ReadVersionRecord(const std::string& Path) {
    const auto Section = ReadElfSection(Path, VersionSectionName, RecordLimit);
    if (!Section) return std::nullopt;
    return DecodeVersionRecord(Section->Bytes, Section->BigEndian);
}

}  // namespace orv
