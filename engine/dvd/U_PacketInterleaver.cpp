#include "engine/dvd/U_PacketInterleaver.h"

extern "C" {
#include <libavutil/avutil.h>
}

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "engine/base/U_Format.h"
#include "engine/files/U_SpannedFileStream.h"
#include "engine/files/U_UnicodeUtils.h"

namespace orv {

static_assert(NoTimestamp == AV_NOPTS_VALUE);

namespace {

constexpr const char* SpillFileName = "Muxer.Tmp";

std::int64_t SatAdd(std::int64_t A, std::int64_t B) {
    std::int64_t R;
    if (__builtin_add_overflow(A, B, &R))
        return B > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return R;
}

std::int64_t SatSub(std::int64_t A, std::int64_t B) {
    std::int64_t R;
    if (__builtin_sub_overflow(A, B, &R))
        return B < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return R;
}

bool Before(const TAvPacketContainer& A, std::uint16_t VobId, std::int64_t Dts) {
    return A.VobId < VobId || (A.VobId == VobId && A.Dts < Dts);
}

}  // namespace

// ---- TAvPacketList ----

std::size_t TAvPacketList::Add(std::unique_ptr<TAvPacketContainer> Container) {
    const std::uint16_t Vob = Container->VobId;
    const std::int64_t Dts = Container->Dts;
    auto It = std::lower_bound(Items_.begin(), Items_.end(), nullptr,
                               [Vob, Dts](const std::unique_ptr<TAvPacketContainer>& E, std::nullptr_t) {
                                   return Before(*E, Vob, Dts);
                               });
    It = Items_.insert(It, std::move(Container));
    return static_cast<std::size_t>(It - Items_.begin());
}

std::unique_ptr<TAvPacketContainer> TAvPacketList::Remove(std::size_t Index) {
    std::unique_ptr<TAvPacketContainer> C = std::move(Items_.at(Index));
    Items_.erase(Items_.begin() + static_cast<std::ptrdiff_t>(Index));
    return C;
}

std::size_t TAvPacketList::IndexOf(const TAvPacketContainer* C) const {
    for (std::size_t I = 0; I < Items_.size(); ++I)
        if (Items_[I].get() == C) return I;
    return Items_.size();
}

std::unique_ptr<TAvPacketContainer> TAvPacketList::ExtractFirst() {
    std::unique_ptr<TAvPacketContainer> C = std::move(Items_.front());
    Items_.pop_front();
    return C;
}

// ---- the temporary file ----

// "Muxer.Tmp": payloads are appended at its end and read back by position. The file
// is deleted when this object goes, whichever way the interleaver ends.
class TAvPacketInterleaver::TSpillFile {
public:
    TSpillFile(const std::string& Name, THeldFolderPtr Held) : Name_(Name), Held_(std::move(Held)) {
        // A stale entry (a left-over file or a link) is removed, never written through;
        // the file is then made new, so a link planted in between fails the creation.
        Remove();
        Stream_ = Held_ ? std::make_unique<TWFileStream>(*Held_, Name_, fmCreate)
                        : std::make_unique<TWFileStream>(Name_, fmCreate | fmNoFollow);
    }
    ~TSpillFile() {
        Stream_.reset();
        Remove();
    }
    TSpillFile(const TSpillFile&) = delete;
    TSpillFile& operator=(const TSpillFile&) = delete;

    // Writes Data at the end of what is in use; returns its position.
    std::int64_t Append(std::span<const std::uint8_t> Data) {
        const std::int64_t Pos = End_;
        try {
            if (Stream_->Seek(Pos, soBeginning) != Pos)
                throw std::runtime_error(Format("cannot seek to %d", {Pos}));
            Stream_->Write(Data.data(), static_cast<std::int64_t>(Data.size()));
        } catch (const std::runtime_error& E) {
            throw std::runtime_error(
                Format("Cannot write packet data to the temporary file %s: %s", {Name_, E.what()}));
        }
        End_ = Pos + static_cast<std::int64_t>(Data.size());
        return Pos;
    }

    void ReadAt(std::int64_t Pos, std::uint8_t* Buffer, std::int64_t Count) {
        std::int64_t Got = 0;
        try {
            if (Stream_->Seek(Pos, soBeginning) != Pos)
                throw std::runtime_error(Format("cannot seek to %d", {Pos}));
            Got = Stream_->Read(Buffer, Count);
        } catch (const std::runtime_error& E) {
            throw std::runtime_error(
                Format("Cannot read packet data back from the temporary file %s: %s", {Name_, E.what()}));
        }
        if (Got != Count)
            throw std::runtime_error(
                Format("Cannot read packet data back from the temporary file %s: %d of %d bytes at %d",
                       {Name_, Got, Count, Pos}));
    }

    // Nothing parked any more: later payloads reuse the file from its start.
    void Rewind() { End_ = 0; }

private:
    void Remove() {
        if (Held_)
            Held_->Remove(THeldFolder::NameOf(Name_));
        else
            UniDeleteFile(Name_);
    }

