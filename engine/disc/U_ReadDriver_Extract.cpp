// Files of a disc: finding an entry in the directory tree and copying its sectors
// into a stream.
#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/disc/U_ReadDriver.h"
#include "engine/base/Various_utils.h"

namespace orv {

namespace {

// Names match only when their lengths are equal and each pair of characters is equal after
// LowerAsciiChar. For example, "README.TXT" matches "readme.txt", but "README.TXT" never matches
// "README.TXT;1".
bool SameNameNoCase(std::string_view A, std::string_view B) {
    return A.size() == B.size() &&
           std::equal(A.begin(), A.end(), B.begin(), [](char x, char y) { return LowerAsciiChar(x) == LowerAsciiChar(y); });
}

// The search is depth-first. A folder's own files are checked before any of its sub-folders, and
// sub-folders are searched in vector order. When a name repeats, the first entry in that order is
// returned.
const TDiscEntry* FindInFolder(const TDiscFolder& Folder, std::string_view Name) {
    for (const TDiscEntry& e : Folder.Files)
        if (SameNameNoCase(e.Name, Name)) return &e;
    for (const TDiscFolder& f : Folder.Folders)
        if (const TDiscEntry* e = FindInFolder(f, Name)) return e;
    return nullptr;
}

// A range covers First up to First + Count - 1. The test subtracts First instead of adding Count,
// so a large Count does not overflow. For example, First 100 and Count 3 exclude 100, 101 and 102,
// while a Count of 0 or less excludes nothing.
bool IsExcluded(const TDiscEntry& Entry, std::int64_t Sector) {
    for (const TSectorRange& r : Entry.Excluded)
        if (Sector >= r.First && Sector - r.First < r.Count) return true;
    return false;
}

// The unreadable sectors of one extraction, reported as runs.
class TUnreadableLog {
public:
    TUnreadableLog(TLoggingObject* Log, const std::string& Name) : Log_(Log), Name_(Name) {}
    // Every sector is counted, but it extends the current run only when it directly follows the
    // run's last sector. Adding 7, 8, 9 and then 12 flushes the run 7 to 9, and 12 waits as a new
    // run until the next Add or Finish.
    void Add(std::int64_t Sector) {
        ++Count_;
        if (RunCount_ > 0 && Sector == RunFirst_ + RunCount_) {
            ++RunCount_;
            return;
        }
        Flush();
        RunFirst_ = Sector;
        RunCount_ = 1;
    }
    // Finish must be called after the last Add, or the pending run is never counted or logged. The
    // summary line appears only when there were more runs than were logged one by one.
    void Finish(std::int64_t FileSectors) {
        Flush();
        if (Log_ && Runs_ > MaxRunsLogged)
            Log_->LogFmt(EVT_WARNING, "%s: %d of %d sectors could not be read and were written as zeros", Name_,
                         Count_, FileSectors);
    }
    std::int64_t Count() const { return Count_; }

private:
    static constexpr int MaxRunsLogged = 10;
    // Runs past the tenth are still counted in Runs_, so Finish can tell that some were left out
    // of the log.
    void Flush() {
        if (RunCount_ == 0) return;
        if (Log_ && Runs_ < MaxRunsLogged) {
            if (RunCount_ == 1)
                Log_->LogFmt(EVT_WARNING, "%s: sector %d could not be read and was written as zeros", Name_, RunFirst_);
            else
                Log_->LogFmt(EVT_WARNING, "%s: sectors %d to %d could not be read and were written as zeros", Name_,
                             RunFirst_, RunFirst_ + RunCount_ - 1);
        }
        ++Runs_;
        RunCount_ = 0;
    }
    TLoggingObject* Log_;
    std::string Name_;
    std::int64_t Count_ = 0, RunFirst_ = 0, RunCount_ = 0;
    int Runs_ = 0;
};

// ReadSectors takes a 32-bit start sector, so the whole run must lie between 0 and the largest
// std::int32_t.
bool ReadableAddress(std::int64_t Sector, int Count) {
    return Sector >= 0 && Sector + Count <= std::numeric_limits<std::int32_t>::max();
}

// Reads Count sectors from Sector into Buffer; sectors that cannot be read, alone,
// become zeros and are reported.
void ReadRun(TReadMethodDriver& Driver, std::uint8_t* Buffer, std::int64_t Sector, int Count, TUnreadableLog& Bad) {
    const size_t bytes = static_cast<size_t>(Count) * DataSectorSize;
    // The whole run is tried in one call first. Only if that call fails is each sector tried
    // alone, so one bad sector does not zero its readable neighbours.
    if (ReadableAddress(Sector, Count) &&
        Driver.ReadSectors(std::span<std::uint8_t>(Buffer, bytes), static_cast<std::int32_t>(Sector), Count))
        return;
    for (int i = 0; i < Count; ++i) {
        std::uint8_t* one = Buffer + static_cast<size_t>(i) * DataSectorSize;
        // With Count 1 the call above already was this sector's own read, so it is not repeated.
        if (Count > 1 && ReadableAddress(Sector + i, 1) &&
            Driver.ReadSectors(std::span<std::uint8_t>(one, DataSectorSize), static_cast<std::int32_t>(Sector + i), 1))
            continue;
        std::memset(one, 0, DataSectorSize);
        Bad.Add(Sector + i);
    }
}

}  // namespace

const TDiscEntry* FindDiscEntry(const TDisc& Disc, std::string_view Name) { return FindInFolder(Disc.Root, Name); }

std::int64_t ExtractDiscFile(const TDiscEntry& Entry, TScsiDevice& Device, TStream& Stream,
                             const TExtractProgress& Progress, TLoggingObject* Log, TExtractReport* Report) {
    TExtractReport rep;
    // An empty file, or one with a negative size, returns 0 without any command to the device, and
    // the report stays all zero.
    if (Entry.Size <= 0) {
        if (Report) *Report = rep;
        return 0;
    }
    TReadMethodDriver driver(Device);
    // Method 5 reads 2048-byte sectors without offset correction, which matches the chunk buffer's
    // layout of DataSectorSize bytes per sector.
    driver.SetReadMethod(ReadMethodData);
    constexpr int ChunkSectors = static_cast<int>(ExtractChunkBytes / DataSectorSize);
    std::vector<std::uint8_t> chunk(static_cast<size_t>(ExtractChunkBytes));
    TUnreadableLog bad(Log, Entry.Name);
    // The size is rounded up to whole sectors: a Size of 5000 gives 3 sectors.
    const std::int64_t fileSectors = (Entry.Size + DataSectorSize - 1) / DataSectorSize;
    std::int64_t sector = Entry.StartSector;
    std::int64_t remaining = Entry.Size;
    while (remaining > 0) {
        // Take a file of 40000 bytes: the first chunk is 16 sectors (32768 bytes), then 7232 bytes
        // remain, giving n = 4 and take = 7232.
        const int n = static_cast<int>(std::min<std::int64_t>(ChunkSectors, (remaining + DataSectorSize - 1) / DataSectorSize));
        // Runs of sectors outside the excluded ranges are read; excluded ones stay zero.
        for (int i = 0; i < n;) {
            std::uint8_t* at = chunk.data() + static_cast<size_t>(i) * DataSectorSize;
            if (IsExcluded(Entry, sector + i)) {
                std::memset(at, 0, DataSectorSize);
                ++rep.ExcludedSectors;
                ++i;
                continue;
            }
            int run = 1;
            while (i + run < n && !IsExcluded(Entry, sector + i + run)) ++run;
            ReadRun(driver, at, sector + i, run, bad);
            i += run;
        }
        // The last chunk ends at the file's last byte, not at its sector's end.
        const std::int64_t take = std::min<std::int64_t>(static_cast<std::int64_t>(n) * DataSectorSize, remaining);
        // A short or failed write ends the copy with Stopped set; only positive results add to
        // Written.
        const std::int64_t written = Stream.Write(chunk.data(), take);
        if (written > 0) rep.Written += written;
        if (written < take) {
            rep.Stopped = true;
            break;
        }
        remaining -= take;
        sector += n;
        if (Progress) {
            bool goOn = true;
            Progress(rep.Written, goOn);
            if (!goOn) {
                // Clearing GoOn after the last chunk is not reported as a stop, because nothing
                // was left to copy.
                rep.Stopped = remaining > 0;
                break;
            }
        }
    }
    bad.Finish(fileSectors);
    rep.ZeroFilledSectors = bad.Count();
    if (Report) *Report = rep;
    return rep.Written;
}

}  // namespace orv
