// TWFileStream: the stream through which engine code opens a file by name.
#pragma once

#include <cstdint>
#include <string>

#include "engine/base/U_Stream.h"
#include "engine/files/U_UnicodeUtils.h"

namespace orv {

class THeldFolder;

class TWFileStream : public TStream {
public:
    // Mode: fmOpenRead/Write/ReadWrite | fmShare..., or fmCreate; fmNoFollow added
    // refuses a symbolic link at the name (and makes fmCreate create a new file only).
    // Throws std::runtime_error "Cannot open file %s" / "Cannot create file %s" (the
    // latter a std::system_error with the system's reason).
    TWFileStream(const std::string& FileName, std::uint32_t Mode, std::uint32_t Rights = 0);
    // The file of FileName's name inside the held Folder, never through a link: fmCreate
    // makes a new file only, other modes open a regular file that is there. Throws as above.
    TWFileStream(const THeldFolder& Folder, const std::string& FileName, std::uint32_t Mode);
    ~TWFileStream() override;
    TWFileStream(const TWFileStream&) = delete;
    TWFileStream& operator=(const TWFileStream&) = delete;

    // Short transfers are continued until done; Read returns less only at the end of
    // the file. A failed read throws std::runtime_error, a failed write std::system_error
    // carrying the system's error number.
    std::int64_t Read(void* Buffer, std::int64_t Count) override;
    std::int64_t Write(const void* Buffer, std::int64_t Count) override;
    std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) override;
    std::int64_t GetSize() override;
    void SetSize(std::int64_t NewSize) override;  // throws on failure

    int Handle() const { return Fd_; }
    const std::string& FileName() const { return FileName_; }

private:
    int Fd_ = -1;
    std::string FileName_;
};

}  // namespace orv
