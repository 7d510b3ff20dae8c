// An ordered set of files read or written as one byte stream: split inputs
// (name.avi.001 ..., name.001.avi ...), the VOB parts of a DVD title set, and the
// VOB parts of an output title set, each filled up to its capacity.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/files/U_HeldFolder.h"
#include "engine/files/U_SpannedFileStream.h"
#include "engine/base/U_Stream.h"

namespace orv {

// The size limit of one output VOB part: 1 GiB less 32 KiB, a whole number of sectors.
inline constexpr std::int64_t VobPartLimit = 0x3FFF8000;

class TFileClusterReadOnlyStream;
class TFileClusterRWStream;

class TFileAtom {
public:
    std::string FileName;
    std::int64_t Cluster_offset = 0;
    std::int64_t Capacity = 0;

    std::int64_t FileSize() const { return FileSize_; }
    // Raises Capacity to the new size and resizes the open file.
    void SetFileSize(std::int64_t V);
    // Copies names, offsets and sizes, not the open file.
    void Assign(const TFileAtom& Other);

    bool OpenForRead();   // true when open and its size equals FileSize
    // Creates folders and the file when missing; with a held Folder, the file of this
    // name inside it (no folder is made).
    bool OpenForWrite(const THeldFolder* Folder = nullptr);
    void CloseStream() { Stream.reset(); }

    std::unique_ptr<TWFileStream> Stream;

private:
    friend class TFileCluster;
    friend class TFileClusterRWStream;
    std::int64_t FileSize_ = 0;
};

class TFileCluster {
public:
    TFileCluster() = default;
    TFileCluster(const TFileCluster&) = delete;
    TFileCluster& operator=(const TFileCluster&) = delete;
    ~TFileCluster();

    static std::unique_ptr<TFileCluster> CreateForTitleSet(const std::string& FileName, bool Menu);

    // Folder of the set with a trailing '/'; the first item's folder when not set.
    std::string Path() const;
    void SetPath(const std::string& P);
    // The folder the set's files are written into and removed from, held open: with one,
    // every file of the set is made, opened for writing and removed by its name inside
    // that folder, never by its path. Null: by path.
    void SetFolder(THeldFolderPtr Folder) { Folder_ = std::move(Folder); }
    const THeldFolderPtr& Folder() const { return Folder_; }

    int Count() const { return static_cast<int>(Items_.size()); }
    TFileAtom& GetItem(int Index) { return *Items_.at(static_cast<size_t>(Index)); }
    const TFileAtom& GetItem(int Index) const { return *Items_.at(static_cast<size_t>(Index)); }
    void Clear() { Items_.clear(); }

    // Limit -1: Capacity = the file's size.
    TFileAtom& AddFile(const std::string& FileName, std::int64_t Limit);
    void OpenFromFile(const std::string& FileName);
    void CollectNumberedParts(const std::string& FileName);
    void CollectVobParts(const std::string& FileName);
    void OpenTitleSet(const std::string& FileName, bool Menu);
    void PrepareTitleSet(int TitleSetNumber);
    bool CheckFiles(std::string& FileName) const;
    bool DeleteFiles();
    std::int64_t TotalSize() const;

    // The stream is owned by the caller; it refers to this set, which must outlive it.
    std::unique_ptr<TFileClusterReadOnlyStream> OpenReadStream();
    std::unique_ptr<TFileClusterReadOnlyStream> OpenRWStream();
    TFileClusterReadOnlyStream* Stream() const { return Stream_; }

private:
    friend class TFileClusterReadOnlyStream;
    friend class TFileClusterRWStream;
    std::vector<std::unique_ptr<TFileAtom>> Items_;
    std::string Path_;
    THeldFolderPtr Folder_;
    TFileClusterReadOnlyStream* Stream_ = nullptr;
};

class TFileClusterReadOnlyStream : public TStream {
public:
    // Opens every file; throws std::runtime_error "File "%s" missing or modified".
    explicit TFileClusterReadOnlyStream(TFileCluster* Cluster, bool OwnsCluster = false);
    ~TFileClusterReadOnlyStream() override;

    std::int64_t Read(void* Buffer, std::int64_t Count) override;
    std::int64_t Write(const void* Buffer, std::int64_t Count) override;
    std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) override;
    std::int64_t GetSize() override { return Size_; }
    void SetSize(std::int64_t NewSize) override;

    int CurrentIndex() const { return CurrentIndex_; }

protected:
    struct WriteTag {};
    TFileClusterReadOnlyStream(TFileCluster* Cluster, bool OwnsCluster, WriteTag);

    TFileCluster* Cluster_ = nullptr;
    bool OwnsCluster_ = false;
    int CurrentIndex_ = 0;
    std::int64_t Size_ = 0;
    std::int64_t Position_ = 0;
};

class TFileClusterRWStream : public TFileClusterReadOnlyStream {
public:
    explicit TFileClusterRWStream(TFileCluster* Cluster, bool OwnsCluster = false);

    // Fills each file up to its capacity; a failed write throws std::runtime_error.
    std::int64_t Write(const void* Buffer, std::int64_t Count) override;
    void SetSize(std::int64_t NewSize) override;

private:
    bool OpenItemForWrite(int Index);
    std::vector<bool> Truncated_;  // per item: the stale tail was cut at the first write
};

}  // namespace orv