    std::string Name_;
    THeldFolderPtr Held_;
    std::unique_ptr<TWFileStream> Stream_;
    std::int64_t End_ = 0;
};

// ---- TAvPacketInterleaver ----

int TAvPacketInterleaver::AudioStreamNumber(int Id) {
    if ((Id & ~7) == 0 || (Id & ~7) == 0x80) return Id & 7;
    throw std::runtime_error(
        Format("Audio stream id %x is not one of the 8 DVD audio streams (80-87)", {Id}));
}

TAvPacketInterleaver::TAvPacketInterleaver(const std::string& OutputFolder,
                                           const std::vector<int>& AudioStreamIds,
                                           std::int64_t SpillThreshold, THeldFolderPtr Held)
    : TempFileName_(UniIncludeTrailingBackslash(OutputFolder) + SpillFileName),
      SpillThreshold_(SpillThreshold) {
    for (int Id : AudioStreamIds) AudioActive_[static_cast<std::size_t>(AudioStreamNumber(Id))] = true;
    // Last, so that nothing can fail after the file exists.
    Spill_ = std::make_unique<TSpillFile>(TempFileName_, std::move(Held));
}

TAvPacketInterleaver::~TAvPacketInterleaver() = default;

std::size_t TAvPacketInterleaver::Add(const TMuxPacket& Packet, const TMuxPacketInfo* Info) {
    if (Packet.Dts == NoTimestamp)
        throw std::runtime_error(Format("Packet of output stream %d has no decode time", {Packet.StreamIndex}));
    if (Packet.Data.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::runtime_error(Format("Packet of output stream %d is too large", {Packet.StreamIndex}));

    auto C = std::make_unique<TAvPacketContainer>();
    C->Pts = Packet.Pts;
    C->Dts = Packet.Dts;
    C->Duration = Packet.Duration;
    C->StreamIndex = Packet.StreamIndex;
    C->Size = static_cast<std::uint32_t>(Packet.Data.size());
    if (Info) {
        if (Info->Kind > MPK_AUDIO)
            throw std::runtime_error(Format("Packet of output stream %d has an unknown kind %d",
                                            {Packet.StreamIndex, static_cast<int>(Info->Kind)}));
        C->Kind = Info->Kind;
        C->StreamId = Info->StreamId;
        C->VobId = Info->VobId;
        C->CellId = Info->CellId;
        C->PictureType = Info->PictureType;
        C->TemporalRef = Info->TemporalRef;
        C->GopTime = Info->GopTime;
        C->UopCtl = Info->UopCtl;
        C->Page = Info->Page;
    }
    C->Key = C->Kind != MPK_VIDEO || C->PictureType == 1;
    const int AudioNo = C->Kind == MPK_AUDIO ? AudioStreamNumber(C->StreamId) : -1;

    // The payload is parked before the container is queued, so that a failed write
    // leaves the queue as it was.
    const bool Spill = MemoryInUse_ > SpillThreshold_ && C->Size > 0;
    if (Spill) {
        C->FilePos = Spill_->Append(Packet.Data);
        C->Spilled = true;
    } else {
        C->Data.assign(Packet.Data.begin(), Packet.Data.end());
    }

    TAvPacketContainer* New = C.get();
    const std::size_t Index = Queue_.Add(std::move(C));
    if (Spill)
        ++SpilledCount_;
    else
        MemoryInUse_ += New->Size;

    if (New->Kind == MPK_VIDEO && New->Key) {
        GopTime_ = SatAdd(GopTime_, New->GopTime);
        if (New->VobId == LastVobId_ && GopTime_ <= MinUnitSpan) return Index;
        TAvPacketContainer* Previous = GopStarts_.empty() ? nullptr : GopStarts_.back();
        GopStarts_.push_back(New);
        LastVobId_ = New->VobId;
        if (Previous) {
            // A VOB's last unit lasts as long as its pictures (the next VOB's clock starts
            // again), as the title's last does.
            if (Previous->VobId != New->VobId) GopTime_ = SatSub(PicturesEnd(Previous->VobId).first, Previous->Dts);
            Previous->UnitDuration = GopTime_;
        }
        GopTime_ = 0;
    } else if (New->Kind == MPK_AUDIO) {
        const auto N = static_cast<std::size_t>(AudioNo);
        AudioActive_[N] = true;
        AudioTime_[N] = SatAdd(AudioTime_[N], New->Duration);
    }
    return Index;
}

void TAvPacketInterleaver::ReadBack(TAvPacketContainer& C) {
    std::vector<std::uint8_t> Bytes(C.Size);
    Spill_->ReadAt(C.FilePos, Bytes.data(), C.Size);
    C.Data = std::move(Bytes);
    C.Spilled = false;
    MemoryInUse_ += C.Size;
    if (--SpilledCount_ == 0) Spill_->Rewind();
}

bool TAvPacketInterleaver::MoveUnit(const TAvPacketContainer* Stop) {
    const std::size_t Count = Stop ? Queue_.IndexOf(Stop) : Queue_.Count();
    if (Count == 0) return false;
    // Everything is read back first: a read error leaves the unit queued and whole.
    for (std::size_t I = 0; I < Count; ++I)
        if (Queue_[I].Spilled) ReadBack(Queue_[I]);
    Output_.clear();
    Output_.reserve(Count);
    for (std::size_t I = 0; I < Count; ++I) {
        std::unique_ptr<TAvPacketContainer> C = Queue_.ExtractFirst();
        if (C->Kind == MPK_AUDIO) {
            const auto N = static_cast<std::size_t>(C->StreamId & 7);
            AudioTime_[N] = SatSub(AudioTime_[N], C->Duration);
        } else if (C->Kind == MPK_VIDEO && C->Key) {
            // Unit starts only ever refer to queued containers.
            ForgetStart(C.get());
        }
        MemoryInUse_ -= C->Size;
        Output_.push_back(std::move(C));
    }
    return true;
}

bool TAvPacketInterleaver::ForgetStart(TAvPacketContainer* C) {
    auto It = std::find(GopStarts_.begin(), GopStarts_.end(), C);
    if (It == GopStarts_.end()) return false;
    GopStarts_.erase(It);
    return true;
}

bool TAvPacketInterleaver::ReleaseOldest() {
    TAvPacketContainer* U = GopStarts_.front();
    if (MoveUnit(GopStarts_[1])) {
        // U normally left with its unit; when it sorts behind the next start (decode
        // times out of order) it stays queued as an ordinary packet.
        if (ForgetStart(U)) U->UnitDuration = 0;
        return true;
    }
    // The next start sorts at the head of the queue: U no longer starts a unit.
    GopStarts_.pop_front();
    U->UnitDuration = 0;
    return false;
}

bool TAvPacketInterleaver::TryRelease() {
    while (GopStarts_.size() >= 3) {
        const std::int64_t Needed = GopStarts_.front()->UnitDuration;
        for (std::size_t N = 0; N < AudioStreamCount; ++N)
            if (AudioActive_[N] && AudioTime_[N] < Needed) return false;
        if (ReleaseOldest()) return true;
    }
    return false;
}

std::pair<std::int64_t, std::int64_t> TAvPacketInterleaver::PicturesEnd(std::uint16_t VobId) const {
    std::int64_t End = NoTimestamp, ShownUntil = NoTimestamp;
    for (std::size_t I = 0; I < Queue_.Count(); ++I) {
        const TAvPacketContainer& C = Queue_[I];
        if (C.Kind != MPK_VIDEO || C.VobId != VobId) continue;
        End = std::max(End, SatAdd(C.Dts, C.Duration));
        ShownUntil = std::max(ShownUntil, SatAdd(C.Pts != NoTimestamp ? C.Pts : C.Dts, C.Duration));
    }
    return {End, ShownUntil};
}

void TAvPacketInterleaver::EndWithTheVideo(TAvPacketContainer& U) {
    // The last unit lasts as long as its pictures: sound or a sub-picture that outlasts
    // them would stretch it past what a VOBU may span. What starts after the last
    // picture has ended is left out; what starts before stays whole. The unit's length
    // counts in decode times, as the VOBU's start does; the end of the last picture
    // shown is a presentation time, as the others' times are.
    const auto [End, ShownUntil] = PicturesEnd(U.VobId);
    U.UnitDuration = SatSub(End, U.Dts);
    std::size_t Dropped = 0;
    std::array<std::int64_t, AudioStreamCount> Sound{};
    for (std::size_t I = Queue_.Count(); I-- > 0;) {
        TAvPacketContainer& C = Queue_[I];
        if (C.Kind == MPK_VIDEO || C.VobId != U.VobId) continue;
        const std::int64_t Start = C.Pts != NoTimestamp ? C.Pts : C.Dts;
        if (Start < ShownUntil) continue;
        std::unique_ptr<TAvPacketContainer> Gone = Queue_.Remove(I);
        if (Gone->Kind == MPK_AUDIO) {
            const auto N = static_cast<std::size_t>(Gone->StreamId & 7);
            AudioTime_[N] = SatSub(AudioTime_[N], Gone->Duration);
            Sound[N] = SatAdd(Sound[N], Gone->Duration);
        }
        if (Gone->Spilled)
            --SpilledCount_;
        else
            MemoryInUse_ -= Gone->Size;
        ++Dropped;
    }
    if (SpilledCount_ == 0 && Dropped > 0) Spill_->Rewind();
    DroppedAtEnd_ += Dropped;
    DroppedSoundAtEnd_ = SatAdd(DroppedSoundAtEnd_, *std::max_element(Sound.begin(), Sound.end()));
}

bool TAvPacketInterleaver::Flush() {
    Output_.clear();
    while (!GopStarts_.empty()) {
        if (GopStarts_.size() == 1) {
            TAvPacketContainer* U = GopStarts_.front();
            EndWithTheVideo(*U);
            MoveUnit(nullptr);
            GopStarts_.clear();
            return true;
        }
        if (ReleaseOldest()) return true;
    }
    return false;
}

}  // namespace orv
