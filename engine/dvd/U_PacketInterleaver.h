// The packet interleaver in front of the DVD multiplexer: it queues encoded packets
// by VOB and decode time, marks where each GOP unit (one future VOBU) begins, and
// releases one complete unit at a time once every audio stream has delivered enough
// audio to cover it. Payloads beyond a memory threshold are parked in "Muxer.Tmp"
// in the output folder and read back when their unit is released.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/files/U_HeldFolder.h"

namespace orv {

class TMenuPage;

enum E_MuxPacketKind : std::uint8_t {
    MPK_VIDEO = 0,
    MPK_SUBPICTURE = 1,
    MPK_AUDIO = 2,
};

// The placement record every packet carries into the multiplexer.
struct TMuxPacketInfo {
    E_MuxPacketKind Kind = MPK_VIDEO;
    std::uint8_t StreamId = 0;     // sub-picture 0x20+n; audio 0x80+n (n is used); unused for video
    std::uint8_t CellId = 0;       // 1-based within the VOB
    std::uint16_t VobId = 0;       // 1-based
    std::uint8_t PictureType = 0;  // video: 1 is an I picture
    std::uint8_t TemporalRef = 0;  // video: display index within the GOP
    std::int64_t GopTime = 0;      // video I picture: 90 kHz ticks since the previous I picture
    std::uint32_t UopCtl = 0;      // video: user-operation prohibition mask of the VOBU
    TMenuPage* Page = nullptr;     // sub-picture: the menu page it highlights (not owned)
};

// A time stamp that is not set (the same value as FFmpeg's AV_NOPTS_VALUE).
inline constexpr std::int64_t NoTimestamp = std::numeric_limits<std::int64_t>::min();

// One encoded packet as handed to the interleaver; the payload is copied by Add.
struct TMuxPacket {
    std::int64_t Pts = NoTimestamp;  // 90 kHz
    std::int64_t Dts = NoTimestamp;  // 90 kHz; must be set
    std::int64_t Duration = 0;       // 90 kHz
    int StreamIndex = 0;             // index of the output stream
    std::span<const std::uint8_t> Data;
};

// One queued packet with its own copy of the payload.
struct TAvPacketContainer {
    std::int64_t Pts = NoTimestamp;
    std::int64_t Dts = NoTimestamp;
    std::int64_t Duration = 0;
    std::vector<std::uint8_t> Data;  // empty while spilled
    std::uint32_t Size = 0;          // payload bytes, also while spilled
    std::int32_t StreamIndex = 0;

    E_MuxPacketKind Kind = MPK_VIDEO;
    std::uint8_t StreamId = 0;
    std::uint16_t VobId = 0;
    std::uint8_t CellId = 0;
    std::uint8_t PictureType = 0;
    std::uint8_t TemporalRef = 0;
    std::int64_t GopTime = 0;
    std::uint32_t UopCtl = 0;
    TMenuPage* Page = nullptr;

    bool Key = false;               // video: an I picture; sub-picture and audio: always
    std::int64_t UnitDuration = 0;  // set only on a container that starts a GOP unit
    bool Spilled = false;           // the payload lies in the temporary file
    std::int64_t FilePos = 0;       // where it lies there
};

// Containers kept sorted by VobId, then Dts; owns them.
class TAvPacketList {
public:
    // Inserts before every entry with the same VobId and Dts; returns the new index.
    std::size_t Add(std::unique_ptr<TAvPacketContainer> Container);

    std::size_t Count() const { return Items_.size(); }
    bool Empty() const { return Items_.empty(); }
    TAvPacketContainer& operator[](std::size_t Index) { return *Items_[Index]; }
    const TAvPacketContainer& operator[](std::size_t Index) const { return *Items_[Index]; }
    TAvPacketContainer& Last() { return *Items_.back(); }

    // Position of C counted from the head; Count() when C is not in the list.
    std::size_t IndexOf(const TAvPacketContainer* C) const;
    // Removes and returns the entry at Index (which must exist).
    std::unique_ptr<TAvPacketContainer> Remove(std::size_t Index);
    // Removes and returns the head entry; the list must not be empty.
    std::unique_ptr<TAvPacketContainer> ExtractFirst();
    void Clear() { Items_.clear(); }

private:
    std::deque<std::unique_ptr<TAvPacketContainer>> Items_;
};

class TAvPacketInterleaver {
public:
    static constexpr std::int64_t DefaultSpillThreshold = 209715200;  // 200 MiB
    static constexpr int AudioStreamCount = 8;
    // I pictures closer than this to the last unit start (same VOB) join its unit.
    static constexpr std::int64_t MinUnitSpan = 32000;

