/*
 * Implements TStorefile: a file holding a signature, a 32-bit little-endian record count, and then
 * records. Each record holds a length A (data + 8), a type, the data, and a trailing length B
 * (data + 12), so the chain can be walked forward by A and backward by B. Open checks the
 * signature, the count and the whole chain before the store can be used. A cursor (Pos_, RecNo_)
 * moves by First, Next, Prior, Last and GotoRecord, and reads happen at it. Writes only append at
 * the end and keep the count in the file current. All input and output is positional, on a single
 * descriptor. Open leaves its failures in Error_; later failures throw TStorefileError.
 */
#include "components/C_LangFile_Store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "engine/files/U_UnicodeUtils.h"

namespace orv {

namespace {

// Little-endian, the byte order ReadU32 reads back.
void PutU32(unsigned char* P, std::uint32_t V) {
    P[0] = static_cast<unsigned char>(V);
    P[1] = static_cast<unsigned char>(V >> 8);
    P[2] = static_cast<unsigned char>(V >> 16);
    P[3] = static_cast<unsigned char>(V >> 24);
}

bool IsRegularFile(const std::string& Name, bool& Exists) {
    struct stat St{};
    // Exists is true whenever stat succeeds, even for a folder.
    Exists = ::stat(Name.c_str(), &St) == 0;
    return Exists && S_ISREG(St.st_mode);
}

}  // namespace

TStorefile::~TStorefile() {
    try {
        // Close throws if the count cannot be written, and a destructor must not throw.
        Close();
    } catch (...) {
        // Closing in a destructor: the count could not be written; nothing more to do.
    }
}

void TStorefile::SetActive(bool Value) {
    if (Value == Active()) return;
    if (Value)
        Open();
    else
        Close();
}

void TStorefile::Open() {
    Error_.clear();
    // Clears the state of any earlier open attempt.
    ForcedReadOnly_ = false;
    // An empty name leaves the store inactive with no error text.
    if (Filename_.empty()) return;
    // A name without a slash is made absolute against the current folder. If that folder cannot be
    // found, the name is kept as it is.
    if (Filename_.find('/') == std::string::npos) {
        std::error_code Ec;
        const auto Cwd = std::filesystem::current_path(Ec);
        if (!Ec) Filename_ = UniIncludeTrailingBackslash(Cwd.string()) + Filename_;
    }
    bool Exists = false;
    const bool Regular = IsRegularFile(Filename_, Exists);
    if (Exists) {
        if (!Regular) {
            Error_ = Filename_ + ": not a regular file";
            return;
        }
        // If a read-write open fails, this retries read-only and records that in ForcedReadOnly_.
        int Fd = UniFileOpen(Filename_, ReadOnly_ ? (fmOpenRead | fmShareDenyWrite) : fmOpenReadWrite);
        if (Fd < 0) {
            Fd = UniFileOpen(Filename_, fmOpenRead | fmShareDenyWrite);
            ForcedReadOnly_ = true;
        }
        if (Fd < 0) {
            Error_ = Filename_ + ": cannot be opened (" + std::strerror(errno) + ")";
            ForcedReadOnly_ = false;
            return;
        }
        Fd_ = Fd;
        struct stat St{};
        // If fstat fails, the size counts as 0, which then fails the length check.
        End_ = ::fstat(Fd_, &St) == 0 ? St.st_size : 0;
        const std::int64_t L = static_cast<std::int64_t>(Signature_.size());
        try {
            if (End_ < L + 4) Damaged("too short for the signature and the record count");
            std::string Sig(Signature_.size(), '\0');
            ReadAt(0, Sig.data(), Sig.size());
            if (Sig != Signature_) Damaged("wrong signature");
            Count_ = ReadU32(L);
            FirstPos_ = Pos_ = L + 4;
            RecNo_ = 0;
            // The whole chain is checked once here, so later moves rely on its lengths unless the
            // file changes on disk.
            CheckChain();
        } catch (const TStorefileError& E) {
            // Any failure closes the descriptor, leaving the store inactive with the reason in
            // Error_.
            Error_ = E.what();
            ::close(Fd_);
            Fd_ = -1;
            ForcedReadOnly_ = false;
        }
        return;
    }
    // A missing file is made only for writing: asking to read never creates anything.
    if (ReadOnly_) {
        Error_ = Filename_ + ": file not found";
        return;
    }
    const std::string Dir = UniExtractFileDir(Filename_, false);
    // A new file's folder is created when it is missing.
    if (!Dir.empty() && !UniDirectoryExists(Dir) && !UniForceDirectories(Dir)) {
        Error_ = Dir + ": folder cannot be created (" + std::strerror(errno) + ")";
        return;
    }
    const int Fd = UniCreateFile(Filename_);
    if (Fd < 0) {
        Error_ = Filename_ + ": cannot be created (" + std::strerror(errno) + ")";
        return;
    }
    Fd_ = Fd;
    End_ = 0;
    try {
        // A new store holds the signature and a count of 0.
        std::vector<unsigned char> Head(Signature_.begin(), Signature_.end());
        Head.resize(Head.size() + 4);
        PutU32(Head.data() + Signature_.size(), 0);
        WriteAt(0, Head.data(), Head.size());
    } catch (const TStorefileError& E) {
        Error_ = E.what();
        ::close(Fd_);
        Fd_ = -1;
        return;
    }
    End_ = FirstPos_ = Pos_ = static_cast<std::int64_t>(Signature_.size()) + 4;
    Count_ = RecNo_ = 0;
}

bool TStorefile::CheckChain() {
    std::int64_t P = FirstPos_;
    std::uint32_t N = 0;
    while (P < End_) {
        const std::string Where = "record " + std::to_string(N) + " at offset " + std::to_string(P);
        // 12 bytes is the smallest record, one with no data.
        if (End_ - P < 12) Damaged(Where + " is cut short");
        const std::uint32_t A = ReadU32(P);
        // A must cover at least the type and B, and the record with its B must fit before End_.
        if (A < 8 || static_cast<std::int64_t>(A) + 4 > End_ - P)
            Damaged(Where + ": its length " + std::to_string(A) + " does not fit in the file (" +
                    std::to_string(End_) + " bytes)");
        const std::uint32_t B = ReadU32(P + A);
        // B must equal A + 4, the size of the whole record.
        if (static_cast<std::int64_t>(B) != static_cast<std::int64_t>(A) + 4)
            Damaged(Where + ": its lengths do not agree (" + std::to_string(A) + " and " + std::to_string(B) + ")");
        P += static_cast<std::int64_t>(A) + 4;
        // The 32-bit counter wrapping to 0 means more records than the count can hold.
        if (++N == 0) Damaged("too many records");
    }
    // The count in the header must match the records walked.
    if (N != Count_)
        Damaged("the record count " + std::to_string(Count_) + " does not match the " + std::to_string(N) +
                " records in the file");
    return true;
}

void TStorefile::Close() {
    if (Fd_ < 0) return;
    const int Fd = Fd_;
    // Fd_ is cleared first, so the store is inactive even if writing the count fails.
    Fd_ = -1;
    std::string Failure;
    // The count goes back only when this store may write and added records.
    if (!ReadOnly() && CountChanged_) {
        unsigned char B[4];
        PutU32(B, Count_);
        // The count sits right after the signature.
        if (::pwrite(Fd, B, 4, static_cast<off_t>(Signature_.size())) != 4)
            Failure = Filename_ + ": the record count cannot be written (" + std::strerror(errno) + ")";
    }
    ::close(Fd);
    Count_ = RecNo_ = 0;
    Pos_ = FirstPos_ = End_ = 0;
    CountChanged_ = false;
    ForcedReadOnly_ = false;
    // Thrown only after the descriptor is closed and the state reset.
    if (!Failure.empty()) throw TStorefileError(Failure);
}

void TStorefile::Damaged(const std::string& What) const {
    throw TStorefileError(Filename_ + ": damaged record file: " + What);
}

void TStorefile::ReadAt(std::int64_t Offset, void* Buffer, std::size_t Size) const {
    auto* P = static_cast<char*>(Buffer);
    while (Size > 0) {
        // Loops over short reads and retries EINTR. A result of 0 means the file ended before Size
        // bytes were read.
        const ssize_t R = ::pread(Fd_, P, Size, static_cast<off_t>(Offset));
        if (R < 0 && errno == EINTR) continue;
        if (R <= 0) Damaged("it ends early at offset " + std::to_string(Offset));
        P += R;
        Offset += R;
        Size -= static_cast<std::size_t>(R);
    }
}

void TStorefile::WriteAt(std::int64_t Offset, const void* Buffer, std::size_t Size) {
    const auto* P = static_cast<const char*>(Buffer);
    while (Size > 0) {
        const ssize_t R = ::pwrite(Fd_, P, Size, static_cast<off_t>(Offset));
        if (R < 0 && errno == EINTR) continue;
        if (R <= 0) throw TStorefileError(Filename_ + ": write failed (" + std::strerror(errno) + ")");
        P += R;
        Offset += R;
        Size -= static_cast<std::size_t>(R);
    }
}

std::uint32_t TStorefile::ReadU32(std::int64_t Offset) const {
    unsigned char B[4];
    ReadAt(Offset, B, 4);
    return B[0] | (B[1] << 8) | (B[2] << 16) | (static_cast<std::uint32_t>(B[3]) << 24);
}

bool TStorefile::First() {
    if (!Active()) return false;
    Pos_ = FirstPos_;
    RecNo_ = 0;
    return true;
}

bool TStorefile::Last() {
    if (!Active()) return false;
    if (Count_ == 0) return First();
    const std::uint32_t B = ReadU32(End_ - 4);
    // B must cover at least an empty record and fit within the records area.
    if (B < 12 || static_cast<std::int64_t>(B) > End_ - FirstPos_) Damaged("the last record's length is wrong");
    Pos_ = End_ - B;
    RecNo_ = Count_ - 1;
    return true;
}

bool TStorefile::Next() {
    if (Eof()) return false;
    const std::uint32_t A = ReadU32(Pos_);
    // Checked again because the file may have changed on disk since Open.
    if (A < 8 || static_cast<std::int64_t>(A) + 4 > End_ - Pos_)
        Damaged("record " + std::to_string(RecNo_) + " changed while open");
    Pos_ += static_cast<std::int64_t>(A) + 4;
    ++RecNo_;
    return true;
}

bool TStorefile::Prior() {
    if (!Active() || RecNo_ == 0 || Pos_ <= FirstPos_) return false;
    const std::uint32_t B = ReadU32(Pos_ - 4);
    if (B < 12 || static_cast<std::int64_t>(B) > Pos_ - FirstPos_)
        Damaged("record " + std::to_string(RecNo_ - 1) + " changed while open");
    Pos_ -= B;
    --RecNo_;
    return true;
}

void TStorefile::GotoRecord(std::uint32_t N) {
    if (!Active() || N >= Count_ || N == RecNo_) return;
    const std::uint32_t FromFirst = N;
    // With Count 100, RecNo 40 and N 90, the distances are 90, 50 and 9, so the cursor jumps to
    // Last and then takes 9 Prior steps.
    const std::uint32_t FromCurrent = N > RecNo_ ? N - RecNo_ : RecNo_ - N;
    const std::uint32_t FromLast = Count_ - 1 - N;
    if (FromFirst <= FromCurrent && FromFirst <= FromLast)
        First();
    else if (FromLast < FromCurrent)
        Last();
    // Next and Prior return false at the ends, so these loops always stop.
    while (RecNo_ < N && Next()) {
    }
    while (RecNo_ > N && Prior()) {
    }
}

std::uint32_t TStorefile::DataSize() const {
    if (Eof()) return 0;
    const std::uint32_t A = ReadU32(Pos_);
    // The data size is A - 8; at the end it is 0.
    return A < 8 ? 0 : A - 8;
}

std::uint32_t TStorefile::ReadBuffer(void* Buffer, std::int64_t& Size, bool Advance) {
    if (Eof()) {
        Size = 0;
        return 0;
    }
    const std::uint32_t A = ReadU32(Pos_);
    if (A < 8 || static_cast<std::int64_t>(A) + 4 > End_ - Pos_)
        Damaged("record " + std::to_string(RecNo_) + " changed while open");
    const std::uint32_t Type = ReadU32(Pos_ + 4);
    const std::int64_t N = A - 8;
    // Size goes in as the buffer's capacity (negative means the whole record) and comes out as the
    // number of bytes copied.
    if (Size < 0 || Size > N) Size = N;
    if (Size > 0) ReadAt(Pos_ + 8, Buffer, static_cast<std::size_t>(Size));
    // Without Advance, the cursor stays on the record, so it can be read again.
    if (Advance) {
        Pos_ += static_cast<std::int64_t>(A) + 4;
        ++RecNo_;
    }
    return Type;
}

std::uint32_t TStorefile::ReadString(std::string& Text, bool Advance) {
    // The buffer is sized to the record's data first. At the end this gives an empty text.
    Text.assign(DataSize(), '\0');
    std::int64_t Size = static_cast<std::int64_t>(Text.size());
    const std::uint32_t Type = ReadBuffer(Text.data(), Size, Advance);
    Text.resize(static_cast<std::size_t>(Size));
    return Type;
}

std::uint32_t TStorefile::ReadInteger(std::uint32_t& Value, bool Advance) {
    // A record shorter than 4 bytes leaves the high bytes 0.
    unsigned char B[4] = {0, 0, 0, 0};
    std::int64_t Size = 4;
    const std::uint32_t Type = ReadBuffer(B, Size, Advance);
    Value = B[0] | (B[1] << 8) | (B[2] << 16) | (static_cast<std::uint32_t>(B[3]) << 24);
    return Type;
}

std::uint32_t TStorefile::WriteBuffer(std::uint32_t Type, const void* Data, std::uint32_t Length) {
    if (ReadOnly()) throw TStorefileError(ReadOnlyMessage);
    // Appends only while the cursor is at the end; otherwise it writes nothing and returns 0.
    if (!Active() || Pos_ != End_) return 0;
    // Length + 12 must fit in 32 bits for B.
    if (Length > 0xFFFFFFFFu - 12) throw TStorefileError(Filename_ + ": record too large");
    std::vector<unsigned char> Rec(static_cast<std::size_t>(Length) + 12);
    PutU32(Rec.data(), Length + 8);
    PutU32(Rec.data() + 4, Type);
    if (Length > 0) std::memcpy(Rec.data() + 8, Data, Length);
    PutU32(Rec.data() + 8 + Length, Length + 12);
    // End_ and Count_ move only after the record is written, so a failed write leaves them
    // unchanged.
    WriteAt(End_, Rec.data(), Rec.size());
    End_ += static_cast<std::int64_t>(Rec.size());
    Pos_ = End_;
    ++Count_;
    ++RecNo_;
    // The count is kept current in the file, so a store that is never closed properly
    // still reads back whole.
    unsigned char B[4];
    PutU32(B, Count_);
    WriteAt(static_cast<std::int64_t>(Signature_.size()), B, 4);
    CountChanged_ = true;
    // Returns the new record count.
    return Count_;
}

std::uint32_t TStorefile::WriteString(std::uint32_t Type, const std::string& Text) {
    // Checked before the size is narrowed to 32 bits.
    if (Text.size() > 0xFFFFFFFFu - 12) throw TStorefileError(Filename_ + ": record too large");
    return WriteBuffer(Type, Text.data(), static_cast<std::uint32_t>(Text.size()));
}

std::uint32_t TStorefile::WriteInteger(std::uint32_t Type, std::uint32_t Value) {
    unsigned char B[4];
    PutU32(B, Value);
    return WriteBuffer(Type, B, 4);
}

void TStorefile::Clear() {
    if (ReadOnly()) throw TStorefileError(ReadOnlyMessage);
    const bool WasActive = Active();
    if (WasActive) Close();
    // Deletes the file and reopens it; a store that may write then creates a new, empty file.
    if (!Filename_.empty()) UniDeleteFile(Filename_);
    if (WasActive) Open();
}

}  // namespace orv
