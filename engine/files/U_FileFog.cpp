/*
 * Treats a series of files as one continuous byte range. TFileCluster gathers the parts (numbered
 * parts, VOB sets, DVD title sets) as TFileAtom entries. Each entry has an offset in the whole, a
 * recorded size and a capacity, and a part added to an existing list starts where the previous
 * part's capacity ends. The read stream opens every part up front and fails if any size differs
 * from the recorded one. The read-write stream opens parts on demand, cuts each one at its first
 * write, and moves on to the next part when one is full. With a held folder, parts are looked up
 * and opened relative to it without following links.
 */
#include "engine/files/U_FileFog.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "engine/files/U_FileFog_Parts.h"
#include "engine/base/U_Format.h"
#include "engine/files/U_UnicodeUtils.h"
#include "engine/inputs/U_av_inputs_TitleSetMath.h"

namespace orv {

// ---- TFileAtom ----

void TFileAtom::SetFileSize(std::int64_t V) {
    // Capacity only grows, and an open part stream is resized to match.
    FileSize_ = V;
    if (V > Capacity) Capacity = V;
    if (Stream) Stream->SetSize(V);
}

// Only the layout fields are copied; any open stream stays with its own atom.
void TFileAtom::Assign(const TFileAtom& Other) {
    FileName = Other.FileName;
    Cluster_offset = Other.Cluster_offset;
    FileSize_ = Other.FileSize_;
    Capacity = Other.Capacity;
}

bool TFileAtom::OpenForRead() {
    CloseStream();
    try {
        Stream = std::make_unique<TWFileStream>(FileName, fmOpenRead | fmShareDenyNone);
        std::int64_t actual = Stream->GetSize();
        // Capacity drops to the recorded size, so reads and seeks are bounded by the real file.
        // For example, a part added with limit 1000 over a 300-byte file ends with capacity 300.
        Capacity = FileSize_;
        if (actual != FileSize_) {
            CloseStream();
            return false;
        }
        return true;
    } catch (const std::exception&) {
        CloseStream();
        return false;
    }
}

bool TFileAtom::OpenForWrite(const THeldFolder* Folder) {
    CloseStream();
    try {
        if (Folder) {
            // Inside the held folder: a new file when none of the name is there (a link at
            // the name makes both openings fail).
            struct stat St {};
            // The lookup does not follow a link. Only when nothing is found is the file created;
            // the temporary stream closes at the end of its statement before the read-write
            // opening.
            if (::fstatat(Folder->Fd(), THeldFolder::NameOf(FileName).c_str(), &St, AT_SYMLINK_NOFOLLOW) != 0)
                TWFileStream created(*Folder, FileName, fmCreate);
            Stream = std::make_unique<TWFileStream>(*Folder, FileName, fmOpenReadWrite);
            return true;
        }
        // Output parts are never written through a symbolic link: a link at a part's
        // name (even one pointing nowhere) makes the opening fail.
        if (!UniFileExists(FileName)) {
            // Parent directories are created before the file.
            std::string dir = UniExtractFileDir(FileName, false);
            if (!dir.empty()) UniForceDirectories(dir);
            TWFileStream created(FileName, fmCreate | fmNoFollow);
        }
        // Created in one scope and reopened here for read-write, other writers are kept out.
        Stream = std::make_unique<TWFileStream>(FileName, fmOpenReadWrite | fmShareDenyWrite | fmNoFollow);
        return true;
    } catch (const std::exception&) {
        CloseStream();
        return false;
    }
}

// ---- TFileCluster ----

TFileCluster::~TFileCluster() = default;

std::unique_ptr<TFileCluster> TFileCluster::CreateForTitleSet(const std::string& FileName, bool Menu) {
    auto c = std::make_unique<TFileCluster>();
    // The cluster's path is the folder of the given title-set file.
    c->SetPath(UniExtractFileDir(FileName, true));
    c->OpenTitleSet(FileName, Menu);
    return c;
}

std::string TFileCluster::Path() const {
    // Without an explicit path, the first part's folder is used; this is empty when there are no
    // parts.
    if (Path_.empty() && !Items_.empty()) return UniExtractFileDir(Items_.front()->FileName, true);
    return Path_;
}

void TFileCluster::SetPath(const std::string& P) { Path_ = UniIncludeTrailingBackslash(P); }

TFileAtom& TFileCluster::AddFile(const std::string& FileName, std::int64_t Limit) {
    auto a = std::make_unique<TFileAtom>();
    a->FileName = FileName;
    // With Saturating addition, a part after one at 0 with capacity 1000 starts at 1000.
    if (!Items_.empty()) a->Cluster_offset = SatAdd(Items_.back()->Cluster_offset, Items_.back()->Capacity);
    if (Folder_) {
        // The size of the file in the held folder, never of what the name leads to now.
        struct stat St {};
        const bool Found = ::fstatat(Folder_->Fd(), THeldFolder::NameOf(FileName).c_str(), &St, AT_SYMLINK_NOFOLLOW) == 0;
        // A missing or non-regular entry counts as size 0.
        a->FileSize_ = Found && S_ISREG(St.st_mode) ? static_cast<std::int64_t>(St.st_size) : 0;
    } else {
        a->FileSize_ = UniFileSize(FileName);
    }
    // Limit -1 makes the capacity the file's size; a larger limit reserves room for writing.
    a->Capacity = std::max(a->FileSize_, Limit);
    Items_.push_back(std::move(a));
    return *Items_.back();
}

void TFileCluster::OpenFromFile(const std::string& FileName) {
    std::string ext = UniExtractFileExt(FileName, true);
    // The extension is compared case-insensitively.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == "vob")
        CollectVobParts(FileName);
    else
        CollectNumberedParts(FirstNumberedPart(FileName));
}

void TFileCluster::CollectNumberedParts(const std::string& FileName) {
    Clear();
    const std::string dir = UniExtractFileDir(FileName, true);
    const std::string name = UniExtractFileName(FileName);
    AddFile(FileName, -1);
    for (int i = 1; i < 999; ++i) {
        // The number is appended to the whole name, so movie.avi is followed by movie.avi.001,
        // movie.avi.002 and so on, stopping at the first gap. The later scheme is tried only when
        // none of these exist.
        std::string part = dir + FormatVerbatim("%s.%.3d", {name, i});
        if (!UniFileExists(part)) break;
        AddFile(part, -1);
    }
    if (Count() != 1) return;

    // name.001.avi: continue with name.002.avi, name.003.avi, ... while they exist;
    // name.avi.001 (no name.avi) likewise, but only from its first part.
    const std::optional<TNumberedPartName> part = ParseNumberedPart(FileName);
    if (!part || (part->NumberIsExtension() && part->Number > 1)) return;
    for (std::int64_t next = part->Number + 1;; ++next) {
        const std::string partName = NumberedPartName(*part, next);
        if (!UniFileExists(partName)) break;
        AddFile(partName, -1);
    }
}

void TFileCluster::CollectVobParts(const std::string& FileName) {
    Clear();
    const std::string dir = UniExtractFileDir(FileName, true);
    std::string name = UniExtractFileName(FileName);
    // The eighth character is the part digit, so VTS_01_1.VOB continues with VTS_01_2.VOB and
    // onward, matched case-insensitively and stopping at the first gap. Other names, such as one
    // with digit 0, give just that file.
    if (name.size() < 8 || name[7] < '1' || name[7] > '9') {
        AddFile(FileName, -1);
        return;
    }
    for (char k = name[7]; k <= '9'; ++k) {
        name[7] = k;
        std::string found = UniFindFileNoCase(dir, name);
        if (found.empty()) break;
        AddFile(found, -1);
    }
}

void TFileCluster::OpenTitleSet(const std::string& FileName, bool Menu) {
    Clear();
    const std::string dir = UniExtractFileDir(FileName, true);
    const std::string name = UniExtractFileName(FileName);
    int nn = 0;
    // The title-set number comes from characters 4 and 5: VTS_03_1.VOB gives 3, while VIDEO_TS.VOB
    // gives 0.
    if (name.size() >= 6 && std::isdigit(static_cast<unsigned char>(name[4])) &&
        std::isdigit(static_cast<unsigned char>(name[5])))
        nn = (name[4] - '0') * 10 + (name[5] - '0');
    auto addIfExists = [&](const std::string& n) {
        std::string found = UniFindFileNoCase(dir, n);
        if (found.empty()) return false;
        AddFile(found, -1);
        return true;
    };
    // A title set's menu is its part 0. Title parts 1 to 9 are taken until the first gap. With
    // number 0 and no menu requested, the cluster stays empty.
    if (nn != 0 && Menu) {
        addIfExists(Format("VTS_%.2d_%d.VOB", {nn, 0}));
    } else if (nn != 0) {
        for (int k = 1; k <= 9; ++k)
            if (!addIfExists(Format("VTS_%.2d_%d.VOB", {nn, k}))) break;
    } else if (Menu) {
        addIfExists("VIDEO_TS.VOB");
    }
}

// Nine output parts are laid out at fixed offsets, (k-1) times VobPartLimit, whatever the disk
// holds.
void TFileCluster::PrepareTitleSet(int TitleSetNumber) {
    Clear();
    const std::string dir = Path();
    for (int k = 1; k <= 9; ++k) {
        TFileAtom& a = AddFile(dir + Format("VTS_%.2d_%d.VOB", {TitleSetNumber, k}), VobPartLimit);
        // A leftover larger part on disk never widens the part: every output part holds at most the limit.
        a.Capacity = VobPartLimit;
        a.Cluster_offset = static_cast<std::int64_t>(k - 1) * VobPartLimit;
    }
}

// On a mismatch, FileName names the first part whose size differs; it is cleared when all match.
bool TFileCluster::CheckFiles(std::string& FileName) const {
    for (const auto& a : Items_) {
        FileName = a->FileName;
        if (UniFileSize(a->FileName) != a->FileSize_) return false;
    }
    FileName.clear();
    return true;
}

// Each part is closed before deletion. Sizes are reset to 0 even when a deletion failed.
bool TFileCluster::DeleteFiles() {
    bool all = true;
    for (auto& a : Items_) {
        a->CloseStream();
        // A part that does not exist counts as deleted.
        if (Folder_ ? !Folder_->Remove(THeldFolder::NameOf(a->FileName))
                    : !UniDeleteFile(a->FileName) && UniFileExists(a->FileName))
            all = false;
        a->FileSize_ = 0;
    }
    return all;
}

std::int64_t TFileCluster::TotalSize() const {
    std::int64_t t = 0;
    // The total counts recorded sizes, not capacities.
    for (const auto& a : Items_) t = SatAdd(t, a->FileSize_);
    return t;
}

std::unique_ptr<TFileClusterReadOnlyStream> TFileCluster::OpenReadStream() {
    return std::make_unique<TFileClusterReadOnlyStream>(this, false);
}

std::unique_ptr<TFileClusterReadOnlyStream> TFileCluster::OpenRWStream() {
    // The read-write stream is handed out through its read-only base type.
    return std::make_unique<TFileClusterRWStream>(this, false);
}

// ---- TFileClusterReadOnlyStream ----

TFileClusterReadOnlyStream::TFileClusterReadOnlyStream(TFileCluster* Cluster, bool OwnsCluster)
    : Cluster_(Cluster), OwnsCluster_(OwnsCluster) {
    if (!Cluster_) return;
    for (int i = 0; i < Cluster_->Count(); ++i) {
        TFileAtom& a = Cluster_->GetItem(i);
        // If any part fails, every part is closed, an owned cluster is deleted and the failing
        // name is reported.
        if (!a.OpenForRead()) {
            for (int j = 0; j < Cluster_->Count(); ++j) Cluster_->GetItem(j).CloseStream();
            std::string name = a.FileName;
            if (OwnsCluster_) delete Cluster_;
            Cluster_ = nullptr;
            throw std::runtime_error(Format("File \"%s\" missing or modified", {name}));
        }
        Size_ = SatAdd(Size_, a.FileSize());
    }
    CurrentIndex_ = 0;
    Cluster_->Stream_ = this;
}

// This constructor opens nothing; the read-write constructor does its own setup.
TFileClusterReadOnlyStream::TFileClusterReadOnlyStream(TFileCluster* Cluster, bool OwnsCluster, WriteTag)
    : Cluster_(Cluster), OwnsCluster_(OwnsCluster) {}

TFileClusterReadOnlyStream::~TFileClusterReadOnlyStream() {
    if (!Cluster_) return;
    for (int i = 0; i < Cluster_->Count(); ++i) Cluster_->GetItem(i).CloseStream();
    if (Cluster_->Stream_ == this) Cluster_->Stream_ = nullptr;
    if (OwnsCluster_) delete Cluster_;
}

// Reads continue across parts. With parts at 0 (size 100) and 100 (size 50), position 90 and count
// 30, 10 bytes come from part 0 and 20 from part 1.
std::int64_t TFileClusterReadOnlyStream::Read(void* Buffer, std::int64_t Count) {
    if (Count < 1 || !Cluster_ || Cluster_->Count() == 0) return 0;
    auto* out = static_cast<std::uint8_t*>(Buffer);
    std::int64_t total = 0;
    while (Count > 0) {
        TFileAtom& a = Cluster_->GetItem(CurrentIndex_);
        std::int64_t n = std::min(SatSub(SatAdd(a.Cluster_offset, a.FileSize()), Position_), Count);
        // A part without a stream, or one lying after the position, contributes nothing; the loop
        // moves on.
        if (n > 0 && Position_ >= a.Cluster_offset && a.Stream) {
            a.Stream->Seek(SatSub(Position_, a.Cluster_offset), soBeginning);
            std::int64_t got = a.Stream->Read(out + total, n);
            total += got;
            Position_ += got;
            Count -= got;
            if (got < n) break;  // the file ended early: never hand out bytes that were not read
        }
        if (Count > 0) {
            // At the last part the read ends short.
            if (CurrentIndex_ >= Cluster_->Count() - 1) break;
            ++CurrentIndex_;
        }
    }
    return total;
}

// The read-only stream writes nothing and ignores resizing.
std::int64_t TFileClusterReadOnlyStream::Write(const void*, std::int64_t) { return 0; }

void TFileClusterReadOnlyStream::SetSize(std::int64_t) {}

// The new position is computed first, then the part whose capacity range holds it gets its stream
// positioned. A position past every part leaves CurrentIndex_ on the last part.
std::int64_t TFileClusterReadOnlyStream::Seek(std::int64_t Offset, TSeekOrigin Origin) {
    switch (Origin) {
        case soBeginning: Position_ = Offset; break;
        case soCurrent:
            // A zero relative seek only reports the position and touches no part.
            if (Offset == 0) return Position_;
            Position_ = SatAdd(Position_, Offset);
            break;
        case soEnd: Position_ = SatAdd(Size_, Offset); break;
    }
    if (!Cluster_) return Position_;
    for (int i = 0; i < Cluster_->Count(); ++i) {
        CurrentIndex_ = i;
        TFileAtom& a = Cluster_->GetItem(i);
        if (a.Cluster_offset <= Position_ && Position_ < SatAdd(a.Cluster_offset, a.Capacity)) {
            if (!a.Stream) return Position_;
            std::int64_t r = a.Stream->Seek(SatSub(Position_, a.Cluster_offset), soBeginning);
            // The part stream's answer decides the final position.
            if (r >= 0) Position_ = SatAdd(r, a.Cluster_offset);
            return Position_;
        }
    }
    return Position_;
}

// ---- TFileClusterRWStream ----

TFileClusterRWStream::TFileClusterRWStream(TFileCluster* Cluster, bool OwnsCluster)
    : TFileClusterReadOnlyStream(Cluster, OwnsCluster, WriteTag{}) {
    if (!Cluster_) return;
    // One flag per part records whether it has been cut at its first write yet.
    Truncated_.assign(static_cast<size_t>(Cluster_->Count()), false);
    Size_ = Cluster_->TotalSize();
    Position_ = 0;
    Cluster_->Stream_ = this;
    // Only the first part is opened here, so a failure to create it shows at once.
    if (Cluster_->Count() > 0 && !Cluster_->GetItem(0).OpenForWrite(Cluster_->Folder_.get())) {
        std::string name = Cluster_->GetItem(0).FileName;
        Cluster_->Stream_ = nullptr;
        if (OwnsCluster_) delete Cluster_;
        Cluster_ = nullptr;
        throw std::runtime_error(Format("Cannot create file %s", {name}));
    }
    CurrentIndex_ = 0;
    // Starting at the end makes writes append.
    Seek(Size_, soBeginning);
}

bool TFileClusterRWStream::OpenItemForWrite(int Index) {
    TFileAtom& a = Cluster_->GetItem(Index);
    // A part already open is reused.
    return a.Stream || a.OpenForWrite(Cluster_->Folder_.get());
}

std::int64_t TFileClusterRWStream::Write(const void* Buffer, std::int64_t Count) {
    if (Count < 1 || !Cluster_ || Cluster_->Count() == 0) return 0;
    const auto* in = static_cast<const std::uint8_t*>(Buffer);
    std::int64_t total = 0;
    // Start in the part that holds the position.
    {
        TFileAtom& cur = Cluster_->GetItem(CurrentIndex_);
        // If no part's range holds the position, the search leaves CurrentIndex_ on the last part.
        if (Position_ < cur.Cluster_offset || Position_ >= SatAdd(cur.Cluster_offset, cur.Capacity)) {
            for (int i = 0; i < Cluster_->Count(); ++i) {
                TFileAtom& a = Cluster_->GetItem(i);
                CurrentIndex_ = i;
                if (a.Cluster_offset <= Position_ && Position_ < SatAdd(a.Cluster_offset, a.Capacity)) break;
            }
        }
    }
    while (Count > 0) {
        const int idx = CurrentIndex_;
        TFileAtom& a = Cluster_->GetItem(idx);
        const std::int64_t within = SatSub(Position_, a.Cluster_offset);
        // n is what fits in this part's capacity. For example, capacity 1000, within 990 and count
        // 30 put 10 bytes here and 20 in the next part.
        std::int64_t n = std::min(SatSub(a.Capacity, within), Count);
        if (n > 0 && within >= 0) {
            if (!OpenItemForWrite(idx)) throw std::runtime_error(Format("Cannot create file %s", {a.FileName}));
            if (!Truncated_[static_cast<size_t>(idx)]) {
                // A part is cut at its first write, so no stale tail of an earlier run survives.
                if (a.Stream->GetSize() > within) a.Stream->SetSize(within);
                // The recorded size is cut to match the file.
                a.FileSize_ = std::min(a.FileSize_, within);
                Truncated_[static_cast<size_t>(idx)] = true;
            }
            a.Stream->Seek(within, soBeginning);
            a.Stream->WriteBuffer(in + total, n);  // throws on failure
            total += n;
            Position_ += n;
            Count -= n;
            // The part's size grows to the furthest write, and the stream's size to that part's
            // end.
            if (SatSub(Position_, a.Cluster_offset) > a.FileSize_) a.FileSize_ = SatSub(Position_, a.Cluster_offset);
            Size_ = std::max(Size_, SatAdd(a.Cluster_offset, a.FileSize_));
        }
        if (Count > 0) {
            // Past the last part's capacity the write ends short.
            if (idx >= Cluster_->Count() - 1) break;  // the set is full
            ++CurrentIndex_;
        }
    }
    return total;
}

void TFileClusterRWStream::SetSize(std::int64_t NewSize) {
    if (!Cluster_) return;
    for (int i = 0; i < Cluster_->Count(); ++i) {
        TFileAtom& a = Cluster_->GetItem(i);
        // Each part keeps NewSize minus its offset, capped at its capacity; parts wholly beyond
        // NewSize are emptied if open. With capacities of 100 and NewSize 150, the parts keep 100,
        // 50 and 0 bytes.
        std::int64_t part = std::min(SatSub(NewSize, a.Cluster_offset), a.Capacity);
        if (part > 0) {
            if (!OpenItemForWrite(i)) throw std::runtime_error(Format("Cannot create file %s", {a.FileName}));
            a.Stream->SetSize(part);
            // The flag stops a later first write from cutting this part again.
            Truncated_[static_cast<size_t>(i)] = true;
        } else if (a.Stream) {
            a.Stream->SetSize(0);
        }
        Position_ = SatAdd(part, a.Cluster_offset);
    }
    // The position ends at NewSize, or at the last part's capacity end if NewSize lies beyond it,
    // and the size follows.
    Size_ = Position_;
}

}  // namespace orv
