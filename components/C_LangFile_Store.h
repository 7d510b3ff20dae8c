// A record file: a signature, a record count and typed, variable-length records appended
// at the end and walked forward and backward.
//
// Layout (32-bit little-endian numbers): the signature's bytes, the record count, then
// records of [forward length A = n + 8][type][n data bytes][backward length B = n + 12].
//
// Opening walks the whole record chain once and checks every length against the file and
// the count against the records found, so a damaged or hostile file is refused with a
// reason (ErrorText) instead of leading a later read past the end or into a huge buffer.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace orv {

// A write on a read-only store, a failed write, a file changed under an open store.
class TStorefileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TStorefile {
public:
    TStorefile() = default;
    ~TStorefile();
    TStorefile(const TStorefile&) = delete;
    TStorefile& operator=(const TStorefile&) = delete;

    const std::string& Signature() const { return Signature_; }
    void SetSignature(std::string Value) { Signature_ = std::move(Value); }
    const std::string& Filename() const { return Filename_; }
    void SetFilename(std::string Value) { Filename_ = std::move(Value); }
    // True when read-only access was asked for, or when the file could only be read.
    bool ReadOnly() const { return ReadOnly_ || ForcedReadOnly_; }
    void SetReadOnly(bool Value) { ReadOnly_ = Value; }

    bool Active() const { return Fd_ >= 0; }
    // Opens (see the .cpp for the rules) or closes; a store that cannot be opened stays
    // closed and ErrorText says why.
    void SetActive(bool Value);
    const std::string& ErrorText() const { return Error_; }

    std::uint32_t Count() const { return Active() ? Count_ : 0; }
    std::uint32_t RecNo() const { return RecNo_; }
    bool Eof() const { return !Active() || Pos_ >= End_; }

    bool First();
    bool Last();
    bool Next();
    bool Prior();
    void GotoRecord(std::uint32_t N);

    // Data length of the current record; 0 at the end.
    std::uint32_t DataSize() const;

    // Reads up to Size data bytes (a negative Size asks for all) of the current record into
    // Buffer and returns its type; Size becomes the bytes read. Advance moves to the next
    // record, otherwise the position stays on this record. At the end: Size 0, type 0.
    std::uint32_t ReadBuffer(void* Buffer, std::int64_t& Size, bool Advance);
    std::uint32_t ReadString(std::string& Text, bool Advance);
    std::uint32_t ReadInteger(std::uint32_t& Value, bool Advance);

    // Appends a record when the position is the end of the file and returns the new
    // count; elsewhere nothing is written and the result is 0. Throws TStorefileError
    // on a read-only store or a failed write.
    std::uint32_t WriteBuffer(std::uint32_t Type, const void* Data, std::uint32_t Length);
    std::uint32_t WriteString(std::uint32_t Type, const std::string& Text);
    std::uint32_t WriteInteger(std::uint32_t Type, std::uint32_t Value);

    // Deletes the file; an open store is opened again, which creates it empty.
    void Clear();

    static constexpr const char* ReadOnlyMessage = "Attempt to write a data while in ReadOnly mode";

private:
    void Open();
    void Close();
    bool CheckChain();
    std::uint32_t ReadU32(std::int64_t Offset) const;
    void ReadAt(std::int64_t Offset, void* Buffer, std::size_t Size) const;
    void WriteAt(std::int64_t Offset, const void* Buffer, std::size_t Size);
    [[noreturn]] void Damaged(const std::string& What) const;

    std::string Signature_, Filename_, Error_;
    bool ReadOnly_ = false, ForcedReadOnly_ = false, CountChanged_ = false;
    int Fd_ = -1;
    std::uint32_t Count_ = 0, RecNo_ = 0;
    std::int64_t Pos_ = 0, FirstPos_ = 0, End_ = 0;
};

}  // namespace orv
