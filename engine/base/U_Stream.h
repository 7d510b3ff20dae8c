// Byte streams: the abstract stream every file-like object of the engine derives
// from, and an in-memory stream.
#pragma once

#include <cstdint>
#include <vector>

namespace orv {

enum TSeekOrigin { soBeginning = 0, soCurrent = 1, soEnd = 2 };

class TStream {
public:
    virtual ~TStream() = default;

    // Bytes actually read or written; 0 at the end or when nothing fits.
    virtual std::int64_t Read(void* Buffer, std::int64_t Count) = 0;
    virtual std::int64_t Write(const void* Buffer, std::int64_t Count) = 0;
    // The new position.
    virtual std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) = 0;
    virtual std::int64_t GetSize();
    virtual void SetSize(std::int64_t NewSize);

    std::int64_t Position() { return Seek(0, soCurrent); }
    void SetPosition(std::int64_t P) { Seek(P, soBeginning); }
    std::int64_t Size() { return GetSize(); }

    // Whole transfers: throw std::runtime_error ("Stream read error" /
    // "Stream write error") when fewer bytes than asked could be moved.
    void ReadBuffer(void* Buffer, std::int64_t Count);
    void WriteBuffer(const void* Buffer, std::int64_t Count);
    // Copies Count bytes from Source (all of it from the start when Count is 0).
    std::int64_t CopyFrom(TStream& Source, std::int64_t Count);
};

class TMemoryStream : public TStream {
public:
    std::int64_t Read(void* Buffer, std::int64_t Count) override;
    std::int64_t Write(const void* Buffer, std::int64_t Count) override;
    std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) override;
    std::int64_t GetSize() override { return static_cast<std::int64_t>(Data_.size()); }
    void SetSize(std::int64_t NewSize) override;

    std::vector<std::uint8_t>& Data() { return Data_; }
    const std::vector<std::uint8_t>& Data() const { return Data_; }

private:
    std::vector<std::uint8_t> Data_;
    std::int64_t Pos_ = 0;
};

}  // namespace orv