    // Creates (empties) "Muxer.Tmp" in OutputFolder (inside Held when given: the folder
    // held open by the run, whatever the name OutputFolder leads to meanwhile; the file is
    // then made and removed there only) and marks the given audio streams
    // active. AudioStreamIds: the identifiers of the output's audio streams that are not
    // discarded (0x80+n or n). Throws std::runtime_error for an identifier outside the
    // 8 DVD audio streams or when the temporary file cannot be created.
    TAvPacketInterleaver(const std::string& OutputFolder, const std::vector<int>& AudioStreamIds,
                         std::int64_t SpillThreshold = DefaultSpillThreshold, THeldFolderPtr Held = nullptr);
    // Closes and deletes the temporary file.
    ~TAvPacketInterleaver();
    TAvPacketInterleaver(const TAvPacketInterleaver&) = delete;
    TAvPacketInterleaver& operator=(const TAvPacketInterleaver&) = delete;

    // Queues a copy of the packet; Info nullptr is a video packet that is not an I
    // picture. Returns its queue index. Throws std::runtime_error (leaving the queue
    // unchanged) for a packet without decode time, an audio stream beyond the 8 DVD
    // streams, an unknown kind, or when the temporary file cannot take the payload.
    std::size_t Add(const TMuxPacket& Packet, const TMuxPacketInfo* Info);
    // True when a unit was moved into Output. Throws std::runtime_error when parked
    // payload cannot be read back.
    bool TryRelease();
    // At the end of the stream: True when a unit was moved into Output; call until False.
    // The last unit ends with its last picture: audio and sub-pictures that start after
    // it are left out (counted in DroppedAtEnd and DroppedSoundAtEnd). The encode loop holds
    // the last picture until they have ended, so normally nothing is.
    bool Flush();

    // The containers of the unit last released, in queue order; the caller takes them.
    std::vector<std::unique_ptr<TAvPacketContainer>>& Output() { return Output_; }

    // The stream number (0-7) of an audio identifier 0x80-0x87 or 0-7; throws otherwise.
    static int AudioStreamNumber(int Id);

    const std::string& TempFileName() const { return TempFileName_; }
    const TAvPacketList& Queue() const { return Queue_; }
    std::size_t GopStartCount() const { return GopStarts_.size(); }
    std::int64_t GopTime() const { return GopTime_; }
    std::uint16_t LastVobId() const { return LastVobId_; }
    bool AudioActive(int N) const { return AudioActive_.at(static_cast<std::size_t>(N)); }
    std::int64_t AudioTime(int N) const { return AudioTime_.at(static_cast<std::size_t>(N)); }
    std::int64_t MemoryInUse() const { return MemoryInUse_; }
    std::size_t DroppedAtEnd() const { return DroppedAtEnd_; }
    // The sound left out at the end (90 kHz): per VOB the most of any one stream.
    std::int64_t DroppedSoundAtEnd() const { return DroppedSoundAtEnd_; }

private:
    class TSpillFile;

    // Moves the queue head up to, not including, Stop (the whole queue for nullptr)
    // into Output. False, with nothing moved, when Stop is at the head.
    bool MoveUnit(const TAvPacketContainer* Stop);
    // Removes C from the unit starts; false when it is not one.
    bool ForgetStart(TAvPacketContainer* C);
    // Moves the oldest unit into Output; false when nothing could be moved.
    bool ReleaseOldest();
    void ReadBack(TAvPacketContainer& C);
    // Where the queued pictures of a VOB end: in decode times and as shown (presentation
    // times); NoTimestamp for none.
    std::pair<std::int64_t, std::int64_t> PicturesEnd(std::uint16_t VobId) const;
    // Gives the last unit, started by U, the length of its pictures and leaves out what
    // starts after them.
    void EndWithTheVideo(TAvPacketContainer& U);

    std::string TempFileName_;
    std::int64_t SpillThreshold_;
    TAvPacketList Queue_;
    std::deque<TAvPacketContainer*> GopStarts_;  // into Queue_, oldest first
    std::vector<std::unique_ptr<TAvPacketContainer>> Output_;
    std::int64_t GopTime_ = 0;
    std::uint16_t LastVobId_ = 0;
    std::array<bool, AudioStreamCount> AudioActive_{};
    std::array<std::int64_t, AudioStreamCount> AudioTime_{};
    std::int64_t MemoryInUse_ = 0;
    std::size_t SpilledCount_ = 0;  // queued containers whose payload lies in the file
    std::size_t DroppedAtEnd_ = 0;
    std::int64_t DroppedSoundAtEnd_ = 0;
    std::unique_ptr<TSpillFile> Spill_;
};

}  // namespace orv
